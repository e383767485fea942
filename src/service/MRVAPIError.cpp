/*
 * Builds the service client's errors and turns them into text. The factories fill just the members
 * their kind uses, and message() and logText() switch on the kind to choose the wording. A server
 * error keeps the reply's text as given; cleanServerMessage() picks the readable part when
 * message() is called, while logText() puts the size of a reply in place of its text.
 */
#include "service/MRVAPIError.h"

#include "service/ReplyText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qsizetype MessageLimit = 120;
constexpr qsizetype MessageCut = 117;

std::optional<QString> nonEmptyString(const QJsonValue& value) {
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

} // namespace

MRVAPIError MRVAPIError::server(int status, std::optional<QString> body) {
    MRVAPIError error(Kind::server);
    error.m_status = status;
    error.m_body = std::move(body);
    return error;
}

MRVAPIError MRVAPIError::decoding(const QString& detail) {
    MRVAPIError error(Kind::decoding);
    error.m_detail = detail;
    return error;
}

// The snippet becomes part of the detail and so of message(). The size is kept beside it so that
// logText() can describe the reply without quoting it.
MRVAPIError MRVAPIError::undecodableBody(const QByteArray& body) {
    MRVAPIError error = decoding(QStringLiteral("body=") + ReplyText::snippet(body));
    error.m_bodySize = body.size();
    return error;
}

MRVAPIError MRVAPIError::network(const QString& description) {
    MRVAPIError error(Kind::network);
    error.m_detail = description;
    return error;
}

MRVAPIError MRVAPIError::unauthorized() {
    return MRVAPIError(Kind::unauthorized);
}

MRVAPIError MRVAPIError::invalidResponse() {
    return MRVAPIError(Kind::invalidResponse);
}

MRVAPIError MRVAPIError::cancelled() {
    MRVAPIError error(Kind::cancelled);
    error.m_detail = QStringLiteral("cancelled");
    return error;
}

QString MRVAPIError::message() const {
    switch (m_kind) {
    case Kind::server: {
        // With status 500, the body {"message":"Busy"} gives "Murvane: Busy (HTTP 500)". No body,
        // or one of white space alone, gives "Murvane returned HTTP 500."
        const std::optional<QString> text = m_body ? cleanServerMessage(*m_body) : std::nullopt;
        if (text)
            return QStringLiteral("Murvane: ") + *text + QStringLiteral(" (HTTP ") +
                   QString::number(m_status) + QLatin1Char(')');
        return QStringLiteral("Murvane returned HTTP %1.").arg(m_status);
    }
    case Kind::decoding:
        return QStringLiteral("Couldn't read the Murvane response (%1).").arg(m_detail);
    case Kind::network:
    case Kind::cancelled:
        return QStringLiteral("Couldn't reach Murvane: %1").arg(m_detail);
    case Kind::unauthorized:
        return QStringLiteral("Your sign-in expired. Please sign in again.");
    case Kind::invalidResponse:
        return QStringLiteral("Murvane returned an unexpected response.");
    }
    return {};
}

QString MRVAPIError::logText() const {
    switch (m_kind) {
    case Kind::server:
        // Leaving the switch here logs message() in full, as there is no reply whose text has to
        // be kept out.
        if (m_status == 0) // raised by a caller, not a reply
            break;
        if (!m_body)
            return QStringLiteral("server HTTP %1").arg(m_status);
        return QStringLiteral("server HTTP %1, reply of %2 bytes")
            .arg(m_status)
            .arg(m_body->toUtf8().size());
    case Kind::decoding:
        // The size is set by undecodableBody() alone; a decoding error made from a detail logs its
        // message instead.
        if (m_bodySize)
            return QStringLiteral("undecodable reply of %1 bytes").arg(*m_bodySize);
        break;
    case Kind::network:
    case Kind::unauthorized:
    case Kind::invalidResponse:
    case Kind::cancelled:
        break;
    }
    return message();
}

std::optional<QString> MRVAPIError::cleanServerMessage(const QString& body) {
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        if (auto message = nonEmptyString(object.value(QStringLiteral("message"))))
            return message;
        const QJsonValue error = object.value(QStringLiteral("error"));
        // toObject() of a string is an empty object, so {"error":"Busy"} finds nothing here and is
        // caught by the next test, while {"error":{"message":"Busy"}} ends here.
        if (auto message = nonEmptyString(error.toObject().value(QStringLiteral("message"))))
            return message;
        if (auto message = nonEmptyString(error))
            return message;
    }
    // Reached by plain text and by JSON without a usable message. A text of 120 characters is
    // returned whole; one of 121 becomes its first 117 and an ellipsis.
    if (ReplyText::characterCount(trimmed) > MessageLimit)
        return ReplyText::firstCharacters(trimmed, MessageCut) + QStringLiteral("…");
    return trimmed;
}
