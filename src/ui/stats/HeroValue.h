#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// A tile's figure and its smaller unit on one baseline. The figure shrinks, down to half its
// size, when the two do not fit the width.
class HeroValue : public QWidget {
    Q_OBJECT

public:
    explicit HeroValue(QWidget* parent = nullptr);

    void setValue(const QString& value, const std::optional<QString>& unit);

    // The figure's pixel size at the current width: 36 when it fits, never below 18.
    int valuePixelSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_value;
    std::optional<QString> m_unit;
};
