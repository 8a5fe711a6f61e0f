// What every job on the films selected in the grid starts with: fetching their detail pages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "site/DetailLinksBatch.h"
#include "jobs/JobContext.h"

namespace quenlix {

// Detail pages the window fetches at the same time: enough to hide the site's latency, few enough not to
// burden it.
inline constexpr std::size_t kWindowDetailFetches = 4;

// Says the work starts, takes the browsing controls and fetches every detail page (several at once), one
// result a page in the order given. Nothing once stop is requested: the window is then no longer the job's to
// touch, and the caller returns at once. Otherwise the caller gives the controls back when it is done.
std::optional<std::vector<DetailLinks>> FetchSelectedFilms(const std::vector<std::string>& detailPages,
                                                           JobContext& job);

}  // namespace quenlix
