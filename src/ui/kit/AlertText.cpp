#include "ui/kit/AlertText.h"

#include <QLabel>
#include <QMessageBox>

namespace {

constexpr int explanationWidth = 320;

} // namespace

void AlertText::apply(QMessageBox& box, const QString& question, const QString& explanation) {
    box.setWindowTitle(question);
    box.setTextFormat(Qt::PlainText);
    box.setText(question);
    box.setInformativeText(explanation);
    // The box wraps its explanation to the width of the question, which is short.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(explanationWidth);
    }
}
