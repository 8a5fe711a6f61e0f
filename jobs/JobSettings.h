// Addresses and bounds the jobs and start-up checks work with; the configured ones unless a test says otherwise.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "aria2/Aria2Access.h"
#include "site/Fetch.h"
#include "settings/Settings.h"

namespace quenlix {

struct JobSettings {
    std::string siteRoot;
    std::string probeUrl;
    std::string versionPageUrl;
    std::string updatePageUrl;
    std::string makerPageUrl;
    FetchLimits limits;
    std::chrono::milliseconds probeTimeout{3000};
    // The program's aria2 and its download records; without it a send goes to the endpoint it is given and
    // records nothing.
    std::shared_ptr<Aria2Access> aria2;

    static JobSettings Configured();                // the addresses fixed when the program was configured
    static JobSettings From(const Settings& from);  // the addresses of the settings; bounds as configured
    // Every address on one site (no trailing slash), as the demo site serves them all; bounds as configured.
    static JobSettings AtRoot(const std::string& root);

    // Its addresses as settings, every one spelt out; aria2's as compiled.
    Settings asSettings() const;
};

}  // namespace quenlix
