#pragma once

#include "core/DeliveryDestination.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class ClipboardChangeCounter;
class FrontWindow;
class KeyMonitor;
class QTimer;

// After a clipboard-only delivery, waits for the user's own paste in another application and
// records that application as where the text went. A paste is Ctrl+V (other modifiers may be
// held: terminals paste with Ctrl+Shift+V), or Shift+Insert outside terminals (in a terminal it
// pastes the PRIMARY selection, not the delivered text). Any other change of the clipboard ends the
// wait, since a later paste would no longer be the delivered text. Main thread only.
class PasteListener : public QObject {
    Q_OBJECT
public:
    // Records the destination of a recording; the caller decides what happens when its store
    // is gone by then.
    using SetDeliveredTo = std::function<void(const QUuid&, const DeliveryDestination&)>;
    using Snapshot = std::function<std::optional<DeliveryDestination>()>;

    // Takes ownership of the monitor.
    PasteListener(KeyMonitor* monitor, ClipboardChangeCounter& counter, FrontWindow& front,
                  Snapshot snapshotFrontmost, QObject* parent = nullptr);

    // The process's listener, on the desktop session. Needs a QGuiApplication.
    static PasteListener& shared();

    // Waits for the paste of the given recording; a wait already running ends first ("replaced
    // by new arm"). The baseline is the clipboard change count read right after the delivery.
    void arm(const QUuid& recordingID, SetDeliveredTo setDeliveredTo, int baselineChangeCount);

    // Ends the wait; nothing happens (and nothing is logged) when not armed.
    void disarm(const QString& reason);

    std::optional<QUuid> armedRecordingID() const { return m_armedRecordingID; }

private:
    void handleKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool isPaste(int key, Qt::KeyboardModifiers modifiers) const;
    void checkPasteboard();

    KeyMonitor* m_monitor;
    ClipboardChangeCounter& m_counter;
    FrontWindow& m_front;
    Snapshot m_snapshotFrontmost;
    QTimer* m_pollTimer;
    std::optional<QUuid> m_armedRecordingID;
    SetDeliveredTo m_setDeliveredTo;
    int m_baselineChangeCount = 0;
};
