#pragma once

#include "app/AppPhase.h"
#include "ui/kit/HoverButton.h"

#include <QDateTime>
#include <QKeyCombination>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// The dark capsule at the head of the transcripts toolbar: a pulsing dot, what a click does
// now ("Start recording", "Stop recording", "Cancel") and the key caps of the dictation
// shortcut. Its look follows the phase it is given; a click runs the toggle it was given.
class ShortcutHeroPill : public HoverButton {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int pillHeight = 30;
    static const QColor hoverFill; // #2A2A2A

    ShortcutHeroPill(std::function<void()> toggle, Clock clock, QWidget* parent = nullptr);

    void setPhase(const AppPhase& phase);
    const AppPhase& phase() const { return m_phase; }
    void setCaps(const QStringList& caps);
    const QStringList& caps() const { return m_caps; }

    QString labelText() const;
    QColor backgroundColor() const;
    double pillOpacity() const;
    // Whether the dot is being redrawn on its timer (only while the pill is shown).
    bool isPulsing() const { return m_pulse.isActive(); }

    // The caps of a shortcut: its modifiers, then the key with its glyph where it has one;
    // "Ctrl" "." without a shortcut.
    static QStringList capsFor(const std::optional<QKeyCombination>& shortcut);
    // "↩" for "Return", "⎋" for "Esc", "↑" for "Up", ...; other names unchanged.
    static QString prettyKeyName(const QString& name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshLook();

    Clock m_clock;
    AppPhase m_phase;
    QStringList m_caps;
    QTimer m_pulse;
};
