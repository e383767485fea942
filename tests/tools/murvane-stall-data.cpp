// Writes the stores at their worst (support/StallData.h) into a data folder as Murvane keeps
// it, for a user:
//
//   murvane-stall-data DATA_FOLDER USER_ID [--recordings N]
//
// DATA_FOLDER is the application's ("~/.local/share/MRV Mac App"); N recordings (100,000 by
// default) with a day of 2,000 two days back and, a minute old, a transcript of a megabyte; 5,000
// format runs and the hostile ones, pinned and newest. Prints the busy day (yyyy-MM-dd).
#include "support/StallData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes Murvane's stores at their worst."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The data folder."));
    parser.addPositionalArgument(QStringLiteral("user"), QStringLiteral("The user's id."));
    const QCommandLineOption recordingsOption(
        QStringLiteral("recordings"), QStringLiteral("How many recordings (2,000 or more)."),
        QStringLiteral("N"), QStringLiteral("100000"));
    parser.addOption(recordingsOption);
    parser.process(app);

    QTextStream err(stderr);
    const QStringList arguments = parser.positionalArguments();
    bool valid = false;
    const int recordings = parser.value(recordingsOption).toInt(&valid);
    if (arguments.size() != 2 || arguments.at(1).isEmpty()) {
        err << "murvane-stall-data: a data folder and a user id are needed\n";
        return 2;
    }
    if (!valid || recordings < StallData::busyDayRecordings || recordings > 10'000'000) {
        err << "murvane-stall-data: --recordings needs a number from 2000 to 10000000\n";
        return 2;
    }
    const QDateTime now = QDateTime::currentDateTime();
    StallData::writeRecordings(arguments.at(0), arguments.at(1), recordings, now);
    StallData::writeFormatRuns(arguments.at(0), arguments.at(1), now);
    QTextStream(stdout) << StallData::busyDay(now).toString(Qt::ISODate) << Qt::endl;
    return 0;
}
