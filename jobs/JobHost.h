// Starts every job at once on a thread of its own, each with its own stop, and stops them all when the program
// ends without waiting for the site.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "aria2/Aria2Rpc.h"
#include "jobs/Data.h"
#include "settings/SettingsStore.h"
#include "jobs/JobSettings.h"
#include "jobs/WindowSurface.h"

namespace quenlix {

// What a job holds while it runs. A listing fills the grid (a newer one supersedes it) and holds the browsing
// controls; a browsing job holds them too; a background job holds nothing, and Esc leaves it alone.
enum class JobKind {
    Listing,
    Browsing,
    Background,
};

class JobHost {
public:
    JobHost(WindowSurface& surface, JobSettings settings);
    ~JobHost();  // shutdown()
    JobHost(const JobHost&) = delete;
    JobHost& operator=(const JobHost&) = delete;

    // What a job started now works with: settings gives the bounds, and the addresses until follow names a store.
    JobSettings settings() const;
    // From now on, each job starts with the addresses the store has in use then.
    void follow(std::shared_ptr<const SettingsStore> store);

    // The start-up probe, on the calling (window) thread: sets the flags and the panel, starts the version check.
    void runProbe();
    // The probe once more, on a thread of its own, after an offline start: online, the panel goes and the version
    // check runs as at start; offline, the panel is shown again (which tells the window the probe is over).
    void retryProbe();
    // The version check once more, as at start (after it failed). The window hears of the category lock as it
    // changes: checking now, then open or refused when the check ends.
    void checkVersion();

    // Each starts its job on a new thread and returns at once. A newer list or search job supersedes an
    // older one still running: the older one is cancelled and its window updates are dropped from then on.
    // When no thread can be had, the status line says so and the browsing controls stay usable.
    void startList(Data record);
    void startSearch(Data record);
    void startCopyLinks(Data record);
    // The ftp addresses of several films at once: detailPages in the grid's order (see CopyManyLinksJob).
    void startCopyManyLinks(std::vector<std::string> detailPages);
    // The ftp addresses of one or several films to aria2: detailPages in the grid's order (see SendToAria2Job).
    // films: each page's title, recorded with its downloads.
    void startSendToAria2(std::vector<std::string> detailPages, Aria2Endpoint aria2,
                          std::vector<std::string> films = {});
    void startVersionCheck(Data record);

    // Cancels every running job that holds the browsing controls (all but the version check): the controls
    // come back at once and the status line says "已取消"; nothing more of those jobs reaches the window.
    // False when no such job was running.
    bool cancelBrowsingJobs();

    // Blocks until no job is running (tests).
    void waitIdle();

    // Cancels every job and drops any later window update. Returns within a fraction of a second whatever the
    // jobs are doing: a job still busy then is left to finish on its own, with nothing of the window left to it.
    void shutdown();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared with the job threads, which may outlive the host
};

}  // namespace quenlix
