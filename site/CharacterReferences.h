// HTML character references ("&amp;", "&#20013;", "&#x4E2D;") in the site's pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace quenlix {

// What a numeric reference to no character (0, a surrogate, beyond U+10FFFF) becomes.
enum class BadCodePoint {
    Replaced,      // U+FFFD, as a browser shows it
    LeftAsWritten  // no reference at all: its text stays
};

// The reference at the start of text: its length and the UTF-8 it stands for; a length of 0 when text starts
// with none (an unknown name, no ";" within reach).
std::pair<std::size_t, std::string> CharacterReferenceAt(std::string_view text, BadCodePoint bad);

}  // namespace quenlix
