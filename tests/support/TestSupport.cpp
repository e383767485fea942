/*
 * Helpers around things outside the test itself: sample audio, the ffmpeg tools, a second run of
 * the test program, the Qt message handler and the process's limits. `LogWatch` and
 * `FileSizeLimit` change state of the whole process and put it back when destroyed, so their
 * lifetime is the span in which they act. The probing and running functions report failure through
 * their return value.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Set only for the child process, which is how a test function finds out which of the two runs it
// is in.
const char* const childMarker = "MURVANE_NO_SECRET_SERVICE_CHILD";

} // namespace

namespace TestSupport {

QString testData(const QString& name) {
    return QStringLiteral(MURVANE_TESTDATA_DIR) + QLatin1Char('/') + name;
}

QByteArray speechSamples(double seconds) {
    QFile wav(testData(QStringLiteral("speech-en-11s.wav")));
    if (!wav.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = wav.readAll();
    const qsizetype data = bytes.indexOf("data");
    if (data < 0)
        return {};
    // Skips the chunk's id and its length, four bytes each.
    const QByteArray samples = bytes.mid(data + 8);
    // The recording is taken as 16 kHz, 16-bit mono: 0.5 s is 8,000 samples, or 16,000 bytes.
    // Rounding down before doubling keeps samples whole, and asking for more than there is gives
    // the whole recording.
    return samples.left(static_cast<qsizetype>(seconds * 16000) * 2);
}

// When ffprobe is missing, fails or finds no audio, the fields it did not print keep their
// defaults.
AudioProbe probeAudio(const QString& path) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "a:0", "-show_entries",
                   "stream=codec_name,sample_rate,channels:format=duration", "-of",
                   "default=noprint_wrappers=1", path});
    ffprobe.waitForFinished(20000);
    AudioProbe result;
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        const auto parts = line.split('=');
        if (parts.size() != 2)
            continue;
        if (parts[0] == "codec_name")
            result.codec = QString::fromUtf8(parts[1]);
        else if (parts[0] == "sample_rate")
            result.sampleRate = parts[1].toInt();
        else if (parts[0] == "channels")
            result.channels = parts[1].toInt();
        else if (parts[0] == "duration")
            result.duration = parts[1].toDouble();
    }
    return result;
}

bool runFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    // With -y an existing output file is overwritten; without it ffmpeg would ask or refuse.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                     arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

bool isChildWithoutSecretService() {
    return qEnvironmentVariableIsSet(childMarker);
}

// The test function must check `isChildWithoutSecretService` first and do its real work there, or
// the child would start a child of its own.
bool runWithoutSecretService(const QString& testFunction) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    // No bus listens at this path, so connecting to the session bus fails in the child.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));
    child.setProcessEnvironment(environment);
    // The child's output appears with the parent's, so a failed check inside it can be read.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testFunction});
    return child.waitForFinished(90000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

namespace {

// Atomic, because Qt calls the handler on whichever thread logs. There is room for one watch at a
// time: a second would save `handle` as the previous handler, which would then call itself without
// end.
std::atomic<LogWatch*> activeLogWatch = nullptr;
QtMessageHandler handlerBeforeLogWatch = nullptr;

} // namespace

LogWatch::LogWatch(QString text)
    : m_text(std::move(text)) {
    activeLogWatch = this;
    handlerBeforeLogWatch = qInstallMessageHandler(&LogWatch::handle);
}

LogWatch::~LogWatch() {
    qInstallMessageHandler(handlerBeforeLogWatch);
    activeLogWatch = nullptr;
}

// A message counts when it contains the text anywhere. It is passed on either way, so watching
// does not silence the log.
void LogWatch::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (LogWatch* watch = activeLogWatch; watch && message.contains(watch->m_text))
        watch->m_seen = true;
    if (handlerBeforeLogWatch)
        handlerBeforeLogWatch(type, context, message);
}

// The 44-byte header of 16-bit PCM, low byte first on any host. One second of 16 kHz mono has
// 32,000 data bytes, so the RIFF size, which leaves out the first 8 bytes, is 32,036.
QByteArray wavHeader(int sampleRate, int channels, int dataBytes) {
    QByteArray header;
    const auto put32 = [&header](quint32 value) {
        for (int i = 0; i < 4; ++i)
            header.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&header](quint16 value) {
        header.append(static_cast<char>(value & 0xFF));
        header.append(static_cast<char>(value >> 8));
    };
    const auto blockAlign = static_cast<quint32>(channels) * 2;
    header.append("RIFF");
    put32(36 + static_cast<quint32>(dataBytes));
    header.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(static_cast<quint16>(channels));
    put32(static_cast<quint32>(sampleRate));
    put32(static_cast<quint32>(sampleRate) * blockAlign);
    put16(static_cast<quint16>(blockAlign));
    put16(16);
    header.append("data");
    put32(static_cast<quint32>(dataBytes));
    return header;
}

// By default SIGXFSZ ends the process; ignored, a write past the limit fails with an error that
// the tested code can handle. The signal stays ignored after the object is gone.
FileSizeLimit::FileSizeLimit(long long bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_previous = limit.rlim_cur;
    // Only the soft limit is lowered: an unprivileged process could not raise the hard one again.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_previous);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Looks at a symbolic link itself, not its target. The mask drops the file type: 0100600 becomes
// 0600. A path that cannot be examined gives −1.
int modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace TestSupport
