#pragma once

#include "stores/StatsPageData.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One headline tile: a caption, a large figure with an optional unit, and a line of context.
struct HeroTile {
    QString eyebrow; // shown in capitals
    QString value;
    std::optional<QString> valueUnit;
    std::optional<QString> delta;
    QColor background;

    friend bool operator==(const HeroTile&, const HeroTile&) = default;

    // Words transcribed, time saved against typing, words delivered and the current streak.
    static QList<HeroTile> tiles(const StatsPageData& data);

    // Typing time at the assumed speed less the time spoken, in seconds; 0 when that is
    // negative or not a number.
    static double timeSavedSeconds(const TranscriptStats& summary);
};
