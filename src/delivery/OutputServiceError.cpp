/*
 * Maps an OutputServiceError to its English text, or to a null string.
 */
#include "delivery/OutputServiceError.h"

QString message(OutputServiceError error) {
    switch (error) {
    case OutputServiceError::empty:
        return QStringLiteral("Nothing to output.");
    }
    return {};
}
