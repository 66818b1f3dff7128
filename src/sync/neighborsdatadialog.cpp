/*
 * Shows the progress of a neighbour download and closes when it ends. start() gathers the uids and
 * starts the thread, onUpdate() follows it, and onFinished() chooses between accept and reject.
 * Cancelling and destruction both go through stopThread(), which waits for the thread and clears
 * m_thread; a null m_thread then tells a late finished signal that the matter is settled.
 */
#include "sync/neighborsdatadialog.h"

#include "ui_neighborsdatadialog.h"

#include "common/promptservice.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "sync/neighborsdatathread.h"

NeighborsDataDialog::NeighborsDataDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NeighborsDataDialogClass)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

NeighborsDataDialog::~NeighborsDataDialog()
{
    stopThread();
    delete ui;
}

int NeighborsDataDialog::exec()
{
    if (!start())
        return QDialog::Accepted;
    return QDialog::exec();
}

bool NeighborsDataDialog::start()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return false;
    QStringList uids;
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
    for (const Anchor *anchor : anchors) {
        if (!anchor->isDeleted())
            uids.append(anchor->getUID());
    }
    if (uids.isEmpty())
        return false;

    m_thread = new NeighborsDataThread(this, document, uids);
    // Connected before the start, so the first report is not lost. The signals come from the
    // worker thread and reach these slots through the event loop.
    connect(m_thread, &NeighborsDataThread::Update, this, &NeighborsDataDialog::onUpdate);
    connect(m_thread, &QThread::finished, this, &NeighborsDataDialog::onFinished);
    // The thread reports loaded plus failed anchors, so failed parts move the bar too.
    ui->progress->setRange(0, uids.size());
    ui->label->setText(QString());
    ui->progress->setValue(0);
    m_thread->start(QThread::InheritPriority);
    return true;
}

void NeighborsDataDialog::accept()
{
    QDialog::accept();
}

void NeighborsDataDialog::reject()
{
    stopThread();
    QDialog::reject();
}

void NeighborsDataDialog::stopThread()
{
    if (!m_thread)
        return;
    m_thread->stop();
    m_thread->wait();
    // The thread object remains a child of the dialog and goes with it; only the pointer is
    // dropped.
    m_thread = nullptr;
}

void NeighborsDataDialog::onUpdate(int value, const QString &text)
{
    ui->label->setText(text);
    ui->progress->setValue(value);
}

void NeighborsDataDialog::onFinished()
{
    // reject() ended the thread while its finished signal was still queued, and has closed the
    // dialog itself.
    if (!m_thread)
        return;
    const QString refusal = m_thread->getRefusal();
    if (refusal.isEmpty()) {
        if (!m_thread->isStopped())
            accept();
        return;
    }
    // The server refused the download part-way: said once, and the window closes as a
    // cancelled download does, keeping the parts merged before.
    ui->label->setText(refusal);
    PromptService::getInstance()->message(QMessageBox::Warning, this, windowTitle(), refusal, QMessageBox::Ok);
    // The thread has already finished, so the wait inside reject() does not hold up the window.
    reject();
}

void NeighborsDataDialog::on_buttons_rejected()
{
    reject();
}
