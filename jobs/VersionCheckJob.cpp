#include "jobs/VersionCheckJob.h"

#include "site/Addresses.h"
#include "site/Errors.h"
#include "site/Fetch.h"
#include "startup/OwnVersion.h"
#include "startup/VersionAnnouncement.h"
#include "jobs/FailureReason.h"
#include "jobs/SharedState.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

void VersionCheckJob(const Data& record, JobContext& job, const std::function<void(Data)>& startList)
{
    GuardedSurface& surface = job.surface;
    std::optional<std::string> published;
    try {
        published = PublishedVersion(FetchText(record.Url, job.stop, job.settings.limits), record.ZZ);
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& error) {
        surface.status(status_text::VersionCheckFailed(ReasonOrRethrow(error)));
        return;
    }
    if (!published) {
        surface.status(status_text::VersionCheckFailed(FailureReason(FailureKind::NoAnnouncement)));
        return;
    }

    if (*published != GetOwnVersion()) {
        surface.messageBoxAndWait(status_text::kOutdatedCaption,
                                  status_text::OutdatedMessage(*published, job.settings.makerPageUrl),
                                  MessageKind::Plain);
        surface.openInBrowser(record.UpUrl);
        surface.startExitTimer();
        return;
    }

    VersionOk = true;
    surface.setPageBoxEnabled(true);
    Data firstList;
    firstList.Url = job.settings.siteRoot + std::string(CategoryPathFor(kFirstListCategory));
    firstList.Page = "1";
    // The category box must name the list being loaded, or the status line and the next page turn would
    // follow the box's initial item instead; it shows it before the page text can raise a page change.
    surface.showCategory(kFirstListCategory);
    surface.setPageText(firstList.Page);
    startList(std::move(firstList));
}

}  // namespace quenlix
