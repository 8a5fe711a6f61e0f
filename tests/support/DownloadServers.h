// The real programs a download test needs, each a child process on a free loopback port, stopped by its PID
// when the object goes: the aria2 download manager with its JSON-RPC interface, an FTP server serving files
// the test writes, and the demo film site.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "aria2/Aria2Rpc.h"

namespace quenlix::test {

// A program started with its standard output (and error) on a pipe the test can read lines from.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, bool quiet = false);
    ~ChildProcess();  // SIGTERM, then SIGKILL if it lingers
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output; empty when none came within limit or the program ended.
    std::string readLine(std::chrono::milliseconds limit);
    bool running();
    // Waits up to limit for the program to end: its exit status (128 + the signal that ended it), or -1 when
    // it is still running.
    int waitForExit(std::chrono::milliseconds limit);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end with the environment plus extraEnvironment ("NAME=VALUE"), standard input empty.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {});

// A folder of its own under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// aria2c with RPC on 127.0.0.1, saving into a folder of its own.
class Aria2Daemon {
public:
    explicit Aria2Daemon(std::string secret);

    Aria2Endpoint endpoint() const { return {rpc_, secret_}; }
    const std::string& rpc() const { return rpc_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    // A JSON-RPC call with the secret, for checking aria2's own view (tellActive, tellStopped, ...); the
    // answer's "result" as JSON text.
    std::string call(const std::string& method, const std::string& paramsAfterToken = "") const;
    // Waits until every file is complete in the folder with these bytes; false when limit passes first.
    bool waitForFiles(const std::vector<std::pair<std::string, std::string>>& files,
                      std::chrono::milliseconds limit) const;

private:
    TemporaryFolder folder_;
    std::string secret_;
    std::string rpc_;
    std::unique_ptr<ChildProcess> process_;
};

// pyftpdlib on 127.0.0.1, anonymous and read-only, serving a folder the test fills.
class FtpServer {
public:
    // bytesPerSecond: each transfer's pace, so that progress can be watched; 0 for full speed.
    explicit FtpServer(int bytesPerSecond = 0);
    std::string root() const { return root_; }  // "ftp://127.0.0.1:PORT"
    // Writes bytes at the address's path (root() + "/PATH") in the served folder.
    void serve(const std::string& address, const std::string& bytes);

private:
    TemporaryFolder folder_;
    std::string root_;
    std::unique_ptr<ChildProcess> process_;
};

// The bytes a test file at address holds: small and different for every address.
std::string TestFileBytes(const std::string& address);
// The last part of an address's path: the name aria2 saves it under.
std::string FileNameOf(const std::string& address);

// The demo film site program on a free port, its detail pages pointing at ftpRoot.
class DemoSite {
public:
    DemoSite(const std::string& program, const std::string& ftpRoot);
    const std::string& root() const { return root_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string root_;
};

}  // namespace quenlix::test
