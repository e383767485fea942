// Shows the settings window on each pane in its fixture states, and a sheet of its controls.
// With --screenshots <folder>, writes <folder>/<state>.png for each state, then exits. Runs in
// a private D-Bus session with a keyring of its own, for the signed-in account states.

#include "PrivateSession.h"
#include "ScreenshotDemo.h"
#include "app/AppSettings.h"
#include "app/HotkeyName.h"
#include "fakes/AccountTestBed.h"
#include "fakes/FakeKeySynthesizer.h"
#include "fakes/FakeMicrophonePermission.h"
#include "panes_states.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "support/TestWindowContext.h"
#include "ui/MRVDesign.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/MRVDropdown.h"
#include "ui/kit/MRVSegment.h"
#include "ui/kit/MRVToggle.h"
#include "ui/settings/SettingsWindow.h"

#include <QApplication>
#include <QCoroTask>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

#include <functional>

namespace {

// Lets animations, timers and replies run for a while.
void settle(int ms = 300) {
    // Keeps handling events until the time is up. A pass returns at once when nothing is pending,
    // so the clock, not the event queue, decides when the wait ends.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Puts the real pointer over the middle of the widget.
void pointAt(const QWidget& widget) {
    // The rectangle's centre is in the widget's own coordinates, while QCursor works in screen
    // coordinates. The pause lets the hover look appear before a picture is taken.
    QCursor::setPos(widget.mapToGlobal(widget.rect().center()));
    settle(150);
}

// Searches the pane on show, so the right tab must be selected first. A name that is not found
// there is passed over without an error, and the picture that follows then shows the unclicked
// pane.
void click(SettingsWindow& window, const QString& name) {
    if (auto* button = window.pane()->findChild<QAbstractButton*>(name))
        button->click();
}

// Every control of the settings window; the buttons ("hover.<style>") are then pointed at one
// after the other with the real pointer.
QWidget* controlSheet() {
    // Has no parent, so it opens as a window of its own. The grid below is installed on it and
    // makes the labels and controls its children, which is how main finds the buttons by name.
    auto* sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    sheet->setPalette(palette);
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(14);
    int row = 0;
    const auto add = [&](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption);
        label->setFont(MRVDesign::gabarito(11, MRVDesign::Weight::medium));
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, Qt::AlignLeft);
        ++row;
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
    // The object name built here, such as "hover.dark", is what main searches for when it points
    // at the buttons, so the styles in both lists must keep the same names.
    for (auto [name, style] : {std::pair{QStringLiteral("normal"), MRVButton::Style::normal},
                               std::pair{QStringLiteral("dark"), MRVButton::Style::dark},
                               std::pair{QStringLiteral("danger"), MRVButton::Style::danger}}) {
        auto* button = new MRVButton(QStringLiteral("Check Now"), {}, style);
        button->setObjectName(QStringLiteral("hover.") + name);
        add(QStringLiteral("button ") + name, button);
    }
    add(QStringLiteral("button with symbol"),
        new MRVButton(QStringLiteral("Settings"), {}, MRVButton::Style::normal,
                      QStringLiteral("gearshape")));
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    // A value here means the program has been run again inside the private session and is done;
    // this outer process passes its exit code on. It comes first so that nothing below runs
    // outside that session.
    if (const std::optional<int> exitCode = rerunInPrivateSession(argc, argv))
        return *exitCode;
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);

    // Declared before the services and the window, and so destroyed after them, because the
    // services are given pointers to its account and api.
    AccountTestBed bed;
    if (!bed.started())
        return 1;
    TestWindowContext services({.account = &bed.account, .api = &bed.api, .user = std::nullopt});
    if (!services.ready())
        return 1;
    AppSettings& settings = services.settings();
    services.microphone().current = MicrophonePermission::Status::denied;
    services.microphone().answer = MicrophonePermission::Status::denied;
    services.keys().available = false;

    SettingsWindow window(services.context(), SettingsTab::general);
    window.show();
    // The tab is selected before prepare runs, because click looks for its button in the selected
    // pane. The wait afterwards covers both the change of tab and whatever prepare started.
    const auto shot = [&](SettingsTab tab, const QString& state,
                          const std::function<void()>& prepare = {}) {
        window.selectTab(tab);
        if (prepare)
            prepare();
        settle();
        demo.save(window, state);
    };

    shot(SettingsTab::general, QStringLiteral("general"));
    shot(SettingsTab::recording, QStringLiteral("recording"));
    settings.setSelectedMicrophoneUID(QStringLiteral("usb-headset-missing"));
    shot(SettingsTab::recording, QStringLiteral("recording-missing-mic"));
    // Put back so that the unknown device does not carry over into the states that follow, as the
    // trigger style is after its own picture.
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
    services.microphone().current = MicrophonePermission::Status::notDetermined;
    services.microphone().answer = MicrophonePermission::Status::notDetermined;
    shot(SettingsTab::privacy, QStringLiteral("privacy-not-asked"));
    services.microphone().current = MicrophonePermission::Status::authorized;
    services.microphone().answer = MicrophonePermission::Status::authorized;
    services.keys().available = true;
    shot(SettingsTab::privacy, QStringLiteral("privacy-granted"));

    shot(SettingsTab::account, QStringLiteral("account-signed-out"));
    shot(SettingsTab::account, QStringLiteral("account-signing-in"),
         [&] { click(window, QStringLiteral("mrv.settings.signIn")); });
    // Ends the sign-in begun for the last picture before the next one starts; that one is to fail,
    // as the fixture's browser no longer works.
    bed.account.cancelSignIn();
    settle();
    bed.browserWorks = false;
    shot(SettingsTab::account, QStringLiteral("account-error"),
         [&] { click(window, QStringLiteral("mrv.settings.signIn")); });

    // Handed the same fake service, so it has to run before bed.fake.stop() below.
    savePaneStates(demo, services.context(), bed.fake);

    // A profile's name and address are the user's: at their longest they wrap in the pane and
    // end in "…" in the sidebar's one-line chip.
    bed.fake.setMe(
        {{QStringLiteral("_id"), QStringLiteral("u1")},
         {QStringLiteral("name"),
          QStringLiteral("Maximiliana Alexandrina Theodora Josephine Worthington-"
                         "Featherstonehaugh-Cholmondeley-Marjoribanks of Kilmarnock, "
                         "Dunbartonshire and the Western Isles")},
         {QStringLiteral("email"),
          QStringLiteral("maximiliana.alexandrina.theodora.josephine.worthington-"
                         "featherstonehaugh@research-department.faculty-of-engineering.example-"
                         "university.co.uk")}});
    if (!bed.storeSignIn())
        return 1;
    // waitFor runs an event loop until the coroutine is done, so the check against the fake
    // service has finished before the picture. It is run again after each later change to the
    // fake, for the account to notice.
    QCoro::waitFor(bed.account.validateOnLaunch());
    shot(SettingsTab::account, QStringLiteral("account-long-name"));
    bed.fake.setMe({{QStringLiteral("_id"), QStringLiteral("u1")},
                    {QStringLiteral("name"), QStringLiteral("Tara Umarji")},
                    {QStringLiteral("email"), QStringLiteral("tara@example.com")}});
    QCoro::waitFor(bed.account.validateOnLaunch());
    shot(SettingsTab::account, QStringLiteral("account-signed-in"));
    bed.fake.stop();
    QCoro::waitFor(bed.account.validateOnLaunch());
    shot(SettingsTab::account, QStringLiteral("account-offline"));

    // The same id as the profile above, now with three recordings behind it, so that the erase
    // question is asked about a store that holds something.
    services.switchUser(QStringLiteral("u1"));
    for (int i = 0; i < 3; ++i)
        services.recordings().ingest(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                                     RecordingSource::recorded, 11.0, false);
    window.selectTab(SettingsTab::privacy);
    click(window, QStringLiteral("mrv.settings.eraseAll"));
    if (auto* alert = window.findChild<QMessageBox*>(QStringLiteral("mrv.settings.eraseConfirm"))) {
        settle();
        // Where a window manager puts a window-modal dialog: over the middle of its window.
        QRect frame = alert->frameGeometry();
        // moveCenter keeps the size: a 300 × 200 frame centred on (500, 400) gets its top left at
        // (351, 301). The frame is used, not the bare geometry, because move places a window by
        // its outer corner.
        frame.moveCenter(window.frameGeometry().center());
        alert->move(frame.topLeft());
        settle();
        demo.saveScreen(window, QStringLiteral("erase-alert"));
        alert->reject();
    }

    QWidget* sheet = controlSheet();
    sheet->show();
    settle();
    // Taken before the pointer is moved onto the buttons; each move below takes it off the last
    // button, so one button at a time is hovered.
    demo.save(*sheet, QStringLiteral("kit"));
    for (const char* style : {"normal", "dark", "danger"}) {
        if (auto* button = sheet->findChild<QWidget*>(QStringLiteral("hover.") + style)) {
            pointAt(*button);
            demo.save(*sheet, QStringLiteral("kit-hover-") + QLatin1String(style));
        }
    }
    if (demo.writing())
        return demo.exitCode();
    // Without a folder to write to, the window and the sheet stay open until they are closed.
    return QApplication::exec();
}
