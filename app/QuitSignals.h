// SIGTERM (the desktop session's logout), SIGINT and SIGHUP end Quenlix the way closing its window does. The
// handler only writes the signal's number into a pipe; a socket notifier on the window thread reads it, so no
// Qt call ever runs inside a signal handler.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace quenlix {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers. Call it first thing: a signal that comes before the notifier exists waits in the
    // pipe. Throws std::system_error when the pipe or a handler cannot be set up.
    static void InstallHandlers();

    // Watches the pipe; needs the application object. Emits received for each signal, on the window thread.
    explicit QuitSignals(QObject* parent = nullptr);

signals:
    void received(int signalNumber);

private:
    QSocketNotifier* notifier_;
};

}  // namespace quenlix
