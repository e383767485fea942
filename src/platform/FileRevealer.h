#pragma once

#include <QString>

// Shows a file or folder in the desktop's file manager.
namespace FileRevealer {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to show
// the item selected in its folder. When no file manager answers, the folder holding the item
// (a folder item itself) is opened with the desktop's default handler instead. Returns at
// once; the answer arrives later.
void showItem(const QString& path);

} // namespace FileRevealer
