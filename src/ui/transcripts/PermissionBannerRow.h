#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

// One row of the permissions banner: a tinted symbol tile, a title and its explanation, and a
// dark button that asks for the permission; on white, outlined in the accent.
class PermissionBannerRow : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString symbol;
        QColor accent;
        QString title;
        QString body;
        QString actionLabel;
    };

    PermissionBannerRow(const Texts& texts, std::function<void()> action,
                        QWidget* parent = nullptr);

    const Texts& texts() const { return m_texts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Texts m_texts;
};
