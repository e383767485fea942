#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcMRVAPI)

// The service client's log. Lines go to the category "com.murvane.mac.MRVAPI" at info level
// and to standard output after "[MRVAPI] "; they never hold a token, an e-mail address or a
// body. Bodies go to the debug level only, as their shape (`ReplyText::shape`).
namespace APILog {

void line(const QString& text);

// "<prefix> body=<preview of the body's shape>" at debug level.
void body(const QString& prefix, const QByteArray& body);

// A reply that did not decode: a warning naming it, its shape at debug level.
void decodeFailure(const QString& logName, const QByteArray& body);

} // namespace APILog
