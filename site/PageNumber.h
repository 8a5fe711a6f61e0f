// Reading a run of digits from a page as a 32-bit number, shared by every extractor so they fail alike.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "site/Errors.h"
#include "site/OutsideText.h"

namespace quenlix {

// Digits from a page as a 32-bit number; a value past its range must never wrap into a wrong page or link.
inline std::int32_t ReadPageNumber(std::string_view digits, const char* what)
{
    std::int32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // The digits are the page's: a message carries them only cut to size.
    if (error == std::errc::result_out_of_range) {
        throw ConversionError(std::string(what) + " does not fit a 32-bit integer: " + CleanOutsideText(digits));
    }
    if (error != std::errc() || stop != end) {
        throw ConversionError(std::string(what) + " is not a decimal number: " + CleanOutsideText(digits));
    }
    return value;
}

}  // namespace quenlix
