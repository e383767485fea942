#pragma once

#include <QUrl>

#include <optional>

class UserDefaults;

// Process-wide hooks through which tests point the application at their own fakes. In the
// application they keep their normal values: no override, and the user's own preferences.
namespace TestEnvironment {

// When set, replaces the service base URL of the build. Only tests set it.
std::optional<QUrl>& apiBaseOverride();

// The preferences store behind the settings model.
UserDefaults& defaults();

} // namespace TestEnvironment
