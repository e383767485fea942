#pragma once

// The short bright tick played when a dictation has been delivered, synthesised once and played
// on the default audio output. Plays nothing when there is no output device. GUI thread.
namespace CompletionSound {

void play();

} // namespace CompletionSound
