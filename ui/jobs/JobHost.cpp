#include "ui/jobs/JobHost.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "startup/Probe.h"
#include "startup/VersionAnnouncement.h"
#include "ui/jobs/CopyLinksJob.h"
#include "ui/jobs/CopyManyLinksJob.h"
#include "ui/jobs/GuardedSurface.h"
#include "ui/jobs/ListJob.h"
#include "ui/jobs/SearchJob.h"
#include "ui/jobs/SharedState.h"
#include "ui/jobs/VersionCheckJob.h"

namespace quenlix {

struct JobHost::Impl {
    using Job = std::function<void(JobContext&)>;

    struct Worker {
        std::thread thread;
        bool finished = false;
    };

    Impl(WindowSurface& window, JobSettings jobSettings) : window(window), settings(std::move(jobSettings)) {}

    // Starts job on a new thread unless the program is ending. A listing job takes a new listing generation
    // first, in the order the jobs are started, which makes every older listing job stale.
    void start(Job job, bool isListing)
    {
        std::lock_guard lock(mutex);
        if (shuttingDown) {
            return;
        }
        reapFinishedLocked();
        const std::optional<SurfaceGate::Generation> listing =
            isListing ? std::optional(gate.beginListing()) : std::nullopt;
        const auto worker = workers.emplace(workers.end());
        ++running;
        try {
            worker->thread = std::thread([this, worker, listing, job = std::move(job)] {
                JobContext context{listing ? GuardedSurface(window, gate, *listing) : GuardedSurface(window, gate),
                                   stopSource.get_token(), settings};
                try {
                    job(context);
                } catch (...) {
                    // A job must never take the program down; each reports its own failures.
                }
                std::lock_guard lock(mutex);
                worker->finished = true;
                --running;
                idle.notify_all();
            });
        } catch (...) {
            workers.erase(worker);
            --running;
            throw;
        }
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
        start([record = std::move(record)](JobContext& job) { ListJob(record, job); }, true);
    }

    WindowSurface& window;
    const JobSettings settings;
    SurfaceGate gate;
    std::stop_source stopSource;

    std::mutex mutex;
    std::condition_variable idle;
    std::list<Worker> workers;  // a list: a running worker's own entry must stay where it is
    std::size_t running = 0;
    bool shuttingDown = false;
};

JobHost::JobHost(WindowSurface& surface, JobSettings settings)
    : impl_(std::make_unique<Impl>(surface, std::move(settings)))
{
}

JobHost::~JobHost()
{
    shutdown();
}

const JobSettings& JobHost::settings() const
{
    return impl_->settings;
}

void JobHost::runProbe()
{
    GuardedSurface surface(impl_->window, impl_->gate);
    if (!ProbeConnection(impl_->settings.probeUrl, impl_->settings.probeTimeout)) {
        NetworkOk = false;
        surface.setOfflinePanel(true);
        return;
    }
    NetworkOk = true;
    VersionOk = false;
    surface.setOfflinePanel(false);
    Data check;
    check.Url = impl_->settings.versionPageUrl;
    check.ZZ = kAnnouncementPattern;
    check.UpUrl = impl_->settings.updatePageUrl;
    startVersionCheck(std::move(check));
}

void JobHost::startList(Data record)
{
    impl_->startList(std::move(record));
}

void JobHost::startSearch(Data record)
{
    impl_->start([record = std::move(record)](JobContext& job) { SearchJob(record, job); }, true);
}

void JobHost::startCopyLinks(Data record)
{
    impl_->start([record = std::move(record)](JobContext& job) { CopyLinksJob(record, job); }, false);
}

void JobHost::startCopyManyLinks(std::vector<std::string> detailPages)
{
    impl_->start([pages = std::move(detailPages)](JobContext& job) { CopyManyLinksJob(pages, job); }, false);
}

void JobHost::startVersionCheck(Data record)
{
    Impl* host = impl_.get();
    impl_->start(
        [record = std::move(record), host](JobContext& job) {
            VersionCheckJob(record, job, [host](Data list) { host->startList(std::move(list)); });
        },
        false);
}

void JobHost::waitIdle()
{
    std::unique_lock lock(impl_->mutex);
    impl_->idle.wait(lock, [this] { return impl_->running == 0; });
}

void JobHost::shutdown()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->shuttingDown = true;  // no job starts from now on
    }
    impl_->gate.close();  // no window update or link table write from now on
    impl_->stopSource.request_stop();
    std::list<Impl::Worker> leaving;
    {
        std::lock_guard lock(impl_->mutex);
        leaving.swap(impl_->workers);
    }
    // A worker's entry moves into leaving with the swap; it stays valid until the worker is joined.
    for (Impl::Worker& worker : leaving) {
        worker.thread.join();
    }
}

}  // namespace quenlix
