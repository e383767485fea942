#include "ui/settings/FormatCardList.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

FormatCardList::FormatCardList(StateOf stateOf, ActionsFor actionsFor, QWidget* parent)
    : QWidget(parent)
    , m_stateOf(std::move(stateOf))
    , m_actionsFor(std::move(actionsFor)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
}

void FormatCardList::setPrompts(const QList<V2Prompt>& prompts) {
    ++m_generation;
    for (FormatCardRow* card : std::as_const(m_cards)) {
        // A card may be the sender of the change that brought this list: let it finish.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    m_prompts = prompts;
    buildNext(firstBatch);
}

void FormatCardList::buildNext(int count) {
    const qsizetype end = std::min<qsizetype>(m_prompts.size(), m_cards.size() + count);
    for (qsizetype i = m_cards.size(); i < end; ++i) {
        const V2Prompt& prompt = m_prompts[i];
        auto* card = new FormatCardRow(prompt, m_stateOf(prompt.id), m_actionsFor(prompt.id));
        m_column->addWidget(card);
        m_cards.append(card);
    }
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
}
