// Code page 936 in both directions on any bytes: the decoder gives well-formed UTF-8, and what the encoder
// writes decodes without a single replacement character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "site/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::IsWellFormedUtf8;
    using quenlix::fuzz::Require;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string decoded = quenlix::Cp936ToUtf8(bytes);
    Require(IsWellFormedUtf8(decoded), "Cp936ToUtf8 returns well-formed UTF-8");

    const std::string encoded = quenlix::Utf8ToCp936(bytes);
    const std::string roundTrip = quenlix::Cp936ToUtf8(encoded);
    Require(IsWellFormedUtf8(roundTrip), "Cp936ToUtf8 returns well-formed UTF-8");
    Require(roundTrip.find("\xEF\xBF\xBD") == std::string::npos, "Utf8ToCp936 writes only valid code page bytes");

    const std::string valid = quenlix::ValidUtf8(std::string(bytes));
    Require(IsWellFormedUtf8(valid), "ValidUtf8 returns well-formed UTF-8");
    Require(IsWellFormedUtf8(bytes) == (valid == bytes), "ValidUtf8 changes exactly the ill-formed texts");
    return 0;
}
