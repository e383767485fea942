/*
 * Decodes the user object, failing only when the value is not an object or lacks its id; the other
 * fields are filled independently of one another.
 */
#include "service/V2Me.h"

#include "service/WireJson.h"

#include <QJsonObject>

namespace {

// An object without an id, or with a null one, gives a reference with no id, which differs from no
// reference at all. {"_id":7} matches no case and gives none, as does a missing member.
std::optional<V2Me::PromptRef> defaultPromptFrom(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonValue id = value.toObject().value(QStringLiteral("_id"));
        if (id.isUndefined() || id.isNull())
            return V2Me::PromptRef{};
        if (id.isString())
            return V2Me::PromptRef{id.toString()};
    }
    if (value.isString())
        return V2Me::PromptRef{value.toString()};
    return std::nullopt;
}

} // namespace

std::optional<V2Me> V2Me::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = WireJson::requiredString(object, QStringLiteral("_id"));
    if (!id)
        return std::nullopt;
    V2Me me;
    me.id = *id;
    me.name = WireJson::lenientString(object, QStringLiteral("name"));
    me.email = WireJson::lenientString(object, QStringLiteral("email"));
    me.socialPic = WireJson::lenientString(object, QStringLiteral("socialPic"));
    me.pic = WireJson::lenientString(object, QStringLiteral("pic"));
    const QJsonValue refine = object.value(QStringLiteral("refineTranscript"));
    // Only a JSON boolean counts; the string "true" leaves the field unset.
    if (refine.isBool())
        me.refineTranscript = refine.toBool();
    me.defaultPrompt = defaultPromptFrom(object.value(QStringLiteral("defaultPrompt")));
    return me;
}
