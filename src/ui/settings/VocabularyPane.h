#pragma once

#include "ui/settings/SettingsPane.h"

class AppSettings;
class QLineEdit;
class QVBoxLayout;
class SettingsSection;
struct WindowContext;

// The custom vocabulary: an add field that takes one term or a list, and the terms with their
// remove buttons.
class VocabularyPane : public SettingsPane {
    Q_OBJECT
public:
    explicit VocabularyPane(const WindowContext& context, QWidget* parent = nullptr);

    void addTerm();

private:
    void showTerms();

    AppSettings& m_settings;
    QLineEdit* m_field;
    SettingsSection* m_terms;
    QWidget* m_list = nullptr;
};
