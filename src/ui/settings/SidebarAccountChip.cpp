/*
 * Paints the account, or an invitation to sign in, as a tile with initials beside two lines of
 * text. Nothing about the account is stored here: each paint asks the account service again
 * through the three text helpers, so a change of state needs only a repaint. The service is held
 * by reference and must outlive the widget. Clicks are left to HoverButton, which gets the tap
 * callback.
 */
#include "ui/settings/SidebarAccountChip.h"

#include "account/AccountService.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/FocusRing.h"
#include "ui/settings/AvatarInitials.h"

#include <QFontMetricsF>
#include <QPainter>

using MRVDesign::Weight;

SidebarAccountChip::SidebarAccountChip(AccountService& account, std::function<void()> onTap,
                                       QWidget* parent)
    : HoverButton(std::move(onTap), parent)
    , m_account(account) {
    setObjectName(QStringLiteral("mrv.settings.accountChip"));
    setToolTip(QStringLiteral("Open Account"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // qOverload<>() picks the update() without arguments out of its overloads. Several changes
    // before the next paint end in one repaint with the latest state.
    connect(&m_account, &AccountService::stateChanged, this, qOverload<>(&QWidget::update));
}

QString SidebarAccountChip::initials() const {
    const auto& profile = m_account.state().profile();
    return profile ? AvatarInitials::of(profile->name, profile->email) : QStringLiteral("?");
}

QString SidebarAccountChip::primaryLine() const {
    const AuthState& state = m_account.state();
    // An account without a name is shown by its e-mail address.
    if (const auto& profile = state.profile())
        return profile->name.isEmpty() ? profile->email : profile->name;
    return state.kind() == AuthState::Kind::signingIn ? QStringLiteral("Signing in…")
                                                      : QStringLiteral("Sign in");
}

QString SidebarAccountChip::secondaryLine() const {
    const AuthState& state = m_account.state();
    if (const auto& profile = state.profile())
        return profile->email;
    return state.kind() == AuthState::Kind::signingIn ? QStringLiteral("Murvane")
                                                      : QStringLiteral("Tap to sign in to Murvane");
}

void SidebarAccountChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (hovering() || FocusRing::visible(*this)) {
        painter.setBrush(MRVDesign::cream2);
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
    }
    const bool signedIn = m_account.state().isSignedIn();
    // The tile is centred in the height: at 48 px its top is (48 - 28) / 2 = 10. QRectF::right()
    // is x plus width, so the tile ends at 38 and the text starts at 48.
    const QRectF avatar(10, (height() - 28) / 2.0, 28, 28);
    painter.setBrush(signedIn ? MRVDesign::lavender : MRVDesign::cream2);
    painter.drawRoundedRect(avatar, 8, 8);
    painter.setFont(MRVDesign::gabarito(11, Weight::heavy));
    // The shapes are filled without an outline, but text is drawn with the pen; this one also
    // serves the primary line.
    painter.setPen(MRVDesign::ink);
    painter.drawText(avatar, Qt::AlignCenter, initials());

    const double left = avatar.right() + 10;
    const double textWidth = width() - 10 - left;
    const QFont primaryFont = MRVDesign::gabarito(12, Weight::bold);
    const QFont secondaryFont = MRVDesign::gabarito(10, Weight::regular);
    const QFontMetricsF primary(primaryFont);
    const QFontMetricsF secondary(secondaryFont);
    // The two lines and the 1 px gap between them are centred as one block.
    const double top = (height() - primary.height() - 1 - secondary.height()) / 2;
    painter.setFont(primaryFont);
    painter.drawText(QRectF(left, top, textWidth, primary.height()), Qt::AlignLeft,
                     primary.elidedText(primaryLine(), Qt::ElideRight, textWidth));
    double x = left;
    const double secondTop = top + primary.height() + 1;
    if (m_account.state().kind() == AuthState::Kind::offline) {
        const double symbol = SymbolIcons::width(QStringLiteral("wifi.slash"), 9, Weight::regular);
        SymbolIcons::paint(painter, QPointF(x + symbol / 2, secondTop + secondary.height() / 2),
                           QStringLiteral("wifi.slash"), MRVDesign::inkMute, 9, Weight::regular);
        x += symbol + 4;
    }
    painter.setFont(secondaryFont);
    painter.setPen(MRVDesign::inkMute);
    // The offline symbol moves x to the right, so the width is taken from the fixed right edge,
    // which is 206 in a chip 216 px wide.
    painter.drawText(QRectF(x, secondTop, left + textWidth - x, secondary.height()), Qt::AlignLeft,
                     secondary.elidedText(secondaryLine(), Qt::ElideRight, left + textWidth - x));
}
