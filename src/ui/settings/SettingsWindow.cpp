/*
 * Builds the settings window around a sidebar that stays and a panel whose single pane is
 * replaced. Clicks in the sidebar lead to selectTab, which discards the old pane, builds the new
 * one and refreshes the rows. Changes to format slots or vocabulary refresh the rows too, so the
 * badges follow edits made in the open pane. Separately, showing the window or changing the launch
 * setting passes the current value to the login item. The WindowContext is held by reference and
 * has to outlive the window.
 */
#include "ui/settings/SettingsWindow.h"

#include "app/AppSettings.h"
#include "app/WindowContext.h"
#include "core/BuildConfig.h"
#include "ui/MRVDesign.h"
#include "ui/MRVKeyboardIcon.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/AccountPane.h"
#include "ui/settings/FormatsPane.h"
#include "ui/settings/GeneralPane.h"
#include "ui/settings/LanguagesPane.h"
#include "ui/settings/PrivacyPane.h"
#include "ui/settings/RecordingPane.h"
#include "ui/settings/SettingsBadges.h"
#include "ui/settings/SettingsPane.h"
#include "ui/settings/ShortcutsPane.h"
#include "ui/settings/SidebarAccountChip.h"
#include "ui/settings/SidebarRow.h"
#include "ui/settings/VocabularyPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

using MRVDesign::Weight;

namespace {

// A plain QWidget child doesn't paint its palette's window colour unless autoFillBackground is
// set, so both steps are needed.
void fill(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QWidget* brandHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel;
    const qreal ratio = header->devicePixelRatioF();
    icon->setPixmap(MRVKeyboardIcon::pixmap(30, ratio));
    icon->setFixedSize(30, 30);
    row->addWidget(icon);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->addWidget(plainLabel(QStringLiteral("Murvane"), MRVDesign::gabarito(14, Weight::heavy),
                                MRVDesign::ink));
    QFont versionFont = MRVDesign::monospaced(9, Weight::semibold);
    versionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    QLabel* version =
        plainLabel(QStringLiteral("LINUX · v") + QString::fromLatin1(BuildConfig::version),
                   versionFont, MRVDesign::inkMute);
    version->setObjectName(QStringLiteral("mrv.settings.version"));
    lines->addWidget(version);
    row->addLayout(lines);
    row->addStretch(1);
    return header;
}

// The holder exists for its side margins of 12, which keep the rule off the sidebar's edges.
QWidget* insetRule() {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(new HairlineRule);
    return holder;
}

} // namespace

SettingsWindow::SettingsWindow(const WindowContext& context, SettingsTab tab, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_tab(tab) {
    setWindowTitle(QStringLiteral("Murvane — Settings"));
    setObjectName(QStringLiteral("mrv.window.settings"));
    setAccessibleName(QStringLiteral("mrv.window.settings"));
    // A title bar with a close button only: the window manager offers no minimise or
    // maximise for a window of a fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(contentSize);
    fill(this, MRVDesign::cream);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Fills m_rows, which selectTab below needs in order to mark the active row.
    layout->addWidget(buildSidebar());
    auto* divider = new QWidget;
    divider->setFixedWidth(1);
    fill(divider, MRVDesign::cream2);
    layout->addWidget(divider);
    auto* panel = new QWidget;
    fill(panel, MRVDesign::paper);
    m_panel = new QVBoxLayout(panel);
    m_panel->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel, 1);

    // Has to come after the sidebar and m_panel are built, since it adds the pane to m_panel and
    // updates the rows.
    selectTab(tab);
    AppSettings& settings = context.settings;
    // Reads the setting when the signal arrives, so the value passed on is the current one.
    connect(&settings, &AppSettings::launchAtLoginChanged, this,
            [this, &settings] { m_loginItem.applyLater(settings.launchAtLogin()); });
    connect(&context.settings, &AppSettings::formatSlotsChanged, this, &SettingsWindow::updateRows);
    connect(&context.settings, &AppSettings::customVocabularyChanged, this,
            &SettingsWindow::updateRows);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; only a show made by the program applies the setting.
    if (!event->spontaneous())
        m_loginItem.applyLater(m_context.settings.launchAtLogin());
}

QWidget* SettingsWindow::buildSidebar() {
    auto* sidebar = new QWidget;
    sidebar->setFixedWidth(240);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 14, 0, 14);
    column->setSpacing(0);
    column->addWidget(brandHeader());
    column->addWidget(insetRule());

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(12, 10, 12, 0);
    rows->setSpacing(2);
    for (SettingsTab tab : SettingsTabs::all) {
        // The account tab is reached through the chip in the footer, so it gets no row and no
        // entry in m_rows. While it is selected, updateRows leaves every row inactive.
        if (tab == SettingsTab::account)
            continue;
        // The tab is captured by value because the loop variable is gone by the time the row is
        // clicked.
        auto* row = new SidebarRow(tab, [this, tab] { selectTab(tab); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    column->addLayout(rows);
    column->addStretch(1);
    column->addWidget(insetRule());

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(12, 10, 12, 0);
    footer->addWidget(
        new SidebarAccountChip(m_context.account, [this] { selectTab(SettingsTab::account); }));
    column->addLayout(footer);
    return sidebar;
}

QWidget* SettingsWindow::buildPane(SettingsTab tab) {
    // Every tab that can be selected needs a case here, because selectTab uses the returned pane
    // at once. The new pane has no parent until selectTab adds it to the panel.
    switch (tab) {
    case SettingsTab::general:
        return new GeneralPane(m_context);
    case SettingsTab::recording:
        return new RecordingPane(m_context);
    case SettingsTab::shortcuts:
        return new ShortcutsPane(m_context);
    case SettingsTab::vocabulary:
        return new VocabularyPane(m_context);
    case SettingsTab::privacy:
        return new PrivacyPane(m_context, m_opener);
    case SettingsTab::account:
        return new AccountPane(m_context);
    case SettingsTab::formats:
        return new FormatsPane(m_context);
    case SettingsTab::languages:
        return new LanguagesPane(m_context);
    }
    return nullptr;
}

// Choosing the tab that is already open also rebuilds its pane, so state held only in the old
// pane's widgets is lost. A pointer obtained earlier from pane() must not be kept across this
// call.
void SettingsWindow::selectTab(SettingsTab tab) {
    m_tab = tab;
    if (m_pane) { // may hold the focus or be mid-event: leave it to the event loop
        // The old pane stays in the layout until it is deleted. Hiding it first means it takes no
        // room beside its replacement.
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_pane = buildPane(tab);
    m_pane->setObjectName(QStringLiteral("mrv.settings.pane.") + SettingsTabs::rawValue(tab));
    m_panel->addWidget(m_pane);
    // m_tab already holds the new tab here, so the highlight moves to the right row.
    updateRows();
}

// Recomputes both the highlight and the badge of each row, so it can serve tab changes and
// settings changes alike and can be repeated without harm.
void SettingsWindow::updateRows() {
    for (SidebarRow* row : m_rows) {
        row->setActive(row->tab() == m_tab);
        row->setBadge(SettingsBadges::badge(row->tab(), m_context.settings));
    }
}
