#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QApplication;
class QPixmap;
class QWidget;

// What every screenshot tool shares: `<tool> --screenshots DIR` renders its named fixture
// states, writes DIR/<state>.png for each and exits 0 (1 when a file could not be written or
// a state has a cut text); `<tool> --audit` renders the states and checks their texts without
// writing pictures; without either option it only shows them. Every state saved is checked
// with `TextAudit`: a text cut, or shortened with "…" where the state did not allow it, is
// reported on the standard error and fails the tool. A tool runs on whatever X display it is
// given, in the zone UTC and the locale en_US, with a home folder of its own that is removed
// at exit.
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
    // Whether the states are rendered and the tool then exits (--screenshots or --audit).
    bool writing() const { return !m_folder.isEmpty() || m_auditOnly; }
    // The temporary home folder, for fixture data.
    QString home() const;

    // Lays the widget out, checks its texts and writes DIR/<state>.png when writing. Texts
    // starting with one of `mayElide` may be shortened with "…" in this state.
    void save(QWidget& widget, const QString& state, const QStringList& mayElide = {});
    // Writes DIR/<state>.png from the screen itself over the window's area, so that dialogs and
    // sheets shown over the window are in the picture (needs a real X display), and checks the
    // texts of the window and of the dialogs it has open.
    void saveScreen(QWidget& window, const QString& state, const QStringList& mayElide = {});
    // Checks the texts of a widget drawn into a picture made by the tool (a popup), as save()
    // does.
    void check(const QWidget& widget, const QString& state, const QStringList& mayElide = {});
    // Writes a picture made by the tool (several windows drawn into one) as DIR/<state>.png.
    void saveImage(const QPixmap& picture, const QString& state);
    // The exit code: 0 when every file was written and no state had a cut text.
    int exitCode() const { return m_failed ? 1 : 0; }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_folder;
    bool m_auditOnly = false;
    bool m_failed = false;
};
