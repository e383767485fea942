#pragma once

#include "ui/transcripts/TranscriptsPages.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class TranscriptsViewState;

// The application's main window: the home with the detail, statistics and format-history
// pages over it in one stack, only the top one shown; the others stay alive and hidden (the
// home keeps its scroll position). Hosts the delete confirmation and the import dialog.
// Deleted when closed; a new window starts afresh.
class TranscriptsWindow : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> openSettings;  // the settings window on its General tab
        std::function<void()> manageFormats; // the settings window on its Formats tab
        // Listen: the audio file's URL; the desktop's default application by default.
        std::function<void(const QUrl&)> openUrl;
    };

    TranscriptsWindow(const WindowContext& context, Callbacks callbacks,
                      TranscriptsPages pages = TranscriptsPages::standard(),
                      QWidget* parent = nullptr);

    TranscriptsViewState& state() const { return *m_state; }
    // The shown layer; the others are hidden.
    QWidget* topLayer() const;
    QWidget* home() const { return m_home; }
    QWidget* detailPage() const { return m_detail; }
    QWidget* statsPage() const { return m_stats; }
    QWidget* formatHistoryPage() const { return m_formatHistory; }
    QMessageBox* deleteDialog() const { return m_deleteDialog; }
    QFileDialog* importDialog() const { return m_importDialog; }

    // Asks for an audio file to import (Import stays disabled until it is done).
    void importAudioFile();

private:
    // Builds the pages whose flags turned on, destroys those turned off, shows the top one.
    void updateLayers();
    void fadeFrom(const QPixmap& previous);
    void showDeleteDialog();
    void showNotice(const QString& message);

    const WindowContext& m_context;
    Callbacks m_callbacks;
    TranscriptsPages m_pages;
    TranscriptsViewState* m_state;
    QStackedLayout* m_layers;
    QWidget* m_home;
    QPointer<QWidget> m_detail;
    QPointer<QWidget> m_stats;
    QPointer<QWidget> m_formatHistory;
    class QShortcut* m_settingsShortcut;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QFileDialog> m_importDialog;
};
