// Puts the ftp addresses of a grid row's film on the clipboard.
#pragma once

#include "jobs/Data.h"
#include "jobs/JobContext.h"

namespace quenlix {

// record.Num is the grid's selected row (-1: none); record.Url its own detail page address, used for rows past
// the link table's end. Without a row or a detail page it only says so; a page
// without any ftp address leaves the clipboard as it was.
void CopyLinksJob(const Data& record, JobContext& job);

}  // namespace quenlix
