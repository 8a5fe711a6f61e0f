// What aria2 made of one send, counted once for the status line, the downloads list and the film library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "aria2/Aria2Downloads.h"
#include "aria2/DownloadRecords.h"

namespace quenlix {

struct SendTally {
    std::vector<DownloadRecord> taken;  // the addresses aria2 took, in the order sent, with their GIDs and films
    std::size_t skipped = 0;            // addresses aria2 already had
    std::size_t refused = 0;
    std::string firstRefusal;  // aria2's words for the first refused address, fit to show

    // The status text: what was sent and skipped, failedFilms films whose addresses could not be read, or why
    // aria2 refused.
    std::string statusText(std::size_t failedFilms = 0) const;
};

// films[i] names the film of sent[i] (empty when missing).
SendTally TallySend(const std::vector<SentAddress>& sent, const std::vector<std::string>& films);

}  // namespace quenlix
