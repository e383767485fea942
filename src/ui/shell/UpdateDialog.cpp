/*
 * Turns the result of an update check into one non-blocking message box. The cases are tested in
 * order: an update wins over an error, and userInitiated is consulted only when the result holds
 * neither. The box has no parent and deletes itself on close.
 */
#include "ui/shell/UpdateDialog.h"

#include "core/BuildConfig.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace UpdateDialog {

void present(const UpdateChecker::Result& result, bool userInitiated) {
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("mrv.window.update"));
    box->setWindowTitle(QStringLiteral("Software Update"));
    if (result.update) {
        const UpdateChecker::Update update = *result.update;
        box->setIcon(QMessageBox::Information);
        box->setText(
            QStringLiteral("Murvane %1 is available — you have %2.")
                .arg(update.version.toString(), QString::fromLatin1(BuildConfig::version)));
        box->setInformativeText(update.releaseNotes);
        QPushButton* download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        // The link is captured by value because show() returns at once and the local update is
        // gone by the time the button is clicked. Using the box as context ends the connection
        // with it.
        QObject::connect(download, &QPushButton::clicked, box,
                         [link = update.downloadURL] { QDesktopServices::openUrl(link); });
    } else if (result.error) {
        box->setIcon(QMessageBox::Warning);
        box->setText(UpdateChecker::message(*result.error));
    } else if (userInitiated) {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You're up to date."));
        box->setInformativeText(QStringLiteral("Murvane %1 is the newest version.")
                                    .arg(QString::fromLatin1(BuildConfig::version)));
    } else {
        // A background check that found nothing stays silent. The box was never shown, so no close
        // will delete it and it must be freed here.
        delete box;
        return;
    }
    box->show();
}

} // namespace UpdateDialog
