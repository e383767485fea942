/*
 * Hands out one X11 synthesizer, built at the first call and shared.
 */
#include "platform/KeySynthesizer.h"

#include "platform/X11KeySynthesizer.h"

KeySynthesizer& KeySynthesizer::system() {
    static X11KeySynthesizer synthesizer;
    return synthesizer;
}
