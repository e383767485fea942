#pragma once

#include <QCoroTask>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

class QNetworkAccessManager;

// Asks the update feed whether a newer Murvane exists. The feed is a JSON object:
//   {"version": "1.4.0", "downloadURL": "https://…", "releaseNotes": "…"}
// Nothing is ever downloaded or run: a newer version is only shown with its download link.
class UpdateChecker {
public:
    enum class Error { network, invalidFeed };
    static QString message(Error error);

    struct Update {
        QVersionNumber version;
        QUrl downloadURL;
        QString releaseNotes;
    };

    struct Result {
        std::optional<Update> update; // set when the feed names a newer version
        std::optional<Error> error;
    };

    UpdateChecker(QNetworkAccessManager& network, QUrl feed, QVersionNumber currentVersion);

    QCoro::Task<Result> check();

    // The feed's reply, read; exposed for tests of bad feeds.
    static Result evaluate(const QByteArray& body, const QVersionNumber& currentVersion);

private:
    QNetworkAccessManager& m_network;
    QUrl m_feed;
    QVersionNumber m_currentVersion;
};

Q_DECLARE_METATYPE(UpdateChecker::Result)
