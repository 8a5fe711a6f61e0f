/*
 * Copies the ftp addresses of one film. It resolves the selected row's detail page through the
 * surface, fetches and decodes that page, and extracts the addresses. It then puts them on the
 * clipboard as one URI and hands the film off. Browsing stays disabled while the page is fetched,
 * and every outcome but cancellation reports through the status line.
 */
#include "jobs/CopyLinksJob.h"

#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/FtpLinks.h"
#include "site/OneUri.h"
#include "jobs/FailureReason.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void CopyLinksJob(const Data& record, JobContext& job)
{
    GuardedSurface& surface = job.surface;
    // Num -1 is checked before the other negative values, so having no selection gets its own
    // text.
    if (record.Num == -1) {
        surface.status(status_text::kCopyNoRowSelected);
        return;
    }
    if (record.Num < 0) {
        surface.status(status_text::kCopyNoDetailPage);  // no row the table or the grid knows
        return;
    }
    const std::optional<std::string> detailPage = surface.rowLink(record.Num, record.Url);
    if (!detailPage) {
        return;  // the program is ending
    }
    if (detailPage->empty()) {
        surface.status(status_text::kCopyNoDetailPage);
        return;
    }

    surface.status(status_text::kCopyStarting);
    surface.setBrowsingEnabled(false);
    try {
        const std::string page = FetchPage(*detailPage, job.stop, job.settings.limits);
        // job.stop is passed on, so the extraction can also end the job with Cancelled.
        const std::string addresses = ExtractFtpLinks(DecodedText::FromDecoder(page), job.stop);
        if (addresses.empty()) {
            surface.status(status_text::kCopyNoAddressFound);
        } else {
            surface.setClipboardText(LinksAsOneUri(addresses));
            surface.filmsHandedOff({{*detailPage, SplitFtpLinks(addresses), {}, false}});
            surface.status(status_text::kCopyDone);
        }
        surface.setBrowsingEnabled(true);
    } catch (const Cancelled&) {
        // Superseded, cancelled with Esc, or the program is ending: whoever stopped the job speaks for it.
    } catch (const std::exception& error) {
        surface.status(status_text::CopyFailed(ReasonOrRethrow(error)));
        surface.setBrowsingEnabled(true);
    }
}

}  // namespace quenlix
