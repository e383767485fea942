#pragma once

#include "core/CancellationToken.h"
#include "service/V2Prompt.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class MurvaneAPI;

// The in-memory cache of the service's formats by identifier. The first warm-up loads the
// whole format list and the user's custom formats; the settings window merges what it loads.
// It belongs to the signed-in user: `reset()` empties it at sign-out and user switch.
class PromptCatalog : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool didWarm READ didWarm NOTIFY didWarmChanged)
public:
    explicit PromptCatalog(MurvaneAPI& api, QObject* parent = nullptr);

    static PromptCatalog& shared();

    [[nodiscard]] std::optional<V2Prompt> prompt(const QString& id) const;
    [[nodiscard]] const QHash<QString, V2Prompt>& byID() const { return m_byID; }
    [[nodiscard]] bool didWarm() const { return m_didWarm; }

    // Stores each format under its id in list order (a later duplicate wins).
    void merge(const QList<V2Prompt>& prompts);

    // Loads the formats the first time it is called (until the next reset); a call while a
    // load runs returns at once. A failed list is dropped and the load runs again at the next
    // call; custom formats are merged after the list, so they win.
    QCoro::Task<void> warmIfNeeded(QString token);

    // Forgets every format, ends a running warm-up without merging it, and allows a new one.
    void reset();

signals:
    void promptStored(const QString& id);
    void didWarmChanged();

private:
    MurvaneAPI& m_api;
    QHash<QString, V2Prompt> m_byID;
    bool m_didWarm = false;
    CancellationToken m_warmCancel;
};
