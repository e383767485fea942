#pragma once

#include "stores/TranscriptStats.h"

#include <QWidget>

class AppIconView;
class AppIconCache;
class ElidedLabel;
class QLabel;

// One destination: its badge, name and words, and below them a bar of its words against the
// largest destination's.
class DestRow : public QWidget {
    Q_OBJECT

public:
    explicit DestRow(AppIconCache& icons, QWidget* parent = nullptr);

    void setApp(const AppUsage& app, qint64 maxWords);

    const AppIconView* badge() const { return m_badge; }
    const ElidedLabel* name() const { return m_name; }
    QString wordsText() const;
    // The ink part of the bar, in this row's coordinates.
    QRectF barRect() const;

private:
    class Bar;

    AppIconView* m_badge;
    ElidedLabel* m_name;
    QLabel* m_words;
    Bar* m_bar;
};
