// The home of the transcripts window on the X server over a real coordinator and store, with the
// fake cloud service: the dictation pill records and stops into a new row of today, a click on a
// row opens it once, and the pointer fills a chip it hovers, read back from the screen.

#include "delivery/AppIconCache.h"
#include "fakes/FakeMicrophonePermission.h"
#include "support/DictationFixture.h"
#include "ui/MRVDesign.h"
#include "ui/transcripts/FilterChip.h"
#include "ui/transcripts/SectionHeader.h"
#include "ui/transcripts/ShortcutHeroPill.h"
#include "ui/transcripts/TranscriptListDelegate.h"
#include "ui/transcripts/TranscriptListModel.h"
#include "ui/transcripts/TranscriptsHome.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QApplication>
#include <QListView>
#include <QScreen>

// A test calls openHome itself, after putting into the store whatever the page should find when it
// is built. The page and its state refer to objects of the fixture, so cleanup takes them down
// before the coordinator.
class TestTranscriptsHomeX11 : public DictationFixture {
    Q_OBJECT

    std::unique_ptr<AppIconCache> m_icons;
    FakeMicrophonePermission m_microphone;
    std::unique_ptr<TranscriptsViewState> m_state;
    std::unique_ptr<TranscriptsHome> m_home;
    // Ids in the order the open action received them; a row opened twice would leave two entries.
    QList<QUuid> m_opened;

    void openHome() {
        m_icons = std::make_unique<AppIconCache>(m_dir->filePath(QStringLiteral("app-icons")));
        // Both values say authorized, so whichever one the page reads, the recording test meets no
        // refusal.
        m_microphone.current = MicrophonePermission::Status::authorized;
        m_microphone.answer = MicrophonePermission::Status::authorized;
        // The callbacks below capture this reference, so the state has to be destroyed before the
        // coordinator is.
        AppCoordinator& coordinator = *m_coordinator;
        m_state = std::make_unique<TranscriptsViewState>(
            TranscriptsViewState::Services{
                .store = *m_store,
                .retryStored =
                    [&coordinator](StoredRecording r) {
                        return coordinator.retryStored(std::move(r));
                    },
                .importFile = [&coordinator](
                                  QString path) { return coordinator.importFile(std::move(path)); },
                .openUrl = [](const QUrl&) {},
                .showItem = [](const QString&) {},
            },
            m_settings->preferredLanguage(), 0, 0);
        // The state is built first because the page takes it by reference and the act callback
        // hands row actions to it.
        m_home = std::make_unique<TranscriptsHome>(
            TranscriptsHome::Services{
                .store = *m_store,
                .icons = *m_icons,
                .shortcuts = *m_shortcuts,
                .microphone = m_microphone,
                .keys = *m_keys,
                .defaults = *m_defaults,
                .timers = *m_timers,
                .openSoundSettings = [] { return true; },
                .clock = [] { return QDateTime::currentDateTime(); },
                .zone = QTimeZone::systemTimeZone(),
            },
            *m_state,
            TranscriptsPages::HomeActions{
                .open = [this](const StoredRecording& r) { m_opened << r.id; },
                .act = [this](const TranscriptRowAction& a,
                              const StoredRecording& r) { m_state->handle(a, r); },
                .importAudio = [] {},
                .showStats = [] {},
                .showFormatHistory = [] {},
                .openSettings = [] {},
            });
        // The services given to the page hold no coordinator; this call connects the pill to it,
        // so a click can start and stop a recording.
        TranscriptsHome::drivePill(*m_home->heroPill(), coordinator);
        m_home->resize(900, 640);
        m_home->show();
        // Clicks and screen reads need a window that the X server has really put up.
        QVERIFY(QTest::qWaitForWindowExposed(m_home.get()));
    }

private slots:
    void init() {
        setUpCoordinator();
        // Qt Test runs the test functions on one object, so entries of the previous test would
        // still be here.
        m_opened.clear();
    }
    void cleanup() {
        // Reverse order of building: the page refers to the state, and the state's callbacks refer
        // to the coordinator.
        m_home.reset();
        m_state.reset();
        tearDownCoordinator();
    }

    void pillRecordsAndStopsIntoANewTodayRow() {
        openHome();
        ShortcutHeroPill* pill = m_home->heroPill();
        QCOMPARE(pill->labelText(), QStringLiteral("Start recording"));
        QTest::mouseClick(pill, Qt::LeftButton);
        // The phase may change after the click returns, so it is polled; label and colour are read
        // once it has.
        QTRY_COMPARE(m_coordinator->phase(), AppPhase::recording());
        QCOMPARE(pill->labelText(), QStringLiteral("Stop recording"));
        QCOMPARE(pill->backgroundColor(), MRVDesign::red);
        QTest::mouseClick(pill, Qt::LeftButton);
        // The expression is evaluated again and again while the list may still be empty, so
        // isEmpty has to come before first().
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->recordings().isEmpty() &&
                                     m_store->recordings().first().status.isSucceeded(),
                                 20000);
        QTRY_COMPARE(m_coordinator->phase(), AppPhase::idle());
        // The row must be above 0, so it is not enough for the recording to be in the model:
        // something has to stand before it.
        const StoredRecording made = m_store->recordings().first();
        // Today's day was expanded when the page opened: the new row shows at once.
        QVERIFY(m_home->model().rowOf(made.id) > 0);
        QCOMPARE(pill->labelText(), QStringLiteral("Start recording"));
    }

    void rowOpensOnceAndChipFillsUnderThePointer() {
        // Stored and marked succeeded before the page opens, so the row is there from the start.
        const StoredRecording stored = storedCopy(11.0);
        m_store->update(stored.id, RecordingStatus::succeeded(QStringLiteral("open me")));
        openHome();
        TranscriptListModel& model = m_home->model();
        const QModelIndex row = model.index(model.rowOf(stored.id));
        QVERIFY(row.isValid());
        const QRectF card = m_home->delegate().contentRect(row);
        const TranscriptRowLayout layout =
            m_home->delegate().rowLayout(model.recordingOf(model.item(row.row())));
        // The layout counts from the card's corner, so the corner is added to get viewport
        // coordinates. With a card 80 high, the click lands 74 below its top.
        const QPoint onCard =
            (card.topLeft() + QPointF(layout.body.left(), layout.card.height() - 6)).toPoint();
        // An item view takes mouse events on its viewport, not on the view itself.
        QTest::mouseClick(m_home->list()->viewport(), Qt::LeftButton, {}, onCard);
        QTRY_COMPARE(m_opened, QList<QUuid>{stored.id});

        FilterChip* chip = m_home->sectionHeader()->chips().at(1);
        // The grab counts from the window's corner: a chip at (100, 50) and 24 high gives (106,
        // 62).
        const QPoint inside = chip->mapTo(m_home.get(), QPoint(6, chip->height() / 2));
        // Reads one pixel from the screen instead of rendering the widget again, so it shows what
        // was really painted.
        const auto onScreen = [this, inside] {
            return m_home->screen()
                ->grabWindow(m_home->winId(), inside.x(), inside.y(), 1, 1)
                .toImage()
                .pixelColor(0, 0)
                .rgb();
        };
        // The pixel must differ first, or the match after the move would prove nothing.
        QVERIFY(onScreen() != MRVDesign::cream2.rgb());
        QTest::mouseMove(chip, chip->rect().center());
        // The hover flag and the repaint are awaited separately, since painting follows the change
        // of state.
        QTRY_VERIFY(chip->hovering());
        QTRY_COMPARE(onScreen(), MRVDesign::cream2.rgb());
    }
};

QTEST_MAIN(TestTranscriptsHomeX11)
#include "tst_TranscriptsHomeX11.moc"
