#include "jobs/ShowListing.h"

#include "site/Errors.h"
#include "site/Fetch.h"
#include "jobs/FailureReason.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void ShowListing(const ListingResult& listing, GuardedSurface& surface)
{
    if (listing.pageCount) {
        surface.setPageBound(*listing.pageCount);
    }
    for (std::size_t i = 0; i < listing.rows.size(); ++i) {
        surface.addListingRow(i, listing.rows[i]);
    }
}

void FetchAndShowListing(const std::string& url,
                         ListingResult (*extract)(DecodedText, const std::string&, std::stop_token),
                         const ListingTexts& texts, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    try {
        const std::string page = FetchPage(url, job.stop, job.settings.limits);
        if (page.empty()) {
            // Nothing to show, but browsing must not stay locked.
            surface.listingShown();
            surface.setBrowsingEnabled(true);
            surface.status(texts.empty());
            return;
        }
        const ListingResult listing = extract(DecodedText::FromDecoder(page), job.settings.siteRoot, job.stop);
        ShowListing(listing, surface);
        surface.listingShown();
        surface.setBrowsingEnabled(true);
        surface.status(texts.done() + (listing.rows.empty() ? status_text::kNoFilmsFound : ""));
    } catch (const Cancelled&) {
        // Superseded, cancelled with Esc, or the program is ending: whoever stopped the job speaks for it.
    } catch (const std::exception& error) {
        const std::string reason = ReasonOrRethrow(error);
        surface.setBrowsingEnabled(true);
        surface.status(texts.failed(reason));
    }
}

}  // namespace quenlix
