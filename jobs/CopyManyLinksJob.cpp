#include "jobs/CopyManyLinksJob.h"

#include "site/DetailLinksBatch.h"
#include "site/Errors.h"
#include "jobs/StatusTexts.h"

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

void CopyManyLinksJob(const std::vector<std::string>& detailPages, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    surface.status(status_text::kCopyStarting);
    surface.setBrowsingEnabled(false);

    const std::vector<DetailLinks> found =
        FetchDetailLinks(detailPages, kWindowDetailFetches, job.stop, job.settings.limits);
    if (job.stop.stop_requested()) {
        return;  // cancelled: the window is no longer this job's to touch
    }
    for (const DetailLinks& film : found) {
        if (!film.ok()) {
            RethrowFault(film.error);
        }
    }
    std::string clipboard;
    std::size_t copied = 0;
    for (const DetailLinks& film : found) {
        if (film.ok() && !film.links.empty()) {
            clipboard += film.links;
            ++copied;
        }
    }
    if (!clipboard.empty()) {
        surface.setClipboardText(clipboard);
    }
    const std::size_t failed = found.size() - copied;
    surface.status(failed == 0 ? std::string(status_text::kCopyDone) : status_text::CopyManyPartly(copied, failed));
    surface.setBrowsingEnabled(true);
}

}  // namespace quenlix
