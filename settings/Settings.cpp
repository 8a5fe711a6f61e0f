#include "settings/Settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "QuenlixBuildConfig.h"
#include "site/Url.h"

namespace quenlix {

namespace {

// A settings file is a handful of lines; anything larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxLineBytes = kMaxSettingLineBytes;

bool HasControl(std::string_view text)
{
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

bool IsIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whether the INI reader gives value back exactly from a "key = value" line: it strips the white space around
// a value and takes a ';' after white space as the start of a comment; a leading '"' marks our quoted form.
bool ReadsBackBare(std::string_view value)
{
    if (value.empty()) {
        return true;
    }
    // A leading ';' follows the space of " = ".
    if (IsIniSpace(value.front()) || IsIniSpace(value.back()) || value.front() == '"' || value.front() == ';') {
        return false;
    }
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && IsIniSpace(value[i - 1])) {
            return false;
        }
    }
    return true;
}

// A value the reader would not give back bare, in quotes: '\\', '"' and ';' escaped by a backslash, so no ';'
// ever follows white space and the quotes keep the white space at either end.
std::string Quoted(std::string_view value)
{
    std::string out = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"' || c == ';') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string Unquoted(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::string(value);
    }
    std::string out;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const bool escape = inner[i] == '\\' && i + 1 < inner.size() &&
                            (inner[i + 1] == '\\' || inner[i + 1] == '"' || inner[i + 1] == ';');
        out += escape ? inner[++i] : inner[i];
    }
    return out;
}

struct ReadState {
    Settings settings;
    std::vector<SettingKey> inFile;
};

// The reader reports the first line a call refused as its result.
int OnSetting(void* user, const char* section, const char* name, const char* value)
{
    auto& state = *static_cast<ReadState*>(user);
    const std::optional<SettingKey> key = FindSettingKey(section, name);
    if (!key) {
        // An unknown key is most likely a misspelt one: taking the rest would quietly ignore the user's intent.
        return 0;
    }
    state.settings.*InfoOf(*key).field = Unquoted(value);
    if (std::find(state.inFile.begin(), state.inFile.end(), *key) == state.inFile.end()) {
        state.inFile.push_back(*key);
    }
    return 1;
}

std::optional<std::string> ReadSmallFile(const std::string& path, bool& missing)
{
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        missing = errno == ENOENT;
        return std::nullopt;
    }
    struct stat info {};
    std::string text;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    while (ok) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        ok = text.size() <= kMaxFileBytes;
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

// The first line over the reader's length, or holding a NUL (which would end the text early); 0 when none.
int FirstUnreadableLine(const std::string& text)
{
    int line = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view content(text.data() + start, end - start);
        if (content.size() > kMaxLineBytes || content.find('\0') != std::string_view::npos) {
            return line;
        }
        start = end + 1;
        ++line;
    }
    return 0;
}

}  // namespace

Settings Settings::Compiled()
{
    Settings settings;
    settings.siteRoot = build::kSiteRoot;
    settings.probeUrl = build::kProbeUrl;
    settings.versionPageUrl = build::kVersionPageUrl;
    settings.updatePageUrl = build::kUpdatePageUrl;
    settings.makerPageUrl = build::kMakerPageUrl;
    return settings;
}

std::string SettingsProblem::detail() const
{
    std::string why;
    switch (kind) {
    case Kind::Unreadable:
        why = "cannot be read";
        break;
    case Kind::BadLine:
        why = "line " + std::to_string(line) + " is not a known \"key = value\" setting";
        break;
    case Kind::BadRoot:
        why = "site.root must be http://host[:port] without a path";
        break;
    case Kind::BadAddress:
        why = key + " must be an http or https address";
        break;
    case Kind::BadValue:
        why = key + " holds none of its values";
        break;
    }
    return "settings file " + file + ": " + why + "; using the defaults";
}

std::string DefaultSettingsPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/quenlix/quenlix.conf";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/quenlix/quenlix.conf";
    }
    return {};
}

std::optional<std::string> CheckedSiteRoot(const std::string& text)
{
    std::string root = text;
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    const std::optional<UrlParts> parts = ParseUrl(root);
    if (!parts || parts->scheme != "http") {
        return std::nullopt;
    }
    // Pages are found at root + "/path": a path, query, user or fragment here would end up inside every address.
    // Spelt back from its parts, the root must be the text as given: nothing the parser passed over or mended.
    const std::string host = parts->host.find(':') != std::string::npos ? "[" + parts->host + "]" : parts->host;
    if (root != "http://" + host + (parts->port.empty() ? "" : ":" + parts->port)) {
        return std::nullopt;
    }
    // Port 0 names no server: connecting to it always fails.
    if (!parts->port.empty() && parts->port.find_first_not_of('0') == std::string::npos) {
        return std::nullopt;
    }
    return root;
}

bool IsHttpAddress(const std::string& text)
{
    return ParseUrl(text).has_value();
}

LoadedSettings LoadSettings(const std::string& path, bool required)
{
    LoadedSettings loaded;
    loaded.settings = Settings::Compiled();
    const auto fail = [&](SettingsProblem::Kind kind, int line = 0, std::string key = {}) {
        loaded.settings = Settings::Compiled();
        loaded.problem = SettingsProblem{kind, path, line, std::move(key)};
        return loaded;
    };
    if (path.empty()) {
        return required ? fail(SettingsProblem::Kind::Unreadable) : loaded;
    }
    bool missing = false;
    const std::optional<std::string> text = ReadSmallFile(path, missing);
    loaded.fileExists = !missing;
    if (!text) {
        return missing && !required ? loaded : fail(SettingsProblem::Kind::Unreadable);
    }
    ReadState state{Settings::Compiled(), {}};
    // The reader goes on past a line it refuses, so the lines around a bad one are still read.
    const int result = ini_parse_string(text->c_str(), OnSetting, &state);
    loaded.readable = state.settings;
    loaded.inFile = state.inFile;
    if (const int line = FirstUnreadableLine(*text); line != 0) {
        return fail(SettingsProblem::Kind::BadLine, line);
    }
    if (result < 0) {
        return fail(SettingsProblem::Kind::Unreadable);
    }
    if (result > 0) {
        return fail(SettingsProblem::Kind::BadLine, result);
    }
    Settings& settings = state.settings;
    for (const SettingKeyInfo& info : kSettingKeys) {
        std::optional<std::string> value = CheckedSetting(info.key, settings.*info.field);
        if (!value) {
            const auto kind = info.check == SettingCheck::SiteRoot ? SettingsProblem::Kind::BadRoot
                              : info.check == SettingCheck::Aria2Mode || info.check == SettingCheck::OnOff
                                  ? SettingsProblem::Kind::BadValue
                                  : SettingsProblem::Kind::BadAddress;
            return fail(kind, 0, DottedName(info.key));
        }
        settings.*info.field = std::move(*value);
    }
    loaded.settings = std::move(settings);
    loaded.readable = loaded.settings;
    return loaded;
}

SettingsSaveError::SettingsSaveError(Kind kind, std::optional<SettingKey> key, const std::string& detail)
    : std::runtime_error(detail),
      kind_(kind),
      key_(key)
{
}

namespace {

// "key = value" as the reader gives it back, or the reason it cannot be written.
std::string SettingLine(const SettingKeyInfo& info, const std::string& value)
{
    if (HasControl(value)) {
        throw SettingsSaveError(SettingsSaveError::Kind::ControlCharacter, info.key,
                                DottedName(info.key) + " holds a line break or another control character");
    }
    std::string line = std::string(info.name) + " = " + (ReadsBackBare(value) ? value : Quoted(value)) + "\n";
    if (line.size() - 1 > kMaxLineBytes) {
        throw SettingsSaveError(SettingsSaveError::Kind::LineTooLong, info.key,
                                DottedName(info.key) + " is longer than a line of the file holds (" +
                                    std::to_string(kMaxLineBytes) + " bytes)");
    }
    return line;
}

int WriteAll(int fd, std::string_view text)
{
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return put < 0 ? errno : EIO;
        }
        written += static_cast<std::size_t>(put);
    }
    return 0;
}

// "quenlix.conf.XXXXXX" files that an interrupted save left beside path.
void RemoveLeftoverTemporaries(const std::string& folder, const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        const std::string_view rest = name.starts_with(prefix) ? name.substr(prefix.size()) : std::string_view();
        const bool temporary = rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](char c) {
                                   return std::isalnum(static_cast<unsigned char>(c)) != 0;
                               });
        if (temporary) {
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
        }
    }
    ::closedir(directory);
}

// Writes path anew through a temporary beside it (mode 0600) and a rename: a reader sees the old file or the new
// one, never a part. fill writes the content and returns 0 or an errno.
template <typename Fill>
void ReplaceFile(const std::string& path, SettingsSaveError::Kind kind, const Fill& fill)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) {
        throw SettingsSaveError(kind, std::nullopt, std::string("cannot write ") + path + ": " + std::strerror(errno));
    }
    int error = ::fchmod(fd, 0600) == 0 ? fill(fd) : errno;
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw SettingsSaveError(kind, std::nullopt, std::string("cannot write ") + path + ": " + std::strerror(error));
    }
}

}  // namespace

void SaveSettings(const std::string& path, const Settings& settings, const std::vector<SettingKey>& keep)
{
    const Settings compiled = Settings::Compiled();
    std::string text;
    const char* section = nullptr;
    for (const SettingKeyInfo& info : kSettingKeys) {
        const std::string& value = settings.*info.field;
        const bool kept = std::find(keep.begin(), keep.end(), info.key) != keep.end();
        if (!kept && value == compiled.*info.field) {
            continue;  // a compiled default left out follows a later build's default
        }
        if (section == nullptr || std::string_view(section) != info.section) {
            text += std::string(text.empty() ? "" : "\n") + "[" + info.section + "]\n";
            section = info.section;
        }
        text += SettingLine(info, value);
    }

    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (slash != std::string::npos && slash > 0) {
        // One level of parents is enough for ~/.config/quenlix; the config folder itself normally exists.
        const auto parent = folder.rfind('/');
        if (parent != std::string::npos && parent > 0) {
            ::mkdir(folder.substr(0, parent).c_str(), 0700);
        }
        ::mkdir(folder.c_str(), 0700);
    }
    RemoveLeftoverTemporaries(folder, path);
    ReplaceFile(path, SettingsSaveError::Kind::CannotWrite, [&text](int fd) { return WriteAll(fd, text); });
}

void KeepBackup(const std::string& path)
{
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0) {
        throw SettingsSaveError(SettingsSaveError::Kind::CannotKeepCopy, std::nullopt,
                                std::string("cannot read the settings file to keep a copy: ") + std::strerror(errno));
    }
    // Copied byte for byte, whatever the file holds: the copy is there for what the reader could not take.
    const auto copy = [from](int fd) {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return got == 0 ? 0 : errno;
            }
            if (const int error = WriteAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)))) {
                return error;
            }
        }
    };
    try {
        ReplaceFile(path + ".bak", SettingsSaveError::Kind::CannotKeepCopy, copy);
    } catch (...) {
        ::close(from);
        throw;
    }
    ::close(from);
}

}  // namespace quenlix
