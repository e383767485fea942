/*
 * Checks the catalogue of speech model variants and the rule that decides whether a variant counts
 * as installed. The catalogue tests compare raw names and their order, while the installation
 * tests put real files at the path the model itself reports and ask again after each change. Those
 * tests share that place on disk, so each one removes what it wrote before the next begins.
 */
#include "transcription/WhisperKitModel.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Writes a file of the given size (sparse) that starts with the given bytes.
bool writeModelFile(const QString& path, qint64 size, const QByteArray& head) {
    // The parent folder has to exist already, since QFile does not create folders; open then fails
    // and the caller gets false.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The head is cut to the file size first, so the write never goes past it. resize then extends
    // the file to the exact length, and the added bytes read as zero. With a 4-byte head and a
    // size of 1000, 4 bytes are written and 996 follow without being stored one by one.
    return file.write(head.left(size)) == std::min<qint64>(head.size(), size) && file.resize(size);
}

} // namespace

class TestWhisperKitModel : public QObject {
    Q_OBJECT
private slots:
    void catalogueListsTheSevenVariantsInOrder() {
        const QStringList expected{"openai_whisper-large-v3-v20240930_turbo_632MB",
                                   "openai_whisper-large-v3_turbo",
                                   "openai_whisper-large-v3",
                                   "distil-whisper_distil-large-v3_turbo_600MB",
                                   "distil-whisper_distil-large-v3",
                                   "openai_whisper-small.en",
                                   "openai_whisper-base"};
        QStringList raw;
        for (const WhisperKitModel model : WhisperKitModel::allCases())
            raw.append(model.rawValue());
        // The comparison covers order as well as content, so adding, removing or moving a variant
        // means changing this list too.
        QCOMPARE(raw, expected);
        QVERIFY(WhisperKitModel::allCases().front() ==
                WhisperKitModel::largeV3TurboV20240930Compressed);
        QVERIFY(WhisperKitModel::allCases().back() == WhisperKitModel::base);
    }

    void constructsOnlyFromExactRawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("expected"); // -1: nothing
        QTest::newRow("base") << "openai_whisper-base" << int(WhisperKitModel::base);
        QTest::newRow("small.en") << "openai_whisper-small.en" << int(WhisperKitModel::smallEN);
        QTest::newRow("distil") << "distil-whisper_distil-large-v3"
                                << int(WhisperKitModel::distilLargeV3);
        // Lookup is an exact match: a difference in case, one letter or a trailing space gives no
        // model instead of the nearest one.
        QTest::newRow("other case") << "OpenAI_Whisper-Base" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("one character changed") << "openai_whisper-bass" << -1;
        QTest::newRow("trailing space") << "openai_whisper-base " << -1;
        QTest::newRow("case name") << "base" << -1;
    }
    void constructsOnlyFromExactRawValues() {
        QFETCH(QString, raw);
        QFETCH(int, expected);
        const auto model = WhisperKitModel::fromRawValue(raw);
        // Folds "no model" into -1, so one comparison serves both the accepted and the refused
        // rows.
        QCOMPARE(model ? int(model->value()) : -1, expected);
        if (model)
            QCOMPARE(model->rawValue(), raw);
    }

    void installedFollowsTheFileOnDisk_data() {
        QTest::addColumn<qint64>("sizeDelta");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("asPartFile");
        QTest::addColumn<bool>("installed");
        // The bytes "lmgg" are the ggml magic number as it lies on disk in little-endian order. A
        // file needs both this start and the exact size to count, and the rows below break one
        // condition at a time.
        QTest::newRow("complete") << qint64(0) << QByteArray("lmgg\x01\x02") << false << true;
        QTest::newRow("one byte short") << qint64(-1) << QByteArray("lmgg") << false << false;
        QTest::newRow("one byte long") << qint64(1) << QByteArray("lmgg") << false << false;
        QTest::newRow("no ggml magic") << qint64(0) << QByteArray("GGUF") << false << false;
        // The size is right but the file is nothing but zeros, as a preallocated file that was
        // never filled would be.
        QTest::newRow("zeros") << qint64(0) << QByteArray() << false << false;
        // Content and size are both right here; just the name differs, so an unfinished download
        // does not pass for a model.
        QTest::newRow("only the .part file") << qint64(0) << QByteArray("lmgg") << true << false;
    }
    void installedFollowsTheFileOnDisk() {
        QFETCH(qint64, sizeDelta);
        QFETCH(QByteArray, head);
        QFETCH(bool, asPartFile);
        QFETCH(bool, installed);
        const WhisperKitModel model = WhisperKitModel::base;
        const auto path = model.expectedModelFile();
        // The path is optional and is dereferenced from the next line on, so this check has to
        // come first.
        QVERIFY(path);
        QVERIFY(path->endsWith(QStringLiteral("/MRV Mac App/models/whisper/ggml-base.bin")));
        // Stops the row if a complete model is already in place, before the steps below write to
        // that location and delete from it.
        QVERIFY(!model.isInstalled());

        const QString written = asPartFile ? *path + QStringLiteral(".part") : *path;
        QVERIFY(writeModelFile(written, model.modelFile().size + sizeDelta, head));
        QCOMPARE(model.isInstalled(), installed);
        // Variants mapped to other files are unaffected.
        QVERIFY(!WhisperKitModel(WhisperKitModel::smallEN).isInstalled());
        QFile::remove(written);
        // Asking again after the removal shows that the answer comes from the disk and is not
        // remembered from the earlier call.
        QVERIFY(!model.isInstalled());
    }

    void aFolderInPlaceOfTheFileIsNotInstalled() {
        const WhisperKitModel model = WhisperKitModel::smallEN;
        // mkpath creates a directory with the model file's own name. A bare existence test would
        // accept it, so isInstalled has to tell files from folders.
        QVERIFY(QDir().mkpath(*model.expectedModelFile()));
        QVERIFY(!model.isInstalled());
        // Removes the folder that stands in for the file; the parent folders made by mkpath stay.
        QVERIFY(QDir(*model.expectedModelFile()).removeRecursively());
    }
};

QTEST_GUILESS_MAIN(TestWhisperKitModel)
#include "tst_WhisperKitModel.moc"
