#pragma once

#include "stores/TranscriptStats.h"
#include "ui/kit/TextFit.h"

#include <QWidget>

class AppIconCache;
class QPainter;

// One application that received dictated text: its icon (or letter tile), its name and its
// words, on a cream capsule. It has no action of its own. Given less width than it asks for,
// the name ends in "…"; the count stays whole.
class DestinationChip : public QWidget, public TextFit {
    Q_OBJECT
public:
    static constexpr double iconSide = 18;

    DestinationChip(const AppUsage& app, AppIconCache& icons, QWidget* parent = nullptr);

    const AppUsage& app() const { return m_app; }
    // The words in the locale's grouping: "12,345".
    static QString wordsText(qint64 words);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The name and the count as drawn at the current size, each with its box and room.
    struct Layout {
        QString name;
        QRectF nameAt;
        QRectF nameRoom;
        QString words;
        QRectF wordsAt;
        QRectF wordsRoom;
    };
    Layout layout() const;
    QRectF iconFrame() const;

    AppUsage m_app;
    AppIconCache& m_icons;
};
