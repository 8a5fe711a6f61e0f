#include "jobs/ListJob.h"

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
    surface.status(status_text::ListStarting(surface.waitForCategoryText()));
    surface.clearRows();
    surface.setBrowsingEnabled(false);
    surface.setPageText(record.Page);
    FetchAndShowListing(ListPageUrl(record.Url, record.Page), ExtractCategoryPage,
                        {[&surface] { return status_text::ListEmpty(surface.waitForCategoryText()); },
                         [&surface] { return status_text::ListDone(surface.waitForCategoryText()); },
                         [&surface](const std::string& reason) {
                             return status_text::ListFailed(surface.waitForCategoryText(), reason);
                         }},
                        job);
}

}  // namespace quenlix
