#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QApplication;
class QPixmap;
class QWidget;

// What every screenshot tool shares: `<tool> --screenshots DIR` renders its named fixture
// states, writes DIR/<state>.png for each and exits 0 (1 when a file could not be written);
// without the option it only shows them. A tool runs on whatever X display it is given, in
// the zone UTC and the locale en_US, with a home folder of its own that is removed at exit.
class ScreenshotDemo {
public:
    // The clock every fixture reads: Tuesday, 3 March 2026, 14:05 UTC.
    static const QDateTime fixedNow;

    // Sets up zone, locale and home folder; call first thing in main(), before QApplication.
    ScreenshotDemo();
    ~ScreenshotDemo();
    ScreenshotDemo(const ScreenshotDemo&) = delete;
    ScreenshotDemo& operator=(const ScreenshotDemo&) = delete;

    // Reads the command line of the application (made after this) and registers the fonts.
    void start(QApplication& app);
    // Whether --screenshots was given.
    bool writing() const { return !m_folder.isEmpty(); }
    // The temporary home folder, for fixture data.
    QString home() const;

    // Lays the widget out, renders it and writes DIR/<state>.png when writing.
    void save(QWidget& widget, const QString& state);
    // Writes a picture made by the tool (several windows drawn into one) as DIR/<state>.png.
    void saveImage(const QPixmap& picture, const QString& state);
    // The exit code: 0 when every file was written.
    int exitCode() const { return m_failed ? 1 : 0; }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_folder;
    bool m_failed = false;
};
