/*
 * Records one key combination and hands it to GlobalShortcuts under the button's name. A click
 * flips between idle and recording; while recording, keyPressEvent takes the keys and waits,
 * cancels, clears or stores. Recording ends through stopRecording or the destructor, so
 * setSuspended(true) is matched by setSuspended(false). The text and tooltip are read back from
 * GlobalShortcuts by refresh, so no copy of the shortcut is kept here.
 */
#include "ui/ShortcutRecorder.h"

#include "app/GlobalShortcuts.h"
#include "ui/MRVDesign.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/MRVButton.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kRecorderPadding = 14;
constexpr int leastWidth = 140;

// A modifier pressed on the way to a combination arrives as a key event of its own and must not
// end the recording.
bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// A global shortcut needs Ctrl, Alt or Meta, except on the function keys, so that typing
// never triggers one.
bool isUsableAlone(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(HotkeyName name, GlobalShortcuts& shortcuts, QWidget* parent)
    : QPushButton(parent)
    , m_name(std::move(name))
    , m_shortcuts(shortcuts) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(MRVDesign::gabarito(12, MRVDesign::Weight::semibold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Shortcut"));
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_recording)
            stopRecording();
        else
            startRecording();
    });
    connect(&m_shortcuts, &GlobalShortcuts::shortcutChanged, this, [this](const QString& name) {
        if (name == m_name.name)
            refresh();
    });
    // The second argument is ignored: refresh asks registrationError and shows its message as the
    // tooltip.
    connect(&m_shortcuts, &GlobalShortcuts::registrationFailed, this,
            [this](const QString& name, const QString&) {
                if (name == m_name.name)
                    refresh();
            });
    refresh();
}

// Destroyed while recording, the button would otherwise leave the shortcuts suspended; m_shortcuts
// is a reference and must outlive it.
ShortcutRecorder::~ShortcutRecorder() {
    if (m_recording)
        m_shortcuts.setSuspended(false);
}

void ShortcutRecorder::startRecording() {
    m_recording = true;
    m_shortcuts.setSuspended(true);
    // Keys arrive only with the focus, and losing it ends the recording.
    setFocus(Qt::OtherFocusReason);
    refresh();
}

void ShortcutRecorder::stopRecording() {
    // focusOutEvent also calls this when idle, which must not touch the suspension.
    if (!m_recording)
        return;
    m_recording = false;
    m_shortcuts.setSuspended(false);
    refresh();
}

void ShortcutRecorder::refresh() {
    if (m_recording) {
        setText(QStringLiteral("Press Shortcut"));
        setToolTip(QStringLiteral("Escape cancels, Backspace removes the shortcut."));
        updateGeometry();
        return;
    }
    const auto shortcut = m_shortcuts.shortcut(m_name);
    setText(shortcut ? HotkeyName::displayText(*shortcut) : QStringLiteral("Record Shortcut"));
    // The size policy is Fixed and sizeHint follows the text, so the layout has to ask again.
    updateGeometry();
    const auto error = m_shortcuts.registrationError(m_name);
    setToolTip(error ? message(*error) : QString());
}

QSize ShortcutRecorder::sizeHint() const {
    // A text 90.3 wide needs 118.3 and gets the least width of 140; one 120.4 wide needs 148.4 and
    // gets 149.
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    return {std::max(leastWidth, static_cast<int>(std::ceil(2 * kRecorderPadding + textWidth))),
            MRVButton::buttonHeight};
}

void ShortcutRecorder::paintEvent(QPaintEvent*) {
    const MRVButton::Colors look = MRVButton::colors(MRVButton::Style::normal, underMouse());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    QColor border = look.border;
    // Tested before the focus ring, because a recording button has the focus as well.
    if (m_recording)
        border = MRVDesign::ink;
    else if (FocusRing::visible(*this))
        border = MRVDesign::inkMute;
    painter.setBrush(m_recording ? MRVDesign::paper : look.fill);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const bool showsShortcut = !m_recording && m_shortcuts.shortcut(m_name).has_value();
    painter.setPen(showsShortcut ? look.text : MRVDesign::inkMute);
    painter.drawText(QRectF(rect()).adjusted(kRecorderPadding, 0, -kRecorderPadding, 0),
                     Qt::AlignCenter, text());
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!m_recording) {
        QPushButton::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // Drops flags such as the keypad's, which would make a plain Delete fail the NoModifier test.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() &
        (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    event->accept();
    if (isModifierKey(key) || key == 0 || key == Qt::Key_unknown)
        return;
    // Only a bare Escape cancels; Ctrl+Escape goes on and is stored.
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        stopRecording();
        m_shortcuts.setShortcut(m_name, std::nullopt);
        return;
    }
    const bool hasCommandModifier =
        modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Shift alone is not enough: Shift+A keeps listening, while Ctrl+A and Shift+F5 are stored.
    if (!hasCommandModifier && !isUsableAlone(key))
        return; // keep listening
    // Recording ends first, so that a refresh caused by the change shows the stored shortcut and
    // not the prompt.
    stopRecording();
    m_shortcuts.setShortcut(m_name, QKeyCombination(modifiers, Qt::Key(key)));
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    stopRecording();
    QPushButton::focusOutEvent(event);
}
