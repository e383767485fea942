#pragma once

#include "ui/kit/TextFit.h"

#include <QString>
#include <QWidget>

#include <optional>

class AppIconCache;
class QPainter;

// How an application icon is drawn: the tile's corner radius and the fallback letter's size.
struct AppIconLook {
    double cornerRadius = 5;
    int letterSize = 10;
};

// An application's icon from the icon cache, fitted into its frame with rounded corners, or a
// dark tile with the upper-case fallback letter when the cache has none. The cache is asked at
// every drawing, so an icon stored later shows the next time. The owner sets the size.
class AppIconView : public QWidget, public TextFit {
    Q_OBJECT
public:
    AppIconView(AppIconCache& icons, const QString& bundleID, const QString& fallbackLetter,
                QWidget* parent = nullptr);

    // Shows another application.
    void setApp(const QString& bundleID, const QString& fallbackLetter);
    void setLook(const AppIconLook& look);
    const QString& fallbackLetter() const { return m_fallbackLetter; }

    // The first user-perceived character of a name, or "?" for an empty name.
    static QString fallbackLetter(const QString& appName);
    // Draws the icon or the letter tile into the frame; whether an icon was drawn.
    static bool paint(QPainter& painter, const QRectF& frame, AppIconCache& icons,
                      const QString& bundleID, const QString& fallbackLetter,
                      const AppIconLook& look = {});

    // The letter as paint() draws it into the frame, when the cache has no icon: what a
    // control that paints the tile reports of it.
    static std::optional<TextFit::Text> letterFit(const QRectF& frame, AppIconCache& icons,
                                                  const QString& bundleID,
                                                  const QString& fallbackLetter,
                                                  const AppIconLook& look = {});

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

    // Whether the last drawing showed an icon rather than the letter.
    bool showedIcon() const { return m_showedIcon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconCache& m_icons;
    QString m_bundleID;
    QString m_fallbackLetter;
    AppIconLook m_look;
    bool m_showedIcon = false;
};
