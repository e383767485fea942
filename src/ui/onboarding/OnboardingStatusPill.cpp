/*
 * Maps a tone to the text and ground colours of the base capsule, and remembers the tone for
 * callers to read back.
 */
#include "ui/onboarding/OnboardingStatusPill.h"

OnboardingStatusPill::OnboardingStatusPill(QWidget* parent)
    : DotCapsule(MRVDesign::Weight::heavy, 6, parent) {
    // Qualified, as this class's two-argument setStatus hides the base's. The colours match the
    // initial pending tone.
    DotCapsule::setStatus({}, MRVDesign::inkMute, MRVDesign::cream);
}

void OnboardingStatusPill::setStatus(const QString& text, Tone tone) {
    m_tone = tone;
    switch (tone) {
    case Tone::granted:
        DotCapsule::setStatus(text, MRVDesign::positive, QColor(0xE8, 0xF5, 0xEE));
        return;
    case Tone::denied:
        DotCapsule::setStatus(text, MRVDesign::red, QColor(0xF7, 0xCF, 0xD8));
        return;
    case Tone::pending:
        DotCapsule::setStatus(text, MRVDesign::inkMute, MRVDesign::cream);
        return;
    }
}
