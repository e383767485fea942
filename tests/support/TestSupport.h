#pragma once

#include <QString>
#include <QStringList>

// Small helpers shared by the tests.
namespace TestSupport {

// A file of the shared test data folder.
QString testData(const QString& name);

// Runs ffmpeg quietly, overwriting outputs; true when it succeeded within two minutes.
bool runFfmpeg(const QStringList& arguments);

} // namespace TestSupport
