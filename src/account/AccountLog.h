#pragma once

#include "service/MRVAPIError.h"

#include <QLoggingCategory>
#include <QString>

// The account's log: sign-in, token rotation, validation, sign-out. Never tokens, e-mail
// addresses or reply bodies above debug level.
Q_DECLARE_LOGGING_CATEGORY(lcAccount)

// A client error as the log may show it: without the text of the service's reply, which can
// hold the user's data.
QString accountLogText(const MRVAPIError& error);
