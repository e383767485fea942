/*
 * Drives the kit's buttons with synthetic events and clicks, then judges them by painted pixels,
 * texts, tooltips and callback counts. The copy buttons take a ManualTimers, so their confirmation
 * ends when a test advances that clock, while looks that may settle later are polled in real time
 * with QTRY_COMPARE. The Escape test needs a shown, active window; the others work on widgets that
 * are never shown.
 */
#include "fakes/ManualTimers.h"
#include "ui/FontLoader.h"
#include "ui/MRVDesign.h"
#include "ui/kit/BackButton.h"
#include "ui/kit/CopyIconButton.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/kit/MRVIconButton.h"
#include "ui/kit/MRVPillButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QStackedWidget>
#include <QTest>

namespace {

// sendEvent delivers synchronously, so the widget has handled the enter or leave when this
// returns, and the real pointer plays no part.
void hover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// The colour the widget paints at a point.
QColor pixel(QWidget& widget, QPoint at) {
    // grab() renders the widget on demand, so a button that was never shown can be sampled too.
    return widget.grab().toImage().pixelColor(at);
}

} // namespace

// The window buttons of the kit: their looks by state, their actions, the copy confirmation
// and the back button's Escape.
class TestKitButtons : public QObject {
    Q_OBJECT

    ManualTimers m_timers;

private slots:
    // Fonts must be registered before a button is measured, because the width checks depend on the
    // text's font.
    void initTestCase() { FontLoader::registerBundledFonts(); }

    void capsulesAreThirtyHighAndGrowWithTheirText() {
        MRVPillButton shortOne(QStringLiteral("Stats"), QStringLiteral("chart.bar"), {});
        MRVPillButton longOne(QStringLiteral("Import an audio file"),
                              QStringLiteral("square.and.arrow.down"), {});
        QCOMPARE(shortOne.sizeHint().height(), 30);
        QCOMPARE(longOne.sizeHint().height(), 30);
        QVERIFY(longOne.sizeHint().width() > shortOne.sizeHint().width() + 60);
        CopyPillButton copy({}, m_timers);
        MRVPillButton same(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), {});
        // An idle copy pill must take exactly the room of a plain pill with the same text and
        // symbol.
        QCOMPARE(copy.sizeHint(), same.sizeHint());
    }

    void hoverFillsTheButtons() {
        int clicks = 0;
        MRVPillButton pill(QStringLiteral("Stats"), QStringLiteral("chart.bar"), [&] { ++clicks; });
        MRVIconButton icon(QStringLiteral("gearshape"), QStringLiteral("Settings"), {});
        BackButton back(QStringLiteral("Transcripts"), {});
        QCOMPARE(icon.size(), QSize(30, 30));
        QCOMPARE(icon.toolTip(), QStringLiteral("Settings"));
        for (QAbstractButton* button :
             std::initializer_list<QAbstractButton*>{&pill, &icon, &back}) {
            // No layout sizes these unshown buttons, so they take their hint before the sample
            // point is worked out from their width.
            button->resize(button->sizeHint());
            // Four pixels from the right edge at mid-height, where a rounded end is at its widest,
            // so the point lies within the shape.
            const QPoint inside(button->width() - 4, button->height() / 2);
            // Without this check a button that is always cream2 would pass the hover comparison
            // below.
            QVERIFY(pixel(*button, inside) != MRVDesign::cream2);
            hover(*button, true);
            QCOMPARE(pixel(*button, inside), MRVDesign::cream2);
            hover(*button, false);
            // Nothing waits here: the full colour is due at the first paint after entering, but
            // after leaving it only has to differ, so a fade may still be under way.
            QVERIFY(pixel(*button, inside) != MRVDesign::cream2);
        }
        QTest::mouseClick(&pill, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void copyConfirmsUntilTheLastTapIsOld_data() {
        QTest::addColumn<QList<int>>("tapsAtMs");
        QTest::addColumn<int>("endsAtMs");
        QTest::newRow("one tap") << QList<int>{0} << 1600;
        QTest::newRow("taps at 0 and 1.0 s") << QList<int>{0, 1000} << 2600;
        // Each tap restarts the 1600 ms: the last one falls at 900, so the confirmation ends at
        // 900 + 1600 = 2500.
        QTest::newRow("ten taps in a second")
            << QList<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900} << 2500;
    }
    void copyConfirmsUntilTheLastTapIsOld() {
        QFETCH(QList<int>, tapsAtMs);
        QFETCH(int, endsAtMs);
        ManualTimers timers;
        QList<bool> confirmedAtCopy; // the copy runs before the look changes
        // Declared before the button exists because the callback captures this variable by
        // reference and reads it at click time, when it already points to the button.
        CopyIconButton* icon = nullptr;
        icon = new CopyIconButton(
            QStringLiteral("Copy transcript"), [&] { confirmedAtCopy.append(icon->justCopied()); },
            timers);
        std::unique_ptr<CopyIconButton> owner(icon);
        int pillCopies = 0;
        CopyPillButton pill([&] { ++pillCopies; }, timers);
        std::chrono::milliseconds now{0};
        for (int at : tapsAtMs) {
            // advance takes a step, not a time, so the previous tap's moment is subtracted. For
            // taps at 0 and 1000 the steps are 0 and 1000.
            timers.advance(std::chrono::milliseconds(at) - now);
            now = std::chrono::milliseconds(at);
            icon->click();
            pill.click();
            QVERIFY(icon->justCopied() && pill.justCopied());
        }
        QCOMPARE(confirmedAtCopy.size(), tapsAtMs.size());
        QCOMPARE(pillCopies, tapsAtMs.size());
        // Only the first tap is sure to find the button idle; later ones land while it still
        // confirms the tap before.
        QVERIFY(!confirmedAtCopy.constFirst());
        QCOMPARE(icon->toolTip(), QStringLiteral("Copied to clipboard"));
        QTRY_COMPARE(pill.text(), QStringLiteral("Copied"));
        // Stops one millisecond short of the end. With taps at 0 and 1000 this step is 2599 - 1000
        // = 1599, and the next millisecond must end both confirmations.
        timers.advance(std::chrono::milliseconds(endsAtMs - 1) - now);
        QVERIFY(icon->justCopied() && pill.justCopied());
        timers.advance(std::chrono::milliseconds(1));
        QVERIFY(!icon->justCopied() && !pill.justCopied());
        QCOMPARE(icon->toolTip(), QStringLiteral("Copy transcript"));
        QTRY_COMPARE(pill.text(), QStringLiteral("Copy"));
        // Repeated taps on either button must leave no timer behind. The test uses its own
        // ManualTimers, so other tests cannot affect this count.
        QCOMPARE(timers.pendingCount(), 0);
    }

    void confirmedPillStaysMintUnderThePointer() {
        CopyPillButton pill([] {}, m_timers);
        pill.resize(pill.sizeHint());
        const QPoint inside(pill.width() - 4, pill.height() / 2);
        pill.click();
        hover(pill, true);
        // The confirmation colour must win over the hover fill, at the same kind of point where
        // hovering alone gives cream2.
        QTRY_COMPARE(pixel(pill, inside), MRVDesign::mint);
        hover(pill, false);
        QTRY_COMPARE(pixel(pill, inside), MRVDesign::mint); // once the hover has faded
        const QColor clear = pixel(pill, QPoint(0, 0));     // the window behind the capsule
        // The only click was 1600 ms ago on the manual clock, so the fill must go and the point
        // must match the bare corner.
        m_timers.advance(std::chrono::milliseconds(1600));
        QTRY_COMPARE(pixel(pill, inside), clear);
    }

    void escapeGoesBackOnlyFromTheShownPage() {
        QStackedWidget window;
        int firstBacks = 0;
        int secondBacks = 0;
        auto* first = new QWidget;
        // The page passed as parent owns the button, so no pointer to it is kept.
        new BackButton(
            QStringLiteral("Transcripts"), [&] { ++firstBacks; }, first);
        auto* second = new QWidget;
        new BackButton(
            QStringLiteral("Transcripts"), [&] { ++secondBacks; }, second);
        window.addWidget(first);
        window.addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
        // Wait for activation before sending keys, since Qt matches shortcuts against the active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The key goes to the stack, not to a button. Both back buttons live in this window, but
        // only the first page is visible, so only its callback may run.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(firstBacks, 1);
        QCOMPARE(secondBacks, 0);
        window.setCurrentWidget(second);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(firstBacks, 1);
        QCOMPARE(secondBacks, 1);
        // Escape with a modifier is a different key combination and must not go back.
        QTest::keyClick(&window, Qt::Key_Escape, Qt::ShiftModifier);
        QCOMPARE(secondBacks, 1);
    }
};

QTEST_MAIN(TestKitButtons)
#include "tst_KitButtons.moc"
