/*
 * Lays out the welcome page as one centred column: the mark, the headline, a short text and the
 * claim capsules, with the start button and the version caption below. The small widgets paint
 * their own backgrounds and leave the texts to labels. The page keeps no state besides the start
 * button, whose click advances the OnboardingCoordinator.
 */
#include "ui/onboarding/OnbWelcomeStep.h"

#include "app/OnboardingCoordinator.h"
#include "core/BuildConfig.h"
#include "ui/MRVDesign.h"
#include "ui/MRVKeyboardIcon.h"
#include "ui/kit/Blend.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The application's mark on its dark rounded square.
class AppMark : public QWidget {
public:
    AppMark() {
        // The sizes belong together: a mark of 64 with 20 on either side makes 104, so changing
        // one means changing the rectangle in paintEvent too.
        setFixedSize(104, 104);
        OnboardingText::addShadow(this, 0.18, 24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::ink);
        painter.drawRoundedRect(rect(), 26, 26);
        // The pixmap is requested for the screen's pixel ratio, so that it stays sharp on a scaled
        // display.
        painter.drawPixmap(QRect(20, 20, 64, 64), MRVKeyboardIcon::pixmap(64, devicePixelRatioF()));
    }
};

// A claim on a white capsule with a green dot.
class Tag : public QWidget {
public:
    explicit Tag(const QString& text) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 7, 14, 7);
        row->setSpacing(6);
        auto* dot = new QWidget;
        dot->setFixedSize(8, 8);
        // A radius of 4 is half the side of 8, which turns the square into a circle.
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 4px;").arg(MRVDesign::positive.name()));
        row->addWidget(dot);
        row->addWidget(
            plainLabel(text, MRVDesign::gabarito(12, MRVDesign::Weight::heavy), MRVDesign::ink));
        OnboardingText::addShadow(this, 0.05, 6, 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::paper);
        // Half the height as the radius gives fully round ends whatever the font makes of the
        // height: at 28 high the radius is 14.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }
};

} // namespace

// Only an empty string takes the fallback: "2.3" stays "2.3", and \"\" becomes "1.0".
QString OnbWelcomeStep::appVersion(const QString& buildVersion) {
    return buildVersion.isEmpty() ? QStringLiteral("1.0") : buildVersion;
}

// The coordinator is captured by reference in the button's callback, so it must outlive the page.
OnbWelcomeStep::OnbWelcomeStep(OnboardingCoordinator& coordinator, QWidget* parent)
    : OnboardingPage(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 56);
    column->setSpacing(0);
    // This stretch and its twin after the hero share the spare height, which centres the hero and
    // keeps the button and caption at the bottom, above the margin of 56.
    column->addStretch();

    auto* hero = new QWidget;
    // The fixed width sets where the headline wraps, and with it the hero's height.
    hero->setFixedWidth(720);
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(0, 0, 0, 0);
    heroColumn->setSpacing(24);
    heroColumn->addWidget(new AppMark, 0, Qt::AlignHCenter);
    auto* headline = new QLabel(OnboardingText::headlineHtml(
        QStringLiteral("Dictate anywhere on your computer."), QStringLiteral("anywhere")));
    headline->setObjectName(QStringLiteral("mrv.onboarding.headline"));
    // The headline is markup from headlineHtml, so the format is stated outright instead of being
    // left to the label's detection. The other texts go through plainLabel.
    headline->setTextFormat(Qt::RichText);
    headline->setWordWrap(true);
    headline->setAlignment(Qt::AlignHCenter);
    headline->setFont(MRVDesign::gabarito(52, MRVDesign::Weight::heavy));
    setTextColor(headline, MRVDesign::ink);
    heroColumn->addWidget(headline);
    QLabel* lede = plainLabel(
        QStringLiteral("Press a key. Talk. Watch your words appear at the cursor — in Claude, in "
                       "your editor, in any text field. No menus, no waiting."),
        MRVDesign::gabarito(15, MRVDesign::Weight::medium), MRVDesign::inkSoft, TextWrap::words);
    lede->setAlignment(Qt::AlignHCenter);
    lede->setFixedWidth(560);
    heroColumn->addWidget(lede, 0, Qt::AlignHCenter);
    auto* tags = new QHBoxLayout;
    tags->setContentsMargins(0, 4, 0, 0);
    tags->setSpacing(8);
    // Stretches on both sides keep the capsules at their natural width and centred as a group.
    tags->addStretch();
    for (const QString& claim : {QStringLiteral("100+ languages"), QStringLiteral("Works offline"),
                                 QStringLiteral("40 WPM > typing")})
        tags->addWidget(new Tag(claim));
    tags->addStretch();
    heroColumn->addLayout(tags);
    auto* heroRow = new QHBoxLayout; // centred, the height following the wrapped texts
    heroRow->addStretch();
    heroRow->addWidget(hero);
    heroRow->addStretch();
    column->addLayout(heroRow);
    column->addStretch();

    m_start =
        new OnboardingPrimaryButton(QStringLiteral("Get started"), QStringLiteral("arrow.right"),
                                    [&coordinator] { coordinator.advance(); });
    m_start->setObjectName(QStringLiteral("mrv.onboarding.getStarted"));
    column->addWidget(m_start, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    // The "v" is part of the fixed text, so a build version of "2.3" reads "v2.3" and an empty one
    // "v1.0".
    QLabel* caption = plainLabel(QStringLiteral("Takes about 2 minutes · v") +
                                     appVersion(QString::fromUtf8(BuildConfig::version)),
                                 MRVDesign::gabarito(12, MRVDesign::Weight::medium),
                                 Blend::faded(MRVDesign::inkSoft, 0.7));
    caption->setObjectName(QStringLiteral("mrv.onboarding.version"));
    column->addWidget(caption, 0, Qt::AlignHCenter);
}

// Never null, since the constructor creates the button, and nothing in this class disables it.
QAbstractButton* OnbWelcomeStep::defaultButton() const {
    return m_start;
}
