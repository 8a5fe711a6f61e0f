/*
 * Counts one aria2 send into taken, skipped and refused, then turns that count into a status text
 * in which refusals outrank failed films.
 */
#include "jobs/SendTally.h"

#include "jobs/FailureReason.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

std::string SendTally::statusText(std::size_t failedFilms) const
{
    if (refused > 0) {
        return status_text::SendRefused(taken.size(), refused, firstRefusal);
    }
    return failedFilms == 0 ? status_text::SendDone(taken.size(), skipped)
                            : status_text::SendPartly(taken.size(), failedFilms, skipped);
}

SendTally TallySend(const std::vector<SentAddress>& sent, const std::vector<std::string>& films)
{
    SendTally tally;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const SentAddress& one = sent[i];
        if (one.alreadyThere) {
            ++tally.skipped;
        } else if (one.failed) {
            // The post-increment reads the old count, so only the first refusal sets firstRefusal;
            // later ones only add to refused.
            if (tally.refused++ == 0) {
                tally.firstRefusal = ShownAria2Reply(one.error);
            }
        } else {
            // taken keeps the order of sent, and a film name missing from films becomes empty.
            tally.taken.push_back({one.gid, i < films.size() ? films[i] : std::string(), one.address});
        }
    }
    return tally;
}

}  // namespace quenlix
