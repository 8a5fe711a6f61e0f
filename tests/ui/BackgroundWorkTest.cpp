// Work run off the window thread hands its result or its failure back to a receiver on the window thread, and
// nothing once the receiver is gone or the work was cancelled.
#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "ui/BackgroundWork.h"

using namespace quenlix;

namespace {

// What reached the receiver's thread.
struct Heard {
    std::optional<int> result;
    std::optional<std::string> failure;
    bool onReceiverThread = true;
    bool notStarted = false;
};

// Done and failed callbacks that write into heard, noting whether they ran on the thread of receiver.
auto Recorder(Heard& heard, QObject& receiver)
{
    QThread* const thread = receiver.thread();
    auto done = [&heard, thread](int value) {
        heard.onReceiverThread = heard.onReceiverThread && QThread::currentThread() == thread;
        heard.result = value;
    };
    auto failed = [&heard, thread](const std::exception_ptr& error) {
        heard.onReceiverThread = heard.onReceiverThread && QThread::currentThread() == thread;
        try {
            std::rethrow_exception(error);
        } catch (const WorkNotStarted&) {
            heard.notStarted = true;
            heard.failure = "not started";
        } catch (const std::exception& fault) {
            heard.failure = fault.what();
        }
    };
    return std::pair(done, failed);
}

// Set when the work's thread lets go of the work: by then any delivery has been queued.
class ThreadEnd {
public:
    std::shared_ptr<void> token()
    {
        return {nullptr, [promise = promise_](void*) { promise->set_value(); }};
    }
    void wait() { QVERIFY(future_.wait_for(std::chrono::seconds(10)) == std::future_status::ready); }

private:
    std::shared_ptr<std::promise<void>> promise_ = std::make_shared<std::promise<void>>();
    std::future<void> future_ = promise_->get_future();
};

// Blocks the work until released or stopped.
class Gate {
public:
    bool waitOrStop(const std::stop_token& stop)
    {
        std::unique_lock lock(mutex_);
        return opened_.wait(lock, stop, [this] { return open_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any opened_;
    bool open_ = false;
};

}  // namespace

class BackgroundWorkTest : public QObject {
    Q_OBJECT

private slots:
    // No thread to be had (the address space is full): the failure handler hears of it, nothing is thrown.
    // First, while no finished thread has left a stack behind for the next one to reuse.
    void aThreadThatCannotStartIsReportedAsAFailure()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's own mappings need the address space this test takes away");
#endif
        QObject receiver;
        Heard heard;
        const auto [done, failed] = Recorder(heard, receiver);
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_AS, &saved) == 0);
        // No room left for a thread's stack.
        rlimit tight = saved;
        tight.rlim_cur = VirtualSize();
        QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
        bool threw = false;
        try {
            RunInBackground(
                &receiver, [](std::stop_token) { return 1; }, done, failed);
        } catch (...) {
            threw = true;
        }
        QVERIFY(setrlimit(RLIMIT_AS, &saved) == 0);
        QVERIFY(!threw);
        QVERIFY(QTest::qWaitFor([&] { return heard.failure.has_value(); }));
        QVERIFY(heard.notStarted && !heard.result && heard.onReceiverThread);
    }

    void resultAndFailureReachTheReceiversThread()
    {
        QObject receiver;
        Heard heard;
        const auto [done, failed] = Recorder(heard, receiver);
        QThread* const window = QThread::currentThread();
        RunInBackground(
            &receiver, [window](std::stop_token) { return QThread::currentThread() == window ? -1 : 42; }, done,
            failed);
        QVERIFY(QTest::qWaitFor([&] { return heard.result.has_value(); }));
        QCOMPARE(*heard.result, 42);  // the work ran off the window thread
        QVERIFY(heard.onReceiverThread);

        Heard failure;
        const auto [done2, failed2] = Recorder(failure, receiver);
        RunInBackground(
            &receiver, [](std::stop_token) -> int { throw std::runtime_error("aria2 went away"); }, done2, failed2);
        QVERIFY(QTest::qWaitFor([&] { return failure.failure.has_value(); }));
        QCOMPARE(*failure.failure, std::string("aria2 went away"));
        QVERIFY(!failure.result && failure.onReceiverThread);
    }

    void aGoneReceiverHearsNothingAndStopsTheWork()
    {
        Heard heard;
        ThreadEnd end;
        Gate gate;
        auto receiver = std::make_unique<QObject>();
        const auto [done, failed] = Recorder(heard, *receiver);
        RunInBackground(
            receiver.get(),
            [&gate, token = end.token()](std::stop_token stop) { return gate.waitOrStop(stop) ? 1 : 0; }, done, failed);
        receiver.reset();  // the work, still blocked, is asked to stop
        end.wait();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!heard.result && !heard.failure);
    }

    void aCancelledWorkDeliversNothing()
    {
        QObject receiver;
        Heard heard;
        const auto [done, failed] = Recorder(heard, receiver);
        {
            ThreadEnd end;
            Gate gate;
            std::stop_source stop = RunInBackground(
                &receiver, [&gate, token = end.token()](std::stop_token stop) { return gate.waitOrStop(stop) ? 1 : 0; },
                done, failed);
            stop.request_stop();  // the blocked work ends at once
            end.wait();
        }
        {
            // Cancelled after its result was queued, before the window thread got to it.
            ThreadEnd end;
            std::stop_source stop = RunInBackground(
                &receiver, [token = end.token()](std::stop_token) { return 8; }, done, failed);
            end.wait();
            stop.request_stop();
        }
        QCoreApplication::sendPostedEvents();
        QVERIFY(!heard.result && !heard.failure);
    }

    void reportsComeInOrderBeforeTheResultAndACancelSilencesThem()
    {
        QObject receiver;
        Heard heard;
        const auto [done, failed] = Recorder(heard, receiver);
        std::vector<int> reports;
        RunInBackgroundReporting(
            &receiver,
            [](std::stop_token, const auto& report) {
                for (int i = 0; i < 100; ++i) {
                    report(i);
                }
                return 100;
            },
            [&reports, &heard](int value) { reports.push_back(heard.result ? -1 : value); }, done, failed);
        QVERIFY(QTest::qWaitFor([&] { return heard.result.has_value(); }));
        std::vector<int> expected(100);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(reports, expected);

        // Cancelled after its reports were queued, before the window thread got to them.
        Heard cancelled;
        const auto [done2, failed2] = Recorder(cancelled, receiver);
        reports.clear();
        {
            ThreadEnd end;
            std::stop_source stop = RunInBackgroundReporting(
                &receiver,
                [token = end.token()](std::stop_token, const auto& report) {
                    report(1);
                    return 2;
                },
                [&reports](int value) { reports.push_back(value); }, done2, failed2);
            end.wait();
            stop.request_stop();
        }
        QCoreApplication::sendPostedEvents();
        QVERIFY(reports.empty() && !cancelled.result && !cancelled.failure);
    }

private:
    static rlim_t VirtualSize()
    {
        FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        rlim_t kib = 0;
        while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
            unsigned long value = 0;
            if (std::sscanf(line, "VmSize: %lu kB", &value) == 1) {
                kib = value;
            }
        }
        if (status != nullptr) {
            std::fclose(status);
        }
        return kib * 1024;
    }
};

QTEST_MAIN(BackgroundWorkTest)
#include "BackgroundWorkTest.moc"
