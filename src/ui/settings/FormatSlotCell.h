#pragma once

#include "service/V2Prompt.h"
#include "ui/kit/TextFit.h"

#include <QWidget>

#include <functional>
#include <optional>

class SymbolButton;

// One of the nine format slots: its shortcut badge and what the slot holds (the format, a
// format still loading or gone from the service, or nothing), with a remove button that shows
// while the pointer is over a filled cell.
class FormatSlotCell : public QWidget, public TextFit {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 56;

    FormatSlotCell(int index, std::function<void()> onRemove, QWidget* parent = nullptr);

    // "Ctrl+Alt+" and the slot's number (index + 1).
    static QString shortcutText(int index);

    void setContent(const std::optional<V2Prompt>& prompt, bool isMissing, bool isUnresolved);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] bool isFilled() const { return m_prompt.has_value() || m_isUnresolved; }
    [[nodiscard]] bool hovering() const { return m_hovering; }
    // The text the cell shows beside its badge (title, "Loading…", "Missing — pick again",
    // "Empty").
    [[nodiscard]] QString contentText() const;
    [[nodiscard]] SymbolButton* removeButton() const { return m_remove; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    [[nodiscard]] double badgeWidth() const;
    // The format's emoji, or "📝" when it has none; nothing for a cell without a format.
    [[nodiscard]] QString emojiText() const;
    // Where the cell's text may run, after the badge and the emoji, before the remove button.
    [[nodiscard]] double textLeft() const;
    [[nodiscard]] double textRight() const;

    int m_index;
    std::optional<V2Prompt> m_prompt;
    bool m_isMissing = false;
    bool m_isUnresolved = false;
    bool m_hovering = false;
    SymbolButton* m_remove;
};
