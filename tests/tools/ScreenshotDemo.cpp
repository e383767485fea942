/*
 * Gives a screenshot tool a fixed environment, then turns its widgets into checked pictures. The
 * constructor sets the environment, start() reads the options, and the save calls render, audit
 * and write one state after another. Failures don't stop the run: they set m_failed, which nothing
 * clears, so later states are still handled and exitCode() reports the sum at the end.
 */
#include "ScreenshotDemo.h"

#include "TextAudit.h"
#include "ui/FontLoader.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLayout>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

const QDateTime ScreenshotDemo::fixedNow(QDate(2026, 3, 3), QTime(14, 5), QTimeZone::utc());

ScreenshotDemo::ScreenshotDemo()
    : m_home(std::make_unique<QTemporaryDir>()) {
    // These must be in place before QApplication, which takes its locale from the environment at
    // startup; tzset() makes the C library read the new zone.
    qputenv("TZ", "UTC");
    tzset();
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    const QByteArray home = m_home->path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

ScreenshotDemo::~ScreenshotDemo() = default;

void ScreenshotDemo::start(QApplication& app) {
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"), QStringLiteral("Write each state as <folder>/<state>.png."),
        QStringLiteral("folder"));
    const QCommandLineOption audit(
        QStringLiteral("audit"),
        QStringLiteral("Render each state and check its texts, without writing pictures."));
    parser.addOption(screenshots);
    parser.addOption(audit);
    parser.process(app);
    m_folder = parser.value(screenshots);
    m_auditOnly = parser.isSet(audit);
    // A folder that cannot be created only marks the run as failed: m_folder stays set, so
    // writing() is still true and the states are rendered and checked.
    if (!m_folder.isEmpty() && !QDir().mkpath(m_folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(m_folder));
        m_failed = true;
    }
    FontLoader::registerBundledFonts();
}

QString ScreenshotDemo::home() const {
    return m_home->path();
}

void ScreenshotDemo::save(QWidget& widget, const QString& state, const QStringList& mayElide) {
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    // Without either option the widget is only polished and laid out, ready to be shown.
    if (!writing())
        return;
    // Rendering lays out what a widget never shown has not laid out yet: the check measures
    // what the picture shows.
    const QPixmap picture = widget.grab();
    check(widget, state, mayElide);
    saveImage(picture, state);
}

void ScreenshotDemo::check(const QWidget& widget, const QString& state,
                           const QStringList& mayElide) {
    if (!writing())
        return;
    // The first findings of a state tell what is wrong; a long list adds only its length.
    constexpr qsizetype shown = 20;
    const QList<TextAudit::Finding> findings = TextAudit::run(widget, mayElide);
    // With 23 findings this prints 20 and the line after the loop says "and 3 more".
    for (qsizetype i = 0; i < std::min(shown, findings.size()); ++i)
        std::fprintf(stderr, "audit: %s: %s\n", qPrintable(state),
                     qPrintable(TextAudit::describe(findings[i])));
    if (findings.size() > shown)
        std::fprintf(stderr, "audit: %s: and %lld more\n", qPrintable(state),
                     static_cast<long long>(findings.size() - shown));
    if (!findings.isEmpty())
        m_failed = true;
}

void ScreenshotDemo::saveImage(const QPixmap& picture, const QString& state) {
    // Empty in a run with only --audit: the picture was needed for its layout, not as a file.
    if (m_folder.isEmpty())
        return;
    const QString path = QDir(m_folder).filePath(state + QStringLiteral(".png"));
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        m_failed = true;
    }
}

void ScreenshotDemo::saveScreen(QWidget& window, const QString& state,
                                const QStringList& mayElide) {
    if (!writing())
        return;
    // The picture is dropped; grab() is called for the layout it forces before the check measures.
    window.grab();
    check(window, state, mayElide);
    // TextAudit skips windows below its root, so each open dialog is audited here as a root of its
    // own, under the same state name.
    for (QWidget* dialog : window.findChildren<QWidget*>()) {
        if (dialog->isWindow() && dialog->isVisible()) {
            dialog->grab();
            check(*dialog, state, mayElide);
        }
    }
    if (m_folder.isEmpty())
        return;
    const QRect area = window.frameGeometry();
    QScreen* screen = window.screen();
    // Without a screen the null pixmap makes save() fail, so the state is reported as not written.
    saveImage(screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                     : QPixmap(),
              state);
}
