#pragma once

#include "app/OneShotTimers.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

class CopyConfirmation;

// The copy confirmations of the transcript rows, one per recording that was copied lately:
// each shows for 1.6 s after its last tap, as on a copy tile.
class RowCopyStates : public QObject {
    Q_OBJECT
public:
    explicit RowCopyStates(OneShotTimers& timers, QObject* parent = nullptr);

    void confirm(const QUuid& id);
    bool justCopied(const QUuid& id) const;
    // 0 normal, 1 confirmed, in between while the look changes.
    double progress(const QUuid& id) const;
    // Forgets the confirmations of rows no longer shown.
    void keepOnly(const QSet<QUuid>& shown);

signals:
    void changed(const QUuid& id);

private:
    OneShotTimers& m_timers;
    QHash<QUuid, CopyConfirmation*> m_states;
};
