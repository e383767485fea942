#include "TextAudit.h"

#include "ui/kit/TextFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

// A rectangle that may overhang its room by this much still counts as fitting: text
// measurements are fractional and rooms are whole pixels.
constexpr int kAuditSlack = 1;

struct Visible {
    QRect area;         // what the ancestors leave of the widget, in root coordinates
    QRect scrolledArea; // the same, leaving out what scrolled views hide
};

// The scrolled view whose viewport `widget` is, if it is one: what it clips is scrolled out of
// sight, not cut, in the directions it scrolls.
const QAbstractScrollArea* scrolledViewOf(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget ? area : nullptr;
}

// What of `widget` its ancestors up to `root` leave visible. Above a scrolled view's viewport
// only the viewport's own clipping counts for the unscrolled area: a row scrolled half out of
// the view is scrolled, not cut.
Visible visibleArea(const QWidget& widget, const QWidget& root) {
    const QPoint origin = widget.mapTo(&root, QPoint(0, 0));
    QRect area(origin, widget.size());
    QRect unscrolled = area;
    bool inScrolledView = false;
    for (const QWidget* parent = widget.parentWidget(); parent && parent != root.parentWidget();
         parent = parent->parentWidget()) {
        const QRect room(parent->mapTo(&root, QPoint(0, 0)), parent->size());
        area &= room;
        if (const QAbstractScrollArea* view = scrolledViewOf(*parent); view && !inScrolledView) {
            inScrolledView = true;
            if (view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                unscrolled.setRect(std::max(unscrolled.left(), room.left()), unscrolled.top(),
                                   std::min(unscrolled.right(), room.right()) -
                                       std::max(unscrolled.left(), room.left()) + 1,
                                   unscrolled.height());
            if (view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                unscrolled.setRect(unscrolled.left(), std::max(unscrolled.top(), room.top()),
                                   unscrolled.width(),
                                   std::min(unscrolled.bottom(), room.bottom()) -
                                       std::max(unscrolled.top(), room.top()) + 1);
        } else if (!inScrolledView) {
            unscrolled &= room;
        }
        if (parent == &root)
            break;
    }
    return {area, unscrolled};
}

QString widgetName(const QWidget& widget) {
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QLatin1Char('#') + widget.objectName();
    return name;
}

QString shortText(const QString& text) {
    QString plain = text.simplified();
    if (Qt::mightBeRichText(plain)) {
        QTextDocument document;
        document.setHtml(plain);
        plain = document.toPlainText().simplified();
    }
    return plain.size() > 60 ? plain.left(59) + QChar(0x2026) : plain;
}

// The texts of a widget, with the rectangle each needs in the widget's coordinates.
QList<TextFit::Text> textsOf(const QWidget& widget) {
    if (const auto* fit = dynamic_cast<const TextFit*>(&widget))
        return fit->textFit();
    const QRect room = widget.rect();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().trimmed().isEmpty())
            return {};
        QSize needs = label->sizeHint();
        if (label->wordWrap()) {
            needs.setWidth(room.width());
            needs.setHeight(label->heightForWidth(room.width()));
        }
        const QRect at =
            QStyle::alignedRect(label->layoutDirection(), label->alignment(), needs, room);
        return {{label->text(), QRectF(at), false}};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().trimmed().isEmpty())
            return {};
        QSize needs = button->sizeHint();
        if (qobject_cast<const QPushButton*>(button)) {
            // A push button's size hint has a least width of its own; the text needs less.
            QString shown = button->text();
            shown.remove(QLatin1Char('&'));
            int width = button->fontMetrics().horizontalAdvance(shown) + 8;
            if (!button->icon().isNull())
                width += button->iconSize().width() + 4;
            needs.setWidth(width);
        }
        const QRect at =
            QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter,
                                needs.boundedTo(QSize(needs.width(), room.height())), room);
        return {{button->text(), QRectF(at), false}};
    }
    return {};
}

bool mayBeShortened(const QString& text, const QStringList& mayElide) {
    for (const QString& allowed : mayElide)
        if (text.startsWith(allowed))
            return true;
    return false;
}

} // namespace

QList<TextAudit::Finding> TextAudit::run(const QWidget& root, const QStringList& mayElide) {
    QList<Finding> findings;
    QList<const QWidget*> widgets{&root};
    for (QWidget* child : root.findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        // Windows of their own (dialogs, menus) are checked on their own.
        if (widget != &root && (!widget->isVisibleTo(&root) || widget->window() != root.window()))
            continue;
        const QList<TextFit::Text> texts = textsOf(*widget);
        if (texts.isEmpty())
            continue;
        const Visible visible = visibleArea(*widget, root);
        const QPoint origin = widget->mapTo(&root, QPoint(0, 0));
        for (const TextFit::Text& text : texts) {
            const QRect needs = text.needs.toAlignedRect().translated(origin);
            const QRect fits =
                visible.scrolledArea.adjusted(-kAuditSlack, -kAuditSlack, kAuditSlack, kAuditSlack);
            if (!needs.intersects(visible.area) && fits.contains(needs))
                continue; // scrolled out of sight
            const QRect own = QRect(origin, widget->size())
                                  .adjusted(-kAuditSlack, -kAuditSlack, kAuditSlack, kAuditSlack);
            const Finding finding{QString(), widgetName(*widget), shortText(text.text), needs,
                                  visible.scrolledArea & QRect(origin, widget->size())};
            if (!own.contains(needs) || !fits.contains(needs)) {
                Finding cut = finding;
                cut.what = QStringLiteral("cut");
                findings.append(cut);
            } else if (text.elided && !mayBeShortened(text.text, mayElide)) {
                Finding elided = finding;
                elided.what = QStringLiteral("elided");
                findings.append(elided);
            }
        }
    }
    return findings;
}

QString TextAudit::describe(const Finding& finding) {
    const auto size = [](const QRect& rect) {
        return QStringLiteral("%1x%2 at %3,%4")
            .arg(rect.width())
            .arg(rect.height())
            .arg(rect.x())
            .arg(rect.y());
    };
    return QStringLiteral("%1 %2 \"%3\": needs %4, has %5")
        .arg(finding.what, finding.widget, finding.text, size(finding.needs), size(finding.has));
}
