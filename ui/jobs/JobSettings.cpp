/*
 * Fills the addresses from the build configuration; limits and probeTimeout keep their member
 * defaults.
 */
#include "ui/jobs/JobSettings.h"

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

}  // namespace quenlix
