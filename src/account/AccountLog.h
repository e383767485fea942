#pragma once

#include <QLoggingCategory>

// The account's log: sign-in, token rotation, validation, sign-out. Never tokens or e-mail
// addresses above debug level.
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
