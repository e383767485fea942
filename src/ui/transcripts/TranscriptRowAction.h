#pragma once

#include <QString>

// What the user asks the transcripts window to do with one recording; it always travels with
// that recording. Only the view and copy actions carry a text.
struct TranscriptRowAction {
    enum class Kind { viewTranscript, copyTranscript, listen, reveal, retry, deleteRecording };

    Kind kind;
    QString text;

    static TranscriptRowAction viewTranscript(const QString& text) {
        return {Kind::viewTranscript, text};
    }
    static TranscriptRowAction copyTranscript(const QString& text) {
        return {Kind::copyTranscript, text};
    }
    static TranscriptRowAction listen() { return {Kind::listen, {}}; }
    static TranscriptRowAction reveal() { return {Kind::reveal, {}}; }
    static TranscriptRowAction retry() { return {Kind::retry, {}}; }
    static TranscriptRowAction deleteRecording() { return {Kind::deleteRecording, {}}; }
};
