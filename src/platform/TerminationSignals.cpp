/*
 * Carries termination signals from a signal handler into the Qt event loop. The handler writes the
 * signal's number to a socket pair, a notifier wakes on the other end, and readPending() emits it
 * as a Qt signal. The pair is process-wide, as a handler receives no object, so only one
 * TerminationSignals may exist at a time.
 */
#include "platform/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTerminationSignals, "com.murvane.mac.TerminationSignals")

namespace {

// [0] is read by the notifier, [1] written by the handler.
std::array<int, 2> terminationPipe{-1, -1};
constexpr std::array<int, 3> handledSignals{SIGTERM, SIGHUP, SIGINT};

void writeTerminationSignal(int signalNumber) {
    // The interrupted code may be about to check errno, so write() must not change it.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0,
                     terminationPipe.data()) != 0) {
        qCWarning(lcTerminationSignals) << "cannot catch termination signals";
        return;
    }
    m_notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    struct sigaction action {};
    action.sa_handler = writeTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND catches each signal once: a second SIGTERM takes the default action and ends
    // the process even if the event loop is stuck.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    // Default handling returns before the descriptors close, so that no handler writes to a closed
    // or reused one.
    for (const int signalNumber : handledSignals)
        ::signal(signalNumber, SIG_DFL);
    ::close(terminationPipe[0]);
    ::close(terminationPipe[1]);
    terminationPipe = {-1, -1};
}

void TerminationSignals::readPending() {
    unsigned char byte = 0;
    // The socket does not block, so the loop drains queued signals and stops when none is left.
    while (::read(terminationPipe[0], &byte, 1) == 1) {
        qCInfo(lcTerminationSignals) << "quitting on signal" << byte;
        emit terminationRequested(byte);
    }
}
