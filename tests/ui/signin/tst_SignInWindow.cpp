/*
 * Drives the sign-in window as a user would: tests open a controller on the account of a fresh
 * test bed, click buttons found by object name and read the labels that result. A sign-in starts
 * with a click, comes back as a link given to the deep link handler, changes the account's state,
 * and from there reaches the card and the completion callback, whose calls are counted. The link
 * has to carry the state value of the latest attempt, so the click must come before the link is
 * built.
 */
#include "account/DeepLinkHandler.h"
#include "account/KeychainStore.h"
#include "fakes/AccountTestBed.h"
#include "ui/FontLoader.h"
#include "ui/signin/KeyableBorderlessWindow.h"
#include "ui/signin/SignInWindowContent.h"
#include "ui/signin/SignInWindowController.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

// The sign-in window over a real account service (fake service on loopback, test keyring).
class TestSignInWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountTestBed> m_bed;
    std::unique_ptr<SignInWindowController> m_controller;
    // Number of times the controller has reported completion; tests compare the exact count, so a
    // second report would be noticed as well as a missing one.
    int m_done = 0;

    SignInWindowController& open() {
        m_controller =
            std::make_unique<SignInWindowController>(m_bed->account, [this] { ++m_done; });
        m_controller->show();
        return *m_controller;
    }
    // Gives null unless a descendant has both this name and this type, so the names used in the
    // tests must match those the window sets.
    template <typename T> T* find(const char* name) const {
        return m_controller->window()->findChild<T*>(QString::fromLatin1(name));
    }
    QString headline() const { return find<QLabel>("mrv.signIn.headline")->text(); }
    QString subtitle() const { return find<QLabel>("mrv.signIn.subtitle")->text(); }
    // Asks whether the widget would be visible if the window were, so the answer depends on the
    // card's own show and hide decisions and not on the state of the desktop.
    bool shows(const char* name) const {
        return find<QWidget>(name)->isVisibleTo(m_controller->window());
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // Kept in the test's home folder for a look; not compared.
    void screenshot(const QString& name) const {
        QDir().mkpath(QDir::homePath());
        QCoreApplication::sendPostedEvents(); // pending layout requests
        // A failed QVERIFY returns from this helper only: the test is marked as failed, but its
        // remaining steps still run.
        QVERIFY(m_controller->window()->grab().save(
            QDir::home().filePath(name + QStringLiteral(".png"))));
    }

private slots:
    void initTestCase() { FontLoader::registerBundledFonts(); }

    void init() {
        m_bed = std::make_unique<AccountTestBed>();
        QVERIFY(m_bed->started());
        m_bed->fake.setMe({{QStringLiteral("_id"), QStringLiteral("u1")},
                           {QStringLiteral("name"), QStringLiteral("Ada")},
                           {QStringLiteral("email"), QStringLiteral("ada@example.com")}});
        m_done = 0;
    }

    // The controller goes first because it was built on the account that the bed owns.
    void cleanup() {
        m_controller.reset();
        m_bed.reset();
    }

    void fixedCentredFramelessWindow() {
        QWidget* window = open().window();
        QCOMPARE(window->size(), QSize(520, 480));
        QCOMPARE(window->minimumSize(), QSize(520, 480));
        QCOMPARE(window->maximumSize(), QSize(520, 480));
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->objectName(), QStringLiteral("mrv.window.signIn"));
        QCOMPARE(window->geometry().center(), window->screen()->availableGeometry().center());
        QCOMPARE(find<QPushButton>("mrv.signIn.minimize")->toolTip(), QStringLiteral("Minimize"));
    }

    // The rows sit on both sides of each limit. With a window 520 wide, y = 43 still drags and y =
    // 44 does not, so the strip is 44 high; x = 459 drags and x = 460 does not, so the button zone
    // is the rightmost 60.
    void dragStrip_data() {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("drags");
        QTest::newRow("top left") << QPoint(0, 0) << true;
        QTest::newRow("strip, left of the button zone") << QPoint(459, 43) << true;
        QTest::newRow("below the strip") << QPoint(100, 44) << false;
        QTest::newRow("button zone") << QPoint(460, 10) << false;
        QTest::newRow("minimise button") << QPoint(500, 27) << false;
    }

    void dragStrip() {
        QFETCH(QPoint, position);
        QFETCH(bool, drags);
        QCOMPARE(KeyableBorderlessWindow::startsDrag(position, QSize(520, 480)), drags);
    }

    // Signed out, signing in, cancelled, failed, then signed in through the callback: the
    // card follows each state and closes itself (onDone) once signed in.
    void followsEveryState() {
        open();
        QCOMPARE(headline(), QStringLiteral("Welcome back"));
        QCOMPARE(subtitle(),
                 QStringLiteral(
                     "Sign in to your Murvane account to keep using the app on this computer."));
        QVERIFY(shows("mrv.signIn.signInButton"));
        QVERIFY(!shows("mrv.signIn.inFlight"));
        QVERIFY(!shows("mrv.signIn.continue"));
        screenshot(QStringLiteral("signin-signed-out"));

        click("mrv.signIn.signInButton");
        QCOMPARE(headline(), QStringLiteral("Opening sign-in…"));
        QVERIFY(shows("mrv.signIn.inFlight"));
        QVERIFY(!shows("mrv.signIn.signInButton"));
        screenshot(QStringLiteral("signin-signing-in"));

        click("mrv.signIn.cancel"); // cancelled: no message
        // Cancelling may need the event loop to finish, hence the retrying compare; the "Opening
        // sign-in…" headline above is expected as soon as the click returns.
        QTRY_COMPARE(headline(), QStringLiteral("Welcome back"));
        QVERIFY(shows("mrv.signIn.signInButton"));
        QCOMPARE(m_controller->content()->inFlightError(), QString());
        QVERIFY(!shows("mrv.signIn.error"));

        m_bed->browserWorks = false;
        click("mrv.signIn.signInButton");
        // A browser that cannot be opened is reported within the click itself, so there is nothing
        // to wait for.
        QCOMPARE(m_controller->content()->inFlightError(),
                 QStringLiteral("Couldn't open the sign-in window."));
        QVERIFY(shows("mrv.signIn.error"));
        screenshot(QStringLiteral("signin-error"));

        m_bed->browserWorks = true;
        click("mrv.signIn.signInButton"); // a new attempt clears the message
        QVERIFY(!shows("mrv.signIn.error"));
        // Read after the second click, because each attempt is answered with its own state value
        // and the link below must return the current one.
        const QString state = m_bed->lastLoginState();
        QVERIFY(DeepLinkHandler::handle(
            QStringLiteral("mrv-desktop://auth?token=access-0&state=") + state, m_bed->account));
        QTRY_COMPARE(m_done, 1);
        QCOMPARE(headline(), QStringLiteral("Welcome back, Ada"));
        QCOMPARE(subtitle(), QStringLiteral("You're all set."));
        QVERIFY(shows("mrv.signIn.continue"));
        screenshot(QStringLiteral("signin-signed-in"));

        // Signing out brings the first card back but is no completion, so the count stays at 1.
        m_bed->account.signOut(SignOutReason::userInitiated);
        QCOMPARE(headline(), QStringLiteral("Welcome back"));
        QCOMPARE(m_done, 1);
    }

    // Opened while already signed in (here offline, with a nameless profile): it greets by
    // e-mail address and waits for Continue.
    void alreadySignedInWaitsForContinue() {
        // The keychain setters give a value that tests false on success, hence the negation. Token
        // and profile must both be stored before validateOnLaunch runs, as they are all the
        // account has to go on once the service is stopped.
        QVERIFY(
            !KeychainStore::setKey(QStringLiteral("access-0"), KeychainStore::accessTokenAccount));
        UserProfile cached;
        cached.id = QStringLiteral("u1");
        cached.email = QStringLiteral("ada@example.com");
        QVERIFY(!KeychainStore::setBlob(cached.toJson(), KeychainStore::cachedProfileAccount));
        // With the service gone the token cannot be confirmed, so the account ends up offline with
        // the stored profile. That profile has no name, which is why the greeting uses the e-mail
        // address.
        m_bed->fake.stop();
        QCoro::waitFor(m_bed->account.validateOnLaunch());
        QCOMPARE(m_bed->account.state().kind(), AuthState::Kind::offline);

        open();
        QCOMPARE(headline(), QStringLiteral("Welcome back, ada@example.com"));
        QVERIFY(shows("mrv.signIn.continue"));
        QCoreApplication::processEvents(); // nothing queued finishes it either
        QCOMPARE(m_done, 0);
        click("mrv.signIn.continue");
        QCOMPARE(m_done, 1);
    }

    // A profile name holding markup and a local image is shown as written: the image file is
    // never opened and every label of the card is plain text.
    void profileMarkupShowsAsWritten() {
        const QString image = QDir::home().filePath(QStringLiteral("probe.png"));
        QDir().mkpath(QDir::homePath());
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(image));
        // Read as rich text, this name would load the image, turn "&amp;" into "&" and drop the
        // tags, so the headline has to keep every character.
        const QString name =
            QStringLiteral("<img src=\"%1\"><b>Ada</b> &amp; <a href=\"x\">co</a>").arg(image);
        m_bed->fake.setMe({{QStringLiteral("_id"), QStringLiteral("u1")},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("email"), QStringLiteral("ada@example.com")}});

        // Non-blocking, so the read below returns at once when no event is queued. The watch is
        // set after the image has been saved: it needs an existing file, and the save would
        // otherwise count as an open.
        const int watcher = inotify_init1(IN_NONBLOCK);
        QVERIFY(watcher >= 0);
        QVERIFY(inotify_add_watch(watcher, QFile::encodeName(image).constData(),
                                  IN_OPEN | IN_ACCESS) >= 0);
        open();
        click("mrv.signIn.signInButton");
        QVERIFY(DeepLinkHandler::handle(QStringLiteral("mrv-desktop://auth?token=access-0&state=") +
                                            m_bed->lastLoginState(),
                                        m_bed->account));
        QTRY_COMPARE(m_done, 1);
        QCOMPARE(headline(), QStringLiteral("Welcome back, ") + name);
        m_controller->window()->grab(); // lays out and paints every label
        char events[4096];
        // The leading colons are needed because the new variable hides the function of the same
        // name. With an empty queue the call gives -1; an open or a read of the image would give a
        // positive byte count.
        const ssize_t read = ::read(watcher, events, sizeof events);
        ::close(watcher);
        QCOMPARE(read, ssize_t(-1)); // nothing happened to the image file
        // Hidden labels are included too. Empty ones are skipped, as they hold no text that could
        // be taken for markup.
        for (const QLabel* label : m_controller->window()->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        }
    }
};

QTEST_MAIN(TestSignInWindow)
#include "tst_SignInWindow.moc"
