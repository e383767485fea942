#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

class QLineEdit;
class SymbolButton;

// A search row of the settings window: a magnifying glass, a borderless text field and, while
// the text is not empty (white space counts), a button that clears it. The formats library
// shows it framed on paper; the language picker on a cream band.
class SearchBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString placeholder;
        QColor fill;
        QColor border; // invalid: no outline
        double radius = 0;
        int height = 0; // 0: as the contents need
        QMargins padding;
        int spacing = 8;
        double symbolSize = 12;
    };

    // The format library's field: 36 high, paper, cream2 outline, radius 10.
    static Look formatLibrary();
    // The language picker's row: cream, no outline.
    static Look languagePicker();

    explicit SearchBox(const Look& look, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] SymbolButton* clearButton() const { return m_clear; }

signals:
    // Every edit, and the clear button.
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QLineEdit* m_edit;
    SymbolButton* m_clear;
};
