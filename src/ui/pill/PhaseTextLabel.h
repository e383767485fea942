#pragma once

#include "ui/kit/TextFit.h"

#include <QLabel>

// The pill's text for a phase: the whole text, and the lines it is shown as, which end in "…"
// when the pill has no room for all of it.
class PhaseTextLabel : public QLabel, public TextFit {
    Q_OBJECT

public:
    PhaseTextLabel(const QString& text, const QString& shown, QWidget* parent = nullptr);

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

private:
    QString m_text;
};
