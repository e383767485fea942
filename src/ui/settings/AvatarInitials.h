#pragma once

#include <QString>

// The initials on an account's avatar: the first letters of the first two words of the name
// (split at spaces), else the first two letters of the e-mail's name part, else "?". Letters
// are user-perceived characters, fully upper-cased.
namespace AvatarInitials {

QString of(const QString& name, const QString& email);

} // namespace AvatarInitials
