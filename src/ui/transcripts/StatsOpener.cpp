/*
 * Runs the given function on a click anywhere in its rectangle and draws nothing itself.
 */
#include "ui/transcripts/StatsOpener.h"

StatsOpener::StatsOpener(std::function<void()> onShowStats, QWidget* parent)
    : QAbstractButton(parent) {
    setToolTip(QStringLiteral("Open full stats"));
    connect(this, &QAbstractButton::clicked, this,
            [onShowStats = std::move(onShowStats)] { onShowStats(); });
}

void StatsOpener::adoptChildren() {
    // The search goes through all levels but finds only present children, so call this after
    // adding them.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Must exist, as QAbstractButton leaves painting pure virtual.
void StatsOpener::paintEvent(QPaintEvent*) {}
