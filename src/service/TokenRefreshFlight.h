#pragma once

#include "service/APIResult.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class TokenRefresher;

// Joins concurrent token refreshes into one: while a refresh runs, every further caller waits
// for it and receives the same token or the same failure.
class TokenRefreshFlight : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<APIResult<QString>> run(TokenRefresher* refresher, QString rejectedToken);

signals:
    void finished(const APIResult<QString>& result);

private:
    bool m_running = false;
};
