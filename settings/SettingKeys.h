// Every key of the settings file in one table: where it lives in the file, which field of Settings holds it and
// how a value is checked. Reading, saving, the settings dialog and the command-line overrides all go by it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quenlix {

struct Settings;

enum class SettingKey {
    SiteRoot,
    Aria2Rpc,
    Aria2Secret,
    Aria2Mode,
    Aria2Dir,
    Aria2Notify,
    ProbeUrl,
    VersionPage,
    UpdatePage,
    MakerPage,
};

enum class SettingCheck {
    SiteRoot,             // http://host[:port] without a path; kept without trailing slashes
    HttpAddress,          // an http(s) address
    OptionalHttpAddress,  // an http(s) address, or empty to follow the site root
    AnyText,              // whatever a line can hold
    Aria2Mode,            // "managed" or "external", or empty for the default
    OnOff,                // "on" or "off", or empty for the default
};

struct SettingKeyInfo {
    SettingKey key;
    const char* section;
    const char* name;
    std::string Settings::*field;
    SettingCheck check;
};

// In the order the file is written.
extern const std::array<SettingKeyInfo, 10> kSettingKeys;

const SettingKeyInfo& InfoOf(SettingKey key);
// "section.name", as the CLI and the logs name a key.
std::string DottedName(SettingKey key);
// The key at section and name of the file, if there is one.
std::optional<SettingKey> FindSettingKey(std::string_view section, std::string_view name);
// The value as it is kept, or nothing when the key's check refuses it.
std::optional<std::string> CheckedSetting(SettingKey key, const std::string& text);

}  // namespace quenlix
