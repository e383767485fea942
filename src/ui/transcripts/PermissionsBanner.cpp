/*
 * Keeps a list of rows in step with two remembered states, the microphone's status and whether
 * keys can be synthesized. Both coroutines end by storing fresh states and calling showRows, which
 * works out the wanted rows and rebuilds only when they differ from those on screen. A row's
 * button leads back into one of the public actions. The microphone and the key synthesizer are
 * held by reference and must outlive the banner.
 */
#include "ui/transcripts/PermissionsBanner.h"

#include "platform/KeySynthesizer.h"
#include "platform/X11Session.h"
#include "ui/MRVDesign.h"
#include "ui/transcripts/PermissionBannerRow.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

const QString PermissionsBanner::Texts::micNeededTitle = QStringLiteral("Microphone access needed");
const QString PermissionsBanner::Texts::micNeededBody =
    QStringLiteral("Murvane records audio only when you press your shortcut. We'll ask the system "
                   "for permission now.");
const QString PermissionsBanner::Texts::micNeededAction = QStringLiteral("Allow microphone");
const QString PermissionsBanner::Texts::micOffTitle = QStringLiteral("Microphone access is off");
const QString PermissionsBanner::Texts::micOffBody =
    QStringLiteral("Murvane can't record without microphone access. Connect a microphone and "
                   "turn it on in your sound settings.");
const QString PermissionsBanner::Texts::micOffAction = QStringLiteral("Open sound settings");
const QString PermissionsBanner::Texts::accessibilityTitle =
    QStringLiteral("Accessibility access is off");
const QString PermissionsBanner::Texts::accessibilityBody =
    QStringLiteral("Without Accessibility, transcripts land on your clipboard instead of being "
                   "pasted at the cursor. Pasting at the cursor needs an X11 session.");
const QString PermissionsBanner::Texts::accessibilityAction = QStringLiteral("Allow accessibility");
const QString PermissionsBanner::Texts::noSoundSettings =
    QStringLiteral("Couldn't open the sound settings. Connect a microphone and check that your "
                   "desktop's sound settings list it as an input.");

PermissionsBanner::PermissionsBanner(MicrophonePermission& microphone, KeySynthesizer& keys,
                                     std::function<bool()> openSoundSettings, QWidget* parent)
    : QWidget(parent)
    , m_microphone(microphone)
    , m_keys(keys)
    , m_openSoundSettings(std::move(openSoundSettings))
    , m_micStatus(microphone.status())
    , m_axTrusted(keys.isAvailable())
    , m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("mrv.transcripts.permissionsBanner"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    // The window is null when the focus leaves the application, and nothing is read then. The task
    // returned by reread is dropped, but QCoro tasks start at once and run on without their
    // handle.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window)
            reread();
    });
    showRows();
}

// Starts from the status already known and probes only when it is not notDetermined, so a mere
// change of focus never makes the first request.
QCoro::Task<> PermissionsBanner::reread() {
    if (m_reading)
        co_return;
    MicrophonePermission::Status status = m_microphone.status();
    // Probing counts as asking: only a microphone already asked for is probed again.
    if (status != MicrophonePermission::Status::notDetermined) {
        // Focus changes that arrive while a probe is pending return early instead of starting
        // another one.
        m_reading = true;
        // The banner may be destroyed while the coroutine is suspended. After each wait this
        // pointer is checked before any member is touched, the m_reading flag included.
        QPointer<PermissionsBanner> self(this);
        auto probe = m_microphone.request();
        status = co_await probe;
        if (!self)
            co_return;
        m_reading = false;
    }
    m_micStatus = status;
    m_axTrusted = m_keys.isAvailable();
    showRows();
}

// Unlike reread, this requests whatever the current status is, since the click is the user's
// consent to ask.
QCoro::Task<> PermissionsBanner::allowMicrophone() {
    QPointer<PermissionsBanner> self(this);
    auto request = m_microphone.request();
    const MicrophonePermission::Status status = co_await request;
    if (!self)
        co_return;
    m_micStatus = status;
    // The keys are read along with the microphone so that the rows shown next reflect one moment.
    m_axTrusted = m_keys.isAvailable();
    showRows();
}

// The callback must not be empty, as calling an empty std::function throws. Only its false result
// brings up a message.
void PermissionsBanner::openSoundSettings() {
    if (!m_openSoundSettings())
        tell(QStringLiteral("Microphone"), Texts::noSoundSettings);
}

void PermissionsBanner::explainAccessibility() {
    tell(QStringLiteral("Accessibility"), X11Session::unavailableMessage());
}

// Shows the message without blocking: open returns at once, and the box deletes itself when
// closed. Plain text keeps any markup in the message literal.
void PermissionsBanner::tell(const QString& title, const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Lists the rows for the current states, at most one for the microphone and then one for the keys.
// With notDetermined and no keys that makes two rows; once the microphone is authorized, the keys
// row alone is left.
void PermissionsBanner::showRows() {
    QList<PermissionBannerRow::Texts> wanted;
    switch (m_micStatus) {
    case MicrophonePermission::Status::authorized:
        break;
    case MicrophonePermission::Status::notDetermined:
        wanted << PermissionBannerRow::Texts{QStringLiteral("mic.fill"), MRVDesign::red,
                                             Texts::micNeededTitle, Texts::micNeededBody,
                                             Texts::micNeededAction};
        break;
    case MicrophonePermission::Status::denied:
        wanted << PermissionBannerRow::Texts{QStringLiteral("mic.slash.fill"), MRVDesign::red,
                                             Texts::micOffTitle, Texts::micOffBody,
                                             Texts::micOffAction};
        break;
    }
    if (!m_axTrusted)
        wanted << PermissionBannerRow::Texts{QStringLiteral("keyboard.badge.eye"), MRVDesign::peach,
                                             Texts::accessibilityTitle, Texts::accessibilityBody,
                                             Texts::accessibilityAction};
    // The three possible titles differ, so comparing them in order is enough to tell whether the
    // rows still fit. Leaving matching rows alone keeps their buttons alive across the many
    // readings that change nothing.
    bool same = wanted.size() == m_rows.size();
    for (qsizetype row = 0; same && row < wanted.size(); ++row)
        same = m_rows[row]->texts().title == wanted[row].title;
    if (!same)
        replaceRows(wanted);
    setVisible(!m_rows.isEmpty());
}

void PermissionsBanner::replaceRows(const QList<PermissionBannerRow::Texts>& wanted) {
    // A row may be going away from its own button's click.
    for (PermissionBannerRow* row : std::as_const(m_rows)) {
        // Deletion waits for the event loop, so the old row is hidden first; otherwise it would
        // show beside its replacements until then.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const PermissionBannerRow::Texts& texts : wanted) {
        // The action is chosen by the button's label, and a label not named here falls through to
        // the accessibility explanation. A new kind of row therefore needs its own branch.
        std::function<void()> action;
        if (texts.actionLabel == Texts::micNeededAction)
            action = [this] { allowMicrophone(); };
        else if (texts.actionLabel == Texts::micOffAction)
            action = [this] { openSoundSettings(); };
        else
            action = [this] { explainAccessibility(); };
        auto* row = new PermissionBannerRow(texts, std::move(action));
        // Adding the row to the layout also makes it a child of the banner, which then owns it.
        m_column->addWidget(row);
        m_rows << row;
    }
}
