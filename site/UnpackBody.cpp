#include "site/UnpackBody.h"

#include <zlib.h>

#include <algorithm>

#include "site/Errors.h"
#include "site/GrowingText.h"
#include "site/LimitText.h"

namespace quenlix {

namespace {

constexpr std::size_t kPieceSize = 32768;
// Output written per inflate call: zlib copies up to its 32 KiB window out of every call's output, so larger
// calls copy less; 256 KiB still stays in the cache between being cleared by the string and filled by zlib.
constexpr std::size_t kLargestWindow = 256 * 1024;
constexpr int kGzipOrZlibWindowBits = 15 + 32;  // 15-bit window, header detected automatically
constexpr std::size_t kLargestDeflateRatio = 1032;

class Inflater {
public:
    Inflater()
    {
        if (inflateInit2(&stream_, kGzipOrZlibWindowBits) != Z_OK) {
            throw DecompressionError("could not start inflating: " + message());
        }
    }
    ~Inflater() { inflateEnd(&stream_); }  // fails only for a stream that was never started
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream& stream() { return stream_; }

    std::string message() const { return stream_.msg ? stream_.msg : "unknown zlib error"; }

private:
    z_stream stream_{};
};

bool LooksCompressed(const std::string& body)
{
    // Only bytes 1 and 2 decide: the second gzip magic byte and the deflate method.
    return body.size() >= 3 && static_cast<unsigned char>(body[1]) == 0x8B &&
           static_cast<unsigned char>(body[2]) == 0x08;
}

// The size a gzip member's trailer announces (modulo 4 GiB), bounded by what deflate can reach and by the cap.
// Only a guess: the trailer is the sender's word, and bytes after the member make it nonsense.
std::size_t ExpectedSize(const std::string& body, std::size_t maxInflated)
{
    constexpr std::size_t kSmallestMember = 18;  // header, empty deflate data, trailer
    if (body.size() < kSmallestMember) {
        return 0;
    }
    std::size_t announced = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        announced |= std::size_t{static_cast<unsigned char>(body[body.size() - 1 - i])} << (8 * (3 - i));
    }
    return std::min({announced, body.size() * kLargestDeflateRatio, maxInflated});
}

}  // namespace

std::string UnpackBody(std::string body, std::size_t maxInflated)
{
    if (!LooksCompressed(body)) {
        return body;
    }
    Inflater inflater;
    z_stream& stream = inflater.stream();
    // One piece more than expected, so the last inflate call still writes in place.
    GrowingText result(ExpectedSize(body, maxInflated) + kPieceSize, maxInflated + kPieceSize);
    std::size_t offset = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && offset < body.size()) {
            const std::size_t length = std::min(kPieceSize, body.size() - offset);
            stream.next_in = reinterpret_cast<Bytef*>(body.data() + offset);
            stream.avail_in = static_cast<uInt>(length);
            offset += length;
        }
        const bool inputExhausted = stream.avail_in == 0 && offset == body.size();
        const std::size_t window = std::clamp(result.reserved(), kPieceSize, kLargestWindow);
        stream.next_out = reinterpret_cast<Bytef*>(result.room(window));
        stream.avail_out = static_cast<uInt>(window);
        status = inflate(&stream, inputExhausted ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR with Z_FINISH means the stream needs input that will never come: it is truncated.
        if (status != Z_OK && status != Z_STREAM_END) {
            if (status == Z_BUF_ERROR && inputExhausted) {
                throw DecompressionError("compressed body is truncated");
            }
            if (status != Z_BUF_ERROR) {
                throw DecompressionError("could not inflate the body: " + inflater.message());
            }
        }
        const std::size_t produced = window - stream.avail_out;
        if (produced > maxInflated - result.size()) {
            throw InflatedTooLarge("inflated body larger than " + DescribeSize(maxInflated));
        }
        result.commit(produced);
    }
    return result.take();
}

}  // namespace quenlix
