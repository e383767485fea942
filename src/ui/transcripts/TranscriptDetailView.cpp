/*
 * Shows one recording as a page: a toolbar of actions, a header with date and time, a row of chips
 * and a card with the text or a status message. refresh() is the single way in: it runs at
 * construction and on each change of the store or of the detail, and rebuilds the toolbar and
 * content from scratch when the recording or its text differs from what is shown. The buttons
 * don't act themselves; they pass an action to send(), which hands it to the view state together
 * with the recording open at that moment.
 */
#include "ui/transcripts/TranscriptDetailView.h"

#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/kit/BackButton.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/kit/LongTextView.h"
#include "ui/kit/MRVIconButton.h"
#include "ui/kit/MRVPillButton.h"
#include "ui/kit/MetaChip.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/TranscriptFormatters.h"
#include "ui/transcripts/PageToolbar.h"
#include "ui/transcripts/SelectableText.h"
#include "ui/transcripts/TranscriptCard.h"
#include "ui/transcripts/TranscriptRowContent.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

const QString TranscriptDetailView::awaitingText =
    QStringLiteral("This recording hasn't been transcribed yet.");
const QString TranscriptDetailView::processingText =
    QStringLiteral("Still transcribing on the server — this can take a bit for longer recordings.");

namespace {

// Removes every item of a layout; the widgets go once the current event is done, so a button
// may remove itself.
void clear(QLayout* layout) {
    // Taking an item shifts the rest down, so index 0 is taken until the layout is empty.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old widget could still be
            // seen among the new ones.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // Widgets in a nested layout are children of the surrounding widget, not of that
            // layout; deleting the layout alone would leave them on the page.
            clear(inner);
        }
        delete item; // a nested layout is its own item
    }
}

// A long text's view keeps at least this much of the page when the window is short.
constexpr int kLongTextMinimumHeight = 160;

// The card's text, selectable: up to `LongTextView::growLimit` as tall as its text at the card's
// width; longer, in a view that lays out only the lines in sight and scrolls, which the card
// stretches to fill the page (a megabyte laid out whole holds the window for half a second).
QWidget* cardText(const QString& text, const QFont& font, const QColor& ink, int lineSpacing) {
    // The length counts UTF-16 units, not bytes; a text exactly at the limit is still laid out
    // whole.
    if (text.size() <= LongTextView::growLimit) {
        auto* whole = new SelectableText(font, ink, lineSpacing);
        whole->setPlainText(text);
        return whole;
    }
    auto* view = new LongTextView(font, ink);
    view->setMinimumHeight(kLongTextMinimumHeight);
    view->setText(text);
    return view;
}

} // namespace

TranscriptDetailView::TranscriptDetailView(TranscriptsViewState& state, AppIconCache& icons,
                                           std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_icons(icons)
    , m_onBack(std::move(onBack))
    , m_toolbar(new PageToolbar(this))
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the height of the viewport, without which the stretch given to a
    // long text's card would have nothing to fill.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_content);
    layout->addWidget(scroll, 1);
    m_column->setContentsMargins(32, 20, 32, 40);
    m_column->setSpacing(18);

    connect(&state.store(), &RecordingsStore::recordingsChanged, this,
            &TranscriptDetailView::refresh);
    connect(&state, &TranscriptsViewState::detailChanged, this, &TranscriptDetailView::refresh);
    // The signals only tell of later changes, so the first filling is done here.
    refresh();
}

void TranscriptDetailView::refresh() {
    const std::optional<StoredRecording> live = m_state.liveDetail();
    if (!live)
        return; // the page is about to close
    const QString text = TranscriptsViewState::shownText(*live, m_state.detailText());
    // The store's signal also comes when other recordings change. Returning here keeps the
    // reader's selection and scroll position, which a rebuild would lose. Recording and text are
    // both compared because the text also depends on the state's detailText().
    if (m_shown == live && m_shownText == text)
        return;
    m_shown = live;
    m_shownText = text;
    fillToolbar(*live, text);
    fillContent(*live, text);
}

void TranscriptDetailView::fillToolbar(const StoredRecording& live, const QString& text) {
    QHBoxLayout* row = m_toolbar->row();
    clear(row);
    row->addWidget(new BackButton(QStringLiteral("Transcripts"), m_onBack));
    row->addStretch();
    // The button keeps its own copy of the text; a changed text leads to a rebuild and so to a new
    // button.
    if (live.status.isSucceeded())
        row->addWidget(
            new CopyPillButton([this, text] { send(TranscriptRowAction::copyTranscript(text)); }));
    // Without a file name there is no audio to transcribe again, show or play; deleting is offered
    // in either case.
    if (!live.fileName.isEmpty()) {
        row->addWidget(new MRVPillButton(QStringLiteral("Re-transcribe"),
                                         QStringLiteral("arrow.clockwise"),
                                         [this] { send(TranscriptRowAction::retry()); }));
        row->addWidget(new MRVIconButton(QStringLiteral("folder"),
                                         QStringLiteral("Show in File Manager"),
                                         [this] { send(TranscriptRowAction::reveal()); }));
        row->addWidget(new MRVIconButton(QStringLiteral("play.fill"), QStringLiteral("Listen"),
                                         [this] { send(TranscriptRowAction::listen()); }));
    }
    row->addWidget(new MRVIconButton(QStringLiteral("trash"), QStringLiteral("Delete"),
                                     [this] { send(TranscriptRowAction::deleteRecording()); }));
}

void TranscriptDetailView::fillContent(const StoredRecording& live, const QString& text) {
    clear(m_column);
    // Converted once for both labels, so date and clock agree: 23:30 UTC is 01:30 on the next day
    // two hours further east.
    const QDateTime created = live.createdAt.toLocalTime();
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(plainLabel(QLocale().toString(created.date(), QLocale::LongFormat),
                                 MRVDesign::gabarito(14, MRVDesign::Weight::semibold),
                                 MRVDesign::inkMute));
    header->addWidget(plainLabel(TranscriptFormatters::clock(created),
                                 MRVDesign::gabarito(32, MRVDesign::Weight::heavy),
                                 MRVDesign::ink));
    m_column->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    const bool audio = !live.fileName.isEmpty();
    // Collected first, so the order of these checks is the order of the chips on the page.
    QList<MetaChip::Kind> kinds;
    if (live.deliveredTo)
        kinds << MetaChip::Kind::makeDestination(*live.deliveredTo);
    if (const std::optional<QString> badge = m_state.languageBadge(live))
        kinds << MetaChip::Kind::language(*badge);
    if (live.duration)
        kinds << MetaChip::Kind::duration(TranscriptRowContent::durationText(*live.duration));
    // The size is shown through the duration kind, and a size of 0 gets no chip.
    if (audio && live.fileSize >= 1)
        kinds << MetaChip::Kind::duration(TranscriptFormatters::byteCount(live.fileSize));
    if (live.status.transcript()) {
        // Counted once per transcript by the store (a long one on a worker thread at load).
        const qint64 words = m_state.store().transcriptWords(live);
        if (words >= 1)
            kinds << MetaChip::Kind::wordCount(words);
    }
    if (live.status.kind() == RecordingStatus::Case::failed)
        kinds << MetaChip::Kind::failed();
    for (const MetaChip::Kind& kind : kinds)
        chips->addWidget(new MetaChip(kind, m_icons));
    // Takes up the spare width, so the chips stay together on the left.
    chips->addStretch(1);
    m_column->addLayout(chips);

    auto* card = new TranscriptCard;
    QVBoxLayout* inside = card->column();
    const QFont message = MRVDesign::gabarito(15, MRVDesign::Weight::regular);
    const auto retryButton = [this](const QString& title, const QString& symbol) {
        return new MRVPillButton(title, symbol, [this] { send(TranscriptRowAction::retry()); });
    };
    // Stays null in the states that show a fixed message; the cast below then gives null as well
    // and the card keeps its natural height.
    QWidget* shownText = nullptr;
    switch (live.status.kind()) {
    case RecordingStatus::Case::succeeded:
        shownText =
            cardText(text, MRVDesign::gabarito(16, MRVDesign::Weight::regular), MRVDesign::ink, 4);
        inside->addWidget(shownText);
        break;
    case RecordingStatus::Case::awaiting:
        inside->addWidget(plainLabel(awaitingText, message, MRVDesign::inkMute));
        // As in the toolbar, transcribing is offered only when there is a file.
        if (audio)
            inside->addWidget(
                retryButton(QStringLiteral("Transcribe now"), QStringLiteral("play.fill")), 0,
                Qt::AlignLeft);
        break;
    case RecordingStatus::Case::processing: {
        QLabel* processing = plainLabel(processingText, message, MRVDesign::inkMute);
        // The sentence is long, and the page has no horizontal scroll bar to reach a cut end.
        processing->setWordWrap(true);
        inside->addWidget(processing);
        break;
    }
    case RecordingStatus::Case::failed: {
        // Shows the text that refresh() chose, as for a success, but in red and at the size of the
        // messages; it may be long enough for the scrolling view too.
        shownText = cardText(text, message, MRVDesign::red, 0);
        inside->addWidget(shownText);
        if (audio)
            inside->addWidget(
                retryButton(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise")), 0,
                Qt::AlignLeft);
        break;
    }
    }
    // A long text's card takes the rest of the page; its view scrolls.
    if (qobject_cast<LongTextView*>(shownText)) {
        m_column->addWidget(card, 1);
    } else {
        m_column->addWidget(card);
        // The stretch takes the rest of the page, so that a short card isn't pulled to full
        // height.
        m_column->addStretch();
    }
}

void TranscriptDetailView::send(const TranscriptRowAction& action) {
    // Looks the recording up at the click instead of keeping the one the button was built with;
    // when no detail is open, the action is dropped.
    if (const std::optional<StoredRecording>& opened = m_state.activeDetail())
        m_state.handle(action, *opened);
}
