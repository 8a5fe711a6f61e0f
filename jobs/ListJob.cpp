#include "jobs/ListJob.h"

#include <string>

#include "site/Addresses.h"
#include "site/Listing.h"
#include "jobs/SharedState.h"
#include "jobs/ShowListing.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void ListJob(const Data& record, JobContext& job)
{
    if (NetworkOk.load() != VersionOk.load()) {
        return;
    }
    GuardedSurface& surface = job.surface;
    // Text that names no category loads the latest films: the statuses name those, and say the text named none.
    // The name is taken once: a failed load gives the box back to the listing on screen before its status.
    const bool unknown = !record.Keyword.empty();
    const std::string category = unknown ? std::string(status_text::kLatestFilms) : surface.waitForCategoryText();
    surface.status(status_text::ListStarting(category));
    surface.clearRows();
    surface.setBrowsingEnabled(false);
    surface.setPageText(record.Page);
    FetchAndShowListing(ListPageUrl(record.Url, record.Page), ExtractCategoryPage,
                        {[&category] { return status_text::ListEmpty(category); },
                         [&category, &record, unknown] {
                             return unknown ? status_text::NoSuchCategory(record.Keyword)
                                            : status_text::ListDone(category);
                         },
                         [&category, &record] { return status_text::ListPageEmpty(category, record.Page); },
                         [&category](const std::string& reason) { return status_text::ListFailed(category, reason); }},
                        job);
}

}  // namespace quenlix
