#include "jobs/SearchJob.h"

#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/Listing.h"
#include "jobs/FailureReason.h"
#include "jobs/ShowListing.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void SearchJob(const Data& record, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    surface.status(status_text::kSearchStarting);
    surface.clearRows();
    surface.setBrowsingEnabled(false);
    try {
        const std::string page = FetchPage(record.Url, job.stop, job.settings.limits);
        if (page.empty()) {
            surface.listingShown();
            surface.setBrowsingEnabled(true);
            surface.status(status_text::kSearchEmpty);
            return;
        }
        const ListingResult listing =
            ExtractSearchPage(DecodedText::FromDecoder(page), job.settings.siteRoot, job.stop);
        ShowListing(listing, surface);
        surface.listingShown();
        surface.setBrowsingEnabled(true);
        surface.status(std::string(status_text::kSearchDone) +
                       (listing.rows.empty() ? status_text::kNoFilmsFound : ""));
    } catch (const Cancelled&) {
        // Superseded, cancelled with Esc, or the program is ending: whoever stopped the job speaks for it.
    } catch (const std::exception& error) {
        const std::string reason = ReasonOrRethrow(error);
        surface.setBrowsingEnabled(true);
        surface.status(status_text::SearchFailed(reason));
    }
}

}  // namespace quenlix
