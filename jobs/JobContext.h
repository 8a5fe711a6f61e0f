// What a running job works with besides its record.
#pragma once

#include <stop_token>

#include "jobs/GuardedSurface.h"
#include "jobs/JobSettings.h"

namespace quenlix {

struct JobContext {
    GuardedSurface surface;
    std::stop_token stop;  // requested when the job is superseded, cancelled with Esc or the program ends
    const JobSettings& settings;
};

}  // namespace quenlix
