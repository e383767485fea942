#pragma once

#include <QWidget>

#include <functional>

// One term of the vocabulary on a white rounded card, with its remove button.
class VocabRow : public QWidget {
    Q_OBJECT
public:
    VocabRow(const QString& term, std::function<void()> onDelete, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
