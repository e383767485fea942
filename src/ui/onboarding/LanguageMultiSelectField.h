#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

class AppSettings;

class QLineEdit;
class QVBoxLayout;
class QWidget;

// The languages picker: a field telling how many languages are chosen, which opens a popup
// with a search box and every language in three sections, each with a check box. A tick
// stores the set at once and keeps the preferred language inside it.
class LanguageMultiSelectField : public QAbstractButton {
    Q_OBJECT
public:
    explicit LanguageMultiSelectField(AppSettings& settings, QWidget* parent = nullptr);

    bool isOpen() const;
    void setOpen(bool open);
    QString query() const { return m_query; }
    // The popup (built on first opening): its search box and its rows.
    QFrame* popup() const { return m_popup; }
    QLineEdit* searchField() const { return m_search; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPopup();
    void rebuildRows();
    void toggle(const QString& code);

    AppSettings& m_settings;
    QString m_query;
    QPointer<QFrame> m_popup;
    QLineEdit* m_search = nullptr;
    QWidget* m_clear = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
};
