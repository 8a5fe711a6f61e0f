/*
 * Fetches the detail pages on a small pool of threads, each page read with ExtractFtpLinks into
 * its own result slot. Workers share an atomic index that hands out urls, the results vector and a
 * mutex-guarded finished count. The jthreads are joined before the results are returned.
 */
#include "site/DetailLinksBatch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "site/Errors.h"
#include "site/FtpLinks.h"

namespace quenlix {

std::vector<DetailLinks> FetchDetailLinks(const std::vector<std::string>& urls, std::size_t atOnce,
                                          std::stop_token stop, const FetchLimits& limits,
                                          const DetailLinksProgress& progress)
{
    // Sized up front so each worker writes only its own slot, and results need no lock.
    std::vector<DetailLinks> results(urls.size());
    std::atomic<std::size_t> next{0};
    std::mutex progressMutex;
    std::size_t finished = 0;

    // Each worker takes the next page not yet taken, so a slow page holds up only its own worker.
    const auto work = [&] {
        // next++ is an atomic fetch-add, so every index goes to exactly one worker; a worker stops
        // at its first index past the end.
        for (std::size_t i = next++; i < urls.size(); i = next++) {
            DetailLinks& result = results[i];
            try {
                if (stop.stop_requested()) {
                    throw FetchCancelled();
                }
                const std::string page = FetchPage(urls[i], stop, limits);
                result.links = ExtractFtpLinks(DecodedText::FromDecoder(page), stop);
            } catch (...) {
                result.links.clear();
                result.error = std::current_exception();
            }
            std::lock_guard lock(progressMutex);
            ++finished;
            if (progress) {
                progress(finished);
            }
        }
    };

    // For example atOnce 20 with 3 urls gives min(8, 3) = 3 workers; no urls gives 0 workers and
    // an empty result.
    const std::size_t workers = std::min(std::clamp<std::size_t>(atOnce, 1, kMaxDetailFetches), urls.size());
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back(work);
        }
    }  // joined here
    return results;
}

}  // namespace quenlix
