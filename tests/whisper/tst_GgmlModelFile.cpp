/*
 * Builds model files in a temporary directory and checks what GgmlModelFile and the recognizer
 * factory make of them. Most start from one vocabulary-only file, loaded once in initTestCase,
 * which tests then cut, patch at fixed byte offsets or extend with tensor records. The open()
 * helper writes the bytes to disk and opens them, giving either a file or an error. The last tests
 * write a whole random model instead and load it through the factory.
 */
#include "support/RandomWhisperModel.h"
#include "support/TestSupport.h"
#include "transcription/WhisperKitModel.h"
#include "whisper/GgmlModelFile.h"
#include "whisper/GgmlWhisperRecognizerFactory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

// A file that can't be opened gives an empty array, which initTestCase then reports.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Appends the four bytes in the machine's own order.
void appendInt(QByteArray& bytes, int32_t value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A tensor record: dimensions, name length, type, extents, name, data.
QByteArray tensorRecord(const QByteArray& name, int32_t type, const std::vector<int32_t>& shape,
                        qsizetype dataBytes) {
    // The data length is given apart from the shape, and nothing here compares them, so a test can
    // make a record whose data is too short for its extents.
    QByteArray record;
    appendInt(record, static_cast<int32_t>(shape.size()));
    appendInt(record, static_cast<int32_t>(name.size()));
    appendInt(record, type);
    for (const int32_t extent : shape)
        appendInt(record, extent);
    record.append(name);
    record.append(QByteArray(dataBytes, '\x01'));
    return record;
}

// Overwrites four bytes in place without a bounds check, so offset + 4 must not pass the end.
// Asking for data() detaches a shared QByteArray, so patching a copy leaves m_vocabOnly as it was.
void patchInt(QByteArray& bytes, qsizetype offset, int32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

class TestGgmlModelFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Header, mel filters and vocabulary with no tensors. Tests work on copies, as all of them
    // share it.
    QByteArray m_vocabOnly;

    // Each call gets a new file name, so a file from an earlier call is not overwritten. A failed
    // or short write returns an empty path instead of the path of a partial file.
    QString write(const QByteArray& bytes) {
        static int counter = 0;
        const QString path = m_dir.filePath(QStringLiteral("model-%1.bin").arg(++counter));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    GgmlModelFile::Opened open(const QByteArray& bytes) {
        return GgmlModelFile::open(write(bytes));
    }

private slots:
    void initTestCase() {
        // QTest runs none of the tests if a check in initTestCase fails, so the others can rely on
        // the directory and the bytes.
        QVERIFY(m_dir.isValid());
        m_vocabOnly = readAll(TestSupport::testData(QStringLiteral("ggml-tiny-vocab-only.bin")));
        QVERIFY(!m_vocabOnly.isEmpty());
    }

    void readsHeaderFiltersAndVocabulary() {
        const auto opened = open(m_vocabOnly);
        QVERIFY(opened.file);
        const WhisperHyperParameters& h = opened.file->hyperParameters();
        QCOMPARE(h.vocabularySize, 51865);
        QCOMPARE(h.audioContext, 1500);
        QCOMPARE(h.audioState, 384);
        QCOMPARE(h.audioHeads, 6);
        QCOMPARE(h.textLayers, 4);
        QCOMPARE(h.melCount, 80);
        QCOMPARE(opened.file->filterBins(), 201);
        QCOMPARE(opened.file->melFilters().size(), size_t{80 * 201});
        // The file lists fewer tokens than the 51865 its header declares, and that is accepted;
        // listing more is an error, tested below.
        QCOMPARE(opened.file->vocabulary().size(), size_t{50257});
        QCOMPARE(opened.file->vocabulary()[0], std::string("!"));
        QCOMPARE(opened.file->tensorCount(), size_t{0});
    }

    // large-v3 and turbo: 128 mel filters.
    void readsLargeMelFilterBank() {
        // The filters start at byte 56, after the header and their row and bin counts, and take 80
        // · 201 · 4 = 64320 bytes, so the vocabulary starts at 64376.
        const qsizetype filtersEnd = 56 + 80 * 201 * 4;
        QByteArray bytes = m_vocabOnly.left(56);
        // The mel count is stored twice, in the header at 40 and as the filter rows at 48. Both
        // have to change together, as a mismatch is rejected as an invalid header.
        patchInt(bytes, 40, 128);
        patchInt(bytes, 48, 128);
        // The larger bank pushes the vocabulary back by 48 · 201 · 4 bytes; finding all its tokens
        // shows that the reader follows the stored counts. The filter values don't matter here, so
        // they are zero.
        bytes += QByteArray(128 * 201 * 4, '\0') + m_vocabOnly.mid(filtersEnd);
        const auto opened = open(bytes);
        QVERIFY(opened.file);
        QCOMPARE(opened.file->hyperParameters().melCount, 128);
        QCOMPARE(opened.file->melFilters().size(), size_t{128 * 201});
        QCOMPARE(opened.file->vocabulary().size(), size_t{50257});
    }

    void readsTensorsOfEveryType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bytes");
        QTest::newRow("f32") << 0 << 64 * 4;
        QTest::newRow("f16") << 1 << 64 * 2;
        // The shape {32, 2} is 64 elements, which is two blocks for the quantised types, one for
        // each row of 32.
        QTest::newRow("q5_0") << 6 << 2 * 22;
        QTest::newRow("q5_1") << 7 << 2 * 24;
        QTest::newRow("q8_0") << 8 << 2 * 34;
    }
    void readsTensorsOfEveryType() {
        QFETCH(int, type);
        QFETCH(int, bytes);
        // The second tensor is found only if the reader skips exactly the first one's data, so it
        // also checks the byte size of each type.
        const auto opened = open(m_vocabOnly + tensorRecord("a.weight", type, {32, 2}, bytes) +
                                 tensorRecord("b.bias", 0, {3}, 12));
        QVERIFY(opened.file);
        const GgmlTensor* tensor = opened.file->tensor("a.weight");
        QVERIFY(tensor);
        QCOMPARE(static_cast<int>(tensor->type), type);
        QCOMPARE(tensor->shape, (std::vector<int64_t>{32, 2}));
        QCOMPARE(tensor->byteSize, static_cast<size_t>(bytes));
        QCOMPARE(opened.file->tensor("b.bias")->elementCount(), int64_t{3});
        QVERIFY(!opened.file->tensor("c"));
    }

    // Every prefix of a valid file is rejected cleanly (a file ending exactly after a tensor or
    // after the vocabulary is valid).
    void rejectsTruncatedFiles() {
        // 384 elements of f16 at two bytes each make the 768 bytes.
        const QByteArray tensor = tensorRecord("encoder.conv1.bias", 1, {1, 384}, 768);
        const QByteArray whole = m_vocabOnly + tensor;
        // These cuts fall in and around the fixed fields: 3 and 4 at the magic, 47 and 48 before
        // the filter counts, 55 and 56 after them. 64379 leaves three of the four bytes of the
        // token count at 64376.
        std::vector<qsizetype> cuts{0, 3, 4, 20, 47, 48, 55, 56, 1000, 64000, 64379};
        // From shortly before the end of the vocabulary through the tensor record. The step of 7
        // shares no factor with the four-byte fields, so cuts land at varying places inside them.
        for (qsizetype cut = m_vocabOnly.size() - 40; cut < whole.size(); cut += 7)
            cuts.push_back(cut);
        // Added by hand because the steps of 7 end six bytes short of the whole file.
        cuts.push_back(whole.size() - 1);
        for (const qsizetype cut : cuts) {
            if (cut == m_vocabOnly.size())
                continue;
            const auto opened = open(whole.left(cut));
            QVERIFY2(!opened.file, qPrintable(QString::number(cut)));
            QVERIFY(opened.error);
        }
    }

    void rejectsHostileValues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        const QByteArray base = m_vocabOnly;
        const qsizetype filterOffset = 48;
        const qsizetype vocabularyOffset = 56 + 80 * 201 * 4;
        // Patches a fresh copy each time, so every row has one wrong value in an otherwise valid
        // file.
        const auto patched = [&](qsizetype offset, int32_t value) {
            QByteArray bytes = base;
            patchInt(bytes, offset, value);
            return bytes;
        };
        // The errors travel as ints, which a QTest column takes without registering the enum as a
        // metatype.
        const auto invalidTensor = static_cast<int>(GgmlModelFileError::invalidTensor);
        const auto invalidHeader = static_cast<int>(GgmlModelFileError::invalidHeader);
        QTest::newRow("magic") << patched(0, 0x12345678)
                               << static_cast<int>(GgmlModelFileError::notGgml);
        QTest::newRow("negative vocabulary") << patched(4, -1) << invalidHeader;
        QTest::newRow("huge state") << patched(12, 1 << 30) << invalidHeader;
        // 384 divided by 7 is not whole, so the heads could not share the state evenly.
        QTest::newRow("heads not dividing state") << patched(16, 7) << invalidHeader;
        QTest::newRow("zero layers") << patched(20, 0) << invalidHeader;
        QTest::newRow("filter rows differ from mels")
            << patched(filterOffset, 128) << invalidHeader;
        // 60000 is above the 51865 of the header.
        QTest::newRow("more tokens than vocabulary")
            << patched(vocabularyOffset, 60000)
            << static_cast<int>(GgmlModelFileError::invalidVocabulary);
        // The first token's length follows the token count. At 2147483647 it runs far past the
        // end, so it counts as truncation, not as a bad vocabulary.
        QTest::newRow("huge token length") << patched(vocabularyOffset + 4, 0x7fffffff)
                                           << static_cast<int>(GgmlModelFileError::truncated);
        QTest::newRow("unsupported type") << base + tensorRecord("t", 2, {32}, 18) << invalidTensor;
        QTest::newRow("negative extent") << base + tensorRecord("t", 0, {-4}, 0) << invalidTensor;
        // The product is about 2^93, more than 64 bits hold, so a plain multiplication would wrap
        // round before any size check.
        QTest::newRow("overflowing extents")
            << base + tensorRecord("t", 0, {0x7fffffff, 0x7fffffff, 0x7fffffff}, 0)
            << invalidTensor;
        // Five extents of 1 need one float, and its four bytes are there, so only the number of
        // dimensions is wrong.
        QTest::newRow("too many dimensions")
            << base + tensorRecord("t", 0, {1, 1, 1, 1, 1}, 4) << invalidTensor;
        // 48 elements are one and a half blocks. The 68 bytes would fill two, so the refusal comes
        // from the row length and not from missing data.
        QTest::newRow("quantised row not whole blocks")
            << base + tensorRecord("t", 8, {48}, 68) << invalidTensor;
        // 2^20 floats need 4 MiB and 16 bytes follow. The record itself is well formed, hence
        // truncated and not invalidTensor.
        QTest::newRow("data past the end") << base + tensorRecord("t", 0, {1 << 20}, 16)
                                           << static_cast<int>(GgmlModelFileError::truncated);
        QTest::newRow("twice") << base + tensorRecord("t", 0, {1}, 4) + tensorRecord("t", 0, {1}, 4)
                               << invalidTensor;
        QByteArray longName = base + tensorRecord("t", 0, {1}, 4);
        // The name length is the second int of the record, four bytes after the end of the base.
        patchInt(longName, base.size() + 4, 1 << 30);
        QTest::newRow("huge name") << longName << invalidTensor;
    }
    void rejectsHostileValues() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        const auto opened = open(bytes);
        QVERIFY(!opened.file);
        QVERIFY(opened.error);
        // The check above returns from the test when there is no error, so the dereference is
        // valid.
        QCOMPARE(static_cast<int>(*opened.error), error);
        QVERIFY(!GgmlModelFile::message(*opened.error).isEmpty());
    }

    void rejectsMissingAndEmptyFiles() {
        QCOMPARE(GgmlModelFile::open(m_dir.filePath(QStringLiteral("absent.bin"))).error,
                 GgmlModelFileError::cannotOpen);
        // An empty file gives the same error as an absent one or a directory, not truncated.
        QCOMPARE(open(QByteArray()).error, GgmlModelFileError::cannotOpen);
        QCOMPARE(GgmlModelFile::open(m_dir.path()).error, GgmlModelFileError::cannotOpen);
    }

    void factoryReportsFileWithoutTensors() {
        GgmlWhisperRecognizerFactory factory(1);
        const auto created = factory.create(write(m_vocabOnly));
        QVERIFY(!created.recognizer);
        QVERIFY2(created.error.contains(QStringLiteral("encoder.conv1.weight")),
                 qPrintable(created.error));

        // The data matches the extents, so the file itself opens and the refusal comes from the
        // factory, which compares the shape with what the header calls for: 100 is not the state
        // of 384.
        const auto wrongShape = factory.create(write(
            m_vocabOnly + tensorRecord("encoder.conv1.weight", 0, {3, 80, 100}, 3 * 80 * 100 * 4)));
        QVERIFY(!wrongShape.recognizer);
        QVERIFY(wrongShape.error.contains(QStringLiteral("shape")));

        QByteArray shortWindows = m_vocabOnly;
        // Byte 8 holds the audio context, 1500 in the base file. This file has no tensors either,
        // so the message also shows that the context is checked before the tensors are looked up.
        patchInt(shortWindows, 8, 1000);
        const auto unsupported = factory.create(write(shortWindows));
        QVERIFY(!unsupported.recognizer);
        QVERIFY(unsupported.error.contains(QStringLiteral("audio context")));

        const auto notModel = factory.create(write(QByteArray("not a model at all")));
        QVERIFY(!notModel.recognizer);
        QVERIFY(notModel.error.startsWith(QStringLiteral("The file is not a ggml Whisper model.")));
    }

    // Timing runs install a random model in place of a catalogue variant: padded to the
    // variant's pinned size it must count as installed and still load as its own layout.
    void randomModelPaddedToAPinnedSizeLoads_data() {
        QTest::addColumn<qint64>("size");
        const qint64 pinned = WhisperKitModel(WhisperKitModel::base).modelFile().size;
        QTest::newRow("pinned size of the base variant") << pinned;
        // One byte more switches the total between even and odd, so the padding has to work for
        // both.
        QTest::newRow("odd padding the other way") << pinned + 1;
    }

    void randomModelPaddedToAPinnedSizeLoads() {
        QFETCH(qint64, size);
        // Both rows write to this path, which is why the test removes the file at its end.
        const QString path = m_dir.filePath(QStringLiteral("padded.bin"));
        QVERIFY(RandomWhisperModel::write(
            TestSupport::testData(QStringLiteral("ggml-tiny-vocab-only.bin")).toStdString(),
            *RandomWhisperModel::layout("tiny"), path.toStdString(),
            static_cast<std::uint64_t>(size)));
        // The size check alone decides here that the file is installed; the layout is checked
        // separately below.
        QVERIFY(WhisperKitModel::isCompleteModelFile(path, size));
        GgmlWhisperRecognizerFactory factory(1);
        const auto created = factory.create(path);
        QVERIFY2(created.recognizer, qPrintable(created.error));
        const auto opened = GgmlModelFile::open(path);
        QVERIFY(opened.file);
        // Four layers and a state of 384 are the tiny layout, although the file has the size of
        // the base variant: the header decides, not the size.
        QCOMPARE(opened.file->hyperParameters().audioLayers, 4);
        QCOMPARE(opened.file->hyperParameters().audioState, 384);
        QVERIFY(QFile::remove(path));
    }

    void randomModelLargerThanTheSizeIsNotWritten() {
        const QString path = m_dir.filePath(QStringLiteral("small.bin"));
        // Padding can only add bytes, and a model of the tiny layout doesn't fit in 1 MiB, so the
        // writer has to report failure.
        QVERIFY(!RandomWhisperModel::write(
            TestSupport::testData(QStringLiteral("ggml-tiny-vocab-only.bin")).toStdString(),
            *RandomWhisperModel::layout("tiny"), path.toStdString(), 1 << 20));
    }
};

QTEST_GUILESS_MAIN(TestGgmlModelFile)
#include "tst_GgmlModelFile.moc"
