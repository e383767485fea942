#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class MRVButton;
class StatusCapsule;

// One permission of the Privacy pane: a symbol tile, title and description, a status capsule
// and, while the permission is missing, a button that leads to granting it.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    struct Status {
        QString label;
        QColor color;
    };

    PermissionRow(const QString& title, const QString& description, const QString& icon,
                  const QColor& iconBackground, bool last, std::function<void()> onAction,
                  QWidget* parent = nullptr);

    // The status capsule, and whether the "Open Settings" button shows.
    void setStatus(const Status& status, bool actionShown);
    QString statusLabel() const;
    StatusCapsule* statusCapsule() const { return m_status; }
    MRVButton* actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_iconBackground;
    bool m_last;
    StatusCapsule* m_status;
    MRVButton* m_action;
};
