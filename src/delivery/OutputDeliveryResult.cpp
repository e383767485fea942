#include "delivery/OutputDeliveryResult.h"

OutputDeliveryResult OutputDeliveryResult::accessibilityFallback() {
    return {Kind::accessibilityFallback,
            QStringLiteral("Accessibility permission is not granted to this build. The transcript "
                           "was copied to your clipboard instead — paste it with Ctrl+V.")};
}
