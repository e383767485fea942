/*
 * Tests the ShortcutRecorder button with synthetic clicks and keys on top of a GlobalShortcuts
 * object and a preferences file in a temporary folder. A click starts recording and suspends the
 * global shortcuts; a full combination, Escape or Backspace ends it. init() makes a new folder for
 * each test, so a shortcut stored by one cannot reach the next.
 */
#include "app/GlobalShortcuts.h"
#include "core/UserDefaults.h"
#include "platform/X11HotkeyGrabber.h"
#include "ui/ShortcutRecorder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class TestShortcutRecorder : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath("prefs.ini"));
        m_shortcuts = std::make_unique<GlobalShortcuts>(m_grabber, *m_defaults);
    }

    void recordsTheNextCombinationAndStoresItAtOnce() {
        ShortcutRecorder recorder(HotkeyName::toggleRecording(), *m_shortcuts);
        recorder.show();
        // Nothing is stored yet, so this is the default combination.
        QCOMPARE(recorder.text(), QStringLiteral("Ctrl+."));

        QTest::mouseClick(&recorder, Qt::LeftButton);
        QVERIFY(recorder.isRecording());
        QVERIFY(m_shortcuts->isSuspended());
        QTest::keyClick(&recorder, Qt::Key_Control, Qt::ControlModifier); // modifiers alone
        QTest::keyClick(&recorder, Qt::Key_D); // plain typing is no shortcut
        QVERIFY(recorder.isRecording());
        QTest::keyClick(&recorder, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);

        QVERIFY(!recorder.isRecording());
        QVERIFY(!m_shortcuts->isSuspended());
        QCOMPARE(m_defaults->string("toggleRecording"), QStringLiteral("Ctrl+Shift+D"));
        QCOMPARE(recorder.text(), QStringLiteral("Ctrl+Shift+D"));
    }

    void escapeCancelsAndBackspaceRemoves() {
        ShortcutRecorder recorder(HotkeyName::toggleRecording(), *m_shortcuts);
        recorder.show();
        QTest::mouseClick(&recorder, Qt::LeftButton);
        QTest::keyClick(&recorder, Qt::Key_Escape);
        QVERIFY(!recorder.isRecording());
        // Escape stores nothing, so the default still applies.
        QVERIFY(!m_defaults->contains("toggleRecording"));
        QCOMPARE(recorder.text(), QStringLiteral("Ctrl+."));

        QTest::mouseClick(&recorder, Qt::LeftButton);
        QTest::keyClick(&recorder, Qt::Key_Backspace);
        // Removing is not the same as never setting: the button now shows its prompt and does not
        // fall back to Ctrl+. as it did after Escape.
        QCOMPARE(m_defaults->string("toggleRecording"), QString());
        QCOMPARE(recorder.text(), QStringLiteral("Record Shortcut"));
    }

    void showsAChangeMadeElsewhere() {
        ShortcutRecorder recorder(HotkeyName::startRecording(), *m_shortcuts);
        // This action has no default, so the button starts with the prompt.
        QCOMPARE(recorder.text(), QStringLiteral("Record Shortcut"));
        m_shortcuts->setShortcut(HotkeyName::startRecording(),
                                 QKeyCombination(Qt::AltModifier, Qt::Key_F2));
        // Compared at once: the recorder takes over the change during setShortcut(), even without
        // being shown.
        QCOMPARE(recorder.text(), QStringLiteral("Alt+F2"));
    }

private:
    X11HotkeyGrabber m_grabber; // offscreen: takes no key, which these tests do not need
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    // Declared after the grabber and the defaults it is built from, so it is destroyed before
    // them.
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
};

QTEST_MAIN(TestShortcutRecorder)
#include "tst_ShortcutRecorder.moc"
