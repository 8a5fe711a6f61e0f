/*
 * Copies the ftp addresses of several films in one go. FetchSelectedFilms gives one DetailLinks
 * per detail page, and entry i is paired with detailPages[i] for the hand-off. Only films that
 * fetched fine and gave addresses are joined, in the given order, into one clipboard text.
 */
#include "jobs/CopyManyLinksJob.h"

#include <utility>

#include "site/FtpLinks.h"
#include "site/OneUri.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void CopyManyLinksJob(const std::vector<std::string>& detailPages, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    const std::optional<std::vector<DetailLinks>> found = FetchSelectedFilms(detailPages, job);
    if (!found) {
        return;  // cancelled: the window is no longer this job's to touch
    }
    std::string clipboard;
    std::vector<FilmHandOff> copies;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const DetailLinks& film = (*found)[i];
        if (film.ok() && !film.links.empty()) {
            clipboard += film.links;
            copies.push_back({detailPages[i], SplitFtpLinks(film.links), {}, false});
        }
    }
    const std::size_t copied = copies.size();
    if (!clipboard.empty()) {
        surface.setClipboardText(LinksAsOneUri(clipboard));
        surface.filmsHandedOff(copies);
    }
    // Example: five pages with one failure and one film without addresses give CopyManyPartly(3,
    // 2).
    const std::size_t failed = found->size() - copied;
    surface.status(failed == 0 ? std::string(status_text::kCopyDone) : status_text::CopyManyPartly(copied, failed));
    surface.setBrowsingEnabled(true);
}

}  // namespace quenlix
