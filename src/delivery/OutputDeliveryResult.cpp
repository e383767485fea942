/*
 * Builds the result for a paste that was not sent, with the message pointing the user to Ctrl+V.
 */
#include "delivery/OutputDeliveryResult.h"

OutputDeliveryResult OutputDeliveryResult::accessibilityFallback() {
    return {Kind::accessibilityFallback,
            QStringLiteral("Paste at the cursor is not available in this session. The transcript "
                           "was copied to your clipboard instead — paste it with Ctrl+V.")};
}
