/*
 * Sets up a RecordingActivityState, hands it to RecordingActivityView and its helpers, and
 * compares the texts, widths, colours, buttons and reported phases that come out. The static
 * helpers are checked from the state alone; the other view tests build a ShownView, change the
 * state and read the child widgets back. Time comes from t0 and, where a running clock matters,
 * from a function given to setClock, so no result depends on the real date. Values that animate or
 * wait for a timer are polled with QTRY macros, the rest must be right as soon as the setter
 * returns.
 */
#include "app/AppCoordinator.h"
#include "app/FormatRunner.h"
#include "audio/AudioLevels.h"
#include "audio/RecordingError.h"
#include "ui/FontLoader.h"
#include "ui/MRVDesign.h"
#include "ui/pill/CancelXButton.h"
#include "ui/pill/DesignWaveform.h"
#include "ui/pill/PillMetrics.h"
#include "ui/pill/RecordingActivityView.h"
#include "ui/pill/RetryButton.h"
#include "ui/pill/StopButton.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <limits>

using DisplayPhase = RecordingActivityState::DisplayPhase;

// Lets a phase travel through the QVariant-based test tables and QFETCH. The macro has to stand in
// the global namespace, so it comes before the anonymous one and uses the qualified name.
Q_DECLARE_METATYPE(RecordingActivityState::DisplayPhase)

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// The fraction of a millisecond is cut, not rounded: after(7.9) is t0 plus 7900 ms.
QDateTime after(double seconds) {
    return t0.addMSecs(static_cast<qint64>(seconds * 1000));
}

// The search goes through nested children and does not ask whether a label is visible. Labels
// without text are left out, so a row is described by its words alone, in child order.
QStringList labelTexts(const QWidget& view) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// A view as its window builds it, shown, with the phases it reported.
struct ShownView {
    // The state belongs to the caller and has to be declared before the ShownView, so that it is
    // still there when the view is destroyed.
    explicit ShownView(RecordingActivityState& state)
        : view(state, levels, 14, 48, 28,
               [this](const DisplayPhase& phase) { reported.append(phase); }) {
        view.resize(460, 114);
        view.show();
    }
    // Members are built in this order. The view comes last because it is given levels and its
    // callback appends to reported, possibly while it is still being built; it is also the first
    // to be destroyed.
    AudioLevels levels;
    QList<DisplayPhase> reported;
    RecordingActivityView view;
};

} // namespace

// Each slot ending in _data fills the table for the slot with the same name before the suffix,
// which then runs once per row. A column's name and type must match its QFETCH exactly.
class TestRecordingActivityView : public QObject {
    Q_OBJECT
private slots:
    // Line breaks and label widths depend on the font in use, so the bundled fonts are registered
    // before the first view is built.
    void initTestCase() { FontLoader::registerBundledFonts(); }

    void clockText_data() {
        QTest::addColumn<std::optional<double>>("startedAfter");
        QTest::addColumn<double>("now");
        QTest::addColumn<std::optional<double>>("limit");
        QTest::addColumn<QString>("text");
        // A typed empty optional, because the value streamed into a row must have the column's
        // exact type; a bare std::nullopt would be rejected.
        const std::optional<double> none;
        QTest::newRow("no start") << none << 42.0 << none << "0:00";
        QTest::newRow("start in the future") << std::optional(10.0) << 0.0 << none << "0:00";
        QTest::newRow("59.9 s") << std::optional(0.0) << 59.9 << none << "0:59";
        QTest::newRow("60 s") << std::optional(0.0) << 60.0 << none << "1:00";
        QTest::newRow("an hour") << std::optional(0.0) << 3600.0 << none << "60:00";
        // Minutes are not carried into hours: 6000 / 60 gives 100 minutes and no seconds.
        QTest::newRow("6000 s") << std::optional(0.0) << 6000.0 << none << "100:00";
        // With a limit the clock counts down. The elapsed time is cut to whole seconds before the
        // subtraction: 300 - 10 = 290 s, which is 4:50. Cutting the difference of 289.6 instead
        // would show 4:49.
        QTest::newRow("limit 300, 10.4 s")
            << std::optional(0.0) << 10.4 << std::optional(300.0) << "4:50";
        // The limit is cut to whole seconds too: 299 - 0 gives 4:59, never a rounded-up 5:00.
        QTest::newRow("limit 299.9, 0 s")
            << std::optional(0.0) << 0.0 << std::optional(299.9) << "4:59";
        // 300 - 400 is negative, and the time left stops at zero instead of showing a minus sign.
        QTest::newRow("past the limit")
            << std::optional(0.0) << 400.0 << std::optional(300.0) << "0:00";
        // A NaN limit counts as no time left, not as no limit, which would show 0:05. Turning a
        // NaN into an integer is undefined in C++, so it needs handling before any such
        // conversion.
        QTest::newRow("NaN limit")
            << std::optional(0.0) << 5.0 << std::optional(std::numeric_limits<double>::quiet_NaN())
            << "0:00";
    }
    void clockText() {
        QFETCH(std::optional<double>, startedAfter);
        QFETCH(double, now);
        QFETCH(std::optional<double>, limit);
        QFETCH(QString, text);
        RecordingActivityState state;
        // Without a value the setter is not called at all, so the "no start" row sees a state
        // whose recording has never begun.
        if (startedAfter)
            state.setRecordingStartedAt(after(*startedAfter));
        state.setRecordingDurationLimit(limit);
        QCOMPARE(RecordingActivityView::formattedElapsed(state, after(now)), text);
    }

    void chipLabel_data() {
        QTest::addColumn<std::optional<QString>>("tag");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("chip");
        QTest::newRow("de") << std::optional<QString>("de") << false << "DE";
        QTest::newRow("pt-BR") << std::optional<QString>("pt-BR") << false << "PT-BR";
        QTest::newRow("no tag") << std::optional<QString>() << false << "EN";
        QTest::newRow("empty tag") << std::optional<QString>("") << false << "";
        // Being offline wins over the language: the tag is still "de" but the chip does not show
        // it.
        QTest::newRow("offline") << std::optional<QString>("de") << true << "OFFLINE";
    }
    void chipLabel() {
        QFETCH(std::optional<QString>, tag);
        QFETCH(bool, offline);
        QFETCH(QString, chip);
        RecordingActivityState state;
        state.setLanguageTag(tag);
        state.setOffline(offline);
        QCOMPARE(RecordingActivityView::rightChipLabel(state), chip);
    }

    // For a recording the key is made of the transcript's length and the offline flag as 0 or 1,
    // so "abcd" online gives recording:4:0. For phases with a message it holds the whole message.
    void phaseKeyAndWidth_data() {
        QTest::addColumn<DisplayPhase>("phase");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("width");
        QTest::newRow("recording online")
            << DisplayPhase::recording() << "" << false << "recording:0:0" << 360.0;
        QTest::newRow("recording offline")
            << DisplayPhase::recording() << "" << true << "recording:0:1" << 404.0;
        QTest::newRow("recording with a transcript")
            << DisplayPhase::recording() << "abcd" << false << "recording:4:0" << 368.0;
        QTest::newRow("long transcript")
            << DisplayPhase::recording() << QString(80, 'w') << false << "recording:80:0" << 620.0;
        // The emoji is a thumb plus a skin tone, four UTF-16 units that a reader sees as one
        // character. With the space, "o" and "k" that makes 4, where QString::size() would say 7.
        QTest::newRow("emoji count as one character")
            << DisplayPhase::recording() << "👍🏽 ok" << false << "recording:4:0" << 368.0;
        // The offline flag does not enter this key, yet it still sets the width: 404, as for an
        // offline recording.
        QTest::newRow("hidden") << DisplayPhase::hidden() << "" << true << "hidden" << 404.0;
        QTest::newRow("uploading")
            << DisplayPhase::uploading() << "" << false << "uploading" << 168.0;
        QTest::newRow("transcribing")
            << DisplayPhase::transcribing() << "" << false << "transcribing" << 180.0;
        QTest::newRow("refining") << DisplayPhase::refining() << "" << false << "refining" << 220.0;
        QTest::newRow("cancelled")
            << DisplayPhase::cancelled() << "" << false << "cancelled" << 168.0;
        QTest::newRow("short error")
            << DisplayPhase::error(QString(10, 'e')) << "" << false << "error:eeeeeeeeee" << 220.0;
        QTest::newRow("done") << DisplayPhase::done(QString(20, 'd')) << "" << false
                              << "done:" + QString(20, 'd') << 220.0;
        QTest::newRow("notice") << DisplayPhase::notice("Saved", true) << "" << false
                                << "notice:true:Saved" << 180.0;
        QTest::newRow("working") << DisplayPhase::working(QString(60, 'w')) << "" << false
                                 << "working:" + QString(60, 'w') << 340.0;
    }
    void phaseKeyAndWidth() {
        QFETCH(DisplayPhase, phase);
        QFETCH(QString, transcript);
        QFETCH(bool, offline);
        QFETCH(QString, key);
        QFETCH(double, width);
        RecordingActivityState state;
        state.setPhase(phase);
        state.setLiveTranscript(transcript);
        state.setOffline(offline);
        QCOMPARE(RecordingActivityView::phaseKey(state), key);
        QCOMPARE(PillMetrics::idealWidth(state, phase), width);
    }

    void waveformBars() {
        // Declared before the waveforms, which live on the stack: they are destroyed first and
        // leave the parent, which would otherwise try to delete them.
        QWidget parent;
        DesignWaveform silent(AudioLevels::silence(), 9, 4, 22, &parent);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(silent.heightFor(i), 4.0);
        QList<float> loud = AudioLevels::silence();
        // Only the newest end of the list is loud, so only the last bar may rise: bar 8 goes to
        // the maximum of 22 while bar 7 stays at the minimum of 4.
        loud.last() = 1.0f;
        silent.setSamples(loud);
        // heightFor is the target and changes at once; shownHeight is what is drawn and needs time
        // to reach it, hence the polling further down.
        QCOMPARE(silent.heightFor(8), 22.0);
        QCOMPARE(silent.heightFor(7), 4.0);
        QTRY_COMPARE(silent.shownHeight(8), 22.0); // the bar springs there and settles

        // Two samples cannot feed nine bars. Both are 0.5, yet the expected heights differ from
        // bar to bar: a fixed resting shape stands in for the samples.
        DesignWaveform resting({0.5f, 0.5f}, 9, 4, 22, &parent);
        const QList<double> rest{9.4, 15.7, 22, 18.4, 13.9, 20.2, 12.1, 17.5, 10.3};
        for (int i = 0; i < 9; ++i)
            QVERIFY(qAbs(resting.heightFor(i) - rest[i]) < 1e-9);

        // Exactly one sample per bar: the first belongs to bar 0, the last to bar 8, and 0 and 1
        // map to the two ends of the height range.
        DesignWaveform nine({0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1}, 9, 4, 22,
                            &parent);
        QCOMPARE(nine.heightFor(0), 4.0);
        QCOMPARE(nine.heightFor(8), 22.0);
    }

    void everyPhaseShowsItsRow_data() {
        QTest::addColumn<DisplayPhase>("phase");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("stop");
        const QColor ink = MRVDesign::ink;
        QTest::newRow("recording")
            << DisplayPhase::recording() << QStringList{"Listening", "0:07", "FR"} << ink << false
            << true;
        QTest::newRow("uploading")
            << DisplayPhase::uploading() << QStringList{"Uploading…"} << ink << false << false;
        QTest::newRow("transcribing") << DisplayPhase::transcribing()
                                      << QStringList{"Transcribing…"} << ink << false << false;
        QTest::newRow("refining") << DisplayPhase::refining() << QStringList{"Refining with AI…"}
                                  << ink << false << false;
        QTest::newRow("done") << DisplayPhase::done("Pasted into Editor")
                              << QStringList{"Pasted into Editor"} << MRVDesign::positive << false
                              << false;
        QTest::newRow("cancelled")
            << DisplayPhase::cancelled() << QStringList{"Cancelled"} << ink << false << false;
        // An error is the one phase here with a Retry button. A notice flagged as an error, in the
        // next row, has none.
        QTest::newRow("error") << DisplayPhase::error("Upload failed.")
                               << QStringList{"Upload failed."} << ink << true << false;
        QTest::newRow("error notice") << DisplayPhase::notice("No selection", true)
                                      << QStringList{"No selection"} << ink << false << false;
        QTest::newRow("notice") << DisplayPhase::notice("Formatted", false)
                                << QStringList{"Formatted"} << ink << false << false;
        QTest::newRow("working") << DisplayPhase::working("Formatting…")
                                 << QStringList{"Formatting…"} << ink << false << false;
        QTest::newRow("hidden") << DisplayPhase::hidden() << QStringList{}
                                << QColor(Qt::transparent) << false << false;
    }
    void everyPhaseShowsItsRow() {
        QFETCH(DisplayPhase, phase);
        QFETCH(QStringList, texts);
        QFETCH(QColor, fill);
        QFETCH(bool, retry);
        QFETCH(bool, stop);
        RecordingActivityState state;
        state.setRecordingStartedAt(t0);
        state.setLanguageTag(QStringLiteral("fr"));
        state.setPhase(phase);
        ShownView shown(state);
        // The labels are read straight after this call, so setClock has to refresh the clock
        // itself and not leave it to the next tick. 7.9 s shows as 0:07.
        shown.view.setClock([] { return after(7.9); });
        QCOMPARE(labelTexts(shown.view), texts);
        QCOMPARE(shown.view.capsuleFill(), fill);
        QCOMPARE(shown.view.findChildren<RetryButton*>().size(), retry ? 1 : 0);
        QCOMPARE(shown.view.findChildren<StopButton*>().size(), stop ? 1 : 0);
        // Cancel comes and goes with Stop, so both share one column.
        QCOMPARE(shown.view.findChildren<CancelXButton*>().size(), stop ? 1 : 0);
        // Even without a row the capsule keeps a small size instead of collapsing to nothing.
        if (phase == DisplayPhase::hidden())
            QCOMPARE(shown.view.capsuleGeometry().size(), QSize(36, 20));
    }

    void buttonsCallTheStateCallbacks() {
        RecordingActivityState state;
        QStringList pressed;
        state.setOnStop([&] { pressed << "stop"; });
        state.setOnCancel([&] { pressed << "cancel"; });
        state.setOnRetry([&] { pressed << "retry"; });
        state.setPhase(DisplayPhase::recording());
        ShownView shown(state);
        auto* stop = shown.view.findChild<StopButton*>();
        QCOMPARE(stop->toolTip(), QStringLiteral("Stop recording"));
        // Press and release are sent apart so that the shrunken state can be observed; the scale
        // is animated both ways. The release completes the click that records "stop".
        QTest::mousePress(stop, Qt::LeftButton);
        QTRY_COMPARE(stop->scale(), StopButton::pressedScale);
        QTest::mouseRelease(stop, Qt::LeftButton);
        QTRY_COMPARE(stop->scale(), 1.0);
        auto* cancel = shown.view.findChild<CancelXButton*>();
        QCOMPARE(cancel->toolTip(), QStringLiteral("Cancel and discard"));
        // Enter and leave are sent straight to the button, so the hover check does not depend on
        // where the real pointer is.
        QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), cancel->mapToGlobal(QPointF(12, 12)));
        QApplication::sendEvent(cancel, &enter);
        QVERIFY(cancel->isHovered());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cancel, &leave);
        QVERIFY(!cancel->isHovered());
        QTest::mouseClick(cancel, Qt::LeftButton);

        // Retry exists in the error phase only, so the phase has to change before the button is
        // looked up.
        state.setPhase(DisplayPhase::error("Upload failed."));
        auto* retry = shown.view.findChild<RetryButton*>();
        QCOMPARE(retry->toolTip(), QStringLiteral("Retry the last operation"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(pressed, QStringList({"stop", "cancel", "retry"}));

        // With the callback cleared a click must do nothing, so the count stays at 3. The button
        // is looked up again rather than trusting a pointer from before the state changed.
        state.setOnRetry({});
        QTest::mouseClick(shown.view.findChild<RetryButton*>(), Qt::LeftButton); // nothing
        QCOMPARE(pressed.size(), 3);
    }

    void reportsWhatChangesTheWidth() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::done("One"));
        ShownView shown(state);
        // The phase the view starts with is reported too, without any change to the state; the
        // counts below include it.
        QCOMPARE(shown.reported, QList<DisplayPhase>{DisplayPhase::done("One")});

        state.setPhase(DisplayPhase::done("Two"));
        state.setPhase(DisplayPhase::done("Two"));
        // The second "Two" leaves the key as it was and adds no report: "One" and "Two" make 2.
        QCOMPARE(shown.reported.size(), 2);

        state.setPhase(DisplayPhase::recording());
        state.setLiveTranscript(QStringLiteral("abcd"));
        // One report for the new phase and one for the transcript, whose length goes from 0 to 4.
        QCOMPARE(shown.reported.size(), 4);
        state.setLiveTranscript(QStringLiteral("abcde")); // recording:4:0 -> recording:5:0
        QCOMPARE(shown.reported.size(), 5);
        state.setLanguageTag(QStringLiteral("de"));
        state.setRecordingStartedAt(t0);
        state.setLiveTranscript(QStringLiteral("vwxyz")); // same length
        // Language, start time and a text of equal length leave the key at recording:5:0, so
        // nothing is reported. The labels must still be updated, which the next two checks
        // confirm.
        QCOMPARE(shown.reported.size(), 5);
        QVERIFY(labelTexts(shown.view).contains("vwxyz"));
        QVERIFY(labelTexts(shown.view).contains("DE"));
    }

    void clockAdvancesWithTheTimeline() {
        RecordingActivityState state;
        state.setRecordingStartedAt(t0);
        state.setPhase(DisplayPhase::recording());
        ShownView shown(state);
        QDateTime now = after(1.2);
        // The variable is captured by reference, so assigning to it below moves the view's time
        // without waiting a minute.
        shown.view.setClock([&] { return now; });
        auto* clock = shown.view.findChild<QLabel*>("clock");
        QCOMPARE(clock->text(), QStringLiteral("0:01"));
        now = after(65);
        // The same label is read throughout, so a tick has to change its text in place. Two
        // intervals leave room for a full one after the assignment.
        QTRY_COMPARE_WITH_TIMEOUT(clock->text(), QStringLiteral("1:05"),
                                  2 * RecordingActivityView::timelineIntervalMs);
    }

    void liveTranscriptKeepsItsBounds() {
        RecordingActivityState state;
        state.setPhase(DisplayPhase::recording());
        state.setLiveTranscript(QStringLiteral("Hi"));
        ShownView shown(state);
        QCOMPARE(shown.view.findChild<QLabel*>("listening")->width(), 140);

        const QString twoLines = QStringLiteral("Let's meet tomorrow at ten and go over the "
                                                "launch plan together, then send the notes");
        state.setLiveTranscript(twoLines);
        const QString shownText = shown.view.findChild<QLabel*>("listening")->text();
        QCOMPARE(shownText.count(QLatin1Char('\n')), 1); // broken, nothing cut
        // The line break takes the place of a space, so putting the space back must give the
        // original text.
        QCOMPARE(QString(shownText).replace(QLatin1Char('\n'), QLatin1Char(' ')), twoLines);

        // A space after each nine letters gives the text places to break: 44 groups and four
        // letters left over, far more than two lines hold. It is then cut with an ellipsis at the
        // maximum width.
        state.setLiveTranscript(QString(400, 'a').replace(QRegularExpression("(a{9})"), "\\1 "));
        auto* label = shown.view.findChild<QLabel*>("listening");
        QCOMPARE(label->width(), 360);
        QCOMPARE(label->text().count(QLatin1Char('\n')), 1);
        QVERIFY(label->text().endsWith(QStringLiteral("…")));

        state.setLiveTranscript(QStringLiteral("<b>Hi</b> &amp;")); // said, not markup
        label = shown.view.findChild<QLabel*>("listening");
        QCOMPARE(label->text(), QStringLiteral("<b>Hi</b> &amp;"));
        // QLabel's default format guesses whether a text is rich text and would render the tags,
        // so the label must be set to plain text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A notice names the shortcut or the place to go, an error what went wrong: neither is cut.
    // The pill widens to the text, and a text wider than the widest pill wraps.
    void messagesShowWhole_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        const QString tooLong =
            QStringLiteral("Murvane: The selected text is longer than this format accepts. "
                           "Shorten the selection to at most 20,000 characters and try the "
                           "format again. (HTTP 413)");
        QTest::newRow("nothing selected") << false << FormatRunner::nothingSelectedMessage(3) << 1;
        QTest::newRow("format gone") << false << FormatRunner::formatGoneMessage(5) << 1;
        QTest::newRow("service error") << false << tooLong << 2;
        QTest::newRow("microphone gone")
            << true << RecordingFailure{RecordingError::inputDeviceLost, {}}.message() << 1;
        QTest::newRow("sign in for online") << true << AppCoordinator::signInForOnlineMessage << 2;
        // The same message takes two lines as a notice but three as an error, because the Retry
        // button leaves less room for text in a pill of the same maximum width.
        QTest::newRow("error with Retry") << true << tooLong << 3;
    }
    void messagesShowWhole() {
        QFETCH(bool, error);
        QFETCH(QString, message);
        QFETCH(int, lines);
        RecordingActivityState state;
        state.setPhase(error ? DisplayPhase::error(message) : DisplayPhase::notice(message, true));
        ShownView shown(state);
        // Makes room for the widest pill plus 56 for the sides, so that the pill's own maximum,
        // not ShownView's 460, decides where the text wraps.
        shown.view.resize(PillMetrics::messageMaxWidth + 56, 114);
        const QString text = shown.view.findChild<QLabel*>("phaseText")->text();
        // The view puts the line breaks into the text itself, so counting them gives the number of
        // lines.
        QCOMPARE(text.count(QLatin1Char('\n')) + 1, lines);
        QCOMPARE(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), message);
        const double width = PillMetrics::idealWidth(state, state.phase());
        QVERIFY2(width <= PillMetrics::messageMaxWidth, qPrintable(QString::number(width)));
        // idealWidth is worked out from the state and capsuleNaturalWidth comes from the row that
        // was built; both have to stay within the maximum.
        QVERIFY(shown.view.capsuleNaturalWidth() <= PillMetrics::messageMaxWidth);
    }
};

// The test class is defined in a .cpp file, so the moc output for its Q_OBJECT is included after
// the definition.
QTEST_MAIN(TestRecordingActivityView)
#include "tst_RecordingActivityView.moc"
