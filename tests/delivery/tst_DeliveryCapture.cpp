/*
 * Checks how the window in front of a real X session becomes a delivery destination, with an
 * identifier, a name and an icon in the cache. A helper program opens the target window, and the
 * snapshot is taken only once that window has the focus, because it describes whatever is in front
 * at that moment. A desktop entry that matches the window class supplies the details; without one
 * the class and the window's own icon are used. The icon is stored in the background, so the
 * checks retry until it is there.
 */
#include "delivery/AppIconCache.h"
#include "delivery/DeliveryCapture.h"
#include "platform/DesktopEntries.h"
#include "platform/FrontWindow.h"
#include "support/X11TestSession.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace X11TestSession;

namespace {

// The title is how the tests recognise the window when waiting for its focus. The class below is
// the one the helper's window has when no other is asked for.
const QString kTitle = QStringLiteral("Murvane capture target");
const QString kWindowClass = QStringLiteral("murvane_test_text_window");

// Returns the path it was given, so the call can stand inside the text of a desktop entry.
QString writeImage(const QString& path, QColor colour, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

} // namespace

class TestDeliveryCapture : public QObject {
    Q_OBJECT
private slots:
    // One window manager serves all the tests of the class, since windows have to be given the
    // focus.
    void initTestCase() {
        m_windowManager = std::make_unique<WindowManager>();
        QVERIFY(m_windowManager->isRunning());
    }
    void cleanupTestCase() { m_windowManager.reset(); }

    void theFrontWindowsDesktopEntryNamesTheApplicationAndGivesItsIcon() {
        QTemporaryDir folder;
        // The subfolder becomes part of the identifier: vendor/org.example.Writer.desktop gives
        // "vendor-org.example.Writer", with a dash for the slash and without the suffix.
        QVERIFY(QDir().mkpath(folder.filePath("applications/vendor")));
        QFile entry(folder.filePath("applications/vendor/org.example.Writer.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // StartupWMClass ties the entry to the helper's window. The second group has a Name of its
        // own, "New", which must not replace "Example Writer".
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Example Writer\n"
                                   "Icon=%1\nStartupWMClass=%2\n\n[Desktop Action new]\nName=New\n")
                        .arg(writeImage(folder.filePath("writer.png"), Qt::blue, 128), kWindowClass)
                        .toUtf8());
        // Closing flushes the entry to disk before the folder is read.
        entry.close();
        DesktopEntries entries({folder.filePath("applications")});
        AppIconCache icons(folder.filePath("icons"));
        // The cache does not make its folder; without this the icon could not be written.
        QVERIFY(QDir().mkpath(icons.rootPath()));

        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        QVERIFY(window.waitUntilFocused(kTitle));
        const auto destination =
            DeliveryCapture::snapshotFrontmost(FrontWindow::system(), entries, icons);
        QVERIFY(destination);
        QCOMPARE(destination->bundleID, QStringLiteral("vendor-org.example.Writer"));
        QCOMPARE(destination->appName, QStringLiteral("Example Writer"));
        // The delivery that follows does not wait for the icon file: it is written on the
        // file-write thread.
        const QString file = *icons.filePath(destination->bundleID);
        QTRY_VERIFY(QFile::exists(file));
        const QImage stored(file);
        QCOMPARE(stored.size(), QSize(64, 64));
        QCOMPARE(stored.pixelColor(32, 32), QColor(Qt::blue));
    }

    void withoutAnEntryTheWindowClassAndTheWindowIconServe() {
        QTemporaryDir folder;
        // This applications folder was not created, so no entry can match the window.
        DesktopEntries entries({folder.filePath("applications")});
        // The cache uses the temporary folder itself. Its file is named after the window class and
        // so does not collide with window.png.
        AppIconCache icons(folder.path());
        const QString icon = writeImage(folder.filePath("window.png"), Qt::green, 32);

        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                          {"--title", kTitle, "--icon", icon});
        QVERIFY(window.waitUntilFocused(kTitle));
        const auto destination =
            DeliveryCapture::snapshotFrontmost(FrontWindow::system(), entries, icons);
        QVERIFY(destination);
        QCOMPARE(*destination, (DeliveryDestination{kWindowClass, kWindowClass}));
        QTRY_VERIFY(icons.icon(kWindowClass));
        const auto stored = icons.icon(kWindowClass);
        // The window's icon is 32 pixels wide, with columns 0 to 31, so a green pixel at 32 exists
        // only if the icon was scaled up to 64.
        QCOMPARE(stored->pixelColor(32, 32), QColor(Qt::green));
    }

    void murvanesOwnWindowIsMurvane() {
        QRasterWindow own;
        own.setTitle(QStringLiteral("Murvane own window"));
        own.resize(200, 100);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        // The search prints one window id per line, and the first is taken below. With --sync the
        // activation returns only when the window is active, so the snapshot finds it in front.
        const QString id = xdotoolOutput({"search", "--name", "Murvane own window"});
        QVERIFY(xdotool({"windowactivate", "--sync", id.section('\n', 0, 0)}));
        const auto destination = DeliveryCapture::snapshotFrontmost();
        QVERIFY(destination);
        QCOMPARE(destination->bundleID, QStringLiteral("com.murvane.mac"));
    }

private:
    std::unique_ptr<WindowManager> m_windowManager;
};

QTEST_MAIN(TestDeliveryCapture)
#include "tst_DeliveryCapture.moc"
