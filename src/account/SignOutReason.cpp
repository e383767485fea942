/*
 * Turns each reason into a fixed string, and a value outside the enumeration into an empty one.
 */
#include "account/SignOutReason.h"

QString signOutReasonName(SignOutReason reason) {
    switch (reason) {
    case SignOutReason::userInitiated:
        return QStringLiteral("userInitiated");
    case SignOutReason::tokenExpired:
        return QStringLiteral("tokenExpired");
    case SignOutReason::freshInstall:
        return QStringLiteral("freshInstall");
    }
    return {};
}
