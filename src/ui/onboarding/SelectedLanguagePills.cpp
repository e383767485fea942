/*
 * Turns the active language codes in the settings into a wrapping row of pills. A click on a
 * pill's remove button only writes the smaller set to the settings; their change signal then runs
 * rebuild, which makes the pills anew. The view is thus never edited directly, and changes made
 * elsewhere arrive by the same path. After a rebuild, a resize or a layout request, fitHeight
 * matches the minimum height to the wrapped rows.
 */
#include "ui/onboarding/SelectedLanguagePills.h"

#include "app/AppSettings.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingRules.h"
#include "ui/onboarding/OnboardingText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// The round remove button of a pill.
class RemoveButton : public QAbstractButton {
public:
    RemoveButton() {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        // Neither a click nor Tab moves the keyboard focus here, so it stays where it was.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream);
        painter.drawEllipse(rect());
        SymbolIcons::paint(painter, QRectF(rect()).center(), QStringLiteral("xmark"),
                           MRVDesign::inkSoft, 8, MRVDesign::Weight::heavy);
    }
};

// A white capsule with a cream2 outline.
class Pill : public QWidget {
public:
    Pill(const QString& code, std::function<void()> remove) {
        setObjectName(QStringLiteral("mrv.onboarding.languagePill.") + code);
        const QString name = OnboardingRules::displayName(code);
        auto* row = new QHBoxLayout(this);
        // The right margin is half the left one, as the round button ends the row there.
        row->setContentsMargins(12, 5, 6, 5);
        row->setSpacing(8);
        QLabel* badge =
            plainLabel(OnboardingRules::badgeText(code),
                       MRVDesign::monospaced(10, MRVDesign::Weight::heavy), MRVDesign::ink);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; "
                                            "padding: 2px 6px;")
                                 .arg(MRVDesign::cream.name()));
        row->addWidget(badge);
        row->addWidget(
            plainLabel(name, MRVDesign::gabarito(13, MRVDesign::Weight::heavy), MRVDesign::ink));
        auto* button = new RemoveButton;
        button->setObjectName(QStringLiteral("mrv.onboarding.removeLanguage"));
        button->setToolTip(QStringLiteral("Remove ") + name);
        // The pill is the context object, so the connection ends when the pill is destroyed.
        connect(button, &QAbstractButton::clicked, this, std::move(remove));
        row->addWidget(button);
        // Keeps the pill at its size hint, so that a layout does not stretch it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(MRVDesign::paper);
        painter.setPen(QPen(MRVDesign::cream2, 1));
        // A 1 px pen is centred on its path, so the path is moved in by half a pixel to keep the
        // outline inside the widget. A pill 30 high gets a shape 29 high and a radius of 14.5.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    }
};

} // namespace

SelectedLanguagePills::SelectedLanguagePills(AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings) {
    setObjectName(QStringLiteral("mrv.onboarding.languagePills"));
    // Created before the first rebuild, which clears it and fills it.
    m_flow = new FlowLayout(8, this);
    m_flow->setContentsMargins(0, 0, 0, 0);
    connect(&m_settings, &AppSettings::activeLanguageCodesChanged, this,
            &SelectedLanguagePills::rebuild);
    rebuild();
}

void SelectedLanguagePills::rebuild() {
    OnboardingText::clearLayout(m_flow);
    m_codes = OnboardingRules::orderedByName(m_settings.activeLanguageCodes());
    for (const QString& code : m_codes) {
        // The code is captured by value: storing the new set can run rebuild while this handler is
        // still active, and that replaces m_codes, which the loop's reference points into.
        m_flow->addWidget(new Pill(code, [this, code] {
            // Starts from the settings as they are at the click, not from m_codes. The preferred
            // language is only an input here; just the codes are written back.
            const auto next = OnboardingRules::removePill(
                {m_settings.activeLanguageCodes(), m_settings.preferredLanguage()}, code);
            m_settings.setActiveLanguageCodes(next.codes);
        }));
    }
    fitHeight();
    // Tells the parent layout that the size hint may have changed, even where the minimum height
    // stayed the same.
    updateGeometry();
}

bool SelectedLanguagePills::event(QEvent* event) {
    // Pills added while the page is on screen are shown a moment later: the rows are counted
    // again whenever the layout changes, not only when the set does.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return QWidget::event(event);
}

// A new width can change how many rows the pills wrap into, and with that the height.
void SelectedLanguagePills::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

void SelectedLanguagePills::fitHeight() {
    // The page gives the pills their width; the rows they wrap into at that width set the
    // height, so that no pill is ever left below the widget's edge.
    const int height = m_flow->heightForWidth(width());
    // This runs on every resize and layout request, so an unchanged height is left alone and does
    // not set off another layout pass.
    if (minimumHeight() != height)
        setMinimumHeight(height);
}
