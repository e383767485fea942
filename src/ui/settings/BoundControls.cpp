/*
 * Creates a toggle that starts at a setting's value and keeps both in step.
 */
#include "ui/settings/BoundControls.h"

namespace BoundControls {

MRVToggle* toggle(AppSettings& settings, BoolGetter get, BoolSetter set, Notifier changed) {
    auto* control = new MRVToggle;
    control->setChecked((settings.*get)());
    // Qt emits clicked for the user's clicks but not for setChecked, so the update below cannot
    // loop back into the setter.
    QObject::connect(control, &QAbstractButton::clicked, &settings,
                     [&settings, set](bool on) { (settings.*set)(on); });
    QObject::connect(&settings, changed, control,
                     [control, &settings, get] { control->setChecked((settings.*get)()); });
    return control;
}

} // namespace BoundControls
