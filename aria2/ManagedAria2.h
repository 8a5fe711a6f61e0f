// Quenlix's own aria2c: started from PATH when first needed, RPC on a free loopback port with a random secret
// that never leaves this process and a 0600 file, stopped with Quenlix, started again when it dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "aria2/Aria2Access.h"

namespace quenlix {

struct ManagedAria2Options {
    std::string program = "aria2c";                   // looked up on PATH unless it holds a slash
    std::filesystem::path downloadDir;                // where files go
    std::filesystem::path dataFolder;                 // its configuration, session and log
    int maxRestarts = 3;                              // deaths in a row before giving up
    std::chrono::milliseconds firstRestartWait{500};  // doubled at every further death
    std::chrono::milliseconds readyTimeout{10'000};   // from start to its first answer
};

// The download folder a new user expects: the desktop's (xdg-user-dir DOWNLOAD), else ~/Downloads.
std::filesystem::path DefaultDownloadDir();

class ManagedAria2 : public Aria2Access {
public:
    ManagedAria2(ManagedAria2Options options, std::shared_ptr<DownloadRecords> records);
    ~ManagedAria2() override;  // stop()
    ManagedAria2(const ManagedAria2&) = delete;
    ManagedAria2& operator=(const ManagedAria2&) = delete;

    // Starts aria2c when it is not running; after a death, first waits a growing time. Throws Aria2Error:
    // Aria2NotInstalled, Aria2GaveUp, or a failure of its first answer.
    Aria2Endpoint endpoint(std::stop_token stop) override;
    DownloadRecords& records() override { return *records_; }

    // Saves the session (unfinished downloads continue at the next start) and ends aria2c.
    void stop() override;
    // The running aria2c's process id, or -1 (tests).
    pid_t pid() const;

private:
    void start(std::stop_token stop);
    bool running();

    ManagedAria2Options options_;
    std::shared_ptr<DownloadRecords> records_;
    mutable std::mutex mutex_;
    pid_t pid_ = -1;
    Aria2Endpoint endpoint_;
    int deaths_ = 0;
    int lastExit_ = 0;
    std::chrono::steady_clock::time_point startedAt_;
};

// The program's path when name names one on PATH (or holds a slash and is executable); empty otherwise.
std::filesystem::path FindProgram(const std::string& name);

}  // namespace quenlix
