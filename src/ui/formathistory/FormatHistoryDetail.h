#pragma once

#include "stores/FormatHistoryEntry.h"

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QScrollArea;
class ElidedLabel;
class FormatResultView;
class LongTextView;
class OriginalTextBox;
class PaintedWidget;
class PlainTextButton;
class RectIconButton;
class RectPillButton;

// The detail column of one format run: header with badge, title, subtitle and the actions
// pin, re-run, copy and delete; the clipboard notice; the result as formatted text with
// Insert; the original selection, collapsed until "Show full"; and four facts. It shows the
// run and reports the user's intent; the page makes every change. A detail belongs to one
// run: the page makes a new one for another run and updates this one in place otherwise.
class FormatHistoryDetail : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> togglePin;
        std::function<void()> copy;
        std::function<void()> insert;
        std::function<void()> rerun;
        std::function<void()> remove;
    };

    // How long the copy button reads "Copied".
    static constexpr int copiedFlashMs = 1400;
    // Longer texts are counted off the GUI thread.
    static constexpr qsizetype countInPlaceLength = 100'000;

    FormatHistoryDetail(const FormatHistoryEntry& entry, bool isBusy, Actions actions,
                        QDateTime now, QTimeZone zone, QWidget* parent = nullptr);

    const FormatHistoryEntry& entry() const { return m_entry; }
    // The same run, changed in the store, or the page's clock moved on.
    void update(const FormatHistoryEntry& entry, bool isBusy, const QDateTime& now);

    // For the page's tests and its screenshot tool.
    RectPillButton* rerunButton() const { return m_rerun; }
    RectPillButton* copyButton() const { return m_copy; }
    RectPillButton* insertButton() const { return m_insert; }
    RectIconButton* pinButton() const { return m_pin; }
    RectIconButton* deleteButton() const { return m_delete; }
    PlainTextButton* originalToggle() const { return m_toggle; }
    OriginalTextBox* originalBox() const { return m_original; }
    FormatResultView* resultView() const { return m_result; }
    LongTextView* longResultView() const { return m_longResult; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // "Today · 3:42 PM · Notes".
    static QString subtitle(const FormatHistoryEntry& entry, const QDateTime& now,
                            const QTimeZone& zone);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBanner();
    QWidget* buildResultBlock();
    QWidget* buildOriginalBlock();
    QWidget* buildFacts();
    void arrangeHeader();
    void arrangeFacts();
    void refresh();
    void showResult();
    // The words of the text in fact tile 0 (original) or 1 (result), counted once per text.
    void showWordCount(int fact, const QString& text);
    void copyWithFlash();
    void toggleOriginal();

    FormatHistoryEntry m_entry;
    bool m_isBusy;
    Actions m_actions;
    QDateTime m_now;
    QTimeZone m_zone;
    bool m_justCopied = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerColumn = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QVBoxLayout* m_headerTexts = nullptr;
    QHBoxLayout* m_subtitleRow = nullptr;
    QHBoxLayout* m_chipRow = nullptr;
    QWidget* m_headerActions = nullptr;
    PaintedWidget* m_badge = nullptr;
    ElidedLabel* m_title = nullptr;
    PaintedWidget* m_titleStar = nullptr;
    ElidedLabel* m_subtitle = nullptr;
    QLabel* m_chipDot = nullptr;
    PaintedWidget* m_chip = nullptr;
    RectIconButton* m_pin = nullptr;
    RectPillButton* m_rerun = nullptr;
    RectPillButton* m_copy = nullptr;
    RectIconButton* m_delete = nullptr;
    QWidget* m_banner = nullptr;
    RectPillButton* m_insert = nullptr;
    QLabel* m_plainNote = nullptr;
    FormatResultView* m_result = nullptr;
    LongTextView* m_longResult = nullptr;
    // The last result whose parsed tree was over a bound.
    std::optional<QString> m_refusedMarkdown;
    PlainTextButton* m_toggle = nullptr;
    OriginalTextBox* m_original = nullptr;
    QWidget* m_facts = nullptr;
    QGridLayout* m_factsGrid = nullptr;
    QWidget* m_factTiles[4] = {};
    int m_factColumns = 4;
    QLabel* m_factValues[4] = {};
    std::optional<QString> m_countedTexts[2];
};
