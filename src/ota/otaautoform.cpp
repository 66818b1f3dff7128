#include "ota/otaautoform.h"

#include "ui_otaautoform.h"

#include "common/clock.h"
#include "common/log.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "ota/otaautoprocess.h"
#include "ota/otaautoresultform.h"
#include "project/projecttokendialog.h"

#include <QApplication>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace {

const QString kSource = QStringLiteral("OTAAutoForm");
const QString kStart = QStringLiteral("start");
const QString kFinish = QStringLiteral("finish");
const QString kSites = QStringLiteral("sites");
const QString kUser = QStringLiteral("user");
const QString kStopped = QStringLiteral("stopped");
const QString kUnfinished = QStringLiteral("unfinished");
constexpr int kProgressMaximum = 10000; // hundredths of a percent
// How often a finished run whose report waits for another window's question looks again.
constexpr int kQuestionPollMs = 250;

OTAAutoForm::ReportRunner &reportRunner()
{
    static OTAAutoForm::ReportRunner runner;
    return runner;
}

OTA::AutoTiming &processTiming()
{
    static OTA::AutoTiming timing;
    return timing;
}

} // namespace

void OTAAutoForm::setReportRunner(const ReportRunner &runner)
{
    reportRunner() = runner;
}

void OTAAutoForm::setProcessTiming(const OTA::AutoTiming &timing)
{
    processTiming() = timing;
}

OTAAutoForm::OTAAutoForm(QWidget *parent, const QList<DataNode *> &nodes, const QMap<QString, QVariant> &file)
    : QDialog(parent)
    , ui(new Ui::OTAAutoForm)
    , m_record(file)
{
    Log::log(LogDebug, QString(), kSource);
    Log::log(LogDebug, QString(), kSource);
    Log::log(LogDebug, QStringLiteral("<<< START AUTO OTA >>>"), kSource);

    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint)
                   & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowMaximizeButtonHint));
    setAttribute(Qt::WA_DeleteOnClose);

    m_process = new OTAAutoProcess(this, nodes, file);
    m_process->setTiming(processTiming());

    m_record.insert(kStart, Clock::currentDateTime());
    m_record.insert(kSites, collectSites(nodes));

    updateButtons(Ready);

    connect(m_process, &QThread::started, this, &OTAAutoForm::onStarted, Qt::QueuedConnection);
    connect(m_process, &QThread::finished, this, &OTAAutoForm::onFinished, Qt::QueuedConnection);
    connect(m_process, &OTAAutoProcess::LabelStateChanged, this, &OTAAutoForm::onLabelStateChanged,
            Qt::QueuedConnection);

    ui->progress_bar->setRange(0, kProgressMaximum);
}

OTAAutoForm::~OTAAutoForm()
{
    m_running.reset();
    if (OTAAutoProcess *process = m_process) {
        abortProcess();
        m_process = nullptr;
        // Abort ends the request in flight at once, so this wait is short.
        process->wait();
        delete process;
    }
    Log::log(LogDebug, QStringLiteral("<<< FINISH AUTO OTA >>>"), QStringLiteral("~OTAAutoForm"));
    Log::log(LogDebug, QString(), QStringLiteral("~OTAAutoForm"));
    Log::log(LogDebug, QString(), QStringLiteral("~OTAAutoForm"));
    delete ui;
}

void OTAAutoForm::abortProcess()
{
    m_process->disconnect(this);
    if (m_process->isRunning())
        m_process->setAction(OTA::Abort);
}

void OTAAutoForm::start()
{
    if (!m_running)
        m_running = std::make_unique<RunningJobs::Registration>(m_process, [this] { abortProcess(); });
    m_process->start();
    updateButtons(Running);
}

void OTAAutoForm::updateButtons(eButtonState state)
{
    m_buttonState = state;
    switch (state) {
    case Ready:
    case Running:
    case Canceling:
        ui->button_continue->hide();
        ui->button_cancel->hide();
        ui->button_stop->setText(tr("Stop"));
        ui->button_stop->setEnabled(state == Running);
        ui->button_stop->show();
        break;
    case Asking:
        ui->button_stop->hide();
        ui->button_continue->show();
        ui->button_cancel->show();
        break;
    case Finished:
        ui->button_continue->hide();
        ui->button_cancel->hide();
        ui->button_stop->setText(tr("Close"));
        ui->button_stop->setEnabled(true);
        ui->button_stop->show();
        break;
    }
}

QStringList OTAAutoForm::collectSites(const QList<DataNode *> &nodes) const
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return {};
    QSet<QString> parents;
    for (DataNode *node : nodes) {
        const QString mac = node ? node->value(QStringLiteral("parent_mac_address")).toString() : QString();
        if (!mac.isEmpty())
            parents.insert(mac);
    }
    QSet<QString> areas;
    for (const QString &mac : qAsConst(parents)) {
        if (Anchor *anchor = document->getNodesModel()->findAnchorByMac(mac)) {
            const QString uid = anchor->value(QStringLiteral("sublocation_uid")).toString();
            if (!uid.isEmpty())
                areas.insert(uid);
        }
    }
    QStringList sites;
    for (const QString &uid : qAsConst(areas)) {
        SubLocation *area = document->getPlaceModel()->findSubLocationByUID(uid);
        auto *site = area ? dynamic_cast<Location *>(area->parent()) : nullptr;
        if (!site)
            continue;
        const QString name = site->value(QStringLiteral("name")).toString();
        if (!sites.contains(name))
            sites.append(name);
    }
    return sites;
}

void OTAAutoForm::updateStatistic()
{
    updateStatistic(m_process->getStatistic());
}

void OTAAutoForm::updateStatistic(const OTA::Statistic &statistic)
{
    const int total = statistic.inProcess + statistic.inactive + statistic.updated + statistic.canceled;
    ui->field_total->setText(QString::number(total));
    ui->field_inactives->setText(QString::number(statistic.inactive));
    ui->field_applied->setText(QString::number(statistic.updated));
    ui->field_canceled->setText(QString::number(statistic.canceled));
    ui->field_inactives->setStyleSheet(statistic.inactive > 0 ? QStringLiteral("font-weight: bold; color: red;")
                                                              : QString());
    ui->field_canceled->setStyleSheet(statistic.canceled > 0 ? QStringLiteral("color: darkred;") : QString());
}

void OTAAutoForm::reject()
{
    // Escape asks to stop only where Stop can be pressed: not before the start, not while
    // the user is already asked.
    if (!ui->button_stop->isHidden() && ui->button_stop->isEnabled())
        on_button_stop_clicked();
}

void OTAAutoForm::onStarted()
{
    // The start is announced through the event loop: a Stop or an Abort pressed before it
    // keeps its layout.
    if (m_buttonState != Asking && m_buttonState != Canceling)
        updateButtons(Running);
    updateStatistic();
}

void OTAAutoForm::showAction(const QString &text)
{
    ui->label_action->setText(text);
    // A longer text makes the window taller (the label wraps it): it stays on the screen.
    if (isVisible()) {
        if (QLayout *own = layout()) {
            own->activate();
            // A window's layout gives a wrapped label no least height of its own: the window
            // grows itself, or the text would be cut to the lines it had room for before.
            if (own->hasHeightForWidth()) {
                const int needed = own->totalHeightForWidth(width());
                if (needed > height())
                    resize(width(), needed);
            }
        }
        WindowGeometry::keepOnScreen(this);
    }
}

void OTAAutoForm::onLabelStateChanged(QString text, double percent)
{
    showAction(text);
    // A run the server stopped did not get further: the bar stays where it stood rather
    // than filling at the run's end.
    if (m_process->getRefusal().isEmpty())
        ui->progress_bar->setValue(qBound(0, int(std::floor(percent * 100.0 + 0.5)), kProgressMaximum));
    updateStatistic();
}

void OTAAutoForm::on_button_stop_clicked()
{
    if (!m_process->isRunning()) {
        accept();
        return;
    }
    updateButtons(Asking);
}

void OTAAutoForm::on_button_continue_clicked()
{
    if (m_process->isRunning())
        updateButtons(Running);
}

void OTAAutoForm::on_button_cancel_clicked()
{
    m_process->setAction(OTA::Cancel);
    // Continuing a run that is being cancelled is no longer possible.
    if (m_process->isRunning())
        updateButtons(Canceling);
}

void OTAAutoForm::onFinished()
{
    const OTA::eAction action = m_process->getAction();
    updateButtons(Finished);
    // The server stopped the run by ending the session, and the main window asks about that
    // end: the window says why at once, and the report waits until that question is answered
    // rather than opening over it.
    const QString stoppedBy = m_process->getRefusal();
    if (!stoppedBy.isEmpty()) {
        updateStatistic();
        showAction(stoppedBy);
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != this && !isAncestorOf(modal)) {
            // Kept above every window while the run went on, the window would hide the
            // question; the run is over, so it gives way.
            if (windowFlags() & Qt::WindowStaysOnTopHint) {
                setWindowFlag(Qt::WindowStaysOnTopHint, false);
                show();
                // Once the window shown again has taken the focus the platform gives it.
                QTimer::singleShot(kQuestionPollMs, modal, [modal] {
                    modal->raise();
                    modal->activateWindow();
                });
            }
            QTimer::singleShot(kQuestionPollMs, this, &OTAAutoForm::onFinished);
            return;
        }
    }
    const OTA::Statistic statistic = m_process->getStatistic();
    if (action == OTA::Cancel && statistic.updated + statistic.canceled >= statistic.inProcess) {
        updateStatistic(statistic);
        // No report follows: the user learns here how far the run got.
        const int total = statistic.inProcess + statistic.inactive + statistic.updated + statistic.canceled;
        const QString text = tr("The automatic firmware update was aborted.") + QLatin1Char('\n')
                             + tr("%1 of %Ln nodes had been updated before it stopped.", nullptr, total).arg(QLocale().toString(statistic.updated));
        showAction(text);
        QPointer<OTAAutoForm> self(this);
        PromptService::getInstance()->message(QMessageBox::Information, this, tr("Firmware Update"), text,
                                              QMessageBox::Ok);
        if (self)
            accept();
        return;
    }
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (document)
        m_record.insert(kUser, document->getProjectProperty(QStringLiteral("login")));
    m_record.insert(kFinish, Clock::currentDateTime());

    // The report says again why the run stopped, beside the nodes it did not finish.
    const QString refusal = stoppedBy;
    if (!refusal.isEmpty()) {
        m_record.insert(kStopped, refusal);
    } else {
        m_record.remove(kStopped);
    }
    QVariantList unfinished;
    for (DataNode *node : m_process->getUnfinished())
        unfinished.append(node->toVariant());
    m_record.insert(kUnfinished, unfinished);

    QPointer<OTAAutoForm> self(this);
    const int command = runReport(action);
    if (!self)
        return;
    if (command == OTAAutoResultForm::CommandRetry) {
        // Not with the credentials the server refused.
        document = DocumentsManager::Instance()->getCurrentDocument();
        if (!ProjectTokenDialog::logInFirst(this, document) || !self)
            return;
        m_process->setAction(OTA::Load);
        m_process->start();
    } else if (command == OTAAutoResultForm::CommandClose) {
        accept();
    }
}

int OTAAutoForm::runReport(OTA::eAction action)
{
    const QList<DataNode *> nodes = m_process->getNodes();
    if (const ReportRunner &runner = reportRunner())
        return runner(this, action, nodes, m_record);
    // On the heap: the report must not outlive a window destroyed while it is shown.
    QPointer<OTAAutoResultForm> report = new OTAAutoResultForm(this, action, nodes, m_record);
    report->exec();
    const int command = report ? report->getCommand() : int(OTAAutoResultForm::CommandClose);
    delete report.data();
    return command;
}
