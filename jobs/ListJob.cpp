#include "jobs/ListJob.h"

#include "site/Addresses.h"
#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/Listing.h"
#include "jobs/FailureReason.h"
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
    try {
        const std::string page = FetchPage(ListPageUrl(record.Url, record.Page), job.stop, job.settings.limits);
        if (page.empty()) {
            // Nothing to show, but browsing must not stay locked.
            surface.listingShown();
            surface.setBrowsingEnabled(true);
            surface.status(status_text::ListEmpty(surface.categoryText()));
            return;
        }
        const ListingResult listing =
            ExtractCategoryPage(DecodedText::FromDecoder(page), job.settings.siteRoot, job.stop);
        ShowListing(listing, surface);
        surface.listingShown();
        surface.setBrowsingEnabled(true);
        surface.status(status_text::ListDone(surface.categoryText()) +
                       (listing.rows.empty() ? status_text::kNoFilmsFound : ""));
    } catch (const Cancelled&) {
        // Superseded, cancelled with Esc, or the program is ending: whoever stopped the job speaks for it.
    } catch (const std::exception& error) {
        const std::string reason = ReasonOrRethrow(error);
        surface.setBrowsingEnabled(true);
        surface.status(status_text::ListFailed(surface.categoryText(), reason));
    }
}

}  // namespace quenlix
