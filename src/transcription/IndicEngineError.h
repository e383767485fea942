#pragma once

#include <QString>

// An error of the Indic Conformer engine, with its fixed English message.
class IndicEngineError {
public:
    enum class Kind {
        missingAsset,
        unsupportedLanguage,
        notImplemented,
        inferenceFailed,
        notReady,
    };

    IndicEngineError(Kind kind, QString text = {})
        : m_kind(kind)
        , m_text(std::move(text)) {}

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString errorDescription() const;

private:
    Kind m_kind;
    QString m_text;
};
