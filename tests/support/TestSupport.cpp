#include "support/TestSupport.h"

namespace TestSupport {

QString testData(const QString& name) {
    return QStringLiteral(MURVANE_TESTDATA_DIR) + QLatin1Char('/') + name;
}

} // namespace TestSupport
