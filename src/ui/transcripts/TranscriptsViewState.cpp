/*
 * Holds what the transcripts window has open: the layers over the home, the recording in detail, a
 * delete awaiting confirmation and a running import. Setters store the new state before they emit,
 * so a listener that reads back sees it. Row actions enter through handle, which acts at once,
 * asks for confirmation or starts a coroutine. Retry and import outlive the call that starts them,
 * so they check that this object still exists before touching it again. A change of user closes
 * the detail and drops the pending delete.
 */
#include "ui/transcripts/TranscriptsViewState.h"

#include "stores/RecordingsStore.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

const QString TranscriptsViewState::audioMissingMessage =
    QStringLiteral("The audio file of this recording is missing.");

TranscriptsViewState::TranscriptsViewState(Services services,
                                           std::optional<QString> preferredLanguage,
                                           int statsNavRequest, int formatHistoryNavRequest,
                                           QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_preferredLanguage(std::move(preferredLanguage))
    , m_statsNavRequest(statsNavRequest)
    , m_formatHistoryNavRequest(formatHistoryNavRequest) {
    connect(&m_services.store, &RecordingsStore::currentUserIDChanged, this,
            &TranscriptsViewState::userChanged);
}

// Several layers can be open at once and this order decides which one is on top. With both format
// history and statistics open, closing the first reveals the second.
TranscriptsViewState::Layer TranscriptsViewState::topLayer() const {
    if (m_showingFormatHistory)
        return Layer::formatHistory;
    if (m_showingStats)
        return Layer::stats;
    if (m_activeDetail)
        return Layer::detail;
    return Layer::home;
}

// Looks the recording up by id to get its current state, since the held copy dates from when the
// detail was opened. If the store no longer has it, the held copy is returned.
std::optional<StoredRecording> TranscriptsViewState::liveDetail() const {
    if (!m_activeDetail)
        return std::nullopt;
    for (const StoredRecording& recording : m_services.store.recordings())
        if (recording.id == m_activeDetail->id)
            return recording;
    return m_activeDetail;
}

// A finished recording shows the payload of its status, success or failure alike. One that is
// awaiting or processing shows fullText instead.
QString TranscriptsViewState::shownText(const StoredRecording& live, const QString& fullText) {
    switch (live.status.kind()) {
    case RecordingStatus::Case::succeeded:
    case RecordingStatus::Case::failed:
        return live.status.payload();
    case RecordingStatus::Case::awaiting:
    case RecordingStatus::Case::processing:
        break;
    }
    return fullText;
}

void TranscriptsViewState::setShowingStats(bool showing) {
    if (m_showingStats == showing)
        return;
    m_showingStats = showing;
    emit layersChanged();
}

void TranscriptsViewState::setShowingFormatHistory(bool showing) {
    if (m_showingFormatHistory == showing)
        return;
    m_showingFormatHistory = showing;
    emit layersChanged();
}

// The value only marks a request: one that differs from the last opens the page. If the last was
// 3, another 3 does nothing, while a 4 opens the statistics even after they were closed.
void TranscriptsViewState::statsNavRequestChanged(int value) {
    if (value == m_statsNavRequest)
        return;
    m_statsNavRequest = value;
    setShowingStats(true);
}

// Works as statsNavRequestChanged does, with a marker of its own.
void TranscriptsViewState::formatHistoryNavRequestChanged(int value) {
    if (value == m_formatHistoryNavRequest)
        return;
    m_formatHistoryNavRequest = value;
    setShowingFormatHistory(true);
}

void TranscriptsViewState::handle(const TranscriptRowAction& action,
                                  const StoredRecording& recording) {
    switch (action.kind) {
    case TranscriptRowAction::Kind::viewTranscript:
        setDetail(recording, action.text);
        break;
    case TranscriptRowAction::Kind::copyTranscript: {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(action.text);
        break;
    }
    case TranscriptRowAction::Kind::listen:
        // Without a usable file nothing is opened; existingAudioFile has already sent the notice.
        if (const auto path = existingAudioFile(recording))
            m_services.openUrl(QUrl::fromLocalFile(*path));
        break;
    case TranscriptRowAction::Kind::reveal:
        if (const auto path = existingAudioFile(recording))
            m_services.showItem(*path);
        break;
    case TranscriptRowAction::Kind::retry:
        // The returned task is not awaited; the coroutine carries on after handle returns.
        retry(recording);
        break;
    case TranscriptRowAction::Kind::deleteRecording:
        // Nothing is deleted yet; performPendingDelete does that once it is called.
        m_pendingDelete = recording;
        emit pendingDeleteChanged();
        break;
    }
}

// With the empty fallback, a recording that is still awaiting or processing opens without text.
void TranscriptsViewState::openDetail(const StoredRecording& recording) {
    setDetail(recording, shownText(recording, QString()));
}

void TranscriptsViewState::closeDetail() {
    setDetail(std::nullopt, QString());
}

// The recording's own language wins over the preferred one. Only the part before the first hyphen
// is shown, so "en-US" becomes "EN". A code of nothing but hyphens is shown whole, and an empty
// code gives no badge.
std::optional<QString> TranscriptsViewState::languageBadge(const StoredRecording& recording) const {
    const std::optional<QString> code =
        recording.language ? recording.language : m_preferredLanguage;
    if (!code || code->isEmpty())
        return std::nullopt;
    const QStringList pieces = code->split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return (pieces.isEmpty() ? *code : pieces.first()).toUpper();
}

// The word count is mentioned only when there is a transcript with text in it.
QString TranscriptsViewState::deleteWarningMessage(const StoredRecording& recording) {
    const std::optional<QString> transcript = recording.status.transcript();
    if (transcript && !transcript->isEmpty())
        return QStringLiteral("This will permanently remove the recording and its %1-word "
                              "transcript. You can't undo this.")
            .arg(RecordingsStore::wordCount(*transcript));
    return QStringLiteral("This will permanently remove the recording. You can't undo this.");
}

void TranscriptsViewState::performPendingDelete() {
    if (!m_pendingDelete)
        return;
    // A copy, because the slots run by closeDetail and the reset in cancelPendingDelete could
    // otherwise take the recording away while it is in use.
    const StoredRecording pending = *m_pendingDelete;
    // Closed before the deletion, since liveDetail would go on returning the held copy of a
    // recording that is gone.
    if (m_activeDetail && m_activeDetail->id == pending.id)
        closeDetail();
    m_services.store.deleteRecording(pending);
    cancelPendingDelete();
}

void TranscriptsViewState::cancelPendingDelete() {
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    emit pendingDeleteChanged();
}

void TranscriptsViewState::beginImport() {
    setImporting(true);
}

// Without a path the import ends here. With one, the importing flag stays set until runImport has
// finished.
void TranscriptsViewState::finishImport(const std::optional<QString>& path) {
    if (!path) {
        setImporting(false);
        return;
    }
    runImport(*path);
}

// Text and recording are both replaced before any signal goes out, so listeners never see one
// without the other. layersChanged follows only when the detail opens or closes, not when one
// recording takes the place of another.
void TranscriptsViewState::setDetail(const std::optional<StoredRecording>& recording,
                                     const QString& text) {
    const bool layers = recording.has_value() != m_activeDetail.has_value();
    m_detailText = text;
    m_activeDetail = recording;
    emit detailChanged();
    if (layers)
        emit layersChanged();
}

void TranscriptsViewState::setImporting(bool importing) {
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit importingChanged();
}

void TranscriptsViewState::userChanged() {
    // Another user's recordings: nothing of the last one stays open or pending.
    cancelPendingDelete();
    // closeDetail emits detailChanged even with nothing open, so it is called only when there is a
    // detail.
    if (m_activeDetail)
        closeDetail();
}

// Returns the store's path only for a regular file that lies inside the recordings folder and has
// a supported extension. In every other case it emits the notice and returns nothing.
std::optional<QString> TranscriptsViewState::existingAudioFile(const StoredRecording& recording) {
    const std::optional<QString> path = m_services.store.audioFilePath(recording);
    if (path) {
        const QFileInfo file(*path);
        // Canonical paths have symbolic links resolved, so the comparison is between real
        // locations. They are empty when the file or folder does not exist.
        const QString folder = QFileInfo(m_services.store.rootURL()).canonicalFilePath();
        const QString real = file.canonicalFilePath();
        // The added slash keeps a sibling folder from matching: "/data/rec2/a" starts with
        // "/data/rec" but not with "/data/rec/".
        if (file.isFile() && !folder.isEmpty() && real.startsWith(folder + QLatin1Char('/')) &&
            RecordingsStore::supportedExtensions().contains(file.suffix().toLower()))
            return path;
    }
    emit notice(audioMissingMessage);
    return std::nullopt;
}

// Takes the recording by value because a reference could dangle once the coroutine is suspended.
// When no text comes back, the detail stays as it was.
QCoro::Task<> TranscriptsViewState::retry(StoredRecording recording) {
    QPointer<TranscriptsViewState> self(this);
    QCoro::Task<std::optional<QString>> retrying = m_services.retryStored(recording);
    const std::optional<QString> text = co_await retrying;
    if (self && text)
        self->setDetail(recording, *text);
}

QCoro::Task<> TranscriptsViewState::runImport(QString path) {
    QPointer<TranscriptsViewState> self(this);
    QCoro::Task<std::optional<StoredRecording>> importing = m_services.importFile(path);
    const std::optional<StoredRecording> imported = co_await importing;
    // The object was destroyed during the import, so not even the importing flag may be touched.
    if (!self)
        co_return;
    if (imported) {
        // The detail opens only if the store lists the imported recording and it has a transcript.
        for (const StoredRecording& recording : m_services.store.recordings()) {
            if (recording.id != imported->id)
                continue;
            if (const auto transcript = recording.status.transcript())
                setDetail(*imported, *transcript);
            // Leaves the loop right after setDetail, whose listeners have run by then, so the list
            // is not walked any further.
            break;
        }
    }
    // Reached with or without an imported recording, so the import button becomes usable again.
    setImporting(false);
}
