#pragma once

#include "service/V2Prompt.h"
#include "ui/settings/FormatCardRow.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The library's cards, 6 apart, in the order of the list. A long list is built a screenful
// first and the rest in batches on the following turns of the event loop, so that the first
// cards show at once.
class FormatCardList : public QWidget {
    Q_OBJECT
public:
    using StateOf = std::function<FormatCardRow::State(const QString& id)>;
    using ActionsFor = std::function<FormatCardRow::Actions(const QString& id)>;

    static constexpr int firstBatch = 24;
    static constexpr int laterBatch = 80;

    FormatCardList(StateOf stateOf, ActionsFor actionsFor, QWidget* parent = nullptr);

    void setPrompts(const QList<V2Prompt>& prompts);
    // Every card takes its state afresh.
    void refreshStates();
    [[nodiscard]] const QList<FormatCardRow*>& cards() const { return m_cards; }
    // Whether every card of the list is built.
    [[nodiscard]] bool isComplete() const { return m_cards.size() == m_prompts.size(); }

signals:
    // A batch of cards was added.
    void grew();
    void completed();

private:
    void buildNext(int count);

    StateOf m_stateOf;
    ActionsFor m_actionsFor;
    QVBoxLayout* m_column;
    QList<V2Prompt> m_prompts;
    QList<FormatCardRow*> m_cards;
    quint64 m_generation = 0;
};
