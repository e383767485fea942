#include "account/AccountService.h"
#include "audio/FfmpegLog.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "service/MurvaneAPI.h"
#include "ui/shell/AppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace {

QStringList urlArguments(int argc, char** argv) {
    QStringList urls;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("mrv-desktop:")))
            urls.append(argument);
    }
    return urls;
}

} // namespace

int main(int argc, char** argv) {
    const QString socketPath = SingleInstance::defaultSocketPath();
    {
        // A start while Murvane runs (the browser returning a sign-in link, or the user opening
        // it again) hands over to the running instance and ends here, quietly.
        QCoreApplication forwarder(argc, argv);
        if (SingleInstance::forward(urlArguments(argc, argv), socketPath))
            return 0;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Murvane"));
    QApplication::setApplicationName(QStringLiteral("Murvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A logout or a kill ends Murvane as its Quit command does: the stores write what they
    // hold and a recording in progress is finished. Not quit(): a window may not refuse it.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [] { QCoreApplication::exit(0); });

    SingleInstance instance(socketPath);
    if (!instance.listen())
        return 0;

    // A regular application that always draws in the light palette.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    FfmpegLog::keepErrorsOnly();

    AppDelegate delegate(instance, AccountService::shared(), MurvaneAPI::shared());
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
