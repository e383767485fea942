/*
 * Turns plain values into what the onboarding pages show or store, keeping no state of its own.
 * The permission functions map a status to a complete PermissionView, and the language functions
 * return a changed copy of the choice they are given, so a caller must store the result. Names
 * come from the catalogue through displayName, which the sorting uses too.
 */
#include "ui/onboarding/OnboardingRules.h"

#include "app/HotkeyName.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace OnboardingRules {

HeadlineRuns styledHeadline(const QString& headline, const QString& highlight) {
    // An empty highlight is caught here because indexOf would find it at 0 and put the whole
    // headline in `after`, while headlineHtml shows only `before` when there is no highlight.
    // "Speak up now" with "up" gives "Speak ", "up" and " now".
    const qsizetype at = highlight.isEmpty() ? -1 : headline.indexOf(highlight);
    if (at < 0)
        return {headline, {}, {}};
    return {headline.left(at), highlight, headline.mid(at + highlight.size())};
}

PermissionView microphone(MicrophonePermission::Status status) {
    using Status = MicrophonePermission::Status;
    using View = PermissionView;
    switch (status) {
    case Status::notDetermined:
        return {QStringLiteral("Not yet granted"),
                View::Tone::pending,
                View::Grant::request,
                false,
                {}};
    case Status::denied:
        return {QStringLiteral("Denied"), View::Tone::denied, View::Grant::openSettings, false, {}};
    case Status::authorized:
        return {QStringLiteral("Granted"), View::Tone::granted, View::Grant::granted, true, {}};
    }
    // Reached only by a value outside the cases above; it is treated as not yet granted and keeps
    // Continue disabled.
    return {QStringLiteral("Unknown"), View::Tone::pending, View::Grant::request, false, {}};
}

PermissionView accessibility(bool trusted, bool skipped) {
    using View = PermissionView;
    View view;
    view.skipTitle = skipped ? QStringLiteral("Un-skip") : QStringLiteral("Skip — clipboard only");
    view.continueEnabled = trusted || skipped;
    // Trust wins over a skip: with both set, the card shows "Granted", while the skip title is
    // still "Un-skip".
    if (trusted) {
        view.statusText = QStringLiteral("Granted");
        view.tone = View::Tone::granted;
        view.grant = View::Grant::granted;
    } else {
        view.statusText = skipped ? QStringLiteral("Skipped — clipboard only")
                                  : QStringLiteral("Not yet granted");
        view.tone = View::Tone::pending;
        view.grant = View::Grant::openSettings;
    }
    return view;
}

LanguageChoice toggleInPicker(const LanguageChoice& choice, const QString& code) {
    LanguageChoice next = choice;
    // remove returns false when the code wasn't in the set, and only then is it inserted.
    if (!next.codes.remove(code))
        next.codes.insert(code);
    // The preferred language changes only when it is missing or has left the set. Unticking "fr"
    // while it is preferred in {de, es, fr} makes "de" preferred.
    if (next.preferred && next.codes.contains(*next.preferred))
        return next;
    if (next.codes.contains(QStringLiteral("en")))
        next.preferred = QStringLiteral("en");
    else if (!next.codes.isEmpty())
        next.preferred = *std::min_element(next.codes.begin(), next.codes.end());
    else
        next.preferred.reset();
    return next;
}

LanguageChoice removePill(const LanguageChoice& choice, const QString& code) {
    LanguageChoice next = choice;
    next.codes.remove(code);
    // The preferred language can now be outside the set: removing "fr" from {en, fr} leaves {en}
    // with "fr" still preferred. The next toggleInPicker checks it again.
    return next;
}

QList<LanguageEntry> filtered(const QList<LanguageEntry>& entries, const QString& query) {
    if (query.isEmpty())
        return entries;
    const QString needle = query.toLower();
    QList<LanguageEntry> kept;
    for (const LanguageEntry& entry : entries) {
        if (entry.code.toLower().contains(needle) || entry.displayName.toLower().contains(needle))
            kept << entry;
    }
    return kept;
}

QString badgeText(const QString& code) {
    const QStringList parts = code.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // A code of nothing but hyphens, or an empty one, has no parts and is returned as it is.
    return (parts.isEmpty() ? code : parts.first()).toUpper();
}

QString displayName(const QString& code) {
    for (const QList<LanguageEntry>* group :
         {&LanguageCatalog::english(), &LanguageCatalog::indian(), &LanguageCatalog::european()}) {
        for (const LanguageEntry& entry : *group) {
            if (entry.code == code)
                return entry.displayName;
        }
    }
    return code;
}

QStringList orderedByName(const QSet<QString>& codes) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList ordered(codes.begin(), codes.end());
    // A QSet has no defined iteration order. Sorting by code first, then stably by name, gives the
    // same list for the same codes each time.
    std::sort(ordered.begin(), ordered.end()); // a fixed order among equal names
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
        return collator.compare(displayName(a), displayName(b)) < 0;
    });
    return ordered;
}

QStringList shortcutCaps(std::optional<QKeyCombination> shortcut) {
    return HotkeyName::keyCaps(
        shortcut.value_or(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Period)));
}

} // namespace OnboardingRules
