#pragma once

#include "ui/kit/HoverButton.h"

class AppSettings;
class LanguagePopover;

// The dictation-language picker's trigger: a capsule with the language's code badge, its
// name, a heart when it is a favourite and a chevron. A click opens (or closes) the popover.
class LanguageDictateDropdown : public HoverButton {
    Q_OBJECT
public:
    explicit LanguageDictateDropdown(AppSettings& settings, QWidget* parent = nullptr);

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] LanguagePopover* popover() const { return m_popover; }
    // The language's name as the trigger shows it.
    [[nodiscard]] QString languageName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();
    [[nodiscard]] QString language() const;
    [[nodiscard]] bool isFavorite() const;

    AppSettings& m_settings;
    LanguagePopover* m_popover;
};
