// The user's settings: the film site's root and the addresses that follow it, and the aria2 download manager to
// hand films to. Read from one INI file by the window and the CLI alike; only the window's settings dialog
// writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/SettingKeys.h"

namespace quenlix {

// The longest line of the file: the INI reader cuts longer lines into pieces it would misread.
inline constexpr std::size_t kMaxSettingLineBytes = 190;

// aria2's usual JSON-RPC address.
inline constexpr const char* kDefaultAria2Rpc = "http://127.0.0.1:6800/jsonrpc";

struct Settings {
    std::string siteRoot;  // "http://host[:port]", no path, no trailing slash
    // Empty: follows the site root (see the accessors below).
    std::string probeUrl;
    std::string versionPageUrl;
    std::string updatePageUrl;
    std::string makerPageUrl;
    std::string aria2Rpc = kDefaultAria2Rpc;
    std::string aria2Secret;  // aria2's --rpc-secret; empty for none
    // "managed" (Quenlix starts its own aria2c) or "external" (the rpc address and secret above). Empty: managed,
    // unless the file names an aria2 of the user's own, which keeps working as it did.
    std::string aria2Mode;
    std::string aria2Dir;     // managed: where files go; empty for the desktop's download folder
    std::string aria2Notify;  // "off" turns the desktop notifications of ended downloads off; empty is "on"

    bool aria2Managed() const
    {
        return aria2Mode == "managed" || (aria2Mode.empty() && aria2Rpc == kDefaultAria2Rpc && aria2Secret.empty());
    }
    bool notifications() const { return aria2Notify != "off"; }

    // What the build fixed: its site root, and the other addresses only where the build set them.
    static Settings Compiled();

    std::string probe() const { return probeUrl.empty() ? siteRoot + "/" : probeUrl; }
    std::string versionPage() const { return versionPageUrl.empty() ? siteRoot + "/version.html" : versionPageUrl; }
    std::string updatePage() const { return updatePageUrl.empty() ? siteRoot + "/update.html" : updatePageUrl; }
    std::string makerPage() const { return makerPageUrl.empty() ? siteRoot + "/maker.html" : makerPageUrl; }
};

// Why a settings file was not taken. The file is then ignored as a whole: the program runs on the defaults.
struct SettingsProblem {
    enum class Kind {
        Unreadable,  // missing (when named explicitly), not a file, too large, or a read error
        BadLine,     // a line that is not "key = value" of a known section and key, or is too long
        BadRoot,     // [site] root is not http://host[:port] without a path
        BadAddress,  // another address is not an http(s) address
        BadValue,    // a switch holds none of its values
    };
    Kind kind;
    std::string file;
    int line = 0;     // BadLine: the first bad line, counted from 1
    std::string key;  // BadRoot, BadAddress, BadValue: "section.key"

    // In English, for logs and the CLI; the window words the kind itself.
    std::string detail() const;
};

struct LoadedSettings {
    Settings settings;  // Compiled() whenever problem is set
    std::optional<SettingsProblem> problem;
    // What the file's readable lines hold over the compiled defaults, as written, even when there was a problem:
    // the settings dialog starts from these so that saving loses nothing the user wrote.
    Settings readable = Settings::Compiled();
    std::vector<SettingKey> inFile;  // the keys the file's readable lines set
    bool fileExists = false;
};

// Why a save did not happen; the file stays as it was. what() is English, for logs.
class SettingsSaveError : public std::runtime_error {
public:
    enum class Kind {
        ControlCharacter,  // a value holds a line break or another control character
        LineTooLong,       // a value's line is longer than the reader takes
        CannotKeepCopy,    // the file to be replaced could not be copied to its .bak
        CannotWrite,       // the folder or the file could not be written
    };
    SettingsSaveError(Kind kind, std::optional<SettingKey> key, const std::string& detail);
    Kind kind() const { return kind_; }
    std::optional<SettingKey> key() const { return key_; }

private:
    Kind kind_;
    std::optional<SettingKey> key_;
};

// $XDG_CONFIG_HOME/quenlix/quenlix.conf, or ~/.config/quenlix/quenlix.conf when XDG_CONFIG_HOME is unset or
// not absolute. Empty when neither it nor HOME gives a place.
std::string DefaultSettingsPath();

// Reads the file at path over Settings::Compiled(): what it leaves out keeps the compiled value. A missing file
// is no problem unless required (a file the user named). Never throws for a bad file and never writes it.
LoadedSettings LoadSettings(const std::string& path, bool required);

// Checks a site root as the file and the command lines take it; returns it without trailing slashes, or
// nothing when it is not "http://host[:port]" without a path.
std::optional<std::string> CheckedSiteRoot(const std::string& text);

// An http or https address without control characters or spaces.
bool IsHttpAddress(const std::string& text);

// Writes settings to path through a temporary file in the same folder and a rename, with mode 0600 (it may hold
// the secret); creates the folder (mode 0700) when missing. Only the keys whose value differs from the compiled
// default, or that are in keep (the keys the file had), are written. Whatever it writes, LoadSettings gives back
// unchanged: a value the reader would alter (white space at either end, a ';' after white space, a leading '"')
// is written in quotes with '\\', '"' and ';' escaped. Throws SettingsSaveError (naming the key but no value) for
// what a line cannot hold: a line break or another control character, or a line longer than the reader takes.
// Temporaries an interrupted save left behind are removed.
void SaveSettings(const std::string& path, const Settings& settings, const std::vector<SettingKey>& keep = {});

// Copies the file at path to path + ".bak" with mode 0600, replacing an older copy. Throws SettingsSaveError.
void KeepBackup(const std::string& path);

}  // namespace quenlix
