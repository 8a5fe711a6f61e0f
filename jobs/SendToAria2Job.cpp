#include "jobs/SendToAria2Job.h"

#include <utility>
#include <vector>

#include "site/Errors.h"
#include "site/FtpLinks.h"
#include "jobs/FailureReason.h"
#include "jobs/SelectedFilms.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void SendToAria2Job(const std::vector<std::string>& detailPages, const Aria2Endpoint& aria2, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    const std::optional<std::vector<DetailLinks>> found = FetchSelectedFilms(detailPages, job);
    if (!found) {
        return;  // cancelled: the window is no longer this job's to touch
    }
    const auto finish = [&](const std::string& text) {
        surface.status(text);
        surface.setBrowsingEnabled(true);
    };
    std::size_t sent = 0;
    std::size_t failedFilms = 0;
    // What aria2 took is kept even when a later address fails, so a resend is recognised as one.
    std::vector<FilmHandOff> sends;
    const auto keepSends = [&] {
        std::erase_if(sends, [](const FilmHandOff& film) { return film.addresses.empty(); });
        if (!sends.empty()) {
            surface.filmsHandedOff(std::move(sends));
        }
    };
    for (std::size_t i = 0; i < found->size(); ++i) {
        const DetailLinks& film = (*found)[i];
        if (!film.ok() || film.links.empty()) {
            ++failedFilms;
            continue;
        }
        sends.push_back({detailPages[i], {}, {}, true});
        for (const std::string& address : SplitFtpLinks(film.links)) {
            try {
                Aria2Reply gid = Aria2AddUri(aria2, address, job.stop);
                sends.back().addresses.push_back(address);
                sends.back().gids.push_back(std::move(gid.text));
                ++sent;
            } catch (const Cancelled&) {
                return;  // whoever stopped the job speaks for it
            } catch (const Aria2Error& error) {
                keepSends();
                finish(error.chinese());
                return;
            }
        }
    }
    keepSends();
    if (found->size() == 1 && failedFilms == 1) {
        // One film: say why, as copying it would.
        const DetailLinks& film = found->front();
        if (film.ok()) {
            finish(status_text::SendFailed(status_text::kCopyNoAddressFound));
            return;
        }
        try {
            std::rethrow_exception(film.error);
        } catch (const std::exception& error) {
            finish(status_text::SendFailed(ReasonOrRethrow(error)));
        }
        return;
    }
    finish(failedFilms == 0 ? status_text::SendDone(sent) : status_text::SendPartly(sent, failedFilms));
}

}  // namespace quenlix
