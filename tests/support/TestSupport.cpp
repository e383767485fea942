#include "support/TestSupport.h"

#include <QProcess>

namespace TestSupport {

QString testData(const QString& name) {
    return QStringLiteral(MURVANE_TESTDATA_DIR) + QLatin1Char('/') + name;
}

bool runFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                     arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

} // namespace TestSupport
