#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Text forms of reply bodies for errors and the client's log. Character counts are counts of
// user-perceived characters (grapheme clusters).
namespace ReplyText {

// The bytes as UTF-8 text, or nothing when they are not valid UTF-8.
std::optional<QString> utf8(const QByteArray& bytes);

qsizetype characterCount(const QString& text);

// The first `count` characters of the text.
QString firstCharacters(const QString& text, qsizetype count);

// The first 300 characters of the body, or "<binary>" when it is not UTF-8.
QString snippet(const QByteArray& body);

// The body for the log: line feeds as spaces, cut after 4000 characters with the total
// appended; "<binary N bytes>" when it is not UTF-8.
QString preview(const QByteArray& body);

// The shape of a JSON body for the debug log: its members with each value's type and size
// (`{"d":{"_id":"n1","transcript":string(42),"prompts":[3 × {…}]}}`). Only the values of a few
// harmless members (ids, states, counts, times), when short scalars, are shown as they are.
// A body that is not a JSON object or array is replaced whole by its size.
QByteArray shape(const QByteArray& body);

} // namespace ReplyText
