#include "site/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "site/AsciiText.h"
#include "site/GrowingText.h"
#include "site/Utf8.h"

namespace quenlix {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// glibc's CP936 is the Windows flavour of GBK (0x80 is the euro sign).
constexpr const char* kCodePage936 = "CP936";

// Output written per iconv call: windows of 32 KiB to 256 KiB stay in the cache between being cleared by the
// string and filled by iconv, and leave the pages of an over-large guess untouched.
constexpr std::size_t kOutputStep = 32768;
constexpr std::size_t kLargestWindow = 256 * 1024;

class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) {
            iconv_close(handle_);  // fails only for a handle that was never open
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of input into an output sized from it (expectedRatio output bytes per input byte), calling
    // onInvalid(remaining input, output) whenever iconv stops at a sequence it cannot convert; onInvalid appends
    // a substitute and returns how many input bytes to skip (at least 1).
    template <typename OnInvalid>
    std::string convert(std::string_view input, double expectedRatio, OnInvalid onInvalid)
    {
        reset();  // a converter may be reused: start from scratch
        const std::size_t expected = static_cast<std::size_t>(static_cast<double>(input.size()) * expectedRatio) + 16;
        // The extra step leaves room for the final flush without moving the text.
        GrowingText out(expected + kOutputStep, input.size() * 4 + 16);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            const std::size_t window = std::clamp(out.reserved(), kOutputStep, kLargestWindow);
            char* const start = out.room(window);
            char* outPtr = start;
            std::size_t outLeft = window;
            const std::size_t result = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            out.commit(static_cast<std::size_t>(outPtr - start));
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
                continue;
            }
            if (errno != EILSEQ && errno != EINVAL) {
                throw std::system_error(errno, std::generic_category(), "iconv");
            }
            // EILSEQ, or EINVAL for a sequence cut off by the end of the input.
            const std::size_t asked = onInvalid(std::string_view(in, inLeft), out);
            const std::size_t skip = std::min(inLeft, std::max<std::size_t>(1, asked));
            in += skip;
            inLeft -= skip;
            reset();  // back to the initial shift state
        }
        // Flush any final shift sequence of stateful encodings.
        char* const start = out.room(kOutputStep);
        char* outPtr = start;
        std::size_t outLeft = kOutputStep;
        if (iconv(handle_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            throw std::system_error(errno, std::generic_category(), "iconv");
        }
        out.commit(static_cast<std::size_t>(outPtr - start));
        return out.take();
    }

private:
    void reset()
    {
        if (iconv(handle_, nullptr, nullptr, nullptr, nullptr) == static_cast<std::size_t>(-1)) {
            throw std::system_error(errno, std::generic_category(), "iconv");
        }
    }

    iconv_t handle_;
};

// The code page's converters, opened once a thread: opening one costs about as much as converting a short page.
Converter& Cp936Decoder()
{
    thread_local Converter converter("UTF-8", kCodePage936);
    return converter;
}

Converter& Cp936Encoder()
{
    thread_local Converter converter(kCodePage936, "UTF-8");
    return converter;
}

void Append(GrowingText& out, std::string_view text)
{
    std::memcpy(out.room(text.size()), text.data(), text.size());
    out.commit(text.size());
}

// Decoding failure policy: one U+FFFD per invalid byte, so the text after it survives.
std::size_t ReplaceOneByte(std::string_view, GrowingText& out)
{
    Append(out, kReplacementCharacter);
    return 1;
}

bool IsUtf8Name(std::string_view charset)
{
    const std::string lower = Lower(charset);
    return lower == "utf-8" || lower == "utf8";
}

}  // namespace

std::string Utf8ToCp936(std::string_view utf8)
{
    Converter& converter = Cp936Encoder();
    if (!converter.valid()) {
        return std::string(utf8.size(), '?');
    }
    return converter.convert(utf8, 1.0, [](std::string_view rest, GrowingText& out) {
        // The code page's default character, as the platform's converter substitutes it.
        Append(out, "?");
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
    Converter& converter = Cp936Decoder();
    if (!converter.valid()) {
        return Latin1ToUtf8(bytes);
    }
    // The code page maps only to characters of the Basic Multilingual Plane outside the surrogates, so its
    // output needs no second look.
    return converter.convert(bytes, 1.5, ReplaceOneByte);
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    const std::size_t high = static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    std::string out(bytes.size() + high, '\0');
    char* at = out.data();
    for (unsigned char byte : bytes) {
        if (byte < 0x80) {
            *at++ = static_cast<char>(byte);
        } else {
            *at++ = static_cast<char>(0xC0 | (byte >> 6));
            *at++ = static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string ValidUtf8(std::string text)
{
    std::size_t at = FirstInvalidUtf8(text);
    if (at == text.size()) {
        return text;
    }
    GrowingText out(text.size() + text.size() / 8 + 16, text.size() * 3 + 16);
    std::string_view rest(text);
    while (!rest.empty()) {
        Append(out, rest.substr(0, at));
        if (at == rest.size())
            break;
        Append(out, kReplacementCharacter);
        rest.remove_prefix(at + 1);
        at = FirstInvalidUtf8(rest);
    }
    return out.take();
}

bool CharsetToUtf8(std::string_view bytes, const std::string& charset, std::string& out)
{
    if (IsUtf8Name(charset)) {
        // Checking is all there is to do, and cheaper than a conversion.
        out = ValidUtf8(std::string(bytes));
        return true;
    }
    Converter converter("UTF-8", charset.c_str());
    if (!converter.valid()) {
        return false;
    }
    // Some of glibc's decoders let ill-formed code points through (UCS-4 above U+10FFFF, for one).
    out = ValidUtf8(converter.convert(bytes, 1.5, ReplaceOneByte));
    return true;
}

}  // namespace quenlix
