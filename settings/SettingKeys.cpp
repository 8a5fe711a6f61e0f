/*
 * Fills the table that ties each setting to its INI section and name, the Settings field that
 * holds it and the check its value must pass, and answers lookups over it. Every lookup is a
 * linear scan of the ten rows. CheckedSetting finds a key's row, then chooses its test by the
 * row's check kind.
 */
#include "settings/SettingKeys.h"

#include "settings/Settings.h"

namespace quenlix {

// SaveSettings starts a new section header whenever a row's section differs from the row before
// it, so the rows of one section must stay next to each other.
const std::array<SettingKeyInfo, 10> kSettingKeys = {{
    {SettingKey::SiteRoot, "site", "root", &Settings::siteRoot, SettingCheck::SiteRoot},
    {SettingKey::Aria2Rpc, "aria2", "rpc", &Settings::aria2Rpc, SettingCheck::HttpAddress},
    {SettingKey::Aria2Secret, "aria2", "secret", &Settings::aria2Secret, SettingCheck::AnyText},
    {SettingKey::Aria2Mode, "aria2", "mode", &Settings::aria2Mode, SettingCheck::Aria2Mode},
    {SettingKey::Aria2Dir, "aria2", "dir", &Settings::aria2Dir, SettingCheck::AnyText},
    {SettingKey::Aria2Notify, "aria2", "notify", &Settings::aria2Notify, SettingCheck::OnOff},
    {SettingKey::ProbeUrl, "probe", "url", &Settings::probeUrl, SettingCheck::OptionalHttpAddress},
    {SettingKey::VersionPage, "maker", "version_page", &Settings::versionPageUrl, SettingCheck::OptionalHttpAddress},
    {SettingKey::UpdatePage, "maker", "update_page", &Settings::updatePageUrl, SettingCheck::OptionalHttpAddress},
    {SettingKey::MakerPage, "maker", "maker_page", &Settings::makerPageUrl, SettingCheck::OptionalHttpAddress},
}};

const SettingKeyInfo& InfoOf(SettingKey key)
{
    for (const SettingKeyInfo& info : kSettingKeys) {
        if (info.key == key) {
            return info;
        }
    }
    return kSettingKeys.front();  // unreachable: every key has its row
}

std::string DottedName(SettingKey key)
{
    const SettingKeyInfo& info = InfoOf(key);
    // For example, VersionPage gives "maker.version_page".
    return std::string(info.section) + "." + info.name;
}

std::optional<SettingKey> FindSettingKey(std::string_view section, std::string_view name)
{
    for (const SettingKeyInfo& info : kSettingKeys) {
        // The match is exact and case-sensitive, so "Site" or "root " finds nothing, and OnSetting
        // then refuses that line.
        if (section == info.section && name == info.name) {
            return info.key;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckedSetting(SettingKey key, const std::string& text)
{
    switch (InfoOf(key).check) {
    case SettingCheck::SiteRoot:
        return CheckedSiteRoot(text);
    case SettingCheck::HttpAddress:
        return IsHttpAddress(text) ? std::optional(text) : std::nullopt;
    case SettingCheck::OptionalHttpAddress:
        // An empty value is kept as it is, so the Settings accessor builds the page from the site
        // root instead.
        return text.empty() || IsHttpAddress(text) ? std::optional(text) : std::nullopt;
    case SettingCheck::AnyText:
        return text;
    // A switch with another value is as likely a typo as an unknown key.
    case SettingCheck::Aria2Mode:
        return text.empty() || text == "managed" || text == "external" ? std::optional(text) : std::nullopt;
    case SettingCheck::OnOff:
        return text.empty() || text == "on" || text == "off" ? std::optional(text) : std::nullopt;
    }
    // Reached only for a check value outside the enumerators, and such a value is refused.
    return std::nullopt;
}

}  // namespace quenlix
