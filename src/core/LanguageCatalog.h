#pragma once

#include <QList>
#include <QString>

// A dictation language: its code and English name.
struct LanguageEntry {
    QString code;
    QString displayName;

    friend bool operator==(const LanguageEntry&, const LanguageEntry&) = default;
};

// The fixed catalogue of dictation languages (58: English, 22 Indian, 35 European), shared by
// the pickers, the engine router and the statistics' language names.
namespace LanguageCatalog {

// ("en", "English").
const QList<LanguageEntry>& english();
// The languages of IndicLanguageCode, in its order.
const QList<LanguageEntry>& indian();
// The 35 European languages, in picker order.
const QList<LanguageEntry>& european();

} // namespace LanguageCatalog
