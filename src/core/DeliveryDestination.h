#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

// The application that received a transcript or a format result.
struct DeliveryDestination {
    QString bundleID; // desktop entry id, or "unknown.<pid>" when there is none
    QString appName;  // the application's name, or "Unknown"

    friend bool operator==(const DeliveryDestination&, const DeliveryDestination&) = default;

    // {"appName": ..., "bundleID": ...}
    QJsonObject toJson() const;
    // Both members are required and must be strings; others are ignored.
    static std::optional<DeliveryDestination> fromJson(const QJsonObject& object);
};

inline size_t qHash(const DeliveryDestination& destination, size_t seed = 0) {
    return qHashMulti(seed, destination.bundleID, destination.appName);
}
