/*
 * Lays a transparent, frameless line edit over a frame and a magnifying glass that the widget
 * paints itself. Text changes pass straight from the line edit's signal to this widget's own, and
 * keyboard focus given to the widget goes to the line edit.
 */
#include "ui/formathistory/SearchField.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/formathistory/FieldFrame.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr double kSearchSymbolSize = 12;
constexpr int kSearchPadding = 12;

} // namespace

SearchField::SearchField(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this)) {
    setFixedHeight(FieldFrame::height);
    const int symbolWidth = int(std::ceil(SymbolIcons::width(
        QStringLiteral("magnifyingglass"), kSearchSymbolSize, MRVDesign::Weight::regular)));
    auto* row = new QHBoxLayout(this);
    // Padding, the symbol rounded up and a gap of 9: a symbol 11.3 wide gives 12 + 12 + 9 = 33.
    // paintEvent() starts the glass at the same padding, so the two must stay in step.
    row->setContentsMargins(kSearchPadding + symbolWidth + 9, 0, kSearchPadding, 0);
    row->setSpacing(0);
    m_edit->setFrame(false);
    m_edit->setFont(MRVDesign::gabarito(12.5, MRVDesign::Weight::regular));
    m_edit->setPlaceholderText(QStringLiteral("Search results and originals…"));
    QPalette palette = m_edit->palette();
    // The clear base lets the frame painted underneath show behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, MRVDesign::ink);
    palette.setColor(QPalette::PlaceholderText, MRVDesign::inkMute);
    m_edit->setPalette(palette);
    row->addWidget(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::textChanged);
    setFocusProxy(m_edit);
}

QString SearchField::text() const {
    return m_edit->text();
}

// Setting a different text emits textChanged() too, since QLineEdit reports changes made in code
// as well as typed ones.
void SearchField::setText(const QString& text) {
    m_edit->setText(text);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FieldFrame::paint(painter, rect());
    const double symbolWidth = SymbolIcons::width(QStringLiteral("magnifyingglass"),
                                                  kSearchSymbolSize, MRVDesign::Weight::regular);
    SymbolIcons::paint(painter, QPointF(kSearchPadding + symbolWidth / 2, height() / 2.0),
                       QStringLiteral("magnifyingglass"), MRVDesign::inkMute, kSearchSymbolSize,
                       MRVDesign::Weight::regular);
}
