#pragma once

#include <QLoggingCategory>

// The account's log: sign-in, token rotation, validation, sign-out. Never tokens, e-mail
// addresses or reply bodies above debug level.
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
