/*
 * Collects the detail page address of each listing row that has one and fetches those pages in one
 * batch while a counter runs on standard error. It then walks the rows again and pairs each linked
 * row with the next fetched page, in the order the addresses were collected. ProgressLine lives
 * only for the fetch, so its destructor wipes the counter before anything else is printed.
 */
#include "cli/RowAddresses.h"

#include <unistd.h>

#include <cstdio>

#include "cli/FailureText.h"
#include "site/DetailLinksBatch.h"
#include "site/FtpLinks.h"

namespace quenlix::cli {
namespace {

// A counter on one terminal line, rewritten in place and wiped at the end; silent when standard error is
// a file or a pipe, so logs stay clean.
class ProgressLine {
public:
    // With no addresses shown_ is false, so nothing is ever drawn.
    explicit ProgressLine(std::size_t total) : total_(total), shown_(total > 0 && isatty(STDERR_FILENO) == 1)
    {
        show(0);
    }
    ~ProgressLine()
    {
        if (shown_) {
            // Carriage return plus the ANSI erase-to-end-of-line sequence clears the counter from
            // the line.
            std::fputs("\r\x1b[K", stderr);
            std::fflush(stderr);
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(std::size_t finished) const
    {
        if (shown_) {
            std::fprintf(stderr, "\rdetail pages: %zu/%zu", finished, total_);
            std::fflush(stderr);
        }
    }

private:
    std::size_t total_;
    bool shown_;
};

}  // namespace

std::vector<RowAddresses> FetchRowAddresses(const ListingResult& listing, std::size_t atOnce)
{
    std::vector<std::string> urls;
    for (const ListingRow& row : listing.rows) {
        if (row.link) {
            urls.push_back(*row.link);
        }
    }

    std::vector<DetailLinks> pages;
    {
        ProgressLine progress(urls.size());
        pages = FetchDetailLinks(urls, atOnce, {}, {}, [&](std::size_t finished) { progress.show(finished); });
    }

    std::vector<RowAddresses> result(listing.rows.size());
    std::size_t page = 0;
    for (std::size_t i = 0; i < listing.rows.size(); ++i) {
        // pages holds results only for rows with a link, so page advances only on those rows and
        // stays aligned with urls.
        if (!listing.rows[i].link) {
            result[i].error = "the listing gives no detail page address";
        } else if (const DetailLinks& links = pages[page++]; links.ok()) {
            result[i].addresses = SplitFtpLinks(links.links);
        } else {
            result[i].error = FailureText(links.error);
        }
    }
    return result;
}

}  // namespace quenlix::cli
