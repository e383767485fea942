/*
 * Builds a page that sets three numbered text rows beside a painted mock window that animates
 * itself. The page's clock, or a wall-clock default, moves into the mock, which reads it once per
 * paint and derives the caret and the pill's motion from that one time. Two timers only ask for
 * repaints of part of the widget and hold no animation state, so a late or dropped tick does no
 * harm. The same geometry helpers serve both the repaint requests and the drawing, so the two must
 * stay in step. Back and Continue call straight into the coordinator.
 */
#include "ui/onboarding/OnbHowItWorksStep.h"

#include "app/OnboardingCoordinator.h"
#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/MockMotion.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingStepFrame.h"
#include "ui/onboarding/OnboardingText.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// typedBlock() measures this text and paintEvent() draws it, so both need the same string, font
// and wrap width.
const QString typedSentence =
    QStringLiteral("The product needs to feel invisible — like a keyboard shortcut for thought.");
// A fixed text: the time in it does not run. pillRect() measures it to size the pill.
const QString pillLabel = QStringLiteral("Listening · 0:08");

// The mock notes window: title bar, the dictated text with its caret, and the listening pill.
class MockDemo : public QWidget {
public:
    // The clock must be callable, since paintEvent() calls it unchecked and an empty std::function
    // would throw. The page's constructor replaces an empty one beforehand.
    explicit MockDemo(OnbHowItWorksStep::Clock clock)
        : m_clock(std::move(clock)) {
        setObjectName(QStringLiteral("mrv.onboarding.mockDemo"));
        setFixedSize(420, 280);
        OnboardingText::addShadow(this, 0.12, 24, 14);
        // Two repaints a second for the caret; whether it shows is decided by the clock in
        // paintEvent(), not by counting ticks.
        m_caretTimer.setInterval(500);
        // Integer division gives 83 ms, so about 12 repaints a second.
        m_pillTimer.setInterval(1000 / 12);
        connect(&m_caretTimer, &QTimer::timeout, this, [this] { update(caretRect()); });
        // The margin of 14 takes in the pill's shadow, which reaches 6 past each side and 12 below
        // the pill (6 down plus 6 of spread).
        connect(&m_pillTimer, &QTimer::timeout, this,
                [this] { update(pillRect().toAlignedRect().adjusted(-14, -14, 14, 14)); });
        m_caretTimer.start();
        m_pillTimer.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Read once, so the caret and the pill show the same moment within a repaint.
        const double t = m_clock();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        // Cuts the square corners off the paper and title bar fills that follow.
        painter.setClipPath(outline);
        painter.fillRect(rect(), MRVDesign::paper);

        // Title bar.
        painter.fillRect(QRectF(0, 0, width(), 28), MRVDesign::cream);
        painter.fillRect(QRectF(0, 27, width(), 1), MRVDesign::cream2);
        // The dots are 8 wide on a step of 13, which leaves 5 between them: they start at 10, 23
        // and 36.
        double x = 10;
        for (const QColor& colour :
             {QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)}) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(x, 10, 8, 8));
            x += 13;
        }
        painter.setFont(MRVDesign::monospaced(10, MRVDesign::Weight::regular));
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(QRectF(0, 0, width() - 10, 28), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Notes — Project draft"));

        // The typed block.
        const QRectF block = typedBlock();
        QPainterPath blockShape;
        blockShape.addRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setBrush(MRVDesign::cream);
        painter.setPen(QPen(MRVDesign::cream2, 1));
        painter.drawPath(blockShape);
        const QFont textFont = MRVDesign::gabarito(14, MRVDesign::Weight::regular);
        painter.setFont(textFont);
        painter.setPen(MRVDesign::ink);
        // The extra 4 on the right is room for the caret, a gap of 2 and a width of 2, so a line
        // that fills the width still leaves it inside the padding.
        const QRectF textArea = block.adjusted(10, 10, -10 - 4, -10);
        const QRectF used = painter.boundingRect(textArea, Qt::TextWordWrap, typedSentence);
        painter.drawText(textArea, Qt::TextWordWrap, typedSentence);
        if (MockMotion::caretVisible(t))
            painter.fillRect(QRectF(used.right() + 2, textArea.top(), 2, 16), MRVDesign::ink);

        // Drawn last, so the pill lies over everything else in the window.
        paintPill(painter, t);
    }

private:
    // Sizes the block from the wrapped sentence. The wrap width is 420 - 48 - 20 - 4 = 348, the
    // same as the text area in paintEvent(): 372 - 10 - 14. The height of 1000 is only a generous
    // limit for measuring. The block starts at 50, which is 22 below the title bar, and is at
    // least 90 high.
    QRectF typedBlock() const {
        const QFontMetricsF metrics(MRVDesign::gabarito(14, MRVDesign::Weight::regular));
        const double innerWidth = width() - 48 - 20 - 4;
        const QRectF text =
            metrics.boundingRect(QRectF(0, 0, innerWidth, 1000), Qt::TextWordWrap, typedSentence);
        return {24, 28 + 22, width() - 48.0, std::max(90.0, text.height() + 20)};
    }

    // The whole block is repainted for the caret, because the caret's place is only known once the
    // text is laid out in paintEvent().
    QRect caretRect() const { return typedBlock().toAlignedRect(); }

    // The width adds up, from left to right, padding, dot, gap, bars, gap, label and padding. The
    // 22 fits five bars 2 wide on a step of 5 (4 * 5 + 2). paintPill() walks through the same
    // numbers, so change both together. The pill is at least 30 high and ends 22 above the
    // window's lower edge.
    QRectF pillRect() const {
        const QFontMetricsF metrics(MRVDesign::gabarito(12, MRVDesign::Weight::heavy));
        const double w = 14 + 8 + 10 + 22 + 10 + metrics.horizontalAdvance(pillLabel) + 14;
        const double h = 8 + std::max(14.0, metrics.height()) + 8;
        return {(width() - w) / 2, height() - 22 - h, w, h};
    }

    void paintPill(QPainter& painter, double t) const {
        const QRectF pill = pillRect();
        painter.save();
        // Lifts the window's rounded clip for the pill and its shadow; restore() at the end brings
        // it back.
        painter.setClipping(false);
        // Six faint layers overlap, so the shade is densest under the pill and fades outwards,
        // where only the largest layer reaches.
        for (int i = 6; i >= 1; --i) { // a soft shadow, 6 down
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 6));
            const QRectF shade = pill.translated(0, 6).adjusted(-i, -i / 2.0, i, i);
            painter.drawRoundedRect(shade, shade.height() / 2, shade.height() / 2);
        }
        painter.setBrush(MRVDesign::ink);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const double mid = pill.center().y();
        double x = pill.left() + 14;
        const QPointF dotCentre(x + 4, mid);
        painter.setBrush(MRVDesign::red);
        painter.drawEllipse(dotCentre, 4, 4);
        // The ring shares the dot's centre; its radius is the dot's 4 times the pulse's scale, so
        // a scale of 1 lies right on the dot's edge.
        const MockMotion::Pulse ring = MockMotion::pulse(t);
        QColor ringColour = MRVDesign::red;
        ringColour.setAlphaF(ring.opacity);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ringColour, 1.5));
        painter.drawEllipse(dotCentre, 4 * ring.scale, 4 * ring.scale);
        // Past the dot and its gap: the bars start 14 + 18 = 32 from the pill's left edge.
        x += 8 + 10;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (double barHeight : MockMotion::barHeights(t)) {
            // Centred on the middle line, so a bar grows up and down alike.
            painter.drawRoundedRect(QRectF(x, mid - barHeight / 2, 2, barHeight), 1, 1);
            x += 5;
        }
        // The loop has already stepped 3 past the last bar, so 7 more complete the gap of 10. With
        // five bars the label starts at 32 + 25 + 7 = 64, which matches the sum in pillRect().
        x += 10 - 3;
        painter.setPen(Qt::white);
        painter.setFont(MRVDesign::gabarito(12, MRVDesign::Weight::heavy));
        painter.drawText(QRectF(x, pill.top(), pill.right() - x, pill.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, pillLabel);
        painter.restore();
    }

    OnbHowItWorksStep::Clock m_clock;
    QTimer m_caretTimer;
    QTimer m_pillTimer;
};

// Returns a row without a parent; the layout it is added to gives it one. The text column takes
// all the spare width, so long text wraps beside the fixed badge.
QWidget* stepRow(int number, const QString& title, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* badge = new QLabel(QString::number(number));
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(MRVDesign::gabarito(14, MRVDesign::Weight::heavy));
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px;")
                             .arg(MRVDesign::ink.name()));
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(
        plainLabel(title, MRVDesign::gabarito(15, MRVDesign::Weight::heavy), MRVDesign::ink));
    texts->addWidget(plainLabel(text, MRVDesign::gabarito(13, MRVDesign::Weight::regular),
                                MRVDesign::inkSoft, TextWrap::words));
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

OnbHowItWorksStep::OnbHowItWorksStep(OnboardingCoordinator& coordinator, Clock clock,
                                     QWidget* parent)
    : OnboardingPage(parent) {
    // Has to come before the clock is moved into the mock window, which does not check it.
    if (!clock)
        clock = [] { return MockMotion::secondsSinceReference(QDateTime::currentDateTimeUtc()); };

    auto* steps = new QWidget;
    steps->setMaximumWidth(420);
    auto* stepsColumn = new QVBoxLayout(steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(16);
    stepsColumn->addWidget(stepRow(1, QStringLiteral("Press your shortcut"),
                                   QStringLiteral("From anywhere. Default shortcut shown on the "
                                                  "next step. A small pill appears.")));
    stepsColumn->addWidget(stepRow(2, QStringLiteral("Just talk"),
                                   QStringLiteral("Say what you mean — full sentences, "
                                                  "half-formed thoughts. We'll clean it up.")));
    stepsColumn->addWidget(stepRow(3, QStringLiteral("Words appear at the cursor"),
                                   QStringLiteral("In whatever app you were already in. Press "
                                                  "again to stop.")));

    // `clock` is moved from here and must not be used further down.
    QWidget* body = OnboardingStepFrame::sideBySide(steps, new MockDemo(std::move(clock)), 48);

    auto* frame = new OnboardingStepFrame(
        {OnboardingCoordinator::eyebrow(coordinator.step()), QStringLiteral("Here's how it feels."),
         QStringLiteral("feels"),
         QStringLiteral("Three movements. That's it. Murvane lives in the background until you "
                        "summon it.")},
        body, this);
    // The button handlers hold the coordinator by reference, so it must outlive this page.
    frame->addBack([&coordinator] { coordinator.back(); });
    m_continue =
        frame->addForward(QStringLiteral("Continue"), [&coordinator] { coordinator.advance(); });
}

QAbstractButton* OnbHowItWorksStep::defaultButton() const {
    return m_continue;
}
