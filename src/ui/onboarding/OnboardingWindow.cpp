/*
 * Keeps a fixed frame of progress dots and page area, and swaps the single page in it when the
 * coordinator changes step. The coordinator's stepChanged leads to showStep, which takes a picture
 * of the window, replaces the page through buildPage and starts the fade. The animation writes
 * m_leavingOpacity, and the overlay reads that and m_leaving by reference when it paints.
 * Background and page both follow the coordinator's step, so the coordinator has to exist before
 * anything is built or painted.
 */
#include "ui/onboarding/OnboardingWindow.h"

#include "app/AppCoordinator.h"
#include "app/WindowContext.h"
#include "platform/KeySynthesizer.h"
#include "platform/MicrophonePermission.h"
#include "ui/MRVDesign.h"
#include "ui/ShortcutRecorder.h"
#include "ui/onboarding/OnbAccessibilityStep.h"
#include "ui/onboarding/OnbDownloadStep.h"
#include "ui/onboarding/OnbHowItWorksStep.h"
#include "ui/onboarding/OnbLanguagesStep.h"
#include "ui/onboarding/OnbMicrophoneStep.h"
#include "ui/onboarding/OnbShortcutStep.h"
#include "ui/onboarding/OnbSignInStep.h"
#include "ui/onboarding/OnbTryItStep.h"
#include "ui/onboarding/OnbWelcomeStep.h"
#include "ui/onboarding/OnboardingProgressDots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

using Step = OnboardingCoordinator::Step;

// The picture of the window before a page change, drawn at a falling opacity over the new one.
class FadeOverlay : public QWidget {
public:
    // Keeps references to the window's picture and opacity, so each repaint uses their current
    // values without setters. Pass members that live on, not temporaries.
    FadeOverlay(QWidget* parent, const QPixmap& picture, const double& opacity)
        : QWidget(parent)
        , m_picture(picture)
        , m_opacity(opacity) {
        // The overlay covers the whole window during a fade; without this, clicks would land on it
        // and not on the new page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    const QPixmap& m_picture;
    const double& m_opacity;
};

// True for these editors and their subclasses. With no focus the pointer is null, each cast yields
// null and the answer is false.
bool holdsTypingFocus(QWidget* focus) {
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<ShortcutRecorder*>(focus);
}

} // namespace

QColor OnboardingWindow::stepBackground(Step step) {
    switch (step) {
    case Step::welcome:
        return MRVDesign::peach;
    case Step::signIn:
        return MRVDesign::pink;
    case Step::howItWorks:
    case Step::shortcut:
        return MRVDesign::lavender;
    case Step::microphone:
    case Step::accessibility:
        return MRVDesign::mint;
    case Step::languages:
        return MRVDesign::sky;
    case Step::download:
        return MRVDesign::butter;
    case Step::tryIt:
        return MRVDesign::cream;
    }
    // Reached only by a value outside the enum. With no default case above, a compiler can warn
    // when a new step has no colour.
    return MRVDesign::cream;
}

// The context and runOwner are held as references, so both must outlive the window.
OnboardingWindow::OnboardingWindow(const WindowContext& context, QObject& runOwner,
                                   std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_runOwner(runOwner) {
    setWindowTitle(QStringLiteral("Welcome to Murvane"));
    setObjectName(QStringLiteral("mrv.window.onboarding"));
    setAccessibleName(QStringLiteral("mrv.window.onboarding"));
    setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint turns off the default title bar hints, so the title and the close button
    // have to be asked for by name.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(1100, 760);

    // Comes before the dots and the page, since buildPage and paintEvent dereference it. It gets
    // the microphone and key state as they are at this moment.
    m_coordinator = new OnboardingCoordinator(
        context.microphone.status(), context.keys.isAvailable(), std::move(onFinish), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 14, 0, 0);
    column->setSpacing(0);
    m_dots = new OnboardingProgressDots(OnboardingCoordinator::stepCount, 0);
    column->addWidget(m_dots);
    column->addSpacing(6);
    m_pageHost = new QVBoxLayout;
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_pageHost, 1);

    m_fade.setDuration(220);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    // A child outside the layout, so showStep has to size it and raise it by hand.
    m_overlay = new FadeOverlay(this, m_leaving, m_leavingOpacity);
    m_overlay->hide();
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_leavingOpacity = v.toDouble();
        m_overlay->update();
    });
    // Qt emits this only when the fade reaches its end, not on the stop() in showStep, so a
    // restarted fade keeps its new picture.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        m_overlay->hide();
        m_leaving = {};
    });

    connect(m_coordinator, &OnboardingCoordinator::stepChanged, this, &OnboardingWindow::showStep);
    // showStep runs only on a change, so the first page is put in directly and without a fade.
    m_page = buildPage(Step::welcome);
    m_pageHost->addWidget(m_page);
}

void OnboardingWindow::showStep() {
    const Step step = m_coordinator->step();
    if (isVisible()) {
        // Must come before the old page is hidden. If a fade is still running, the visible overlay
        // is part of the picture too, so the next fade carries on from the mix.
        m_leaving = grab();
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
        // start() does nothing on a running animation, so it is stopped first to begin again at
        // full opacity.
        m_fade.stop();
        m_fade.start();
    }
    if (m_page) {
        // Deletion waits for the event loop, because a signal from this page may have led here.
        // Hiding it now takes it out of the layout's space in the meantime.
        m_page->hide();
        m_page->deleteLater(); // its timers and polling end with it
    }
    m_page = buildPage(step);
    m_pageHost->addWidget(m_page);
    m_page->show();
    // The enum value doubles as the dot index, so the order of the steps has to match the dots.
    m_dots->setCurrent(static_cast<int>(step));
    update();
    // The new page became the topmost child when it was added; without this it would cover the
    // fading picture.
    m_overlay->raise();
}

// Pages are made without a parent and handed only the services they use. The caller's addWidget
// makes the window their parent and so their owner.
OnboardingPage* OnboardingWindow::buildPage(Step step) {
    OnboardingCoordinator& coordinator = *m_coordinator;
    switch (step) {
    case Step::welcome:
        return new OnbWelcomeStep(coordinator);
    case Step::signIn:
        return new OnbSignInStep(coordinator, m_context.account);
    case Step::howItWorks:
        return new OnbHowItWorksStep(coordinator);
    case Step::microphone:
        return new OnbMicrophoneStep(coordinator, m_context.microphone);
    case Step::accessibility:
        return new OnbAccessibilityStep(coordinator, m_context.keys);
    case Step::languages:
        return new OnbLanguagesStep(coordinator, m_context.settings);
    case Step::download:
        return new OnbDownloadStep(coordinator, m_context.settings, m_context.whisper,
                                   m_context.indicInstaller, m_runOwner);
    case Step::shortcut:
        return new OnbShortcutStep(coordinator, m_context.shortcuts);
    case Step::tryIt:
        return new OnbTryItStep(coordinator, m_context.coordinator, m_context.settings);
    }
    return new OnbWelcomeStep(coordinator);
}

void OnboardingWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), stepBackground(m_coordinator->step()));
}

void OnboardingWindow::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as a plain
    // Return. Ctrl+Return still has a bit left and goes to the base class.
    if (!isReturn || event->modifiers() & ~Qt::KeypadModifier || holdsTypingFocus(focusWidget()) ||
        !m_page) {
        QWidget::keyPressEvent(event);
        return;
    }
    QAbstractButton* button = m_page->defaultButton();
    if (button && button->isEnabled() && button->isVisible())
        button->click();
    // Return counts as handled even when the page has no button to press or it is disabled, so it
    // does not travel on to a parent.
    event->accept();
}
