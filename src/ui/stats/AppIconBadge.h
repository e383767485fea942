#pragma once

#include <QString>
#include <QWidget>

class AppIconCache;

// A destination's 26 × 26 badge: the kit's application icon with a 6-point corner and an
// 11-point letter. The cache is asked each time the badge is drawn.
class AppIconBadge : public QWidget {
    Q_OBJECT

public:
    explicit AppIconBadge(AppIconCache& icons, QWidget* parent = nullptr);

    void setApp(const QString& bundleID, const QString& fallbackLetter);
    // Whether the last drawing showed an icon rather than the letter.
    bool showedIcon() const { return m_showedIcon; }
    const QString& fallbackLetter() const { return m_fallbackLetter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconCache& m_icons;
    QString m_bundleID;
    QString m_fallbackLetter;
    bool m_showedIcon = false;
};
