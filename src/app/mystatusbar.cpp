/*
 * Shows the auto-save state as a lamp at the right of the status bar and the progress of a long
 * operation at the left. A status signal from the auto-save service leads to one full refresh,
 * which reads the service again and sets lamp, text colour and tool tip together. While a save
 * runs, a timer of the bar itself alternates the lamp between green and white. The progress part
 * is built anew for each start and taken down on finish; values that arrive in between go to the
 * current bar.
 */
#include "app/mystatusbar.h"

#include "common/log.h"
#include "project/autosaveservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>

namespace {
const QString kLampWhite = QStringLiteral(":/images/circle_white_18.png");
const QString kLampGreen = QStringLiteral(":/images/circle_green_18.png");
const QString kLampYellow = QStringLiteral(":/images/circle_yellow_18.png");
const QString kLampOrange = QStringLiteral(":/images/circle_orange_18.png");
const QString kLampRed = QStringLiteral(":/images/circle_red_18.png");
constexpr int kLampSize = 18;
constexpr int kBarHeight = 24;
constexpr int kProgressMinWidth = 400;
} // namespace

MyStatusBar::MyStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    initAutoSave();
    setMaximumHeight(kBarHeight);
}

MyStatusBar::~MyStatusBar() = default;

void MyStatusBar::initAutoSave()
{
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("widget_autosave"));
    auto *layout = new QHBoxLayout(container);
    // Clear of the window's edge, so that the label is never cut there.
    layout->setContentsMargins(0, 0, 6, 0);
    m_lamp = new QLabel(container);
    m_lamp->setObjectName(QStringLiteral("label_autosave_lamp"));
    m_lamp->setFixedSize(kLampSize, kLampSize);
    m_autoSaveLabel = new QLabel(tr("Auto-save"), container);
    m_autoSaveLabel->setObjectName(QStringLiteral("label_autosave"));
    layout->addWidget(m_lamp);
    layout->addWidget(m_autoSaveLabel);

    // Both labels must exist by now, because the refresh writes to them. It is run once by hand so
    // that the lamp is right before the first StatusChanged arrives.
    updateAutoSaveStatus();
    insertPermanentWidget(0, container, 0);
    connect(AutoSaveService::GetInstance(), &AutoSaveService::StatusChanged, this, &MyStatusBar::onStatusChanged);
}

void MyStatusBar::onStatusChanged()
{
    updateAutoSaveStatus();
}

// Rebuilds the whole display from the service's present state, so it can be called at any time and
// as often as needed. The switch picks image, blinking and a first tool tip; the steps after it
// add the last error or replace the tip altogether.
void MyStatusBar::updateAutoSaveStatus()
{
    const AutoSaveService *service = AutoSaveService::GetInstance();
    QString image;
    QString style;
    // The path of the auto-save file is the tip unless a case below replaces it, as BackupOnly and
    // NoFile do.
    QString toolTip = service->getPath(AutoSaveService::AutoSaveFile);
    switch (service->getStatus()) {
    case AutoSaveService::NotSaved:
        image = kLampWhite;
        stopBlinking();
        // Only this state greys the text. In the others the style stays empty, which clears a grey
        // left from before.
        style = QStringLiteral("color: lightgray");
        break;
    case AutoSaveService::Saving:
        image = kLampGreen;
        startBlinking();
        break;
    case AutoSaveService::Saved:
        image = kLampGreen;
        stopBlinking();
        break;
    case AutoSaveService::BackupOnly:
        image = kLampYellow;
        stopBlinking();
        toolTip = tr("There is only an auto-save file backup") + QLatin1Char('\n')
                  + service->getPath(AutoSaveService::BackupFile);
        break;
    case AutoSaveService::SavedWithErrors: {
        image = kLampOrange;
        stopBlinking();
        // The number goes in as the plural count, so the translation can choose the right form;
        // with no errors the line is left out.
        const int errors = service->getErrors().size();
        if (errors > 0)
            toolTip += QLatin1Char('\n') + tr("%Ln errors", nullptr, errors);
        break;
    }
    case AutoSaveService::NoFile:
        image = kLampRed;
        stopBlinking();
        toolTip = tr("Auto-save file does not exist");
        break;
    }
    // Whatever file is left, a write that failed says so, and why.
    const QList<ApiError> errors = service->getErrors();
    // The comparison relies on the order in which the service declares its states: BackupOnly and
    // those after it qualify. Only the first error is quoted, as its object and message, so "a"
    // and "b" read "a: b".
    if (service->getStatus() >= AutoSaveService::BackupOnly && !errors.isEmpty()) {
        const ApiError &first = errors.first();
        toolTip += QLatin1Char('\n') + tr("The last auto-save failed: %1").arg(first.getObject() + QStringLiteral(": ")
                                                                              + first.getMessage());
    }
    // A copy that holds no auto-save slot writes nothing: the lamp says why, and what that
    // means for the user's work.
    if (!service->hasSlot())
        toolTip = service->getProblem();
    // While blinking, the timer owns the image; showing green here keeps the phase's start.
    showLamp(image);
    m_autoSaveLabel->setStyleSheet(style);
    m_lamp->setToolTip(toolTip);
    m_autoSaveLabel->setToolTip(toolTip);
}

void MyStatusBar::showLamp(const QString &imagePath)
{
    // An empty path blanks the lamp; the label keeps its fixed size, so the text beside it does
    // not move.
    if (imagePath.isEmpty()) {
        m_lamp->setPixmap(QPixmap());
        return;
    }
    m_lamp->setPixmap(QPixmap(imagePath).scaled(kLampSize, kLampSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// May be called again while already blinking: the phase goes back to green but the running timer
// is kept, so a second timer is never started beside it. An id of 0 stands for no timer.
void MyStatusBar::startBlinking()
{
    m_blinkPhase.store(true, std::memory_order_release);
    showLamp(kLampGreen);
    if (m_blinkTimer.load(std::memory_order_acquire) == 0)
        m_blinkTimer.store(startTimer(kBlinkIntervalMs, Qt::CoarseTimer), std::memory_order_release);
}

// Leaves the lamp green whatever the new state is, so the caller has to show its own image
// afterwards, as updateAutoSaveStatus() does. Without a running timer only the lamp is set.
void MyStatusBar::stopBlinking()
{
    const int timer = m_blinkTimer.load(std::memory_order_acquire);
    if (timer != 0) {
        killTimer(timer);
        m_blinkTimer.store(0, std::memory_order_release);
    }
    showLamp(kLampGreen);
}

void MyStatusBar::timerEvent(QTimerEvent *event)
{
    const int timer = m_blinkTimer.load(std::memory_order_acquire);
    // Events of other timers on this object belong to the base class and must be passed on.
    if (timer == 0 || event->timerId() != timer) {
        QStatusBar::timerEvent(event);
        return;
    }
    // The phase starts as green, so the first tick, after about 200 ms, shows white and the
    // second, after about 400 ms, green again.
    const bool green = !m_blinkPhase.load(std::memory_order_acquire);
    m_blinkPhase.store(green, std::memory_order_release);
    showLamp(green ? kLampGreen : kLampWhite);
}

void MyStatusBar::onStartProgress(const QString &caption, int maximum, bool cancellable)
{
    Log::debug(QStringLiteral("MyStatusBar::onStartProgress: %1, %2, %3")
                   .arg(caption)
                   .arg(maximum)
                   .arg(cancellable ? QStringLiteral("true") : QStringLiteral("false")));
    // Takes down a group left from an earlier operation first, since the member pointers below are
    // about to be overwritten.
    removeProgress();

    auto *group = new QWidget(this);
    group->setObjectName(QStringLiteral("widget_progress"));
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progressCaption = new QLabel(tr("Label:"), group);
    m_progressCaption->setObjectName(QStringLiteral("label_progress"));
    m_progressBar = new QProgressBar(group);
    m_progressBar->setObjectName(QStringLiteral("progress_bar"));
    m_progressBar->setMinimumWidth(kProgressMinWidth);
    m_cancelButton = new QPushButton(tr("Cancel"), group);
    m_cancelButton->setObjectName(QStringLiteral("button_progress_cancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &MyStatusBar::onCancelPressed);
    layout->addWidget(m_progressCaption);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_cancelButton);

    m_progressCaption->setText(caption);
    // With a maximum of 0 the range is 0..0, which Qt draws as a busy indicator without a
    // percentage.
    m_progressBar->setRange(0, maximum);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(true);
    m_cancelButton->setVisible(cancellable);
    m_progress = group;
    insertWidget(0, group, 0);
}

void MyStatusBar::onValueProgress(const QString &format, int value)
{
    Log::debug(QStringLiteral("MyStatusBar::onValueProgress: %1").arg(value));
    // The group pointer guards the bar pointer too: both are set in onStartProgress() and cleared
    // in removeProgress(), so a late value finds neither.
    if (!m_progress)
        return;
    if (!format.isEmpty())
        m_progressBar->setFormat(format);
    // QProgressBar ignores a value outside its range: after a start with maximum 10, a value of 11
    // leaves the bar where it was.
    m_progressBar->setValue(value);
}

void MyStatusBar::onFinishProgress()
{
    Log::debug(QStringLiteral("MyStatusBar::onFinishProgress"));
    removeProgress();
}

void MyStatusBar::removeProgress()
{
    // These three are children of the group and die with it, so they are dropped even when the
    // group is already gone.
    m_progressCaption = nullptr;
    m_progressBar = nullptr;
    m_cancelButton = nullptr;
    if (!m_progress)
        return;
    QWidget *group = m_progress.data();
    // Cleared before the deferred deletion, so that a value arriving before the event loop deletes
    // the group is ignored.
    m_progress = nullptr;
    // The status bar only hides and releases the widget here; deleting it remains this method's
    // job.
    removeWidget(group);
    // Nameless, so that a look-up by name finds only the group shown.
    group->setObjectName(QString());
    group->deleteLater();
}

void MyStatusBar::onCancelPressed()
{
    // Only passes the wish on. The group stays until the operation reports its finish or another
    // one starts.
    emit CancelProgress();
}
