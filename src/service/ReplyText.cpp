/*
 * Turns reply bodies into text for error messages and logs. The plain forms decode the bytes
 * strictly as UTF-8 and then cut on character boundaries, falling back to a placeholder for other
 * bytes. The structural form parses the body as JSON and walks it recursively through the shapeOf
 * overloads, replacing values by type and size unless the member name is on a short allow list.
 * The functions share no mutable state, so they can be called in any order.
 */
#include "service/ReplyText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace ReplyText {

namespace {

constexpr qsizetype SnippetLength = 300;
constexpr qsizetype PreviewLength = 4000;

// Members whose values say nothing about the user or their text: ids, states, counts, flags
// and times. Every other value is logged as its type and size only.
const QSet<QString>& harmlessMembers() {
    static const QSet<QString> names{
        QStringLiteral("_id"),        QStringLiteral("id"),
        QStringLiteral("noteId"),     QStringLiteral("promptId"),
        QStringLiteral("categoryId"), QStringLiteral("catId"),
        QStringLiteral("status"),     QStringLiteral("transcriptStatus"),
        QStringLiteral("s"),          QStringLiteral("total"),
        QStringLiteral("page"),       QStringLiteral("limit"),
        QStringLiteral("count"),      QStringLiteral("hasMore"),
        QStringLiteral("createdAt"),  QStringLiteral("updatedAt"),
        QStringLiteral("expiresAt"),
    };
    return names;
}

// A harmless value is shown only when it is a number, a flag or a short string.
constexpr qsizetype HarmlessStringLength = 64;

// Declared ahead because the object and array overloads below call this one for their contents,
// while it dispatches back to them.
QString shapeOf(const QJsonValue& value);

// A harmless scalar as JSON text (a string quoted and escaped).
QString scalarText(const QJsonValue& value) {
    // The scalar is wrapped in an array so that the JSON writer does the quoting and escaping; the
    // outer brackets are then cut off. The string n1 is written as ["n1"] and leaves "n1".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString shapeOf(const QJsonObject& object) {
    QStringList members;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        // Both the name and the value must qualify. A "status" of 80 characters is logged as
        // string(80), and a "total" that holds an object is described member by member like any
        // other.
        const bool shown = harmlessMembers().contains(it.key()) &&
                           (value.isDouble() || value.isBool() || value.isNull() ||
                            (value.isString() && value.toString().size() <= HarmlessStringLength));
        // Both arguments go into one arg() call, so a "%2" inside a member name is not taken for a
        // placeholder.
        members << QStringLiteral("\"%1\":%2")
                       .arg(it.key(), shown ? scalarText(value) : shapeOf(value));
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString shapeOf(const QJsonArray& array) {
    if (array.isEmpty())
        return QStringLiteral("[]");
    // The first element stands for the whole array: [{"a":1},{"b":2}] gives [2 × {"a":number}], so
    // differences in later elements do not show.
    return QStringLiteral("[%1 × %2]").arg(array.size()).arg(shapeOf(array.first()));
}

QString shapeOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Object:
        return shapeOf(value.toObject());
    case QJsonValue::Array:
        return shapeOf(value.toArray());
    case QJsonValue::String:
        return QStringLiteral("string(%1)").arg(value.toString().size());
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

} // namespace

std::optional<QString> utf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held back for a further call. The decoding runs on conversion to QString, so
    // hasError() is meaningful only after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0, so each step ends one character and an empty text counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstCharacters(const QString& text, qsizetype count) {
    // A character takes at least one UTF-16 unit, so a text with no more units than `count` cannot
    // need cutting and skips the boundary search.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        // Remembers the last real boundary, so a text that runs out early is returned whole: 200
        // emoji of two units each pass the size test for 300, yet end here at 400.
        end = next;
    }
    return text.left(end);
}

QString snippet(const QByteArray& body) {
    const std::optional<QString> text = utf8(body);
    return text ? firstCharacters(*text, SnippetLength) : QStringLiteral("<binary>");
}

QString preview(const QByteArray& body) {
    const std::optional<QString> text = utf8(body);
    if (!text)
        return QStringLiteral("<binary %1 bytes>").arg(body.size());
    QString flat = *text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString head = firstCharacters(flat, PreviewLength);
    // The head is a prefix of the text, so equal sizes mean that nothing was cut and no total is
    // needed.
    if (head.size() == flat.size())
        return flat;
    return head + QStringLiteral("…(%1 chars total)").arg(characterCount(flat));
}

QByteArray shape(const QByteArray& body) {
    // A parse failure gives a null document, which is neither object nor array and so reaches the
    // size-only text at the end.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return shapeOf(document.object()).toUtf8();
    if (document.isArray())
        return shapeOf(document.array()).toUtf8();
    return QStringLiteral("<%1 bytes, not JSON>").arg(body.size()).toUtf8();
}

} // namespace ReplyText
