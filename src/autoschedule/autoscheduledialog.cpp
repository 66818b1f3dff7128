#include "autoschedule/autoscheduledialog.h"
#include "ui_autoscheduledialog.h"

#include "autoschedule/iautoschedulemodule.h"
#include "common/log.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"

#include <QCoreApplication>

namespace {

CoverageModel *currentCoverage()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getCoverageModel() : nullptr;
}

} // namespace

AutoScheduleDialog::AutoScheduleDialog(QWidget *parent, IAutoScheduleModule *module)
    : QDialog(parent)
    , ui(new Ui::AutoScheduleDialog)
    , m_module(module)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose);
    Log::debug(QStringLiteral("AutoScheduleDialog: Created"));
    ui->setupUi(this);
    // The dialog owns the module from now on.
    m_module->setParent(this);
    setWindowTitle(m_module->getTitle());

    connect(m_module, &IAutoScheduleModule::Started, this, &AutoScheduleDialog::onStarted);
    connect(m_module, &IAutoScheduleModule::LabelChanged, this, &AutoScheduleDialog::onLabelChanged);
    connect(m_module, &IAutoScheduleModule::TopicChanged, this, &AutoScheduleDialog::onTopicChanged);
    connect(m_module, &IAutoScheduleModule::StepPassed, this, &AutoScheduleDialog::onStepPassed);
    connect(m_module, &IAutoScheduleModule::NumberChanged, this, &AutoScheduleDialog::onNumberChanged);
    connect(m_module, &IAutoScheduleModule::Finished, this, &AutoScheduleDialog::onFinished);
    // Finished comes before the run's last changes (its run count among them), which decide
    // what the dialog offers next; the thread's own end follows them all.
    connect(m_module, &QThread::finished, this, [this] {
        if (m_state != Running)
            updateControls();
    });
    // The window belongs to the project it works on: once another is current (or none),
    // it closes as Cancel does, its run stopped first.
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            [this](Document *current, Document *) {
                if (!current || current != m_module->getDocument())
                    reject();
            });

    resizeControl(ui->label_adjustments, true, 3);
    resizeControl(ui->label_radius, true, 1);
    resizeControl(ui->spinbox_radius, false, 2);
    resizeControl(ui->label_number_text, true, 1);
    resizeControl(ui->label_number_value, true, 2);

    if (const CoverageModel *coverage = currentCoverage()) {
        ui->spinbox_length_1D->setValue(coverage->getMaxConnectorLength1D() / 1000);
        ui->spinbox_length_2D->setValue(coverage->getMaxConnectorLength2D() / 1000);
    }
    ui->label_number_value->setText(QStringLiteral("-"));
    updateControls();
}

AutoScheduleDialog::~AutoScheduleDialog()
{
    m_closing = true;
    if (m_module->isRunning()) {
        // Destroyed with a run going (its parent went, say): the run ends at its next check
        // of the stop flag. Meanwhile only its calls to the GUI thread are served, not the
        // whole event loop, which could reach widgets half destroyed around this one.
        m_module->stop();
        while (!m_module->wait(5))
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
    IAutoScheduleModule *module = m_module;
    m_module = nullptr;
    delete module;
    delete ui;
    Log::debug(QStringLiteral("AutoScheduleDialog: Destroyed"));
}

void AutoScheduleDialog::resizeControl(QWidget *widget, bool bold, int points)
{
    QFont font = widget->font();
    if (bold)
        font.setWeight(QFont::Bold);
    if (points != 0)
        font.setPointSize(font.pointSize() + points);
    widget->setFont(font);
}

void AutoScheduleDialog::updateControls()
{
    const bool running = m_state == Running;
    ui->spinbox_radius->setEnabled(!running);
    ui->widget_variables->setVisible(m_module->hasVariables());
    ui->widget_adjustments->setVisible(m_module->hasAdjustments());
    ui->widget_progress->setVisible(running);
    const QString startText = m_module->getStartText();
    if (!startText.isEmpty()) {
        ui->button_start->setText(startText);
        ui->button_start->setEnabled(!running);
    }
    ui->button_start->setVisible(!startText.isEmpty());
    ui->button_save->setEnabled(m_state == Finished);
    ui->button_break->setVisible(running);
    ui->button_cancel->setVisible(!running);
    ui->button_calculate->setEnabled(!running);
    adjustToLabel();
}

void AutoScheduleDialog::adjustToLabel()
{
    ui->label->adjustSize();
    adjustSize();
}

void AutoScheduleDialog::onStarted(int maximum)
{
    Log::debug(QStringLiteral("AutoScheduleDialog::onStart()"));
    m_state = Running;
    ui->progress_bar->setRange(0, maximum);
    updateControls();
}

void AutoScheduleDialog::onLabelChanged(const QString &html)
{
    ui->label->setText(html);
    adjustToLabel();
}

void AutoScheduleDialog::onTopicChanged(const QString &text)
{
    ui->label_topic->setText(text);
}

void AutoScheduleDialog::onStepPassed(int value)
{
    ui->progress_bar->setValue(value);
}

void AutoScheduleDialog::onNumberChanged(int number)
{
    ui->label_number_value->setText(QString::number(number));
}

void AutoScheduleDialog::onFinished()
{
    Log::debug(QStringLiteral("AutoScheduleDialog::onFinish()"));
    m_state = Finished;
    if (m_closing)
        return;
    if (m_module->showResult(parentWidget())) {
        m_module->completion(true);
        accept();
        return;
    }
    updateControls();
}

void AutoScheduleDialog::showEvent(QShowEvent *event)
{
    updateControls();
    QDialog::showEvent(event);
    // A run started from here whose Started is still on its way counts as started.
    if (m_state == Idle && !m_module->isRunning() && m_module->isAutoStart())
        on_button_start_clicked();
}

void AutoScheduleDialog::on_button_start_clicked()
{
    m_module->setRadius(ui->spinbox_radius_2->value());
    if (CoverageModel *coverage = currentCoverage()) {
        coverage->setMaxConnectorLength1D(ui->spinbox_length_1D->value() * 1000);
        coverage->setMaxConnectorLength2D(ui->spinbox_length_2D->value() * 1000);
    }
    m_module->startRun(QThread::InheritPriority);
}

void AutoScheduleDialog::on_button_calculate_clicked()
{
    m_module->setRadius(ui->spinbox_radius->value());
    m_module->startRun(QThread::InheritPriority);
}

void AutoScheduleDialog::on_button_break_clicked()
{
    m_module->stop();
}

void AutoScheduleDialog::on_button_save_clicked()
{
    m_module->completion(true);
    accept();
}

void AutoScheduleDialog::on_button_cancel_clicked()
{
    reject();
}

void AutoScheduleDialog::reject()
{
    if (m_closing)
        return;
    m_closing = true;
    // A run still going is stopped, and the dialog concludes once its thread has ended:
    // the events it needs meanwhile are served by the event loop the dialog returns to,
    // not by one nested in a close or key handler.
    const auto conclude = [this] {
        if (m_concluded)
            return;
        m_concluded = true;
        // Past its finished signal the thread calls nothing more here.
        m_module->wait();
        m_module->completion(false);
        QDialog::reject();
    };
    connect(m_module, &QThread::finished, this, conclude, Qt::QueuedConnection);
    if (m_module->isRunning())
        m_module->stop();
    else
        conclude();
}
