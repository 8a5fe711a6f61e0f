#include "ui/jobs/CopyManyLinksJob.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include "site/Fetch.h"
#include "site/FtpLinks.h"
#include "ui/jobs/StatusTexts.h"

namespace quenlix {

namespace {

// Each film's addresses by its position; none for a film that failed.
std::vector<std::optional<std::string>> FetchAll(const std::vector<std::string>& pages, JobContext& job,
                                                 std::size_t maxConcurrent)
{
    std::vector<std::optional<std::string>> found(pages.size());
    std::atomic<std::size_t> next{0};
    const auto fetchUntilDone = [&] {
        for (std::size_t i = next++; i < pages.size() && !job.stop.stop_requested(); i = next++) {
            if (pages[i].empty()) {
                continue;
            }
            try {
                std::string addresses = ExtractFtpLinks(FetchPage(pages[i], job.stop, job.settings.limits));
                if (!addresses.empty()) {
                    found[i] = std::move(addresses);
                }
            } catch (const std::exception&) {
                // That film failed; the others go on. A cancelled fetch ends here too.
            }
        }
    };
    const std::size_t fetchers = std::min(std::max<std::size_t>(maxConcurrent, 1), pages.size());
    const std::size_t helpers = fetchers > 0 ? fetchers - 1 : 0;
    std::vector<std::jthread> workers;
    for (std::size_t k = 0; k < helpers; ++k) {
        try {
            workers.emplace_back(fetchUntilDone);
        } catch (const std::system_error&) {
            break;  // no thread to be had: fewer at once, the same result
        }
    }
    fetchUntilDone();  // this job's own thread is one of the fetchers
    workers.clear();   // joins
    return found;
}

}  // namespace

void CopyManyLinksJob(const std::vector<std::string>& detailPages, JobContext& job, std::size_t maxConcurrent)
{
    GuardedSurface& surface = job.surface;
    surface.status(status_text::kCopyStarting);
    surface.setBrowsingEnabled(false);

    const std::vector<std::optional<std::string>> found = FetchAll(detailPages, job, maxConcurrent);
    if (job.stop.stop_requested()) {
        return;  // cancelled: the window is no longer this job's to touch
    }
    std::string clipboard;
    std::size_t copied = 0;
    for (const std::optional<std::string>& addresses : found) {
        if (addresses) {
            clipboard += *addresses;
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
