#pragma once

#include "audio/MicrophoneCatalog.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class MRVDropdown;

// Chooses the microphone to record from: "System default" (no choice) or one connected
// device by its unique id. While shown it refreshes the list every 2 seconds; a chosen device
// that is not connected stays chosen and a warning says the default is used instead.
class MicrophonePicker : public QWidget {
    Q_OBJECT
public:
    using Lister = std::function<QList<MicrophoneCatalog::Microphone>()>;

    explicit MicrophonePicker(QWidget* parent = nullptr,
                              Lister lister = MicrophoneCatalog::availableMicrophones);

    // The chosen device's unique id; nothing for the system default.
    std::optional<QString> selection() const { return m_selection; }
    void setSelection(const std::optional<QString>& selection);

    // Lists the devices again (what the 2-second refresh does).
    void refresh();

signals:
    // The user chose another item.
    void selectionChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString systemDefaultLabel() const;
    void rebuildItems();
    void showSelection();
    void onActivated(int index);

    Lister m_lister;
    std::optional<QString> m_selection;
    QList<MicrophoneCatalog::Microphone> m_mics;
    MRVDropdown* m_picker;
    QWidget* m_warning;
    QTimer m_pollTimer;
};
