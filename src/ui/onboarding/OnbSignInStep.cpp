/*
 * Shows an account card whose texts and buttons follow the account service's state. follow() is
 * the single place that redraws the card, run at construction, on each state change and around a
 * sign-in started here. startSignIn() handles failures only; success arrives as a state change,
 * and follow() then moves the coordinator on. Two flags decide that step: whether this page is
 * waiting for a sign-in, and whether the account was signed in at the last look.
 */
#include "ui/onboarding/OnbSignInStep.h"

#include "account/AccountService.h"
#include "app/OnboardingCoordinator.h"
#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingBusyLabel.h"
#include "ui/onboarding/OnboardingCard.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingIconTile.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingStepFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Shown whenever the account is neither signed in nor signing in.
const QString signedOutSubtitle = QStringLiteral(
    "We'll open the sign-in page in your browser. Your saved passwords, Google, and Apple "
    "sign-in all work.");

} // namespace

// Records the sign-in state at the start, before the first follow(). An account that is already
// signed in thus does not count as newly signed in, and the page waits for Continue instead of
// skipping itself.
OnbSignInStep::OnbSignInStep(OnboardingCoordinator& coordinator, AccountService& account,
                             QWidget* parent)
    : OnboardingPage(parent)
    , m_coordinator(coordinator)
    , m_account(account)
    , m_wasSignedIn(account.state().isSignedIn()) {
    auto* card = new OnboardingCard;
    card->setObjectName(QStringLiteral("mrv.onboarding.accountCard"));
    card->setFixedWidth(460);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);
    column->addSpacing(8);
    column->addWidget(new OnboardingIconTile(QStringLiteral("person.crop.circle.fill"),
                                             MRVDesign::pink, 64, 18, 30),
                      0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_title = plainLabel({}, MRVDesign::gabarito(20, MRVDesign::Weight::heavy), MRVDesign::ink,
                         TextWrap::words);
    m_title->setObjectName(QStringLiteral("mrv.onboarding.accountTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addSpacing(6);
    m_subtitle = plainLabel({}, MRVDesign::gabarito(13, MRVDesign::Weight::regular),
                            MRVDesign::inkMute, TextWrap::words);
    m_subtitle->setObjectName(QStringLiteral("mrv.onboarding.accountSubtitle"));
    m_subtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_subtitle);
    column->addSpacing(18);

    // This button, the busy label and Continue are stacked in the same column; follow() shows the
    // one that suits the state, and hidden widgets take up no room in the layout.
    m_signIn = new OnboardingPrimaryButton(QStringLiteral("Sign in to Murvane"),
                                           QStringLiteral("arrow.up.right.square"),
                                           [this] { startSignIn(); });
    m_signIn->setObjectName(QStringLiteral("mrv.onboarding.signIn"));
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);
    m_inFlight = new OnboardingBusyLabel(QStringLiteral("Signing in…"));
    m_inFlight->setObjectName(QStringLiteral("mrv.onboarding.signingIn"));
    column->addWidget(m_inFlight, 0, Qt::AlignHCenter);
    m_continue =
        new OnboardingPrimaryButton(QStringLiteral("Continue"), QStringLiteral("arrow.right"),
                                    [&coordinator] { coordinator.advance(); });
    m_continue->setObjectName(QStringLiteral("mrv.onboarding.accountContinue"));
    column->addWidget(m_continue, 0, Qt::AlignHCenter);
    column->addSpacing(10);

    m_error = plainLabel({}, MRVDesign::gabarito(12, MRVDesign::Weight::semibold), MRVDesign::red,
                         TextWrap::words);
    m_error->setObjectName(QStringLiteral("mrv.onboarding.signInError"));
    m_error->setAlignment(Qt::AlignHCenter);
    m_error->setContentsMargins(8, 4, 8, 0);
    // Hidden until there is a message, so an empty label leaves no gap.
    m_error->hide();
    column->addWidget(m_error);
    column->addSpacing(14);
    QLabel* terms = plainLabel(
        QStringLiteral("By signing in you agree to the Murvane Terms and Privacy Policy."),
        MRVDesign::gabarito(11, MRVDesign::Weight::regular), Blend::faded(MRVDesign::inkMute, 0.8),
        TextWrap::words);
    terms->setAlignment(Qt::AlignHCenter);
    column->addWidget(terms);

    QWidget* body = OnboardingStepFrame::centredCard(card);

    auto* frame = new OnboardingStepFrame(
        {OnboardingCoordinator::eyebrow(coordinator.step()), QStringLiteral("Sign in to Murvane."),
         QStringLiteral("Sign in"),
         QStringLiteral("Your transcripts and settings travel with your account. You can sign in "
                        "with Google, Apple, or email — your browser handles passwords just like "
                        "it always does.")},
        body, this);
    // Only Back belongs to the frame; the way forward is the Continue button in the card.
    frame->addBack([&coordinator] { coordinator.back(); });

    connect(&m_account, &AccountService::stateChanged, this, &OnbSignInStep::follow);
    // The signal reports later changes only, so the card is filled once by hand.
    follow();
}

// Follows what follow() has shown: sign in, continue, or null while a sign-in runs. isHidden()
// tells whether the button itself was hidden; isVisible() would also be false whenever the page is
// not on screen.
QAbstractButton* OnbSignInStep::defaultButton() const {
    if (!m_signIn->isHidden())
        return m_signIn;
    if (!m_continue->isHidden())
        return m_continue;
    return nullptr;
}

// Starts a sign-in and waits for its outcome. The error of the last attempt is cleared and the
// flag set before signIn() is called, so a state change during the call already finds the page
// waiting.
QCoro::Task<void> OnbSignInStep::startSignIn() {
    m_inFlightError.clear();
    m_awaitingResult = true;
    // Takes the old error off the card before the new attempt begins.
    follow();
    // The page may be gone by the time the sign-in ends; members are touched only after this has
    // been checked.
    QPointer<OnbSignInStep> self(this);
    auto signIn = m_account.signIn();
    const auto failure = co_await signIn;
    // Without a failure there is nothing to do here: the flag stays set for follow() to use when
    // the signed-in state arrives.
    if (!self || !failure)
        co_return;
    m_awaitingResult = false;
    // Cancelling is the user's own choice, so it ends the wait without an error message.
    if (!failure->isUserCancelled())
        m_inFlightError = failure->message();
    follow();
}

// Redraws the card from the account's state and moves on after a sign-in that this page started.
// The profile is read only in the signed-in branch.
void OnbSignInStep::follow() {
    const AuthState& state = m_account.state();
    const bool signedIn = state.isSignedIn();
    const bool signingIn = state.kind() == AuthState::Kind::signingIn;
    if (signedIn) {
        m_title->setText(QStringLiteral("Signed in as ") + state.profile()->email);
        // The offline state can count as signed in too; it then gets its own line but the same
        // Continue button.
        m_subtitle->setText(state.kind() == AuthState::Kind::offline
                                ? QStringLiteral("Couldn't reach Murvane right now.")
                                : QStringLiteral("You're all set — moving on…"));
    } else if (signingIn) {
        m_title->setText(QStringLiteral("Opening sign-in…"));
        m_subtitle->setText(QStringLiteral("Complete sign-in in the browser that just opened. "
                                           "We'll bring you back here automatically."));
    } else {
        m_title->setText(state.kind() == AuthState::Kind::unknown
                             ? QStringLiteral("Opening sign-in…")
                             : QStringLiteral("Continue with Murvane"));
        m_subtitle->setText(signedOutSubtitle);
    }
    m_signIn->setVisible(!signedIn && !signingIn);
    m_inFlight->setVisible(signingIn);
    m_continue->setVisible(signedIn);
    m_error->setText(m_inFlightError);
    m_error->setVisible(!m_inFlightError.isEmpty());

    // True only at the change from signed out to signed in. After a click on the sign-in button
    // the first signed-in state advances the page; a further state change finds m_wasSignedIn set
    // and does nothing.
    const bool becameSignedIn = signedIn && !m_wasSignedIn;
    m_wasSignedIn = signedIn;
    // A sign-in that was not started here only brings up Continue, so the page does not move on
    // unasked.
    if (becameSignedIn && m_awaitingResult) {
        // Cleared before advancing, so a follow() set off by that call cannot advance a second
        // time.
        m_awaitingResult = false;
        m_coordinator.advance();
    }
}
