#include "project/autosaveservice.h"

#include "common/log.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/tdoamodel.h"
#include "document/zonemodel.h"
#include "storage/autosavetransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimerEvent>

namespace {
const QString kFileBaseName = QStringLiteral("auto-save");
const QString kFileSuffix = QStringLiteral(".ktv");
const QString kBackupSuffix = QStringLiteral(".bak");
const QString kEntityChanged = QStringLiteral("AutoSaveService::onEntityChanged:");

QList<IModel *> modelsOf(Document *document)
{
    return {document->getCoverageModel(), document->getITDiagramModel(), document->getNodesModel(),
            document->getPlaceModel(),    document->getTDOAModel(),      document->getZoneModel()};
}
} // namespace

AutoSaveService *AutoSaveService::m_service = nullptr;

AutoSaveService *AutoSaveService::GetInstance()
{
    if (!m_service)
        m_service = new AutoSaveService();
    return m_service;
}

void AutoSaveService::Shut()
{
    delete m_service;
    m_service = nullptr;
}

AutoSaveService::AutoSaveService()
    : QObject(nullptr)
{
    init();
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &AutoSaveService::onCurrentDocumentChanged);
}

AutoSaveService::~AutoSaveService()
{
    // The writer reads nothing of the document any more (its entries were taken when it
    // was made), so letting it finish keeps the last crash copy complete.
    if (m_writer) {
        AutoSaveTransfer *writer = m_writer.data();
        writer->disconnect(this);
        writer->wait();
        delete writer;
    }
}

void AutoSaveService::init()
{
    m_dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QDir dir(m_dir);
    if (!dir.exists())
        dir.mkpath(dir.absolutePath());
}

QString AutoSaveService::getDir() const
{
    return m_dir;
}

QString AutoSaveService::getPath(eFileType type) const
{
    const QString name = kFileBaseName + (type == BackupFile ? kBackupSuffix : kFileSuffix);
    return QFileInfo(QDir(m_dir), name).absoluteFilePath();
}

bool AutoSaveService::isAutoSaveFile(const Document *document) const
{
    if (!document || !document->isLoadFromFile())
        return false;
    const QString path = document->getFilePath();
    if (path.isEmpty())
        return false;
    return path == getPath(AutoSaveFile) || path == getPath(BackupFile);
}

bool AutoSaveService::isAutoSaveKtvExist() const
{
    return QFile::exists(getPath(AutoSaveFile));
}

bool AutoSaveService::isAutoSaveBakExist() const
{
    return QFile::exists(getPath(BackupFile));
}

void AutoSaveService::setIntervals(int softMs, int hardMs)
{
    m_softIntervalMs = softMs;
    m_hardIntervalMs = hardMs;
}

void AutoSaveService::setStatus(eStatus status)
{
    if (status >= Saved)
        startCheckTimer();
    else
        stopCheckTimer();
    if (m_status == status)
        return;
    m_status = status;
    emit StatusChanged();
}

void AutoSaveService::startCheckTimer()
{
    if (m_checkTimer.load(std::memory_order_acquire) == 0)
        m_checkTimer.store(startTimer(kCheckIntervalMs, Qt::CoarseTimer), std::memory_order_release);
}

void AutoSaveService::stopCheckTimer()
{
    stopTimer(this, m_checkTimer);
}

void AutoSaveService::stopTimer(AutoSaveService *service, std::atomic<int> &id)
{
    const int running = id.load(std::memory_order_acquire);
    if (running != 0) {
        service->killTimer(running);
        id.store(0, std::memory_order_release);
    }
}

void AutoSaveService::onEntityChanged(const QString &typeName)
{
    Log::debug(kEntityChanged + typeName);
    stopTimer(this, m_softTimer);
    m_softTimer.store(startTimer(m_softIntervalMs, Qt::CoarseTimer), std::memory_order_release);
    Log::debug(kEntityChanged + QStringLiteral("Start timer SOFT"));
    if (m_hardTimer.load(std::memory_order_acquire) == 0) {
        m_hardTimer.store(startTimer(m_hardIntervalMs, Qt::CoarseTimer), std::memory_order_release);
        Log::debug(kEntityChanged + QStringLiteral("Start timer HARD"));
    }
}

void AutoSaveService::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == m_checkTimer.load(std::memory_order_acquire)) {
        checkStatus();
        return;
    }
    const bool soft = id == m_softTimer.load(std::memory_order_acquire);
    const bool hard = id == m_hardTimer.load(std::memory_order_acquire);
    if (!soft && !hard)
        return;
    stopTimer(this, m_softTimer);
    stopTimer(this, m_hardTimer);
    Log::debug(soft ? QStringLiteral("AutoSaveService::timerEvent: SAVE SOFT")
                    : QStringLiteral("AutoSaveService::timerEvent: SAVE HARD"));
    createFile();
}

void AutoSaveService::createFile()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    // Never two writers on the same file: the running one is followed by one more write,
    // which then takes the document as it is at that time.
    if (m_writer) {
        m_writePending = true;
        return;
    }
    auto *writer = new AutoSaveTransfer(document, getPath(AutoSaveFile));
    connect(writer, &QThread::started, this, &AutoSaveService::onStartCreateFile);
    connect(writer, &QThread::finished, this, &AutoSaveService::onFinishCreateFile);
    m_writer = writer;
    writer->start(QThread::InheritPriority);
}

void AutoSaveService::onStartCreateFile()
{
    if (!m_writer || sender() != m_writer.data())
        return;
    Log::debug(QStringLiteral("Start Creating auto-save.ktv"));
    setStatus(Saving);
}

void AutoSaveService::onFinishCreateFile()
{
    // Compared before any use: a write dropped by deleteFile() may still have a finished
    // call queued here after it was destroyed.
    if (!m_writer || sender() != m_writer.data())
        return;
    AutoSaveTransfer *writer = m_writer.data();
    Log::debug(QStringLiteral("Finish Creating auto-save.ktv"));
    m_errors = writer->getErrors();
    for (const ApiError &error : qAsConst(m_errors))
        Log::warning(QStringLiteral("Auto-save: %1 %2: %3").arg(error.getObject(), error.getName(), error.getMessage()));
    // Only a write that replaced the file counts as saved; a failed one leaves the status
    // the files and its errors give (the previous file, if any, is still there).
    if (writer->isCommitted() && m_errors.isEmpty())
        setStatus(Saved);
    else
        setStatusFromFiles();
    m_writer = nullptr;
    writer->deleteLater();
    emit WriteFinished();
    if (m_writePending) {
        m_writePending = false;
        createFile();
    }
}

void AutoSaveService::checkStatus()
{
    if (m_status == NotSaved || m_status == Saving)
        return;
    if (!DocumentsManager::Instance()->getCurrentDocument())
        setStatus(NotSaved);
    else
        setStatusFromFiles();
}

void AutoSaveService::setStatusFromFiles()
{
    if (isAutoSaveKtvExist())
        setStatus(m_errors.isEmpty() ? Saved : SavedWithErrors);
    else if (isAutoSaveBakExist())
        setStatus(BackupOnly);
    else
        setStatus(NoFile);
}

void AutoSaveService::deleteFile()
{
    setStatus(NotSaved);
    dropWriter();
    QFile::remove(getPath(AutoSaveFile));
    QFile::remove(getPath(BackupFile));
}

void AutoSaveService::dropWriter()
{
    m_writePending = false;
    if (m_writer) {
        // The running write is dropped: it removes its temporary file and renames nothing,
        // even when it outlives the wait below.
        AutoSaveTransfer *writer = m_writer.data();
        writer->discard();
        writer->stop();
        writer->disconnect(this);
        m_writer = nullptr;
        if (writer->wait(kDeleteWaitMs))
            delete writer;
        else
            connect(writer, &QThread::finished, writer, &QObject::deleteLater);
    }
}

void AutoSaveService::onCurrentDocumentChanged(Document *current, Document *previous)
{
    if (previous) {
        for (IModel *model : modelsOf(previous))
            disconnect(model, &IModel::EntityChanged, this, &AutoSaveService::onEntityChanged);
    }
    if (current) {
        if (isAutoSaveFile(current)) {
            // A document recovered from the auto-save files is their content: until its
            // next write they are its only copy on disk, so they stay. A write still running
            // for the document before is dropped, as it would replace them.
            dropWriter();
            setStatus(Saved);
        } else {
            deleteFile();
        }
        for (IModel *model : modelsOf(current))
            connect(model, &IModel::EntityChanged, this, &AutoSaveService::onEntityChanged);
    }
}

bool AutoSaveService::checkAutoSave(QWidget *parent)
{
    const bool ktv = isAutoSaveKtvExist();
    const bool bak = isAutoSaveBakExist();
    if (!ktv && !bak)
        return false;
    bool yes = false;
    if (m_promptForTests) {
        yes = m_promptForTests();
    } else {
        const QString text = tr("The previous session ended abnormally.") + QLatin1Char(' ')
                             + tr("Do you want to view the saved data with the possibility of recovering it later?");
        yes = QMessageBox::warning(parent, tr("Auto-save"), text, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::NoButton)
              == QMessageBox::Yes;
    }
    if (!yes)
        return false;
    if (!ktv)
        QFile::rename(getPath(BackupFile), getPath(AutoSaveFile));
    return true;
}
