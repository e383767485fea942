#pragma once

#include <QHashFunctions>
#include <QString>

// One tab of the format library: the user's favourites, the user's own formats, or one
// category of the service. Two category filters are equal only when both the id and the label
// are.
struct FormatFilter {
    enum class Kind { favorites, custom, category };

    Kind kind = Kind::favorites;
    QString id;    // category only
    QString label; // category only: the category's title

    static FormatFilter favorites() { return {}; }
    static FormatFilter custom() { return {Kind::custom, {}, {}}; }
    static FormatFilter category(const QString& id, const QString& label) {
        return {Kind::category, id, label};
    }

    // The tab's text: "My favourites", "My formats" or the category's label.
    [[nodiscard]] QString title() const;

    friend bool operator==(const FormatFilter&, const FormatFilter&) = default;
};

size_t qHash(const FormatFilter& filter, size_t seed = 0);

// What the library list is loaded for: a tab and the search text exactly as typed.
struct FormatQueryKey {
    FormatFilter filter;
    QString query;

    friend bool operator==(const FormatQueryKey&, const FormatQueryKey&) = default;
};
