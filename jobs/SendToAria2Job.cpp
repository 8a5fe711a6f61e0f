/*
 * Fetches the selected films' detail pages, splits each film's links into ftp addresses and hands
 * them to aria2 in one call, then records what aria2 took and reports it. addresses, titles and
 * pages grow together with one entry per address, so one index names the same address in all
 * three, and sent is read at those same indices. Every path that ends after the fetch, except a
 * cancel, goes through finish, which also gives the browsing controls back.
 */
#include "jobs/SendToAria2Job.h"

#include <utility>
#include <vector>

#include "aria2/Aria2Downloads.h"
#include "site/Errors.h"
#include "site/FtpLinks.h"
#include "jobs/FailureReason.h"
#include "jobs/SelectedFilms.h"
#include "jobs/SendTally.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void SendToAria2Job(const std::vector<std::string>& detailPages, const Aria2Endpoint& aria2, JobContext& job,
                    const std::vector<std::string>& films)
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
    std::vector<std::string> addresses;
    std::vector<std::string> titles;  // the film of each address
    std::vector<std::size_t> pages;   // the index of each address's film
    std::size_t failedFilms = 0;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const DetailLinks& film = (*found)[i];
        // A page that failed or lists no link counts as one failed film and adds no address.
        if (!film.ok() || film.links.empty()) {
            ++failedFilms;
            continue;
        }
        for (std::string& address : SplitFtpLinks(film.links)) {
            addresses.push_back(std::move(address));
            titles.push_back(i < films.size() ? films[i] : std::string());
            pages.push_back(i);
        }
    }
    // With several films a failure shows only in the count, but a lone film gets its own reason.
    // Errors reaching here carry a failure kind, because FetchSelectedFilms rethrows the rest.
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
    std::vector<SentAddress> sent;
    // With job.settings.aria2 empty, nothing is recorded and the aria2 argument is used as the
    // endpoint.
    DownloadRecords* records = job.settings.aria2 ? &job.settings.aria2->records() : nullptr;
    try {
        const Aria2Endpoint endpoint = job.settings.aria2 ? job.settings.aria2->endpoint(job.stop) : aria2;
        sent = Aria2SendNew(endpoint, addresses, job.stop);
    } catch (const Cancelled&) {
        return;  // whoever stopped the job speaks for it
    } catch (const Aria2Error& error) {
        finish(*FailureReason(error));
        return;
    }
    const SendTally tally = TallySend(sent, titles);
    if (records != nullptr && !tally.taken.empty()) {
        records->add(tally.taken);
    }
    // What aria2 took is kept even when another address failed, so a resend is recognised as one.
    std::vector<FilmHandOff> handedOff;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].failed || sent[i].alreadyThere) {
            continue;
        }
        const std::string& page = detailPages[pages[i]];
        // A film's addresses sit next to each other, so consecutive ones share one entry: pages
        // {0,0,2} give two hand-offs, the first with two addresses.
        if (handedOff.empty() || handedOff.back().detailPage != page) {
            handedOff.push_back({page, {}, {}, true});
        }
        handedOff.back().addresses.push_back(sent[i].address);
        handedOff.back().gids.push_back(sent[i].gid);
    }
    if (!handedOff.empty()) {
        surface.filmsHandedOff(handedOff);
    }
    finish(tally.statusText(failedFilms));
}

}  // namespace quenlix
