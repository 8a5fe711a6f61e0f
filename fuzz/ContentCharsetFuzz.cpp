// The charset decoding behind FetchText on any header and body: the input is a Content-Type value, a line
// feed, then the body (no line feed: no Content-Type at all). The text is always well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "site/ContentCharset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto lineFeed = input.find('\n');
    std::optional<std::string> contentType;
    std::string_view body = input;
    if (lineFeed != std::string_view::npos) {
        contentType = std::string(input.substr(0, lineFeed));
        body = input.substr(lineFeed + 1);
    }
    const std::string text = quenlix::DecodeByContentType(contentType, body);
    quenlix::fuzz::Require(quenlix::fuzz::IsWellFormedUtf8(text), "DecodeByContentType returns well-formed UTF-8");
    return 0;
}
