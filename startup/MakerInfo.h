// Who makes Quenlix: shown in the outdated message, the window caption and the About box.
// The maker's web page address is configured (QUENLIX_MAKER_PAGE_URL) and reaches the code through JobSettings.
#pragma once

namespace quenlix {

inline constexpr const char* kMakerName = "Quenlix 开发组";
inline constexpr const char* kMakerQq = "000000";
inline constexpr const char* kMakerEmail = "quenlix@example.com";

}  // namespace quenlix
