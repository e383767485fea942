#pragma once

#include <QObject>

#include <functional>

class KeyMonitor;

// Escape watched without taking the key: a monitor of every application's keys (the key still
// reaches the application it was meant for) and a filter of this application's own key events
// (which swallows the key when it cancelled something). Installed once, never removed.
// GUI thread only.
class EscCancelMonitors : public QObject {
    Q_OBJECT
public:
    // Runs on Escape; true when it cancelled something.
    using OnEscape = std::function<bool()>;

    explicit EscCancelMonitors(OnEscape onEscape, QObject* parent = nullptr);

    // Makes the key monitor (a child of this object) and starts both monitors; a second call
    // does nothing.
    using MakeKeyMonitor = std::function<KeyMonitor*(QObject* parent)>;
    void install(const MakeKeyMonitor& makeKeyMonitor);
    bool isInstalled() const { return m_globalMonitor != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OnEscape m_onEscape;
    KeyMonitor* m_globalMonitor = nullptr;
};
