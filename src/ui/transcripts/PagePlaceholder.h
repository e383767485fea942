#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

// A page of the transcripts window whose content is not there yet: a toolbar, led by the
// "Transcripts" back button when there is a way back, over a centred title.
class PagePlaceholder : public QWidget {
    Q_OBJECT
public:
    PagePlaceholder(const QString& title, std::function<void()> onBack, QWidget* parent = nullptr);

    // The toolbar's row, for the page's own controls after the spacer.
    QHBoxLayout* toolbarRow() const { return m_toolbarRow; }

private:
    QHBoxLayout* m_toolbarRow;
};
