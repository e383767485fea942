#pragma once

#include "app/AppPhase.h"
#include "app/StatusMenuItem.h"

#include <QColor>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MenuBarEnvironment;

// The application's status item: an icon and tooltip that follow the dictation phase (polled
// every 0.2 s), and a click that opens the onboarding until it is complete and the status menu
// afterwards. The menu is built afresh on every click. GUI thread only.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    // Openers supplied by the application shell.
    struct Callbacks {
        std::function<void()> onOpenSettings{};
        std::function<void()> onOpenOnboarding{};
        std::function<void()> onOpenTranscripts{};
        std::function<void()> onOpenStats{};
        std::function<void()> onOpenFormatHistory{};
    };

    // How the status item looks in a phase.
    struct IconAppearance {
        QString symbol;
        // None draws the glyph in the tray icon's own near-white.
        std::optional<QColor> tint;
        QString toolTip;
    };

    static constexpr int pollIntervalMs = 200;
    // The colour of the recording and error icons.
    static inline const QColor systemOrange{255, 149, 0};

    MenuBarController(MenuBarEnvironment& coordinator, Callbacks callbacks,
                      QObject* parent = nullptr);
    ~MenuBarController() override;

    static IconAppearance appearance(const AppPhase& phase);

    QSystemTrayIcon& statusItem() { return m_statusItem; }

    // A click on the status item, from either mouse button.
    void handleClick();
    // Builds the menu for the current state, with its actions wired to the coordinator, the
    // settings and the openers.
    std::unique_ptr<QMenu> buildMenu();
    // The menu while it is open, else null.
    QMenu* openMenu() const { return m_openMenu; }

signals:
    // The icon and tooltip were drawn for a phase.
    void iconUpdated();

private:
    void presentContextMenu();
    void pollOnce();
    void updateIcon(const AppPhase& phase);
    void addItems(QMenu& menu, const std::vector<StatusMenuItem>& items);
    void perform(const StatusMenuItem& item);

    MenuBarEnvironment& m_coordinator;
    Callbacks m_callbacks;
    QSystemTrayIcon m_statusItem;
    QTimer m_pollTimer;
    AppPhase m_lastRenderedPhase;
    QPointer<QMenu> m_openMenu;
};
