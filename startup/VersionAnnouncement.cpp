#include "startup/VersionAnnouncement.h"

#include "site/Patterns.h"
#include "startup/SplitText.h"

namespace quenlix {

std::optional<std::string> PublishedVersion(const std::string& page, const std::string& pattern)
{
    const std::optional<std::string> match = FirstMatch(page, pattern);
    if (!match) {
        return std::nullopt;
    }
    const std::vector<std::string> fields = SplitText(*match, "|");
    if (fields.size() < 2) {
        return std::nullopt;  // a caller's pattern without separators names no version
    }
    // The text between the first and second separators.
    return fields[1];
}

}  // namespace quenlix
