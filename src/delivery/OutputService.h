#pragma once

#include "delivery/OutputDeliveryResult.h"
#include "delivery/OutputMode.h"
#include "delivery/OutputServiceError.h"
#include "delivery/SelectionCaptureResult.h"
#include "platform/ClipboardChangeCounter.h"
#include "platform/KeySynthesizer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <variant>

// Moves text between Murvane and the application in front: delivers a finished text on the
// clipboard (and pastes it at the cursor with a synthesized Ctrl+V), and captures the
// selection of the front application with a synthesized Ctrl+C. Main thread only.
namespace OutputService {

using DeliveryOutcome = std::variant<OutputDeliveryResult, OutputServiceError>;

// How long the clipboard has to settle before the paste keystroke.
inline constexpr std::chrono::milliseconds pasteDelay{80};

// Puts the text on the clipboard and, in paste mode, pastes it pasteDelay later. A text of only
// whitespace is refused and the clipboard left alone. In every mode the text stays on the
// clipboard; when the paste cannot be sent the result says so (accessibilityFallback).
QCoro::Task<DeliveryOutcome> deliver(QString text, OutputMode mode,
                                     KeySynthesizer& keys = KeySynthesizer::system());

// Copies the front application's selection and puts the whole earlier clipboard back (every
// format it held). The application has 150 ms to answer the copy.
QCoro::Task<SelectionCaptureResult>
captureSelection(KeySynthesizer& keys = KeySynthesizer::system(),
                 ClipboardChangeCounter& counter = ClipboardChangeCounter::shared());

} // namespace OutputService
