#pragma once

#include "app/AppSettings.h"
#include "ui/kit/MRVSegment.h"
#include "ui/kit/MRVToggle.h"

#include <array>

// Controls bound two-way to one setting: a user's change writes the setting; a change of the
// setting, from anywhere, moves the control without writing anything back.
namespace BoundControls {

using BoolGetter = bool (AppSettings::*)() const;
using BoolSetter = void (AppSettings::*)(bool);
using Notifier = void (AppSettings::*)();

MRVToggle* toggle(AppSettings& settings, BoolGetter get, BoolSetter set, Notifier changed);

// A segment over the cases of an enumeration, one label per case.
template <typename Enum, std::size_t N>
MRVSegment* segment(AppSettings& settings, const std::array<Enum, N>& cases,
                    const QStringList& labels, Enum (AppSettings::*get)() const,
                    void (AppSettings::*set)(Enum), Notifier changed) {
    auto* control = new MRVSegment(labels);
    const auto show = [control, &settings, cases, get] {
        const Enum value = (settings.*get)();
        int index = -1;
        for (std::size_t i = 0; i < N; ++i) {
            if (cases[i] == value)
                index = static_cast<int>(i);
        }
        control->setSelection(index);
    };
    show();
    QObject::connect(control, &MRVSegment::selected, &settings,
                     [&settings, cases, set](int index) { (settings.*set)(cases[index]); });
    QObject::connect(&settings, changed, control, show);
    return control;
}

} // namespace BoundControls
