#include "audio/AudioImport.h"

#include "audio/TemporaryAudio.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcAudioImport, "com.murvane.mac.AudioImport")

namespace AudioImport {

namespace {

using Problem = AudioFileProbe::Problem;

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Copies the file's first `size` bytes (its size when it was opened: one that keeps growing
// does not keep the copy going) into a new private file; false (nothing left, errno set) on
// failure.
bool copyInto(int source, off_t size, const QString& destination) {
    const QByteArray target = QFile::encodeName(destination);
    const Descriptor out(::open(target.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                S_IRUSR | S_IWUSR));
    if (out.get() < 0)
        return false;
    std::vector<char> buffer(1 << 20);
    off_t offset = 0;
    for (;;) {
        const auto want = static_cast<size_t>(std::min<off_t>(off_t(buffer.size()), size - offset));
        const ssize_t got = want == 0 ? 0 : ::pread(source, buffer.data(), want, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !writeAll(out.get(), buffer.data(), got))) {
            const int reason = errno;
            ::unlink(target.constData());
            errno = reason;
            return false;
        }
        if (got == 0)
            return true;
        offset += got;
    }
}

} // namespace

Outcome take(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Looked at before any open: opening a FIFO waits for a writer, and opening a device may
    // do something of its own.
    struct stat named {};
    if (::stat(native.constData(), &named) != 0)
        return Problem::unreadable;
    if (!S_ISREG(named.st_mode))
        return Problem::notRegularFile;
    // Non-blocking, and checked again once open: the path may have been swapped meanwhile.
    const Descriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return Problem::unreadable;
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return Problem::unreadable;
    if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return Problem::notRegularFile;

    // Copied from the descriptor (the path is not looked up again), then probed: the copy is a
    // file of the application's own that nobody else can change, and keeps the extension that
    // FFmpeg's format detection weighs.
    QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("m4a");
    const QString copy = TemporaryAudio::newPath(QStringLiteral("mrv-import-"), extension);
    if (!copyInto(file.get(), opened.st_size, copy)) {
        qCWarning(lcAudioImport, "Could not copy the chosen file: %s", std::strerror(errno));
        return Problem::unreadable;
    }
    const std::variant<double, Problem> probed = AudioFileProbe::check(copy);
    if (const auto* problem = std::get_if<Problem>(&probed)) {
        QFile::remove(copy);
        return *problem;
    }
    return Taken{copy, std::get<double>(probed)};
}

} // namespace AudioImport
