#pragma once

#include <QString>

// Why nobody is signed in.
enum class SignOutReason { userInitiated, tokenExpired, freshInstall };

// The reason's case name, as the log writes it.
QString signOutReasonName(SignOutReason reason);
