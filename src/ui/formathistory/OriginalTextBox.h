#pragma once

#include "ui/formathistory/RoundedPanel.h"

class LongTextView;
class QTextEdit;
class QWidget;

// The original selection of a run as selectable plain text on paper with a dashed outline.
// Collapsed, the box is at most `collapsedHeight` high with a fade over its bottom that lets
// clicks through; expanded, it shows all of the text: a text up to `LongTextView::growLimit`
// long at its full height, a longer one in a `LongTextView` of its box height that scrolls.
class OriginalTextBox : public RoundedPanel {
    Q_OBJECT
public:
    static constexpr int collapsedHeight = 132;
    static constexpr int fadeHeight = 40;

    explicit OriginalTextBox(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // Shows the text while it is longer than `LongTextView::growLimit`.
    LongTextView* longTextView() const { return m_long; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    bool isLong() const;

    QTextEdit* m_text;
    LongTextView* m_long;
    QWidget* m_fade;
    QString m_plain;
    bool m_shown = false;
    bool m_expanded = false;
};
