#include "account/AccountLog.h"

Q_LOGGING_CATEGORY(lcAccount, "com.murvane.mac.Account")

QString accountLogText(const MRVAPIError& error) {
    switch (error.kind()) {
    case MRVAPIError::Kind::Server:
        return QStringLiteral("HTTP %1").arg(error.status());
    case MRVAPIError::Kind::Decoding:
        return QStringLiteral("undecodable reply");
    case MRVAPIError::Kind::Network:
    case MRVAPIError::Kind::Unauthorized:
    case MRVAPIError::Kind::InvalidResponse:
    case MRVAPIError::Kind::Cancelled:
        break;
    }
    return error.message();
}
