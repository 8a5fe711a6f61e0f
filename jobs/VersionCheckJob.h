// The update check: approves this version and loads the first list, or announces the new one and ends the program.
#pragma once

#include <functional>

#include "jobs/Data.h"
#include "jobs/JobContext.h"

namespace quenlix {

// Category box index of the list the approved check loads first ("游戏下载").
inline constexpr int kFirstListCategory = 9;

// record.Url is the announcement page, record.ZZ the announcement pattern, record.UpUrl the update page.
// startList starts a list job the way the window does.
void VersionCheckJob(const Data& record, JobContext& job, const std::function<void(Data)>& startList);

}  // namespace quenlix
