/*
 * Lets the user choose an input device from a dropdown and warns when the chosen one is absent.
 * While the widget is shown, a timer calls refresh(), which asks m_lister for the devices and
 * rebuilds the items if they changed. The choice is kept in m_selection as a device ID, apart from
 * the dropdown's index, so it survives rebuilds; showSelection() brings the dropdown and the
 * warning into line with it.
 */
#include "ui/MicrophonePicker.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/MRVDropdown.h"
#include "ui/kit/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The system's orange of warnings.
const QColor warningOrange(255, 149, 0);

} // namespace

MicrophonePicker::MicrophonePicker(QWidget* parent, Lister lister)
    : QWidget(parent)
    , m_lister(std::move(lister))
    , m_picker(new MRVDropdown(this))
    , m_warning(new QWidget(this)) {
    setObjectName(QStringLiteral("mrv.microphonePicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* title =
        plainLabel(QStringLiteral("Input device"),
                   MRVDesign::gabarito(12, MRVDesign::Weight::semibold), MRVDesign::inkSoft);
    title->setBuddy(m_picker);
    row->addWidget(title);
    row->addWidget(m_picker, 1);
    layout->addLayout(row);

    auto* warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(6);
    auto* icon = new QLabel(m_warning);
    icon->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), warningOrange, 12));
    auto* text = plainLabel(
        QStringLiteral(
            "Selected microphone is not currently available — falling back to system default."),
        MRVDesign::gabarito(11, MRVDesign::Weight::medium), warningOrange, TextWrap::words);
    text->setObjectName(QStringLiteral("mrv.microphonePicker.warning"));
    warningLayout->addWidget(icon, 0, Qt::AlignTop);
    warningLayout->addWidget(text, 1);
    layout->addWidget(m_warning);

    m_pollTimer.setInterval(2000);
    connect(&m_pollTimer, &QTimer::timeout, this, &MicrophonePicker::refresh);
    // activated fires only when the user picks an item, so index changes made by code do not come
    // back as choices.
    connect(m_picker, &QComboBox::activated, this, &MicrophonePicker::onActivated);
    // No devices have been listed yet, so this offers just the system default; the first refresh()
    // comes with showEvent().
    rebuildItems();
}

// Does not emit selectionChanged(), which is kept for choices the user makes.
void MicrophonePicker::setSelection(const std::optional<QString>& selection) {
    m_selection = selection;
    showSelection();
}

void MicrophonePicker::refresh() {
    auto mics = m_lister();
    // An unchanged list leaves the dropdown alone, so polling does not clear its items every two
    // seconds.
    if (mics == m_mics)
        return;
    m_mics = std::move(mics);
    rebuildItems();
}

void MicrophonePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refreshing at once avoids showing an old list until the first timer tick.
    refresh();
    m_pollTimer.start();
}

void MicrophonePicker::hideEvent(QHideEvent* event) {
    m_pollTimer.stop();
    QWidget::hideEvent(event);
}

QString MicrophonePicker::systemDefaultLabel() const {
    for (const auto& mic : m_mics) {
        if (mic.isSystemDefault)
            return QStringLiteral("System default — ") + mic.name;
    }
    return QStringLiteral("System default");
}

// Row 0 is the system default and carries no data; device rows carry their uniqueID. With two
// devices, row 1 is the separator and rows 2 and 3 are the devices. Clearing resets the current
// index, so showSelection() must follow.
void MicrophonePicker::rebuildItems() {
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    m_picker->addItem(systemDefaultLabel());
    if (!m_mics.isEmpty())
        m_picker->insertSeparator(1);
    for (const auto& mic : m_mics) {
        m_picker->addItem(mic.isSystemDefault ? mic.name + QStringLiteral(" (system default)")
                                              : mic.name,
                          mic.uniqueID);
    }
    showSelection();
}

void MicrophonePicker::showSelection() {
    const QSignalBlocker blocker(m_picker);
    if (!m_selection) {
        m_picker->setCurrentIndex(0);
        m_warning->setVisible(false);
        return;
    }
    // An absent device gives -1, which leaves the dropdown without a current item and shows the
    // warning. m_selection is kept, so the device is selected again when it returns to the list.
    const int index = m_picker->findData(*m_selection);
    m_picker->setCurrentIndex(index);
    m_warning->setVisible(index < 0);
}

void MicrophonePicker::onActivated(int index) {
    const QVariant data = m_picker->itemData(index);
    // Only the system default row can be picked without data, and it becomes an empty selection.
    const std::optional<QString> chosen =
        data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
    if (chosen == m_selection)
        return;
    m_selection = chosen;
    // Updated before the signal, so receivers find the new choice in place and the warning already
    // settled.
    showSelection();
    emit selectionChanged();
}
