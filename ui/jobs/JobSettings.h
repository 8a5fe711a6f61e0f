// Addresses and bounds the jobs and start-up checks work with; the configured ones unless a test says otherwise.
#pragma once

#include <chrono>
#include <string>

#include "site/Fetch.h"

namespace quenlix {

struct JobSettings {
    std::string siteRoot;
    std::string probeUrl;
    std::string versionPageUrl;
    std::string updatePageUrl;
    std::string makerPageUrl;
    FetchLimits limits;
    std::chrono::milliseconds probeTimeout{3000};

    static JobSettings Configured();  // the addresses fixed when the program was configured
};

}  // namespace quenlix
