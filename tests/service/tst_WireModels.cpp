/*
 * Checks how JSON from the service becomes V2 values, and which malformed members make decoding
 * fail instead of leaving a field absent. The decoding tests turn JSON text into a QJsonValue with
 * json(), hand it to a fromJson or listFromJson and inspect the optional that comes back. A slot
 * ending in _data supplies rows to the slot of the same name, which runs once per row. The tests
 * share no state, so their order does not matter.
 */
#include "service/V2BackgroundProcess.h"
#include "service/V2Me.h"
#include "service/V2NoteDetail.h"
#include "service/V2Prompt.h"
#include "service/V2PromptCategory.h"
#include "service/V2PromptListPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Text that does not parse gives a null document, whose object() is empty. A typo in a test's JSON
// therefore reaches the decoder as {} and shows up as a failed decoding, not as a parse error.
QJsonValue json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

class TestWireModels : public QObject {
    Q_OBJECT
private slots:
    // The failing rows each break one member: a required one is missing or renamed, or one has the
    // wrong type.
    void promptDecoding_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("ok");
        QTest::newRow("required members only")
            << QByteArray(R"({"_id":"p","title":"T","isFavourite":false,"isCustom":true})") << true;
        QTest::newRow("all members, extra ignored")
            << QByteArray(R"({"_id":"p","title":"T","description":"d","info":"i","emoji":"🙂",)"
                          R"("isFavourite":true,"isCustom":false,"catId":"c","x":[1]})")
            << true;
        // An explicit null counts as a missing optional member. A wrong type does not: the emoji
        // row below fails although emoji may be left out.
        QTest::newRow("null description is absent")
            << QByteArray(R"({"_id":"p","title":"T","description":null,"isFavourite":false,)"
                          R"("isCustom":false})")
            << true;
        QTest::newRow("no isFavourite")
            << QByteArray(R"({"_id":"p","title":"T","isCustom":false})") << false;
        QTest::newRow("id instead of _id")
            << QByteArray(R"({"id":"p","title":"T","isFavourite":false,"isCustom":false})")
            << false;
        QTest::newRow("emoji a number")
            << QByteArray(R"({"_id":"p","title":"T","emoji":5,"isFavourite":false,)"
                          R"("isCustom":false})")
            << false;
        QTest::newRow("isCustom a string")
            << QByteArray(R"({"_id":"p","title":"T","isFavourite":false,"isCustom":"no"})")
            << false;
    }

    // Decodes the object alone, then splices it into a page to show that V2PromptListPayload
    // accepts it too. Rows that must fail stop after the first comparison;
    // oneBadFormatLosesItsPage covers a bad prompt inside a page.
    void promptDecoding() {
        QFETCH(QByteArray, object);
        QFETCH(bool, ok);
        const auto prompt = V2Prompt::fromJson(json(object.constData()));
        QCOMPARE(prompt.has_value(), ok);
        if (!ok)
            return;
        // A page holding it decodes too; a page holding a bad one fails whole.
        const QByteArray page =
            R"({"prompts":[)" + object + R"(],"total":1,"page":1,"limit":100,"hasMore":false})";
        QVERIFY(V2PromptListPayload::fromJson(json(page.constData())));
    }

    // The second prompt lacks isFavourite. No partial page holding only the first prompt comes
    // back; the optional itself is empty.
    void oneBadFormatLosesItsPage() {
        const auto page = V2PromptListPayload::fromJson(
            json(R"({"prompts":[{"_id":"a","title":"A","isFavourite":true,"isCustom":false},)"
                 R"({"_id":"b","title":"B","isCustom":false}],)"
                 R"("total":2,"page":1,"limit":100,"hasMore":false})"));
        QVERIFY(!page);
    }

    void emptyPageDecodes() {
        const auto page = V2PromptListPayload::fromJson(
            json(R"({"prompts":[],"total":0,"page":1,"limit":100,"hasMore":false})"));
        // An empty list is still a page, distinct from the empty optional that means failure.
        QVERIFY(page);
        QVERIFY(page->prompts.isEmpty());
        // total must be a whole number: 1.5 fails the page although its other members are good.
        QVERIFY(!V2PromptListPayload::fromJson(
            json(R"({"prompts":[],"total":1.5,"page":1,"limit":100,"hasMore":false})")));
    }

    // An invalid QVariant stands for an absent optional. QVariant("") is valid and holds an empty
    // string, so the table can tell absent from empty.
    void cardSubtitle_data() {
        QTest::addColumn<QVariant>("info");
        QTest::addColumn<QVariant>("description");
        QTest::addColumn<QVariant>("expected");
        const QVariant none;
        QTest::newRow("empty info, description") << QVariant("") << QVariant("d") << QVariant("d");
        QTest::newRow("info wins") << QVariant("i") << QVariant("d") << QVariant("i");
        // Nothing is trimmed: a single space is not empty, so it wins over the description.
        QTest::newRow("blank info counts") << QVariant(" ") << QVariant("d") << QVariant(" ");
        QTest::newRow("both absent") << none << none << none;
        QTest::newRow("both empty") << QVariant("") << QVariant("") << none;
    }

    void cardSubtitle() {
        QFETCH(QVariant, info);
        QFETCH(QVariant, description);
        QFETCH(QVariant, expected);
        V2Prompt prompt;
        // Only valid variants are assigned, so an absent column leaves the optional unset instead
        // of holding an empty string.
        if (info.isValid())
            prompt.info = info.toString();
        if (description.isValid())
            prompt.description = description.toString();
        const auto subtitle = prompt.cardSubtitle();
        // Presence is compared first, so that the subtitle is dereferenced only when there is one.
        QCOMPARE(subtitle.has_value(), expected.isValid());
        if (subtitle)
            QCOMPARE(*subtitle, expected.toString());
    }

    void promptsDifferingInOneFieldDiffer() {
        // The values are positional and follow the member order of V2Prompt, so this line must
        // change whenever that order does.
        V2Prompt a{"p", "T", std::nullopt, std::nullopt, std::nullopt, false, false, "c"};
        V2Prompt b = a;
        QCOMPARE(a, b);
        // Equal values must hash alike, or lookups in a QHash or QSet would miss them. Unequal
        // ones may collide, so no hashes are compared once b has changed.
        QCOMPARE(qHash(a), qHash(b));
        b.isFavourite = true;
        QVERIFY(a != b);
        V2Prompt c = a;
        c.description = QString();
        QVERIFY(a != c); // present-but-empty is not absent
    }

    // The first object leaves out emoji and still decodes, so emoji is optional. The second fails
    // because the text "3" is not converted to a number, the third for want of identifier.
    void categoryDecoding() {
        const auto category = V2PromptCategory::fromJson(
            json(R"({"_id":"c","title":"Writing","identifier":"writing","priority":3})"));
        QVERIFY(category);
        QCOMPARE(category->priority, 3);
        QVERIFY(!category->emoji);
        QVERIFY(!V2PromptCategory::fromJson(
            json(R"({"_id":"c","title":"W","identifier":"w","priority":"3"})")));
        QVERIFY(!V2PromptCategory::fromJson(json(R"({"_id":"c","title":"W","priority":3})")));
    }

    void noteTranscript_data() {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("transcript");
        // QCOMPARE treats a null and an empty QString as equal, so this row accepts either.
        QTest::newRow("no recordings")
            << QByteArray(R"({"transcriptStatus":"done","recordings":[]})") << QString();
        QTest::newRow("joined by spaces")
            << QByteArray(R"({"transcriptStatus":"done","recordings":[{"text":"one"},)"
                          R"({"text":"two"},{"text":"three"}]})")
            << "one two three";
        // The separator goes between neighbours even when one is empty: "one", space, nothing,
        // space, "three" gives two spaces in a row.
        QTest::newRow("empty text kept")
            << QByteArray(R"({"transcriptStatus":"done","recordings":[{"text":"one"},)"
                          R"({"text":""},{"text":"three"}]})")
            << "one  three";
    }

    void noteTranscript() {
        QFETCH(QByteArray, note);
        QFETCH(QString, transcript);
        const auto detail = V2NoteDetail::fromJson(json(note.constData()));
        QVERIFY(detail);
        QCOMPARE(detail->transcript(), transcript);
    }

    void backgroundProcesses() {
        QCOMPARE(V2BackgroundProcess::listFromJson(json("[]"))->size(), 0);
        const auto list = V2BackgroundProcess::listFromJson(
            json(R"([{"noteId":"a","status":"queued","extra":true}])"));
        QCOMPARE(*list, (QList<V2BackgroundProcess>{{"a", "queued"}}));
        // One entry with a null status fails the whole list, while the unknown member in the list
        // above does no harm.
        QVERIFY(!V2BackgroundProcess::listFromJson(json(R"([{"noteId":"a","status":null}])")));
    }

    // The defaultPromptId column tells three outcomes apart: an invalid variant means no
    // reference, a valid but empty string a reference without an id, and other text a reference
    // with that id.
    void meDecoding_data() {
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<QVariant>("defaultPromptId"); // invalid: no PromptRef
        QTest::addColumn<QVariant>("refine");
        const QVariant none;
        QTest::newRow("object default")
            << QByteArray(R"({"_id":"u","defaultPrompt":{"_id":"x"}})") << QVariant("x") << none;
        QTest::newRow("string default")
            << QByteArray(R"({"_id":"u","defaultPrompt":"x"})") << QVariant("x") << none;
        QTest::newRow("empty object: a ref without id")
            << QByteArray(R"({"_id":"u","defaultPrompt":{}})") << QVariant(QString()) << none;
        // An id of the wrong type loses the whole reference, while a missing id, as in the row
        // above, keeps it. The user decodes either way.
        QTest::newRow("numeric id: none")
            << QByteArray(R"({"_id":"u","defaultPrompt":{"_id":4}})") << none << none;
        QTest::newRow("array: none")
            << QByteArray(R"({"_id":"u","defaultPrompt":[1]})") << none << none;
        QTest::newRow("refine as string is none")
            << QByteArray(R"({"_id":"u","refineTranscript":"true"})") << none << none;
        QTest::newRow("refine false")
            << QByteArray(R"({"_id":"u","refineTranscript":false})") << none << QVariant(false);
    }

    void meDecoding() {
        QFETCH(QByteArray, me);
        QFETCH(QVariant, defaultPromptId);
        QFETCH(QVariant, refine);
        const auto decoded = V2Me::fromJson(json(me.constData()));
        QVERIFY(decoded);
        QCOMPARE(decoded->defaultPrompt.has_value(), defaultPromptId.isValid());
        if (decoded->defaultPrompt) {
            const QString expected = defaultPromptId.toString();
            // value_or makes a missing id compare equal to an empty string. The next check then
            // insists that it is really missing and not present but empty.
            QCOMPARE(decoded->defaultPrompt->id.value_or(QString()), expected);
            QCOMPARE(decoded->defaultPrompt->id.has_value(), !expected.isEmpty());
        }
        QCOMPARE(decoded->refineTranscript.has_value(), refine.isValid());
        // A false must come back as a held false, not as an absent value, so presence and value
        // are checked separately.
        if (refine.isValid())
            QCOMPARE(*decoded->refineTranscript, refine.toBool());
    }

    void meNeedsAStringId() {
        QVERIFY(!V2Me::fromJson(json(R"({"name":"A"})")));
        QVERIFY(!V2Me::fromJson(json(R"({"_id":7})")));
        // Wrong types in name and email read as absent and the user survives, unlike a prompt,
        // which fails when its emoji is a number.
        const auto me = V2Me::fromJson(json(R"({"_id":"u","name":null,"email":3})"));
        QVERIFY(me && !me->name && !me->email);
    }
};

// Supplies a main() with a QCoreApplication and no GUI, so the tests run without a display. The
// .moc include is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestWireModels)
#include "tst_WireModels.moc"
