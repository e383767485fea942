#pragma once

#include <QString>

// Small helpers shared by the tests.
namespace TestSupport {

// A file of the shared test data folder.
QString testData(const QString& name);

} // namespace TestSupport
