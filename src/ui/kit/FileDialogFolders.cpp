#include "ui/kit/FileDialogFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

namespace {

// Room for names and the "Date Modified" column at the dialog's usual fonts, and for the
// places beside them.
constexpr int kFileDialogWidth = 860;
constexpr int kFileDialogHeight = 540;
constexpr int kFileDialogPlaces = 180;

} // namespace

namespace FileDialogFolders {

QString existingOrHome(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

void showColumnsWhole(QFileDialog& dialog) {
    dialog.resize(std::max(dialog.width(), kFileDialogWidth),
                  std::max(dialog.height(), kFileDialogHeight));
    // The places beside the list get room for a folder's name.
    if (auto* split = dialog.findChild<QSplitter*>())
        split->setSizes({kFileDialogPlaces, dialog.width() - kFileDialogPlaces});
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

} // namespace FileDialogFolders
