/*
 * Lays out one format prompt as a card with emoji, title, star and slot control, and passes clicks
 * on to the given actions. The card does not change its own state on a click: the owner hands in a
 * new one through setState, which refreshes the star and rebuilds the slot control only when the
 * slot data differ. The control is a capsule with a menu, an Assign button or a disabled Full
 * button, depending on that state.
 */
#include "ui/settings/FormatCardRow.h"

#include "ui/MRVDesign.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/EmojiText.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextFit.h"
#include "ui/settings/FormatSlotCapsule.h"
#include "ui/settings/FormatSlotCell.h"
#include "ui/settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using MRVDesign::Weight;

namespace {

// The emoji on its cream tile, 34 × 34.
class EmojiBadge : public QWidget, public TextFit {
public:
    // A prompt without an emoji gets the memo sign.
    explicit EmojiBadge(const std::optional<QString>& emoji)
        : m_emoji(EmojiText::presented(emoji.value_or(QStringLiteral("📝")))) {
        setFixedSize(34, 34);
    }

    [[nodiscard]] QList<TextFit::Text> textFit() const override {
        return {{m_emoji, QRectF(rect()), false}};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream);
        painter.drawRoundedRect(rect(), 9, 9);
        painter.setFont(EmojiText::font(17));
        painter.setPen(MRVDesign::ink);
        painter.drawText(rect(), Qt::AlignCenter, m_emoji);
    }

private:
    QString m_emoji;
};

} // namespace

FormatCardRow::FormatCardRow(const V2Prompt& prompt, const State& state, Actions actions,
                             QWidget* parent)
    : QWidget(parent)
    , m_prompt(prompt)
    , m_state(state)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("mrv.settings.formatCard"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(13, 11, 13, 11);
    m_row->setSpacing(12);
    m_row->addWidget(new EmojiBadge(prompt.emoji), 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(SettingsText::wrapping(prompt.title, MRVDesign::gabarito(13, Weight::bold),
                                           MRVDesign::ink));
    if (const std::optional<QString> subtitle = prompt.cardSubtitle()) {
        auto* line = new ElidedLabel(MRVDesign::gabarito(12, Weight::regular), MRVDesign::inkMute);
        // One line: line breaks of the service's text read as spaces.
        line->setText(QString(*subtitle).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        text->addWidget(line);
    }
    // The stretch gives the text the spare width, which keeps the star and the slot control at the
    // right edge.
    m_row->addLayout(text, 1);
    m_row->addSpacing(12);

    m_star = new SymbolButton(QStringLiteral("star"), MRVDesign::inkMute, 13, Weight::regular, 22,
                              [this] {
                                  // The action is looked up at the click, and an empty one makes
                                  // the click do nothing.
                                  if (m_actions.onToggleFavorite)
                                      m_actions.onToggleFavorite();
                              });
    m_star->setObjectName(QStringLiteral("mrv.settings.formatStar"));
    m_row->addWidget(m_star, 0, Qt::AlignVCenter);
    // Called after the star is in the row, because the control is appended at the end and belongs
    // to its right.
    buildAssignControl();
    showStar();
}

QString FormatCardRow::starHelp(const State& state) {
    // The order of the tests matters: loading comes before the rest, and an existing favorite can
    // be removed even when the limit is reached, so the limit text is left for cards that are not
    // favorites.
    if (!state.canToggleFavorite)
        return QStringLiteral("Loading favorites…");
    if (state.isFavorite)
        return QStringLiteral("Remove from favorites");
    if (!state.favoriteLimitReached)
        return QStringLiteral("Mark as favorite");
    return QStringLiteral("Up to %1 favorites — remove one to add another.").arg(favoriteLimit);
}

void FormatCardRow::setState(const State& state) {
    // A refresh of the list hands a state to its built cards; those with nothing new keep their
    // controls and focus untouched.
    if (state == m_state)
        return;
    // Worked out before m_state is overwritten, as it needs the old values.
    const bool controlChanges =
        state.assignedSlot != m_state.assignedSlot || state.hasEmptySlot != m_state.hasEmptySlot;
    m_state = state;
    if (controlChanges) {
        buildAssignControl();
        // The background colour depends on the assigned slot too, so the card itself must be
        // repainted.
        update();
    }
    showStar();
}

void FormatCardRow::showStar() {
    const bool favorite = m_state.isFavorite;
    m_star->setSymbol(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                      favorite ? MRVDesign::peach : MRVDesign::inkMute);
    // At the limit, a favorite's star stays enabled so that it can be removed, while the star of
    // another card is disabled.
    m_star->setEnabled(m_state.canToggleFavorite && (favorite || !m_state.favoriteLimitReached));
    m_star->setToolTip(starHelp(m_state));
}

void FormatCardRow::buildAssignControl() {
    // The old control and menu are held until the new control is in the row, so the focus can pass
    // straight from one to the other.
    QWidget* previous = m_assignControl;
    QMenu* previousMenu = m_menu;
    // Reset because the branches below set only what they use; a stale pointer would otherwise
    // lead to a deleted widget.
    m_menu = nullptr;
    m_assignButton = nullptr;
    if (m_state.assignedSlot) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("mrv.settings.slotMenu"));
        // Slots count from 0 in the code and from 1 in the label: the entry "Slot 1" calls
        // onAssign with 0.
        for (int i = 0; i < 9; ++i) {
            m_menu->addAction(
                QStringLiteral("Slot %1 — %2").arg(i + 1).arg(FormatSlotCell::shortcutText(i)),
                this, [this, i] {
                    if (m_actions.onAssign)
                        m_actions.onAssign(i);
                });
        }
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("Remove from collection"), this, [this] {
            if (m_actions.onRemove)
                m_actions.onRemove();
        });
        m_assignControl = new FormatSlotCapsule(*m_state.assignedSlot, m_menu);
    } else if (m_state.hasEmptySlot) {
        m_assignButton = new MRVButton(
            QStringLiteral("Assign"),
            [this] {
                if (m_actions.onAssignNext)
                    m_actions.onAssignNext();
            },
            MRVButton::Style::dark);
        m_assignControl = m_assignButton;
    } else {
        // A disabled button with no action, whose tooltip tells why nothing can be assigned.
        m_assignButton = new MRVButton(QStringLiteral("Full"), {}, MRVButton::Style::normal);
        m_assignButton->setEnabled(false);
        m_assignButton->setToolTip(
            QStringLiteral("All nine slots are assigned. Remove one to add another."));
        m_assignControl = m_assignButton;
    }
    m_assignControl->setObjectName(QStringLiteral("mrv.settings.assignControl"));
    // Appended after the old control, which is taken out below; the new one thus ends up in the
    // same last place.
    m_row->addWidget(m_assignControl, 0, Qt::AlignVCenter);
    if (previous) {
        // The control just clicked keeps the focus in its place: hidden with the focus, it
        // would hand it to the next card, and the list would scroll that card into view under
        // the pointer.
        if (previous->hasFocus() && m_assignControl->isEnabled()) {
            // Shown first, since Qt gives the focus to a hidden widget only once it becomes
            // visible, which would be too late here. The disabled Full button cannot take the
            // focus and is left out.
            m_assignControl->show();
            m_assignControl->setFocus(Qt::OtherFocusReason);
        }
        m_row->removeWidget(previous);
        previous->hide();
        // Deferred because the rebuild may have been set off by this very control's click, whose
        // handler is still running.
        previous->deleteLater();
    }
    // The menu is the row's child, not the capsule's, so it would stay until the row goes. Its
    // deletion is deferred too, as one of its entries may have caused the rebuild.
    if (previousMenu)
        previousMenu->deleteLater();
}

void FormatCardRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.setBrush(m_state.assignedSlot ? MRVDesign::cream : MRVDesign::paper);
    // Moved in by half a pixel so that the 1 pixel outline, drawn centred on the path, lies wholly
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
