#include "startup/VersionAnnouncement.h"

#include "site/Patterns.h"
#include "startup/MakerInfo.h"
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
    return fields[1];
}

std::string OutdatedMessage(const std::string& publishedVersion, const std::string& makerPageUrl)
{
    // The box's line breaks are "\n\r", not the usual CR LF.
    const std::string lineBreak = "\n\r";
    return " " + lineBreak + "当前程序最新版本为：【" + publishedVersion + "】" + lineBreak + lineBreak +
           "您的程序已过期,请马上更新！" + lineBreak + lineBreak + "作者：" + kMakerName + "  " + "QQ:" + kMakerQq +
           lineBreak + lineBreak + "E-Mail: " + kMakerEmail + lineBreak + lineBreak + makerPageUrl;
}

}  // namespace quenlix
