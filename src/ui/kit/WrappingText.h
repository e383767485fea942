#pragma once

#include <QTextDocument>
#include <QWidget>

// Styled text (escaped HTML) that wraps at the width it is given, inside words too when one is
// wider than the line, so that no name can widen its layout.
class WrappingText : public QWidget {
    Q_OBJECT

public:
    explicit WrappingText(const QFont& font, QWidget* parent = nullptr);

    void setHtml(const QString& html);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QTextDocument m_document;
};
