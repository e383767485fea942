#pragma once

#include <QAudioDevice>
#include <QList>

// The audio server's capture sources that are microphones. Monitor sources (the sound a sink
// plays, named "<sink>.monitor" by PulseAudio and PipeWire) are not microphones and are left
// out. GUI thread.
namespace AudioInputs {

QList<QAudioDevice> microphones();

// The server's default source when it is a microphone.
QAudioDevice defaultMicrophone();

} // namespace AudioInputs
