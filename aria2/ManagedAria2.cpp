/*
 * Runs a private aria2c for this process and hands out its RPC endpoint, starting it again when it
 * dies. endpoint() is the entry point: under the mutex it checks the child with running(), and if
 * it is gone, waits with a doubling delay and calls start(). start() writes a configuration with a
 * fresh random secret and port, spawns aria2c with its standard streams on /dev/null, and polls
 * its version until it answers. running() reaps the child and counts deaths, starting the count
 * again after a run of at least a minute. stop(), also run by the destructor, asks aria2 to save
 * its session and shut down, then falls back to signals.
 */
#include "aria2/ManagedAria2.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "site/Errors.h"

// environ is passed to posix_spawn so that aria2c inherits this process's environment.
extern char** environ;

namespace quenlix {

namespace {

using Clock = std::chrono::steady_clock;

// A run that lasted this long was no crash loop: the count of deaths starts again.
constexpr std::chrono::seconds kStableRun{60};

std::string RandomSecret()
{
    // 24 random bytes become 48 lowercase hex characters; failing to read them is reported as
    // Aria2Connect at the loopback address.
    unsigned char bytes[24] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (!random) {
        throw Aria2Error(FailureKind::Aria2Connect, "127.0.0.1");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    for (const unsigned char byte : bytes) {
        secret += kHex[byte >> 4];
        secret += kHex[byte & 15];
    }
    return secret;
}

// A port nothing listens on now. aria2c takes it a moment later; should another program win the race, aria2c
// ends and is started again on another port.
int FreeLoopbackPort()
{
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads; the socket
    // is closed at once so aria2c can bind it. Any failure returns 0.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

// The secret goes into a file only this user can read, never on a command line others can see.
void WriteConfiguration(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    // The old file is removed first and O_EXCL then demands a new one, so mode 0600 holds even
    // when an earlier file had other permissions.
    std::filesystem::remove(file);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw Aria2Error(FailureKind::Aria2Connect, "127.0.0.1");
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    // A single write must take the whole text; a short write counts as failure.
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!whole) {
        throw Aria2Error(FailureKind::Aria2Connect, "127.0.0.1");
    }
}

void SleepFor(std::chrono::milliseconds wait, std::stop_token stop)
{
    // The predicate is never true, so only the timeout or a stop request ends the wait; a stop
    // request then throws FetchCancelled, so no caller continues after cancelling.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, wait, [] { return false; });
    if (stop.stop_requested()) {
        throw FetchCancelled();
    }
}

}  // namespace

std::filesystem::path FindProgram(const std::string& name)
{
    // A name with a slash is checked as given; otherwise PATH entries are tried in order, empty
    // ones skipped, and the first executable that is not a directory wins. An empty path means not
    // found.
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0 ? std::filesystem::path(name) : std::filesystem::path();
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty()) {
            continue;
        }
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
            return candidate;
        }
    }
    return {};
}

std::filesystem::path DefaultDownloadDir()
{
    const std::filesystem::path tool = FindProgram("xdg-user-dir");
    if (!tool.empty()) {
        // popen runs a shell; the tool's path comes from PATH and is quoted, the argument is fixed.
        const std::string command = "'" + tool.string() + "' DOWNLOAD 2>/dev/null";
        // A tool path holding a single quote would break the quoting, so it is not run and the
        // HOME fallback is used.
        if (tool.string().find('\'') == std::string::npos) {
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char line[4096] = {};
                // Only the first line of output, at most 4095 characters, is read.
                const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
                pclose(pipe);
                std::string folder = read ? line : "";
                while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) {
                    folder.pop_back();
                }
                const char* home = std::getenv("HOME");
                // The tool answers the home folder itself when no download folder is set: not what is meant.
                if (!folder.empty() && folder.front() == '/' && (home == nullptr || folder != home)) {
                    return folder;
                }
            }
        }
    }
    const char* home = std::getenv("HOME");
    // Without a usable answer this is HOME/Downloads, or /tmp/Downloads when HOME is unset.
    return std::filesystem::path(home != nullptr ? home : "/tmp") / "Downloads";
}

ManagedAria2::ManagedAria2(ManagedAria2Options options, std::shared_ptr<DownloadRecords> records)
    : options_(std::move(options)),
      records_(std::move(records))
{
}

ManagedAria2::~ManagedAria2()
{
    stop();
}

pid_t ManagedAria2::pid() const
{
    const std::lock_guard lock(mutex_);
    return pid_;
}

bool ManagedAria2::running()
{
    // Every caller in this file holds mutex_. The child is reaped without blocking, so a dead
    // aria2c leaves no zombie.
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) {
        return true;
    }
    // A shell-style code: the exit status, or 128 plus the signal number, so a SIGTERM (15) gives
    // 143; -1 otherwise.
    lastExit_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    pid_ = -1;
    // A death after 60 seconds or more of running counts as the first again; quicker deaths add
    // one each.
    deaths_ = Clock::now() - startedAt_ >= kStableRun ? 1 : deaths_ + 1;
    return false;
}

Aria2Endpoint ManagedAria2::endpoint(std::stop_token stop)
{
    // The mutex is held through backoff and startup, so concurrent callers wait for one start
    // instead of spawning several.
    const std::lock_guard lock(mutex_);
    for (;;) {
        if (running()) {
            return endpoint_;
        }
        // With maxRestarts 3, a fourth quick death gives up, with the last exit code as detail.
        if (deaths_ > options_.maxRestarts) {
            throw Aria2Error(FailureKind::Aria2GaveUp, "127.0.0.1", std::to_string(lastExit_));
        }
        if (deaths_ > 0) {
            // The wait doubles with each death: firstRestartWait after one, twice that after two,
            // up to 1024 times from the eleventh on; the cap keeps the shift in range.
            SleepFor(options_.firstRestartWait * (1 << std::min(deaths_ - 1, 10)), stop);
        }
        try {
            start(stop);
            return endpoint_;
        } catch (const Aria2Error& error) {
            // Only a death while starting is retried; a missing program, a timeout or a cancel
            // leave the loop at once.
            if (error.kind() != FailureKind::Aria2GaveUp) {
                throw;
            }
            // It ended while starting: counted as a death, and tried again while tries are left.
        }
    }
}

void ManagedAria2::start(std::stop_token stop)
{
    const std::filesystem::path program = FindProgram(options_.program);
    if (program.empty()) {
        throw Aria2Error(FailureKind::Aria2NotInstalled, "127.0.0.1");
    }
    std::error_code error;
    // Errors are ignored here; a missing data folder makes WriteConfiguration throw Aria2Connect.
    std::filesystem::create_directories(options_.dataFolder, error);
    std::filesystem::create_directories(options_.downloadDir, error);
    const std::filesystem::path session = options_.dataFolder / "aria2.session";
    const std::filesystem::path configuration = options_.dataFolder / "aria2.conf";
    const int port = FreeLoopbackPort();
    const std::string secret = RandomSecret();
    // rpc-listen-all=false keeps the port on loopback; the session is saved every 10 seconds and
    // read back with input-file when it exists, so unfinished downloads carry on.
    std::vector<std::string> lines = {
        "enable-rpc=true",
        "rpc-listen-all=false",
        "rpc-listen-port=" + std::to_string(port),
        "rpc-secret=" + secret,
        "dir=" + options_.downloadDir.string(),
        "save-session=" + session.string(),
        "save-session-interval=10",
        "continue=true",
        "auto-save-interval=10",
    };
    if (std::filesystem::exists(session, error)) {
        lines.push_back("input-file=" + session.string());
    }
    WriteConfiguration(configuration, lines);

    const std::string confArgument = "--conf-path=" + configuration.string();
    // --stop-with-process makes aria2c quit once this process ends, even when stop() never runs.
    const std::string stopArgument = "--stop-with-process=" + std::to_string(getpid());
    const std::string logArgument = "--log=" + (options_.dataFolder / "aria2.log").string();
    std::vector<std::string> arguments = {program.string(), confArgument,       stopArgument,
                                          logArgument,      "--log-level=warn", "--quiet=true"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // argv points into the strings of arguments, which must outlive posix_spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // aria2c neither reads from nor writes to the terminal; its warnings go to aria2.log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn is reported as not installed, like a program not found.
    if (spawned != 0) {
        throw Aria2Error(FailureKind::Aria2NotInstalled, "127.0.0.1");
    }
    // pid_ is set before the readiness check so that running() can notice an early exit.
    pid_ = child;
    startedAt_ = Clock::now();
    endpoint_ = {"http://127.0.0.1:" + std::to_string(port) + "/jsonrpc", secret};

    // Ready once it answers; until then a refused connection only means it is still starting.
    const Clock::time_point deadline = Clock::now() + options_.readyTimeout;
    // Tries are 10, 20, 40, 80, 160, then every 200 ms until readyTimeout passes.
    for (std::chrono::milliseconds wait{10};; wait = std::min(wait * 2, std::chrono::milliseconds(200))) {
        try {
            Aria2GetVersion(endpoint_, stop);
            return;
        } catch (const Aria2Error& failure) {
            // An exit while starting becomes Aria2GaveUp, which endpoint() catches; running() has
            // already counted the death. A refused connection is retried until the deadline, and
            // any other failure is thrown as it came.
            if (!running()) {
                throw Aria2Error(FailureKind::Aria2GaveUp, "127.0.0.1", std::to_string(lastExit_));
            }
            if (failure.kind() != FailureKind::Aria2Connect || Clock::now() >= deadline) {
                throw;
            }
        }
        SleepFor(wait, stop);
    }
}

void ManagedAria2::stop()
{
    const std::lock_guard lock(mutex_);
    // Nothing to do when no child runs or it has already ended; running() reaps it then.
    if (!running()) {
        return;
    }
    try {
        // The session file is what lets unfinished downloads continue next time.
        Aria2Multicall(endpoint_,
                       {{"aria2.saveSession", nlohmann::json::array()}, {"aria2.shutdown", nlohmann::json::array()}});
    } catch (const std::exception&) {
        kill(pid_, SIGTERM);  // aria2c saves its session on SIGTERM as well
    }
    // Waits up to 100 × 50 ms, 5 seconds, for the child to exit, then sends SIGKILL and waits
    // blocking, so no zombie is left.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != 0) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace quenlix
