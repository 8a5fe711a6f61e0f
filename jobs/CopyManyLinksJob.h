// Puts the ftp addresses of several films on the clipboard at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "jobs/JobContext.h"
#include "jobs/SelectedFilms.h"

namespace quenlix {

// Fetches every detail page (several at once) and puts all their addresses on the clipboard in one go, in the
// order given. A film whose page fails, has no address, or has no detail page counts as failed; the clipboard
// is left as it was when no film gave an address. Once stop is requested it starts no further fetch, abandons
// the running ones and touches nothing.
void CopyManyLinksJob(const std::vector<std::string>& detailPages, JobContext& job);

}  // namespace quenlix
