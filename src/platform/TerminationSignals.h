#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a session's logout, a service manager), SIGHUP (the terminal or session went away)
// and SIGINT (Ctrl+C in a terminal) as a Qt signal on the thread that made the object, so the
// application can quit as its Quit command does: stores write what they hold, a recording in
// progress is finished. The handler only writes the signal's number into a socket pair (the one
// thing safe to do there). Each signal is caught once: a second one of the same kind ends the
// process at once, as if it had no handler. One object per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place (false when the socket pair could not be made).
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};
