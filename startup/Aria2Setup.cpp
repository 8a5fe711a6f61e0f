#include "startup/Aria2Setup.h"

#include "aria2/ManagedAria2.h"

namespace quenlix {

std::shared_ptr<Aria2Access> Aria2AccessFor(const Settings& settings)
{
    const std::filesystem::path data = QuenlixDataFolder();
    auto records = std::make_shared<JsonDownloadRecords>(data / "downloads.json");
    if (!settings.aria2Managed()) {
        return std::make_shared<ExternalAria2>(Aria2Endpoint{settings.aria2Rpc, settings.aria2Secret},
                                               std::move(records));
    }
    ManagedAria2Options options;
    options.dataFolder = data;
    options.downloadDir = settings.aria2Dir.empty() ? DefaultDownloadDir() : std::filesystem::path(settings.aria2Dir);
    return std::make_shared<ManagedAria2>(std::move(options), std::move(records));
}

std::shared_ptr<Aria2Access> Aria2AccessFor(const std::shared_ptr<SettingsStore>& store)
{
    const std::shared_ptr<const Settings> now = store->current();
    if (now->aria2Managed()) {
        return Aria2AccessFor(*now);
    }
    auto records = std::make_shared<JsonDownloadRecords>(QuenlixDataFolder() / "downloads.json");
    return std::make_shared<ExternalAria2>(
        [store] {
            const std::shared_ptr<const Settings> current = store->current();
            return Aria2Endpoint{current->aria2Rpc, current->aria2Secret};
        },
        std::move(records));
}

}  // namespace quenlix
