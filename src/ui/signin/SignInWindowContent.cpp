/*
 * Draws the sign-in card and keeps it in step with the account. The constructor builds every
 * control once, then follow() runs for the initial state and again on each stateChanged, changing
 * texts and showing or hiding controls rather than rebuilding them. Pressing sign in starts a
 * coroutine that reports only failures; success arrives through follow(), which runs the done
 * callback on the change to signed in. Because that callback may destroy this widget, code that
 * runs after it or after an await must not assume the widget still exists.
 */
#include "ui/signin/SignInWindowContent.h"

#include "account/AccountService.h"
#include "ui/MRVDesign.h"
#include "ui/MRVKeyboardIcon.h"
#include "ui/kit/ActivitySpinner.h"
#include "ui/kit/Blend.h"
#include "ui/kit/PlainLabel.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The card's side margins of 28 leave 324 pixels for its controls.
constexpr int cardWidth = 380;
// Shared by the main buttons and the progress row, so swapping one for another keeps the same
// height.
constexpr int controlHeight = 42;

// Formats a colour for a style sheet: white at 0.6 gives "rgba(255, 255, 255, 0.6)". The colour's
// own alpha is ignored; only the opacity argument counts.
QString rgba(const QColor& colour, qreal opacity = 1.0) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(opacity);
}

// A centred, wrapping label of the profile's name or the service's words, as plain text.
QLabel* makeLabel(const QString& text, double size, MRVDesign::Weight weight, const QColor& colour,
                  qreal opacity = 1.0) {
    QLabel* label = plainLabel(text, MRVDesign::gabarito(size, weight),
                               Blend::faded(colour, opacity), TextWrap::words);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* makePrimaryButton(const QString& text, const QColor& fill) {
    auto* button = new QPushButton(text);
    button->setFont(MRVDesign::gabarito(14, MRVDesign::Weight::heavy));
    button->setFixedHeight(controlHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 10px; padding: 0 22px; }")
            .arg(rgba(fill)));
    return button;
}

// The white card with its cream outline and soft shadow.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the 1-pixel outline on pixel centres, so it is not smeared
        // over two rows or cut at the edge: a 380-pixel card is outlined from 0.5 to 379.5. The
        // corners outside the path stay unpainted and let the pink ground through.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        painter.fillPath(shape, MRVDesign::paper);
        painter.setPen(QPen(MRVDesign::cream2, 1));
        painter.drawPath(shape);
    }
};

// Every visible window of the application goes to the background: the desktop's nearest
// equivalent of hiding the application.
void minimizeApplication() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden windows must be skipped, since showMinimized() would also make them visible.
        if (window->isVisible())
            window->showMinimized();
    }
}

} // namespace

// Seeding m_wasSignedIn from the present state keeps the first follow() from running onDone: a
// window opened while signed in sees true before and true now, so no change. The account is kept
// by reference and must outlive this widget.
SignInWindowContent::SignInWindowContent(AccountService& account, std::function<void()> onDone,
                                         QWidget* parent)
    : QWidget(parent)
    , m_account(account)
    , m_onDone(std::move(onDone))
    , m_wasSignedIn(account.state().isSignedIn()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(22);
    // This spacer and the one below the card share the spare height, holding brand and card near
    // the middle; the upper one asks for 12 pixels more.
    column->addSpacerItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addWidget(buildBrand(), 0, Qt::AlignHCenter);
    column->addWidget(buildCard(), 0, Qt::AlignHCenter);
    column->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_minimize = buildMinimizeButton();

    connect(&m_account, &AccountService::stateChanged, this, &SignInWindowContent::follow);
    // Must come after the card is built, because follow() uses its labels and buttons without null
    // checks. By then the layouts have given them parents, so making them visible does not open
    // them as separate windows.
    follow();
}

QWidget* SignInWindowContent::buildBrand() {
    auto* brand = new QWidget;
    auto* column = new QVBoxLayout(brand);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* icon = new QLabel;
    // The pixel ratio is read once, at construction; the icon is not drawn again for a different
    // screen later.
    icon->setPixmap(MRVKeyboardIcon::pixmap(56, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(
        makeLabel(QStringLiteral("Murvane"), 18, MRVDesign::Weight::heavy, MRVDesign::ink));
    column->addWidget(makeLabel(QStringLiteral("Sign in to keep going"), 13,
                                MRVDesign::Weight::regular, MRVDesign::inkSoft));
    return brand;
}

QWidget* SignInWindowContent::buildCard() {
    auto* card = new Card;
    card->setFixedWidth(cardWidth);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    // An opacity of 8 percent: 0.08 * 255 is 20.4, rounded to an alpha of 20.
    shadow->setColor(QColor(0, 0, 0, qRound(0.08 * 255)));
    shadow->setBlurRadius(22);
    shadow->setOffset(0, 12);
    card->setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 26, 28, 26);
    column->setSpacing(14);

    m_headline = makeLabel({}, 16, MRVDesign::Weight::heavy, MRVDesign::ink);
    m_headline->setObjectName(QStringLiteral("mrv.signIn.headline"));
    column->addWidget(m_headline);
    column->addSpacing(2);
    m_subtitle = makeLabel({}, 13, MRVDesign::Weight::regular, MRVDesign::inkMute);
    m_subtitle->setObjectName(QStringLiteral("mrv.signIn.subtitle"));
    column->addWidget(m_subtitle);
    column->addSpacing(4);

    m_signInButton = makePrimaryButton(QStringLiteral("↗  Sign in to Murvane"), MRVDesign::ink);
    m_signInButton->setObjectName(QStringLiteral("mrv.signIn.signInButton"));
    connect(m_signInButton, &QPushButton::clicked, this, [this] { startSignIn(); });
    column->addWidget(m_signInButton);

    m_inFlight = new QWidget;
    m_inFlight->setObjectName(QStringLiteral("mrv.signIn.inFlight"));
    m_inFlight->setFixedHeight(controlHeight);
    // A plain QWidget needs this attribute to be sure of painting a style sheet background.
    m_inFlight->setAttribute(Qt::WA_StyledBackground);
    // The dots in the object name are escaped, otherwise the selector would read them as class
    // separators and not match. Selecting by name keeps the background off the spinner and label
    // inside.
    m_inFlight->setStyleSheet(QStringLiteral("#mrv\\.signIn\\.inFlight { background: %1; "
                                             "border-radius: 10px; }")
                                  .arg(rgba(MRVDesign::ink, 0.6)));
    auto* inFlightRow = new QHBoxLayout(m_inFlight);
    inFlightRow->setContentsMargins(22, 0, 22, 0);
    inFlightRow->setSpacing(10);
    inFlightRow->addStretch();
    inFlightRow->addWidget(new ActivitySpinner);
    inFlightRow->addWidget(
        makeLabel(QStringLiteral("Signing in…"), 14, MRVDesign::Weight::heavy, Qt::white));
    inFlightRow->addStretch();
    column->addWidget(m_inFlight);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("mrv.signIn.cancel"));
    m_cancelButton->setFlat(true);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->setFont(MRVDesign::gabarito(12, MRVDesign::Weight::semibold));
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(rgba(MRVDesign::inkMute)));
    // Only asks the account to cancel. The card changes when stateChanged reaches follow(), and
    // startSignIn() drops the cancelled result without a message.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_account.cancelSignIn(); });
    column->addWidget(m_cancelButton, 0, Qt::AlignHCenter);

    m_continueButton = makePrimaryButton(QStringLiteral("Continue"), MRVDesign::positive);
    m_continueButton->setObjectName(QStringLiteral("mrv.signIn.continue"));
    // The way on for a window opened while already signed in, where follow() sees no change and so
    // does not call onDone.
    connect(m_continueButton, &QPushButton::clicked, this, [this] { m_onDone(); });
    column->addWidget(m_continueButton);

    m_error = makeLabel({}, 12, MRVDesign::Weight::semibold, MRVDesign::red);
    m_error->setObjectName(QStringLiteral("mrv.signIn.error"));
    m_error->setContentsMargins(6, 0, 6, 0);
    // A hidden label takes no room in the layout, so the card grows only when there is a message.
    m_error->hide();
    column->addWidget(m_error);

    column->addSpacing(6);
    column->addWidget(makeLabel(
        QStringLiteral("Sign-in is required for both online and on-device transcription."), 11,
        MRVDesign::Weight::regular, MRVDesign::inkMute, 0.85));
    return card;
}

// The button is a direct child outside any layout; resizeEvent() places it. Its radius of 13 is
// half of its 26-pixel side, which makes it a circle.
QWidget* SignInWindowContent::buildMinimizeButton() {
    auto* button = new QPushButton(QStringLiteral("−"), this);
    button->setObjectName(QStringLiteral("mrv.signIn.minimize"));
    button->setFixedSize(26, 26);
    button->setToolTip(QStringLiteral("Minimize"));
    button->setAccessibleName(QStringLiteral("Minimize"));
    button->setFont(MRVDesign::system(11, MRVDesign::Weight::bold));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 13px; }")
            .arg(rgba(MRVDesign::paper, 0.85), rgba(MRVDesign::inkSoft), rgba(MRVDesign::cream2)));
    connect(button, &QPushButton::clicked, this, &minimizeApplication);
    return button;
}

// The label itself is the store for the message, so clearing it in startSignIn() also clears what
// this returns.
QString SignInWindowContent::inFlightError() const {
    return m_error->text();
}

// Clears the old message, awaits the attempt and shows a new message only for a real failure.
// Success needs nothing here, as follow() reacts to the account's state. The click handler ignores
// the returned task; the coroutine carries on by itself.
QCoro::Task<void> SignInWindowContent::startSignIn() {
    m_error->clear();
    m_error->hide();
    // The widget can be destroyed while the attempt is pending, for example when onDone drops the
    // window. The guard turns null then, and it must be tested first after the await, before
    // m_error is touched.
    QPointer<SignInWindowContent> self(this);
    auto signIn = m_account.signIn();
    const std::optional<SignInFailure> failure = co_await signIn;
    if (!self || !failure || failure->isUserCancelled())
        co_return;
    m_error->setText(failure->message());
    m_error->show();
}

// Reads the whole state afresh and sets every text and visibility from it, so it can run
// repeatedly and in any order of states. States other than signed in and signing in get the
// sign-in prompt.
void SignInWindowContent::follow() {
    const AuthState& state = m_account.state();
    const bool signedIn = state.isSignedIn();
    const bool signingIn = state.kind() == AuthState::Kind::signingIn;
    if (signedIn) {
        // The profile is dereferenced only in the signed-in branch. An empty name falls back to
        // the email address.
        const UserProfile& profile = *state.profile();
        m_headline->setText(QStringLiteral("Welcome back, ") +
                            (profile.name.isEmpty() ? profile.email : profile.name));
        m_subtitle->setText(QStringLiteral("You're all set."));
    } else if (signingIn) {
        m_headline->setText(QStringLiteral("Opening sign-in…"));
        m_subtitle->setText(QStringLiteral("Complete sign-in in the browser that just opened."));
    } else {
        m_headline->setText(QStringLiteral("Welcome back"));
        m_subtitle->setText(QStringLiteral(
            "Sign in to your Murvane account to keep using the app on this computer."));
    }
    m_signInButton->setVisible(!signedIn && !signingIn);
    m_inFlight->setVisible(signingIn);
    m_cancelButton->setVisible(signingIn);
    m_continueButton->setVisible(signedIn);

    // Only the step from not signed in to signed in counts. Signed out, signing in, signed in
    // gives false, false, true and runs onDone once; a repeated signal while signed in gives
    // false. Signing out resets the flag, so a later sign-in counts again.
    const bool becameSignedIn = signedIn && !m_wasSignedIn;
    m_wasSignedIn = signedIn;
    if (becameSignedIn)
        m_onDone();
}

void SignInWindowContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the button 14 pixels from the top and right edges. At a width of 520 its left edge is
    // 520 - 14 - 26 = 480, inside the 60-pixel zone where KeyableBorderlessWindow starts no drag.
    // raise() keeps it above the brand and card.
    m_minimize->move(width() - 14 - m_minimize->width(), 14);
    m_minimize->raise();
}

void SignInWindowContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), MRVDesign::pink);
}
