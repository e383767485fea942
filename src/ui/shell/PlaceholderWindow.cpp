/*
 * Builds a simple centred window from an Appearance value: heading, wrapped text and a row of
 * buttons between two stretches. The constructor does all the layout once; later calls only add
 * buttons to the row or replace the text. Child widgets and layouts belong to the window, which
 * deletes itself on close, so callers must not keep plain pointers to it or its buttons past that.
 */
#include "ui/shell/PlaceholderWindow.h"

#include "ui/MRVDesign.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

PlaceholderWindow::PlaceholderWindow(const Appearance& look, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(look.title);
    setObjectName(look.identifier);
    setAccessibleName(look.identifier);
    if (look.minimumSize) {
        // With a minimum size, contentSize is just the starting size; without one, it is both the
        // minimum and the maximum.
        resize(look.contentSize);
        setMinimumSize(*look.minimumSize);
    } else {
        setFixedSize(look.contentSize);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    palette.setColor(QPalette::WindowText, MRVDesign::ink);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(16);
    layout->addStretch();
    auto* heading = new QLabel(look.heading, this);
    QFont headingFont(QString::fromLatin1(MRVDesign::fontFamily), 28);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    m_text = new QLabel(look.text, this);
    m_text->setFont(QFont(QString::fromLatin1(MRVDesign::fontFamily), 14));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    // Changes a copy of the label's palette, so the muted colour stays on this line while the
    // heading keeps the window's ink.
    QPalette muted = m_text->palette();
    muted.setColor(QPalette::WindowText, MRVDesign::inkMute);
    m_text->setPalette(muted);
    layout->addWidget(m_text);
    m_actions = new QHBoxLayout;
    // Two stretches with nothing between them yet; addAction puts the buttons there, which keeps
    // the group centred.
    m_actions->addStretch();
    m_actions->addStretch();
    layout->addLayout(m_actions);
    layout->addStretch();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Must follow the sizing above, because the frame is built from size(). The available area
        // leaves out space reserved by panels and docks.
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QPushButton* PlaceholderWindow::addAction(const QString& title) {
    auto* button = new QPushButton(title, this);
    button->setFont(QFont(QString::fromLatin1(MRVDesign::fontFamily), 13));
    // Inserts just before the trailing stretch, so buttons keep the order they were added. The
    // first call sees count 2 and inserts at index 1, the second sees 3 and inserts at 2.
    m_actions->insertWidget(m_actions->count() - 1, button);
    return button;
}

void PlaceholderWindow::setText(const QString& text) {
    m_text->setText(text);
}
