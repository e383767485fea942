// Steps the activity pill and the status icon through every phase so they can be looked at.
// With --screenshots <folder>, each settled pill is also saved there as <n>-<phase>.png.

#include "audio/AudioLevels.h"
#include "fakes/FakeMenuBarEnvironment.h"
#include "ui/FontLoader.h"
#include "ui/menubar/MenuBarController.h"
#include "ui/pill/PillDemo.h"
#include "ui/pill/RecordingActivityWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                         QStringLiteral("Save each settled pill into <folder>."),
                                         QStringLiteral("folder"));
    parser.addOption(screenshots);
    parser.process(app);

    FontLoader::registerBundledFonts();
    RecordingActivityState state;
    RecordingActivityWindow window(state);
    FakeMenuBarEnvironment environment;
    MenuBarController menuBar(environment, {});
    PillDemo demo(state, window, AudioLevels::shared(),
                  [&environment](const AppPhase& phase) { environment.currentPhase = phase; });

    const QString folder = parser.value(screenshots);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QObject::connect(
            &demo, &PillDemo::stepShown, &app, [&window, folder](int index, const QString& name) {
                if (window.panel())
                    window.panel()->grab().save(QDir(folder).filePath(
                        QStringLiteral("%1-%2.png").arg(index, 2, 10, QLatin1Char('0')).arg(name)));
            });
    }
    QObject::connect(&demo, &PillDemo::finished, &app, &QApplication::quit);
    demo.start();
    return QApplication::exec();
}
