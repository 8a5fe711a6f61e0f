// Loads one page of a keyword search's result into the grid.
#pragma once

#include "jobs/Data.h"
#include "jobs/JobContext.h"

namespace quenlix {

// record.Url is the complete address of the result page to load, record.Page which page of the result it is
// ("1" when empty), record.Keyword the words searched for. Runs whatever the start-up flags say.
void SearchJob(const Data& record, JobContext& job);

}  // namespace quenlix
