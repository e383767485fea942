/*
 * Checks the settings controls by the pixels they paint and the signals they send, not by their
 * stylesheets or internals. The bundled fonts are registered once before the first test, because
 * button sizes depend on text metrics. Each test then builds its own control, drives it with
 * synthetic events and reads colours back through pixel(). A change made in code is kept apart
 * from one made by the user, since only the click is expected to raise the clicked or selected
 * signal.
 */
#include "ui/FontLoader.h"
#include "ui/MRVDesign.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/MRVDropdown.h"
#include "ui/kit/MRVSegment.h"
#include "ui/kit/MRVSegmentOption.h"
#include "ui/kit/MRVToggle.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Delivers an enter event directly, so the hover look can be tested without moving the real
// pointer. sendEvent() handles the event before it returns and does not take ownership, which is
// why a stack object is enough.
void hover(QWidget& widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&widget, &enter);
}

// grab() renders the widget even when it was never shown. The point is in image pixels, which
// match widget coordinates at a device pixel ratio of 1.
QColor pixel(QWidget& widget, QPoint at) {
    return widget.grab().toImage().pixelColor(at);
}

} // namespace

// The settings controls: button colours per style and hover, the switch and its slide, the
// segmented control's selection, the dropdown's width.
class TestSettingsKit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FontLoader::registerBundledFonts(); }

    void buttonColoursFollowStyleAndHover_data() {
        QTest::addColumn<MRVButton::Style>("style");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("hoveredFill");
        QTest::addColumn<QColor>("border");
        QTest::newRow("normal") << MRVButton::Style::normal << MRVDesign::ink << MRVDesign::paper
                                << MRVDesign::cream << MRVDesign::cream2;
        QTest::newRow("dark") << MRVButton::Style::dark << QColor(Qt::white) << MRVDesign::ink
                              << MRVDesign::ink2 << MRVDesign::ink;
        QTest::newRow("danger") << MRVButton::Style::danger << MRVDesign::red
                                << QColor(0xFC, 0xF1, 0xF1) << QColor(0xF8, 0xE0, 0xE0)
                                << QColor(0xF4, 0xC9, 0xC9);
    }
    void buttonColoursFollowStyleAndHover() {
        QFETCH(MRVButton::Style, style);
        QFETCH(QColor, text);
        QFETCH(QColor, fill);
        QFETCH(QColor, hoveredFill);
        QFETCH(QColor, border);
        const MRVButton::Colors resting = MRVButton::colors(style, false);
        QCOMPARE(resting.text, text);
        QCOMPARE(resting.fill, fill);
        QCOMPARE(resting.border, border);
        QCOMPARE(MRVButton::colors(style, true).fill, hoveredFill);

        MRVButton button(QStringLiteral("Erase all data…"), {}, style);
        button.resize(button.sizeHint());
        // The sample must lie past the border and before the label, or the comparison would read a
        // border or glyph colour instead of the fill.
        const QPoint inside(4, button.height() / 2);
        QCOMPARE(pixel(button, inside), fill);
        hover(button);
        QCOMPARE(pixel(button, inside), hoveredFill);
    }

    void buttonIsThirtyTwoHighWithOrWithoutSymbol() {
        MRVButton plain(QStringLiteral("Add"), {});
        MRVButton withSymbol(QStringLiteral("Add"), {}, MRVButton::Style::dark,
                             QStringLiteral("gearshape"));
        QCOMPARE(plain.sizeHint().height(), 32);
        QCOMPARE(withSymbol.sizeHint().height(), 32);
        // Widths are whole pixels, so the symbol has to add at least 8.
        QVERIFY(withSymbol.sizeHint().width() > plain.sizeHint().width() + 7);
    }

    void toggleFlipsAndSlidesIn120ms() {
        MRVToggle toggle;
        toggle.show();
        QCOMPARE(toggle.size(), QSize(38, 22));
        QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
        // With the switch off the knob rests on the left, so x = 34 of 38 shows bare track. Once
        // it is on, the bare track is at the other end and x = 3 is read.
        QCOMPARE(pixel(toggle, QPoint(34, 11)), MRVDesign::cream2);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(toggle.isChecked());
        QCOMPARE(clicked.size(), 1);
        // Read straight after the click: a knob already at 1.0 would mean it jumped instead of
        // sliding.
        QVERIFY(toggle.knobPosition() < 1.0);
        QTRY_COMPARE(toggle.knobPosition(), 1.0);
        QCOMPARE(pixel(toggle, QPoint(3, 11)), MRVDesign::ink);
        toggle.setChecked(false); // a change from outside slides too, without a click
        QCOMPARE(clicked.size(), 1);
        QTRY_COMPARE(toggle.knobPosition(), 0.0);
    }

    void segmentSelectsOneOptionOrNone() {
        MRVSegment segment(
            {QStringLiteral("Paste at cursor"), QStringLiteral("Copy to clipboard")});
        QSignalSpy chosen(&segment, &MRVSegment::selected);
        // Reads the options afresh on every call, so one lambda serves before and after each
        // change.
        const auto selectedFlags = [&] {
            QList<bool> flags;
            for (MRVSegmentOption* option : segment.options())
                flags.append(option->isSelected());
            return flags;
        };
        QCOMPARE(selectedFlags(), QList<bool>({false, false}));
        segment.setSelection(0);
        QCOMPARE(selectedFlags(), QList<bool>({true, false}));
        // Selecting in code must stay silent; only the click below may report, with the option's
        // index as its argument.
        QVERIFY(chosen.isEmpty());
        QTest::mouseClick(segment.options()[1], Qt::LeftButton);
        QCOMPARE(selectedFlags(), QList<bool>({false, true}));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toInt(), 1);
    }

    void dropdownIsAtLeast180Wide() {
        MRVDropdown dropdown;
        dropdown.addItem(QStringLiteral("Never"));
        QVERIFY(dropdown.minimumWidth() >= 180);
    }
};

QTEST_MAIN(TestSettingsKit)
#include "tst_SettingsKit.moc"
