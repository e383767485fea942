#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A note that the service is still processing in the background.
struct V2BackgroundProcess {
    QString noteId;
    QString status;

    static std::optional<V2BackgroundProcess> fromJson(const QJsonValue& value);
    // An array of processes; one malformed entry fails the whole list.
    static std::optional<QList<V2BackgroundProcess>> listFromJson(const QJsonValue& value);
    bool operator==(const V2BackgroundProcess&) const = default;
};
