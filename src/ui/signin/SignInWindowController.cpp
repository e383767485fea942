/*
 * Assembles the sign-in window around its content and shows it on request. The controller owns the
 * window, and the window owns the content as its child, so dropping the controller destroys both
 * and m_content is valid only as long as the window.
 */
#include "ui/signin/SignInWindowController.h"

#include "ui/signin/KeyableBorderlessWindow.h"
#include "ui/signin/SignInWindowContent.h"

#include <QVBoxLayout>

SignInWindowController::SignInWindowController(AccountService& account,
                                               std::function<void()> onDone, QObject* parent)
    : QObject(parent)
    , m_window(std::make_unique<KeyableBorderlessWindow>(QSize(width, height))) {
    m_window->setObjectName(identifier);
    m_window->setAccessibleName(identifier);
    m_window->setWindowTitle(QStringLiteral("Murvane"));
    m_content = new SignInWindowContent(account, std::move(onDone), m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    // Without margins the content covers the whole window, so its pink ground reaches the edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_window->centerOnScreen();
}

// Defined here, where KeyableBorderlessWindow is a complete type, as deleting it through the
// unique_ptr requires.
SignInWindowController::~SignInWindowController() = default;

void SignInWindowController::show() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
