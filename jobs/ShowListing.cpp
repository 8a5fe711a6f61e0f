/*
 * Fetches a listing page, extracts its rows and shows them, then gives the browsing controls back
 * with a status text from the caller's ListingTexts.
 */
#include "jobs/ShowListing.h"

#include <utility>

#include "site/Errors.h"
#include "site/Fetch.h"
#include "jobs/FailureReason.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void ShowListing(ListingResult listing, GuardedSurface& surface)
{
    if (listing.pageCount) {
        surface.setPageBound(*listing.pageCount);
    }
    surface.addListingRows(std::move(listing.rows));
}

void FetchAndShowListing(const std::string& url,
                         ListingResult (*extract)(DecodedText, const std::string&, std::stop_token),
                         const ListingTexts& texts, JobContext& job, const PageReader& readMore)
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
        ListingResult listing = extract(DecodedText::FromDecoder(page), job.settings.siteRoot, job.stop);
        // Read before the move, since the rows leave listing with it.
        const bool noFilms = listing.rows.empty();
        ShowListing(std::move(listing), surface);
        // extract took its own copy of the decoded page, so the reader gets a fresh decode; it
        // runs before listingShown, because the window expects the pager first.
        if (readMore) {
            readMore(DecodedText::FromDecoder(page));
        }
        surface.listingShown();
        surface.setBrowsingEnabled(true);
        surface.status(noFilms ? texts.noFilms() : texts.done());
    } catch (const Cancelled&) {
        // Superseded, cancelled with Esc, or the program is ending: whoever stopped the job speaks for it.
    } catch (const std::exception& error) {
        // Only this catch gives the controls back; a cancel leaves them to whoever stopped the
        // job, and on failure listingShown is not called.
        const std::string reason = ReasonOrRethrow(error);
        surface.setBrowsingEnabled(true);
        surface.status(texts.failed(reason));
    }
}

}  // namespace quenlix
