#pragma once

#include "stores/JsonValue.h"

#include <QJsonDocument>
#include <QJsonObject>

// The JSON object a store writes for one record, for tests that inspect or alter it.
template <typename Record> QJsonObject jsonOf(const Record& record) {
    JsonWriter writer;
    record.writeJson(writer);
    return QJsonDocument::fromJson(writer.text()).object();
}
