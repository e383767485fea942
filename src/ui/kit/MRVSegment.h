#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class MRVSegmentOption;

// The settings window's segmented control: one option per label on a cream2 rounded
// rectangle, the selected one raised on white. The selection is an index into the labels; one
// that matches no option shows every option unselected.
class MRVSegment : public QWidget {
    Q_OBJECT
public:
    explicit MRVSegment(const QStringList& labels, QWidget* parent = nullptr);

    int selection() const { return m_selection; }
    void setSelection(int index);
    QList<MRVSegmentOption*> options() const { return m_options; }

signals:
    // The user chose an option.
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<MRVSegmentOption*> m_options;
    int m_selection = -1;
};
