// Steps the activity pill and the status icon through every phase so they can be looked at.
// With --screenshots <folder>, each settled pill is also saved there as <phase>.png, and the
// tool exits after the last phase.

#include "ScreenshotDemo.h"
#include "audio/AudioLevels.h"
#include "fakes/FakeMenuBarEnvironment.h"
#include "ui/menubar/MenuBarController.h"
#include "ui/pill/PillDemo.h"
#include "ui/pill/RecordingActivityWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    ScreenshotDemo screenshots;
    QApplication app(argc, argv);
    screenshots.start(app);

    RecordingActivityState state;
    RecordingActivityWindow window(state);
    FakeMenuBarEnvironment environment;
    MenuBarController menuBar(environment, {});
    PillDemo demo(state, window, AudioLevels::shared(),
                  [&environment](const AppPhase& phase) { environment.currentPhase = phase; });

    QObject::connect(&demo, &PillDemo::stepShown, &app,
                     [&window, &screenshots](int, const QString& name) {
                         if (window.panel())
                             screenshots.save(*window.panel(), name);
                     });
    QObject::connect(&demo, &PillDemo::finished, &app, &QApplication::quit);
    demo.start();
    const int code = QApplication::exec();
    return code == 0 ? screenshots.exitCode() : code;
}
