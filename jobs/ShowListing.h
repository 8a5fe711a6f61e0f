// Puts an extracted listing into the window and the link table: the step the list and search jobs share.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "site/DecodedText.h"
#include "site/Listing.h"
#include "jobs/GuardedSurface.h"
#include "jobs/JobContext.h"

namespace quenlix {

// The page bound when the listing names one, then the rows in order, each link in its RowLinks slot.
void ShowListing(ListingResult listing, GuardedSurface& surface);

// The status texts of one kind of listing, each asked for only when it is shown.
struct ListingTexts {
    std::function<std::string()> empty;
    std::function<std::string()> done;
    std::function<std::string()> noFilms;  // a listing that holds no film
    std::function<std::string(const std::string& reason)> failed;
};

// Reads more of a fetched page once its rows are shown (a search's pager, say).
using PageReader = std::function<void(const DecodedText& page)>;

// Fetches url, reads it with extract and shows the listing, then gives the browsing controls back and says
// how it went. The caller has said the load starts and taken the controls. A cancelled fetch says nothing:
// whoever stopped the job speaks for it.
void FetchAndShowListing(const std::string& url,
                         ListingResult (*extract)(DecodedText, const std::string&, std::stop_token),
                         const ListingTexts& texts, JobContext& job, const PageReader& readMore = {});

}  // namespace quenlix
