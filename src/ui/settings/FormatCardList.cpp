/*
 * Builds format cards in batches, one event-loop turn after another, and stacks them by their
 * measured heights. setPrompts starts a new list; buildNext adds cards, places and shows them,
 * then queues itself until the list is complete. Layout queries and placement share the cache
 * behind heightsAt, which must be cleared whenever a card's height may have changed.
 */
#include "ui/settings/FormatCardList.h"

#include <QElapsedTimer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

// Widths measured at once: the list's own and the few the scroll area above tries.
constexpr qsizetype kMeasuredWidths = 4;

} // namespace

FormatCardList::FormatCardList(StateOf stateOf, ActionsFor actionsFor, QWidget* parent)
    : QWidget(parent)
    , m_stateOf(std::move(stateOf))
    , m_actionsFor(std::move(actionsFor)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts look for this flag in the size policy before they ask a widget for its height at a
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FormatCardList::setPrompts(const QList<V2Prompt>& prompts) {
    // Invalidates a batch still queued for the former list: its timer compares the number it
    // captured and does nothing.
    ++m_generation;
    for (FormatCardRow* card : std::as_const(m_cards)) {
        // A card may be the sender of the change that brought this list: let it finish.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    m_heights.clear();
    m_placed = 0;
    m_prompts = prompts;
    buildNext(firstBatch);
}

void FormatCardList::buildNext(int count) {
    QElapsedTimer spent;
    spent.start();
    // With 100 prompts and no time limit reached, the ends are 24, then 64, then 100, as 104 is
    // capped. An empty list builds nothing and completes at once.
    const qsizetype end = std::min<qsizetype>(m_prompts.size(), m_cards.size() + count);
    for (qsizetype i = m_cards.size(); i < end; ++i) {
        const V2Prompt& prompt = m_prompts[i];
        auto* card = new FormatCardRow(prompt, m_stateOf(prompt.id), m_actionsFor(prompt.id), this);
        m_cards.append(card);
        // Measured now, so that the turn's time counts it.
        heightsAt(width());
        // Checked after a card is built, so a slow card still moves the list on by one and the
        // batches come to an end.
        if (spent.elapsed() >= turnBudgetMs)
            break;
    }
    // Cards placed by earlier turns keep their positions; only the new ones need a place. They are
    // shown afterwards, since children added to a visible widget start hidden.
    place(m_placed);
    for (qsizetype i = m_placed; i < m_cards.size(); ++i)
        m_cards[i]->show();
    m_placed = m_cards.size();
    updateGeometry();
    emit grew();
    if (isComplete()) {
        emit completed();
        return;
    }
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation)
            buildNext(laterBatch);
    });
}

void FormatCardList::refreshStates() {
    for (FormatCardRow* card : std::as_const(m_cards))
        card->setState(m_stateOf(card->prompt().id));
    // A card's controls follow its state, and its height may with them.
    remeasure();
}

const QList<int>& FormatCardList::heightsAt(int width) const {
    auto found = m_heights.find(width);
    if (found == m_heights.end()) {
        // A fifth width empties the whole cache, which keeps it small while a window is being
        // resized.
        if (m_heights.size() >= kMeasuredWidths)
            m_heights.clear();
        found = m_heights.insert(width, {});
    }
    QList<int>& heights = *found;
    heights.reserve(m_cards.size());
    // The cached heights cover the first cards of the list, so growth from 24 to 64 cards measures
    // just the 40 new ones.
    for (qsizetype i = heights.size(); i < m_cards.size(); ++i)
        heights.append(m_cards[i]->heightForWidth(width));
    return heights;
}

int FormatCardList::heightForWidth(int width) const {
    const QList<int>& heights = heightsAt(width);
    if (heights.isEmpty())
        return 0;
    // Gaps lie only between cards: heights of 50, 60 and 50 give 160 + 2 × 6 = 172.
    return std::accumulate(heights.begin(), heights.end(), 0) + spacing * int(heights.size() - 1);
}

QSize FormatCardList::sizeHint() const {
    // Before the first layout gives a width, 400 serves as the measure.
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize FormatCardList::minimumSizeHint() const {
    return {0, 0};
}

void FormatCardList::place(qsizetype first) {
    const int width = this->width();
    const QList<int>& heights = heightsAt(width);
    int top = 0;
    // Skips the cards that already stand: after heights of 50 and 60 the third card starts at 122.
    for (qsizetype i = 0; i < first && i < heights.size(); ++i)
        top += heights[i] + spacing;
    for (qsizetype i = first; i < m_cards.size(); ++i) {
        m_cards[i]->setGeometry(0, top, width, heights[i]);
        top += heights[i] + spacing;
    }
}

void FormatCardList::remeasure() {
    // Cleared before placing, or the cards would be set at their old heights.
    m_heights.clear();
    place(0);
    updateGeometry();
}

void FormatCardList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Where the cards stand depends on the width only.
    if (event->oldSize().width() != width())
        place(0);
}
