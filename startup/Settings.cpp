/*
 * Loads and saves the program's INI settings file with the ini.h reader. LoadSettings starts from
 * the compiled defaults and reads at most 64 KiB of a regular file. It rejects lines the reader
 * would misread, lets OnSetting accept only known keys, then checks the site root and the
 * addresses. Any problem yields the compiled defaults whole, together with a SettingsProblem.
 * SaveSettings writes the known keys back by section, quoting any value the reader would alter,
 * into a temporary file that is synced and renamed over the old one.
 */
#include "startup/Settings.h"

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
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "QuenlixBuildConfig.h"

namespace quenlix {

namespace {

// A settings file is a handful of lines; anything larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// The INI reader cuts longer lines into pieces it would misread.
constexpr std::size_t kMaxLineBytes = 190;

// Tab, carriage return and newline all count, so values holding them are refused on save and
// rejected in the site root.
bool HasControl(std::string_view text)
{
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// The six characters isspace takes in the C locale.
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
    // Starts from the second byte because a leading ';' is handled above. The value "a ;b" would
    // read back as "a", while "a;b" is kept whole.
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
    // For example, a value made of a space, x, ';' and y is written as a quote, the space, x, a
    // backslash, ';', y and a closing quote.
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
    // Only a value that both opens and closes with '"' is taken as quoted. A bare value never
    // starts with '"', so a saved value that is itself wrapped in quotes is written quoted and
    // comes back with its quotes intact.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::string(value);
    }
    std::string out;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // A backslash escapes only '\\', '"' and ';'. Before any other byte, or as the last byte,
        // it is kept as written.
        const bool escape = inner[i] == '\\' && i + 1 < inner.size() &&
                            (inner[i + 1] == '\\' || inner[i + 1] == '"' || inner[i + 1] == ';');
        out += escape ? inner[++i] : inner[i];
    }
    return out;
}

struct ReadState {
    Settings settings;
};

// The reader reports the first line a call refused as its result.
int OnSetting(void* user, const char* section, const char* name, const char* value)
{
    auto& state = *static_cast<ReadState*>(user);
    const std::string_view s = section;
    const std::string_view n = name;
    Settings& settings = state.settings;
    std::string* target = nullptr;
    // Sections and keys are matched exactly, in this letter case. A key given twice keeps its last
    // value.
    if (s == "site" && n == "root") {
        target = &settings.siteRoot;
    } else if (s == "aria2" && n == "rpc") {
        target = &settings.aria2Rpc;
    } else if (s == "aria2" && n == "secret") {
        target = &settings.aria2Secret;
    } else if (s == "aria2" && n == "mode") {
        target = &settings.aria2Mode;
    } else if (s == "aria2" && n == "dir") {
        target = &settings.aria2Dir;
    } else if (s == "aria2" && n == "notify") {
        target = &settings.aria2Notify;
    } else if (s == "probe" && n == "url") {
        target = &settings.probeUrl;
    } else if (s == "maker" && n == "version_page") {
        target = &settings.versionPageUrl;
    } else if (s == "maker" && n == "update_page") {
        target = &settings.updatePageUrl;
    } else if (s == "maker" && n == "maker_page") {
        target = &settings.makerPageUrl;
    }
    if (target == nullptr) {
        // An unknown key is most likely a misspelt one: taking the rest would quietly ignore the user's intent.
        return 0;
    }
    *target = Unquoted(value);
    // A switch with another value is as likely a typo as an unknown key.
    if ((target == &settings.aria2Mode && *target != "managed" && *target != "external") ||
        (target == &settings.aria2Notify && *target != "on" && *target != "off")) {
        // The bad value is already stored, but a refusal makes LoadSettings discard the whole
        // state.
        return 0;
    }
    return 1;
}

std::optional<std::string> ReadSmallFile(const std::string& path, bool& missing)
{
    missing = false;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The S_ISREG check below
    // then refuses any file that is not regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a file that does not exist counts as missing; a permission error or any other
        // failure is unreadable even when the file is not required.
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
        // Checked after each chunk, so reading stops as soon as the text passes 64 KiB. A file of
        // exactly that size is still accepted.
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
    // The bound includes text.size(), so the empty piece after a final newline is also checked,
    // and it passes. A '\r' before a newline counts toward the 190 bytes.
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
    // Fields not set here keep the values Settings itself starts with.
    Settings settings;
    settings.siteRoot = build::kSiteRoot;
    settings.probeUrl = build::kProbeUrl;
    settings.versionPageUrl = build::kVersionPageUrl;
    settings.updatePageUrl = build::kUpdatePageUrl;
    settings.makerPageUrl = build::kMakerPageUrl;
    return settings;
}

std::string SettingsProblem::chinese() const
{
    std::string why;
    switch (kind) {
    case Kind::Unreadable:
        why = "无法读取";
        break;
    case Kind::BadLine:
        why = "第 " + std::to_string(line) + " 行有误";
        break;
    case Kind::BadRoot:
        why = "网站地址须为 http://主机[:端口]";
        break;
    case Kind::BadAddress:
        why = key + " 不是 http 地址";
        break;
    }
    return "设置文件" + why + "，已使用默认设置";
}

std::string SettingsProblem::english() const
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
    }
    return "settings file " + file + ": " + why + "; using the defaults";
}

std::string DefaultSettingsPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as is a relative HOME. With neither, the empty path
    // tells LoadSettings there is no file.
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
    constexpr std::string_view kScheme = "http://";
    if (!root.starts_with(kScheme) || root.size() == kScheme.size()) {
        return std::nullopt;
    }
    const std::string_view authority = std::string_view(root).substr(kScheme.size());
    // Pages are found at root + "/path": a path, query, user or fragment here would end up inside every address.
    if (authority.find_first_of("/?#@\\ ") != std::string_view::npos || HasControl(authority)) {
        return std::nullopt;
    }
    std::string_view host = authority;
    std::string_view port;
    // A bracketed host runs to the first ']'. A "[]" with nothing inside is refused, and only
    // ":port" may follow the bracket.
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
            if (port.empty()) {
                return std::nullopt;
            }
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        // Without brackets, the first ':' splits host from port. An IPv6 address written without
        // brackets therefore leaves an empty host or a port holding colons, and both are refused
        // below.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) {
            return std::nullopt;
        }
    }
    // At most five digits reach stoi, so the conversion cannot overflow. "65536" passes the length
    // test and is then refused.
    if (host.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
        (!port.empty() && std::stoi(std::string(port)) > 65535)) {
        return std::nullopt;
    }
    return root;
}

bool IsHttpAddress(const std::string& text)
{
    const bool http = text.starts_with("http://") && text.size() > 7;
    const bool https = text.starts_with("https://") && text.size() > 8;
    return (http || https) && !HasControl(text) && text.find(' ') == std::string::npos;
}

LoadedSettings LoadSettings(const std::string& path, bool required)
{
    LoadedSettings loaded{Settings::Compiled(), std::nullopt};
    // Every failure resets settings to the compiled defaults, so a file that set some keys before
    // failing has no partial effect.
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
    if (!text) {
        // A missing file or an empty path is fine unless a file is required; any other read
        // failure is reported either way.
        return missing && !required ? loaded : fail(SettingsProblem::Kind::Unreadable);
    }
    // Screened before parsing, because the reader would split an overlong line or stop at a NUL
    // without saying so.
    if (const int line = FirstUnreadableLine(*text); line != 0) {
        return fail(SettingsProblem::Kind::BadLine, line);
    }
    // Parsed into a fresh copy of the defaults, so keys the file leaves out keep their compiled
    // values.
    ReadState state{Settings::Compiled()};
    const int result = ini_parse_string(text->c_str(), OnSetting, &state);
    // A negative result is the reader's own failure rather than a line number. A positive one is
    // the first line OnSetting refused.
    if (result < 0) {
        return fail(SettingsProblem::Kind::Unreadable);
    }
    if (result > 0) {
        return fail(SettingsProblem::Kind::BadLine, result);
    }
    Settings& settings = state.settings;
    const std::optional<std::string> root = CheckedSiteRoot(settings.siteRoot);
    if (!root) {
        return fail(SettingsProblem::Kind::BadRoot, 0, "site.root");
    }
    settings.siteRoot = *root;
    const std::pair<const std::string*, const char*> addresses[] = {
        {&settings.aria2Rpc, "aria2.rpc"},
        {&settings.probeUrl, "probe.url"},
        {&settings.versionPageUrl, "maker.version_page"},
        {&settings.updatePageUrl, "maker.update_page"},
        {&settings.makerPageUrl, "maker.maker_page"},
    };
    for (const auto& [value, key] : addresses) {
        // An empty page address follows the site root; aria2 needs one.
        if ((!value->empty() || value == &settings.aria2Rpc) && !IsHttpAddress(*value)) {
            return fail(SettingsProblem::Kind::BadAddress, 0, key);
        }
    }
    loaded.settings = std::move(settings);
    return loaded;
}

namespace {

// The value is borrowed from the Settings being saved and is read only while the text is built.
struct SavedValue {
    const char* key;
    const char* name;  // as the dialog labels it, for a refusal
    const std::string* value;
};

// "key = value" as the reader gives it back, or the reason it cannot be written.
std::string SettingLine(const SavedValue& saved)
{
    const std::string& value = *saved.value;
    // A newline would split the value over two lines. The message names the field by its dialog
    // label.
    if (HasControl(value)) {
        throw std::runtime_error(std::string(saved.name) + "含有换行或控制字符，无法保存");
    }
    std::string line = std::string(saved.key) + " = " + (ReadsBackBare(value) ? value : Quoted(value)) + "\n";
    // The newline is left out of the measure, matching the 190-byte limit FirstUnreadableLine
    // applies on reading, so every line saved passes that check on reload.
    if (line.size() - 1 > kMaxLineBytes) {
        throw std::runtime_error(std::string(saved.name) + "太长，无法保存（设置文件的一行最多 " +
                                 std::to_string(kMaxLineBytes) + " 字节）");
    }
    return line;
}

// "quenlix.conf.XXXXXX" files that an interrupted save left beside path.
void RemoveLeftoverTemporaries(const std::string& folder, const std::string& path)
{
    // The prefix is the file's base name followed by a dot. Exactly six letters or digits after it
    // make the name of a mkostemp temporary.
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

}  // namespace

void SaveSettings(const std::string& path, const Settings& settings)
{
    // Builds one section's lines, skipping empty values unless keepEmpty is set. SettingLine
    // throws for a value that cannot be saved, which stops the save before any folder or file is
    // touched.
    const auto lines = [](std::initializer_list<SavedValue> values, bool keepEmpty) {
        std::string text;
        for (const SavedValue& saved : values) {
            if (keepEmpty || !saved.value->empty()) {
                text += SettingLine(saved);
            }
        }
        return text;
    };
    // Root, rpc and secret are written even when empty. The [probe] and [maker] sections appear
    // only when one of their keys has a value.
    std::string text =
        "[site]\n" + lines({{"root", "网站地址", &settings.siteRoot}}, true) + "\n[aria2]\n" +
        lines({{"rpc", "aria2 地址", &settings.aria2Rpc}, {"secret", "aria2 密钥", &settings.aria2Secret}}, true) +
        lines({{"mode", "aria2 方式", &settings.aria2Mode},
               {"dir", "下载文件夹", &settings.aria2Dir},
               {"notify", "下载通知", &settings.aria2Notify}},
              false);
    const std::string probe = lines({{"url", "网络探测地址", &settings.probeUrl}}, false);
    if (!probe.empty()) {
        text += "\n[probe]\n" + probe;
    }
    const std::string maker = lines({{"version_page", "版本公告页地址", &settings.versionPageUrl},
                                     {"update_page", "更新页地址", &settings.updatePageUrl},
                                     {"maker_page", "作者页地址", &settings.makerPageUrl}},
                                    false);
    if (!maker.empty()) {
        text += "\n[maker]\n" + maker;
    }

    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // mkdir failures, such as a folder that already exists, are ignored here. An unusable folder
    // shows up when the temporary cannot be created.
    if (slash != std::string::npos && slash > 0) {
        // One level of parents is enough for ~/.config/quenlix; the config folder itself normally exists.
        const auto parent = folder.rfind('/');
        if (parent != std::string::npos && parent > 0) {
            ::mkdir(folder.substr(0, parent).c_str(), 0700);
        }
        ::mkdir(folder.c_str(), 0700);
    }
    RemoveLeftoverTemporaries(folder, path);
    // The temporary sits in the same folder as path, so the rename replaces the file in one step
    // on the same file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) {
        throw std::runtime_error(std::string("无法写入设置文件：") + std::strerror(errno));
    }
    // Mode 0600 is also set explicitly rather than left to mkostemp alone.
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t written = 0; ok && written < text.size();) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        ok = put > 0;
        written += ok ? static_cast<std::size_t>(put) : 0;
    }
    // Synced before the rename, so the new name only appears after its data has been written to
    // disk.
    ok = ok && ::fsync(fd) == 0;
    // errno is saved here because close may overwrite it.
    const int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Uses rename's own error when writing succeeded, and otherwise the one saved before
        // close. The temporary is removed on either failure.
        const int renameError = ok ? errno : error;
        ::unlink(temporary.c_str());
        throw std::runtime_error(std::string("无法写入设置文件：") + std::strerror(renameError));
    }
}

}  // namespace quenlix
