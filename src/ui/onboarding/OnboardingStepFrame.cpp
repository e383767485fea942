/*
 * Lays out a numbered page from top to bottom: texts, the page's body, then the footer bar. The
 * constructor installs the frame in the page and leaves the footer empty; the page fills it
 * afterwards, through footer() or with addBack and addForward. Those two append to the row, so
 * addBack has to come first for its stretch to push the forward button to the far end.
 */
#include "ui/onboarding/OnboardingStepFrame.h"

#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The footer's ground: a shade rising from black at 4% along the bottom edge to nothing.
class FooterBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The gradient runs upwards: stop 0 is at the bottom edge and stop 1 at the top.
        QLinearGradient shade(0, height(), 0, 0);
        shade.setColorAt(0, QColor(0, 0, 0, 10));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), shade);
    }
};

} // namespace

OnboardingStepFrame::OnboardingStepFrame(const Texts& texts, QWidget* body, QWidget* page)
    : QWidget(page) {
    // The frame gives the page its layout, so the page must not have one already: a widget holds
    // only one, and Qt ignores a second.
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(64, 44, 64, 0);
    content->setSpacing(0);
    // The gap belongs to the eyebrow, so without one the headline moves up to the top margin.
    if (!texts.eyebrow.isEmpty()) {
        QLabel* eyebrow = plainLabel(
            texts.eyebrow.toUpper(),
            OnboardingText::tracked(MRVDesign::monospaced(11, MRVDesign::Weight::heavy), 1.5),
            Blend::faded(MRVDesign::inkSoft, 0.7));
        eyebrow->setObjectName(QStringLiteral("mrv.onboarding.eyebrow"));
        content->addWidget(eyebrow);
        content->addSpacing(12);
    }
    auto* headline = new QLabel(OnboardingText::headlineHtml(texts.headline, texts.highlight));
    headline->setObjectName(QStringLiteral("mrv.onboarding.headline"));
    headline->setTextFormat(Qt::RichText);
    headline->setWordWrap(true);
    headline->setFont(MRVDesign::gabarito(42, MRVDesign::Weight::heavy));
    setTextColor(headline, MRVDesign::ink);
    content->addWidget(headline);
    content->addSpacing(14);
    QLabel* lede = plainLabel(texts.lede, MRVDesign::gabarito(15, MRVDesign::Weight::medium),
                              MRVDesign::inkSoft, TextWrap::words);
    lede->setObjectName(QStringLiteral("mrv.onboarding.lede"));
    lede->setMaximumWidth(580);
    content->addWidget(lede);
    content->addSpacing(24);
    // The body takes all the height the texts leave, which keeps the footer at the bottom. Adding
    // it to the layout also makes the frame its parent and owner.
    content->addWidget(body, 1);
    outer->addLayout(content, 1);

    auto* bar = new FooterBar;
    m_footer = new QHBoxLayout(bar);
    m_footer->setContentsMargins(64, 18, 64, 18);
    m_footer->setSpacing(14);
    outer->addWidget(bar);
}

OnboardingGhostButton* OnboardingStepFrame::addBack(std::function<void()> back) {
    auto* button = new OnboardingGhostButton(QStringLiteral("← Back"), std::move(back));
    button->setObjectName(QStringLiteral("mrv.onboarding.back"));
    m_footer->addWidget(button);
    m_footer->addStretch();
    return button;
}

OnboardingPrimaryButton* OnboardingStepFrame::addForward(const QString& title,
                                                         std::function<void()> forward) {
    auto* button =
        new OnboardingPrimaryButton(title, QStringLiteral("arrow.right"), std::move(forward));
    button->setObjectName(QStringLiteral("mrv.onboarding.continue"));
    m_footer->addWidget(button);
    return button;
}

QWidget* OnboardingStepFrame::sideBySide(QWidget* left, QWidget* right, int spacing) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    // The left part has the only stretch factor, so it takes spare width first, up to its maximum
    // (440 for the permission page's benefits). Only what remains goes to the two zero stretches.
    row->addWidget(left, 1, Qt::AlignVCenter);
    row->addStretch(0);
    row->addWidget(right, 0, Qt::AlignVCenter);
    row->addStretch(0);
    column->addLayout(row);
    // Takes the spare height, so the row stays at the top of the body; the two parts are centred
    // only against each other.
    column->addStretch();
    return body;
}

QWidget* OnboardingStepFrame::centredCard(QWidget* card) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps the card at its own width instead of stretching it across the body.
    column->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch();
    return body;
}
