#pragma once

#include <QString>

#include <optional>

// An error of the Murvane service client. Every kind has a fixed English message; `server`
// adds the message the service sent, `decoding` and `network` their detail.
class MRVAPIError {
public:
    enum class Kind {
        server,          // a reply status outside 200..299 (or status 0 raised by callers)
        decoding,        // a 2xx reply whose body does not have the expected shape
        network,         // the transfer failed (no connection, time-out, unreadable upload file)
        unauthorized,    // a 401 the one refresh did not cure, or no token to send
        invalidResponse, // the reply is not an HTTP response
        cancelled,       // the caller cancelled the call
    };

    static MRVAPIError server(int status, std::optional<QString> body);
    static MRVAPIError decoding(const QString& detail);
    // `decoding` with "body=" and the body's snippet (300 characters, or "<binary>").
    static MRVAPIError undecodableBody(const QByteArray& body);
    static MRVAPIError network(const QString& description);
    static MRVAPIError unauthorized();
    static MRVAPIError invalidResponse();
    static MRVAPIError cancelled();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] const std::optional<QString>& body() const { return m_body; }
    [[nodiscard]] const QString& detail() const { return m_detail; }

    // The text shown to the user.
    [[nodiscard]] QString message() const;
    // The error as a log may show it: for a reply, its kind, status and size, never its text
    // (which can be made from the user's data); the message otherwise.
    [[nodiscard]] QString logText() const;

    // The message to show from an error reply's body: a "message" (or "error.message", or a
    // string "error") of a JSON object, else the trimmed text cut to 120 characters.
    static std::optional<QString> cleanServerMessage(const QString& body);

    bool operator==(const MRVAPIError&) const = default;

private:
    explicit MRVAPIError(Kind kind)
        : m_kind(kind) {}

    Kind m_kind;
    int m_status = 0;
    std::optional<QString> m_body;
    QString m_detail;
    std::optional<qsizetype> m_bodySize; // of an undecodable reply
};
