// Shows every control of the window kit, normal and hovered (and confirmed for the copy
// buttons). With --screenshots <folder>, writes <folder>/<state>.png for each state and the
// whole sheet as kit.png, then exits.

#include "ScreenshotDemo.h"
#include "fakes/ManualTimers.h"
#include "ui/MRVDesign.h"
#include "ui/kit/BackButton.h"
#include "ui/kit/CopyIconButton.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/MRVIconButton.h"
#include "ui/kit/MRVPillButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace {

// One state of one control: how to make it and what to do to it before it is drawn.
struct State {
    // Used three times: as the file name, as the caption on the sheet and in the list of states.
    QString name;
    // Called twice for each state, because a widget has one parent and the control appears both in
    // a frame and on the sheet. It must return a new widget each time.
    std::function<QWidget*()> make;
    std::function<void(QWidget&)> prepare;
};

// Sends the enter event directly instead of moving the pointer, which could hover only one control
// at a time. Here many stay hovered together.
void hover(QWidget& widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&widget, &enter);
}

// The cast is unchecked, so only states whose control is a button may use this.
void tap(QWidget& widget) {
    static_cast<QAbstractButton&>(widget).click();
}

// Lets animations run to their end.
void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lists the states in the order of the rows on the sheet. The timers must outlive the controls
// made from them.
QList<State> states(OneShotTimers& timers) {
    const auto none = [](QWidget&) {};
    const auto pill = [] {
        return new MRVPillButton(QStringLiteral("Format History"),
                                 QStringLiteral("clock.arrow.circlepath"), {});
    };
    const auto icon = [] {
        return new MRVIconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), {});
    };
    const auto back = [] { return new BackButton(QStringLiteral("Transcripts"), {}); };
    // The function object is called after states() has returned. That works because the capture
    // refers to the caller's timers and not to a local object.
    const auto copyIcon = [&timers] {
        return new CopyIconButton(QStringLiteral("Copy transcript"), {}, timers);
    };
    const auto copyPill = [&timers] { return new CopyPillButton({}, timers); };
    const auto flow = [] {
        auto* box = new QWidget;
        auto* layout = new FlowLayout(8, box);
        // Names of very different lengths, too wide together for 300 pixels, so the layout has to
        // wrap them into several rows.
        for (const char* name : {"English", "Hindi", "Tamil", "Portuguese (Brazil)", "German",
                                 "Japanese", "Bengali", "Spanish"}) {
            auto* chip = new QLabel(QString::fromUtf8(name));
            chip->setFont(MRVDesign::gabarito(13, MRVDesign::Weight::semibold));
            chip->setStyleSheet(QStringLiteral("background: #ECE5D5; border-radius: 14px; "
                                               "padding: 6px 12px; color: #0E0E0E;"));
            layout->addWidget(chip);
        }
        // The height of a flow layout depends on its width, so the height is asked for at the very
        // width fixed here. Change both numbers together.
        box->setFixedWidth(300);
        box->setFixedHeight(layout->heightForWidth(300));
        return box;
    };
    return {
        {QStringLiteral("pill-button"), pill, none},
        {QStringLiteral("pill-button-hovered"), pill, hover},
        {QStringLiteral("icon-button"), icon, none},
        {QStringLiteral("icon-button-hovered"), icon, hover},
        {QStringLiteral("back-button"), back, none},
        {QStringLiteral("back-button-hovered"), back, hover},
        {QStringLiteral("copy-icon-button"), copyIcon, none},
        {QStringLiteral("copy-icon-button-hovered"), copyIcon, hover},
        {QStringLiteral("copy-icon-button-copied"), copyIcon, tap},
        {QStringLiteral("copy-pill-button"), copyPill, none},
        {QStringLiteral("copy-pill-button-hovered"), copyPill, hover},
        {QStringLiteral("copy-pill-button-copied"), copyPill, tap},
        {QStringLiteral("flow-layout"), flow, none},
    };
}

// A control on the window's cream background with some room around it.
QWidget* framed(QWidget* control) {
    auto* frame = new QWidget;
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    frame->setPalette(palette);
    auto* layout = new QGridLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    // The layout makes the frame the control's parent, so deleting the frame deletes the control
    // too.
    layout->addWidget(control);
    return frame;
}

} // namespace

int main(int argc, char** argv) {
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);
    ManualTimers timers; // the copy confirmations stay on until the tool ends

    // Declared after the timers, so the copy buttons on it are destroyed before the timers they
    // use.
    QWidget sheet;
    sheet.setWindowTitle(QStringLiteral("Murvane kit"));
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    sheet.setPalette(palette);
    auto* grid = new QGridLayout(&sheet);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(14);

    QList<std::pair<QWidget*, State>> shown;
    int row = 0;
    for (const State& state : states(timers)) {
        QWidget* single = framed(state.make());
        single->show();
        QWidget* onSheet = state.make();
        auto* caption = new QLabel(state.name);
        caption->setFont(MRVDesign::gabarito(11, MRVDesign::Weight::medium));
        grid->addWidget(caption, row, 0);
        // Aligned left, a control keeps its own width instead of stretching to that of the column.
        grid->addWidget(onSheet, row, 1, Qt::AlignLeft);
        ++row;
        shown.append({single, state});
        // The control is the frame's only child widget, so the first one found is the control
        // itself and not a part of it.
        state.prepare(*single->findChild<QWidget*>());
        state.prepare(*onSheet);
    }
    sheet.show();
    // One wait serves all the controls, as their animations run side by side.
    settle();
    for (auto& [single, state] : shown) {
        demo.save(*single, state.name);
        // The frames have no parent, so they are deleted by hand once saved.
        delete single;
    }
    demo.save(sheet, QStringLiteral("kit"));
    // Without a folder to write to, the sheet stays open for a person to look at and try.
    if (demo.writing())
        return demo.exitCode();
    return QApplication::exec();
}
