#pragma once

#include <QObject>

#include <functional>
#include <memory>

class AccountService;
class KeyableBorderlessWindow;
class SignInWindowContent;

// Builds and owns the sign-in window: a frameless 520 x 480 card window, centred, that cannot
// be resized. The window is not shown until `show()`; the owner drops the controller in
// `onDone` (which the content runs once the account is signed in or Continue is pressed).
class SignInWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 520;
    static constexpr int height = 480;
    static inline const QString identifier = QStringLiteral("mrv.window.signIn");

    SignInWindowController(AccountService& account, std::function<void()> onDone,
                           QObject* parent = nullptr);
    ~SignInWindowController() override;

    [[nodiscard]] KeyableBorderlessWindow* window() const { return m_window.get(); }
    [[nodiscard]] SignInWindowContent* content() const { return m_content; }

    // Shows the window, brought to the front and focused.
    void show();

private:
    std::unique_ptr<KeyableBorderlessWindow> m_window;
    SignInWindowContent* m_content = nullptr;
};
