#include "jobs/SelectedFilms.h"

#include "jobs/StatusTexts.h"
#include "site/Errors.h"

namespace quenlix {

namespace {

// A page that failed for a fault in the program, not for the site: the job host reports it.
void RethrowFault(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        if (!FailureKindOf(caught)) {
            throw;
        }
    }
}

}  // namespace

std::optional<std::vector<DetailLinks>> FetchSelectedFilms(const std::vector<std::string>& detailPages, JobContext& job)
{
    job.surface.status(status_text::kCopyStarting);
    job.surface.setBrowsingEnabled(false);
    std::vector<DetailLinks> found = FetchDetailLinks(detailPages, kWindowDetailFetches, job.stop, job.settings.limits);
    if (job.stop.stop_requested()) {
        return std::nullopt;
    }
    for (const DetailLinks& film : found) {
        if (!film.ok()) {
            RethrowFault(film.error);
        }
    }
    return found;
}

}  // namespace quenlix
