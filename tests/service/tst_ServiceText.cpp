/*
 * Checks the text the service layer produces: error messages, shortened or value-free renderings
 * of reply bodies, and request URLs. Qt Test runs the private slots by name, calling a slot's
 * _data partner first to fill a table, then running the slot once per row with QFETCH reading the
 * columns. Slots without such a partner hold their cases inline. Expected strings are compared
 * exactly, so changing wording, spacing or member order in the service code means changing rows
 * here too.
 */
#include "service/MRVAPIError.h"
#include "service/MRVEndpoints.h"
#include "service/ReplyText.h"

#include <QTest>
#include <QUrlQuery>

class TestServiceText : public QObject {
    Q_OBJECT
private slots:
    // The kind column is an index into the errors array in errorMessages(), so rows and array must
    // be changed together. An index past the array's end would be undefined behaviour.
    void errorMessages_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // A status of 0 is still printed, rather than dropped as if no status were known.
        QTest::newRow("status 0 with text")
            << 0 << "Murvane: Transcription failed on the server. (HTTP 0)";
        QTest::newRow("decoding") << 1 << "Couldn't read the Murvane response (body=x).";
        QTest::newRow("network") << 2 << "Couldn't reach Murvane: The request timed out.";
        QTest::newRow("unauthorized") << 3 << "Your sign-in expired. Please sign in again.";
        QTest::newRow("invalid response") << 4 << "Murvane returned an unexpected response.";
        QTest::newRow("cancelled") << 5 << "Couldn't reach Murvane: cancelled";
    }

    void errorMessages() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        const MRVAPIError errors[] = {
            MRVAPIError::server(0, QStringLiteral("Transcription failed on the server.")),
            MRVAPIError::decoding(QStringLiteral("body=x")),
            MRVAPIError::network(QStringLiteral("The request timed out.")),
            MRVAPIError::unauthorized(),
            MRVAPIError::invalidResponse(),
            MRVAPIError::cancelled(),
        };
        QCOMPARE(errors[kind].message(), message);
    }

    // The server's text must not act as a format string. With chained arg() calls, inserting "%1
    // and %2" first would let the later 500 replace that %1, giving "500 and" in the message.
    void serverMessagesWithPlaceholdersStayLiteral() {
        QCOMPARE(MRVAPIError::server(500, QStringLiteral("%1 and %2")).message(),
                 QStringLiteral("Murvane: %1 and %2 (HTTP 500)"));
    }

    void previews_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("preview");
        // Each line feed becomes one space and nothing is trimmed, so the trailing one survives as
        // "b ".
        QTest::newRow("line feeds as spaces") << QByteArray("a\nb\n") << "a b ";
        // The limit is inclusive: 4000 characters pass unchanged, while 5000 keep the first 4000
        // and gain a suffix giving the full count.
        QTest::newRow("exactly 4000") << QByteArray(4000, 'x') << QString(4000, 'x');
        QTest::newRow("5000 cut") << QByteArray(5000, 'x')
                                  << QString(4000, 'x') + "…(5000 chars total)";
        // The byte 0xff never occurs in valid UTF-8, so this body is reported by size alone.
        QTest::newRow("binary") << QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff",
                                              12)
                                << "<binary 12 bytes>";
        // Characters are user-perceived: a flag is one character of two code points.
        QTest::newRow("graphemes")
            << QString(4001, QChar(u'é')).toUtf8().replace("é", "🇩🇪")
            << QString().fill(QChar(u'é'), 4000).replace("é", "🇩🇪") + "…(4001 chars total)";
    }

    // In the graphemes row, 4001 flags are 8002 code points and 16004 UTF-16 units, yet the total
    // must read 4001 and the cut must fall after flag 4000, never inside one.
    void previews() {
        QFETCH(QByteArray, body);
        QFETCH(QString, preview);
        QCOMPARE(ReplyText::preview(body), preview);
    }

    // A snippet stops at 300 characters with no suffix. In the second case 0xc3 opens a two-byte
    // sequence that 0x28 cannot continue, so the text is invalid UTF-8 and the result carries no
    // byte count.
    void snippets() {
        QCOMPARE(ReplyText::snippet(QByteArray(500, 'y')), QString(300, 'y'));
        QCOMPARE(ReplyText::snippet(QByteArray("\xc3\x28", 2)), QStringLiteral("<binary>"));
    }

    // Only the shape of a body is logged: every value goes, whatever its member's name, but
    // those of a few harmless members (ids, states, counts, times) when they are short scalars.
    void shapeHidesEveryValueButHarmlessOnes_data() {
        // Both columns are QByteArray, so rows must wrap their literals: a plain literal is stored
        // as a QString and fails the column's type check.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("shape");
        // Members come out sorted by name at every level, whatever their order in the body.
        QTest::newRow("known secret members")
            << QByteArray(R"({"d":{"token":"s1","email":"s2","list":[{"text":"s3"}],)"
                          R"("transcript":"s4","noteId":"n1"}})")
            << QByteArray(R"({"d":{"email":string(2),"list":[1 × {"text":string(2)}],)"
                          R"("noteId":"n1","token":string(2),"transcript":string(2)}})");
        QTest::newRow("texts under any name")
            << QByteArray(R"({"output":"s1","selection":"s2","message":"quoting s3",)"
                          R"("status":"done","total":12,"hasMore":false})")
            << QByteArray(R"({"hasMore":false,"message":string(10),"output":string(2),)"
                          R"("selection":string(2),"status":"done","total":12})");
        // An array is written as its length and one element's shape, here matching the first:
        // accessToken appears although the second object lacks it.
        QTest::newRow("array of objects")
            << QByteArray(R"([{"accessToken":{"value":"s1"},"_id":"n1"},{"_id":"n2"}])")
            << QByteArray(R"([2 × {"_id":"n1","accessToken":{"value":string(2)}}])");
        // A harmless name doesn't cover an object beneath it, so reason is still reduced to its
        // length. A 65-character _id counts as too long and is hidden as well.
        QTest::newRow("harmless name, personal value")
            << QByteArray(R"({"status":{"reason":"s1"},"_id":")") + QByteArray(65, 's') +
                   QByteArray(R"("})")
            << QByteArray(R"({"_id":string(65),"status":{"reason":string(2)}})");
        // A top-level string gets the same reply as non-JSON text; the 10 bytes include its two
        // quotes.
        QTest::newRow("bare string")
            << QByteArray(R"("s1 s2 s3")") << QByteArray("<10 bytes, not JSON>");
        QTest::newRow("not JSON") << QByteArray("token=s1&email=s2")
                                  << QByteArray("<17 bytes, not JSON>");
    }
    void shapeHidesEveryValueButHarmlessOnes() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, shape);
        QCOMPARE(ReplyText::shape(body), shape);
    }

    void landingURL_data() {
        QTest::addColumn<QString>("webApp");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain state")
            << "https://app.murvane.com"
            << "Ab-9_x"
            << "https://app.murvane.com/login?platform=desktop&client=mac&state=Ab-9_x";
        // The port is kept, but the base's own path is dropped, not extended.
        QTest::newRow("path replaced")
            << "https://app.example.com:8443/some/path"
            << "s"
            << "https://app.example.com:8443/login?platform=desktop&client=mac&state=s";
        // Left unescaped, this state would add a second client parameter. The plus is escaped too,
        // since form decoders read a bare one as a space.
        QTest::newRow("state never splits")
            << "https://app.murvane.com"
            << "a&client=evil=+/"
            << "https://app.murvane.com/login?platform=desktop&client=mac&"
               "state=a%26client%3Devil%3D%2B%2F";
    }

    void landingURL() {
        QFETCH(QString, webApp);
        QFETCH(QString, state);
        QFETCH(QString, expected);
        const QUrl url = MRVEndpoints::oauthLandingURL(state, QUrl(webApp));
        // FullyEncoded keeps the escapes visible in the comparison; the next check decodes the
        // state to show it survives the round trip unchanged.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        QCOMPARE(QUrlQuery(url).queryItemValue("state", QUrl::FullyDecoded), state);
    }

    // A base with or without a trailing slash gives the same URL, with exactly one slash at the
    // join and the inner slash of the appended path left unescaped.
    void pathsAreJoinedAsOneComponent() {
        for (const char* base : {"https://h/v2", "https://h/v2/"})
            QCOMPARE(MRVEndpoints::appendingPath(QUrl(base), "note/process-note")
                         .toString(QUrl::FullyEncoded),
                     QStringLiteral("https://h/v2/note/process-note"));
        QCOMPARE(MRVEndpoints::apiBaseV2Default().path().endsWith(QLatin1String("/v2")), true);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestServiceText)
#include "tst_ServiceText.moc"
