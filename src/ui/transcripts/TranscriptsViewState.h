#pragma once

#include "stores/StoredRecording.h"
#include "ui/transcripts/TranscriptRowAction.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class RecordingsStore;

// The view state of one transcripts window, free of widgets: which pages are open over the
// home, the recording on the detail page, the recording awaiting the delete confirmation and
// whether an import runs; and every action on a recording. Lives as long as its window.
class TranscriptsViewState : public QObject {
    Q_OBJECT
public:
    // The layers of the window, bottom to top; a later one covers an earlier one.
    enum class Layer { home, detail, stats, formatHistory };

    // The work behind the actions. Retry and import run the pipeline; open and show hand a
    // file to the desktop (Listen opens it with its application, Reveal shows it in the file
    // manager).
    struct Services {
        RecordingsStore& store;
        std::function<QCoro::Task<std::optional<QString>>(StoredRecording)> retryStored;
        std::function<QCoro::Task<std::optional<StoredRecording>>(QString)> importFile;
        std::function<void(const QUrl&)> openUrl;
        std::function<void(const QString&)> showItem;
    };

    static const QString audioMissingMessage;

    // The navigation counters' values now open nothing; a later different value does.
    TranscriptsViewState(Services services, std::optional<QString> preferredLanguage,
                         int statsNavRequest, int formatHistoryNavRequest,
                         QObject* parent = nullptr);

    RecordingsStore& store() const { return m_services.store; }
    Layer topLayer() const;
    bool isHomeVisible() const { return topLayer() == Layer::home; }
    bool showingStats() const { return m_showingStats; }
    bool showingFormatHistory() const { return m_showingFormatHistory; }
    bool importing() const { return m_importing; }
    const std::optional<StoredRecording>& activeDetail() const { return m_activeDetail; }
    const QString& detailText() const { return m_detailText; }
    const std::optional<StoredRecording>& pendingDelete() const { return m_pendingDelete; }
    const std::optional<QString>& preferredLanguage() const { return m_preferredLanguage; }

    // The store's current copy of the detail page's recording, else the copy it was opened with.
    std::optional<StoredRecording> liveDetail() const;
    // What the detail page shows for a recording: its transcript, its error, or the text it was
    // opened with while it waits or runs.
    static QString shownText(const StoredRecording& live, const QString& fullText);

    void setShowingStats(bool showing);
    void setShowingFormatHistory(bool showing);
    void statsNavRequestChanged(int value);
    void formatHistoryNavRequestChanged(int value);

    void handle(const TranscriptRowAction& action, const StoredRecording& recording);
    void openDetail(const StoredRecording& recording);
    void closeDetail();
    std::optional<QString> languageBadge(const StoredRecording& recording) const;
    static QString deleteWarningMessage(const StoredRecording& recording);
    void performPendingDelete();
    void cancelPendingDelete();

    // The file dialog opens: Import is disabled until finishImport.
    void beginImport();
    // The dialog's answer: nothing (cancelled) enables Import again at once; a file is
    // imported, and its detail page opens when its transcription succeeded.
    void finishImport(const std::optional<QString>& path);

signals:
    void layersChanged();
    // The detail page's recording or text changed.
    void detailChanged();
    void pendingDeleteChanged();
    void importingChanged();
    // A message for the user, such as a missing audio file.
    void notice(const QString& message);

private:
    void setDetail(const std::optional<StoredRecording>& recording, const QString& text);
    void setImporting(bool importing);
    void userChanged();
    // The recording's audio file when it exists inside the recordings folder with a supported
    // extension; otherwise tells the user and gives nothing.
    std::optional<QString> existingAudioFile(const StoredRecording& recording);
    QCoro::Task<> retry(StoredRecording recording);
    QCoro::Task<> runImport(QString path);

    Services m_services;
    std::optional<QString> m_preferredLanguage;
    int m_statsNavRequest;
    int m_formatHistoryNavRequest;
    bool m_importing = false;
    std::optional<StoredRecording> m_activeDetail;
    QString m_detailText;
    std::optional<StoredRecording> m_pendingDelete;
    bool m_showingStats = false;
    bool m_showingFormatHistory = false;
};
