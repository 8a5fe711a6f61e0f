// Site text on a line of quenlix-cli's plain output: it can neither act on the terminal nor change the shape of
// the lines ("field TAB field ...", address lines indented by two spaces).
#pragma once

#include <string>
#include <string_view>

namespace quenlix::cli {

// text with each control character (C0, DEL, C1), line or paragraph separator and byte that is not UTF-8
// replaced by U+FFFD, and each tab by a space.
std::string PlainField(std::string_view text);

// PlainField for the field a line starts with: leading spaces (any Unicode space) are dropped, so only address
// lines start with whitespace, and a field left empty shows as "-".
std::string PlainLineStart(std::string_view text);

// A whole page for a terminal: line feeds and tabs stay, a carriage return before a line feed goes, and every
// other control character (C0, DEL, C1) or byte that is not UTF-8 becomes U+FFFD, so the page cannot move the
// cursor, clear the screen or retitle the window.
std::string TerminalText(std::string_view text);

}  // namespace quenlix::cli
