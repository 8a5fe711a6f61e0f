// The maker's version announcement ("Quenlix|1.1.0.0|") and the message shown when it names another version.
#pragma once

#include <optional>
#include <string>

namespace quenlix {

// The program's name, "|", four single digits separated by dots, "|".
inline constexpr const char* kAnnouncementPattern = "Quenlix\\|\\d\\.\\d\\.\\d\\.\\d\\|";

inline constexpr const char* kOutdatedCaption = "版本过期";

// The version named by the first announcement matching pattern on the page, or none when there is none.
std::optional<std::string> PublishedVersion(const std::string& page, const std::string& pattern = kAnnouncementPattern);

// Text of the outdated message box; its line breaks are LF followed by CR.
std::string OutdatedMessage(const std::string& publishedVersion, const std::string& makerPageUrl);

}  // namespace quenlix
