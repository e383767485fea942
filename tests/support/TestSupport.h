#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

// Small helpers shared by the tests.
namespace TestSupport {

// A file of the test data folder (tests/data).
QString testData(const QString& name);

// 16 kHz mono 16-bit samples of the test data's speech recording, cut to the given length.
QByteArray speechSamples(double seconds);

// What ffprobe reads of a file's first audio stream.
struct AudioProbe {
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;
};
AudioProbe probeAudio(const QString& path);

// The 44-byte header of a 16-bit PCM WAV file declaring that rate and channel count, followed
// by `dataBytes` bytes of samples (not included).
QByteArray wavHeader(int sampleRate, int channels, int dataBytes);

// While it lives, no file of this process grows past `bytes` (RLIMIT_FSIZE, SIGXFSZ ignored):
// writes beyond fail with EFBIG ("File too large"), as they would on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_previous = 0;
};

// The permission bits of a file or folder (links not followed), e.g. 0600; -1 when it is gone.
int modeOf(const QString& path);

// Runs ffmpeg quietly, overwriting outputs; true when it succeeded within two minutes.
bool runFfmpeg(const QStringList& arguments);

// Whether this process is the child that runWithoutSecretService() started.
bool isChildWithoutSecretService();

// Runs one test function of the running test executable again in a child process whose
// session bus does not exist, so that it has no Secret Service (reads find nothing, writes
// fail). True when the child's test passed.
bool runWithoutSecretService(const QString& testFunction);

// Notes whether a message containing a text is logged while it exists (every message still
// goes where it went before): for waiting on what code reports only in its log. One at a time.
class LogWatch {
public:
    explicit LogWatch(QString text);
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    bool seen() const { return m_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QString m_text;
    std::atomic<bool> m_seen = false;
};

} // namespace TestSupport
