#pragma once

// Helpers for tests that run against the X server of scripts/test (Xvfb): a window manager
// for _NET_ACTIVE_WINDOW, a text window in another process, and xdotool.

#include "platform/KeyMonitor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace X11TestSession {

// Runs xdotool and waits for it; true when it succeeded.
inline bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Presses keys with xdotool and waits until a key monitor of its own saw `key` (the last of
// them) go down: the server has then reported the keys to every client that watches keys, and
// one more pass of the event loop lets this process's other monitors handle them. For checking
// that a key changed nothing.
inline bool pressWitnessed(const QString& keys, Qt::Key key) {
    const std::unique_ptr<KeyMonitor> witness(KeyMonitor::create());
    QSignalSpy pressed(witness.get(), &KeyMonitor::keyPressed);
    if (!witness->start() || !xdotool({QStringLiteral("key"), keys}))
        return false;
    const bool seen = QTest::qWaitFor(
        [&] {
            return std::any_of(pressed.cbegin(), pressed.cend(),
                               [&](const QList<QVariant>& press) { return press[0] == int(key); });
        },
        10000);
    QCoreApplication::processEvents();
    return seen;
}

inline QString xdotoolOutput(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A property of the root window as xprop prints it ("NAME = 1234", "NAME: window id # ..."),
// or nothing when it is not set.
inline QString rootProperty(const QString& name) {
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("-notype"), name});
    process.waitForFinished(10000);
    const QString line = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return line.endsWith(QLatin1String("not found.")) ||
                   line.contains(QLatin1String("no such atom"))
               ? QString()
               : line;
}

// Moves the real pointer to the middle of the widget (a QWidget) and clicks there.
template <typename Widget> bool clickOn(const Widget* widget) {
    if (!widget)
        return false;
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    // Waiting for a move to where the pointer already is would wait for ever.
    if (QCursor::pos() != centre &&
        !xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                  QString::number(centre.x()), QString::number(centre.y())}))
        return false;
    return xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// openbox for the length of a test; it sets _NET_ACTIVE_WINDOW as windows take the focus.
// It replaces a window manager still left on the display (one whose test was killed by a
// timeout), so that one failure does not fail every X test after it.
class WindowManager {
public:
    WindowManager() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("openbox"),
                        {QStringLiteral("--sm-disable"), QStringLiteral("--replace")});
        m_process.waitForStarted(10000);
        // It has taken over the screen once it names itself on the root window and, the last
        // step of its start, lists the windows it manages there.
        const QString pid = QStringLiteral(" = %1").arg(m_process.processId());
        m_running = QTest::qWaitFor(
            [&] {
                return rootProperty(QStringLiteral("_OPENBOX_PID")).endsWith(pid) &&
                       !rootProperty(QStringLiteral("_NET_CLIENT_LIST")).isEmpty();
            },
            10000);
    }
    ~WindowManager() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Started and managing the screen.
    bool isRunning() const { return m_running && m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    bool m_running = false;
};

// The text window of tests/support/TestTextWindow.cpp, in a process of its own.
class TextWindow {
public:
    TextWindow(const QString& program, const QStringList& arguments,
               const QString& initialText = {})
        : m_initialText(initialText) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setProcessEnvironment([] {
            auto environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            return environment;
        }());
        m_process.start(program, arguments);
    }
    ~TextWindow() {
        // What the window prints while it closes reaches no onLine() handler.
        QObject::disconnect(&m_process, &QProcess::readyReadStandardOutput, nullptr, nullptr);
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Waits until the window shows and has the keyboard focus.
    bool waitUntilFocused(const QString& title) {
        if (!waitForLine(QStringLiteral("ready")))
            return false;
        return QTest::qWaitFor(
            [&] {
                const QString window =
                    xdotoolOutput({QStringLiteral("search"), QStringLiteral("--name"), title});
                if (window.isEmpty())
                    return false;
                m_window = window.section(QLatin1Char('\n'), 0, 0);
                xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
                return xdotoolOutput({QStringLiteral("getwindowfocus")}) == m_window ||
                       xdotoolOutput({QStringLiteral("getactivewindow")}) == m_window;
            },
            10000);
    }

    QString windowId() const { return m_window; }

    // Waits for a line that starts with the prefix, among the lines printed from line number
    // `from` on; returns the rest of the last such line.
    std::optional<QString> waitForLineStartingWith(const QString& prefix, int timeoutMs = 5000,
                                                   qsizetype from = 0) {
        QElapsedTimer timer;
        timer.start();
        do {
            QCoreApplication::processEvents(); // we may own the clipboard it asks for
            m_process.waitForReadyRead(50);
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
            for (qsizetype i = m_lines.size() - 1; i >= from; --i) {
                if (m_lines[i].startsWith(prefix))
                    return m_lines[i].mid(prefix.size());
            }
        } while (timer.elapsed() < timeoutMs);
        return std::nullopt;
    }

    bool waitForLine(const QString& line) {
        return waitForLineStartingWith(line, 10000).has_value();
    }

    // The text the field shows now (after waiting for the given text up to the time-out).
    QString fieldText(const QString& expected, int timeoutMs = 3000) {
        QElapsedTimer timer;
        timer.start();
        QString last;
        do {
            last = waitForLineStartingWith(QStringLiteral("text:"), 100).value_or(m_initialText);
        } while (last != expected && timer.elapsed() < timeoutMs);
        return last;
    }

    // Asks the window what the clipboard holds, as another application sees it: its text and
    // the size of its image ("WxH", "0x0" without one).
    std::pair<QString, QString> clipboardAsSeen() {
        const qsizetype mark = m_lines.size();
        m_process.write("clipboard\n");
        const auto image = waitForLineStartingWith(QStringLiteral("clipboard-image:"), 10000, mark);
        const auto text = waitForLineStartingWith(QStringLiteral("clipboard-text:"), 0, mark);
        return {text.value_or(QStringLiteral("<none>")), image.value_or(QStringLiteral("<none>"))};
    }

    // Makes the window's process the owner of the clipboard, with a text and a 9x4 image.
    bool ownClipboard() {
        const qsizetype mark = m_lines.size();
        m_process.write("own-clipboard\n");
        return waitForLineStartingWith(QStringLiteral("owned"), 10000, mark).has_value();
    }

    QStringList lines() const { return m_lines; }

    // Calls the handler with every line the window prints from now on, as the event loop reads
    // it: for waiting on the window without blocking the loop that answers its clipboard
    // requests.
    void onLine(std::function<void(const QString&)> handler) {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this, handler = std::move(handler)] {
                             while (m_process.canReadLine()) {
                                 m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
                                 handler(m_lines.constLast());
                             }
                         });
    }

private:
    QProcess m_process;
    QString m_window;
    QStringList m_lines;
    QString m_initialText;
};

} // namespace X11TestSession
