// Holds the requests a fixture server receives in waves, to show how many a client has open at once.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quenlix::test {

// Call pass() from the server's handler. A request waits until `wave` requests have arrived for its wave
// (or `patience` ran out), so a client that opens `wave` requests at once has all of them open together,
// and one that opens more shows a peak above `wave`.
class ConcurrencyGate {
public:
    explicit ConcurrencyGate(std::size_t wave, std::chrono::milliseconds patience = std::chrono::seconds(2))
        : wave_(wave),
          patience_(patience)
    {
    }

    void pass()
    {
        std::unique_lock lock(mutex_);
        const std::size_t waveEnd = (arrived_ / wave_ + 1) * wave_;
        ++arrived_;
        peak_ = std::max(peak_, ++open_);
        changed_.notify_all();
        changed_.wait_for(lock, patience_, [&] { return arrived_ >= waveEnd; });
        --open_;
    }

    std::size_t peak() const
    {
        std::lock_guard lock(mutex_);
        return peak_;
    }

private:
    const std::size_t wave_;
    const std::chrono::milliseconds patience_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t arrived_ = 0;
    std::size_t open_ = 0;
    std::size_t peak_ = 0;
};

}  // namespace quenlix::test
