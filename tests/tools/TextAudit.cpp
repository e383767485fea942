#include "TextAudit.h"

#include "PaintedTexts.h"
#include "ui/kit/ItemTextFit.h"
#include "ui/kit/TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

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
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        // An empty field shows its placeholder between the margins Qt keeps in a field,
        // shortened with "…" when it is wider.
        if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
            return {};
        constexpr int fieldMargin = 2;
        const QMargins margins = edit->textMargins();
        const QRectF fieldRoom =
            QRectF(edit->contentsRect())
                .adjusted(margins.left() + fieldMargin, 0, -margins.right() - fieldMargin, 0);
        const int width = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
        const QRectF text(fieldRoom.left(), 0, std::min<qreal>(width, fieldRoom.width()),
                          room.height());
        return {{edit->placeholderText(), text, width > fieldRoom.width(), fieldRoom}};
    }
    return {};
}

// The texts a list's delegate draws in the rows the view shows, in the viewport's coordinates.
QList<TextFit::Text> itemTextsOf(const QAbstractItemView& view) {
    const auto* fit = dynamic_cast<const ItemTextFit*>(view.itemDelegate());
    const QAbstractItemModel* model = view.model();
    if (!fit || !model)
        return {};
    QList<TextFit::Text> texts;
    const QRect shown = view.viewport()->rect();
    for (int row = 0; row < model->rowCount(view.rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view.rootIndex());
        const QRect item = view.visualRect(index);
        if (!item.intersects(shown))
            continue;
        for (TextFit::Text text : fit->itemTextFit(index)) {
            text.needs.translate(item.topLeft());
            text.room = (text.room.isEmpty() ? QRectF(QPointF(), item.size()) : text.room)
                            .translated(item.topLeft());
            texts.append(text);
        }
    }
    return texts;
}

bool mayBeShortened(const QString& text, const QStringList& mayElide) {
    for (const QString& allowed : mayElide)
        if (text.startsWith(allowed))
            return true;
    return false;
}

// Whether the widget is of a class of this application (or a local one), not one of Qt's:
// its painting is its own, so what it draws is recorded rather than assumed. A field's or a
// scrolled view's text scrolls inside it and is left out.
bool paintsOwnTexts(const QWidget& widget) {
    if (qobject_cast<const QLineEdit*>(&widget) ||
        qobject_cast<const QAbstractScrollArea*>(&widget))
        return false;
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status);
    const bool own = status == 0 && name && name[0] != 'Q';
    std::free(name);
    return own;
}

// The painted texts as texts to check: each one's room is the widget, or the part of it its
// painter clipped the text to.
QList<TextFit::Text> asChecked(const QList<PaintedTexts::Text>& painted, const QRectF& area) {
    QList<TextFit::Text> texts;
    for (const PaintedTexts::Text& text : painted)
        texts.append({text.text, text.at, false, text.clip.isEmpty() ? area : text.clip & area});
    return texts;
}

// Two texts of one control or row that cover each other by more than a rounding.
bool overlap(const QRectF& a, const QRectF& b) {
    const QRectF both = a & b;
    return both.width() > 2 * kAuditSlack && both.height() > 2 * kAuditSlack;
}

// A painted text the control's report leaves out: part of it lies outside every text the
// control says it draws.
bool unreported(const PaintedTexts::Text& painted, const QList<TextFit::Text>& reported) {
    QRegion said;
    for (const TextFit::Text& text : reported)
        said += text.needs.toAlignedRect().adjusted(-kAuditSlack, -kAuditSlack, kAuditSlack,
                                                    kAuditSlack);
    const QRect at = painted.at.toAlignedRect().adjusted(2, 2, -2, -2);
    return at.isValid() && !(QRegion(at) - said).isEmpty();
}

QList<TextAudit::Finding> overlapsOf(const QList<PaintedTexts::Text>& texts, const QString& name,
                                     const QPoint& origin) {
    QList<TextAudit::Finding> findings;
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            if (overlap(texts[i].at, texts[j].at))
                findings.append(
                    {QStringLiteral("overlap"), name,
                     shortText(texts[i].text) + QStringLiteral(" / ") + shortText(texts[j].text),
                     texts[i].at.toAlignedRect().translated(origin),
                     texts[j].at.toAlignedRect().translated(origin)});
    return findings;
}

QList<TextAudit::Finding> unreportedOf(const QList<PaintedTexts::Text>& painted,
                                       const QList<TextFit::Text>& reported, const QString& name,
                                       const QPoint& origin) {
    QList<TextAudit::Finding> findings;
    for (const PaintedTexts::Text& text : painted)
        if (unreported(text, reported))
            findings.append({QStringLiteral("unreported"), name, shortText(text.text),
                             text.at.toAlignedRect().translated(origin), QRect()});
    return findings;
}

// The texts a list's delegate paints, row by row: each must lie within its row, appear in what
// the delegate reports for that row, and leave the row's other texts clear.
template <typename Check>
void checkPaintedRows(const QAbstractItemView& view, const QString& name, const QPoint& origin,
                      const QRect& rows, const Check& check, QList<TextAudit::Finding>& findings) {
    const auto* fit = dynamic_cast<const ItemTextFit*>(view.itemDelegate());
    if (!fit && !paintsOwnTexts(view))
        return;
    QHash<QPersistentModelIndex, QList<PaintedTexts::Text>> byRow;
    for (const PaintedTexts::Text& text : PaintedTexts::of(*view.viewport())) {
        const QModelIndex index = view.indexAt(text.at.center().toPoint());
        if (index.isValid())
            byRow[index].append(text);
    }
    for (auto row = byRow.cbegin(); row != byRow.cend(); ++row) {
        const QRect item = view.visualRect(row.key());
        check(asChecked(row.value(), QRectF(item)), name, rows);
        if (fit) {
            QList<TextFit::Text> reported = fit->itemTextFit(row.key());
            for (TextFit::Text& text : reported)
                text.needs.translate(item.topLeft());
            findings.append(unreportedOf(row.value(), reported, name, origin));
        }
        findings.append(overlapsOf(row.value(), name, origin));
    }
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
        const QPoint origin = widget->mapTo(&root, QPoint(0, 0));
        const Visible visible = visibleArea(*widget, root);
        const auto check = [&](const QList<TextFit::Text>& texts, const QString& name,
                               const QRect& fitsIn) {
            const QRect fits =
                fitsIn.adjusted(-kAuditSlack, -kAuditSlack, kAuditSlack, kAuditSlack);
            for (const TextFit::Text& text : texts) {
                const QRect needs = text.needs.toAlignedRect().translated(origin);
                if (!needs.intersects(visible.area) && fits.contains(needs))
                    continue; // scrolled out of sight
                const QRect room = text.room.isEmpty()
                                       ? QRect(origin, widget->size())
                                       : text.room.toAlignedRect().translated(origin);
                const Finding finding{QString(), name, shortText(text.text), needs, fitsIn & room};
                if (!room.adjusted(-kAuditSlack, -kAuditSlack, kAuditSlack, kAuditSlack)
                         .contains(needs) ||
                    !fits.contains(needs)) {
                    Finding cut = finding;
                    cut.what = QStringLiteral("cut");
                    findings.append(cut);
                } else if (text.elided && !mayBeShortened(text.text, mayElide)) {
                    Finding elided = finding;
                    elided.what = QStringLiteral("elided");
                    findings.append(elided);
                }
            }
        };
        const QString name = widgetName(*widget);
        const QList<PaintedTexts::Text> painted =
            paintsOwnTexts(*widget) ? PaintedTexts::of(*widget) : QList<PaintedTexts::Text>();
        if (const auto* fit = dynamic_cast<const TextFit*>(widget)) {
            const QList<TextFit::Text> reported = fit->textFit();
            check(reported, name, visible.scrolledArea);
            findings.append(unreportedOf(painted, reported, name, origin));
        } else if (!painted.isEmpty()) {
            check(asChecked(painted, QRectF(widget->rect())), name, visible.scrolledArea);
        } else {
            check(textsOf(*widget), name, visible.scrolledArea);
        }
        findings.append(overlapsOf(painted, name, origin));
        // A list's rows scroll up and down in its viewport: one half out of sight is not cut.
        if (const QAbstractScrollArea* view = scrolledViewOf(*widget))
            if (const auto* items = qobject_cast<const QAbstractItemView*>(view)) {
                constexpr int unbounded = 1 << 24;
                const QRect rows = visible.scrolledArea.adjusted(0, -unbounded, 0, unbounded);
                const QString itemName = widgetName(*items) + QStringLiteral(" item");
                check(itemTextsOf(*items), itemName, rows);
                checkPaintedRows(*items, itemName, origin, rows, check, findings);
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
    if (finding.what == QStringLiteral("overlap"))
        return QStringLiteral("overlap %1 \"%2\": %3 covers %4")
            .arg(finding.widget, finding.text, size(finding.needs), size(finding.has));
    if (finding.what == QStringLiteral("unreported"))
        return QStringLiteral("unreported %1 \"%2\": drawn at %3 but not in its text report")
            .arg(finding.widget, finding.text, size(finding.needs));
    return QStringLiteral("%1 %2 \"%3\": needs %4, has %5")
        .arg(finding.what, finding.widget, finding.text, size(finding.needs), size(finding.has));
}
