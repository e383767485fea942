#pragma once

#include "ui/kit/TextFit.h"

#include <QString>
#include <QWidget>

#include <functional>

class SymbolButton;

// One language of the picker: code badge, name (bold with a green check when it is the
// dictation language) and a heart. A click on the row chooses the language; the heart marks
// or unmarks it as a favourite. Selected rows sit on cream2, hovered ones on cream.
class LanguageDropdownRow : public QWidget, public TextFit {
    Q_OBJECT
public:
    LanguageDropdownRow(const QString& code, const QString& displayName, bool isSelected,
                        bool isFavorite, std::function<void()> onSelect,
                        std::function<void()> onToggleFavorite, QWidget* parent = nullptr);

    [[nodiscard]] const QString& code() const { return m_code; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool hovering() const { return m_hovering; }
    [[nodiscard]] SymbolButton* heart() const { return m_heart; }

    QSize sizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_code;
    QString m_name;
    bool m_selected;
    bool m_hovering = false;
    std::function<void()> m_onSelect;
    SymbolButton* m_heart;
};
