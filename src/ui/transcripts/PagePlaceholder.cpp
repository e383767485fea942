/*
 * Builds the whole page in its constructor, a toolbar above one muted heading, and keeps the
 * toolbar's row so that a caller can append controls later.
 */
#include "ui/transcripts/PagePlaceholder.h"

#include "ui/MRVDesign.h"
#include "ui/kit/BackButton.h"
#include "ui/transcripts/PageToolbar.h"

#include <QLabel>
#include <QVBoxLayout>

PagePlaceholder::PagePlaceholder(const QString& title, std::function<void()> onBack,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new PageToolbar(this);
    m_toolbarRow = toolbar->row();
    if (onBack)
        m_toolbarRow->addWidget(new BackButton(QStringLiteral("Transcripts"), std::move(onBack)));
    // Controls appended to the row afterwards land behind this stretch, which pushes them to the
    // right edge.
    m_toolbarRow->addStretch();
    layout->addWidget(toolbar);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(MRVDesign::gabarito(28, MRVDesign::Weight::semibold));
    heading->setAlignment(Qt::AlignCenter);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, MRVDesign::inkMute);
    heading->setPalette(palette);
    // The toolbar has a fixed height, so the stretch hands the heading all the remaining space to
    // centre in.
    layout->addWidget(heading, 1);
}
