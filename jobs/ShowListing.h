// Puts an extracted listing into the window and the link table: the step the list and search jobs share.
#pragma once

#include "site/Listing.h"
#include "jobs/GuardedSurface.h"

namespace quenlix {

// The page bound when the listing names one, then each row in order with its link in its RowLinks slot.
void ShowListing(const ListingResult& listing, GuardedSurface& surface);

}  // namespace quenlix
