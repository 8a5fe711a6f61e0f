// Work off the window thread, its outcome back on it: RunInBackground runs work on a thread of its own and hands
// its result, or what it threw, to a receiver on the window thread. Nothing is handed over once the receiver is
// gone or the work was cancelled; the receiver going also cancels the work.
#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <stop_token>
#include <utility>

namespace quenlix {

// What the failure handler gets when no thread could be had for the work.
class WorkNotStarted : public std::runtime_error {
public:
    WorkNotStarted() : std::runtime_error("no thread could be started for the work") {}
};

namespace background {

// Where a work's outcome goes: the receiver, while it lives and the work is not cancelled.
class Delivery : public std::enable_shared_from_this<Delivery> {
public:
    // Watches receiver: once it is destroyed, nothing more is delivered and the work is asked to stop.
    static std::shared_ptr<Delivery> To(QObject* receiver);

    void setStop(std::stop_source stop);
    // Queues deliver to the receiver's thread; it runs there unless the receiver went or the work was
    // cancelled meanwhile. Callable from any thread.
    void post(std::function<void()> deliver);

private:
    bool liveLocked() const;
    void receiverGone();

    std::mutex mutex_;
    QObject* receiver_ = nullptr;  // null once destroyed
    std::stop_source stop_{std::nostopstate};
};

// Starts body on a detached thread of its own; the returned source asks it to stop. Throws std::system_error
// when no thread can be had.
std::stop_source StartThread(std::function<void(std::stop_token)> body);

}  // namespace background

// work(std::stop_token) -> R runs on a thread of its own; then done(R) or failed(std::exception_ptr) runs on
// receiver's thread. failed gets WorkNotStarted when no thread could be had: RunInBackground itself never
// throws for that, so it may be called from a slot. The returned source cancels the work; a cancelled work
// delivers nothing. Copies of done and failed may be destroyed on the work's thread: they should hold plain
// values.
template <class Work, class Done, class Failed>
std::stop_source RunInBackground(QObject* receiver, Work work, Done done, Failed failed)
{
    const std::shared_ptr<background::Delivery> delivery = background::Delivery::To(receiver);
    try {
        std::stop_source stop =
            background::StartThread([delivery, work = std::move(work), done, failed](std::stop_token token) mutable {
                try {
                    auto result = work(std::move(token));
                    delivery->post([done, result = std::move(result)]() mutable { done(std::move(result)); });
                } catch (...) {
                    delivery->post([failed, error = std::current_exception()] { failed(error); });
                }
            });
        delivery->setStop(stop);
        return stop;
    } catch (const std::system_error&) {
        delivery->post([failed] { failed(std::make_exception_ptr(WorkNotStarted())); });
        return {};
    }
}

// As RunInBackground, and the work also reports as it goes: work(std::stop_token, report) may call report(P)
// any number of times, from its own thread; each P reaches progress(P) on receiver's thread, in the order
// reported and before done. Reports stop with the receiver or a cancel, as the outcome does.
template <class Work, class Progress, class Done, class Failed>
std::stop_source RunInBackgroundReporting(QObject* receiver, Work work, Progress progress, Done done, Failed failed)
{
    const std::shared_ptr<background::Delivery> delivery = background::Delivery::To(receiver);
    const auto report = [delivery, progress](auto value) {
        delivery->post([progress, value = std::move(value)]() mutable { progress(std::move(value)); });
    };
    std::stop_source stop = RunInBackground(
        receiver,
        [work = std::move(work), report](std::stop_token token) mutable { return work(std::move(token), report); },
        std::move(done), std::move(failed));
    delivery->setStop(stop);  // a cancel silences the reports too
    return stop;
}

}  // namespace quenlix
