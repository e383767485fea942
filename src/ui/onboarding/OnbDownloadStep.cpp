/*
 * Offers the offline models the chosen languages need and shows their download. rebuildQueue()
 * makes a plan from the settings, and refresh() redraws the card from that plan and the run's
 * flags. startRun() hands the queue to a ModelDownloadRun, whose signals change the flags and call
 * refresh() again. State changes of the two installers take the shorter way to refreshProgress(),
 * which touches only the bar and its labels.
 */
#include "ui/onboarding/OnbDownloadStep.h"

#include "app/AppSettings.h"
#include "app/ModelDownloadRun.h"
#include "app/OnboardingCoordinator.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperService.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/TranscriptFormatters.h"
#include "ui/onboarding/OnboardingBenefitRow.h"
#include "ui/onboarding/OnboardingBusyLabel.h"
#include "ui/onboarding/OnboardingButton.h"
#include "ui/onboarding/OnboardingCard.h"
#include "ui/onboarding/OnboardingGhostButton.h"
#include "ui/onboarding/OnboardingIconTile.h"
#include "ui/onboarding/OnboardingPrimaryButton.h"
#include "ui/onboarding/OnboardingStepFrame.h"
#include "ui/onboarding/OnboardingText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

// One fact of the card: a small capitalised label over a value.
class OnbFactCell : public QWidget {
public:
    OnbFactCell() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        m_label = plainLabel(
            {}, OnboardingText::tracked(MRVDesign::monospaced(10, MRVDesign::Weight::heavy), 1.2),
            MRVDesign::inkMute);
        m_value = plainLabel({}, MRVDesign::gabarito(16, MRVDesign::Weight::heavy), MRVDesign::ink);
        column->addWidget(m_label);
        column->addWidget(m_value);
    }
    // Capitals are applied here, so callers pass the label in ordinary case; the value is shown as
    // given.
    void set(const QString& label, const QString& value) {
        m_label->setText(label.toUpper());
        m_value->setText(value);
    }
    QString value() const { return m_value->text(); }

private:
    QLabel* m_label;
    QLabel* m_value;
};

// The progress of the job running: an ink capsule over a cream one, its width following the
// progress over 0.2 s.
class OnbProgressBar : public QWidget {
public:
    OnbProgressBar() {
        setFixedHeight(8);
        m_animation.setDuration(200);
        m_animation.setEasingCurve(QEasingCurve::Linear);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_shown = v.toDouble();
            update();
        });
    }
    // m_target is the last progress asked for and m_shown the one painted, which lags behind it
    // during the animation. An unchanged target returns early, since restarting would stretch the
    // 0.2 s with every repeated report.
    void setProgress(double progress) {
        if (progress == m_target)
            return;
        m_target = progress;
        m_animation.stop();
        // Starting from what is painted avoids a jump: if the bar is at 0.3 on its way to 0.4 when
        // 0.6 arrives, it goes on from 0.3.
        m_animation.setStartValue(m_shown);
        m_animation.setEndValue(progress);
        m_animation.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream);
        painter.drawRoundedRect(rect(), 4, 4);
        // The clamp keeps the ink inside the cream capsule whatever progress is reported. At 0.25
        // a bar 300 wide is filled for 75.
        const double filled = width() * std::clamp(m_shown, 0.0, 1.0);
        if (filled > 0) {
            painter.setBrush(MRVDesign::ink);
            painter.drawRoundedRect(QRectF(0, 0, filled, height()), 4, 4);
        }
    }

private:
    QVariantAnimation m_animation;
    double m_target = 0;
    double m_shown = 0;
};

// The card's main button across its width, in the look of the page's state.
class OnbDownloadButton : public QAbstractButton {
public:
    // Two looks act when clicked: alreadyInstalled moves to the next page and downloadNow starts a
    // run. The other two only inform.
    enum class Look { alreadyInstalled, downloaded, downloadNow, nothingToDownload };

    OnbDownloadButton() {
        setObjectName(QStringLiteral("mrv.onboarding.downloadButton"));
        setFixedHeight(OnboardingButton::buttonHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        setFont(MRVDesign::gabarito(14, MRVDesign::Weight::heavy));
    }
    void setLook(Look look) {
        m_look = look;
        // A disabled button sends no clicked signal, so the page's click handler meets only the
        // two acting looks.
        setEnabled(look == Look::alreadyInstalled || look == Look::downloadNow);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        switch (look) {
        case Look::alreadyInstalled:
            setText(QStringLiteral("Already installed — continue"));
            break;
        case Look::downloaded:
            setText(QStringLiteral("Downloaded"));
            break;
        case Look::downloadNow:
            setText(QStringLiteral("Download now"));
            break;
        case Look::nothingToDownload:
            setText(QStringLiteral("No models to download"));
            break;
        }
        update();
    }
    Look look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = MRVDesign::ink;
        if (m_look == Look::alreadyInstalled || m_look == Look::downloaded)
            fill = MRVDesign::positive;
        else if (m_look == Look::nothingToDownload)
            fill.setAlphaF(0.4);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 10, 10);
        const bool check = m_look == Look::alreadyInstalled || m_look == Look::downloaded;
        const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
        const double symbolWidth = check
                                       ? SymbolIcons::width(QStringLiteral("checkmark.circle.fill"),
                                                            14, MRVDesign::Weight::heavy)
                                       : 0;
        // Symbol, gap and text are centred as one group. With a button 372 wide, a symbol of 14
        // and text of 100, the group is 120 wide and starts at 126; the symbol is centred at 133
        // and the text begins at 146.
        const double contentWidth = textWidth + (check ? symbolWidth + 6 : 0);
        double x = (width() - contentWidth) / 2;
        if (check) {
            SymbolIcons::paint(painter, QPointF(x + symbolWidth / 2, height() / 2.0),
                               QStringLiteral("checkmark.circle.fill"), Qt::white, 14,
                               MRVDesign::Weight::heavy);
            x += symbolWidth + 6;
        }
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    Look m_look = Look::downloadNow;
};

// Builds every widget once, then connects the installers, and fills in the state last, because
// refresh() reaches into nearly all of the widgets made here. The services, settings and run owner
// are held by reference and must outlive the page.
OnbDownloadStep::OnbDownloadStep(OnboardingCoordinator& coordinator, AppSettings& settings,
                                 LocalWhisperService& whisper, IndicModelInstaller& indic,
                                 QObject& runOwner, QWidget* parent)
    : OnboardingPage(parent)
    , m_coordinator(coordinator)
    , m_settings(settings)
    , m_whisper(whisper)
    , m_indic(indic)
    , m_runOwner(runOwner) {
    auto* bullets = new QWidget;
    bullets->setMaximumWidth(440);
    // Kept as a member because refresh() replaces the second bullet; appending to this column puts
    // the new one below the fixed first.
    m_bullets = new QVBoxLayout(bullets);
    m_bullets->setContentsMargins(0, 0, 0, 0);
    m_bullets->setSpacing(10);
    m_bullets->addWidget(new OnboardingBenefitRow(
        QStringLiteral("globe"), MRVDesign::positive, QStringLiteral("Online by default"),
        QStringLiteral("Fastest, most accurate. Falls back to offline when you lose connection.")));

    auto* card = new OnboardingCard(20);
    card->setObjectName(QStringLiteral("mrv.onboarding.downloadCard"));
    card->setFixedWidth(420);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new OnboardingIconTile(QStringLiteral("tray.and.arrow.down.fill"),
                                             MRVDesign::butter, 44, 12, 20));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(QStringLiteral("Offline models"),
                                 MRVDesign::gabarito(17, MRVDesign::Weight::heavy),
                                 MRVDesign::ink));
    titles->addWidget(plainLabel(QStringLiteral("Optimized for the languages you chose."),
                                 MRVDesign::gabarito(12, MRVDesign::Weight::regular),
                                 MRVDesign::inkMute));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(14);

    column->addWidget(new HairlineRule);
    auto* facts = new QHBoxLayout;
    facts->setContentsMargins(0, 12, 0, 12);
    m_leftFact = new OnbFactCell;
    m_rightFact = new OnbFactCell;
    facts->addWidget(m_leftFact);
    facts->addStretch();
    facts->addWidget(m_rightFact);
    column->addLayout(facts);
    column->addWidget(new HairlineRule);
    column->addSpacing(14);

    // The note has a container of its own so that hiding it also removes its bottom margin; the
    // progress block below works the same way.
    m_note = new QWidget;
    auto* note = new QHBoxLayout(m_note);
    note->setContentsMargins(0, 0, 0, 10);
    note->setSpacing(6);
    note->addWidget(new OnboardingIconTile(QStringLiteral("checkmark.circle.fill"), Qt::transparent,
                                           14, 0, 11, MRVDesign::positive));
    m_noteText =
        plainLabel({}, MRVDesign::gabarito(11, MRVDesign::Weight::regular), MRVDesign::inkSoft);
    note->addWidget(m_noteText, 1);
    column->addWidget(m_note);

    m_progressBlock = new QWidget;
    m_progressBlock->setObjectName(QStringLiteral("mrv.onboarding.downloadProgress"));
    auto* progress = new QVBoxLayout(m_progressBlock);
    progress->setContentsMargins(0, 0, 0, 14);
    progress->setSpacing(8);
    m_bar = new OnbProgressBar;
    progress->addWidget(m_bar);
    auto* labels = new QHBoxLayout;
    m_jobLabel =
        plainLabel({}, MRVDesign::monospaced(11, MRVDesign::Weight::heavy), MRVDesign::inkMute);
    m_percent = plainLabel({}, MRVDesign::monospaced(11, MRVDesign::Weight::heavy), MRVDesign::ink);
    labels->addWidget(m_jobLabel);
    labels->addStretch();
    labels->addWidget(m_percent);
    progress->addLayout(labels);
    column->addWidget(m_progressBlock);

    column->addSpacing(4);
    m_button = new OnbDownloadButton;
    // The look set by the last refresh() decides what a click does, so the action matches the
    // words on the button.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_button->look() == OnbDownloadButton::Look::alreadyInstalled)
            m_coordinator.advance();
        else
            startRun();
    });
    column->addWidget(m_button);
    m_busy = new OnboardingBusyLabel(QStringLiteral("Downloading…"));
    m_busy->setObjectName(QStringLiteral("mrv.onboarding.downloading"));
    column->addWidget(m_busy);
    m_error = plainLabel({}, MRVDesign::gabarito(12, MRVDesign::Weight::semibold), MRVDesign::red,
                         TextWrap::words);
    m_error->setObjectName(QStringLiteral("mrv.onboarding.downloadError"));
    m_error->setAlignment(Qt::AlignHCenter);
    m_error->setContentsMargins(8, 8, 8, 0);
    column->addWidget(m_error);
    // Skipping calls the same advance() as Continue and records no choice here.
    auto* skip = new OnboardingGhostButton(QStringLiteral("Skip — use online only"),
                                           [&coordinator] { coordinator.advance(); });
    skip->setObjectName(QStringLiteral("mrv.onboarding.skipDownload"));
    m_skip = skip;
    auto* skipRow = new QHBoxLayout;
    skipRow->setContentsMargins(0, 8, 0, 0);
    skipRow->addWidget(skip, 0, Qt::AlignHCenter);
    column->addLayout(skipRow);
    column->addSpacing(10);
    QLabel* footnote = plainLabel(
        QStringLiteral("You can download or remove offline models any time in Settings."),
        MRVDesign::gabarito(11, MRVDesign::Weight::regular), MRVDesign::inkMute, TextWrap::words);
    footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(footnote);

    QWidget* body = OnboardingStepFrame::sideBySide(bullets, card, 48);

    auto* frame = new OnboardingStepFrame(
        {OnboardingCoordinator::eyebrow(coordinator.step()),
         QStringLiteral("Stay productive on a plane."), QStringLiteral("on a plane"),
         QStringLiteral("Download once for your selected languages. From now on, dictation works "
                        "without an internet connection.")},
        body, this);
    frame->addBack([&coordinator] { coordinator.back(); });
    m_continue =
        frame->addForward(QStringLiteral("Continue"), [&coordinator] { coordinator.advance(); });

    // These signals may come often during a download, so they update the progress alone. A full
    // refresh() would delete and recreate the second bullet each time.
    connect(&m_whisper, &LocalWhisperService::stateChanged, this,
            &OnbDownloadStep::refreshProgress);
    connect(&m_indic, &IndicModelInstaller::stateChanged, this, &OnbDownloadStep::refreshProgress);
    rebuildQueue();
}

// Continue is the default even while models are waiting, so the default action moves on and does
// not start a download.
QAbstractButton* OnbDownloadStep::defaultButton() const {
    return m_continue;
}

// Sorts the models needed by the active languages into installed ones and a queue. A Whisper job
// is asked about its own model, so job.model must be set for that kind; other jobs share the
// single answer of the Indic installer.
void OnbDownloadStep::rebuildQueue() {
    m_plan =
        ModelDownloadPlan::make(m_settings.activeLanguageCodes(), [this](const DownloadJob& job) {
            return job.kind == DownloadJob::Kind::whisper ? job.model->isInstalled()
                                                          : m_indic.isInstalled();
        });
    refresh();
}

// Progress of the current job alone, not of the whole queue, so the bar starts over with each
// model. An index outside the queue, as with an empty one, gives 0.
double OnbDownloadStep::currentProgress() const {
    if (m_currentIndex < 0 || m_currentIndex >= m_plan.queue.size())
        return 0;
    return m_plan.queue.at(m_currentIndex).kind == DownloadJob::Kind::indicConformer
               ? DownloadProgress::indic(m_indic.state())
               : DownloadProgress::whisper(m_whisper.state());
}

// Does nothing with an empty queue or while a run is going, so two runs from this page never
// overlap. After a failure the flag is down again and the same queue can be tried once more.
void OnbDownloadStep::startRun() {
    if (m_plan.queue.isEmpty() || m_isDownloading)
        return;
    m_isDownloading = true;
    m_failure.clear();
    // The run is given m_runOwner, not this page, since the download may go on after the page is
    // gone. The connections below have the page as their context and end with it.
    auto* run = new ModelDownloadRun(m_plan.queue, m_whisper, m_indic, m_settings, &m_runOwner);
    connect(run, &ModelDownloadRun::currentIndexChanged, this, [this](int index) {
        m_currentIndex = index;
        refresh();
    });
    // The plan is left as it was, so its queue still lists the models just fetched; m_finished is
    // what tells refresh() that they are done.
    connect(run, &ModelDownloadRun::succeeded, this, [this] {
        m_finished = true;
        m_isDownloading = false;
        refresh();
    });
    connect(run, &ModelDownloadRun::failed, this, [this](const QString& message) {
        m_isDownloading = false;
        m_failure = message;
        refresh();
    });
    refresh();
    // Started last, with flags and connections in place, so that even a signal sent from within
    // start() is handled.
    run->start();
}

// Sets every changing part of the card anew from the plan and the flags, so it can be called after
// any change without knowing what changed.
void OnbDownloadStep::refresh() {
    const bool allInstalled = m_plan.allInstalled();
    // The bullet gets its symbol and words when constructed, so it is replaced rather than
    // altered. Deleting the widget also takes it out of the column, and the pointer is set again
    // in either branch below.
    delete m_secondBullet;
    // An empty queue is not enough to claim readiness: at least one model must be required, or
    // there would be nothing installed to speak of.
    if (m_plan.queue.isEmpty() && m_plan.totalRequired >= 1)
        m_secondBullet = new OnboardingBenefitRow(
            QStringLiteral("checkmark"), MRVDesign::positive, QStringLiteral("Ready to go offline"),
            QStringLiteral("Models for your selected languages are already installed on this "
                           "computer."));
    else
        m_secondBullet = new OnboardingBenefitRow(
            QStringLiteral("bolt.fill"), MRVDesign::ink,
            QStringLiteral("~ ") + m_plan.roughTimeEstimate(),
            QStringLiteral("On a typical broadband connection. You can keep using the app while "
                           "it downloads."));
    m_secondBullet->setObjectName(QStringLiteral("mrv.onboarding.estimate"));
    m_bullets->addWidget(m_secondBullet);

    if (allInstalled) {
        // Both places named %1 take the same argument, so three required models read "3 of 3".
        m_leftFact->set(QStringLiteral("Installed"),
                        QStringLiteral("%1 of %1").arg(m_plan.totalRequired));
        m_rightFact->set(QStringLiteral("Status"), QStringLiteral("Ready"));
    } else {
        const auto count = m_plan.queue.size();
        m_leftFact->set(QStringLiteral("To download"),
                        QString::number(count) +
                            (count == 1 ? QStringLiteral(" model") : QStringLiteral(" models")));
        // A sum of 0 is shown as a dash instead of a size.
        const qint64 bytes = m_plan.queueBytes();
        m_rightFact->set(QStringLiteral("Total size"),
                         bytes == 0 ? QStringLiteral("—") : TranscriptFormatters::byteCount(bytes));
    }
    // Shown only for a mixed plan. With one model present and two queued out of three required, it
    // reads "1 of 3 already installed"; with none or all present it would say nothing useful.
    m_note->setVisible(!m_plan.preinstalled.isEmpty() && !m_plan.queue.isEmpty());
    m_noteText->setText(QStringLiteral("%1 of %2 already installed — downloading the rest.")
                            .arg(m_plan.preinstalled.size())
                            .arg(m_plan.totalRequired));
    m_progressBlock->setVisible(
        m_isDownloading || (m_finished && (!m_plan.queue.isEmpty() || m_plan.totalRequired < 1)));

    using Look = OnbDownloadButton::Look;
    // The busy label and the button share one place, and exactly one of them is shown. isHidden()
    // tells what was asked for, whereas isVisible() would be false until the page itself is on
    // screen and would bring the button back beside the label.
    m_busy->setVisible(!allInstalled && !m_finished && m_isDownloading);
    m_button->setVisible(m_busy->isHidden());
    // The order matters: after a successful run the queue is still filled, so m_finished must be
    // tested before it or the button would offer the download again.
    if (allInstalled)
        m_button->setLook(Look::alreadyInstalled);
    else if (m_finished)
        m_button->setLook(Look::downloaded);
    else if (!m_plan.queue.isEmpty())
        m_button->setLook(Look::downloadNow);
    else
        m_button->setLook(Look::nothingToDownload);
    // Stays during a run, so the user can move on while the models are still coming.
    m_skip->setVisible(!m_finished && !allInstalled);
    m_error->setText(m_failure);
    // The message waits until the run has ended, and startRun() clears it for the next try.
    m_error->setVisible(!m_failure.isEmpty() && !m_isDownloading);
    refreshProgress();
}

// Also called at the end of refresh(), because a new index changes both the job label and the
// service the progress is read from.
void OnbDownloadStep::refreshProgress() {
    const double progress = currentProgress();
    m_bar->setProgress(progress);
    const auto jobs = m_plan.queue.size();
    // The index counts from 0, so index 1 in a queue of three reads "Model 2 of 3". The minimum
    // stops the number at the queue's size, giving "0 of 0" for an empty queue with the index at
    // 0.
    m_jobLabel->setText(QStringLiteral("Model %1 of %2")
                            .arg(std::min<qsizetype>(m_currentIndex + 1, jobs))
                            .arg(jobs));
    // Rounding down keeps 100% for a job that has really reached 1: a progress of 0.996 shows 99%.
    m_percent->setText(QString::number(static_cast<int>(std::floor(progress * 100))) +
                       QStringLiteral("%"));
}
