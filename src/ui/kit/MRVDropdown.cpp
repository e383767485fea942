#include "ui/kit/MRVDropdown.h"

#include "ui/MRVDesign.h"

MRVDropdown::MRVDropdown(QWidget* parent)
    : QComboBox(parent) {
    setMinimumWidth(180);
    setFont(MRVDesign::gabarito(13, MRVDesign::Weight::regular));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 6px; padding: 4px 10px; }"
                                 "QComboBox:hover { background: %4; }"
                                 "QComboBox::drop-down { border: none; width: 20px; }")
                      .arg(MRVDesign::paper.name(), MRVDesign::ink.name(), MRVDesign::cream2.name(),
                           MRVDesign::cream.name()));
}
