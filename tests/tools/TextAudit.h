#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// Finds the texts of a window that a person would not read whole: every visible label, button
// and control that draws its own text (`TextFit`) is measured against the room it has, and
// against what its ancestors leave visible. A text is "cut" when its room is smaller than it
// needs, or when a part of it is hidden by an ancestor other than a scrolled view; "elided"
// when the control shortened it with "…".
class TextAudit {
public:
    struct Finding {
        QString what;   // "cut" or "elided"
        QString widget; // class and object name
        QString text;   // the text, shortened for the report
        QRect needs;    // in the audited window's coordinates
        QRect has;
    };

    // The findings in the tree of `root`, leaving out elisions of the texts in `mayElide`
    // (a text may elide when it starts with one of them).
    static QList<Finding> run(const QWidget& root, const QStringList& mayElide = {});
    static QString describe(const Finding& finding);
};
