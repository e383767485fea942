/*
 * Builds the practice page: coaching text and a record button on the left, a mock notes editor on
 * the right, and a banner with the finish button that wait for a first dictation. A click only
 * asks the AppCoordinator to toggle; the phase change it reports comes back through followPhase,
 * which redraws the button and feeds m_practice. When that reports a run, the tried flag is set on
 * the OnboardingCoordinator, and its change signal leads to followTried. Construction, showing,
 * hiding and destruction also switch the coordinator's try-it permission, so those calls have to
 * stay paired.
 */
#include "ui/onboarding/OnbTryItStep.h"

#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/OnboardingCoordinator.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingStepFrame.h"
#include "ui/onboarding/OnboardingText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The record button: "Try a dictation" on ink, "Stop dictation" on red while a run is busy.
class RecordButton : public QAbstractButton {
public:
    RecordButton() {
        setObjectName(QStringLiteral("mrv.onboarding.tryItRecord"));
        setFixedHeight(44);
        setFocusPolicy(Qt::NoFocus); // the editor keeps the keyboard
        setCursor(Qt::PointingHandCursor);
        setFont(MRVDesign::gabarito(14, MRVDesign::Weight::heavy));
        // This comes last because setBusy measures the text with the current font; called before
        // setFont, it would fix a width for the wrong font.
        setBusy(false);
    }
    void setBusy(bool busy) {
        m_busy = busy;
        setText(busy ? QStringLiteral("Stop dictation") : QStringLiteral("Try a dictation"));
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        // The width is left padding, symbol slot, gap, text, right padding and 1 spare for
        // rounding: a text 100 wide gives 22 + 12 + 10 + 100 + 22 + 1 = 167. Both texts differ in
        // length, so the button changes width with its state.
        setFixedWidth(22 + 12 + 10 + textWidth + 22 + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_busy ? MRVDesign::red : MRVDesign::ink);
        painter.drawRoundedRect(rect(), 12, 12);
        const double mid = height() / 2.0;
        if (m_busy) {
            painter.setBrush(MRVDesign::red);
            painter.drawEllipse(QPointF(22 + 5, mid), 5, 5);
        } else {
            // The centre at 22 + 6 puts a symbol 12 wide in the slot from 22 to 34, and the text
            // then starts at 44 after the gap of 10.
            SymbolIcons::paint(painter, QPointF(22 + 6, mid), QStringLiteral("mic.fill"), Qt::white,
                               12, MRVDesign::Weight::regular);
        }
        painter.setPen(Qt::white);
        painter.drawText(QRectF(22 + 12 + 10, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    // Written only by setBusy, together with the text and the width, so that colour, symbol and
    // label cannot disagree.
    bool m_busy = false;
};

// A white rounded panel (the mock window) or the mint banner.
class Panel : public QWidget {
public:
    Panel(const QColor& fill, const QColor& outline, double radius)
        : m_fill(fill)
        , m_outline(outline)
        , m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_fill);
        // A colour with alpha 0, as the banner passes, means no outline at all rather than an
        // invisible pen.
        painter.setPen(m_outline.alpha() ? QPen(m_outline, 1) : QPen(Qt::NoPen));
        // The stroke is 1 wide and centred on its path, so the path is drawn half a unit inside:
        // at a width of 460 it runs from 0.5 to 459.5 and the stroke stays within the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_outline;
    double m_radius;
};

// Returns the banner without a parent; the caller's layout takes it over. The check mark is
// painted once into a pixmap, so it keeps the pixel ratio the banner had at this moment.
QWidget* doneBanner() {
    auto* banner = new Panel(MRVDesign::mint, Qt::transparent, 12);
    banner->setObjectName(QStringLiteral("mrv.onboarding.doneBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* badge = new QLabel;
    badge->setFixedSize(32, 32);
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 64 x 64 pixels, while the drawing below still works in 32 x 32.
    QPixmap mark(QSize(32, 32) * banner->devicePixelRatioF());
    mark.setDevicePixelRatio(banner->devicePixelRatioF());
    // A new pixmap has undefined content, so it is cleared before the circle is drawn; otherwise
    // the corners could show garbage.
    mark.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // label receives it.
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::ink);
        painter.drawEllipse(QRectF(0, 0, 32, 32));
        SymbolIcons::paint(painter, QPointF(16, 16), QStringLiteral("checkmark"), Qt::white, 14,
                           MRVDesign::Weight::heavy);
    }
    badge->setPixmap(mark);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(
        QStringLiteral("Nice — that's it. You're ready to dictate anywhere on your computer."),
        MRVDesign::gabarito(14, MRVDesign::Weight::heavy), MRVDesign::ink, TextWrap::words));
    texts->addWidget(plainLabel(QStringLiteral("The shortcut works in every app from now on."),
                                MRVDesign::gabarito(12, MRVDesign::Weight::regular),
                                MRVDesign::inkSoft, TextWrap::words));
    row->addLayout(texts, 1);
    return banner;
}

} // namespace

// Both coordinators and the settings are held by reference, in members or in the button callbacks,
// so they must outlive the page. The output mode and the eyebrow are read once here; a later
// change of either does not alter the texts.
OnbTryItStep::OnbTryItStep(OnboardingCoordinator& onboarding, AppCoordinator& coordinator,
                           AppSettings& settings, QWidget* parent)
    : OnboardingPage(parent)
    , m_onboarding(onboarding)
    , m_coordinator(coordinator) {
    auto* coach = new QWidget;
    coach->setMaximumWidth(360);
    auto* coachColumn = new QVBoxLayout(coach);
    coachColumn->setContentsMargins(0, 0, 0, 0);
    coachColumn->setSpacing(18);
    coachColumn->addWidget(plainLabel(QStringLiteral("Press to start"),
                                      MRVDesign::gabarito(22, MRVDesign::Weight::heavy),
                                      MRVDesign::ink));
    QLabel* instruction = plainLabel(
        settings.outputMode() == OutputMode::clipboardOnly
            ? QStringLiteral("Click the button (or press your global shortcut), speak, click "
                             "again to stop. Your transcript will land on your clipboard — press "
                             "Ctrl+V inside the box to paste.")
            : QStringLiteral("Click the button (or press your global shortcut), speak naturally, "
                             "then click again to stop. Your transcript will be pasted into the "
                             "box on the right."),
        MRVDesign::gabarito(14, MRVDesign::Weight::regular), MRVDesign::inkSoft, TextWrap::words);
    instruction->setObjectName(QStringLiteral("mrv.onboarding.tryItInstruction"));
    coachColumn->addWidget(instruction);
    auto* record = new RecordButton;
    m_record = record;
    // The click does not touch the button's own look. That follows from the phase, so a dictation
    // started by the global shortcut shows here in the same way.
    connect(record, &QAbstractButton::clicked, this, [this] { m_coordinator.toggleRecording(); });
    coachColumn->addWidget(record, 0, Qt::AlignLeft);
    QLabel* tip = plainLabel(
        QStringLiteral("Tip: while recording, you'll see the floating pill at the bottom of your "
                       "screen — that's what shows up every time you use Murvane."),
        MRVDesign::gabarito(12, MRVDesign::Weight::regular), MRVDesign::inkMute, TextWrap::words);
    tip->setContentsMargins(0, 4, 0, 0);
    coachColumn->addWidget(tip);

    auto* target = new Panel(MRVDesign::paper, MRVDesign::cream2, 16);
    target->setObjectName(QStringLiteral("mrv.onboarding.tryTarget"));
    target->setFixedWidth(460);
    OnboardingText::addShadow(target, 0.06, 18, 6);
    auto* targetColumn = new QVBoxLayout(target);
    targetColumn->setContentsMargins(24, 24, 24, 24);
    targetColumn->setSpacing(0);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    auto* dot = new QWidget;
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 3px;").arg(MRVDesign::positive.name()));
    title->addWidget(dot);
    title->addWidget(plainLabel(
        QStringLiteral("NOTES — UNTITLED"),
        OnboardingText::tracked(MRVDesign::monospaced(10, MRVDesign::Weight::heavy), 1.2),
        MRVDesign::inkMute));
    title->addStretch();
    targetColumn->addLayout(title);
    targetColumn->addSpacing(14);
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(QStringLiteral("mrv.onboarding.tryItEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setMinimumHeight(180);
    m_editor->setFont(MRVDesign::gabarito(15, MRVDesign::Weight::regular));
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                                .arg(MRVDesign::ink.name()));
    // Together with the transparent style this lets the panel's painted background show through
    // the text area.
    m_editor->viewport()->setAutoFillBackground(false);
    QFont italic = MRVDesign::gabarito(15, MRVDesign::Weight::regular);
    italic.setItalic(true);
    m_placeholder =
        plainLabel(QStringLiteral("Your dictation will appear here…"), italic, MRVDesign::inkMute);
    // The placeholder is a child of the viewport, not of a layout, so it lies over the text area
    // and is placed by hand.
    m_placeholder->setParent(m_editor->viewport());
    // Clicks on the placeholder fall through to the editor beneath it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The move has to follow setParent, which puts a widget back at (0, 0) of its new parent.
    m_placeholder->move(4, 6 - 2);
    m_placeholder->adjustSize();
    // Visibility follows the content in both directions: the first character hides the
    // placeholder, and clearing the box brings it back.
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_placeholder->setVisible(m_editor->toPlainText().isEmpty()); });
    targetColumn->addWidget(m_editor);
    m_banner = doneBanner();
    // The gap of 18 is a margin of a nested layout rather than plain spacing, so it disappears
    // along with the hidden banner.
    auto* bannerGap = new QVBoxLayout;
    bannerGap->setContentsMargins(0, 18, 0, 0);
    bannerGap->addWidget(m_banner);
    targetColumn->addLayout(bannerGap);

    QWidget* body = OnboardingStepFrame::sideBySide(coach, target, 32);

    auto* frame = new OnboardingStepFrame(
        {OnboardingCoordinator::eyebrow(onboarding.step()), QStringLiteral("Your turn. Say hello."),
         QStringLiteral("Say hello"),
         QStringLiteral("Press the button below and say anything. Your words will land in the box "
                        "on the right — exactly as they will in any app you use Murvane in.")},
        body, this);
    frame->addBack([&onboarding] { onboarding.back(); });
    auto* skip =
        new OnboardingGhostButton(QStringLiteral("Skip — open the app"),
                                  [&onboarding, &settings] { onboarding.finish(settings); });
    skip->setObjectName(QStringLiteral("mrv.onboarding.tryItSkip"));
    frame->footer()->addWidget(skip);
    m_finish =
        new OnboardingPrimaryButton(QStringLiteral("Open Murvane"), QStringLiteral("arrow.right"),
                                    [&onboarding, &settings] { onboarding.finish(settings); });
    m_finish->setObjectName(QStringLiteral("mrv.onboarding.tryItFinish"));
    frame->footer()->addWidget(m_finish);

    connect(&coordinator, &AppCoordinator::phaseChanged, this, &OnbTryItStep::followPhase);
    connect(&onboarding, &OnboardingCoordinator::triedDictationChanged, this,
            &OnbTryItStep::followTried);
    record->setBusy(false);
    // The signals report later changes only, so the state at this moment is applied by hand: the
    // button from the current phase, then the banner and the finish button through followTried.
    // This first phase is not passed to m_practice.
    const auto kind = coordinator.phase().kind();
    record->setBusy(kind != AppPhase::Kind::idle && kind != AppPhase::Kind::error);
    followTried();
    coordinator.setOnboardingTryItActive(true);
}

// Needed besides hideEvent: once this destructor has run, the base classes can no longer reach
// this class's override, so a page destroyed while visible would leave the permission switched on.
OnbTryItStep::~OnbTryItStep() {
    m_coordinator.setOnboardingTryItActive(false);
}

// While the page is on screen a dictation may start before onboarding is complete.
void OnbTryItStep::showEvent(QShowEvent* event) {
    OnboardingPage::showEvent(event);
    // Spontaneous events come from the window system, such as a restored window; they leave the
    // permission as it is.
    if (!event->spontaneous())
        m_coordinator.setOnboardingTryItActive(true);
    // Focus is set on the next turn of the event loop, after the show has been handled. With the
    // editor as context, the call is dropped if the editor is gone by then.
    QTimer::singleShot(0, m_editor, [editor = m_editor] { editor->setFocus(); });
}

void OnbTryItStep::hideEvent(QHideEvent* event) {
    OnboardingPage::hideEvent(event);
    // Minimising the window is spontaneous, so a practice run may go on behind it; only hiding the
    // page within the application withdraws the permission.
    if (!event->spontaneous())
        m_coordinator.setOnboardingTryItActive(false);
}

// Gives null until a dictation has been tried, so the page has no default button while the finish
// is disabled.
QAbstractButton* OnbTryItStep::defaultButton() const {
    return m_finish->isEnabled() ? m_finish : nullptr;
}

// Error counts as not busy, like idle, so after a failure the button offers a new try. Each
// reported phase goes to m_practice, which decides from the sequence whether a run counts.
void OnbTryItStep::followPhase() {
    const AppPhase::Kind kind = m_coordinator.phase().kind();
    // The cast relies on the constructor, the only place that sets m_record, storing a
    // RecordButton there.
    static_cast<RecordButton*>(m_record)->setBusy(kind != AppPhase::Kind::idle &&
                                                  kind != AppPhase::Kind::error);
    if (m_practice.observe(kind))
        m_onboarding.setTriedDictation(true);
}

// Reads the flag afresh instead of assuming true, so it serves for the initial state as well as
// for a change either way.
void OnbTryItStep::followTried() {
    m_banner->setVisible(m_onboarding.triedDictation());
    m_finish->setEnabled(m_onboarding.triedDictation());
}
