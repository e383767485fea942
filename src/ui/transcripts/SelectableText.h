#pragma once

#include <QTextEdit>

// A block of plain text that can be selected but not edited: no frame, no scroll bar, as tall
// as its text at the width it is given, lines spaced by a fixed extra gap. Rich text is never
// interpreted.
class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QFont& font, const QColor& colour, int lineSpacing,
                   QWidget* parent = nullptr);

    void setPlainText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Takes the height of the text laid out at the current width; laying a long text out is
    // costly, so only once per text and width.
    void fitHeight();

    int m_lineSpacing;
    int m_fittedWidth = -1; // the width the height was taken at; -1: not taken for this text
};
