// Shows the settings window on each pane in its fixture states, and a sheet of its controls.
// With --screenshots <folder>, writes <folder>/<state>.png for each state, then exits.

#include "ScreenshotDemo.h"
#include "app/AppSettings.h"
#include "app/HotkeyName.h"
#include "fakes/AccountTestBed.h"
#include "panes_states.h"
#include "platform/SingleInstance.h"
#include "ui/MRVDesign.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/MRVDropdown.h"
#include "ui/kit/MRVSegment.h"
#include "ui/kit/MRVToggle.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/AppWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>

#include <functional>

namespace {

// Lets animations, timers and replies run for a while.
void settle(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void hover(QWidget& widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&widget, &enter);
}

void click(SettingsWindow& window, const QString& name) {
    if (auto* button = window.pane()->findChild<QAbstractButton*>(name))
        button->click();
}

// Every control of the settings window, at rest and hovered.
QWidget* controlSheet() {
    auto* sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    sheet->setPalette(palette);
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(14);
    int row = 0;
    const auto add = [&](const QString& caption, QWidget* control, bool hovered = false) {
        auto* label = new QLabel(caption);
        label->setFont(MRVDesign::gabarito(11, MRVDesign::Weight::medium));
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, Qt::AlignLeft);
        ++row;
        if (hovered)
            hover(*control);
    };
    add(QStringLiteral("toggle off"), new MRVToggle);
    auto* on = new MRVToggle;
    on->setChecked(true);
    add(QStringLiteral("toggle on"), on);
    auto* segment =
        new MRVSegment({QStringLiteral("Paste at cursor"), QStringLiteral("Copy to clipboard")});
    segment->setSelection(0);
    add(QStringLiteral("segment"), segment);
    add(QStringLiteral("segment, none selected"),
        new MRVSegment({QStringLiteral("One shortcut"), QStringLiteral("Two shortcuts")}));
    auto* dropdown = new MRVDropdown;
    dropdown->addItems({QStringLiteral("Never"), QStringLiteral("After 7 days")});
    add(QStringLiteral("dropdown"), dropdown);
    for (auto [name, style] : {std::pair{QStringLiteral("normal"), MRVButton::Style::normal},
                               std::pair{QStringLiteral("dark"), MRVButton::Style::dark},
                               std::pair{QStringLiteral("danger"), MRVButton::Style::danger}}) {
        add(QStringLiteral("button ") + name,
            new MRVButton(QStringLiteral("Check Now"), {}, style));
        add(QStringLiteral("button ") + name + QStringLiteral(" hovered"),
            new MRVButton(QStringLiteral("Check Now"), {}, style), true);
    }
    add(QStringLiteral("button with symbol"),
        new MRVButton(QStringLiteral("Settings"), {}, MRVButton::Style::normal,
                      QStringLiteral("gearshape")));
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);

    AccountTestBed bed;
    if (!bed.started())
        return 1;
    QTemporaryDir runtime;
    SingleInstance instance(runtime.filePath(QStringLiteral("demo.socket")));
    instance.listen();
    AppSettings& settings = AppSettings::shared();
    settings.setCheckForUpdatesAutomatically(false);
    AppDelegate delegate(instance, bed.account, bed.api);
    delegate.applicationDidFinishLaunching();
    settle();
    if (QWidget* onboarding = delegate.windows().onboardingWindow())
        onboarding->hide();

    delegate.windows().showSettings(SettingsTab::general);
    auto* window = qobject_cast<SettingsWindow*>(delegate.windows().settingsWindow());
    const auto shot = [&](SettingsTab tab, const QString& state,
                          const std::function<void()>& prepare = {}) {
        window->selectTab(tab);
        if (prepare)
            prepare();
        settle();
        demo.save(*window, state);
    };

    settings.setCheckForUpdatesAutomatically(true);
    shot(SettingsTab::general, QStringLiteral("general"));
    shot(SettingsTab::recording, QStringLiteral("recording"));
    settings.setSelectedMicrophoneUID(QStringLiteral("usb-headset-missing"));
    shot(SettingsTab::recording, QStringLiteral("recording-missing-mic"));
    settings.setSelectedMicrophoneUID(std::nullopt);
    shot(SettingsTab::shortcuts, QStringLiteral("shortcuts-one"));
    settings.setTriggerStyle(TriggerStyle::twoShortcuts);
    shot(SettingsTab::shortcuts, QStringLiteral("shortcuts-two"));
    settings.setTriggerStyle(TriggerStyle::oneShortcut);
    shot(SettingsTab::vocabulary, QStringLiteral("vocabulary-empty"));
    settings.setCustomVocabulary(
        {QStringLiteral("Konark"), QStringLiteral("Kathakali"), QStringLiteral("Adrak chai")});
    shot(SettingsTab::vocabulary, QStringLiteral("vocabulary-terms"));
    shot(SettingsTab::privacy, QStringLiteral("privacy"));
    shot(SettingsTab::account, QStringLiteral("account-signed-out"));
    shot(SettingsTab::account, QStringLiteral("account-signing-in"),
         [&] { click(*window, QStringLiteral("mrv.settings.signIn")); });
    bed.account.cancelSignIn();
    settle();
    bed.browserWorks = false;
    shot(SettingsTab::account, QStringLiteral("account-error"),
         [&] { click(*window, QStringLiteral("mrv.settings.signIn")); });

    savePaneStates(demo, *delegate.windowContext(), bed.fake);

    QWidget* sheet = controlSheet();
    sheet->show();
    settle();
    demo.save(*sheet, QStringLiteral("kit"));
    if (demo.writing())
        return demo.exitCode();
    return QApplication::exec();
}
