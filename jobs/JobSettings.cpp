/*
 * Converts between Settings and JobSettings. From and AtRoot fill only the five addresses, so
 * limits, probeTimeout and aria2 keep the struct's defaults. asSettings copies the addresses back.
 */
#include "jobs/JobSettings.h"

namespace quenlix {

JobSettings JobSettings::Configured()
{
    return From(Settings::Compiled());
}

JobSettings JobSettings::From(const Settings& from)
{
    JobSettings settings;
    settings.siteRoot = from.siteRoot;
    settings.probeUrl = from.probe();
    settings.versionPageUrl = from.versionPage();
    settings.updatePageUrl = from.updatePage();
    settings.makerPageUrl = from.makerPage();
    return settings;
}

JobSettings JobSettings::AtRoot(const std::string& root)
{
    // Starting from Configured gives every field not overwritten below its configured value. For
    // example, root "r" gives probe "r/" and version page "r/version.html".
    JobSettings settings = Configured();
    settings.siteRoot = root;
    settings.probeUrl = root + "/";
    settings.versionPageUrl = root + "/version.html";
    settings.updatePageUrl = root + "/update.html";
    settings.makerPageUrl = root + "/maker.html";
    return settings;
}

Settings JobSettings::asSettings() const
{
    // Starting from Compiled leaves every field other than these five addresses as compiled.
    Settings settings = Settings::Compiled();
    settings.siteRoot = siteRoot;
    settings.probeUrl = probeUrl;
    settings.versionPageUrl = versionPageUrl;
    settings.updatePageUrl = updatePageUrl;
    settings.makerPageUrl = makerPageUrl;
    return settings;
}

}  // namespace quenlix
