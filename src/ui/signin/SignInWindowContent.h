#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AccountService;
class QLabel;
class QPushButton;

// The sign-in card on its pink ground: the brand, a headline and subtitle that follow the
// account's state, and one primary control (sign in, the sign-in in progress with its cancel,
// or Continue). `onDone` runs when the account becomes signed in while the card is shown, or
// when the user presses Continue; a window opened while already signed in waits for Continue.
class SignInWindowContent : public QWidget {
    Q_OBJECT
public:
    SignInWindowContent(AccountService& account, std::function<void()> onDone,
                        QWidget* parent = nullptr);

    // The message of the last failed attempt (empty after a cancel or a new attempt).
    [[nodiscard]] QString inFlightError() const;

    // What the sign-in button does.
    QCoro::Task<void> startSignIn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    QWidget* buildBrand();
    QWidget* buildCard();
    QWidget* buildMinimizeButton();

    AccountService& m_account;
    std::function<void()> m_onDone;
    bool m_wasSignedIn = false;

    QLabel* m_headline = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_signInButton = nullptr;
    QWidget* m_inFlight = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_continueButton = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_minimize = nullptr;
};
