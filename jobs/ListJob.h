// Loads one page of a category list into the grid.
#pragma once

#include "jobs/Data.h"
#include "jobs/JobContext.h"

namespace quenlix {

// record.Url is the list address prefix, record.Page the page number text. Does nothing at all while the
// start-up flags disagree (online, version not yet approved).
void ListJob(const Data& record, JobContext& job);

}  // namespace quenlix
