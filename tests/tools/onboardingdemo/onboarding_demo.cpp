// Shows the first-run window on each of its pages in its fixture states, and one frame in the
// middle of a page change. With --screenshots <folder>, writes <folder>/<state>.png for each
// state, then exits. The signed-in account states need an unlocked keyring in the session.

#include "ScreenshotDemo.h"
#include "app/HotkeyName.h"
#include "support/OnboardingFixture.h"
#include "ui/onboarding/LanguageMultiSelectField.h"
#include "ui/onboarding/OnbDownloadStep.h"
#include "ui/onboarding/OnbLanguagesStep.h"
#include "ui/onboarding/OnbSignInStep.h"
#include "ui/onboarding/OnbTryItStep.h"
#include "ui/onboarding/OnboardingProgressDots.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include <functional>

namespace {

using Step = OnboardingCoordinator::Step;

// Keeps the event loop turning for at least ms milliseconds, so that timers, animations and queued
// events run although run() does not enter exec() itself. It goes by the clock and not by a sign
// that the page is ready, so a state that takes longer than its wait is pictured unfinished. A
// slice of up to 20 ms may begin just before the time is up, so the wait can end a little late.
void settle(int ms = 350) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Gives the page on show as its concrete type, or null when the window shows another one. The
// callers use the result unchecked, so the matching step must be set and settled first, as shot()
// and popupShot() do.
template <typename T> T* currentPage(OnboardingWindow& window) {
    return qobject_cast<T*>(window.page());
}

// Finds the button by its object name. A name that no button has does nothing, and the picture
// then shows the page as it was, so the names used here must follow those the pages give their
// buttons.
void click(OnboardingWindow& window, const QString& name) {
    if (auto* button = window.findChild<QAbstractButton*>(name))
        button->click();
}

// Takes the pictures on top of the onboarding fixture. Each shot gets its own window, but the
// settings, account, microphone and other members of the fixture last for the whole run, so what
// one shot leaves in them is where the next one starts. The ScreenshotDemo is held by reference
// and must outlive this object.
class Demo : public OnboardingFixture {
public:
    explicit Demo(ScreenshotDemo& screenshots)
        : m_demo(screenshots) {
        setUpOnboarding();
    }
    ~Demo() override { tearDownOnboarding(); }

    // A new window on the step, prepared, let settle and saved.
    void shot(Step step, const QString& state,
              const std::function<void(OnboardingWindow&)>& prepare = {}) {
        OnboardingWindow window(*m_context, *m_runOwner, {});
        window.show();
        window.coordinator().setStep(step);
        settle();
        // Runs on a page that is already on screen, and the second wait lets its effects show
        // before the picture is taken. A state the page should find from the start is set in the
        // fixture before shot() is called instead.
        if (prepare) {
            prepare(window);
            settle();
        }
        m_demo.save(window, state);
    }

    // The popup of the languages field is a window of its own: drawn into the page's picture.
    void popupShot(const QString& state, const QString& query) {
        OnboardingWindow window(*m_context, *m_runOwner, {});
        window.show();
        window.coordinator().setStep(Step::languages);
        settle();
        LanguageMultiSelectField* field = currentPage<OnbLanguagesStep>(window)->field();
        field->setOpen(true);
        field->searchField()->setText(query);
        settle();
        QPixmap picture = window.grab();
        {
            // The inner block ends the painter before the picture is handed on below.
            QPainter painter(&picture);
            // Goes through screen coordinates because the popup and the page are separate windows:
            // a popup at (140, 420) over a window at (100, 100) is drawn at (40, 320). What
            // reaches past the edge of the page is cut off.
            const QPoint at = window.mapFromGlobal(field->popup()->mapToGlobal(QPoint(0, 0)));
            painter.drawPixmap(at, field->popup()->grab());
        }
        // Page and popup are checked one by one as widgets, since saveImage() gets only the
        // finished pixels.
        m_demo.check(window, state);
        m_demo.check(*field->popup(), state);
        m_demo.saveImage(picture, state);
        field->setOpen(false);
    }

    // The order is part of the script: the signed-out pictures come before the sign-in, and those
    // without a model before the model file is put in place. A new state has to go where the
    // shared fixture still fits it, or set back what it changes.
    void run() {
        m_settings->setActiveLanguageCodes({QStringLiteral("en")});
        m_settings->setPreferredLanguage(QStringLiteral("en"));

        shot(Step::welcome, QStringLiteral("welcome"));

        // The launch check gets a second of events to finish before the first sign-in page opens,
        // and its result is kept in a local until run() ends.
        auto check = m_bed->account.validateOnLaunch();
        settle(1000);
        shot(Step::signIn, QStringLiteral("account-out"));
        shot(Step::signIn, QStringLiteral("account-signing-in"), [](OnboardingWindow& window) {
            click(window, QStringLiteral("mrv.onboarding.signIn"));
        });
        // The window that started this sign-in is gone, but the account lives on in the fixture.
        // Cancelling keeps the attempt from reaching into the error picture that follows.
        m_bed->account.cancelSignIn();
        settle();
        // With this off, the same click as before leads to the error state. It is turned on again
        // straight after the picture, before the real sign-in.
        m_bed->browserWorks = false;
        shot(Step::signIn, QStringLiteral("account-error"), [](OnboardingWindow& window) {
            click(window, QStringLiteral("mrv.onboarding.signIn"));
        });
        m_bed->browserWorks = true;
        auto signIn =
            m_bed->account.completeSignIn(QStringLiteral("access-0"), QStringLiteral("refresh-0"));
        settle(1500);
        if (m_bed->account.state().isSignedIn())
            shot(Step::signIn, QStringLiteral("account-in"));
        else
            std::fprintf(stderr, "no keyring: the signed-in account state is not shown\n");

        shot(Step::howItWorks, QStringLiteral("how-it-works"));

        m_microphone->current = MicrophonePermission::Status::notDetermined;
        shot(Step::microphone, QStringLiteral("microphone-pending"));
        m_microphone->current = MicrophonePermission::Status::denied;
        shot(Step::microphone, QStringLiteral("microphone-denied"));
        m_microphone->current = MicrophonePermission::Status::authorized;
        shot(Step::microphone, QStringLiteral("microphone-granted"));

        m_trust->available = false;
        shot(Step::accessibility, QStringLiteral("accessibility-pending"));
        shot(Step::accessibility, QStringLiteral("accessibility-skipped"),
             [](OnboardingWindow& window) { window.coordinator().setSkippedAccessibility(true); });
        m_trust->available = true;
        shot(Step::accessibility, QStringLiteral("accessibility-granted"));

        shot(Step::languages, QStringLiteral("languages"));
        popupShot(QStringLiteral("languages-popover"), {});
        popupShot(QStringLiteral("languages-no-match"), QStringLiteral(" en"));
        m_settings->setActiveLanguageCodes({QStringLiteral("en"), QStringLiteral("hi"),
                                            QStringLiteral("pt-BR"), QStringLiteral("fr"),
                                            QStringLiteral("bn")});
        shot(Step::languages, QStringLiteral("languages-pt-BR"));
        m_settings->setActiveLanguageCodes({QStringLiteral("en"), QStringLiteral("hi"),
                                            QStringLiteral("pt-BR"), QStringLiteral("fr"),
                                            QStringLiteral("bn"), QStringLiteral("de"),
                                            QStringLiteral("ta"), QStringLiteral("ja")});
        shot(Step::languages, QStringLiteral("languages-eight"));
        m_settings->setActiveLanguageCodes(
            {QStringLiteral("en"), QStringLiteral("hi"), QStringLiteral("pt-BR"),
             QStringLiteral("fr"), QStringLiteral("bn"), QStringLiteral("de"), QStringLiteral("ta"),
             QStringLiteral("ja"), QStringLiteral("kn")});
        shot(Step::languages, QStringLiteral("languages-nine"));
        // Twelve, the longest names among them: every pill is seen and can be removed.
        m_settings->setActiveLanguageCodes(
            {QStringLiteral("en"), QStringLiteral("hi"), QStringLiteral("pt-BR"),
             QStringLiteral("fr"), QStringLiteral("bn"), QStringLiteral("de"), QStringLiteral("ta"),
             QStringLiteral("kn"), QStringLiteral("ml"), QStringLiteral("be"), QStringLiteral("ks"),
             QStringLiteral("mai")});
        shot(Step::languages, QStringLiteral("languages-twelve"));
        // The user's road: languages ticked while the page is on screen.
        m_settings->setActiveLanguageCodes({QStringLiteral("en")});
        shot(Step::languages, QStringLiteral("languages-ticked-to-twelve"),
             [this](OnboardingWindow&) {
                 // Starts from the one language the page was opened with and adds eleven, one at a
                 // time, which gives the same twelve as the picture before. The short wait after
                 // each lets the page lay itself out at 2, 3 and so on up to 12 languages, where a
                 // single change would jump from one to twelve.
                 QSet<QString> codes{QStringLiteral("en")};
                 for (const char* code :
                      {"hi", "pt-BR", "fr", "bn", "de", "ta", "kn", "ml", "be", "ks", "mai"}) {
                     codes.insert(QLatin1String(code));
                     m_settings->setActiveLanguageCodes(codes);
                     settle(20);
                 }
             });
        m_settings->setActiveLanguageCodes({});
        shot(Step::languages, QStringLiteral("languages-empty"));

        m_settings->setActiveLanguageCodes({QStringLiteral("en")});
        shot(Step::download, QStringLiteral("models-en"));
        m_settings->setActiveLanguageCodes({QStringLiteral("hi"), QStringLiteral("fr")});
        shot(Step::download, QStringLiteral("models-hi-fr"));
        shot(Step::download, QStringLiteral("models-42"), [this](OnboardingWindow& window) {
            currentPage<OnbDownloadStep>(window)->startRun();
            // Gives the run just started some turns of the event loop before the source is told to
            // report progress on it.
            settle(100);
            m_source->report(0.42);
        });
        shot(Step::download, QStringLiteral("models-failed"), [this](OnboardingWindow& window) {
            currentPage<OnbDownloadStep>(window)->startRun();
            settle(100);
            m_source->fail(QStringLiteral("The download was interrupted."));
        });
        m_settings->setActiveLanguageCodes({QStringLiteral("pt-BR")});
        shot(Step::download, QStringLiteral("models-none"));
        m_settings->setActiveLanguageCodes({QStringLiteral("en")});
        // Put in place before the window opens, so that the download page finds the file from the
        // start.
        installEnglishModel();
        shot(Step::download, QStringLiteral("models-installed"));

        shot(Step::shortcut, QStringLiteral("shortcut"));
        m_shortcuts->setShortcut(HotkeyName::toggleRecording(), std::nullopt);
        shot(Step::shortcut, QStringLiteral("shortcut-none"));
        shot(Step::shortcut, QStringLiteral("shortcut-preset"), [](OnboardingWindow& window) {
            const auto chips =
                window.findChildren<QAbstractButton*>(QStringLiteral("mrv.onboarding.preset"));
            // Picks the second preset; with fewer than two on the page nothing is clicked.
            if (chips.size() > 1)
                chips.at(1)->click();
        });

        shot(Step::tryIt, QStringLiteral("try-it"));
        shot(Step::tryIt, QStringLiteral("try-it-recording"), [](OnboardingWindow& window) {
            currentPage<OnbTryItStep>(window)->recordButton()->click();
        });
        settle(500);
        // The window with the record button is closed by now, so the recording is toggled on the
        // fixture's coordinator. The wait after it leaves time for the result before the next page
        // opens.
        m_coordinator->toggleRecording();
        settle(1500);
        shot(Step::tryIt, QStringLiteral("try-it-done"), [](OnboardingWindow& window) {
            // Flag and text are set by hand, so the picture does not depend on what was
            // transcribed.
            window.coordinator().setTriedDictation(true);
            currentPage<OnbTryItStep>(window)->editor()->setPlainText(
                QStringLiteral("Hello from my first dictation."));
        });

        OnboardingWindow window(*m_context, *m_runOwner, {});
        window.show();
        window.coordinator().setStep(Step::microphone);
        settle();
        window.coordinator().advance();
        // advance() has started the page change. Both animations are paused before their time is
        // set, so the processEvents() below can paint them but not move them on: the picture shows
        // 110 ms of the fade and 100 ms of the dots, however fast the machine is.
        window.fade().pause();
        window.fade().setCurrentTime(110);
        window.dots()->animation().pause();
        window.dots()->animation().setCurrentTime(100);
        QApplication::processEvents();
        m_demo.save(window, QStringLiteral("fade-mid"));

        // Last, as it stops the fake service: signed in with the cached profile, unreachable.
        if (m_bed->account.state().isSignedIn()) {
            m_bed->fake.stop();
            auto revalidate = m_bed->account.validateOnLaunch();
            settle(3000);
            if (m_bed->account.state().kind() == AuthState::Kind::offline)
                shot(Step::signIn, QStringLiteral("account-offline"));
        }
    }

private:
    // A stand-in of the English model file: its pinned size (sparse) and the ggml magic.
    static void installEnglishModel() {
        const WhisperKitModel model = WhisperKitModel::distilLargeV3TurboCompressed;
        const auto path = model.expectedModelFile();
        if (!path)
            return;
        QFile file(*path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QByteArray::fromHex("6c6d6767")); // "ggml" as a little-endian word
        // Extends the four bytes just written to the pinned size; the added part reads as zeros.
        file.resize(model.modelFile().size);
    }

    ScreenshotDemo& m_demo;
};

} // namespace

int main(int argc, char** argv) {
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);
    // The Demo is a temporary that ends with this statement, so the fixture is torn down while the
    // application still exists and before the exit code is read.
    Demo(demo).run();
    // The exit code counts only when pictures are written; a run just for looking ends with 0.
    return demo.writing() ? demo.exitCode() : 0;
}
