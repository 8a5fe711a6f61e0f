// The one owner of the settings in use: the file's values, the overrides of this run and the file they are saved
// to. The window and the job host read from it; the settings dialog's 确定 changes it, and whatever reads next
// sees the change. Safe to read from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/Settings.h"

namespace quenlix {

// A value for this run only (such as the window's --site): used, never written to the file.
struct SettingOverride {
    SettingKey key;
    std::string value;  // already checked
};

class SettingsStore {
public:
    // Settings with no file behind them (saving is refused), as a test or an embedding sets them.
    explicit SettingsStore(Settings settings, std::string file = {});
    // The file as LoadSettings read it, under the overrides of this run.
    SettingsStore(std::string file, LoadedSettings loaded, std::vector<SettingOverride> overrides = {});

    // The settings in use: the file's (the compiled defaults when it had a problem) under the overrides.
    std::shared_ptr<const Settings> current() const;
    // What the settings dialog starts from: the values in use, but where the file had a problem the values its
    // readable lines hold, so that saving writes back what the user wrote.
    Settings forEditing() const;
    // Why the file was not taken at start, until a save replaced it.
    std::optional<SettingsProblem> problem() const;
    const std::string& file() const { return file_; }

    // Saves edited as the dialog gives it back and makes it the settings in use. A value equal to its override
    // keeps the file's value (the override stays for this run); a changed one is the user's new choice and ends
    // the override. A file that had a problem is kept as FILE.bak first. Throws SettingsSaveError; nothing
    // changes then.
    void save(const Settings& edited);

private:
    Settings withOverridesLocked() const;

    const std::string file_;
    mutable std::mutex mutex_;
    Settings fromFile_;  // what the file holds as in use
    Settings readable_;  // what the file's readable lines hold
    std::vector<SettingKey> inFile_;
    std::vector<SettingOverride> overrides_;
    std::optional<SettingsProblem> problem_;
    bool fileExists_ = false;
    std::shared_ptr<const Settings> current_;
};

}  // namespace quenlix
