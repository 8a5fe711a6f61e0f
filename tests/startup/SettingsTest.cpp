// The settings file: what a good file gives, and that a bad one leaves every value at its default with the
// reason; saving writes a private file that reads back the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

#include "startup/Settings.h"
#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;

// Each call overwrites the same quenlix.conf in the folder with the current case's text and
// returns its path for LoadSettings.
std::string WriteFile(const TemporaryFolder& folder, const std::string& text)
{
    const auto path = folder.path() / "quenlix.conf";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Each expected value starts from the compiled defaults through `with` and changes only what the
// text names. A ';' comment after spaces is stripped, and an empty `secret =` leaves the same
// secret as the compiled default. A trailing slash on root is dropped and a bracketed IPv6 root is
// kept. A UTF-8 byte order mark and CRLF line ends are accepted. ';' and '#' with no space before
// them stay part of the value, as in "a;b#c".
TEST(Settings, GoodFilesSetWhatTheyNameAndLeaveTheRestAtTheCompiledDefault)
{
    const Settings compiled = Settings::Compiled();
    TemporaryFolder folder;
    struct Case {
        const char* text;
        Settings expected;
    };
    const auto with = [&](auto change) {
        Settings settings = compiled;
        change(settings);
        return settings;
    };
    const Case cases[] = {
        {"", compiled},
        {"; only a comment\n# another\n", compiled},
        {"[site]\nroot = http://127.0.0.1:9000        ; the film site's root\n[aria2]\n"
         "rpc = http://127.0.0.1:6800/jsonrpc ; aria2's usual JSON-RPC address\nsecret =\n",
         with([](Settings& s) { s.siteRoot = "http://127.0.0.1:9000"; })},
        {"[site]\nroot = http://films.example/\n", with([](Settings& s) { s.siteRoot = "http://films.example"; })},
        {"[site]\nroot = http://[::1]:8080\n", with([](Settings& s) { s.siteRoot = "http://[::1]:8080"; })},
        {"\xEF\xBB\xBF[aria2]\r\nsecret = a;b#c\r\nrpc = https://nas.example:6800/jsonrpc\r\n", with([](Settings& s) {
             s.aria2Secret = "a;b#c";
             s.aria2Rpc = "https://nas.example:6800/jsonrpc";
         })},
        {"[probe]\nurl = http://probe.example/\n[maker]\nversion_page = http://maker.example/v.html\n"
         "update_page = http://maker.example/u.html\nmaker_page = http://maker.example/\n",
         with([](Settings& s) {
             s.probeUrl = "http://probe.example/";
             s.versionPageUrl = "http://maker.example/v.html";
             s.updatePageUrl = "http://maker.example/u.html";
             s.makerPageUrl = "http://maker.example/";
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedSettings loaded = LoadSettings(WriteFile(folder, c.text), true);
        // gtest evaluates the streamed message only when the assertion fails, so problem is
        // dereferenced only when it is set.
        ASSERT_FALSE(loaded.problem) << loaded.problem->english();
        EXPECT_EQ(loaded.settings.siteRoot, c.expected.siteRoot);
        EXPECT_EQ(loaded.settings.aria2Rpc, c.expected.aria2Rpc);
        EXPECT_EQ(loaded.settings.aria2Secret, c.expected.aria2Secret);
        // The pages are compared through their accessors, because an unset page is derived from
        // the site root, as the next test shows.
        EXPECT_EQ(loaded.settings.probe(), c.expected.probe());
        EXPECT_EQ(loaded.settings.versionPage(), c.expected.versionPage());
        EXPECT_EQ(loaded.settings.updatePage(), c.expected.updatePage());
        EXPECT_EQ(loaded.settings.makerPage(), c.expected.makerPage());
    }
}

// With only the root given, probe is the root plus "/", and each other page is the root plus
// version.html, update.html or maker.html.
TEST(Settings, PagesLeftOutFollowTheSiteRoot)
{
    TemporaryFolder folder;
    const LoadedSettings loaded = LoadSettings(WriteFile(folder, "[site]\nroot = http://127.0.0.1:9000\n"), true);
    ASSERT_FALSE(loaded.problem);
    EXPECT_EQ(loaded.settings.probe(), "http://127.0.0.1:9000/");
    EXPECT_EQ(loaded.settings.versionPage(), "http://127.0.0.1:9000/version.html");
    EXPECT_EQ(loaded.settings.updatePage(), "http://127.0.0.1:9000/update.html");
    EXPECT_EQ(loaded.settings.makerPage(), "http://127.0.0.1:9000/maker.html");
}

TEST(Settings, BadFilesGiveTheDefaultsAndSayWhy)
{
    TemporaryFolder folder;
    const Settings compiled = Settings::Compiled();
    struct Case {
        std::string text;
        SettingsProblem::Kind kind;
        const char* chinese;
        const char* english;
    } cases[] = {
        {"[site]\nroot = http://127.0.0.1:9000\nthis is not a setting\n", SettingsProblem::Kind::BadLine,
         "设置文件第 3 行有误", "line 3 is not"},
        {"[site]\nrot = http://127.0.0.1:9000\n", SettingsProblem::Kind::BadLine, "第 2 行", "line 2"},
        {"[aria2]\nsecret = x\n[colour]\nname = red\n", SettingsProblem::Kind::BadLine, "第 4 行", "line 4"},
        {"[site]\nroot = http://127.0.0.1:9000\n[aria2\n", SettingsProblem::Kind::BadLine, "第 3 行", "line 3"},
        {"[aria2]\nsecret = " + std::string(300, 'x') + "\n", SettingsProblem::Kind::BadLine, "第 2 行", "line 2"},
        {std::string("[aria2]\nsecret = a\0b\n", 21), SettingsProblem::Kind::BadLine, "第 2 行", "line 2"},
        {"[site]\nroot = http://127.0.0.1:9000/films\n", SettingsProblem::Kind::BadRoot, "网站地址须为",
         "site.root must be"},
        {"[site]\nroot = https://127.0.0.1:9000\n", SettingsProblem::Kind::BadRoot, "网站地址", "site.root"},
        {"[site]\nroot = http://127.0.0.1:99999\n", SettingsProblem::Kind::BadRoot, "网站地址", "site.root"},
        {"[site]\nroot = http://user@127.0.0.1\n", SettingsProblem::Kind::BadRoot, "网站地址", "site.root"},
        {"[site]\nroot =\n", SettingsProblem::Kind::BadRoot, "网站地址", "site.root"},
        {"[aria2]\nrpc = 127.0.0.1:6800\n", SettingsProblem::Kind::BadAddress, "aria2.rpc 不是 http 地址",
         "aria2.rpc must be"},
        {"[maker]\nmaker_page = javascript:alert(1)\n", SettingsProblem::Kind::BadAddress, "maker.maker_page",
         "maker.maker_page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedSettings loaded = LoadSettings(WriteFile(folder, c.text), false);
        ASSERT_TRUE(loaded.problem);
        EXPECT_EQ(loaded.problem->kind, c.kind);
        EXPECT_THAT(loaded.problem->chinese(), HasSubstr(c.chinese));
        // Every problem's Chinese text also says the defaults were used.
        EXPECT_THAT(loaded.problem->chinese(), HasSubstr("已使用默认设置"));
        EXPECT_THAT(loaded.problem->english(), HasSubstr(c.english));
        // The whole file is dropped. Even settings on lines before the bad one, such as the root
        // in the first case, are not kept.
        EXPECT_EQ(loaded.settings.siteRoot, compiled.siteRoot) << "nothing of a bad file is taken";
        EXPECT_EQ(loaded.settings.aria2Secret, compiled.aria2Secret);
    }
}

// A missing file counts as a problem only when the path was named, which is the second argument
// being true. A folder, the endless /dev/zero and a 100,000-byte file of empty lines are all
// Unreadable, so reading stops rather than running to the end.
TEST(Settings, AMissingFileIsNoProblemUnlessNamedAndOtherFilesAreUnreadable)
{
    TemporaryFolder folder;
    const std::string missing = (folder.path() / "missing.conf").string();
    EXPECT_FALSE(LoadSettings(missing, false).problem);
    ASSERT_TRUE(LoadSettings(missing, true).problem);
    EXPECT_EQ(LoadSettings(missing, true).problem->kind, SettingsProblem::Kind::Unreadable);
    EXPECT_EQ(LoadSettings(folder.path().string(), false).problem->kind, SettingsProblem::Kind::Unreadable)
        << "a folder";
    EXPECT_EQ(LoadSettings("/dev/zero", true).problem->kind, SettingsProblem::Kind::Unreadable) << "endless";
    const std::string huge = WriteFile(folder, std::string(100'000, '\n'));
    EXPECT_EQ(LoadSettings(huge, false).problem->kind, SettingsProblem::Kind::Unreadable);
}

// XDG_CONFIG_HOME is used only when it is absolute; a relative value, or no value, falls back to
// HOME/.config. The earlier XDG value is put back only if it was set and non-empty, and HOME stays
// changed.
TEST(Settings, TheUsualPlaceFollowsXdgConfigHomeThenHome)
{
    const std::string xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/cfg/quenlix/quenlix.conf");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/home/someone/.config/quenlix/quenlix.conf");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSettingsPath(), "/home/someone/.config/quenlix/quenlix.conf");
    if (!xdg.empty()) {
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
}

// SaveSettings creates the missing "new" folder and writes the file with mode 0600. It must leave
// exactly one entry there, and the file must load back unchanged. A page set explicitly is kept,
// while one left unset still follows the new root.
TEST(Settings, SavingWritesAPrivateFileThatReadsBackTheSame)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "new" / "quenlix.conf").string();
    Settings settings = Settings::Compiled();
    settings.siteRoot = "http://127.0.0.1:9001";
    settings.aria2Rpc = "http://127.0.0.1:6801/jsonrpc";
    settings.aria2Secret = "p#ss;word";
    settings.makerPageUrl = "http://maker.example/";
    SaveSettings(path, settings);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const LoadedSettings loaded = LoadSettings(path, true);
    ASSERT_FALSE(loaded.problem) << loaded.problem->english();
    EXPECT_EQ(loaded.settings.siteRoot, settings.siteRoot);
    EXPECT_EQ(loaded.settings.aria2Rpc, settings.aria2Rpc);
    EXPECT_EQ(loaded.settings.aria2Secret, settings.aria2Secret);
    EXPECT_EQ(loaded.settings.makerPage(), "http://maker.example/");
    EXPECT_EQ(loaded.settings.versionPage(), "http://127.0.0.1:9001/version.html") << "still follows the root";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "new"), {}), 1)
        << "no temporary file left behind";
}

// Each secret is saved, loaded and must come back byte for byte. The cases include leading and
// trailing spaces, ';' and '#' after a space that a reader could take for comment starts, quotes,
// backslashes, CJK text, lengths of 170 and 177 bytes, and the empty secret.
TEST(Settings, EverySecretTheFileCanHoldComesBackAsSaved)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "quenlix.conf").string();
    Settings settings = Settings::Compiled();
    const std::string cases[] = {
        ";x",
        "#x",
        " x",
        "x ",
        "  both  ",
        "a ;b",
        "a\t;b" /* refused below: a tab */,
        "a=b",
        "a:b",
        "\"quoted\"",
        "\"",
        "back\\slash\\",
        "\\\";",
        "ends in \\",
        std::string(170, 's'),
        std::string(175, 'q') + " ;",
        "密钥 ；中文 ;分号",
        "p#ss;word",
        "",
    };
    for (const std::string& secret : cases) {
        SCOPED_TRACE(secret);
        settings.aria2Secret = secret;
        // The tab case branches on its content rather than its position: a secret holding a tab
        // must be refused with std::runtime_error, and nothing is loaded.
        if (secret.find('\t') != std::string::npos) {
            EXPECT_THROW(SaveSettings(path, settings), std::runtime_error);
            continue;
        }
        SaveSettings(path, settings);
        const LoadedSettings loaded = LoadSettings(path, true);
        ASSERT_FALSE(loaded.problem) << loaded.problem->english();
        EXPECT_EQ(loaded.settings.aria2Secret, secret);
    }
}

// Each refused save throws std::runtime_error. Its message names the cause in Chinese (control
// character or too long) and never contains the secret itself, and the file on disk still loads
// "kept". The 100 bytes of 0xE4 are not valid UTF-8 yet are accepted, so saving does not reject
// such bytes.
TEST(Settings, WhatALineCannotHoldIsRefusedForItsRealCauseAndTheFileStays)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "quenlix.conf").string();
    Settings settings = Settings::Compiled();
    settings.aria2Secret = "kept";
    SaveSettings(path, settings);
    const struct {
        std::string secret;
        const char* reason;
    } cases[] = {
        {"two\nlines", "aria2 密钥含有换行或控制字符"},
        {"tab\there", "aria2 密钥含有换行或控制字符"},
        {std::string(300, 'x'), "aria2 密钥太长"},
        {std::string(100, '\xE4') /* 100 bytes: fits */, ""},
    };
    for (const auto& c : cases) {
        settings.aria2Secret = c.secret;
        // An empty reason marks a secret that must save. The file is then reset to "kept" so the
        // next case's check still holds.
        if (*c.reason == '\0') {
            EXPECT_NO_THROW(SaveSettings(path, settings));
            settings.aria2Secret = "kept";
            SaveSettings(path, settings);
            continue;
        }
        try {
            SaveSettings(path, settings);
            ADD_FAILURE() << "saved: " << c.secret;
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.reason));
            EXPECT_THAT(error.what(), ::testing::Not(HasSubstr(c.secret)));
        }
        // After each refusal, the earlier file must still be on disk unchanged.
        EXPECT_EQ(LoadSettings(path, true).settings.aria2Secret, "kept");
    }
}

// Leftovers named quenlix.conf plus a dot and six characters are deleted by a save.
// quenlix.conf.bak, with three characters after the dot, is kept, and so is a same-shaped leftover
// of another file. The names are sorted because directory_iterator gives no fixed order.
TEST(Settings, ASaveRemovesTheTemporariesAnInterruptedSaveLeft)
{
    TemporaryFolder folder;
    const auto path = folder.path() / "quenlix.conf";
    for (const char* left : {"quenlix.conf.Ab12Cd", "quenlix.conf.zzzzzz"}) {
        std::ofstream(folder.path() / left) << "[site]\n";
    }
    std::ofstream(folder.path() / "quenlix.conf.bak") << "kept";
    std::ofstream(folder.path() / "other.conf.Ab12Cd") << "kept";
    SaveSettings(path.string(), Settings::Compiled());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.conf.Ab12Cd", "quenlix.conf", "quenlix.conf.bak"}));
}

}  // namespace
}  // namespace quenlix::test
