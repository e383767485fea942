#pragma once

#include <QWidget>

class QLineEdit;

// The format history's search field: a magnifying glass and a borderless text field on a
// paper rounded rectangle 32 high. Every keystroke reports the text.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return m_edit; }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_edit;
};
