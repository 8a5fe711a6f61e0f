// What a running job works with besides its record.
#pragma once

#include <stop_token>

#include "ui/jobs/GuardedSurface.h"
#include "ui/jobs/JobSettings.h"

namespace quenlix {

struct JobContext {
    GuardedSurface surface;
    std::stop_token stop;  // requested when the program ends: every fetch is abandoned at once
    const JobSettings& settings;
};

}  // namespace quenlix
