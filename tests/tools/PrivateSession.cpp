/*
 * Forks a child that runs the program again under dbus-run-session with a temporary folder as its
 * home, while the parent waits and passes on the exit code. An environment variable set only in
 * the child tells the second run to carry on instead of starting a third.
 */
#include "PrivateSession.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* insideMarker = "MURVANE_PRIVATE_SESSION";

// Unlocks a fresh keyring, then becomes the program: run by sh inside dbus-run-session.
constexpr const char* startKeyring =
    "echo -n demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"$@\"";

} // namespace

std::optional<int> rerunInPrivateSession(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(insideMarker))
        return std::nullopt;
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a home folder for the private session\n");
        return 1;
    }
    const QByteArray path = home.path().toUtf8();
    // The second "sh" becomes $0 of the script, so its "$@" starts at argv[0], the program itself.
    std::vector<const char*> command{"dbus-run-session", "--", "sh", "-c", startKeyring, "sh"};
    for (int i = 0; i < argc; ++i)
        command.push_back(argv[i]);
    command.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        setenv(insideMarker, "1", 1);
        setenv("HOME", path.constData(), 1);
        setenv("XDG_DATA_HOME", (path + "/.local/share").constData(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/.config").constData(), 1);
        setenv("XDG_CACHE_HOME", (path + "/.cache").constData(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        execvp(command[0], const_cast<char* const*>(command.data()));
        std::fprintf(stderr, "cannot start dbus-run-session\n");
        // Returning instead would destroy the child's copy of `home` and remove the folder the
        // parent still owns.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0)
        return 1;
    // A run ended by a signal has no exit code and counts as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
