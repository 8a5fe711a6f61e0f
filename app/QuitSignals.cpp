/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal through a pipe: the handler writes one byte
 * per signal, and a QSocketNotifier on the read end drains the pipe and emits received once for
 * each byte.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace quenlix {

namespace {

int signalPipe[2] = {-1, -1};

void OnQuitSignal(int signalNumber)
{
    // write may change errno, so it is put back for the code the signal interrupted.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to quit; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void QuitSignals::InstallHandlers()
{
    // A second call, as the constructor makes after main has already called it, keeps the existing
    // pipe and handlers.
    if (signalPipe[0] != -1) {
        return;
    }
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "signal pipe");
    }
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(signalNumber, &action, nullptr) != 0) {
            throw std::system_error(errno, std::generic_category(), "signal handler");
        }
    }
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    InstallHandlers();
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // The read end is non-blocking, so once the pipe is empty read returns -1 and the loop
        // ends instead of blocking the window thread.
        while (read(signalPipe[0], &byte, 1) == 1) {
            emit received(byte);
        }
    });
}

}  // namespace quenlix
