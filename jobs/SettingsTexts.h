// The window's words for the settings: each key's name, why the file was not taken, why a value or a save was
// refused. The settings themselves raise only kinds.
#pragma once

#include <string>

#include "settings/SettingKeys.h"
#include "settings/Settings.h"

namespace quenlix::settings_text {

// As the settings dialog labels the key, such as "网站地址".
std::string KeyName(SettingKey key);
// For the status line at start: why the program runs on the defaults.
std::string ProblemNotice(const SettingsProblem& problem);
// For the settings dialog opened on such a file: which line could not be read, and that 确定 keeps the file as
// backupName.
std::string ProblemInDialog(const SettingsProblem& problem, const std::string& backupName);
// Why the dialog does not take a value for key.
std::string ValueRefused(SettingKey key);
// Why a save did not happen.
std::string SaveRefused(const SettingsSaveError& error);

}  // namespace quenlix::settings_text
