/*
 * Shows how many languages are active and opens a searchable popup to change them. The settings
 * hold the selection and the widget keeps no copy: a click on a row writes to the settings, whose
 * change signal repaints the field and rebuilds the rows. The popup is built on first opening and
 * then kept, along with its search text. It can also close without setOpen(), so the open state is
 * always read from the popup, and an event filter repaints the field when it shows or hides.
 */
#include "ui/onboarding/LanguageMultiSelectField.h"

#include "app/AppSettings.h"
#include "core/LanguageCatalog.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/SymbolButton.h"
#include "ui/onboarding/OnboardingRules.h"
#include "ui/onboarding/OnboardingText.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int popupWidth = 460;
constexpr int popupHeight = 360;

// One language of the popup: code badge, name and check box; the whole row takes clicks.
class LanguageRow : public QAbstractButton {
public:
    // The check state is a snapshot: a row never changes it, and rebuildRows() makes new rows when
    // the selection changes.
    LanguageRow(const LanguageEntry& entry, bool checked)
        : m_entry(entry)
        , m_checked(checked) {
        setObjectName(QStringLiteral("mrv.onboarding.languageRow.") + entry.code);
        // The name is only painted, never set as the button's text, so assistive tools need it
        // here.
        setAccessibleName(entry.displayName);
        // Keeps the keyboard focus in the search field while rows are clicked.
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(6 + 20 + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        const QFont badgeFont = MRVDesign::monospaced(10, MRVDesign::Weight::heavy);
        const QString badge = OnboardingRules::badgeText(m_entry.code);
        // The badge has 5 pixels of room on each side of its text and a floor of 32: a text 18
        // wide would give 28 and gets 32, one 30 wide gets 40.
        const double badgeWidth =
            std::max(32.0, QFontMetricsF(badgeFont).horizontalAdvance(badge) + 10);
        const double badgeHeight = QFontMetricsF(badgeFont).height() + 2;
        const QRectF badgeRect(8, mid - badgeHeight / 2, badgeWidth, badgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream);
        painter.drawRoundedRect(badgeRect, 3, 3);
        painter.setFont(badgeFont);
        painter.setPen(MRVDesign::ink);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
        painter.setFont(MRVDesign::gabarito(13, MRVDesign::Weight::semibold));
        const double nameLeft = badgeRect.right() + 10;
        // The name's area ends 40 pixels before the right edge. The check box starts 24 before it,
        // which leaves a gap of 16.
        painter.drawText(QRectF(nameLeft, 0, width() - nameLeft - 40, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_entry.displayName);
        const QRectF box(width() - 8 - 16, mid - 8, 16, 16);
        painter.setBrush(m_checked ? QBrush(MRVDesign::ink) : QBrush(Qt::NoBrush));
        painter.setPen(QPen(m_checked ? MRVDesign::ink : MRVDesign::cream3, 1.5));
        // Insetting by half the 1.5 pen width keeps the outline within the 16-pixel box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        if (m_checked)
            SymbolIcons::paint(painter, box.center(), QStringLiteral("checkmark"), Qt::white, 8,
                               MRVDesign::Weight::heavy);
    }

private:
    LanguageEntry m_entry;
    bool m_checked;
};

} // namespace

LanguageMultiSelectField::LanguageMultiSelectField(AppSettings& settings, QWidget* parent)
    : QAbstractButton(parent)
    , m_settings(settings) {
    setObjectName(QStringLiteral("mrv.onboarding.languageField"));
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    // Covers changes made elsewhere as well as clicks in the popup. Rows are rebuilt even while
    // the popup is hidden, once it has been built.
    connect(&m_settings, &AppSettings::activeLanguageCodesChanged, this, [this] {
        update();
        if (m_popup)
            rebuildRows();
    });
}

bool LanguageMultiSelectField::isOpen() const {
    // A popup that has not been built yet counts as closed.
    return m_popup && m_popup->isVisible();
}

QSize LanguageMultiSelectField::sizeHint() const {
    return {560, 56};
}

void LanguageMultiSelectField::setOpen(bool open) {
    // Besides skipping needless work, this guards the branch below: a request to close gets past
    // it only when the popup exists and is visible.
    if (open == isOpen())
        return;
    if (!open) {
        m_popup->hide();
        return;
    }
    if (!m_popup)
        buildPopup();
    rebuildRows();
    // Centres the popup under the field with a gap of 6. A field 560 wide puts it 50 in from the
    // left; one 400 wide gives -30, so it overhangs by 30 on each side. The popup is a window of
    // its own, hence the global coordinates.
    const QPoint below = mapToGlobal(QPoint((width() - popupWidth) / 2, height() + 6));
    m_popup->move(below);
    m_popup->show();
    // Typing filters the list straight away, without a click into the search field.
    m_search->setFocus();
    update();
}

void LanguageMultiSelectField::buildPopup() {
    // The field owns the popup, but the Popup flag makes it a top-level window that Qt closes on a
    // click outside it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("mrv.onboarding.languagePopup"));
    m_popup->setAttribute(Qt::WA_NoMouseReplay); // a click on the field only closes it
    m_popup->setFixedSize(popupWidth, popupHeight);
    // The dots in the object name are escaped, or the style sheet would read them as class
    // selectors. Selecting by name also keeps the border off the child widgets.
    m_popup->setStyleSheet(QStringLiteral("#mrv\\.onboarding\\.languagePopup { background: %1; "
                                          "border: 1px solid %2; }")
                               .arg(MRVDesign::paper.name(), MRVDesign::cream2.name()));
    // Lets eventFilter() see the popup hide when Qt closes it by itself.
    m_popup->installEventFilter(this);
    auto* column = new QVBoxLayout(m_popup);
    // Leaves the 1-pixel border uncovered by the contents.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* searchRow = new QWidget;
    // A plain QWidget does not paint its own background; with this set it fills itself with the
    // palette's Window colour.
    searchRow->setAutoFillBackground(true);
    QPalette ground = searchRow->palette();
    ground.setColor(QPalette::Window, MRVDesign::cream);
    searchRow->setPalette(ground);
    auto* search = new QHBoxLayout(searchRow);
    search->setContentsMargins(12, 10, 12, 10);
    search->setSpacing(8);
    // Serves as a picture only: it has no action, takes no focus and lets mouse events through.
    auto* glass = new SymbolButton(QStringLiteral("magnifyingglass"), MRVDesign::inkMute, 12,
                                   MRVDesign::Weight::regular, 18, {});
    glass->setFocusPolicy(Qt::NoFocus);
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    search->addWidget(glass);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("mrv.onboarding.languageSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search languages…"));
    m_search->setFont(MRVDesign::gabarito(13, MRVDesign::Weight::regular));
    m_search->setStyleSheet(
        QStringLiteral("background: transparent; color: %1;").arg(MRVDesign::ink.name()));
    search->addWidget(m_search, 1);
    auto* clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), MRVDesign::inkMute, 12,
                                   MRVDesign::Weight::regular, 18, [this] { m_search->clear(); });
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setObjectName(QStringLiteral("mrv.onboarding.languageSearchClear"));
    m_clear = clear;
    m_clear->hide();
    search->addWidget(m_clear);
    column->addWidget(searchRow);
    column->addWidget(new HairlineRule);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows widget follows the viewport's width, so the check boxes line up at the right edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A permanent scroll bar keeps the row width the same when filtering shortens the list.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("mrv.onboarding.languageRows"));
    m_rows->setStyleSheet(QStringLiteral("#mrv\\.onboarding\\.languageRows { background: %1; }")
                              .arg(MRVDesign::paper.name()));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(6, 6, 6, 6);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);

    // The query is kept in a member because rebuildRows() also runs for reasons other than typing,
    // and must apply the same filter then.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        m_clear->setVisible(!text.isEmpty());
        rebuildRows();
    });
}

// Empties the layout and fills it again from the catalogue, the current query and the selection in
// the settings. It needs the layout made in buildPopup(), so callers check for the popup or build
// it first.
void LanguageMultiSelectField::rebuildRows() {
    OnboardingText::clearLayout(m_rowsLayout);
    const QSet<QString> selected = m_settings.activeLanguageCodes();
    bool anything = false;
    const auto section = [&](const QString& title, const QList<LanguageEntry>& entries) {
        const QList<LanguageEntry> shown = OnboardingRules::filtered(entries, m_query);
        // A section without matches adds neither heading nor spacing.
        if (shown.isEmpty())
            return;
        anything = true;
        QLabel* heading = plainLabel(
            title.toUpper(),
            OnboardingText::tracked(MRVDesign::monospaced(9, MRVDesign::Weight::heavy), 1.2),
            MRVDesign::inkMute);
        heading->setContentsMargins(8, 8, 8, 4);
        m_rowsLayout->addWidget(heading);
        for (const LanguageEntry& entry : shown) {
            auto* row = new LanguageRow(entry, selected.contains(entry.code));
            // Copied for the lambda, since the entry belongs to a list that ends with this call.
            const QString code = entry.code;
            connect(row, &QAbstractButton::clicked, this, [this, code] { toggle(code); });
            m_rowsLayout->addWidget(row);
        }
        m_rowsLayout->addSpacing(6);
    };
    section(QStringLiteral("English"), LanguageCatalog::english());
    section(QStringLiteral("Indian languages"), LanguageCatalog::indian());
    section(QStringLiteral("European languages"), LanguageCatalog::european());
    if (!anything) {
        // The query is whatever the user typed. The plain label shows it literally, and wrapping
        // keeps a long one made of several words from running on in one line.
        QLabel* none =
            plainLabel(QStringLiteral("No matches for \"") + m_query + QStringLiteral("\""),
                       MRVDesign::gabarito(12, MRVDesign::Weight::regular), MRVDesign::inkMute,
                       TextWrap::words);
        none->setObjectName(QStringLiteral("mrv.onboarding.languageNoMatch"));
        none->setContentsMargins(12, 20, 12, 20);
        m_rowsLayout->addWidget(none);
    }
    // Takes up the spare height, so a short result stays at the top of the list.
    m_rowsLayout->addStretch();
}

void LanguageMultiSelectField::toggle(const QString& code) {
    // Both new values are worked out from the old pair before either is written, because the first
    // setter can already signal a change and rebuild the rows.
    const auto next = OnboardingRules::toggleInPicker(
        {m_settings.activeLanguageCodes(), m_settings.preferredLanguage()}, code);
    m_settings.setActiveLanguageCodes(next.codes);
    m_settings.setPreferredLanguage(next.preferred);
}

bool LanguageMultiSelectField::eventFilter(QObject* watched, QEvent* event) {
    // The border and the chevron depend on whether the popup is open, so both events call for a
    // repaint.
    if (watched == m_popup && (event->type() == QEvent::Hide || event->type() == QEvent::Show))
        update();
    // The event is only observed here and goes on to the popup as usual.
    return QAbstractButton::eventFilter(watched, event);
}

void LanguageMultiSelectField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool open = isOpen();
    painter.setBrush(MRVDesign::paper);
    painter.setPen(QPen(open ? MRVDesign::ink : MRVDesign::cream2, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QSet<QString> codes = m_settings.activeLanguageCodes();
    const QRectF inner = QRectF(rect()).adjusted(16, 0, -16, 0);
    if (codes.isEmpty()) {
        painter.setFont(MRVDesign::gabarito(13, MRVDesign::Weight::regular));
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Select languages…"));
    } else {
        const QString count = QString::number(codes.size());
        const QFont countFont = MRVDesign::gabarito(14, MRVDesign::Weight::heavy);
        painter.setFont(countFont);
        painter.setPen(MRVDesign::ink);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, count);
        // The words start 4 pixels after the number as measured in its own, heavier font, so they
        // move right as the count gains digits.
        const double after = QFontMetricsF(countFont).horizontalAdvance(count) + 4;
        painter.setFont(MRVDesign::gabarito(14, MRVDesign::Weight::semibold));
        painter.drawText(inner.adjusted(after, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         codes.size() == 1 ? QStringLiteral("language selected")
                                           : QStringLiteral("languages selected"));
    }
    // The chevron's centre lies 22 pixels from the right edge: 16 of padding and 6 more. In a
    // field 560 wide that is at 538.
    SymbolIcons::paint(painter, QPointF(inner.right() - 6, height() / 2.0),
                       open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                       MRVDesign::inkMute, 11, MRVDesign::Weight::bold);
}
