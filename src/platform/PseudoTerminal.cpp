/*
 * Recognizes a terminal emulator by reading the links in a process's /proc descriptor folder until
 * one names the pseudo-terminal multiplexer.
 */
#include "platform/PseudoTerminal.h"

#include <QByteArray>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace PseudoTerminal {

bool masterHeldBy(qint64 pid) {
    if (pid <= 0)
        return false;
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* descriptors = opendir(folder.constData());
    if (!descriptors)
        return false;
    bool held = false;
    while (const dirent* entry = readdir(descriptors)) {
        if (entry->d_name[0] == '.')
            continue;
        // A longer target is cut at 63 bytes, which cannot make it equal to either short name
        // compared below.
        char target[64];
        const ssize_t length =
            readlinkat(dirfd(descriptors), entry->d_name, target, sizeof(target) - 1);
        if (length <= 0)
            continue;
        // readlinkat() adds no terminating zero, so the length must be passed.
        const QByteArray link(target, length);
        if (link == "/dev/ptmx" || link == "/dev/pts/ptmx") {
            held = true;
            break;
        }
    }
    closedir(descriptors);
    return held;
}

} // namespace PseudoTerminal
