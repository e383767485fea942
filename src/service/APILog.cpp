/*
 * Writes the service client's log through one Qt category, with plain lines also copied to
 * standard output; reply bodies are first reduced to their shape and stay at debug level.
 */
#include "service/APILog.h"

#include "service/ReplyText.h"

#include <cstdio>

// Bodies are logged at debug level, off unless a logging rule turns it on.
Q_LOGGING_CATEGORY(lcMRVAPI, "com.murvane.mac.MRVAPI", QtInfoMsg)

namespace APILog {

void line(const QString& text) {
    const QByteArray bytes = "[MRVAPI] " + text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Flushed at once, so the line shows up even when standard output is a buffered pipe.
    std::fflush(stdout);
    qCInfo(lcMRVAPI).noquote() << text;
}

void body(const QString& prefix, const QByteArray& body) {
    if (lcMRVAPI().isDebugEnabled())
        qCDebug(lcMRVAPI).noquote()
            << prefix + QStringLiteral(" body=") + ReplyText::preview(ReplyText::shape(body));
}

void decodeFailure(const QString& logName, const QByteArray& body) {
    // The warning holds just the name, because it is logged by default.
    qCWarning(lcMRVAPI).noquote() << logName + QStringLiteral(" decode failed");
    if (lcMRVAPI().isDebugEnabled())
        qCDebug(lcMRVAPI).noquote() << logName + QStringLiteral(" decode failed: body=") +
                                           ReplyText::snippet(ReplyText::shape(body));
}

} // namespace APILog
