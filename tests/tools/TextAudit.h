#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// Finds the texts of a window that a person would not read whole: every visible label, button
// and control that draws its own text is measured against the room it has, and against what
// its ancestors leave visible. What a control of the application draws is recorded from its
// painting (`PaintedTexts`), a list's rows too, so no text escapes the check by not being
// reported. A text is "cut" when its room is smaller than it needs, or when a part of it is
// hidden by an ancestor other than a scrolled view; "elided" when the control shortened it
// with "…"; "overlap" when two texts painted by one control, or in one row of a list, cover
// each other; "unreported" when a control that reports its texts (`TextFit`, `ItemTextFit`)
// paints one its report leaves out.
class TextAudit {
public:
    struct Finding {
        QString what;   // "cut", "elided", "overlap" or "unreported"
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
