// The program's aria2 follows the settings: a user's aria2 is reached at the address and with the secret saved
// last, without a restart.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "settings/SettingsStore.h"
#include "startup/Aria2Setup.h"

namespace quenlix::test {
namespace {

namespace fs = std::filesystem;

TEST(Aria2Setup, AUsersAria2IsReachedWhereTheSettingsSayNow)
{
    const fs::path folder = fs::temp_directory_path() / ("quenlix-aria2-setup-" + std::to_string(getpid()));
    fs::create_directories(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);  // the download records go there

    Settings settings = Settings::Compiled();
    settings.aria2Mode = "external";
    settings.aria2Rpc = "http://127.0.0.1:6800/jsonrpc";
    settings.aria2Secret = "first";
    const auto store = std::make_shared<SettingsStore>(settings, (folder / "quenlix.conf").string());
    const std::shared_ptr<Aria2Access> aria2 = Aria2AccessFor(store);
    EXPECT_EQ(aria2->endpoint({}).rpc, "http://127.0.0.1:6800/jsonrpc");
    EXPECT_EQ(aria2->endpoint({}).secret, "first");

    settings.aria2Rpc = "http://127.0.0.1:6900/jsonrpc";
    settings.aria2Secret = "second";
    store->save(settings);
    EXPECT_EQ(aria2->endpoint({}).rpc, "http://127.0.0.1:6900/jsonrpc");
    EXPECT_EQ(aria2->endpoint({}).secret, "second");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quenlix::test
