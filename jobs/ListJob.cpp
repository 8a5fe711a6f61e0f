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
    surface.status(status_text::ListStarting(surface.categoryText()));
    surface.clearRows();
    surface.setBrowsingEnabled(false);
    surface.setPageText(record.Page);
    FetchAndShowListing(
        ListPageUrl(record.Url, record.Page), ExtractCategoryPage,
        {[&surface] { return status_text::ListEmpty(surface.categoryText()); },
         [&surface] { return status_text::ListDone(surface.categoryText()); },
         [&surface](const std::string& reason) { return status_text::ListFailed(surface.categoryText(), reason); }},
        job);
}

}  // namespace quenlix
