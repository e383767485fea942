/*
 * Keeps a tray icon in step with the application's phase and turns clicks into a menu or the
 * onboarding. A timer compares the current phase with the last one drawn and redraws on a
 * difference. A click builds a menu from a model of the current state, and a chosen item's command
 * goes either to the coordinator or to one of the callbacks.
 */
#include "ui/menubar/MenuBarController.h"

#include "app/MenuBarEnvironment.h"
#include "app/StatusMenuModel.h"
#include "ui/menubar/TrayIconArt.h"

#include <QCursor>
#include <QKeySequence>
#include <QMenu>

namespace {

const QString brandIcon = QStringLiteral("MRVMenuBarIcon");

// Callbacks may be left unset; calling an empty std::function would throw.
void run(const std::function<void()>& callback) {
    if (callback)
        callback();
}

// A menu title shown as written: an "&" (in a microphone's name, an error message) is no
// mnemonic marker.
QString plainTitle(QString title) {
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

MenuBarController::MenuBarController(MenuBarEnvironment& coordinator, Callbacks callbacks,
                                     QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_callbacks(std::move(callbacks)) {
    connect(&m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other activation reasons, such as a double or middle click, are ignored.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                    handleClick();
            });
    // Drawn directly rather than through pollOnce(), which would skip a phase equal to the
    // default-constructed one. The icon is also in place before the item is shown.
    updateIcon(m_coordinator.phase());
    m_statusItem.show();

    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &MenuBarController::pollOnce);
    m_pollTimer.start();
}

MenuBarController::~MenuBarController() {
    // The menu has no parent, so one still open must be freed here. The QPointer is null if the
    // menu has already gone, and deleting null does nothing.
    delete m_openMenu;
}

MenuBarController::IconAppearance MenuBarController::appearance(const AppPhase& phase) {
    switch (phase.kind()) {
    case AppPhase::Kind::idle:
        return {brandIcon, std::nullopt, QStringLiteral("Murvane — idle. Click to record.")};
    case AppPhase::Kind::recording:
        return {brandIcon, systemOrange, QStringLiteral("Murvane — recording. Click to stop.")};
    case AppPhase::Kind::uploading:
        return {QStringLiteral("icloud.and.arrow.up"), std::nullopt,
                QStringLiteral("Murvane — uploading to cloud…")};
    case AppPhase::Kind::transcribing:
        return {QStringLiteral("waveform"), std::nullopt,
                QStringLiteral("Murvane — transcribing…")};
    case AppPhase::Kind::refining:
        return {QStringLiteral("sparkles"), std::nullopt,
                QStringLiteral("Murvane — refining with AI…")};
    case AppPhase::Kind::error:
        return {QStringLiteral("exclamationmark.triangle"), systemOrange,
                QStringLiteral("Murvane — error. Click for menu.")};
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler warn when a new phase kind is not handled.
    return {};
}

void MenuBarController::pollOnce() {
    const AppPhase phase = m_coordinator.phase();
    if (phase != m_lastRenderedPhase)
        updateIcon(phase);
}

void MenuBarController::updateIcon(const AppPhase& phase) {
    // Recorded here so that the constructor's first drawing counts too, and the next poll redraws
    // only if the phase has moved on.
    m_lastRenderedPhase = phase;
    const IconAppearance look = appearance(phase);
    m_statusItem.setIcon(TrayIconArt::icon(look.symbol, look.tint));
    m_statusItem.setToolTip(look.toolTip);
    emit iconUpdated();
}

void MenuBarController::handleClick() {
    if (m_coordinator.hasCompletedOnboarding())
        presentContextMenu();
    else
        run(m_callbacks.onOpenOnboarding);
}

void MenuBarController::presentContextMenu() {
    // At most one menu exists at a time: a second click replaces a menu that has not been deleted
    // yet.
    delete m_openMenu;
    m_openMenu = buildMenu().release();
    // Deletion waits for the event loop, because the menu is still running its own code when it
    // hides. The QPointer then becomes null by itself, which is how openMenu() learns of it.
    connect(m_openMenu, &QMenu::aboutToHide, m_openMenu, &QObject::deleteLater);
    // Unlike exec(), popup() returns at once, so polling and the rest of the GUI go on while the
    // menu is open.
    m_openMenu->popup(QCursor::pos());
}

std::unique_ptr<QMenu> MenuBarController::buildMenu() {
    auto menu = std::make_unique<QMenu>();
    addItems(*menu, StatusMenuModel::build(m_coordinator.menuInput()));
    return menu;
}

void MenuBarController::addItems(QMenu& menu, const std::vector<StatusMenuItem>& items) {
    for (const StatusMenuItem& item : items) {
        switch (item.kind) {
        case StatusMenuItem::Kind::separator:
            menu.addSeparator();
            break;
        case StatusMenuItem::Kind::submenu:
            // The submenu belongs to its parent menu, so deleting the top menu frees the whole
            // tree.
            addItems(*menu.addMenu(plainTitle(item.title)), item.children);
            break;
        case StatusMenuItem::Kind::action: {
            QAction* action = menu.addAction(plainTitle(item.title));
            action->setEnabled(item.enabled);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
            if (!item.key.isEmpty())
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + item.key));
            // The lambda keeps its own copy of the item, since it runs long after the loop's
            // reference has ended.
            connect(action, &QAction::triggered, this, [this, item] { perform(item); });
            break;
        }
        }
    }
}

void MenuBarController::perform(const StatusMenuItem& item) {
    switch (item.command) {
    case StatusMenuCommand::none:
        break;
    case StatusMenuCommand::signIn:
        m_coordinator.signIn();
        break;
    case StatusMenuCommand::quit:
        m_coordinator.quit();
        break;
    case StatusMenuCommand::toggleRecording:
        m_coordinator.toggleRecording();
        break;
    case StatusMenuCommand::cancel:
        m_coordinator.cancelInFlight();
        break;
    case StatusMenuCommand::openTranscripts:
        run(m_callbacks.onOpenTranscripts);
        break;
    case StatusMenuCommand::openStats:
        run(m_callbacks.onOpenStats);
        break;
    case StatusMenuCommand::openFormatHistory:
        run(m_callbacks.onOpenFormatHistory);
        break;
    case StatusMenuCommand::openSettings:
        run(m_callbacks.onOpenSettings);
        break;
    case StatusMenuCommand::checkForUpdates:
        m_coordinator.checkForUpdates();
        break;
    case StatusMenuCommand::openOnboarding:
        run(m_callbacks.onOpenOnboarding);
        break;
    case StatusMenuCommand::selectLanguage:
        m_coordinator.setPreferredLanguage(item.value);
        break;
    case StatusMenuCommand::selectMicrophone:
        m_coordinator.setSelectedMicrophoneUID(item.value);
        break;
    case StatusMenuCommand::selectProcessingMode:
        // The value arrives as raw text. A missing one is looked up as an empty string, and the
        // mode changes only when the lookup finds a match.
        if (const auto mode = SettingsEnums::fromRawValue(SettingsEnums::processingModes,
                                                          item.value.value_or(QString())))
            m_coordinator.setProcessingMode(*mode);
        break;
    }
}
