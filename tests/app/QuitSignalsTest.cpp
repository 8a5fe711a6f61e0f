// The real Quenlix program ends cleanly, with status 0 and within a second, on each quit signal a desktop
// session or a terminal sends.
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// True once the process has a handler of its own for signalNumber (its "SigCgt" mask says so).
bool CatchesSignal(pid_t pid, int signalNumber)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signalNumber - 1)) & 1u;
        }
    }
    return false;
}

// True while the process's main thread sleeps in poll: its message loop runs and waits for events.
bool WaitsForEvents(pid_t pid)
{
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(syscall >> number)) {
        return false;
    }
#ifdef SYS_poll
    if (number == SYS_poll) {
        return true;
    }
#endif
    return number == SYS_ppoll;
}

// Waits up to timeout for the child to end; its wait status, or nothing while it still runs.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(5ms);
    } while (Clock::now() < until);
    return std::nullopt;
}

TEST(QuitSignals, EachEndsTheProgramCleanlyWithinASecond)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string(*entry).rfind("QT_QPA_PLATFORM=", 0) != 0) {
                environment.emplace_back(*entry);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program = QUENLIX_PATH;
        char* argv[] = {program.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

        const auto until = Clock::now() + 20s;
        while (!CatchesSignal(pid, signalNumber) && Clock::now() < until) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(CatchesSignal(pid, signalNumber));
        // The window is up once its message loop waits for events.
        while (!WaitsForEvents(pid) && Clock::now() < until) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(WaitsForEvents(pid));

        const auto sent = Clock::now();
        ASSERT_EQ(kill(pid, signalNumber), 0);
        const std::optional<int> status = WaitForExit(pid, 5s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        if (!status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            FAIL() << "still running 5 s after the signal";
        }
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
        EXPECT_EQ(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, 0);
        EXPECT_LT(took.count(), 1000);
    }
}

}  // namespace
}  // namespace quenlix::test
