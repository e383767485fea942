/*
 * Shows the searchable language list in a popup and writes choices back to the settings. rebuild()
 * is the one place where rows are made: it runs at construction, on each change of the search text
 * and when either language setting changes. A row's callback only writes to the settings, and
 * their change signal brings the new state back into the list. open() places the popup at its
 * trigger and gives the search field the focus.
 */
#include "ui/settings/LanguagePopover.h"

#include "app/AppSettings.h"
#include "app/LanguagePickerModel.h"
#include "ui/MRVDesign.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/LanguageDropdownRow.h"
#include "ui/settings/SearchBox.h"
#include "ui/settings/SettingsText.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using MRVDesign::Weight;

namespace {

QLabel* sectionHeader(const QString& title) {
    QFont font = MRVDesign::monospaced(9, Weight::heavy);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    QLabel* label = plainLabel(title.toUpper(), font, MRVDesign::inkMute);
    label->setContentsMargins(8, 8, 8, 4);
    return label;
}

} // namespace

LanguagePopover::LanguagePopover(AppSettings& settings, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_settings(settings) {
    setObjectName(QStringLiteral("mrv.settings.languagePopover"));
    // The click on the trigger that closes the popover must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedSize(popoverSize);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, MRVDesign::paper);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    // This margin keeps the children off the 1-wide border that paintEvent() draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_search = new SearchBox(SearchBox::languagePicker());
    m_search->setObjectName(QStringLiteral("mrv.settings.languageSearch"));
    column->addWidget(m_search);
    column->addWidget(new HairlineRule);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    connect(m_search, &SearchBox::textChanged, this, &LanguagePopover::rebuild);
    connect(&settings, &AppSettings::preferredLanguageChanged, this, &LanguagePopover::rebuild);
    connect(&settings, &AppSettings::activeLanguageCodesChanged, this, &LanguagePopover::rebuild);
    // Has to come after the search box and the scroll area are made, since it reads from both.
    rebuild();
}

void LanguagePopover::open(QWidget* anchor) {
    // Below the trigger, or above it when the screen ends first; never past the trigger's
    // window nor its screen, so that a trigger at a row's trailing end opens it leftwards.
    // It stays where it opened while it is open, whatever the trigger's width does.
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    // For a trigger 28 high with its top at y = 700, the first try is 732. On a screen that ends
    // at 1079 the popup would reach 1172, so it goes above instead, at 700 - 4 - 440 = 256.
    QPoint at = below;
    QRect area = anchor->window()->frameGeometry();
    if (const QScreen* screen = anchor->screen()) {
        const QRect screenArea = screen->availableGeometry();
        area = area.intersected(screenArea);
        if (below.y() + height() > screenArea.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - 4 - height());
    }
    // With an area from 0 to 1199 and a width of 360, x can be at most 840. In an area narrower
    // than the popup the inner maximum makes both bounds equal to the left edge, because
    // std::clamp needs a lower bound that isn't above the upper one.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    move(at);
    show();
    // A platform that frames popups tells the frame's size only once it is shown.
    if (const int over = frameGeometry().right() - area.right(); over > 0)
        move(std::max(area.left(), x() - over), y());
    m_search->lineEdit()->setFocus();
}

void LanguagePopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void LanguagePopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), MRVDesign::paper);
    painter.setPen(MRVDesign::cream3);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void LanguagePopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Sent from the hide event so that it covers a chosen row, Escape and a click outside alike.
    emit closed();
}

void LanguagePopover::rebuild() {
    // Read before the old list is taken out, so that marking a favourite far down doesn't throw
    // the user back to the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    const QString query = m_search->text();
    const QSet<QString> favorites = m_settings.activeLanguageCodes();
    const QString current = LanguagePickerModel::effectiveLanguage(m_settings.preferredLanguage());
    const LanguagePickerModel::Sections sections = LanguagePickerModel::filtered(query, favorites);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    AppSettings& settings = m_settings;
    // A section without entries adds neither header nor spacing, so a search leaves no empty
    // headings behind.
    const auto addSection = [&](const QString& title, const QList<LanguageEntry>& entries,
                                bool spacerAfter) {
        if (entries.isEmpty())
            return;
        column->addWidget(sectionHeader(title));
        for (const LanguageEntry& entry : entries) {
            const QString code = entry.code;
            column->addWidget(new LanguageDropdownRow(
                code, entry.displayName, code == current, favorites.contains(code),
                [this, &settings, code] {
                    // This can run rebuild() before it returns, which takes out the row whose
                    // callback is running. Row and callback survive until the event is over
                    // because the old content is deleted later.
                    settings.setPreferredLanguage(code);
                    close();
                },
                [&settings, code] {
                    // Works on a copy and toggles it: remove() returns false when the code wasn't
                    // there, and then it is inserted. From {en, hi}, a click on hi gives {en}, and
                    // a second click gives {en, hi} again.
                    QSet<QString> codes = settings.activeLanguageCodes();
                    if (!codes.remove(code))
                        codes.insert(code);
                    settings.setActiveLanguageCodes(codes);
                }));
        }
        if (spacerAfter)
            column->addSpacing(6);
    };
    addSection(QStringLiteral("Favorites"), sections.favorites, true);
    addSection(QStringLiteral("English"), sections.english, true);
    addSection(QStringLiteral("Indian languages"), sections.indian, true);
    addSection(QStringLiteral("European languages"), sections.european, false);
    if (sections.isEmpty()) {
        QLabel* none =
            SettingsText::wrapping(LanguagePickerModel::noMatchesText(query),
                                   MRVDesign::gabarito(12, Weight::regular), MRVDesign::inkMute);
        none->setObjectName(QStringLiteral("mrv.settings.languageNoMatches"));
        none->setContentsMargins(12, 20, 12, 20);
        column->addWidget(none);
    }
    // Takes up the spare height, so that a few matches stay together at the top.
    column->addStretch(1);
    // The old rows may be mid-click (a heart): they go once the event is over.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    // The scroll area owns its widget and would delete a previous one at once, which is why the
    // old content is taken out first.
    m_scroll->setWidget(content);
    m_content = content;
    // The scroll bar limits the value to its range, so a shorter list can't be scrolled past its
    // end.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}
