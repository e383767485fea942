/*
 * Builds an error's message from its kind and text, where the text is an asset, a language code or
 * a detail depending on the kind, and notReady leaves it out.
 */
#include "transcription/IndicEngineError.h"

QString IndicEngineError::errorDescription() const {
    switch (m_kind) {
    case Kind::missingAsset:
        return QStringLiteral("Indic Conformer asset missing: ") + m_text +
               QStringLiteral(". Try re-installing the model from Settings.");
    case Kind::unsupportedLanguage:
        return QStringLiteral("Indic Conformer doesn't support language code '") + m_text +
               QStringLiteral("'.");
    case Kind::notImplemented:
        return QStringLiteral("Indic Conformer: ") + m_text;
    case Kind::inferenceFailed:
        return QStringLiteral("Indic Conformer inference failed: ") + m_text;
    case Kind::notReady:
        return QStringLiteral("Indic Conformer engine isn't loaded yet.");
    }
    // With no default label, the compiler can warn about a kind that has no case; such a kind
    // gives an empty message.
    return {};
}
