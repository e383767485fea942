#include "transcription/WhisperKitModel.h"

#include "core/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

namespace {

struct CatalogueEntry {
    const char* rawValue;
    const char* fileName;
    qint64 size;
    const char* sha256;
};

// One ggml file of the hub's whisper.cpp repository per variant, with the byte size and SHA-256
// that the hub publishes for it (its LFS pointers).
//
// - The two "Compressed" variants map to the 5-bit quantised large-v3-turbo file, the nearest
//   compressed file in size and quality.
// - The repository holds no distil-large-v3 file. Distil-large-v3 keeps the large-v3 encoder
//   and shortens the decoder, which is what large-v3-turbo does too, so distilLargeV3 maps to
//   large-v3-turbo and distilLargeV3TurboCompressed to its quantised file. Variants that share
//   a file are installed together.
constexpr std::array<CatalogueEntry, 7> kCatalogue{{
    {"openai_whisper-large-v3-v20240930_turbo_632MB", "ggml-large-v3-turbo-q5_0.bin", 574041195,
     "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"},
    {"openai_whisper-large-v3_turbo", "ggml-large-v3-turbo.bin", 1624555275,
     "1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69"},
    {"openai_whisper-large-v3", "ggml-large-v3.bin", 3095033483,
     "64d182b440b98d5203c4f9bd541544d84c605196c4f7b845dfa11fb23594d1e2"},
    {"distil-whisper_distil-large-v3_turbo_600MB", "ggml-large-v3-turbo-q5_0.bin", 574041195,
     "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"},
    {"distil-whisper_distil-large-v3", "ggml-large-v3-turbo.bin", 1624555275,
     "1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69"},
    {"openai_whisper-small.en", "ggml-small.en.bin", 487614201,
     "c6138d6d58ecc8322097e0f987c32f1be8bb0a18532a3f88f734d1bbf9c41e5d"},
    {"openai_whisper-base", "ggml-base.bin", 147951465,
     "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe"},
}};

// Every ggml Whisper file starts with the 32-bit magic 0x67676d6c, stored little-endian.
constexpr char kGgmlMagic[4] = {'l', 'm', 'g', 'g'};

const CatalogueEntry& entry(WhisperKitModel model) {
    return kCatalogue[static_cast<std::size_t>(model.value())];
}

} // namespace

const std::array<WhisperKitModel, 7>& WhisperKitModel::allCases() {
    static const std::array<WhisperKitModel, 7> cases{largeV3TurboV20240930Compressed,
                                                      largeV3Turbo,
                                                      largeV3,
                                                      distilLargeV3TurboCompressed,
                                                      distilLargeV3,
                                                      smallEN,
                                                      base};
    return cases;
}

std::optional<WhisperKitModel> WhisperKitModel::fromRawValue(const QString& rawValue) {
    for (const WhisperKitModel model : allCases()) {
        if (rawValue == QLatin1String(entry(model).rawValue))
            return model;
    }
    return std::nullopt;
}

QString WhisperKitModel::rawValue() const {
    return QString::fromLatin1(entry(*this).rawValue);
}

WhisperModelFile WhisperKitModel::modelFile() const {
    const CatalogueEntry& e = entry(*this);
    return {QString::fromLatin1(e.fileName), e.size, QByteArray(e.sha256)};
}

std::optional<QString> WhisperKitModel::modelsFolder() {
    return AppPaths::dataFolder(QStringLiteral("models/whisper"));
}

std::optional<QString> WhisperKitModel::expectedModelFile() const {
    const auto folder = modelsFolder();
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + modelFile().fileName;
}

bool WhisperKitModel::isCompleteModelFile(const QString& path, qint64 expectedSize) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != expectedSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(sizeof kGgmlMagic) == QByteArray(kGgmlMagic, sizeof kGgmlMagic);
}

bool WhisperKitModel::isInstalled() const {
    const auto path = expectedModelFile();
    return path && isCompleteModelFile(*path, modelFile().size);
}

std::size_t qHash(const WhisperKitModel& model, std::size_t seed) noexcept {
    return qHash(static_cast<int>(model.value()), seed);
}
