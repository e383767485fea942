#pragma once

#include "core/LanguageCatalog.h"
#include "platform/MicrophonePermission.h"

#include <QKeyCombination>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The pure rules of the onboarding pages: what a state shows and how a choice is applied.
namespace OnboardingRules {

// A headline with one part in the accent colour: the first exact occurrence of the
// highlight; `highlight` is empty when it does not occur (the plain headline).
struct HeadlineRuns {
    QString before;
    QString highlight;
    QString after;
};
HeadlineRuns styledHeadline(const QString& headline, const QString& highlight);

// What a permission card and its footer show.
struct PermissionView {
    enum class Tone { pending, granted, denied };
    enum class Grant { request, openSettings, granted };
    QString statusText;
    Tone tone = Tone::pending;
    Grant grant = Grant::request;
    bool continueEnabled = false;
    QString skipTitle; // the accessibility page's skip button
};
PermissionView microphone(MicrophonePermission::Status status);
PermissionView accessibility(bool trusted, bool skipped);

// The dictation languages.
struct LanguageChoice {
    QSet<QString> codes;
    std::optional<QString> preferred;
};
// A tick or untick in the picker: the new set, and the preferred language kept inside it
// ("en" first, else the smallest code, none for an empty set).
LanguageChoice toggleInPicker(const LanguageChoice& choice, const QString& code);
// A pill's remove button: the code leaves the set; the preferred language stays as it was.
LanguageChoice removePill(const LanguageChoice& choice, const QString& code);
// The entries whose code or name holds the query (case-insensitive; an empty query keeps all).
QList<LanguageEntry> filtered(const QList<LanguageEntry>& entries, const QString& query);
// "EN" for en, "PT" for pt-BR: the first part of the code, upper-cased.
QString badgeText(const QString& code);
// The English name of a code of the catalogue, else the code itself.
QString displayName(const QString& code);
// The codes by display name, case-insensitively in the user's locale.
QStringList orderedByName(const QSet<QString>& codes);

// The key caps of the stored toggle shortcut; with none stored, those of Ctrl+Alt+.
QStringList shortcutCaps(std::optional<QKeyCombination> shortcut);

} // namespace OnboardingRules
