#pragma once

#include <QLabel>

class QTextLayout;

// A plain-text label that wraps onto as many lines as its width needs: its height follows
// the width it gets, never the narrow width a wrapping label asks for at least. A word wider
// than the line (an e-mail address, a long name) breaks inside, so no text widens its layout.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of that width, breaking inside a word only when it is wider
    // than a line; returns the lines' height.
    double layOut(QTextLayout& layout, double width) const;
};
