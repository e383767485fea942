#pragma once

#include "core/DeliveryDestination.h"
#include "ui/kit/TextFit.h"

#include <QString>
#include <QWidget>

class AppIconCache;
class QPainter;

// The capsule chip of a recording's facts: where its text went, its language, its word count,
// a duration or size text, and the refined, offline and failed marks. Drawn by the transcript
// rows directly and shown as a widget on the detail page.
class MetaChip : public QWidget, public TextFit {
    Q_OBJECT
public:
    struct Kind {
        enum class Case { destination, language, wordCount, duration, refined, offline, failed };

        Case kind = Case::language;
        DeliveryDestination destination; // destination
        QString text;                    // language, duration
        qint64 count = 0;                // wordCount

        static Kind makeDestination(const DeliveryDestination& to) {
            return {Case::destination, to, {}, 0};
        }
        static Kind language(const QString& badge) { return {Case::language, {}, badge, 0}; }
        static Kind wordCount(qint64 words) { return {Case::wordCount, {}, {}, words}; }
        static Kind duration(const QString& text) { return {Case::duration, {}, text, 0}; }
        static Kind refined() { return {Case::refined, {}, {}, 0}; }
        static Kind offline() { return {Case::offline, {}, {}, 0}; }
        static Kind failed() { return {Case::failed, {}, {}, 0}; }

        friend bool operator==(const Kind&, const Kind&) = default;
    };

    static constexpr double iconSide = 14;

    MetaChip(const Kind& kind, AppIconCache& icons, QWidget* parent = nullptr);

    const Kind& kind() const { return m_kind; }

    // The chip's text: the application's name, the badge, "12 words", "Refined", ...
    static QString text(const Kind& kind);
    static QSizeF size(const Kind& kind);
    // Draws the chip into a rectangle of size(kind).
    static void paint(QPainter& painter, const QRectF& rect, const Kind& kind, AppIconCache& icons);
    // The texts paint() draws into the rectangle: the label and, for a destination without an
    // icon, the letter of its tile.
    static QList<TextFit::Text> textFit(const QRectF& rect, const Kind& kind, AppIconCache& icons);

    QSize sizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    AppIconCache& m_icons;
};
