#pragma once

#include <QStandardPaths>
#include <QString>

class QFileDialog;

// Where the application's file dialogs open and how big they are. A dialog given a folder that
// does not exist opens in the working folder of the process, which a user never chose: the
// standard folder is used only when it exists, the home folder otherwise.
namespace FileDialogFolders {

QString existingOrHome(QStandardPaths::StandardLocation location);
// Gives a dialog of Qt's own the size its file list needs to show every column whole, and its
// places a folder name's width.
void showColumnsWhole(QFileDialog& dialog);

} // namespace FileDialogFolders
