// Writes a random-weight Whisper model (tiny, base, small or large-v3-turbo-q5_0 layout) for
// timing runs.
//   murvane-whisper-test-model --layout tiny OUT
//   murvane-whisper-test-model --layout tiny --install openai_whisper-base
// The large-v3-turbo-q5_0 layout is that of the model offline users get, with the vocabulary of
// the tiny test model.
// --install puts the model where murvane keeps that catalogue variant's file (under the data
// folder that HOME or XDG_DATA_HOME give), padded to the variant's pinned byte size. Murvane then
// counts the variant as installed and loads the random model in its place; nothing is
// downloaded, so the pinned checksum (checked on download) is never asked for.

#include "support/RandomWhisperModel.h"
#include "transcription/WhisperKitModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a random-weight Whisper model."));
    parser.addHelpOption();
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"), QStringLiteral("tiny, base, small or large-v3-turbo-q5_0."),
        QStringLiteral("name"), QStringLiteral("tiny"));
    const QCommandLineOption installOption(
        QStringLiteral("install"), QStringLiteral("Install in place of this catalogue variant."),
        QStringLiteral("variant"));
    parser.addOptions({layoutOption, installOption});
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("File to write."));
    parser.process(app);

    QTextStream err(stderr);
    const RandomWhisperModel::Layout* layout =
        RandomWhisperModel::layout(parser.value(layoutOption).toStdString());
    if (!layout) {
        err << "unknown layout " << parser.value(layoutOption) << Qt::endl;
        return 2;
    }
    QString out;
    std::optional<std::uint64_t> size;
    if (parser.isSet(installOption)) {
        const auto variant = WhisperKitModel::fromRawValue(parser.value(installOption));
        const auto path = variant ? variant->expectedModelFile() : std::nullopt;
        if (!path) {
            err << "cannot install as " << parser.value(installOption) << Qt::endl;
            return 2;
        }
        out = *path;
        size = static_cast<std::uint64_t>(variant->modelFile().size);
    } else if (parser.positionalArguments().size() == 1) {
        out = parser.positionalArguments().constFirst();
    } else {
        parser.showHelp(2);
    }
    const QString vocabulary = QStringLiteral(MURVANE_TESTDATA_DIR "/ggml-tiny-vocab-only.bin");
    if (!RandomWhisperModel::write(QFile::encodeName(vocabulary).toStdString(), *layout,
                                   QFile::encodeName(out).toStdString(), size)) {
        err << "could not write " << out << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << out << Qt::endl;
    return 0;
}
