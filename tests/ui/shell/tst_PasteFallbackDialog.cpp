/*
 * Opens the paste fallback message box through its shared object and checks its wording, its
 * buttons and what follows an answer. A test starts the show task, waits until the box is visible,
 * clicks a button found by its text, and then waits for the task to end. PATH points at a
 * temporary folder, so a settings program is found through it only if the test has put a script
 * there. A script that runs leaves its own name in a marker file, which proves which program was
 * chosen.
 */
#include "ui/shell/PasteFallbackDialog.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString fallback = QStringLiteral("The transcript was copied to your clipboard.");

// Hidden windows are skipped, so a box that is closed but not yet deleted already counts as gone.
QMessageBox* box(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    }
    return nullptr;
}

QMessageBox* alert() {
    return box(QStringLiteral("mrv.window.pasteFallback"));
}

QPushButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == text)
            return qobject_cast<QPushButton*>(candidate);
    }
    return nullptr;
}

} // namespace

class TestPasteFallbackDialog : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_bin = std::make_unique<QTemporaryDir>();
        // Replaces the whole search path, so settings programs installed on the test machine
        // cannot change the result.
        qputenv("PATH", m_bin->path().toUtf8());
    }
    // Removes what a test leaves open, such as the note of the "none installed" row, so the next
    // test cannot find it by name.
    void cleanup() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            delete widget;
    }

    void theAlertExplainsAndWaitsForItsAnswer() {
        QCoro::Task<> shown = PasteFallbackDialog::shared().show(fallback);
        QTRY_VERIFY(alert());
        QMessageBox* box = alert();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->text(), QStringLiteral("Paste at cursor needs an X11 session"));
        QCOMPARE(box->informativeText(),
                 fallback + "\n\nChoose an X11 session when you log in (paste uses its XTEST "
                            "extension), then start Murvane again.");
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->defaultButton(), button(box, QStringLiteral("Open system settings")));
        // The box is already visible here, so an unfinished task shows that it waits for the
        // answer.
        QVERIFY(!shown.isReady());

        button(box, QStringLiteral("Later"))->click();
        QCoro::waitFor(std::move(shown));
        QTRY_VERIFY(!alert());
    }

    // The running desktop's settings program first, else any installed one, else the user is
    // told what to do.
    void openSystemSettings_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started"); // empty: none, the note says what to do
        // Both programs are present, so the desktop name has to decide, not the order of the list.
        QTest::newRow("the desktop's own")
            << "KDE" << QStringList{"gnome-control-center", "systemsettings"} << "systemsettings";
        QTest::newRow("another desktop's")
            << "Sway" << QStringList{"xfce4-settings-manager"} << "xfce4-settings-manager";
        QTest::newRow("none installed") << "ubuntu:GNOME" << QStringList{} << "";
    }
    void openSystemSettings() {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        const QString marker = m_bin->filePath("started");
        for (const QString& program : std::as_const(installed)) {
            QFile script(m_bin->filePath(program));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script needs only /bin/sh and the shell's built-in echo, so it still runs with
            // PATH reduced to this folder.
            script.write(
                QStringLiteral("#!/bin/sh\necho %1 > '%2'\n").arg(program, marker).toUtf8());
            // Closing writes out the buffered text; Linux can also refuse to run a file that is
            // still open for writing.
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }

        QCoro::Task<> shown = PasteFallbackDialog::shared().show(fallback);
        QTRY_VERIFY(alert());
        button(alert(), QStringLiteral("Open system settings"))->click();
        QCoro::waitFor(std::move(shown));

        if (started.isEmpty()) {
            // Looked up once, without retrying: the note has to be on screen by the time the task
            // ends.
            QMessageBox* note = box(QStringLiteral("mrv.window.pasteFallbackNoSettings"));
            QVERIFY(note);
            QCOMPARE(note->text(), QStringLiteral("No settings application was found. Log out, "
                                                  "choose an X11 session on the login screen, "
                                                  "then start Murvane again."));
            return;
        }
        // The script creates the file before it writes the name into it.
        const auto written = [&marker] {
            QFile file(marker);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        QTRY_COMPARE(written(), started.toUtf8());
    }

private:
    std::unique_ptr<QTemporaryDir> m_bin;
};

QTEST_MAIN(TestPasteFallbackDialog)
#include "tst_PasteFallbackDialog.moc"
