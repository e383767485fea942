/*
 * Shows the account's state as settings sections and rebuilds them whenever that state changes.
 * showState discards what it showed before and adds either the sign-in section or the profile, an
 * offline banner if needed, and the session section. The two coroutines call the account service:
 * startSignIn redraws around its wait through m_signingIn and m_signInError, while retry leaves
 * redrawing to the service's stateChanged signal.
 */
#include "ui/settings/AccountPane.h"

#include "account/AccountService.h"
#include "account/SignInFailure.h"
#include "app/WindowContext.h"
#include "ui/MRVDesign.h"
#include "ui/kit/MRVButton.h"
#include "ui/settings/AvatarInitials.h"
#include "ui/settings/OfflineBanner.h"
#include "ui/settings/SettingsRow.h"
#include "ui/settings/SettingsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

using MRVDesign::Weight;

namespace {

// The initials of the profile on a lavender tile, 40 × 40.
QWidget* avatarTile(const UserProfile& profile) {
    auto* tile = new QLabel;
    tile->setTextFormat(Qt::PlainText);
    tile->setText(AvatarInitials::of(profile.name, profile.email));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(40, 40);
    tile->setFont(MRVDesign::gabarito(13, Weight::heavy));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; }")
                            .arg(MRVDesign::lavender.name(), MRVDesign::ink.name()));
    return tile;
}

} // namespace

AccountPane::AccountPane(const WindowContext& context, QWidget* parent)
    : SettingsPane(QStringLiteral("Account"), QStringLiteral("Your Murvane account"), parent)
    , m_account(context.account) {
    // Fills the pane once by hand, since the signal reports only later changes.
    showState();
    connect(&m_account, &AccountService::stateChanged, this, &AccountPane::showState);
}

void AccountPane::showState() {
    for (QWidget* widget : std::as_const(m_shown)) {
        // Hidden at once because the deletion waits for the event loop; until then the old
        // sections would stand beside the new ones.
        widget->hide();
        widget->deleteLater(); // a button of it may be the sender
    }
    m_shown.clear();
    const AuthState& state = m_account.state();
    if (!state.isSignedIn()) {
        SettingsSection* section = addSection(QStringLiteral("Sign in"));
        auto* control = new QWidget;
        auto* row = new QHBoxLayout(control);
        row->setContentsMargins(0, 0, 0, 0);
        auto* button = new MRVButton(
            m_signingIn ? QStringLiteral("Signing in…") : QStringLiteral("Sign in"),
            [this] { startSignIn(); }, MRVButton::Style::dark);
        button->setObjectName(QStringLiteral("mrv.settings.signIn"));
        // Stays disabled until the running sign-in ends, so a second click cannot start another
        // one.
        button->setEnabled(!m_signingIn);
        row->addWidget(button);
        row->addStretch(1);
        // This row counts as the last one only when no error row follows it.
        section->addWidget(new SettingsRow(
            QStringLiteral("Murvane"),
            QStringLiteral(
                "Sign in to use cloud transcription, summaries, and sync your settings."),
            control, {.stacked = true, .last = m_signInError.isEmpty()}));
        if (!m_signInError.isEmpty())
            section->addWidget(
                new SettingsRow(QStringLiteral("Error"), m_signInError, nullptr, {.last = true}));
        m_shown.append(section);
        return;
    }
    // Reached only when signed in, and the profile is read without a check: a signed-in state must
    // carry one. The offline kind has to count as signed in too, or its banner below would not be
    // reached.
    const UserProfile& profile = *state.profile();
    SettingsSection* who = addSection(QStringLiteral("Signed in as"));
    who->addWidget(
        new SettingsRow(profile.name.isEmpty() ? QStringLiteral("Murvane user") : profile.name,
                        profile.email, avatarTile(profile), {.last = true}));
    m_shown.append(who);
    if (state.kind() == AuthState::Kind::offline) {
        auto* banner = new OfflineBanner(state.offlineReason(), [this] { retry(); });
        addToColumn(banner);
        m_shown.append(banner);
    }
    SettingsSection* session = addSection(QStringLiteral("Session"));
    // The sign-out handler holds the service alone and needs nothing from the pane.
    AccountService& account = m_account;
    auto* signOut = new MRVButton(
        QStringLiteral("Sign out"), [&account] { account.signOut(SignOutReason::userInitiated); },
        MRVButton::Style::danger);
    signOut->setObjectName(QStringLiteral("mrv.settings.signOut"));
    session->addWidget(new SettingsRow(
        QStringLiteral("Sign out"),
        QStringLiteral("Removes your token from this computer. Your local transcripts stay."),
        signOut, {.last = true}));
    m_shown.append(session);
}

QCoro::Task<void> AccountPane::startSignIn() {
    // The last error goes and the flag is set before the redraw, so the section shows the busy
    // button without an old message. A state change during the wait reads the same flag and keeps
    // the button busy.
    m_signInError.clear();
    m_signingIn = true;
    showState();
    // The pane can be destroyed while the coroutine waits. The result is therefore kept in a
    // local, and no member is touched until the pointer has been checked.
    QPointer<AccountPane> self(this);
    auto signIn = m_account.signIn();
    const std::optional<SignInFailure> failure = co_await signIn;
    if (!self)
        co_return;
    // A sign-in the user cancelled is no error to report; the pane just returns to its button.
    if (failure && !failure->isUserCancelled())
        m_signInError = failure->message();
    // Redrawn by hand because a failed sign-in need not change the account's state, and the button
    // would otherwise stay disabled.
    m_signingIn = false;
    showState();
}

QCoro::Task<void> AccountPane::retry() {
    if (m_retrying) // the check already running answers for this click too
        co_return;
    m_retrying = true;
    QPointer<AccountPane> self(this);
    auto validation = m_account.validateOnLaunch();
    co_await validation;
    // The flag is a member, so it is reset only if the pane still exists after the wait.
    if (self)
        m_retrying = false;
}
