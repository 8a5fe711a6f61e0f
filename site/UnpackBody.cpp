#include "site/UnpackBody.h"

#include <zlib.h>

#include <algorithm>

#include "site/Errors.h"
#include "site/LimitText.h"

namespace quenlix {

namespace {

constexpr std::size_t kPieceSize = 32768;
constexpr int kGzipOrZlibWindowBits = 15 + 32;  // 15-bit window, header detected automatically

class Inflater {
public:
    Inflater()
    {
        if (inflateInit2(&stream_, kGzipOrZlibWindowBits) != Z_OK) {
            throw DecompressionError("could not start inflating: " + Message());
        }
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream& stream() { return stream_; }

    std::string Message() const { return stream_.msg ? stream_.msg : "unknown zlib error"; }

private:
    z_stream stream_{};
};

bool LooksCompressed(const std::string& body)
{
    // Only bytes 1 and 2 decide: the second gzip magic byte and the deflate method.
    return body.size() >= 3 && static_cast<unsigned char>(body[1]) == 0x8B &&
           static_cast<unsigned char>(body[2]) == 0x08;
}

}  // namespace

std::string UnpackBody(const std::string& body, std::size_t maxInflated)
{
    if (!LooksCompressed(body)) {
        return body;
    }
    Inflater inflater;
    z_stream& stream = inflater.stream();
    std::string result;
    char piece[kPieceSize];
    std::size_t offset = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && offset < body.size()) {
            const std::size_t length = std::min(kPieceSize, body.size() - offset);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + offset));
            stream.avail_in = static_cast<uInt>(length);
            offset += length;
        }
        const bool inputExhausted = stream.avail_in == 0 && offset == body.size();
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = kPieceSize;
        status = inflate(&stream, inputExhausted ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR with Z_FINISH means the stream needs input that will never come: it is truncated.
        if (status != Z_OK && status != Z_STREAM_END) {
            if (status == Z_BUF_ERROR && inputExhausted) {
                throw DecompressionError("compressed body is truncated");
            }
            if (status != Z_BUF_ERROR) {
                throw DecompressionError("could not inflate the body: " + inflater.Message());
            }
        }
        const std::size_t produced = kPieceSize - stream.avail_out;
        if (produced > maxInflated - result.size()) {
            throw InflatedTooLarge("inflated body larger than " + DescribeSize(maxInflated));
        }
        result.append(piece, produced);
    }
    return result;
}

}  // namespace quenlix
