#pragma once

#include <QWidget>

class QLabel;

// A butter notice at the top of the home saying that the recordings list could not be read
// and where the unreadable file was kept.
class SetAsideNotice : public QWidget {
    Q_OBJECT
public:
    explicit SetAsideNotice(QWidget* parent = nullptr);

    static QString message(const QString& keptFile);
    void setFile(const QString& keptFile);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
};
