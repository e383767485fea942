/*
 * Carries a page's decoded formats together with the paging values received beside them, which are
 * kept as sent and not compared with the list.
 */
#pragma once

#include "service/V2Prompt.h"

#include <QJsonValue>
#include <QList>

#include <optional>

// One page of a format list ("prompt/list", "prompt/custom").
struct V2PromptListPayload {
    QList<V2Prompt> prompts;
    qint64 total = 0;
    qint64 page = 0;
    qint64 limit = 0;
    bool hasMore = false;

    static std::optional<V2PromptListPayload> fromJson(const QJsonValue& value);
    bool operator==(const V2PromptListPayload&) const = default;
};
