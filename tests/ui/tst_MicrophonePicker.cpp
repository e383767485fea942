/*
 * Tests the microphone picker against an invented device list. The picker gets its devices from
 * lister(), which reads m_connected at each call, so a test plugs a device in or out by editing
 * that list. The outcome is read from the picker's combo box, its warning label and selection(),
 * where no value stands for the system default.
 */
#include "ui/MicrophonePicker.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using Microphone = MicrophoneCatalog::Microphone;

class TestMicrophonePicker : public QObject {
    Q_OBJECT

    QList<Microphone> m_connected;

    MicrophonePicker::Lister lister() {
        return [this] { return m_connected; };
    }
    static QComboBox* combo(MicrophonePicker& picker) { return picker.findChild<QComboBox*>(); }
    // isVisibleTo() asks whether the label would appear with the picker on screen, so the answer
    // does not depend on the picker being shown.
    static bool warns(MicrophonePicker& picker) {
        return picker.findChild<QLabel*>(QStringLiteral("mrv.microphonePicker.warning"))
            ->isVisibleTo(&picker);
    }
    static QStringList items(MicrophonePicker& picker) {
        QStringList texts;
        for (int i = 0; i < combo(picker)->count(); ++i)
            texts.append(combo(picker)->itemText(i));
        return texts;
    }

private slots:
    void init() { m_connected.clear(); }

    void labelsFollowTheDevices_data() {
        QTest::addColumn<QList<Microphone>>("mics");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("no device") << QList<Microphone>{} << QStringList{"System default"};
        // The default device is marked twice, in the first entry and by a suffix on its own. A
        // blank entry at index 1 puts the devices at index 2 and up; without devices it is absent.
        QTest::newRow("default marked")
            << QList<Microphone>{{"built-in", "Built-in Audio", false},
                                 {"usb", "USB Headset", true}}
            << QStringList{"System default — USB Headset", "", "Built-in Audio",
                           "USB Headset (system default)"};
        // Devices with the same name stay separate entries, as their ids differ.
        QTest::newRow("no default, same names")
            << QList<Microphone>{{"a", "Webcam", false}, {"b", "Webcam", false}}
            << QStringList{"System default", "", "Webcam", "Webcam"};
    }
    void labelsFollowTheDevices() {
        QFETCH(QList<Microphone>, mics);
        QFETCH(QStringList, texts);
        m_connected = mics;
        MicrophonePicker picker(nullptr, lister());
        picker.show();
        QCOMPARE(items(picker), texts);
        QCOMPARE(combo(picker)->currentIndex(), 0);
        QVERIFY(!warns(picker));
    }

    void choosingAnItemWritesTheSelection() {
        m_connected = {{"built-in", "Built-in Audio", true}, {"usb", "USB Headset", false}};
        MicrophonePicker picker(nullptr, lister());
        picker.show();
        QSignalSpy changed(&picker, &MicrophonePicker::selectionChanged);
        // Index 3 is the USB headset: 0 is the system default, 1 the blank entry, 2 the built-in
        // device.
        combo(picker)->setCurrentIndex(3);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the test emits it itself.
        emit combo(picker)->activated(3);
        QCOMPARE(picker.selection(), std::optional<QString>(QStringLiteral("usb")));
        combo(picker)->setCurrentIndex(0);
        emit combo(picker)->activated(0);
        QCOMPARE(picker.selection(), std::nullopt);
        QCOMPARE(changed.count(), 2);
    }

    void unpluggedChoiceStaysAndWarnsUntilBack() {
        const Microphone usb{"usb", "USB Headset", false};
        m_connected = {{"built-in", "Built-in Audio", true}, usb};
        MicrophonePicker picker(nullptr, lister());
        picker.setSelection(QStringLiteral("usb"));
        picker.show();
        QVERIFY(!warns(picker));
        QCOMPARE(combo(picker)->currentText(), QStringLiteral("USB Headset"));

        m_connected.removeLast();
        // Nothing tells the picker about the change; it has to notice by itself, hence the polling
        // with a limit of three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(warns(picker), 3000);
        QCOMPARE(picker.selection(), std::optional<QString>(QStringLiteral("usb")));
        // The missing device has no entry to show, so the combo box has no current item, while the
        // selection keeps the id for its return.
        QCOMPARE(combo(picker)->currentIndex(), -1);

        m_connected.append(usb);
        QTRY_VERIFY_WITH_TIMEOUT(!warns(picker), 3000);
        QCOMPARE(combo(picker)->currentText(), QStringLiteral("USB Headset"));
    }

    void systemDefaultNeverWarns() {
        MicrophonePicker picker(nullptr, lister());
        picker.setSelection(std::nullopt);
        picker.show();
        QVERIFY(!warns(picker));
        // No device is connected in this test, so any chosen id is missing. The warning is
        // expected at once, without waiting.
        picker.setSelection(QStringLiteral("gone"));
        QVERIFY(warns(picker));
    }
};

QTEST_MAIN(TestMicrophonePicker)
#include "tst_MicrophonePicker.moc"
