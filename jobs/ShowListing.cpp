#include "jobs/ShowListing.h"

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

}  // namespace quenlix
