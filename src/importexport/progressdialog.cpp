#include "importexport/progressdialog.h"

#include "common/log.h"
#include "importexport/importthread.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(QWidget *parent, ImportThread *thread)
    : QDialog(parent)
    , m_thread(thread)
{
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progress_bar"));
    m_bar->setRange(0, 0);
    layout->addWidget(label);
    layout->addWidget(m_bar);
    if (!thread)
        return;
    setWindowTitle(thread->getTitle());
    label->setText(thread->getLabel(true) + QLatin1Char(':'));
    connect(thread, &ImportThread::Start, this, &ProgressDialog::onStart);
    connect(thread, &ImportThread::Step, this, &ProgressDialog::onStep, Qt::BlockingQueuedConnection);
    connect(thread, &ImportThread::Finish, this, &ProgressDialog::onFinish);
}

ProgressDialog::~ProgressDialog()
{
    if (m_thread) {
        // Finish is the job's last act, so this wait is at most the return from run.
        m_thread->wait();
        m_thread->deleteLater();
    }
}

int ProgressDialog::exec()
{
    if (!m_thread) {
        Log::warning(QStringLiteral("ProgressDialog::exec(): m_thread is null"));
        return 0;
    }
    int toAdd = 0;
    int toUpdate = 0;
    if (m_thread->prepare(toAdd, toUpdate) != 0)
        return 0;
    const QPair<int, int> range = m_thread->getRange();
    m_bar->setRange(range.first, range.second);
    m_thread->start();
    return QDialog::exec();
}

void ProgressDialog::reject()
{
    if (m_thread)
        m_thread->requestBreak();
}

void ProgressDialog::onStart()
{
}

void ProgressDialog::onStep(int value, int maximum)
{
    if (m_thread && m_thread->isBreakRequested())
        return;
    if (m_bar->maximum() != maximum)
        m_bar->setMaximum(maximum);
    if (m_bar->value() != value)
        m_bar->setValue(value);
}

void ProgressDialog::onFinish()
{
    accept();
}
