// What both start-up programs report, measured the same way: when the window was first painted and how much
// memory (PSS) the process holds once it shows what it is meant to show.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

namespace startup_bench {

inline long long RealtimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Proportional set size of this process in KiB, from the kernel's summary of its mappings.
inline long PssKiB()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(1 << 16, '\n');
    }
    return -1;
}

// Watches the top-level window for its first paint. The mark is taken once the event loop comes back from that
// paint, so the whole first frame (children included) is drawn and flushed. Then it waits until ready() holds,
// prints "painted_ns N pss_kib N" and quits.
class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(QWidget& window, std::function<bool()> ready) : window_(window), ready_(std::move(ready))
    {
        window_.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && paintedNs_ == 0) {
            paintedNs_ = -1;
            QMetaObject::invokeMethod(
                this, [this] { markPainted(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void markPainted()
    {
        paintedNs_ = RealtimeNs();
        waitUntilReady();
    }

    void waitUntilReady()
    {
        if (!ready_()) {
            QMetaObject::invokeMethod(
                this, [this] { waitUntilReady(); }, Qt::QueuedConnection);
            return;
        }
        QCoreApplication::processEvents();  // the repaint the last update asked for
        std::printf("painted_ns %lld pss_kib %ld\n", paintedNs_, PssKiB());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QWidget& window_;
    std::function<bool()> ready_;
    long long paintedNs_ = 0;
};

}  // namespace startup_bench
