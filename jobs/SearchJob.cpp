#include "jobs/SearchJob.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <utility>

#include "site/Listing.h"
#include "site/SearchPages.h"
#include "jobs/ShowListing.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

namespace {

std::int32_t PageNumber(const std::string& page)
{
    try {
        return page.empty() ? 1 : std::stoi(page);
    } catch (const std::exception&) {
        return 1;
    }
}

// The rows alone: the page bound comes from the pager, which says whether the pages can be turned at all.
ListingResult ExtractSearchRows(DecodedText page, const std::string& siteRoot, std::stop_token stop)
{
    ListingResult listing = ExtractSearchPage(page, siteRoot, std::move(stop));
    listing.pageCount.reset();
    return listing;
}

}  // namespace

void SearchJob(const Data& record, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    const std::string page = record.Page.empty() ? std::string("1") : record.Page;
    surface.status(status_text::kSearchStarting);
    surface.clearRows();
    surface.setBrowsingEnabled(false);
    const std::string& keyword = record.Keyword;
    const std::string& root = job.settings.siteRoot;
    FetchAndShowListing(record.Url, ExtractSearchRows,
                        {[] { return std::string(status_text::kSearchEmpty); },
                         [&keyword, &page] { return status_text::SearchPageShown(keyword, page); },
                         [&keyword] { return status_text::SearchFoundNothing(keyword); }, &status_text::SearchFailed},
                        job, [&surface, &page, &root](const DecodedText& text) {
                            const SearchPages pages = SearchPages::Read(text.text(), PageNumber(page), root);
                            // A result the pager gives no way through is one page, whatever count it names.
                            surface.setPageBound(pages.turnable() ? pages.count() : 1);
                            surface.searchPagesShown(pages);
                        });
}

}  // namespace quenlix
