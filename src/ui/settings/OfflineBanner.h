#pragma once

#include <QWidget>

#include <functional>

// "Couldn't reach Murvane" with the reason (two lines at most) and a Retry button, on a pale
// red rounded card.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    OfflineBanner(const QString& reason, std::function<void()> onRetry, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
