/*
 * Shows the stored toggle shortcut as painted key caps and offers a recorder and preset buttons to
 * change it. GlobalShortcuts holds the one true value: a preset writes to it, and the caps are
 * rebuilt from what it then returns, not from the preset itself. Its change signal triggers the
 * same rebuild, so changes made elsewhere show up here as well.
 */
#include "ui/onboarding/OnbShortcutStep.h"

#include "app/GlobalShortcuts.h"
#include "app/HotkeyName.h"
#include "app/OnboardingCoordinator.h"
#include "ui/MRVDesign.h"
#include "ui/ShortcutRecorder.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingCard.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingRules.h"
#include "ui/onboarding/OnboardingStepFrame.h"
#include "ui/onboarding/OnboardingText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One large key cap.
class BigKey : public QLabel {
    // Height kept free under the cap for its shadow. The text margin, the minimum size and the
    // painted key all allow for it and must agree.
    static constexpr int shadowDepth = 3;

public:
    explicit BigKey(const QString& token)
        : QLabel(token) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setFont(MRVDesign::monospaced(24, MRVDesign::Weight::heavy));
        setTextColor(this, MRVDesign::ink);
        // The extra bottom margin centres the text on the cap instead of on the whole widget.
        setContentsMargins(16, 0, 16, shadowDepth);
        // The cap itself is at least 54 by 54, the widget 57 high; a longer token makes it wider
        // through the label's size hint.
        setMinimumSize(54, 54 + shadowDepth);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 wide outline on whole pixels. In a widget 57 high the
        // key ends at 53.5 and its shadow, 2 lower, at 55.5, so neither is cut off.
        const QRectF key = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - shadowDepth);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 15)); // a short shadow, 2 down
        painter.drawRoundedRect(key.translated(0, 2), 12, 12);
        painter.setBrush(MRVDesign::cream);
        painter.setPen(QPen(MRVDesign::cream2, 1));
        painter.drawRoundedRect(key, 12, 12);
        // Only one painter may be active on a widget, so this one has to end before QLabel opens
        // its own to draw the text over the cap.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// A preset on a cream capsule.
class PresetChip : public QAbstractButton {
public:
    // Takes its fixed size from the label: 12 of padding at each side, 6 above and below. It
    // accepts no keyboard focus, so Tab passes over it and a click leaves the focus where it was.
    explicit PresetChip(const QString& label) {
        setText(label);
        setFont(MRVDesign::monospaced(12, MRVDesign::Weight::heavy));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Has to come after setFont(), or the size would be measured with the default font.
        const QFontMetrics metrics(font());
        setFixedSize(metrics.horizontalAdvance(label) + 24, metrics.height() + 12);
    }

protected:
    // QAbstractButton draws nothing itself, so the whole look is made here; it is the same whether
    // the chip is pressed or not.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream);
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        painter.setPen(MRVDesign::ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// Built at the first call and kept, so the returned reference stays valid. The labels are written
// by hand and not derived from the key combinations: change the two together.
const QList<OnbShortcutStep::Preset>& OnbShortcutStep::presets() {
    static const QList<Preset> list{
        {QStringLiteral("Ctrl+Alt+."),
         QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Period)},
        {QStringLiteral("Ctrl+Shift+D"),
         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D)},
        {QStringLiteral("Ctrl+Shift+Space"),
         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space)},
    };
    return list;
}

OnbShortcutStep::OnbShortcutStep(OnboardingCoordinator& coordinator, GlobalShortcuts& shortcuts,
                                 QWidget* parent)
    : OnboardingPage(parent)
    , m_shortcuts(shortcuts) {
    auto* card = new OnboardingCard;
    card->setObjectName(QStringLiteral("mrv.onboarding.shortcutCard"));
    card->setFixedWidth(520);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);
    column->addWidget(plainLabel(QStringLiteral("CURRENT SHORTCUT"),
                                 OnboardingText::tracked(
                                     MRVDesign::monospaced(11, MRVDesign::Weight::heavy), 1.4),
                                 MRVDesign::inkMute),
                      0, Qt::AlignHCenter);
    column->addSpacing(14);
    m_capsRow = new QHBoxLayout;
    m_capsRow->setSpacing(10);
    column->addLayout(m_capsRow);
    column->addSpacing(18);
    // Works on the same shortcut name as the presets and the caps.
    m_recorder = new ShortcutRecorder(HotkeyName::toggleRecording(), shortcuts);
    m_recorder->setObjectName(QStringLiteral("mrv.onboarding.shortcutRecorder"));
    m_recorder->setMinimumSize(180, 32);
    column->addWidget(m_recorder, 0, Qt::AlignHCenter);
    column->addSpacing(16 + 2);
    column->addWidget(plainLabel(QStringLiteral("Or try a preset:"),
                                 MRVDesign::gabarito(13, MRVDesign::Weight::regular),
                                 MRVDesign::inkSoft),
                      0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // With the matching stretch after the loop, this keeps the chips centred.
    chips->addStretch();
    for (const Preset& preset : presets()) {
        auto* chip = new PresetChip(preset.label);
        chip->setObjectName(QStringLiteral("mrv.onboarding.preset"));
        // The handler holds its own copy of the combination, so it does not depend on the loop
        // variable.
        const QKeyCombination shortcut = preset.shortcut;
        // Rebuilds at once instead of counting on the change signal. Should the signal arrive too,
        // the second rebuild gives the same caps.
        connect(chip, &QAbstractButton::clicked, this, [this, shortcut] {
            m_shortcuts.setShortcut(HotkeyName::toggleRecording(), shortcut);
            rebuildCaps();
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);

    QWidget* body = OnboardingStepFrame::centredCard(card);

    auto* frame = new OnboardingStepFrame(
        {OnboardingCoordinator::eyebrow(coordinator.step()),
         QStringLiteral("Pick a key to summon Murvane."), QStringLiteral("summon"),
         QStringLiteral("Press this shortcut anywhere on your computer to start dictating. We'll "
                        "use the same shortcut to stop. Change it any time in Settings.")},
        body, this);
    frame->addBack([&coordinator] { coordinator.back(); });
    m_tryIt =
        frame->addForward(QStringLiteral("Try it"), [&coordinator] { coordinator.advance(); });

    // The signal carries the name of whichever shortcut changed; others do not concern the caps.
    connect(&m_shortcuts, &GlobalShortcuts::shortcutChanged, this, [this](const QString& name) {
        if (name == HotkeyName::toggleRecording().name)
            rebuildCaps();
    });
    // Fills the row for the first time, as no change has been signalled yet.
    rebuildCaps();
}

QAbstractButton* OnbShortcutStep::defaultButton() const {
    return m_tryIt;
}

// Empties the row and builds it anew from the stored shortcut. The stretches at both ends centre
// the caps and are part of the row, so they are added again each time. Without the clearing, the
// caps of the old shortcut would stay beside the new ones.
void OnbShortcutStep::rebuildCaps() {
    OnboardingText::clearLayout(m_capsRow);
    // Kept in a member so that caps() reports exactly the texts on show.
    m_caps = OnboardingRules::shortcutCaps(m_shortcuts.shortcut(HotkeyName::toggleRecording()));
    m_capsRow->addStretch();
    for (const QString& token : m_caps)
        m_capsRow->addWidget(new BigKey(token));
    m_capsRow->addStretch();
}
