#include "site/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quenlix {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// glibc's CP936 is the Windows flavour of GBK (0x80 is the euro sign).
constexpr const char* kCodePage936 = "CP936";

class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of input, calling onInvalid(remaining input) whenever iconv stops at a sequence it cannot
    // convert; onInvalid appends a substitute to out and returns how many input bytes to skip (at least 1).
    template <typename OnInvalid>
    std::string convert(std::string_view input, OnInvalid onInvalid)
    {
        std::string out;
        out.reserve(input.size() * 3 / 2 + 16);
        char buffer[4096];
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
                continue;
            }
            // EILSEQ, or EINVAL for a sequence cut off by the end of the input.
            const std::size_t skip = std::min(inLeft, std::max<std::size_t>(1, onInvalid(std::string_view(in, inLeft), out)));
            in += skip;
            inLeft -= skip;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        }
        // Flush any final shift sequence of stateful encodings.
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        return out;
    }

private:
    iconv_t handle_;
};

// Length of the UTF-8 sequence a lead byte announces; 1 for a byte that cannot lead one.
std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// Decoding failure policy: one U+FFFD per invalid byte, so the text after it survives.
std::size_t ReplaceOneByte(std::string_view, std::string& out)
{
    out += kReplacementCharacter;
    return 1;
}

}  // namespace

std::string Utf8ToCp936(std::string_view utf8)
{
    Converter converter(kCodePage936, "UTF-8");
    if (!converter.valid()) {
        return std::string(utf8.size(), '?');
    }
    return converter.convert(utf8, [](std::string_view rest, std::string& out) {
        // The code page's default character, as the platform's converter substitutes it.
        out += '?';
        const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(rest.front()));
        for (std::size_t i = 1; i < length; ++i) {
            // A malformed sequence gives up its first byte only.
            if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) {
                return std::size_t{1};
            }
        }
        return length;
    });
}

std::string Cp936ToUtf8(std::string_view bytes)
{
    std::string out;
    if (!CharsetToUtf8(bytes, kCodePage936, out)) {
        return Latin1ToUtf8(bytes);
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

bool CharsetToUtf8(std::string_view bytes, const std::string& charset, std::string& out)
{
    Converter converter("UTF-8", charset.c_str());
    if (!converter.valid()) {
        return false;
    }
    out = converter.convert(bytes, ReplaceOneByte);
    return true;
}

}  // namespace quenlix
