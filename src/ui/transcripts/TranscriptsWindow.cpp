/*
 * Keeps the main window's page stack and dialogs in step with a TranscriptsViewState. User actions
 * and the coordinator's navigation counters only change that state; its signals come back to
 * updateLayers, showDeleteDialog and showNotice, which build or drop the widgets to match. The
 * home is built once and stays, while the other pages and the two tracked dialogs sit in
 * QPointers, where null means not open. The state has to exist before the home, which is handed a
 * reference to it.
 */
#include "ui/transcripts/TranscriptsWindow.h"

#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/WindowContext.h"
#include "delivery/AppIconCache.h"
#include "platform/FileRevealer.h"
#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/kit/AlertText.h"
#include "ui/kit/FileDialogFolders.h"
#include "ui/transcripts/TranscriptDetailView.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedLayout>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int fadeMilliseconds = 160;

// The importable files by extension, any case.
QString audioFilter() {
    QStringList extensions = RecordingsStore::supportedExtensions().values();
    // Sorted so that the filter text does not depend on the order in which the collection gives
    // its values: wav and mp3 become "*.mp3 *.wav".
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(QLatin1Char(' '));
}

// Takes a page out of the stack; it goes once the current event is done, so its own back
// button may close it.
void discard(QStackedLayout* layers, QPointer<QWidget>& page) {
    // Removing the current page makes the layout pick another one by itself, so updateLayers notes
    // the old top before this and sets the new top after it. The layout gives up the page without
    // hiding or deleting it, hence the next two steps.
    layers->removeWidget(page);
    page->hide();
    page->deleteLater();
    // Cleared at once because the deletion comes later: updateLayers takes a filled slot for an
    // open page and would not build a new one.
    page = nullptr;
}

} // namespace

TranscriptsWindow::TranscriptsWindow(const WindowContext& context, Callbacks callbacks,
                                     TranscriptsPages pages, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_callbacks(std::move(callbacks))
    , m_pages(std::move(pages)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Murvane"));
    setObjectName(QStringLiteral("mrv.window.transcripts"));
    setAccessibleName(objectName());
    resize(900, 640);
    setMinimumSize(760, 500);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    palette.setColor(QPalette::WindowText, MRVDesign::ink);
    setPalette(palette);
    setAutoFillBackground(true);

    AppCoordinator& coordinator = context.coordinator;
    // Only this callback has a fallback. openSettings and manageFormats are called as they are, so
    // the creator must set both.
    std::function<void(const QUrl&)> openUrl = m_callbacks.openUrl;
    if (!openUrl)
        openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // A child of the window, so it is destroyed with it. The counters' present values go in as the
    // baseline that later changes are compared with.
    m_state = new TranscriptsViewState(
        {
            .store = context.recordings,
            .retryStored =
                [&coordinator](StoredRecording recording) {
                    return coordinator.retryStored(std::move(recording));
                },
            .importFile =
                [&coordinator](QString path) { return coordinator.importFile(std::move(path)); },
            .openUrl = openUrl,
            .showItem = FileRevealer::showItem,
        },
        context.settings.preferredLanguage(), coordinator.statsNavRequest(),
        coordinator.formatHistoryNavRequest(), this);
    // Connected now: the tray builds the window and raises a counter in the same turn.
    connect(&coordinator, &AppCoordinator::statsNavRequestChanged, m_state, [this, &coordinator] {
        m_state->statsNavRequestChanged(coordinator.statsNavRequest());
    });
    connect(&coordinator, &AppCoordinator::formatHistoryNavRequestChanged, m_state,
            [this, &coordinator] {
                m_state->formatHistoryNavRequestChanged(coordinator.formatHistoryNavRequest());
            });

    m_layers = new QStackedLayout(this);
    m_layers->setContentsMargins(0, 0, 0, 0);
    // The pages get closures over the state instead of the window's slots, so a click in the home
    // takes the same path as any other change: state, signal, updateLayers.
    m_home = m_pages.home(
        context, *m_state,
        {
            .open = [this](const StoredRecording& recording) { m_state->openDetail(recording); },
            .act = [this](const TranscriptRowAction& action,
                          const StoredRecording& recording) { m_state->handle(action, recording); },
            .importAudio = [this] { importAudioFile(); },
            .showStats = [this] { m_state->setShowingStats(true); },
            .showFormatHistory = [this] { m_state->setShowingFormatHistory(true); },
            .openSettings = [this] { m_callbacks.openSettings(); },
        });
    m_layers->addWidget(m_home);
    // Enabled while the home is on top; updateLayers turns it off under any other page.
    m_settingsShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this,
                                       [this] { m_callbacks.openSettings(); });

    // No first call of updateLayers is needed: the state starts with no page open, and the stack
    // makes the first widget added, the home, current.
    connect(m_state, &TranscriptsViewState::layersChanged, this, &TranscriptsWindow::updateLayers);
    connect(m_state, &TranscriptsViewState::pendingDeleteChanged, this,
            &TranscriptsWindow::showDeleteDialog);
    connect(m_state, &TranscriptsViewState::notice, this, &TranscriptsWindow::showNotice);

    // Centres the window in the area the desktop leaves free of panels. With a free area of 1920
    // by 1040 at the origin, the centre is (959, 519) and the 900 by 640 window goes to (510,
    // 200). Without a screen the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QWidget* TranscriptsWindow::topLayer() const {
    return m_layers->currentWidget();
}

void TranscriptsWindow::updateLayers() {
    // Both are taken before any page is dropped, since the page that closes may be the one on
    // show. A window not yet visible gives a null pixmap, which later means no fade.
    QWidget* before = topLayer();
    const QPixmap previous = isVisible() ? before->grab() : QPixmap();
    // Compares a slot with its flag and acts only where they differ. A page that stays open is
    // therefore left alone when another opens or closes, and repeated signals do no harm.
    const auto page = [this](QPointer<QWidget>& slot, bool open, auto build) {
        if (open && !slot) {
            slot = build();
            m_layers->addWidget(slot);
        } else if (!open && slot) {
            discard(m_layers, slot);
        }
    };
    // The flag is only whether there is a recording, so replacing one recording by another keeps
    // the same page; the page holds the state and can follow it from there.
    page(m_detail, m_state->activeDetail().has_value(), [this] {
        return new TranscriptDetailView(*m_state, m_context.appIcons,
                                        [this] { m_state->closeDetail(); });
    });
    page(m_stats, m_state->showingStats(),
         [this] { return m_pages.stats(m_context, [this] { m_state->setShowingStats(false); }); });
    page(m_formatHistory, m_state->showingFormatHistory(), [this] {
        return m_pages.formatHistory(
            m_context, [this] { m_callbacks.manageFormats(); },
            [this] { m_state->setShowingFormatHistory(false); });
    });
    QWidget* top = m_home;
    switch (m_state->topLayer()) {
    case TranscriptsViewState::Layer::home:
        break;
    case TranscriptsViewState::Layer::detail:
        top = m_detail;
        break;
    case TranscriptsViewState::Layer::stats:
        top = m_stats;
        break;
    case TranscriptsViewState::Layer::formatHistory:
        top = m_formatHistory;
        break;
    }
    // Needed even after a page was just added, because adding to a stack that already has a
    // current widget leaves the new one hidden.
    m_layers->setCurrentWidget(top);
    m_settingsShortcut->setEnabled(top == m_home);
    // The old top may already be waiting for deletion, but only its address is compared. Closing
    // the detail page underneath the statistics leaves the top unchanged and so does not fade.
    if (top != before && !previous.isNull())
        fadeFrom(previous);
}

// Lays a picture of the old page over the new one and fades the picture out. The new page is
// already live below it, so neither page is animated itself.
void TranscriptsWindow::fadeFrom(const QPixmap& previous) {
    auto* cover = new QLabel(this);
    // Clicks go through to the new page during the fade.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setPixmap(previous);
    // The cover is not in the layout, so it has to be sized by hand.
    cover->setGeometry(rect());
    auto* opacity = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(opacity);
    cover->show();
    cover->raise();
    auto* fade = new QPropertyAnimation(opacity, "opacity", cover);
    fade->setDuration(fadeMilliseconds);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The effect and the animation are children of the cover and go with it.
    connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start();
}

// Runs whenever the pending recording changes, in both directions: none pending closes an open
// dialog, one pending opens a dialog unless one is already up.
void TranscriptsWindow::showDeleteDialog() {
    const std::optional<StoredRecording>& pending = m_state->pendingDelete();
    if (!pending) {
        if (m_deleteDialog)
            m_deleteDialog->close();
        return;
    }
    if (m_deleteDialog)
        return;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    AlertText::apply(*box, QStringLiteral("Delete this recording?"),
                     TranscriptsViewState::deleteWarningMessage(*pending));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both land on Cancel, so deleting takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Emitted however the dialog ends, including the close() above. Anything but a click on Delete
    // counts as a cancel, so the state always gets an answer.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (box->clickedButton() == remove)
            m_state->performPendingDelete();
        else
            m_state->cancelPendingDelete();
    });
    m_deleteDialog = box;
    box->open();
}

void TranscriptsWindow::importAudioFile() {
    // A second request brings the open dialog forward; it must not call beginImport again.
    if (m_importDialog) {
        m_importDialog->raise();
        return;
    }
    // Has to be paired with finishImport, which the finished handler below calls for both
    // accepting and cancelling.
    m_state->beginImport();
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose an audio file to transcribe."));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the other properties, as Qt asks for this option.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Transcribe"));
    dialog->setNameFilter(audioFilter());
    dialog->setDirectory(FileDialogFolders::existingOrHome(QStandardPaths::HomeLocation));
    FileDialogFolders::showColumnsWhole(*dialog);
    // The result is checked first because a cancelled dialog can still report a selection.
    // Deletion on close is deferred, so the dialog can still be asked here.
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        m_state->finishImport(result == QDialog::Accepted && !files.isEmpty()
                                  ? std::optional(files.first())
                                  : std::nullopt);
    });
    m_importDialog = dialog;
    dialog->open();
}

void TranscriptsWindow::showNotice(const QString& message) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Without this, a message that holds something like a tag, such as a file named "a<b>.wav",
    // could be rendered as rich text.
    box->setTextFormat(Qt::PlainText);
    box->open();
}
