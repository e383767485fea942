/*
 * Shows one model as a card and keeps its button in step with the state handed in. The constructor
 * builds the fixed parts once and leaves the trailing place of m_row for the button. setState
 * hands the whole state to ModelStatusBody, which holds the copy that state() returns, and then
 * swaps the button only if the action differs from the one last shown.
 */
#include "ui/settings/ModelBlock.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/ModelStatusBody.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using MRVDesign::Weight;

namespace {

// The lavender tile with the download symbol, 44 × 44.
class DownloadTile : public QWidget {
public:
    DownloadTile() { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::lavender);
        painter.drawRoundedRect(rect(), 11, 11);
        SymbolIcons::paint(painter, QRectF(rect()).center(),
                           QStringLiteral("tray.and.arrow.down.fill"), MRVDesign::ink, 18,
                           Weight::regular);
    }
};

} // namespace

ModelBlock::ModelBlock(const QString& title, std::function<void()> action, QWidget* advisory,
                       QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setSpacing(14);
    m_row->addWidget(new DownloadTile, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(plainLabel(title, MRVDesign::gabarito(13, Weight::bold), MRVDesign::ink));
    m_badge = plainLabel(QString(), MRVDesign::gabarito(11, Weight::regular), MRVDesign::inkMute);
    text->addWidget(m_badge);
    m_status = new ModelStatusBody;
    text->addWidget(m_status);
    m_row->addLayout(text, 1);
    column->addLayout(m_row);
    // Adding the advisory to the layout makes it a child of this block, which then owns it.
    // Without one, the spacing and the rule are left out too, so no empty gap remains.
    if (advisory) {
        column->addSpacing(12);
        column->addWidget(new HairlineRule);
        column->addSpacing(10);
        column->addWidget(advisory);
    }
}

void ModelBlock::setBadge(const QString& badge) {
    m_badge->setText(badge);
}

QString ModelBlock::badge() const {
    return m_badge->text();
}

const ModelRowState& ModelBlock::state() const {
    return m_status->state();
}

void ModelBlock::setState(const ModelRowState& state) {
    m_status->setState(state);
    // A running download changes the state often while its action stays the same. Returning here
    // keeps the existing button, with its focus and pressed state. Since m_shownAction starts as
    // none, a first state without an action builds nothing.
    if (state.action == m_shownAction)
        return;
    m_shownAction = state.action;
    if (m_button) {
        m_row->removeWidget(m_button);
        // It may be the button that was just clicked.
        m_button->hide();
        // Deletion waits for the event loop, so a click handler that leads back into setState
        // still returns through a live button. Leaving the layout does not hide a widget, hence
        // the hide() for the time until then.
        m_button->deleteLater();
        m_button = nullptr;
    }
    if (state.action == ModelRowState::Action::none)
        return;
    const bool download = state.action == ModelRowState::Action::download;
    // m_action is passed without a move, so it is still there for the next button when the action
    // changes again.
    m_button =
        new MRVButton(download ? QStringLiteral("Download") : QStringLiteral("Retry"), m_action,
                      download ? MRVButton::Style::dark : MRVButton::Style::normal);
    m_button->setObjectName(QStringLiteral("mrv.settings.modelAction"));
    m_row->addWidget(m_button, 0, Qt::AlignVCenter);
}

void ModelBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(MRVDesign::paper);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    // The 1 wide pen is centred on its path, so the half pixel inset keeps the outline inside the
    // widget: at width 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
