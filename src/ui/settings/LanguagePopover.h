#pragma once

#include <QFrame>
#include <QSet>
#include <QString>

#include <optional>

class AppSettings;
class QScrollArea;
class QVBoxLayout;
class SearchBox;

// The dictation-language picker's popover, 360 × 440: a search row over the languages in up
// to four sections (favourites, English, Indian, European). Choosing a row sets the dictation
// language and closes it; a heart changes the favourites and leaves it open. It follows the
// settings while open, and keeps its search text between openings. Closed by a click outside
// or Escape.
class LanguagePopover : public QFrame {
    Q_OBJECT
public:
    static constexpr QSize popoverSize{360, 440};

    explicit LanguagePopover(AppSettings& settings, QWidget* parent = nullptr);

    // Opens below `anchor` (above when the screen has no room below).
    void open(QWidget* anchor);
    [[nodiscard]] SearchBox* searchBox() const { return m_search; }
    [[nodiscard]] QWidget* content() const { return m_content; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    AppSettings& m_settings;
    SearchBox* m_search;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
};
