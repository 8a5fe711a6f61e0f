// The owner of the settings in use: a save reaches every reader, an override of one run never reaches the file,
// and a file that could not be read is kept as it was before it is replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/SettingsStore.h"
#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Each test gets its own TemporaryFolder, so the settings file at path() starts absent and never
// leaks between tests.
class SettingsStoreTest : public ::testing::Test {
protected:
    std::string path() const { return (folder_.path() / "quenlix.conf").string(); }
    void write(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
    // LoadSettings with false treats a missing file as no problem, as the missing-file test in
    // SettingsTest shows; the store is given the path, the loaded result and the overrides of this
    // run.
    SettingsStore open(std::vector<SettingOverride> overrides = {}) const
    {
        return SettingsStore(path(), LoadSettings(path(), false), std::move(overrides));
    }

    TemporaryFolder folder_;
};

TEST_F(SettingsStoreTest, AnOverrideOfOneRunIsUsedButNeverWritten)
{
    write("[site]\nroot = http://127.0.0.1:9000\n");
    SettingsStore store = open({{SettingKey::SiteRoot, "http://127.0.0.1:9100"}});
    EXPECT_EQ(store.current()->siteRoot, "http://127.0.0.1:9100");

    // forEditing shows the override, so the value the user sees in the editor is the one in use.
    Settings edited = store.forEditing();
    EXPECT_EQ(edited.siteRoot, "http://127.0.0.1:9100");
    edited.aria2Secret = "new";
    // The saved root equals the override unchanged, so the store writes the file's own 9000 and
    // not 9100.
    store.save(edited);
    const LoadedSettings saved = LoadSettings(path(), true);
    EXPECT_EQ(saved.settings.siteRoot, "http://127.0.0.1:9000") << ReadAll(path());
    EXPECT_EQ(saved.settings.aria2Secret, "new");
    EXPECT_EQ(store.current()->siteRoot, "http://127.0.0.1:9100") << "the run keeps its override";

    // A root the user typed over the override is the user's choice: saved, and the override ends.
    edited.siteRoot = "http://127.0.0.1:9200";
    // The root now differs from the override, so it is written as the user's value and current()
    // follows it.
    store.save(edited);
    EXPECT_EQ(LoadSettings(path(), true).settings.siteRoot, "http://127.0.0.1:9200");
    EXPECT_EQ(store.current()->siteRoot, "http://127.0.0.1:9200");
}

TEST_F(SettingsStoreTest, AFileWithABadLineIsEditedFromItsOwnValuesAndKeptAsBak)
{
    const std::string original =
        "[aria2]\nrpc = http://127.0.0.1:6900/jsonrpc\nsecret = keep me\n[colour]\nname = red\n";
    write(original);
    SettingsStore store = open();
    ASSERT_TRUE(store.problem());
    EXPECT_EQ(store.problem()->line, 5);
    EXPECT_EQ(store.current()->aria2Rpc, kDefaultAria2Rpc) << "the run goes on the defaults";

    // forEditing gives the values the file's good lines hold, not the defaults the run uses, so an
    // edit starts from what the user wrote.
    const Settings edited = store.forEditing();
    EXPECT_EQ(edited.aria2Rpc, "http://127.0.0.1:6900/jsonrpc");
    EXPECT_EQ(edited.aria2Secret, "keep me");
    // After this save the problem is cleared, the old bytes sit in quenlix.conf.bak with mode
    // 0600, and the new file reads back with no problem.
    store.save(edited);

    EXPECT_FALSE(store.problem());
    EXPECT_EQ(store.current()->aria2Secret, "keep me");
    const LoadedSettings saved = LoadSettings(path(), true);
    ASSERT_FALSE(saved.problem) << saved.problem->detail();
    EXPECT_EQ(saved.settings.aria2Rpc, "http://127.0.0.1:6900/jsonrpc");
    EXPECT_EQ(saved.settings.aria2Secret, "keep me");
    const std::string backup = path() + ".bak";
    EXPECT_EQ(ReadAll(backup), original);
    struct stat info {};
    ASSERT_EQ(::stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, AFailedSaveChangesNothing)
{
    write("[site]\nroot = http://127.0.0.1:9000\n[nonsense\n");
    SettingsStore store = open();
    // A folder at the backup path makes the copy fail, so the save must throw before it touches
    // the file, and the problem stays.
    std::filesystem::create_directory(path() + ".bak");  // where the copy would go
    Settings edited = store.forEditing();
    edited.aria2Secret = "x";
    EXPECT_THROW(store.save(edited), SettingsSaveError);
    EXPECT_TRUE(store.problem());
    EXPECT_EQ(ReadAll(path()), "[site]\nroot = http://127.0.0.1:9000\n[nonsense\n");

    // With the backup path free, a newline in the secret still cannot be written as one line, so
    // the save throws and current() keeps the default empty secret.
    edited.aria2Secret = "two\nlines";
    std::filesystem::remove(path() + ".bak");
    EXPECT_THROW(store.save(edited), SettingsSaveError);
    EXPECT_EQ(store.current()->aria2Secret, "");
}

}  // namespace
}  // namespace quenlix::test
