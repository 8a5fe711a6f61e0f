#include "jobs/JobSettings.h"

#include "QuenlixBuildConfig.h"

namespace quenlix {

JobSettings JobSettings::Configured()
{
    JobSettings settings;
    settings.siteRoot = build::kSiteRoot;
    settings.probeUrl = build::kProbeUrl;
    settings.versionPageUrl = build::kVersionPageUrl;
    settings.updatePageUrl = build::kUpdatePageUrl;
    settings.makerPageUrl = build::kMakerPageUrl;
    return settings;
}

JobSettings JobSettings::AtRoot(const std::string& root)
{
    JobSettings settings = Configured();
    settings.siteRoot = root;
    settings.probeUrl = root + "/";
    settings.versionPageUrl = root + "/version.html";
    settings.updatePageUrl = root + "/update.html";
    settings.makerPageUrl = root + "/maker.html";
    return settings;
}

}  // namespace quenlix
