#pragma once

#include <QString>

class QMessageBox;

// The words of a confirmation box: the question stands in the box itself as well as in its
// title (not every window manager shows a title), the explanation under it in plain text, at a
// width that reads as sentences rather than a narrow column.
namespace AlertText {

void apply(QMessageBox& box, const QString& question, const QString& explanation);

} // namespace AlertText
