#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

// The microphones the user can choose from. GUI thread; no device is opened.
namespace MicrophoneCatalog {

struct Microphone {
    QString uniqueID;     // the audio server's source name; what the settings store
    QString name;         // the description the server gives it
    bool isSystemDefault; // the server's default source when the list was made

    friend bool operator==(const Microphone&, const Microphone&) = default;
};

// The connected microphones in the audio server's order, unsorted and not de-duplicated.
QList<Microphone> availableMicrophones();

} // namespace MicrophoneCatalog

inline size_t qHash(const MicrophoneCatalog::Microphone& microphone, size_t seed = 0) {
    return qHashMulti(seed, microphone.uniqueID, microphone.name, microphone.isSystemDefault);
}
