#pragma once

#include "app/UpdateChecker.h"

// Tells the user what an update check found: a newer version with its download link, or (for a
// check the user asked for) that Murvane is up to date or that the check failed.
namespace UpdateDialog {
void present(const UpdateChecker::Result& result, bool userInitiated);
} // namespace UpdateDialog
