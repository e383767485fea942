/*
 * Runs one callback for Escape along two paths: the key monitor started in install queues it for a
 * later turn of the event loop and ignores its answer, while the application-wide event filter
 * calls it directly and lets the answer decide whether the key goes further.
 */
#include "app/EscCancelMonitors.h"

#include "platform/KeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEscMonitors, "com.murvane.mac.EscCancelMonitors")

EscCancelMonitors::EscCancelMonitors(OnEscape onEscape, QObject* parent)
    : QObject(parent)
    , m_onEscape(std::move(onEscape)) {}

void EscCancelMonitors::install(const MakeKeyMonitor& makeKeyMonitor) {
    if (m_globalMonitor)
        return;
    m_globalMonitor = makeKeyMonitor(this);
    connect(m_globalMonitor, &KeyMonitor::keyPressed, this, [this](int key) {
        if (key != Qt::Key_Escape)
            return;
        // Decided after the key has gone on to its application, on the next turn of the loop.
        QMetaObject::invokeMethod(
            this, [this] { m_onEscape(); }, Qt::QueuedConnection);
    });
    if (!m_globalMonitor->start())
        qCWarning(lcEscMonitors, "Escape monitor unavailable in this session.");
    QCoreApplication::instance()->installEventFilter(this);
}

bool EscCancelMonitors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The callback stands last in the condition, so it runs only for a fresh Escape press and
        // not for the repeats of a held key.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && m_onEscape())
            return true;
    }
    return QObject::eventFilter(watched, event);
}
