#include "jobs/JobHost.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "site/OutsideText.h"
#include "startup/Probe.h"
#include "startup/VersionAnnouncement.h"
#include "jobs/CopyLinksJob.h"
#include "jobs/CopyManyLinksJob.h"
#include "jobs/GuardedSurface.h"
#include "jobs/ListJob.h"
#include "jobs/SearchJob.h"
#include "jobs/SendToAria2Job.h"
#include "jobs/SharedState.h"
#include "jobs/StatusTexts.h"
#include "jobs/VersionCheckJob.h"

namespace quenlix {

namespace {

std::string ProbeReason(ProbeOutcome outcome)
{
    switch (outcome) {
    case ProbeOutcome::Refused:
        return "连接被拒绝";
    case ProbeOutcome::TimedOut:
        return "连接超时";
    case ProbeOutcome::NoHost:
        return "找不到主机";
    case ProbeOutcome::BadAddress:
        return "地址无效";
    default:
        return "无法连接到服务器";
    }
}

}  // namespace

namespace {

// How long shutdown lets cancelled jobs leave on their own before it leaves them behind. A fetch ends within
// milliseconds of its cancellation; only work that cannot be interrupted takes longer.
constexpr std::chrono::milliseconds kShutdownGrace{250};

// A job ended by a fault in the program rather than by the site: the user learns that something went wrong
// and can go on browsing; standard error keeps the trace.
void ReportFault(const char* jobName, const std::string& what, GuardedSurface& surface, bool holdsBrowsing)
{
    std::cerr << "quenlix: internal error in " << jobName << ": " << CleanOutsideText(what) << std::endl;
    try {
        if (holdsBrowsing) {
            surface.setBrowsingEnabled(true);
        }
        surface.status(status_text::kInternalError);
    } catch (const std::exception& also) {
        // Nothing may leave the job's thread: that would end the program.
        std::cerr << "quenlix: the window could not be told: " << CleanOutsideText(also.what()) << std::endl;
    }
}

}  // namespace

struct JobHost::Impl : std::enable_shared_from_this<Impl> {
    using Job = std::function<void(JobContext&)>;

    struct Worker {
        std::jthread thread;
        JobKind kind = JobKind::Background;
        bool finished = false;

        bool listing() const { return kind == JobKind::Listing; }
        bool holdsBrowsing() const { return kind != JobKind::Background; }  // Esc cancels it
        bool cancelled() { return thread.get_stop_source().stop_requested(); }
    };

    Impl(WindowSurface& window, JobSettings jobSettings) : window(window), base(std::move(jobSettings)) {}

    // The settings a job starts with: the addresses of the store in use, the bounds the host was made with.
    JobSettings settingsLocked() const
    {
        if (!store) {
            return base;
        }
        JobSettings settings = JobSettings::From(*store->current());
        settings.limits = base.limits;
        settings.probeTimeout = base.probeTimeout;
        settings.aria2 = base.aria2;  // the program's aria2 lives as long as the program, whatever the store says
        return settings;
    }

    JobSettings settings() const
    {
        std::lock_guard lock(mutex);
        return settingsLocked();
    }

    // Starts job on a new thread unless the program is ending. A listing job takes a new listing generation
    // first, in the order the jobs are started, which makes every older listing job stale, and cancels them.
    void start(const char* name, Job job, JobKind kind)
    {
        std::lock_guard lock(mutex);
        if (shuttingDown) {
            return;
        }
        reapFinishedLocked();
        std::optional<SurfaceGate::Generation> listing;
        if (kind == JobKind::Listing) {
            listing = gate.beginListing();
            for (Worker& older : workers) {
                if (older.listing() && !older.finished) {
                    older.thread.request_stop();
                }
            }
        }
        const auto worker = workers.emplace(workers.end());
        worker->kind = kind;
        const bool holdsBrowsing = worker->holdsBrowsing();
        try {
            worker->thread =
                std::jthread([self = shared_from_this(), worker, listing, name, holdsBrowsing,
                              settings = settingsLocked(), job = std::move(job)](const std::stop_token& stop) {
                    JobContext context{listing ? GuardedSurface(self->window, self->gate, *listing, stop)
                                               : GuardedSurface(self->window, self->gate, stop),
                                       stop, settings};
                    try {
                        job(context);
                    } catch (const std::exception& fault) {
                        ReportFault(name, fault.what(), context.surface, holdsBrowsing);
                    } catch (...) {
                        ReportFault(name, "unknown exception", context.surface, holdsBrowsing);
                    }
                    std::lock_guard lock(self->mutex);
                    worker->finished = true;
                    --self->running;
                    self->idle.notify_all();
                });
        } catch (const std::exception&) {
            workers.erase(worker);
            // Nothing may escape into the window's handlers; the user learns of it and can try again.
            GuardedSurface surface(window, gate);
            if (!browsingHeldLocked()) {
                surface.setBrowsingEnabled(true);
            }
            surface.status(status_text::kJobNotStarted);
            return;
        }
        ++running;
    }

    bool browsingHeldLocked() const
    {
        return std::any_of(workers.begin(), workers.end(), [](const Worker& worker) {
            return worker.holdsBrowsing() && !worker.finished && !worker.thread.get_stop_token().stop_requested();
        });
    }

    // Joining a finished worker does not wait: it has only its return left to do.
    void reapFinishedLocked()
    {
        for (auto it = workers.begin(); it != workers.end();) {
            if (it->finished) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    void startList(Data record)
    {
        // A list job that would end at once must not make a running search or list job stale.
        if (NetworkOk.load() != VersionOk.load()) {
            return;
        }
        start(
            "ListJob", [record = std::move(record)](JobContext& job) { ListJob(record, job); }, JobKind::Listing);
    }

    bool cancelBrowsingJobs()
    {
        std::lock_guard lock(mutex);
        bool cancelled = false;
        for (Worker& worker : workers) {
            if (worker.holdsBrowsing() && !worker.finished && !worker.cancelled()) {
                std::stop_source stop = worker.thread.get_stop_source();
                gate.cancel(stop);
                cancelled = true;
            }
        }
        if (cancelled) {
            // Under the host's lock, so no job started meanwhile sees its controls enabled behind its back.
            GuardedSurface surface(window, gate);
            surface.setBrowsingEnabled(true);
            surface.status(status_text::kCancelled);
        }
        return cancelled;
    }

    // Sets the flags and the panel; online, starts the version check.
    void probe(GuardedSurface& surface)
    {
        const JobSettings now = settings();
        const ProbeOutcome outcome = ProbeConnectionOutcome(now.probeUrl, now.probeTimeout);
        if (outcome != ProbeOutcome::Connected) {
            NetworkOk = false;
            surface.setOfflineReason(status_text::ProbeFailed(now.probeUrl, ProbeReason(outcome)));
            surface.setOfflinePanel(true);
            return;
        }
        VersionOk = false;  // first: the list jobs stay locked from the moment the network counts as there
        NetworkOk = true;
        surface.setOfflinePanel(false);
        checkVersion(surface);
    }

    void checkVersion(GuardedSurface& surface)
    {
        surface.setCategoryLock(CategoryLock::Checking);
        const JobSettings now = settings();
        Data check;
        check.Url = now.versionPageUrl;
        check.ZZ = kAnnouncementPattern;
        check.UpUrl = now.updatePageUrl;
        startVersionCheck(std::move(check));
    }

    void startVersionCheck(Data record)
    {
        // The check holds no browsing control, so Esc leaves it alone; its weak reference lets a host that is
        // gone go for good.
        std::weak_ptr<Impl> host = weak_from_this();
        start(
            "VersionCheckJob",
            [record = std::move(record), host](JobContext& job) {
                VersionCheckJob(record, job, [host](Data list) {
                    if (const auto alive = host.lock()) {
                        alive->startList(std::move(list));
                    }
                });
                job.surface.setCategoryLock(VersionOk.load() ? CategoryLock::Open : CategoryLock::Refused);
            },
            JobKind::Background);
    }

    void shutdown()
    {
        {
            std::lock_guard lock(mutex);
            if (shuttingDown) {
                return;
            }
            shuttingDown = true;  // no job starts from now on
        }
        gate.close();  // no window update or link table write from now on
        std::unique_lock lock(mutex);
        for (Worker& worker : workers) {
            worker.thread.request_stop();
        }
        idle.wait_for(lock, kShutdownGrace, [this] { return running == 0; });
        // A job still busy keeps the host's state alive through its own reference and ends when it ends.
        for (Worker& worker : workers) {
            if (!worker.thread.joinable()) {
                continue;
            }
            if (worker.finished) {
                worker.thread.join();
            } else {
                worker.thread.detach();
            }
        }
    }

    WindowSurface& window;
    const JobSettings base;
    std::shared_ptr<const SettingsStore> store;  // guarded by mutex; none: base as it is
    SurfaceGate gate;

    mutable std::mutex mutex;
    std::condition_variable idle;
    std::list<Worker> workers;  // a list: a running worker's own entry must stay where it is
    std::size_t running = 0;
    bool shuttingDown = false;
};

JobHost::JobHost(WindowSurface& surface, JobSettings settings)
    : impl_(std::make_shared<Impl>(surface, std::move(settings)))
{
}

JobHost::~JobHost()
{
    shutdown();
}

JobSettings JobHost::settings() const
{
    return impl_->settings();
}

void JobHost::follow(std::shared_ptr<const SettingsStore> store)
{
    std::lock_guard lock(impl_->mutex);
    impl_->store = std::move(store);
}

void JobHost::runProbe()
{
    GuardedSurface surface(impl_->window, impl_->gate);
    impl_->probe(surface);
}

void JobHost::retryProbe()
{
    std::weak_ptr<Impl> host = impl_;
    impl_->start(
        "Probe",
        [host](JobContext& job) {
            if (const auto alive = host.lock()) {
                alive->probe(job.surface);
            }
        },
        JobKind::Background);
}

void JobHost::checkVersion()
{
    GuardedSurface surface(impl_->window, impl_->gate);
    impl_->checkVersion(surface);
}

void JobHost::startList(Data record)
{
    impl_->startList(std::move(record));
}

void JobHost::startSearch(Data record)
{
    impl_->start(
        "SearchJob", [record = std::move(record)](JobContext& job) { SearchJob(record, job); }, JobKind::Listing);
}

void JobHost::startCopyLinks(Data record)
{
    impl_->start(
        "CopyLinksJob", [record = std::move(record)](JobContext& job) { CopyLinksJob(record, job); },
        JobKind::Browsing);
}

void JobHost::startCopyManyLinks(std::vector<std::string> detailPages)
{
    impl_->start(
        "CopyManyLinksJob", [pages = std::move(detailPages)](JobContext& job) { CopyManyLinksJob(pages, job); },
        JobKind::Browsing);
}

void JobHost::startSendToAria2(std::vector<std::string> detailPages, Aria2Endpoint aria2,
                               std::vector<std::string> films)
{
    impl_->start(
        "SendToAria2Job",
        [pages = std::move(detailPages), aria2 = std::move(aria2), films = std::move(films)](JobContext& job) {
            SendToAria2Job(pages, aria2, job, films);
        },
        JobKind::Browsing);
}

void JobHost::startVersionCheck(Data record)
{
    impl_->startVersionCheck(std::move(record));
}

bool JobHost::cancelBrowsingJobs()
{
    return impl_->cancelBrowsingJobs();
}

void JobHost::waitIdle()
{
    std::unique_lock lock(impl_->mutex);
    impl_->idle.wait(lock, [this] { return impl_->running == 0; });
}

void JobHost::shutdown()
{
    impl_->shutdown();
}

}  // namespace quenlix
