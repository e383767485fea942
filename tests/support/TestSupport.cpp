#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

const char* const childMarker = "MURVANE_NO_SECRET_SERVICE_CHILD";

} // namespace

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

bool isChildWithoutSecretService() {
    return qEnvironmentVariableIsSet(childMarker);
}

bool runWithoutSecretService(const QString& testFunction) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testFunction});
    return child.waitForFinished(90000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

} // namespace TestSupport
