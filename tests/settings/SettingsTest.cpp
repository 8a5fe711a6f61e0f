// The settings file: what a good file gives, and that a bad one leaves every value at its default with the
// reason; saving writes a private file that reads back the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <algorithm>

#include "settings/Settings.h"
#include "settings/SettingKeys.h"
#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;

// Every call writes the same quenlix.conf, so each case replaces the previous text; binary mode
// keeps a BOM and CRLF endings byte for byte.
std::string WriteFile(const TemporaryFolder& folder, const std::string& text)
{
    const auto path = folder.path() / "quenlix.conf";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

TEST(Settings, GoodFilesSetWhatTheyNameAndLeaveTheRestAtTheCompiledDefault)
{
    const Settings compiled = Settings::Compiled();
    TemporaryFolder folder;
    struct Case {
        const char* text;
        Settings expected;
    };
    // Each expected value is the compiled defaults with only the named fields changed, so a field
    // a case does not name must stay at its default.
    const auto with = [&](auto change) {
        Settings settings = compiled;
        change(settings);
        return settings;
    };
    // The cases cover an empty file, comments only, a comment after " ;", a root whose trailing
    // slash is dropped, a bracketed IPv6 host, BOM with CRLF endings, and every page set by hand;
    // "secret =" with nothing after it keeps the empty default.
    const Case cases[] = {
        {"", compiled},
        {"; only a comment\n# another\n", compiled},
        {"[site]\nroot = http://127.0.0.1:9000        ; the film site's root\n[aria2]\n"
         "rpc = http://127.0.0.1:6800/jsonrpc ; aria2's usual JSON-RPC address\nsecret =\n",
         with([](Settings& s) { s.siteRoot = "http://127.0.0.1:9000"; })},
        {"[site]\nroot = http://films.example/\n", with([](Settings& s) { s.siteRoot = "http://films.example"; })},
        {"[site]\nroot = http://[::1]:8080\n", with([](Settings& s) { s.siteRoot = "http://[::1]:8080"; })},
        {"\xEF\xBB\xBF[aria2]\r\nsecret = a;b#c\r\nrpc = https://nas.example:6800/jsonrpc\r\n", with([](Settings& s) {
             // A ";" or "#" with no space before it is part of the value, unlike the " ;" comments
             // in the case above.
             s.aria2Secret = "a;b#c";
             s.aria2Rpc = "https://nas.example:6800/jsonrpc";
         })},
        {"[probe]\nurl = http://probe.example/\n[maker]\nversion_page = http://maker.example/v.html\n"
         "update_page = http://maker.example/u.html\nmaker_page = http://maker.example/\n",
         with([](Settings& s) {
             // Page addresses keep their trailing slash, while the site root in the case above
             // loses it.
             s.probeUrl = "http://probe.example/";
             s.versionPageUrl = "http://maker.example/v.html";
             s.updatePageUrl = "http://maker.example/u.html";
             s.makerPageUrl = "http://maker.example/";
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedSettings loaded = LoadSettings(WriteFile(folder, c.text), true);
        ASSERT_FALSE(loaded.problem) << loaded.problem->detail();
        EXPECT_EQ(loaded.settings.siteRoot, c.expected.siteRoot);
        EXPECT_EQ(loaded.settings.aria2Rpc, c.expected.aria2Rpc);
        EXPECT_EQ(loaded.settings.aria2Secret, c.expected.aria2Secret);
        // The derived pages are compared rather than raw fields, so a page the file leaves out is
        // checked as following the root.
        EXPECT_EQ(loaded.settings.probe(), c.expected.probe());
        EXPECT_EQ(loaded.settings.versionPage(), c.expected.versionPage());
        EXPECT_EQ(loaded.settings.updatePage(), c.expected.updatePage());
        EXPECT_EQ(loaded.settings.makerPage(), c.expected.makerPage());
    }
}

TEST(Settings, PagesLeftOutFollowTheSiteRoot)
{
    TemporaryFolder folder;
    // With only the root set, probe() is the root plus "/", and the other three pages are the root
    // plus "/version.html", "/update.html" and "/maker.html".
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
    // Each bad text is paired with its problem kind and a piece of the English detail; the NUL
    // case builds its string with length 21 so the zero byte is kept, and the 300-byte secret is
    // past what one line may hold.
    struct Case {
        std::string text;
        SettingsProblem::Kind kind;
        const char* english;
    } cases[] = {
        {"[site]\nroot = http://127.0.0.1:9000\nthis is not a setting\n", SettingsProblem::Kind::BadLine,
         "line 3 is not"},
        {"[site]\nrot = http://127.0.0.1:9000\n", SettingsProblem::Kind::BadLine, "line 2"},
        {"[aria2]\nsecret = x\n[colour]\nname = red\n", SettingsProblem::Kind::BadLine, "line 4"},
        {"[site]\nroot = http://127.0.0.1:9000\n[aria2\n", SettingsProblem::Kind::BadLine, "line 3"},
        {"[aria2]\nsecret = " + std::string(300, 'x') + "\n", SettingsProblem::Kind::BadLine, "line 2"},
        {std::string("[aria2]\nsecret = a\0b\n", 21), SettingsProblem::Kind::BadLine, "line 2"},
        {"[site]\nroot = http://127.0.0.1:9000/films\n", SettingsProblem::Kind::BadRoot, "site.root must be"},
        {"[site]\nroot = https://127.0.0.1:9000\n", SettingsProblem::Kind::BadRoot, "site.root"},
        {"[site]\nroot = http://127.0.0.1:99999\n", SettingsProblem::Kind::BadRoot, "site.root"},
        {"[site]\nroot = http://user@127.0.0.1\n", SettingsProblem::Kind::BadRoot, "site.root"},
        {"[site]\nroot =\n", SettingsProblem::Kind::BadRoot, "site.root"},
        {"[aria2]\nrpc = 127.0.0.1:6800\n", SettingsProblem::Kind::BadAddress, "aria2.rpc must be"},
        {"[maker]\nmaker_page = javascript:alert(1)\n", SettingsProblem::Kind::BadAddress, "maker.maker_page"},
        {"[aria2]\nmode = managd\n", SettingsProblem::Kind::BadValue, "aria2.mode"},
        {"[aria2]\nnotify = yes\n", SettingsProblem::Kind::BadValue, "aria2.notify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case writes a file, so the missing-file flag plays no part here.
        const LoadedSettings loaded = LoadSettings(WriteFile(folder, c.text), false);
        ASSERT_TRUE(loaded.problem);
        EXPECT_EQ(loaded.problem->kind, c.kind);
        EXPECT_THAT(loaded.problem->detail(), HasSubstr(c.english));
        EXPECT_EQ(loaded.settings.siteRoot, compiled.siteRoot) << "nothing of a bad file is taken";
        EXPECT_EQ(loaded.settings.aria2Secret, compiled.aria2Secret);
    }
}

TEST(Settings, TheLinesAroundABadOneAreStillReadForEditing)
{
    TemporaryFolder folder;
    const LoadedSettings loaded = LoadSettings(
        WriteFile(folder, "[aria2]\nrpc = http://nas.example:6900/jsonrpc\nsecret = s3cret\nthis is not a setting\n"
                          "[site]\nroot = http://127.0.0.1:9000/films\n"),
        true);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->line, 4);
    EXPECT_EQ(loaded.settings.aria2Secret, "") << "the run still goes on the defaults";
    // readable keeps each line's value as written, including a root the check would refuse, while
    // settings holds only the defaults.
    EXPECT_EQ(loaded.readable.aria2Rpc, "http://nas.example:6900/jsonrpc");
    EXPECT_EQ(loaded.readable.aria2Secret, "s3cret");
    EXPECT_EQ(loaded.readable.siteRoot, "http://127.0.0.1:9000/films") << "as written, for the user to mend";
    // inFile lists the keys in the order they appear in the file.
    EXPECT_EQ(loaded.inFile,
              (std::vector<SettingKey>{SettingKey::Aria2Rpc, SettingKey::Aria2Secret, SettingKey::SiteRoot}));
}

TEST(Settings, ASaveWritesOnlyWhatDiffersFromTheDefaultsOrWasInTheFile)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "quenlix.conf").string();
    Settings settings = Settings::Compiled();
    settings.aria2Secret = "s";
    // Only the secret differs from the compiled defaults, so only the [aria2] section with that
    // one line is written.
    SaveSettings(path, settings);
    std::ifstream first(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "[aria2]\nsecret = s\n");

    // Naming SiteRoot as a key the file held makes the save write it even at its default value;
    // here [site] comes before [aria2], with a blank line between the sections.
    SaveSettings(path, settings, {SettingKey::SiteRoot});
    std::ifstream second(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}),
              "[site]\nroot = " + settings.siteRoot + "\n\n[aria2]\nsecret = s\n");
}

// The second argument says whether a missing file counts as a problem: false gives none, true
// gives Unreadable.
TEST(Settings, AMissingFileIsNoProblemUnlessNamedAndOtherFilesAreUnreadable)
{
    TemporaryFolder folder;
    const std::string missing = (folder.path() / "missing.conf").string();
    EXPECT_FALSE(LoadSettings(missing, false).problem);
    ASSERT_TRUE(LoadSettings(missing, true).problem);
    EXPECT_EQ(LoadSettings(missing, true).problem->kind, SettingsProblem::Kind::Unreadable);
    EXPECT_EQ(LoadSettings(folder.path().string(), false).problem->kind, SettingsProblem::Kind::Unreadable)
        << "a folder";
    // Reading "/dev/zero" ends as Unreadable instead of running forever, so the read has a bound.
    EXPECT_EQ(LoadSettings("/dev/zero", true).problem->kind, SettingsProblem::Kind::Unreadable) << "endless";
    // A file of 100,000 empty lines holds no bad line, so it is refused for its length alone.
    const std::string huge = WriteFile(folder, std::string(100'000, '\n'));
    EXPECT_EQ(LoadSettings(huge, false).problem->kind, SettingsProblem::Kind::Unreadable);
}

// An absolute XDG_CONFIG_HOME is used as it stands; a relative one is ignored the same as an unset
// one, and HOME/.config is used in its place.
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
    // XDG_CONFIG_HOME is restored only when it held a value before the test.
    if (!xdg.empty()) {
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
}

TEST(Settings, SavingWritesAPrivateFileThatReadsBackTheSame)
{
    TemporaryFolder folder;
    // The "new" folder does not exist yet, so the save has to create it.
    const std::string path = (folder.path() / "new" / "quenlix.conf").string();
    Settings settings = Settings::Compiled();
    settings.siteRoot = "http://127.0.0.1:9001";
    settings.aria2Rpc = "http://127.0.0.1:6801/jsonrpc";
    settings.aria2Secret = "p#ss;word";
    settings.makerPageUrl = "http://maker.example/";
    SaveSettings(path, settings);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const LoadedSettings loaded = LoadSettings(path, true);
    ASSERT_FALSE(loaded.problem) << loaded.problem->detail();
    EXPECT_EQ(loaded.settings.siteRoot, settings.siteRoot);
    EXPECT_EQ(loaded.settings.aria2Rpc, settings.aria2Rpc);
    EXPECT_EQ(loaded.settings.aria2Secret, settings.aria2Secret);
    EXPECT_EQ(loaded.settings.makerPage(), "http://maker.example/");
    // Only the maker page was set, so the version page is still derived from the saved root.
    EXPECT_EQ(loaded.settings.versionPage(), "http://127.0.0.1:9001/version.html") << "still follows the root";
    // Exactly one entry in the folder means the save left no temporary file behind it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "new"), {}), 1)
        << "no temporary file left behind";
}

TEST(Settings, EverySecretTheFileCanHoldComesBackAsSaved)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "quenlix.conf").string();
    Settings settings = Settings::Compiled();
    // The secrets cover leading and trailing spaces, comment characters, quotes, backslashes, a
    // fullwidth semicolon, 170 and 177 bytes that still fit on one line, and the empty string.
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
        // A tab is refused at save time with SettingsSaveError, so that case checks the throw and
        // skips the read-back.
        if (secret.find('\t') != std::string::npos) {
            EXPECT_THROW(SaveSettings(path, settings), SettingsSaveError);
            continue;
        }
        SaveSettings(path, settings);
        const LoadedSettings loaded = LoadSettings(path, true);
        ASSERT_FALSE(loaded.problem) << loaded.problem->detail();
        EXPECT_EQ(loaded.settings.aria2Secret, secret);
    }
}

TEST(Settings, WhatALineCannotHoldIsRefusedForItsRealCauseAndTheFileStays)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "quenlix.conf").string();
    Settings settings = Settings::Compiled();
    settings.aria2Secret = "kept";
    SaveSettings(path, settings);
    // A newline or tab gives ControlCharacter and 300 bytes give LineTooLong; 100 bytes of 0xE4
    // are not whole UTF-8 characters, yet they fit and are saved.
    const struct {
        std::string secret;
        std::optional<SettingsSaveError::Kind> refusal;
    } cases[] = {
        {"two\nlines", SettingsSaveError::Kind::ControlCharacter},
        {"tab\there", SettingsSaveError::Kind::ControlCharacter},
        {std::string(300, 'x'), SettingsSaveError::Kind::LineTooLong},
        {std::string(100, '\xE4') /* 100 bytes: fits */, std::nullopt},
    };
    for (const auto& c : cases) {
        settings.aria2Secret = c.secret;
        if (!c.refusal) {
            EXPECT_NO_THROW(SaveSettings(path, settings));
            // Putting "kept" back after the successful save keeps the file as later refused cases
            // expect to find it.
            settings.aria2Secret = "kept";
            SaveSettings(path, settings);
            continue;
        }
        try {
            SaveSettings(path, settings);
            ADD_FAILURE() << "saved: " << c.secret;
        } catch (const SettingsSaveError& error) {
            EXPECT_EQ(error.kind(), *c.refusal);
            EXPECT_EQ(error.key(), SettingKey::Aria2Secret);
            // The refusal names the key and its kind, but its message never repeats the secret.
            EXPECT_THAT(error.what(), ::testing::Not(HasSubstr(c.secret)));
        }
        // After each refusal the file still holds "kept", so a refused save writes nothing.
        EXPECT_EQ(LoadSettings(path, true).settings.aria2Secret, "kept");
    }
}

TEST(Settings, ASaveRemovesTheTemporariesAnInterruptedSaveLeft)
{
    TemporaryFolder folder;
    const auto path = folder.path() / "quenlix.conf";
    // These two names look like the temporaries of a save of quenlix.conf: the file name, a dot
    // and six characters.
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
    // Names are sorted because directory order is not fixed; only the two leftovers are gone,
    // while the .bak and the other file's temporary remain.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.conf.Ab12Cd", "quenlix.conf", "quenlix.conf.bak"}));
}

}  // namespace
}  // namespace quenlix::test
