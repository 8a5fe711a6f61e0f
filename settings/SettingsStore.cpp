/*
 * Keeps the file's values, the values of its readable lines, the keys the file sets, this run's
 * overrides and the load problem, all under one mutex. The settings in use are published as a
 * shared pointer to an immutable copy, which is rebuilt after each change. A reader therefore
 * keeps its snapshot while save swaps in a new one.
 */
#include "settings/SettingsStore.h"

#include <algorithm>

namespace quenlix {

// There are no overrides and no problem, and with an empty file every save throws.
SettingsStore::SettingsStore(Settings settings, std::string file)
    : file_(std::move(file)),
      fromFile_(settings),
      readable_(std::move(settings))
{
    current_ = std::make_shared<const Settings>(fromFile_);
}

SettingsStore::SettingsStore(std::string file, LoadedSettings loaded, std::vector<SettingOverride> overrides)
    : file_(std::move(file)),
      fromFile_(std::move(loaded.settings)),
      readable_(std::move(loaded.readable)),
      inFile_(std::move(loaded.inFile)),
      overrides_(std::move(overrides)),
      problem_(std::move(loaded.problem)),
      fileExists_(loaded.fileExists)
{
    current_ = std::make_shared<const Settings>(withOverridesLocked());
}

// The caller holds mutex_, or no other thread exists yet, as in the constructors. Overrides are
// applied in order, so a later one for the same key wins.
Settings SettingsStore::withOverridesLocked() const
{
    Settings settings = fromFile_;
    for (const SettingOverride& override : overrides_) {
        settings.*InfoOf(override.key).field = override.value;
    }
    return settings;
}

std::shared_ptr<const Settings> SettingsStore::current() const
{
    std::lock_guard lock(mutex_);
    // The pointed-to Settings never changes, so it can be read after the lock is released.
    return current_;
}

Settings SettingsStore::forEditing() const
{
    std::lock_guard lock(mutex_);
    // When there was a problem, fromFile_ holds only the compiled defaults.
    Settings settings = problem_ ? readable_ : fromFile_;
    for (const SettingOverride& override : overrides_) {
        settings.*InfoOf(override.key).field = override.value;
    }
    return settings;
}

std::optional<SettingsProblem> SettingsStore::problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

void SettingsStore::save(const Settings& edited)
{
    std::lock_guard lock(mutex_);
    const Settings base = problem_ ? readable_ : fromFile_;
    Settings toFile = edited;
    std::vector<SettingOverride> overrides;
    for (const SettingOverride& override : overrides_) {
        std::string& value = toFile.*InfoOf(override.key).field;
        if (value == override.value) {
            value = base.*InfoOf(override.key).field;
            overrides.push_back(override);
        }
    }
    // Checked before anything is written, and all state is assigned only after SaveSettings
    // returns, so a throw changes nothing.
    if (file_.empty()) {
        throw SettingsSaveError(SettingsSaveError::Kind::CannotWrite, std::nullopt, "no place for the settings file");
    }
    if (problem_ && fileExists_) {
        KeepBackup(file_);
    }
    SaveSettings(file_, toFile, inFile_);
    // Newly written keys join inFile_, so a later save still writes them after they are set back
    // to their compiled default.
    for (const SettingKeyInfo& info : kSettingKeys) {
        if (toFile.*info.field != Settings::Compiled().*info.field &&
            std::find(inFile_.begin(), inFile_.end(), info.key) == inFile_.end()) {
            inFile_.push_back(info.key);
        }
    }
    fromFile_ = toFile;
    readable_ = toFile;
    overrides_ = std::move(overrides);
    problem_.reset();
    fileExists_ = true;
    current_ = std::make_shared<const Settings>(withOverridesLocked());
}

}  // namespace quenlix
