#include "jobs/SearchJob.h"

#include "site/Listing.h"
#include "jobs/ShowListing.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void SearchJob(const Data& record, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    surface.status(status_text::kSearchStarting);
    surface.clearRows();
    surface.setBrowsingEnabled(false);
    FetchAndShowListing(record.Url, ExtractSearchPage,
                        {[] { return std::string(status_text::kSearchEmpty); },
                         [] { return std::string(status_text::kSearchDone); }, &status_text::SearchFailed},
                        job);
}

}  // namespace quenlix
