#include "winloc/noderangesdialog.h"
#include "ui_noderangesdialog.h"

#include "common/promptservice.h"
#include "document/documentsmanager.h"
#include "network/noderangesloader.h"
#include "project/projecttokendialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

void setBar(QProgressBar *bar, int value, int total)
{
    if (bar->maximum() != total)
        bar->setMaximum(total);
    if (bar->minimum() != 0)
        bar->setMinimum(0);
    if (bar->value() != value)
        bar->setValue(value);
}

} // namespace

NodeRangesDialog::NodeRangesDialog(QWidget *parent, const QList<DataNode *> &nodes, const QString &areaUid)
    : QDialog(parent)
    , ui(new Ui::NodeRangesDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (QProgressBar *bar : {ui->progress_bar_1, ui->progress_bar_2}) {
        bar->setRange(0, 0);
        bar->setValue(0);
    }
    m_loader = new NodeRangesLoader(this, nodes,
                                    NodeRangesLoader::Neighbors | NodeRangesLoader::NewRanges
                                        | NodeRangesLoader::OldRanges);
    m_loader->setAreaUID(areaUid);
    m_loader->setDatabaseFlag(true);
}

NodeRangesDialog::~NodeRangesDialog()
{
    if (m_loader && m_loader->isRunning()) {
        m_loader->stop();
        m_loader->wait();
    }
    delete ui;
}

int NodeRangesDialog::exec()
{
    // The ranges come from the nodes through the server.
    if (!ProjectTokenDialog::logInFirst(parentWidget(), DocumentsManager::Instance()->getCurrentDocument()))
        return QDialog::Rejected;
    connect(m_loader, &NodeRangesLoader::Progress, this, &NodeRangesDialog::onProgress, Qt::UniqueConnection);
    connect(m_loader, &QThread::finished, this, &NodeRangesDialog::onFinish, Qt::UniqueConnection);
    m_loader->start(QThread::HighestPriority);
    return QDialog::exec();
}

void NodeRangesDialog::onProgress(int neighbors, int ranges, int total)
{
    // A total of 0 keeps the bars busy.
    setBar(ui->progress_bar_1, neighbors, total);
    setBar(ui->progress_bar_2, ranges, total);
}

void NodeRangesDialog::onFinish()
{
    // The finished signal comes as the thread's last act: this wait ends at once.
    m_loader->wait();
    const QString refusal = m_loader->getRefusal();
    if (!refusal.isEmpty())
        PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Self-localization"), refusal,
                                              QMessageBox::Ok);
    if (m_loader->isBreak())
        QDialog::reject();
    else
        accept();
}

void NodeRangesDialog::reject()
{
    if (m_loader && m_loader->isRunning()) {
        // Already stopping: the dialog closes when the loader has ended.
        if (m_loader->isBreak())
            return;
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, nullptr, tr("Self-localization"), tr("Do you want to break this process?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        // The loader ends its wait or read at once; the window stays responsive meanwhile and
        // closes as rejected when the loader's finished signal arrives (onFinish), which it
        // sends even when it has ended before this line.
        m_loader->stop();
        if (QPushButton *cancel = ui->button_box->button(QDialogButtonBox::Cancel)) {
            cancel->setEnabled(false);
            cancel->setText(tr("Stopping…"));
        }
        return;
    }
    QDialog::reject();
}
