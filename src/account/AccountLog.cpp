/*
 * Defines the logging category that the account code writes to.
 */
#include "account/AccountLog.h"

Q_LOGGING_CATEGORY(lcAccount, "com.murvane.mac.Account")
