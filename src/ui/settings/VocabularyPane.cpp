/*
 * Shows the custom vocabulary and edits it, with the settings as the only place where the terms
 * are kept. Adding and removing both compute a new list through VocabularyTerms and write it to
 * the settings. Neither touches the rows: customVocabularyChanged leads to showTerms(), which
 * builds the whole list anew. A change made elsewhere therefore reaches the pane by the same path.
 */
#include "ui/settings/VocabularyPane.h"

#include "app/AppSettings.h"
#include "app/WindowContext.h"
#include "ui/MRVDesign.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/SettingsSection.h"
#include "ui/settings/SettingsText.h"
#include "ui/settings/VocabRow.h"
#include "ui/settings/VocabularyTerms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using MRVDesign::Weight;

VocabularyPane::VocabularyPane(const WindowContext& context, QWidget* parent)
    : SettingsPane(QStringLiteral("Vocabulary"),
                   QStringLiteral(
                       "Names, jargon, and acronyms that should always be transcribed correctly."),
                   parent)
    , m_settings(context.settings) {
    SettingsSection* add = addSection(QStringLiteral("Add a term"));
    auto* addBox = new QWidget;
    auto* column = new QVBoxLayout(addBox);
    column->setContentsMargins(0, 14, 0, 14);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("mrv.settings.vocabularyField"));
    m_field->setPlaceholderText(QStringLiteral("e.g. Konark, Kathakali, Adrak chai"));
    m_field->setFont(MRVDesign::gabarito(13, Weight::regular));
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px "
                       "solid %3; border-radius: 8px; padding: 8px 12px; }")
            .arg(MRVDesign::paper.name(), MRVDesign::ink.name(), MRVDesign::cream2.name()));
    connect(m_field, &QLineEdit::returnPressed, this, &VocabularyPane::addTerm);
    row->addWidget(m_field, 1);
    row->addWidget(new MRVButton(
        QStringLiteral("Add"), [this] { addTerm(); }, MRVButton::Style::dark));
    column->addLayout(row);
    column->addWidget(
        plainLabel(QStringLiteral("Tip: paste a comma-separated list to add multiple at "
                                  "once."),
                   MRVDesign::gabarito(11, Weight::regular), MRVDesign::inkMute));
    add->addWidget(addBox);

    // The title stays empty only until showTerms() sets it with the count. The section must exist
    // before that first call, which fills the list without waiting for a signal.
    m_terms = addSection(QString());
    showTerms();
    connect(&m_settings, &AppSettings::customVocabularyChanged, this, &VocabularyPane::showTerms);
}

// Runs for both the Return key and the Add button.
void VocabularyPane::addTerm() {
    const std::optional<QStringList> added =
        VocabularyTerms::add(m_settings.customVocabulary(), m_field->text());
    // An entry without a term, such as a lone comma, changes nothing and leaves the text in the
    // field. An entry whose terms are all known still gives a list, so the field is cleared.
    if (!added)
        return;
    m_settings.setCustomVocabulary(*added);
    m_field->clear();
}

void VocabularyPane::showTerms() {
    const QStringList terms = m_settings.customVocabulary();
    m_terms->setTitle(QStringLiteral("Your terms · %1").arg(terms.size()));
    if (m_list) { // may be the sender of this change: let its click finish first
        // Hidden at once, because deleteLater() waits for the event loop and the old list would
        // otherwise show beside the new one.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    auto* column = new QVBoxLayout(m_list);
    if (terms.isEmpty()) {
        column->setContentsMargins(0, 14, 0, 14);
        column->addWidget(SettingsText::wrapping(
            QStringLiteral("Nothing added yet. Add a term above — refinement will protect its "
                           "exact spelling and capitalization."),
            MRVDesign::gabarito(12, Weight::regular), MRVDesign::inkMute));
    } else {
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(6);
        for (const QString& term : terms) {
            // The term is captured by value, since the loop's reference is gone by the time of a
            // click. The vocabulary is read again at the click, so the removal starts from the
            // current list.
            column->addWidget(new VocabRow(term, [this, term] {
                m_settings.setCustomVocabulary(
                    VocabularyTerms::remove(m_settings.customVocabulary(), term));
            }));
        }
    }
    m_terms->addWidget(m_list);
}
