#pragma once

#include "delivery/OutputDeliveryResult.h"
#include "delivery/OutputMode.h"
#include "delivery/OutputServiceError.h"
#include "delivery/SelectionCaptureResult.h"
#include "platform/ClipboardChangeCounter.h"
#include "platform/FrontWindow.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeySynthesizer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <variant>

// Moves text between Murvane and the application in front: delivers a finished text on the
// clipboard (and pastes it at the cursor with a synthesized Ctrl+V), and captures the
// selection of the front application with a synthesized Ctrl+C. Applications keep owning the
// PRIMARY selection after the user deselects, so it is never read from them. Terminals get
// neither Ctrl+C nor Ctrl+V but keys of their own (TerminalKeys); those without a copy key are
// read through PRIMARY, their selection model. No keystroke is sent while a shortcut key is
// down: its grab would take it. Main thread only.
namespace OutputService {

using DeliveryOutcome = std::variant<OutputDeliveryResult, OutputServiceError>;

// How long the clipboard has to settle before the paste keystroke.
inline constexpr std::chrono::milliseconds pasteDelay{80};
// How long a keystroke waits for the shortcut key that started the run to come up. A finger
// lets go within a few hundred milliseconds; while a key is held longer, nothing is typed (its
// grab would take the keystroke, and ending the grab would let the key's repeats through).
inline constexpr std::chrono::milliseconds shortcutReleaseBound{2000};

// Puts the text on the clipboard and, in paste mode, pastes it pasteDelay later (and after the
// shortcut keys are up). A text of only whitespace is refused and the clipboard left alone. In
// every mode the text stays on the clipboard; when the paste cannot be sent the result says so
// (accessibilityFallback), and a shortcut key held past shortcutReleaseBound leaves the text
// only copied (copiedToClipboard).
QCoro::Task<DeliveryOutcome> deliver(QString text, OutputMode mode,
                                     KeySynthesizer& keys = KeySynthesizer::system(),
                                     HotkeyGrabber& shortcuts = HotkeyGrabber::system(),
                                     FrontWindow& front = FrontWindow::system());

// Reads the front application's selection. Through a copy keystroke, the whole earlier
// clipboard (every format it held) is put back after, and the application has 150 ms to
// answer the copy; a shortcut key held past shortcutReleaseBound finds nothing selected.
QCoro::Task<SelectionCaptureResult>
captureSelection(KeySynthesizer& keys = KeySynthesizer::system(),
                 ClipboardChangeCounter& counter = ClipboardChangeCounter::shared(),
                 HotkeyGrabber& shortcuts = HotkeyGrabber::system(),
                 FrontWindow& front = FrontWindow::system());

} // namespace OutputService
