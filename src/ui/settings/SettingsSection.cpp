/*
 * Stacks a caption over a card and hands rows to the card's own layout, so callers add to the
 * section without knowing the card widget.
 */
#include "ui/settings/SettingsSection.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/SettingsCard.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsSection::SettingsSection(const QString& title, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QFont captionFont = MRVDesign::monospaced(10, MRVDesign::Weight::heavy);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_caption = plainLabel(QString(), captionFont, MRVDesign::inkMute);
    m_caption->setContentsMargins(4, 0, 0, 0);
    // Needs m_caption to exist already. Going through setTitle gives the first title the same
    // upper-casing as later ones.
    setTitle(title);
    column->addWidget(m_caption);
    auto* card = new SettingsCard;
    m_card = new QVBoxLayout(card);
    m_card->setContentsMargins(18, 0, 18, 0);
    // Rows touch each other; their own margins and rules separate them.
    m_card->setSpacing(0);
    column->addWidget(card);
}

void SettingsSection::setTitle(const QString& title) {
    m_caption->setText(title.toUpper());
}

void SettingsSection::addWidget(QWidget* widget) {
    m_card->addWidget(widget);
}
