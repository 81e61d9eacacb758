// Linux twin of the termination-signal watch (see TerminationSignals.h): the handler only
// writes the signal number into a pipe (async-signal-safe); a socket notifier on the pipe's
// read end hands it to the UI thread's event loop.
#include "window/TerminationSignals.h"

#include "base/Logger.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Quillmere {

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int signo) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe means a close is already on its way.
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool WatchTerminationSignals(std::function<void(int)> onSignal) {
    if (signalPipe[0] >= 0) return true;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogError("Cannot watch termination signals: pipe: %s", std::strerror(errno));
        return false;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [callback = std::move(onSignal)] {
                         unsigned char byte = 0;
                         while (read(signalPipe[0], &byte, 1) == 1) {
                             if (callback) callback(byte);
                         }
                     });
    bool ok = true;
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(signo, &action, nullptr) != 0) {
            LogError("Cannot watch signal %d: %s", signo, std::strerror(errno));
            ok = false;
        }
    }
    return ok;
}

} // namespace Quillmere
