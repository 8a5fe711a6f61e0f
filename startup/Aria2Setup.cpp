/*
 * Builds the aria2 access the settings choose: an ExternalAria2 at the configured RPC address and
 * secret, or a ManagedAria2 with its data and download folders. Both kinds are handed records kept
 * in downloads.json in the data folder.
 */
#include "startup/Aria2Setup.h"

#include "aria2/ManagedAria2.h"

namespace quenlix {
namespace {

// Where what was sent is kept, whichever aria2 takes it.
std::shared_ptr<JsonDownloadRecords> DownloadRecordsFile()
{
    return std::make_shared<JsonDownloadRecords>(QuenlixDataFolder() / "downloads.json");
}

}  // namespace

std::shared_ptr<Aria2Access> Aria2AccessFor(const Settings& settings)
{
    auto records = DownloadRecordsFile();
    if (!settings.aria2Managed()) {
        return std::make_shared<ExternalAria2>(Aria2Endpoint{settings.aria2Rpc, settings.aria2Secret},
                                               std::move(records));
    }
    ManagedAria2Options options;
    options.dataFolder = QuenlixDataFolder();
    options.downloadDir = settings.aria2Dir.empty() ? DefaultDownloadDir() : std::filesystem::path(settings.aria2Dir);
    return std::make_shared<ManagedAria2>(std::move(options), std::move(records));
}

std::shared_ptr<Aria2Access> Aria2AccessFor(const std::shared_ptr<SettingsStore>& store)
{
    const std::shared_ptr<const Settings> now = store->current();
    // The mode is read once here, so a later switch between managed and external in the store does
    // not change the object returned.
    if (now->aria2Managed()) {
        return Aria2AccessFor(*now);
    }
    return std::make_shared<ExternalAria2>(
        [store] {
            const std::shared_ptr<const Settings> current = store->current();
            return Aria2Endpoint{current->aria2Rpc, current->aria2Secret};
        },
        DownloadRecordsFile());
}

}  // namespace quenlix
