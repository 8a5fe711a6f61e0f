/*
 * Cuts text into the pieces between non-overlapping occurrences of separator, found left to right.
 */
#include "startup/SplitText.h"

namespace quenlix {

std::vector<std::string> SplitText(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    // An empty separator would be found at from forever, so it leaves the whole text as one part.
    if (!separator.empty()) {
        for (auto at = text.find(separator, from); at != std::string::npos; at = text.find(separator, from)) {
            parts.push_back(text.substr(from, at - from));
            from = at + separator.size();
        }
    }
    parts.push_back(text.substr(from));
    return parts;
}

}  // namespace quenlix
