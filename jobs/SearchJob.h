// Loads a keyword search's result page into the grid.
#pragma once

#include "jobs/Data.h"
#include "jobs/JobContext.h"

namespace quenlix {

// record.Url is the complete search address. Runs whatever the start-up flags say.
void SearchJob(const Data& record, JobContext& job);

}  // namespace quenlix
