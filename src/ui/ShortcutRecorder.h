#pragma once

#include "app/HotkeyName.h"

#include <QPushButton>

class GlobalShortcuts;

// The recorder control of one named shortcut: shows the stored shortcut ("Ctrl+."), and when
// clicked records the next key combination and stores it under the name at once. While
// recording, Escape cancels and Backspace or Delete removes the shortcut; the global shortcuts
// are suspended so that pressing one records it instead of running it. It looks like the
// settings window's plain button; while recording its border turns dark.
class ShortcutRecorder : public QPushButton {
    Q_OBJECT
public:
    ShortcutRecorder(HotkeyName name, GlobalShortcuts& shortcuts, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return m_recording; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void startRecording();
    void stopRecording();
    void refresh();

    HotkeyName m_name;
    GlobalShortcuts& m_shortcuts;
    bool m_recording = false;
};
