// Starts every job at once on a thread of its own, and stops them all when the program ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "site/Data.h"
#include "ui/jobs/JobSettings.h"
#include "ui/jobs/WindowSurface.h"

namespace quenlix {

class JobHost {
public:
    JobHost(WindowSurface& surface, JobSettings settings);
    ~JobHost();  // shutdown()
    JobHost(const JobHost&) = delete;
    JobHost& operator=(const JobHost&) = delete;

    const JobSettings& settings() const;

    // The start-up probe, on the calling (window) thread: sets the flags and the panel, starts the version check.
    void runProbe();

    // Each starts its job on a new thread and returns at once. A newer list or search job supersedes an
    // older one still running: the older one's window updates are dropped from then on.
    void startList(Data record);
    void startSearch(Data record);
    void startCopyLinks(Data record);
    // The ftp addresses of several films at once: detailPages in the grid's order (see CopyManyLinksJob).
    void startCopyManyLinks(std::vector<std::string> detailPages);
    void startVersionCheck(Data record);

    // Blocks until no job is running (tests).
    void waitIdle();

    // Abandons every running job's fetch, waits for the threads, and drops any later window update.
    void shutdown();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenlix
