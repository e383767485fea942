/*
 * Watches for one paste after a delivery and reports the application that was in front. arm()
 * stores the recording, the callback and the clipboard count, then starts the key monitor and the
 * poll timer. A paste key seen by handleKeyDown() or a changed count seen by checkPasteboard()
 * ends the wait through disarm(). The armed recording ID doubles as the state flag: both handlers
 * return at once while it is empty.
 */
#include "delivery/PasteListener.h"

#include "delivery/DeliveryCapture.h"
#include "delivery/TerminalKeys.h"
#include "platform/ClipboardChangeCounter.h"
#include "platform/FrontWindow.h"
#include "platform/KeyMonitor.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPasteListener, "com.murvane.mac.PasteListener")

PasteListener::PasteListener(KeyMonitor* monitor, ClipboardChangeCounter& counter,
                             FrontWindow& front, Snapshot snapshotFrontmost, QObject* parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_counter(counter)
    , m_front(front)
    , m_snapshotFrontmost(std::move(snapshotFrontmost))
    , m_pollTimer(new QTimer(this)) {
    m_monitor->setParent(this);
    connect(m_monitor, &KeyMonitor::keyPressed, this, &PasteListener::handleKeyDown);
    // A clipboard change is acted on at the next tick, so up to about 250 ms after it happened.
    m_pollTimer->setInterval(250);
    connect(m_pollTimer, &QTimer::timeout, this, &PasteListener::checkPasteboard);
}

PasteListener& PasteListener::shared() {
    // Owned by the application object through its parent, so it must not be used once that is
    // destroyed.
    static auto* listener = new PasteListener(
        KeyMonitor::create(), ClipboardChangeCounter::shared(), FrontWindow::system(),
        [] { return DeliveryCapture::snapshotFrontmost(); }, QGuiApplication::instance());
    return *listener;
}

void PasteListener::arm(const QUuid& recordingID, SetDeliveredTo setDeliveredTo,
                        int baselineChangeCount) {
    // Has to come before the fields are set, because disarm() clears them.
    disarm(QStringLiteral("replaced by new arm"));
    m_armedRecordingID = recordingID;
    m_setDeliveredTo = std::move(setDeliveredTo);
    m_baselineChangeCount = baselineChangeCount;
    if (!m_monitor->start())
        qCInfo(lcPasteListener, "no key monitor; waiting on clipboard changes alone");
    m_pollTimer->start();
    qCInfo(lcPasteListener, "armed for recordingID=%s baseline=%d",
           qPrintable(recordingID.toString(QUuid::WithoutBraces)), baselineChangeCount);
}

void PasteListener::disarm(const QString& reason) {
    if (!m_armedRecordingID)
        return;
    m_monitor->stop();
    m_pollTimer->stop();
    // Copied for the log line, since the reset below empties the optional.
    const QUuid recordingID = *m_armedRecordingID;
    m_armedRecordingID.reset();
    m_setDeliveredTo = nullptr;
    m_baselineChangeCount = 0;
    qCInfo(lcPasteListener, "disarmed (%s) recordingID=%s", qPrintable(reason),
           qPrintable(recordingID.toString(QUuid::WithoutBraces)));
}

void PasteListener::handleKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!m_armedRecordingID || !isPaste(key, modifiers))
        return;
    const auto destination = m_snapshotFrontmost();
    // An unresolved front window or our own application ends the wait as well, without a callback,
    // so a later paste elsewhere is not recorded.
    if (!destination ||
        destination->bundleID == QString::fromUtf16(DeliveryCapture::kOwnBundleID)) {
        qCInfo(lcPasteListener,
               "Ctrl+V detected but frontmost was MRV or unresolvable — ignoring.");
        disarm(QStringLiteral("self-paste filtered"));
        return;
    }
    // Both are copied out before disarm() clears them. Disarming ahead of the callback also lets
    // the callback arm() a new wait that is not torn down when it returns.
    const QUuid recordingID = *m_armedRecordingID;
    const SetDeliveredTo setDeliveredTo = m_setDeliveredTo;
    qCInfo(lcPasteListener, "Ctrl+V detected → setDeliveredTo bundleID=%s name=%s",
           qPrintable(destination->bundleID), qPrintable(destination->appName));
    disarm(QStringLiteral("paste captured"));
    if (setDeliveredTo)
        setDeliveredTo(recordingID, *destination);
}

bool PasteListener::isPaste(int key, Qt::KeyboardModifiers modifiers) const {
    // Ctrl is tested as one bit, so Ctrl+Shift+V passes too. Shift+Insert is compared exactly, so
    // Ctrl+Shift+Insert does not.
    if (key == Qt::Key_V)
        return modifiers & Qt::ControlModifier;
    if (key != Qt::Key_Insert || modifiers != Qt::ShiftModifier)
        return false;
    const std::optional<FrontWindowInfo> window = m_front.active();
    // With no known front window a terminal cannot be ruled out, so the key is not counted.
    return window && !TerminalKeys::of(*window);
}

void PasteListener::checkPasteboard() {
    if (!m_armedRecordingID)
        return;
    const int current = m_counter.changeCount();
    if (current == m_baselineChangeCount)
        return;
    qCInfo(lcPasteListener, "pasteboard changed externally (changeCount %d → %d) — disarming",
           m_baselineChangeCount, current);
    disarm(QStringLiteral("pasteboard overwritten"));
}
