/*
 * Puts together a search row whose look comes entirely from a Look value, so one widget serves
 * both presets. Typing, setText and the clear button all end in the line edit's textChanged
 * signal, and that single handler shows or hides the button and passes the text on. The background
 * and outline are painted by the box itself, behind a transparent, frameless line edit.
 */
#include "ui/settings/SearchBox.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/SymbolButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

using MRVDesign::Weight;

namespace {

// The magnifying glass, drawn at its symbol size.
class GlassIcon : public QWidget {
public:
    explicit GlassIcon(double size)
        : m_size(size) {
        // Adding 0.999 before the cast rounds a fractional width up so the glyph isn't cut off:
        // 12.3 becomes 13, while 12.0 stays 12. The height is the symbol size plus 4, so 17 for
        // size 13.
        setFixedSize(static_cast<int>(SymbolIcons::width(QStringLiteral("magnifyingglass"), size,
                                                         Weight::regular) +
                                      0.999),
                     static_cast<int>(size + 4));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(painter, QRectF(rect()).center(), QStringLiteral("magnifyingglass"),
                           MRVDesign::inkMute, m_size, Weight::regular);
    }

private:
    double m_size;
};

} // namespace

SearchBox::Look SearchBox::formatLibrary() {
    return {.placeholder = QStringLiteral("Search formats…"),
            .fill = MRVDesign::paper,
            .border = MRVDesign::cream2,
            .radius = 10,
            .height = 36,
            .padding = QMargins(12, 0, 12, 0),
            .spacing = 9,
            .symbolSize = 13};
}

// With a height of 0 the constructor sets no fixed height, so the 10 above and below count. The
// invalid QColor makes paintEvent take its branch without an outline.
SearchBox::Look SearchBox::languagePicker() {
    return {.placeholder = QStringLiteral("Search languages"),
            .fill = MRVDesign::cream,
            .border = QColor(),
            .radius = 0,
            .height = 0,
            .padding = QMargins(12, 10, 12, 10),
            .spacing = 8,
            .symbolSize = 12};
}

SearchBox::SearchBox(const Look& look, QWidget* parent)
    : QWidget(parent)
    , m_look(look) {
    if (look.height > 0)
        setFixedHeight(look.height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(look.padding);
    row->setSpacing(look.spacing);
    row->addWidget(new GlassIcon(look.symbolSize));
    m_edit = new QLineEdit;
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(look.placeholder);
    m_edit->setFont(MRVDesign::gabarito(13, Weight::regular));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                              .arg(MRVDesign::ink.name()));
    row->addWidget(m_edit, 1);
    // Clearing goes through setText, so listeners hear of it just as they do of typing, and the
    // button then hides itself.
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), MRVDesign::inkMute, 12,
                               Weight::regular, 18, [this] { setText(QString()); });
    m_clear->setObjectName(QStringLiteral("mrv.settings.searchClear"));
    // The field starts empty and no textChanged comes before the first change, so the button has
    // to be hidden here.
    m_clear->setVisible(false);
    row->addWidget(m_clear);
    // QLineEdit sends textChanged for changes made by code as well as by the user, but not when
    // the new text equals the old one.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
}

QString SearchBox::text() const {
    return m_edit->text();
}

void SearchBox::setText(const QString& text) {
    m_edit->setText(text);
}

void SearchBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_look.fill);
    // A pen 1 wide is centred on its path. Moving the path in by 0.5 on each side keeps the whole
    // outline inside the widget and on full pixels.
    if (m_look.border.isValid()) {
        painter.setPen(QPen(m_look.border, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius,
                                m_look.radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), m_look.radius, m_look.radius);
    }
}
