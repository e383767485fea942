/*
 * Hands out references to function-local statics, so a change made by one caller reaches later
 * ones.
 */
#include "core/TestEnvironment.h"

#include "core/UserDefaults.h"

namespace TestEnvironment {

std::optional<QUrl>& apiBaseOverride() {
    static std::optional<QUrl> value;
    return value;
}

UserDefaults& defaults() {
    static UserDefaults store;
    return store;
}

} // namespace TestEnvironment
