// libFuzzer target for taking in a file the user chose to import (AudioImport::take): what any
// file, link or header can make the probe do. The first byte picks what the chosen path is:
//   0  a regular file holding the rest of the input, under an importable extension;
//   1  a WAV file whose header fields (format, channels, rate, byte rate, alignment, bits, data
//      size) come from the input, followed by the rest as samples;
//   2  a FIFO; 3 a link to a device; 4 a link to a FIFO; 5 a folder; 6 a dangling link;
//   7  a link to a regular file holding the rest of the input.
// Oracles: no sanitizer report; a path that is not a regular file is refused as such; a file
// whose header declares values out of range is refused before anything is built from them
// (libFuzzer's -timeout and -malloc_limit_mb catch the cost of one that gets through); nothing is
// left among the temporary audio. tests/fuzz/run-import-fuzz builds and runs it.
#include "audio/AudioImport.h"
#include "audio/AudioLimits.h"
#include "audio/TemporaryAudio.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QTemporaryDir* workFolder() {
    static QTemporaryDir* folder = [] {
        auto* made = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", made->filePath(QStringLiteral("data")).toUtf8());
        av_log_set_level(AV_LOG_QUIET);
        return made;
    }();
    return folder;
}

quint32 read32(const uint8_t*& data, size_t& size) {
    quint32 value = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size)
        value |= quint32(*data) << (8 * i);
    return value;
}

quint16 read16(const uint8_t*& data, size_t& size) {
    return static_cast<quint16>(read32(data, size) & 0xFFFF);
}

void put32(QByteArray& out, quint32 value) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put16(QByteArray& out, quint16 value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void removeAll(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_import";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    QTemporaryDir* folder = workFolder();
    if (size < 2)
        return 0;
    const uint8_t kind = data[0] % 8;
    static const std::array<const char*, 6> extensions{"wav", "mp3", "m4a", "flac", "ogg", "webm"};
    const QString extension = QString::fromLatin1(extensions[data[1] % extensions.size()]);
    data += 2;
    size -= 2;
    const QString chosen = folder->filePath(QStringLiteral("chosen.") + extension);
    const QString other = folder->filePath(QStringLiteral("other"));
    removeAll(chosen);
    removeAll(other);
    const QByteArray rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    bool mustBeRefusedAsNotAFile = false;
    bool declaresOutOfRange = false;
    switch (kind) {
    case 0:
        writeFile(chosen, rest);
        break;
    case 1: {
        const quint16 format = read16(data, size);
        const quint16 channels = read16(data, size);
        const quint32 rate = read32(data, size);
        const quint32 byteRate = read32(data, size);
        const quint16 align = read16(data, size);
        const quint16 bits = read16(data, size);
        const quint32 dataSize = read32(data, size);
        QByteArray wav("RIFF");
        put32(wav, 36 + static_cast<quint32>(size));
        wav.append("WAVEfmt ");
        put32(wav, 16);
        put16(wav, format);
        put16(wav, channels);
        put32(wav, rate);
        put32(wav, byteRate);
        put16(wav, align);
        put16(wav, bits);
        wav.append("data");
        put32(wav, dataSize);
        wav.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        writeFile(chosen, wav);
        declaresOutOfRange = format == 1 && bits == 16 &&
                             (!AudioLimits::sampleRateInRange(static_cast<int>(rate)) ||
                              !AudioLimits::channelsInRange(channels));
        break;
    }
    case 2:
        ::mkfifo(QFile::encodeName(chosen).constData(), 0600);
        mustBeRefusedAsNotAFile = true;
        break;
    case 3: {
        static const std::array<const char*, 5> devices{"/dev/zero", "/dev/null", "/dev/urandom",
                                                        "/dev/full", "/dev/random"};
        QFile::link(QString::fromLatin1(devices[size > 0 ? data[0] % devices.size() : 0]), chosen);
        mustBeRefusedAsNotAFile = true;
        break;
    }
    case 4:
        ::mkfifo(QFile::encodeName(other).constData(), 0600);
        QFile::link(other, chosen);
        mustBeRefusedAsNotAFile = true;
        break;
    case 5:
        QDir().mkdir(chosen);
        mustBeRefusedAsNotAFile = true;
        break;
    case 6:
        QFile::link(other, chosen);
        break;
    case 7:
        writeFile(other, rest);
        QFile::link(other, chosen);
        break;
    }

    const AudioImport::Outcome outcome = AudioImport::take(chosen);
    const auto* problem = std::get_if<AudioFileProbe::Problem>(&outcome);
    if (mustBeRefusedAsNotAFile &&
        (!problem || *problem != AudioFileProbe::Problem::notRegularFile))
        std::abort();
    // A 16-bit PCM header out of range never gets through to be stored.
    if (declaresOutOfRange && !problem)
        std::abort();
    if (const auto* taken = std::get_if<AudioImport::Taken>(&outcome)) {
        if (!(taken->seconds > 0.0) || !AudioLimits::secondsInRange(taken->seconds))
            std::abort();
        QFile::remove(taken->copy);
    }
    if (const auto audio = TemporaryAudio::folder();
        audio && !QDir(*audio).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        std::abort();
    removeAll(chosen);
    removeAll(other);
    return 0;
}
