// Text that came from outside (a server's status reason, a client library's error detail) made safe to put in
// a message: short, one line, and free of anything a terminal or a label would act on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenlix {

inline constexpr std::size_t kOutsideTextChars = 200;

// At most maxChars characters, "…" appended when cut. Control characters (C0, DEL, C1), line and paragraph
// separators, bidirectional overrides and bytes that are not UTF-8 each become "?".
std::string CleanOutsideText(std::string_view text, std::size_t maxChars = kOutsideTextChars);

}  // namespace quenlix
