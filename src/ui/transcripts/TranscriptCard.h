#pragma once

#include <QVBoxLayout>
#include <QWidget>

// The white card of the detail page: a rounded rectangle (radius 16) of paper outlined in
// cream2, its content stacked leading-aligned with spacing 12 and insets 24.
class TranscriptCard : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptCard(QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
};
