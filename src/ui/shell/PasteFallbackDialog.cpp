/*
 * Shows the paste fallback warning as a coroutine that waits for the user without blocking the
 * event loop. The first box offers the system settings; a second, plain note appears only when
 * that choice was made and no settings could be opened. Both boxes have no parent and delete
 * themselves on close, so nothing here frees them.
 */
#include "ui/shell/PasteFallbackDialog.h"

#include "core/SignalWait.h"
#include "platform/DesktopSettings.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

const QString PasteFallbackDialog::messageText =
    QStringLiteral("Paste at cursor needs an X11 session");
const QString PasteFallbackDialog::advice =
    QStringLiteral("Choose an X11 session when you log in (paste uses its XTEST extension), then "
                   "start Murvane again.");
const QString PasteFallbackDialog::noSettingsText =
    QStringLiteral("No settings application was found. Log out, choose an X11 session on the "
                   "login screen, then start Murvane again.");

// A function-local static: the one instance is built on the first call and shared by later
// callers.
PasteFallbackDialog& PasteFallbackDialog::shared() {
    static PasteFallbackDialog dialog;
    return dialog;
}

QCoro::Task<> PasteFallbackDialog::show(QString fallbackMessage) {
    QPointer<QMessageBox> box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("mrv.window.pasteFallback"));
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(messageText);
    box->setInformativeText(fallbackMessage + QStringLiteral("\n\n") + advice);
    QPushButton* open =
        box->addButton(QStringLiteral("Open system settings"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    bool openChosen = false;
    QObject::connect(open, &QPushButton::clicked, box, [&openChosen] { openChosen = true; });
    // open() returns at once, unlike exec(), so no nested event loop runs and the coroutine
    // suspends below until the box has finished.
    box->open();
    SignalWait closed(box.data(), &QMessageBox::finished);
    co_await closed;
    // Short-circuit order matters: the settings are tried only if that button was chosen.
    // Execution passes this line only when the button was chosen and open() returned false.
    if (!openChosen || DesktopSettings::open())
        co_return;
    auto* note = new QMessageBox(QMessageBox::Information, QString(), noSettingsText);
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setObjectName(QStringLiteral("mrv.window.pasteFallbackNoSettings"));
    note->setTextFormat(Qt::PlainText);
    // The note is not awaited, so the coroutine ends while it may still be on screen.
    note->show();
}
