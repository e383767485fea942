// Measures, from outside, how long a window's application leaves its events unanswered: sends
// the window a _NET_WM_PING (the window manager's "are you alive" message, which a Qt
// application answers on its GUI thread) every 2 ms and times each answer.
//
//   murvane-window-ping WINDOW_ID [INTERVAL_MS]
//
// Each line read on standard input names the action that begins; for the action before it (and
// for the last one at the end of input) a line "NAME longest_ms answered" goes to standard
// output, longest_ms being the longest time a ping of that action waited for its answer (one not
// answered by the end counts with its age).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Action {
    explicit Action(std::string actionName)
        : name(std::move(actionName)) {}

    std::string name;
    std::map<unsigned long, Clock::time_point> waiting; // ping number -> sent at
    double longest = 0;
    long answered = 0;

    void report(Clock::time_point now) {
        for (const auto& [number, sent] : waiting)
            longest = std::max(longest, millisecondsBetween(sent, now));
        std::printf("%s %.1f %ld\n", name.c_str(), longest, answered);
        std::fflush(stdout);
    }
};

// The window is gone (its application ended or closed it): nothing more to measure.
int windowGone(Display*, XErrorEvent* error) {
    std::fprintf(stderr, "murvane-window-ping: X error %d: the window is gone\n",
                 int(error->error_code));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: murvane-window-ping WINDOW_ID [INTERVAL_MS]\n");
        return 2;
    }
    char* end = nullptr;
    const Window window = std::strtoul(argv[1], &end, 0);
    const int intervalMs = argc > 2 ? std::atoi(argv[2]) : 2;
    if (*end != '\0' || window == 0 || intervalMs < 1) {
        std::fprintf(stderr, "murvane-window-ping: a window id (decimal or 0x...) and a whole "
                             "number of milliseconds are needed\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "murvane-window-ping: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(windowGone);
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window for the window manager, to those who select its
    // structure events (as Qt sends it), so listening there sees it too.
    XSelectInput(display, root, StructureNotifyMask);

    Action action("start");
    unsigned long number = 0;
    auto nextPing = Clock::now();
    bool input = true;
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextPing) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(ping);
            event.xclient.data.l[1] = long(++number); // in the time stamp's place, sent back
            event.xclient.data.l[2] = long(window);
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            action.waiting.emplace(number, now);
            nextPing = now + std::chrono::milliseconds(intervalMs);
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || Atom(event.xclient.data.l[0]) != ping ||
                Window(event.xclient.data.l[2]) != window)
                continue;
            const auto answered =
                action.waiting.find(static_cast<unsigned long>(event.xclient.data.l[1]));
            if (answered == action.waiting.end())
                continue; // a ping of an earlier action
            action.longest =
                std::max(action.longest, millisecondsBetween(answered->second, Clock::now()));
            ++action.answered;
            action.waiting.erase(answered);
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextPing - Clock::now());
        if (::poll(fds, input ? 2 : 1, std::max<int>(0, int(wait.count()))) < 0)
            break;
        if (input && (fds[1].revents & (POLLIN | POLLHUP))) {
            char line[256];
            if (!std::fgets(line, sizeof line, stdin)) {
                action.report(Clock::now());
                break;
            }
            line[std::strcspn(line, "\n")] = '\0';
            action.report(Clock::now());
            action = Action(line);
        }
    }
    XCloseDisplay(display);
    return 0;
}
