#pragma once

#include "service/V2Prompt.h"
#include "ui/settings/FormatCardRow.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

// The library's cards, 6 apart, in the order of the list. A long list is built a screenful
// first and the rest in batches on the following turns of the event loop, so that the first
// cards show at once. The list lays its cards out itself, one under another at its width, each
// card measured once per width: the layouts above it then ask a growing list for its height at
// no cost like its length, and a card shown in it lays out nothing above it.
class FormatCardList : public QWidget {
    Q_OBJECT
public:
    using StateOf = std::function<FormatCardRow::State(const QString& id)>;
    using ActionsFor = std::function<FormatCardRow::Actions(const QString& id)>;

    static constexpr int firstBatch = 24;
    static constexpr int laterBatch = 40;
    // A turn stops building (at least one card) once it has spent this long building and
    // measuring: long cards, whose titles wrap over many lines, then hold the GUI thread no
    // longer a turn than short ones.
    static constexpr int turnBudgetMs = 12;
    static constexpr int spacing = 6;

    FormatCardList(StateOf stateOf, ActionsFor actionsFor, QWidget* parent = nullptr);

    void setPrompts(const QList<V2Prompt>& prompts);
    // Every card takes its state afresh.
    void refreshStates();
    [[nodiscard]] const QList<FormatCardRow*>& cards() const { return m_cards; }
    // Whether every card of the list is built.
    [[nodiscard]] bool isComplete() const { return m_cards.size() == m_prompts.size(); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    // A batch of cards was added.
    void grew();
    void completed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildNext(int count);
    // The cards' heights at a width, measured for the cards not measured at it yet.
    const QList<int>& heightsAt(int width) const;
    // Places the cards from `first` on at the list's width.
    void place(qsizetype first);
    // Forgets every measure (the cards' states changed) and lays the list out again.
    void remeasure();

    StateOf m_stateOf;
    ActionsFor m_actionsFor;
    QList<V2Prompt> m_prompts;
    QList<FormatCardRow*> m_cards;
    quint64 m_generation = 0;
    // By width, the heights of the first cards (a few widths are kept).
    mutable QHash<int, QList<int>> m_heights;
    qsizetype m_placed = 0; // cards placed at the current width
};
