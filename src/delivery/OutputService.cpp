/*
 * Delivers text through the clipboard with an optional paste keystroke, and reads a selection by
 * sending a copy keystroke or, for some terminals, from PRIMARY. Both are coroutines that wait for
 * the shortcut keys to come up before they send anything, and both pick the keystroke from the
 * window in front. deliver() leaves its text on the clipboard, while captureSelection() borrows
 * the clipboard and restores it. The objects passed by reference must outlive the returned task,
 * which still uses them after its waits.
 */
#include "delivery/OutputService.h"

#include "core/PreciseSleep.h"
#include "delivery/ClipboardSnapshot.h"
#include "delivery/TerminalKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>

#include <chrono>

Q_LOGGING_CATEGORY(lcOutput, "com.murvane.mac.Output")

using namespace std::chrono_literals;

namespace {

constexpr QKeyCombination kPaste(Qt::ControlModifier, Qt::Key_V);
constexpr QKeyCombination kCopy(Qt::ControlModifier, Qt::Key_C);

const char* logName(OutputMode mode) {
    return mode == OutputMode::pasteAtCursor ? "pasteAtCursor" : "clipboardOnly";
}

// Empty both for no window and for one that TerminalKeys has no keys for, so callers then use
// Ctrl+V or Ctrl+C.
std::optional<TerminalKeys::Keys> terminalKeysOf(const std::optional<FrontWindowInfo>& window) {
    return window ? TerminalKeys::of(*window) : std::nullopt;
}

} // namespace

namespace OutputService {

QCoro::Task<DeliveryOutcome> deliver(QString text, OutputMode mode, KeySynthesizer& keys,
                                     HotkeyGrabber& shortcuts, FrontWindow& front) {
    // Trimming serves only this test; the text goes to the clipboard with its outer whitespace.
    if (text.trimmed().isEmpty())
        co_return OutputServiceError::empty;

    // Set before the steps that can fail, so each exit below leaves the text there for a manual
    // paste.
    QGuiApplication::clipboard()->setText(text);
    qCInfo(lcOutput, "Pasteboard set with %lld chars; mode=%s", static_cast<long long>(text.size()),
           logName(mode));
    if (mode == OutputMode::clipboardOnly) {
        qCInfo(lcOutput, "Mode=clipboardOnly, returning without paste.");
        co_return OutputDeliveryResult{OutputDeliveryResult::Kind::copiedToClipboard, {}};
    }

    const bool available = keys.isAvailable();
    qCInfo(lcOutput, "Mode=pasteAtCursor; keystrokes available=%d", available);
    if (available) {
        QCoro::Task<bool> waiting = shortcuts.untilShortcutKeysUp(shortcutReleaseBound);
        const bool keysUp = co_await waiting;
        if (!keysUp) {
            qCWarning(lcOutput, "Shortcut key still held — the text stays on the clipboard, "
                                "unpasted.");
            co_return OutputDeliveryResult{OutputDeliveryResult::Kind::copiedToClipboard, {}};
        }
        // Asked after the wait, because another window may have come to the front meanwhile and
        // the keystroke has to suit the one that receives it.
        const std::optional<TerminalKeys::Keys> terminal = terminalKeysOf(front.active());
        const QKeyCombination paste = terminal ? terminal->paste : kPaste;
        // Such a terminal pastes from PRIMARY, so the text has to be there as well as on the
        // clipboard.
        if (terminal && terminal->pastesPrimary)
            QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        QCoro::Task<> settling = PreciseSleep::sleepFor(pasteDelay);
        co_await settling;
        if (keys.send(paste)) {
            qCInfo(lcOutput, "Posted %s via XTest.",
                   qUtf8Printable(QKeySequence(paste).toString(QKeySequence::PortableText)));
            co_return OutputDeliveryResult{OutputDeliveryResult::Kind::pastedAtCursor, {}};
        }
    }
    // Reached when keystrokes are unavailable and also when send() returned false.
    qCWarning(lcOutput, "Paste keystroke unavailable — falling back to clipboard.");
    co_return OutputDeliveryResult::accessibilityFallback();
}

QCoro::Task<SelectionCaptureResult> captureSelection(KeySynthesizer& keys,
                                                     ClipboardChangeCounter& counter,
                                                     HotkeyGrabber& shortcuts, FrontWindow& front) {
    const bool available = keys.isAvailable();
    qCInfo(lcOutput, "captureSelection: keystrokes available=%d", available);
    if (!available)
        co_return SelectionCaptureResult{SelectionCaptureResult::Kind::accessibilityNotTrusted, {}};

    const std::optional<FrontWindowInfo> window = front.active();
    const std::optional<TerminalKeys::Keys> terminal = terminalKeysOf(window);
    // A terminal is found only when there is a window, so window can be dereferenced here. This
    // branch leaves the clipboard alone and therefore needs no snapshot, wait or restore.
    if (terminal && !terminal->copy) {
        const QString selected = window->ownsPrimarySelection
                                     ? QGuiApplication::clipboard()->text(QClipboard::Selection)
                                     : QString();
        if (selected.trimmed().isEmpty()) {
            qCInfo(lcOutput, "captureSelection: a terminal without a selection in PRIMARY — no "
                             "copy keystroke.");
            co_return SelectionCaptureResult{SelectionCaptureResult::Kind::nothingSelected, {}};
        }
        qCInfo(lcOutput, "captureSelection: read %lld chars from the terminal's selection.",
               static_cast<long long>(selected.size()));
        co_return SelectionCaptureResult{SelectionCaptureResult::Kind::captured, selected};
    }
    const QKeyCombination copy = terminal ? *terminal->copy : kCopy;

    QCoro::Task<bool> waiting = shortcuts.untilShortcutKeysUp(shortcutReleaseBound);
    const bool keysUp = co_await waiting;
    if (!keysUp) {
        qCWarning(lcOutput, "captureSelection: shortcut key still held — no copy keystroke.");
        co_return SelectionCaptureResult{SelectionCaptureResult::Kind::nothingSelected, {}};
    }
    // Taken before clear(), after which there would be nothing left to put back.
    const ClipboardSnapshot previous = ClipboardSnapshot::take();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Read after clear(), so that the check below looks for a later change: with a baseline of 7,
    // a count of 8 means the text is read, while a count still at 7 gives an empty string.
    const int baseline = counter.changeCount();
    // A failed send only skips the log line; the wait and the restore still follow.
    if (keys.send(copy))
        qCInfo(lcOutput, "Posted %s via XTest.",
               qUtf8Printable(QKeySequence(copy).toString(QKeySequence::PortableText)));
    QCoro::Task<> answering = PreciseSleep::sleepFor(150ms);
    co_await answering;

    const QString copied = counter.changeCount() != baseline ? clipboard->text() : QString();
    // Runs after the copied text was read, which it would replace, and before the emptiness test,
    // so both outcomes give the earlier clipboard back.
    previous.restore();
    if (copied.trimmed().isEmpty()) {
        qCInfo(lcOutput, "captureSelection: nothing new on pasteboard — treating as empty "
                         "selection.");
        co_return SelectionCaptureResult{SelectionCaptureResult::Kind::nothingSelected, {}};
    }
    qCInfo(lcOutput, "captureSelection: captured %lld chars.",
           static_cast<long long>(copied.size()));
    co_return SelectionCaptureResult{SelectionCaptureResult::Kind::captured, copied};
}

} // namespace OutputService
