/*
 * Gives a library tab its text and a hash that agrees with its equality.
 */
#include "app/FormatFilter.h"

QString FormatFilter::title() const {
    switch (kind) {
    case Kind::favorites:
        return QStringLiteral("My favourites");
    case Kind::custom:
        return QStringLiteral("My formats");
    case Kind::category:
        return label;
    }
    return label;
}

size_t qHash(const FormatFilter& filter, size_t seed) {
    seed = qHashMulti(seed, static_cast<int>(filter.kind));
    // Equal filters have the same kind, so leaving out id and label for the other kinds still
    // gives them equal hashes.
    if (filter.kind == FormatFilter::Kind::category)
        seed = qHashMulti(seed, filter.id, filter.label);
    return seed;
}
