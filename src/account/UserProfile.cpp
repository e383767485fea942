/*
 * Builds a profile from a service reply or from JSON bytes, and writes it as JSON. What toJson
 * writes, fromJson reads back; fromJson also accepts other keys for the picture and a nested
 * object for the default prompt.
 */
#include "account/UserProfile.h"

#include "service/MRVEndpoints.h"
#include "service/WireJson.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool nonEmpty(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

} // namespace

UserProfile UserProfile::fromMe(const V2Me& me, const QUrl& apiBase) {
    UserProfile profile;
    profile.id = me.id;
    profile.name = me.name.value_or(QString());
    profile.email = me.email.value_or(QString());
    // A social picture is used as the address it is. A non-empty `pic` only tells that a picture
    // exists: the address is then built from the user's id, so id "42" gives "user/avatar/42"
    // below the API base.
    if (nonEmpty(me.socialPic))
        profile.avatarURL = me.socialPic;
    else if (nonEmpty(me.pic))
        profile.avatarURL =
            MRVEndpoints::appendingPath(apiBase, QStringLiteral("user/avatar/") + me.id)
                .toString(QUrl::FullyEncoded);
    if (me.defaultPrompt)
        profile.defaultPromptID = me.defaultPrompt->id;
    profile.refineTranscript = me.refineTranscript;
    return profile;
}

QByteArray UserProfile::toJson() const {
    QJsonObject object{{QStringLiteral("_id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("email"), email}};
    if (avatarURL)
        object.insert(QStringLiteral("avatarURL"), *avatarURL);
    if (defaultPromptID)
        object.insert(QStringLiteral("defaultPromptId"), *defaultPromptID);
    if (refineTranscript)
        object.insert(QStringLiteral("refineTranscript"), *refineTranscript);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<UserProfile> UserProfile::fromJson(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto id = WireJson::requiredString(object, QStringLiteral("_id"));
    if (!id)
        return std::nullopt;
    UserProfile profile;
    profile.id = *id;
    profile.name = WireJson::lenientString(object, QStringLiteral("name")).value_or(QString());
    profile.email = WireJson::lenientString(object, QStringLiteral("email")).value_or(QString());
    // The first non-empty string wins, so the order of the keys is their priority; "avatarURL",
    // the key toJson writes, comes last.
    for (const char* key : {"socialPic", "pic", "profilePic", "profilePicture", "avatarURL"}) {
        const auto picture = WireJson::lenientString(object, QString::fromLatin1(key));
        if (nonEmpty(picture)) {
            profile.avatarURL = picture;
            break;
        }
    }
    // When "defaultPrompt" is missing or not an object, toObject() gives an empty object, and the
    // flat key written by toJson is tried instead.
    const auto nested = WireJson::lenientString(
        object.value(QStringLiteral("defaultPrompt")).toObject(), QStringLiteral("_id"));
    if (nonEmpty(nested))
        profile.defaultPromptID = nested;
    else
        profile.defaultPromptID =
            WireJson::lenientString(object, QStringLiteral("defaultPromptId"));
    // Anything but a JSON boolean leaves the field unset, which keeps "not given" apart from
    // false.
    const QJsonValue refine = object.value(QStringLiteral("refineTranscript"));
    if (refine.isBool())
        profile.refineTranscript = refine.toBool();
    return profile;
}
