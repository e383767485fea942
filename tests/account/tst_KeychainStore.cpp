/*
 * Writes, reads back and removes values in a real keyring through KeychainStore, with setKey and
 * getKey handling text and setBlob and getBlob handling raw bytes under the same account names.
 * Writers return an optional error, so success reads as a negated call, while a missing item reads
 * as nullopt. Keyring contents outlive each test, so init clears the shared accounts first. The
 * last test needs a session without a keyring and hands its checks to a separate child run.
 */
#include "account/KeychainStore.h"
#include "support/TestSupport.h"

#include <QTest>

// Runs against the gnome-keyring of the test session (scripts/test unlocks it).
class TestKeychainStore : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row. Items left by an earlier
    // test or an aborted run would otherwise break the checks that expect nullopt.
    void init() {
        for (const QString& account :
             {KeychainStore::accessTokenAccount, KeychainStore::refreshTokenAccount,
              KeychainStore::cachedProfileAccount, QStringLiteral("groq-api-key"),
              QStringLiteral("dashscope-api-key")})
            KeychainStore::remove(account);
    }

    void roundTripReplaceAndRemove() {
        const QString account = KeychainStore::accessTokenAccount;
        QCOMPARE(KeychainStore::getKey(account), std::nullopt);
        QVERIFY(!KeychainStore::setKey(QStringLiteral("token-1"), account));
        QCOMPARE(KeychainStore::getKey(account), QStringLiteral("token-1"));
        // Writing to an account that already holds a value replaces it, and the accented letters
        // show that text survives encoding and decoding.
        QVERIFY(!KeychainStore::setKey(QStringLiteral("tökén-2"), account));
        QCOMPARE(KeychainStore::getKey(account), QStringLiteral("tökén-2"));
        KeychainStore::remove(account);
        QCOMPARE(KeychainStore::getKey(account), std::nullopt);
        KeychainStore::remove(account); // removing a missing item is fine
    }

    void emptyValueRemovesTheItem() {
        const QString account = KeychainStore::refreshTokenAccount;
        QVERIFY(!KeychainStore::setKey(QStringLiteral("r"), account));
        // An empty value deletes the item and counts as success. The check uses getBlob because
        // getKey also answers nullopt for bytes it can't decode.
        QVERIFY(!KeychainStore::setKey(QString(), account));
        QCOMPARE(KeychainStore::getBlob(account), std::nullopt);
        QVERIFY(!KeychainStore::setBlob(QByteArray("x"), account));
        QVERIFY(!KeychainStore::setBlob(QByteArray(), account));
        QCOMPARE(KeychainStore::getBlob(account), std::nullopt);
    }

    void bytesThatAreNotUtf8ReadAsNoKey_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The explicit length keeps the zero byte: without it the array would end after two bytes.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x80", 4);
        // The first \xc3\xb6 pair is a complete character; the last \xc3 opens a two-byte
        // character whose second byte is absent.
        QTest::newRow("cut mid-character") << QByteArray("t\xc3\xb6k\xc3");
    }
    void bytesThatAreNotUtf8ReadAsNoKey() {
        QFETCH(QByteArray, bytes);
        const QString account = KeychainStore::cachedProfileAccount;
        QVERIFY(!KeychainStore::setBlob(bytes, account));
        // Reading the bytes back intact proves the item exists, so the nullopt from getKey below
        // comes from decoding.
        QCOMPARE(KeychainStore::getBlob(account), bytes);
        QCOMPARE(KeychainStore::getKey(account), std::nullopt);
    }

    void purgeRemovesOnlyTheLegacyItems() {
        QVERIFY(!KeychainStore::setKey(QStringLiteral("old"), QStringLiteral("groq-api-key")));
        QVERIFY(!KeychainStore::setKey(QStringLiteral("old"), QStringLiteral("dashscope-api-key")));
        QVERIFY(!KeychainStore::setKey(QStringLiteral("keep"), KeychainStore::accessTokenAccount));
        KeychainStore::purgeLegacyEntries();
        QCOMPARE(KeychainStore::getKey(QStringLiteral("groq-api-key")), std::nullopt);
        QCOMPARE(KeychainStore::getKey(QStringLiteral("dashscope-api-key")), std::nullopt);
        QCOMPARE(KeychainStore::getKey(KeychainStore::accessTokenAccount), QStringLiteral("keep"));
    }

    // Without a Secret Service on the bus, writes fail with the keyring's error and reads find
    // nothing; nothing is kept anywhere else.
    void noSecretServiceIsAClearError() {
        // The parent run skips this branch and starts the same test by name in the child, where
        // these checks execute.
        if (TestSupport::isChildWithoutSecretService()) {
            const auto error = KeychainStore::setKey(QStringLiteral("t"), QStringLiteral("x"));
            QVERIFY(error.has_value());
            QVERIFY(error->status != 0);
            QVERIFY(!error->description.isEmpty());
            QCOMPARE(KeychainStore::getKey(QStringLiteral("x")), std::nullopt);
            return;
        }
        QVERIFY(
            TestSupport::runWithoutSecretService(QStringLiteral("noSecretServiceIsAClearError")));
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_KeychainStore.moc"
