#pragma once

#include "ui/transcripts/TranscriptFilter.h"

#include <QList>
#include <QWidget>

#include <functional>

class CountBadge;
class FilterChip;

// The head of the transcripts list: the title, the count of every recording and the filter
// chips, of which the active one is dark.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, std::function<void(TranscriptFilter)> choose,
                  QWidget* parent = nullptr);

    void setCount(qsizetype count);
    void setActiveFilter(TranscriptFilter filter);
    CountBadge* badge() const { return m_badge; }
    // In chip order.
    const QList<FilterChip*>& chips() const { return m_chips; }

private:
    CountBadge* m_badge;
    QList<FilterChip*> m_chips;
};
