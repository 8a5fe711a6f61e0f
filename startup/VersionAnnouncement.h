// The maker's version announcement ("Quenlix|1.1.0.0|").
#pragma once

#include <optional>
#include <string>

namespace quenlix {

// The program's name, "|", four single digits separated by dots, "|".
inline constexpr const char* kAnnouncementPattern = "Quenlix\\|\\d\\.\\d\\.\\d\\.\\d\\|";

// The version named by the first announcement matching pattern on the page, or none when there is none.
std::optional<std::string> PublishedVersion(const std::string& page, const std::string& pattern = kAnnouncementPattern);

}  // namespace quenlix
