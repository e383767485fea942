// Steps the activity pill and the status icon through every phase so they can be looked at.
// With --screenshots <folder>, each settled pill is also saved there as <phase>.png, and the
// tool exits after the last phase; "tray-icons.png" shows the status icon of every phase on a
// light and on a dark panel, at the tray's size and at twice that.

#include "ScreenshotDemo.h"
#include "audio/AudioLevels.h"
#include "fakes/FakeMenuBarEnvironment.h"
#include "ui/menubar/MenuBarController.h"
#include "ui/menubar/TrayIconArt.h"
#include "ui/pill/PillDemo.h"
#include "ui/pill/RecordingActivityWindow.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace {

// The status icon of each phase in a row, on a light panel and on a dark one: at 22 px, the
// size most panels give it, and at 44 px to look at closely.
QPixmap trayIcons() {
    const QList<AppPhase> phases{AppPhase::idle(),      AppPhase::recording(),
                                 AppPhase::uploading(), AppPhase::transcribing(),
                                 AppPhase::refining(),  AppPhase::error(QStringLiteral("x"))};
    const QList<QColor> panels{QColor(240, 240, 240), QColor(255, 255, 255), QColor(43, 43, 43),
                               QColor(0, 0, 0)};
    constexpr int cell = 60;
    QPixmap picture(cell * static_cast<int>(phases.size()),
                    cell * 2 * static_cast<int>(panels.size()));
    QPainter painter(&picture);
    for (qsizetype row = 0; row < panels.size(); ++row) {
        const int top = static_cast<int>(row) * 2 * cell;
        painter.fillRect(QRect(0, top, picture.width(), 2 * cell), panels[row]);
        for (qsizetype column = 0; column < phases.size(); ++column) {
            const auto look = MenuBarController::appearance(phases[column]);
            const int left = static_cast<int>(column) * cell;
            painter.drawImage(left + (cell - 22) / 2, top + (cell - 22) / 2,
                              TrayIconArt::image(look.symbol, look.tint, 22));
            painter.drawImage(left + (cell - 44) / 2, top + cell + (cell - 44) / 2,
                              TrayIconArt::image(look.symbol, look.tint, 44));
        }
    }
    return picture;
}

} // namespace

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
    screenshots.saveImage(trayIcons(), QStringLiteral("tray-icons"));
    QObject::connect(&demo, &PillDemo::finished, &app, &QApplication::quit);
    demo.start();
    const int code = QApplication::exec();
    return code == 0 ? screenshots.exitCode() : code;
}
