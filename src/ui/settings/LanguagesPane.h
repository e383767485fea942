#pragma once

#include "ui/settings/SettingsPane.h"

class LanguageDictateDropdown;
class MRVSegment;
class OfflineModelsCard;
struct WindowContext;

// The languages and models pane: the dictation language with its favourites, online or
// offline transcription, and the offline models.
class LanguagesPane : public SettingsPane {
    Q_OBJECT
public:
    explicit LanguagesPane(const WindowContext& context, QWidget* parent = nullptr);

    [[nodiscard]] LanguageDictateDropdown* dropdown() const { return m_dropdown; }
    [[nodiscard]] MRVSegment* modeSegment() const { return m_mode; }
    [[nodiscard]] OfflineModelsCard* modelsCard() const { return m_models; }

private:
    LanguageDictateDropdown* m_dropdown;
    MRVSegment* m_mode;
    OfflineModelsCard* m_models;
};
