/*
 * Checks how a UserProfile is built from the service's user record and how it is written to and
 * read from cached JSON. fromMe takes a parsed V2Me and a base address, and toJson and fromJson
 * form the cache round trip. Most cases concern fallbacks: which picture field wins, when an empty
 * string counts as missing, and which fields may be absent. Everything works on text in memory,
 * with no request sent.
 */
#include "account/UserProfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QUrl Base(QStringLiteral("http://127.0.0.1:9/v2"));

// The parse result is dereferenced directly, so the JSON passed in has to be a record that
// V2Me::fromJson accepts.
V2Me me(const char* json) {
    return *V2Me::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

class TestUserProfile : public QObject {
    Q_OBJECT
private slots:
    void pictureFromMe_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("avatar");
        // The picture address comes from the base and the user id, not from the value of pic: "u
        // 1" turns into u%201, and "p.png" appears nowhere in the result.
        QTest::newRow("empty socialPic, pic: built from the base")
            << QByteArray(R"({"_id":"u 1","socialPic":"","pic":"p.png"})")
            << QVariant("http://127.0.0.1:9/v2/user/avatar/u%201");
        QTest::newRow("socialPic wins")
            << QByteArray("{\"_id\":\"u\",\"socialPic\":\"https://s/a\",\"pic\":\"p\"}")
            << QVariant("https://s/a");
        // An invalid QVariant means that no avatar is expected.
        QTest::newRow("neither") << QByteArray(R"({"_id":"u"})") << QVariant();
        QTest::newRow("both empty")
            << QByteArray(R"({"_id":"u","socialPic":"","pic":""})") << QVariant();
    }

    void pictureFromMe() {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, avatar);
        const UserProfile profile = UserProfile::fromMe(me(json.constData()), Base);
        // Presence is compared first, so the optional is dereferenced only when it holds a value.
        QCOMPARE(profile.avatarURL.has_value(), avatar.isValid());
        if (avatar.isValid())
            QCOMPARE(*profile.avatarURL, avatar.toString());
    }

    void missingNameAndEmailAreEmpty() {
        // A null name and an absent email are treated alike: both become empty strings, not
        // errors.
        const UserProfile profile = UserProfile::fromMe(me(R"({"_id":"u","name":null})"), Base);
        QCOMPARE(profile.name, QString());
        QCOMPARE(profile.email, QString());
        QVERIFY(!profile.defaultPromptID);
        QVERIFY(!profile.refineTranscript);
    }

    void aProfileSurvivesTheCache() {
        const UserProfile profile =
            UserProfile::fromMe(me(R"({"_id":"u","name":"Ann","email":"a@b.c","pic":"x",)"
                                   R"("defaultPrompt":{"_id":"p1"},"refineTranscript":true})"),
                                Base);
        // The nested defaultPrompt object is flattened to its id.
        QCOMPARE(profile.defaultPromptID, QStringLiteral("p1"));
        const auto decoded = UserProfile::fromJson(profile.toJson());
        QVERIFY(decoded);
        QCOMPARE(*decoded, profile);
        const UserProfile bare = UserProfile::fromMe(me(R"({"_id":"u"})"), Base);
        const QJsonObject written = QJsonDocument::fromJson(bare.toJson()).object();
        // Unset optionals are left out of the cache, and so is refineTranscript when false;
        // reading it back gives an equal profile all the same. QJsonObject returns its keys
        // sorted, hence the alphabetical list.
        QCOMPARE(written.keys(), (QStringList{"_id", "email", "name"}));
        QCOMPARE(*UserProfile::fromJson(bare.toJson()), bare);
    }

    void cachedJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("avatar");
        QTest::addColumn<QVariant>("defaultPrompt");
        const QVariant none;
        // Cached JSON may carry the picture under either key; pic is tried first, and avatarURL is
        // used when pic is empty, as the next row shows.
        QTest::newRow("pic before avatarURL")
            << QByteArray(R"({"_id":"u","pic":"a","avatarURL":"b"})") << true << QVariant("a")
            << none;
        QTest::newRow("empty pic skipped") << QByteArray(R"({"_id":"u","pic":"","avatarURL":"b"})")
                                           << true << QVariant("b") << none;
        QTest::newRow("no name") << QByteArray(R"({"_id":"u"})") << true << none << none;
        // Only _id identifies a cached profile; without it the whole text is rejected.
        QTest::newRow("id instead of _id") << QByteArray(R"({"id":"u"})") << false << none << none;
        QTest::newRow("not an object") << QByteArray("[1]") << false << none << none;
        // An empty nested id is passed over in favour of defaultPromptId, here "y".
        QTest::newRow("empty nested id falls back")
            << QByteArray(R"({"_id":"u","defaultPrompt":{"_id":""},"defaultPromptId":"y"})") << true
            << none << QVariant("y");
        // This QVariant is valid, unlike none, so the test expects defaultPromptID to be set and
        // to hold an empty string.
        QTest::newRow("empty defaultPromptId stays empty")
            << QByteArray(R"({"_id":"u","defaultPromptId":""})") << true << none
            << QVariant(QString(""));
    }

    void cachedJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QVariant, avatar);
        QFETCH(QVariant, defaultPrompt);
        const auto profile = UserProfile::fromJson(json);
        QCOMPARE(profile.has_value(), ok);
        if (!ok)
            return;
        // No row supplies a name, so each accepted one must yield an empty name instead of
        // failing.
        QCOMPARE(profile->name, QString());
        QCOMPARE(profile->avatarURL.has_value(), avatar.isValid());
        if (avatar.isValid())
            QCOMPARE(*profile->avatarURL, avatar.toString());
        QCOMPARE(profile->defaultPromptID.has_value(), defaultPrompt.isValid());
        if (defaultPrompt.isValid())
            QCOMPARE(*profile->defaultPromptID, defaultPrompt.toString());
    }
};

QTEST_GUILESS_MAIN(TestUserProfile)
#include "tst_UserProfile.moc"
