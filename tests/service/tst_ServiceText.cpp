#include "service/MRVAPIError.h"
#include "service/MRVEndpoints.h"
#include "service/ReplyText.h"

#include <QTest>
#include <QUrlQuery>

class TestServiceText : public QObject {
    Q_OBJECT
private slots:
    void errorMessages_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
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

    void serverMessagesWithPlaceholdersStayLiteral() {
        QCOMPARE(MRVAPIError::server(500, QStringLiteral("%1 and %2")).message(),
                 QStringLiteral("Murvane: %1 and %2 (HTTP 500)"));
    }

    void previews_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("preview");
        QTest::newRow("line feeds as spaces") << QByteArray("a\nb\n") << "a b ";
        QTest::newRow("exactly 4000") << QByteArray(4000, 'x') << QString(4000, 'x');
        QTest::newRow("5000 cut") << QByteArray(5000, 'x')
                                  << QString(4000, 'x') + "…(5000 chars total)";
        QTest::newRow("binary") << QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff",
                                              12)
                                << "<binary 12 bytes>";
        // Characters are user-perceived: a flag is one character of two code points.
        QTest::newRow("graphemes")
            << QString(4001, QChar(u'é')).toUtf8().replace("é", "🇩🇪")
            << QString().fill(QChar(u'é'), 4000).replace("é", "🇩🇪") + "…(4001 chars total)";
    }

    void previews() {
        QFETCH(QByteArray, body);
        QFETCH(QString, preview);
        QCOMPARE(ReplyText::preview(body), preview);
    }

    void snippets() {
        QCOMPARE(ReplyText::snippet(QByteArray(500, 'y')), QString(300, 'y'));
        QCOMPARE(ReplyText::snippet(QByteArray("\xc3\x28", 2)), QStringLiteral("<binary>"));
    }

    // Secret and personal members go whatever their value; a body that is not JSON goes whole.
    void redactionHidesSecretsAndTexts_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("members of an object")
            << QByteArray(R"({"d":{"token":"s1","email":"s2","list":[{"text":"s3"}],)"
                          R"("transcript":"s4","result":"s5","noteId":"n1"}})")
            << QByteArray("n1");
        QTest::newRow("token in an array")
            << QByteArray(R"({"refreshToken":["s1","s2"],"noteId":"n1"})") << QByteArray("n1");
        QTest::newRow("token as an object")
            << QByteArray(R"([{"accessToken":{"value":"s1"},"noteId":"n1"}])") << QByteArray("n1");
        QTest::newRow("text as a number")
            << QByteArray(R"({"text":12345,"noteId":"n1"})") << QByteArray("n1");
        QTest::newRow("not JSON") << QByteArray("token=s1&email=s2") << QByteArray("17 bytes");
    }
    void redactionHidesSecretsAndTexts() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, kept);
        const QByteArray redacted = ReplyText::redacted(body);
        for (const char* secret : {"s1", "s2", "s3", "s4", "s5", "12345"})
            QVERIFY2(!redacted.contains(secret), redacted.constData());
        QVERIFY2(redacted.contains(kept), redacted.constData());
    }

    void landingURL_data() {
        QTest::addColumn<QString>("webApp");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain state")
            << "https://app.murvane.com"
            << "Ab-9_x"
            << "https://app.murvane.com/login?platform=desktop&client=mac&state=Ab-9_x";
        QTest::newRow("path replaced")
            << "https://app.example.com:8443/some/path"
            << "s"
            << "https://app.example.com:8443/login?platform=desktop&client=mac&state=s";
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
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        QCOMPARE(QUrlQuery(url).queryItemValue("state", QUrl::FullyDecoded), state);
    }

    void pathsAreJoinedAsOneComponent() {
        for (const char* base : {"https://h/v2", "https://h/v2/"})
            QCOMPARE(MRVEndpoints::appendingPath(QUrl(base), "note/process-note")
                         .toString(QUrl::FullyEncoded),
                     QStringLiteral("https://h/v2/note/process-note"));
        QCOMPARE(MRVEndpoints::apiBaseV2Default().path().endsWith(QLatin1String("/v2")), true);
    }
};

QTEST_GUILESS_MAIN(TestServiceText)
#include "tst_ServiceText.moc"
