// Runs the fake Murvane service on 127.0.0.1 until interrupted. Build the application with
// -DMURVANE_API_BASE=<printed base URL> -DMURVANE_APP_URL=<the same without "/v2"> to point it
// here; its "/login" page signs the browser in at once with the tokens given below.

#include "fakes/FakeMurvaneService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {

// The read end comes first, then the write end; both are -1 until main() opens the pipe. It is
// global because a signal handler is handed nothing but the signal's number.
int signalPipe[2] = {-1, -1};

// Only passes the signal on to the event loop. A handler may interrupt any code, so it is limited
// to calls such as write(); Qt's functions, quit() included, aren't allowed here.
void onSignal(int) {
    const char byte = 1;
    // The result is taken and ignored on purpose, since a handler could do nothing about a failed
    // write.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Builds a format as the service lists it. The description is derived from the title: "Shorten"
// becomes "Shorten the selected text."
QJsonObject prompt(const QString& id, const QString& title, const QString& emoji,
                   const QString& category, bool favourite, bool custom) {
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("emoji"), emoji},
            {QStringLiteral("isFavourite"), favourite},
            {QStringLiteral("isCustom"), custom},
            {QStringLiteral("catId"), category},
            {QStringLiteral("info"), title + QStringLiteral(" the selected text.")}};
}

// Fills the service with two categories, three fixed formats, the extra ones asked for and one
// custom format. The "Work" category has no emoji, so a client also meets an entry without that
// field.
void seed(FakeMurvaneService& service, int extraFormats) {
    service.setCategories(
        QJsonArray{QJsonObject{{QStringLiteral("_id"), QStringLiteral("cat-writing")},
                               {QStringLiteral("title"), QStringLiteral("Writing")},
                               {QStringLiteral("identifier"), QStringLiteral("writing")},
                               {QStringLiteral("priority"), 1},
                               {QStringLiteral("emoji"), QStringLiteral("✍️")}},
                   QJsonObject{{QStringLiteral("_id"), QStringLiteral("cat-work")},
                               {QStringLiteral("title"), QStringLiteral("Work")},
                               {QStringLiteral("identifier"), QStringLiteral("work")},
                               {QStringLiteral("priority"), 2}}});
    QJsonArray prompts{prompt(QStringLiteral("p-formal"), QStringLiteral("Make formal"),
                              QStringLiteral("🎩"), QStringLiteral("cat-writing"), true, false),
                       prompt(QStringLiteral("p-short"), QStringLiteral("Shorten"),
                              QStringLiteral("✂️"), QStringLiteral("cat-writing"), false,
                              false),
                       prompt(QStringLiteral("p-email"), QStringLiteral("Write as e-mail"),
                              QStringLiteral("📧"), QStringLiteral("cat-work"), false, false)};
    // Odd numbers go to "Writing" and even ones to "Work": 1 gives "p-1" in "Writing", 2 gives
    // "p-2" in "Work". With 0 the loop adds nothing.
    for (int i = 1; i <= extraFormats; ++i)
        prompts.append(prompt(
            QStringLiteral("p-%1").arg(i), QStringLiteral("Format %1").arg(i), QStringLiteral("📝"),
            i % 2 ? QStringLiteral("cat-writing") : QStringLiteral("cat-work"), false, false));
    service.setPrompts(prompts);
    service.setCustomPrompts(
        QJsonArray{prompt(QStringLiteral("c-pirate"), QStringLiteral("Talk like a pirate"),
                          QStringLiteral("🏴‍☠️"), QString(), false, true)});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("murvane-fake-service"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A fake Murvane service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption tokenOption(QStringLiteral("access-token"),
                                         QStringLiteral("Access token the service accepts."),
                                         QStringLiteral("token"), QStringLiteral("access-token"));
    const QCommandLineOption refreshOption(
        QStringLiteral("refresh-token"), QStringLiteral("Refresh token the service accepts."),
        QStringLiteral("token"), QStringLiteral("refresh-token"));
    const QCommandLineOption formatsOption(QStringLiteral("formats"),
                                           QStringLiteral("Further formats to list, up to 100000."),
                                           QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption applyOption(
        QStringLiteral("apply-result"),
        QStringLiteral("Text every format returns (default: the text sent)."),
        QStringLiteral("text"));
    parser.addOptions({portOption, tokenOption, refreshOption, formatsOption, applyOption});
    // Prints the help or reports an unknown option and ends the program itself, so the code below
    // sees only known options.
    parser.process(app);

    bool valid = false;
    const uint port = parser.value(portOption).toUInt(&valid);
    QTextStream err(stderr);
    // "abc" and "-1" fail the conversion, while 70000 converts and fails the range. After this
    // check the port fits the 16 bits it is cast to below.
    if (!valid || port > 65535) {
        err << "murvane-fake-service: --port needs a number from 0 to 65535\n";
        return 2;
    }
    const uint formats = parser.value(formatsOption).toUInt(&valid);
    // The same flag is used again, as the conversion sets it anew. The bound also keeps the later
    // cast to int within range.
    if (!valid || formats > 100000) {
        err << "murvane-fake-service: --formats needs a number from 0 to 100000\n";
        return 2;
    }
    FakeMurvaneService service;
    service.setAccessToken(parser.value(tokenOption));
    service.setRefreshToken(parser.value(refreshOption));
    // Everything is set up before start(), so that the first request already finds the tokens and
    // formats.
    seed(service, static_cast<int>(formats));
    // Asks whether the option was given rather than whether it has text, so an empty result can be
    // asked for as well.
    if (parser.isSet(applyOption))
        service.setApplyResult(parser.value(applyOption));
    // Writes a line such as "GET /path -> 200" for a request. Qt::endl flushes, so the lines also
    // appear at once when the output goes to a file or a pipe.
    service.setRequestObserver([](const RecordedRequest& request, int status) {
        QTextStream log(stdout);
        log << request.method << ' ' << QString::fromUtf8(request.target) << " -> " << status
            << Qt::endl;
    });
    // A port that can't be opened ends with 1, wrong arguments with 2, so a script can tell them
    // apart.
    if (!service.start(static_cast<quint16>(port))) {
        err << "murvane-fake-service: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }

    // The pipe has to exist before the handlers are installed, since they write to it. Until then
    // a signal ends the program in the default way.
    if (::pipe(signalPipe) != 0)
        return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Turns the byte into an event, so quit() runs from the event loop. A signal that arrives
    // before exec() isn't lost: its byte waits in the pipe until the loop starts.
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    QTextStream out(stdout);
    // The login page lies outside the path of the API, so the path is dropped and only the scheme,
    // host and port remain.
    QUrl web = service.baseUrl();
    web.setPath(QString());
    out << "murvane-fake-service listening on " << service.baseUrl().toString() << " (web login "
        << web.toString() << "/login)\n";
    // Flushed because exec() doesn't return until a signal comes, and a script waiting for the
    // address must see it before then.
    out.flush();
    const int status = QCoreApplication::exec();
    // Reached once a signal has ended the loop, so the service stops in an orderly way while the
    // application object still exists.
    service.stop();
    return status;
}
