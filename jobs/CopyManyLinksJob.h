// Puts the ftp addresses of several films on the clipboard at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "jobs/JobContext.h"

namespace quenlix {

// Detail pages the window fetches at the same time: enough to hide the site's latency, few enough not to
// burden it.
inline constexpr std::size_t kWindowDetailFetches = 4;

// Fetches every detail page (several at once) and puts all their addresses on the clipboard in one go, in the
// order given. A film whose page fails, has no address, or has no detail page counts as failed; the clipboard
// is left as it was when no film gave an address. Once stop is requested it starts no further fetch, abandons
// the running ones and touches nothing.
void CopyManyLinksJob(const std::vector<std::string>& detailPages, JobContext& job);

}  // namespace quenlix
