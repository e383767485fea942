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

const QSet<QString>& redactedMembers() {
    static const QSet<QString> names{
        QStringLiteral("token"),  QStringLiteral("refreshToken"), QStringLiteral("accessToken"),
        QStringLiteral("email"),  QStringLiteral("transcript"),   QStringLiteral("text"),
        QStringLiteral("result"),
    };
    return names;
}

QJsonValue redactValue(const QJsonValue& value);

QJsonObject redactObject(const QJsonObject& object) {
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (redactedMembers().contains(it.key()))
            out.insert(it.key(), QStringLiteral("<redacted>"));
        else
            out.insert(it.key(), redactValue(it.value()));
    }
    return out;
}

QJsonValue redactValue(const QJsonValue& value) {
    if (value.isObject())
        return redactObject(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(redactValue(element));
        return out;
    }
    return value;
}

} // namespace

std::optional<QString> utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstCharacters(const QString& text, qsizetype count) {
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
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
    if (head.size() == flat.size())
        return flat;
    return head + QStringLiteral("…(%1 chars total)").arg(characterCount(flat));
}

QByteArray redacted(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return QJsonDocument(redactObject(document.object())).toJson(QJsonDocument::Compact);
    if (document.isArray())
        return QJsonDocument(redactValue(document.array()).toArray())
            .toJson(QJsonDocument::Compact);
    return QStringLiteral("<%1 bytes, not JSON>").arg(body.size()).toUtf8();
}

} // namespace ReplyText
