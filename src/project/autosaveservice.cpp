#include "project/autosaveservice.h"

#include "common/log.h"
#include "common/promptservice.h"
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
#include <QLocale>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimerEvent>

#include <algorithm>

namespace {
const QString kFileBaseName = QStringLiteral("auto-save");
const QString kFileSuffix = QStringLiteral(".ktv");
const QString kBackupSuffix = QStringLiteral(".bak");
const QString kLockSuffix = QStringLiteral(".lock");
const QString kEntityChanged = QStringLiteral("AutoSaveService::onEntityChanged:");
// Copies of the application that may run side by side, each with a slot of its own.
constexpr int kSlots = 100;

// The slot of an auto-save file or backup by its name ("auto-save.ktv" 0, "auto-save-2.bak"
// 1); -1 for any other name.
int slotOfFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^auto-save(?:-([0-9]{1,3}))?\\.(?:ktv|bak)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return -1;
    if (match.capturedLength(1) == 0)
        return 0;
    const int number = match.captured(1).toInt();
    return number >= 2 && number <= kSlots ? number - 1 : -1;
}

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
    // The locks go with the members, once nothing writes any more; the files stay.
}

void AutoSaveService::init()
{
    m_dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QDir dir(m_dir);
    if (!dir.exists())
        dir.mkpath(dir.absolutePath());
    claimSlot();
}

QString AutoSaveService::getDir() const
{
    return m_dir;
}

QString AutoSaveService::slotBaseName(int slot)
{
    return slot == 0 ? kFileBaseName : kFileBaseName + QStringLiteral("-%1").arg(slot + 1);
}

QString AutoSaveService::slotPath(int slot, eFileType type) const
{
    const QString name = slotBaseName(slot) + (type == BackupFile ? kBackupSuffix : kFileSuffix);
    return QFileInfo(QDir(m_dir), name).absoluteFilePath();
}

QString AutoSaveService::lockPath(int slot) const
{
    return QFileInfo(QDir(m_dir), slotBaseName(slot) + kLockSuffix).absoluteFilePath();
}

QString AutoSaveService::getPath(eFileType type) const
{
    return slotPath(m_slot.index, type);
}

bool AutoSaveService::slotHasFiles(int slot) const
{
    return QFile::exists(slotPath(slot, AutoSaveFile)) || QFile::exists(slotPath(slot, BackupFile));
}

bool AutoSaveService::lockSlot(int slot, HeldSlot &held) const
{
    held.index = slot;
    held.lock = std::make_unique<QLockFile>(lockPath(slot));
    // A running copy may hold its lock for days: only a copy that no longer runs leaves a
    // stale lock, which the process id in it tells.
    held.lock->setStaleLockTime(0);
    if (held.lock->tryLock(0))
        return true;
    const bool heldElsewhere = held.lock->error() == QLockFile::LockFailedError;
    held.lock.reset();
    if (!heldElsewhere) {
        // No copy can lock here then: the slot is used as a single copy would use it.
        Log::warning(QStringLiteral("Auto-save: cannot lock %1").arg(lockPath(slot)));
    }
    return !heldElsewhere;
}

void AutoSaveService::claimSlot()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        HeldSlot held;
        if (lockSlot(slot, held)) {
            m_slot = std::move(held);
            return;
        }
    }
    m_slot = HeldSlot();
}

std::vector<AutoSaveService::HeldSlot> AutoSaveService::endedSlots() const
{
    QList<int> found;
    const QStringList names = QDir(m_dir).entryList({kFileBaseName + QLatin1Char('*')}, QDir::Files);
    for (const QString &name : names) {
        const int slot = slotOfFileName(name);
        const bool letGo = std::any_of(m_letGo.begin(), m_letGo.end(),
                                       [slot](const HeldSlot &held) { return held.index == slot; });
        if (slot >= 0 && slot != m_slot.index && !letGo && !found.contains(slot))
            found.append(slot);
    }
    std::sort(found.begin(), found.end());
    std::vector<HeldSlot> ended;
    for (int slot : qAsConst(found)) {
        HeldSlot held;
        if (lockSlot(slot, held))
            ended.push_back(std::move(held));
    }
    return ended;
}

bool AutoSaveService::isAutoSaveFile(const Document *document) const
{
    if (!document || !document->isLoadFromFile())
        return false;
    const QString path = document->getFilePath();
    if (path.isEmpty())
        return false;
    const int slot = slotOfFileName(QFileInfo(path).fileName());
    return slot >= 0 && (path == slotPath(slot, AutoSaveFile) || path == slotPath(slot, BackupFile));
}

bool AutoSaveService::isOwnAutoSaveFile(const Document *document) const
{
    if (!isAutoSaveFile(document))
        return false;
    const QString path = document->getFilePath();
    return path == getPath(AutoSaveFile) || path == getPath(BackupFile);
}

bool AutoSaveService::hasUnsavedWork(const Document *document) const
{
    return document && (isAutoSaveFile(document) || document->hasChanges());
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
    // A commit or upload changes the items from its thread meanwhile: the copy is taken
    // after it, with what it sent marked.
    if (ITransfer::isChangingDocument(document)) {
        stopTimer(this, m_softTimer);
        m_softTimer.store(startTimer(m_softIntervalMs, Qt::CoarseTimer), std::memory_order_release);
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
    takeWriteResult(writer);
    m_writer = nullptr;
    writer->deleteLater();
    emit WriteFinished();
    if (m_writePending) {
        m_writePending = false;
        createFile();
    }
}

void AutoSaveService::takeWriteResult(AutoSaveTransfer *writer)
{
    m_errors = writer->getErrors();
    for (const ApiError &error : qAsConst(m_errors))
        Log::warning(QStringLiteral("Auto-save: %1 %2: %3").arg(error.getObject(), error.getName(), error.getMessage()));
    // Only a write that replaced the file counts as saved; a failed one leaves the status
    // the files and its errors give (the previous file, if any, is still there).
    if (writer->isCommitted() && m_errors.isEmpty())
        setStatus(Saved);
    else
        setStatusFromFiles();
}

bool AutoSaveService::writeNow()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return false;
    stopTimer(this, m_softTimer);
    stopTimer(this, m_hardTimer);
    m_writePending = false;
    // The running write took the document as it was when it began: it finishes, then the
    // document as it is now follows.
    if (AutoSaveTransfer *running = m_writer.data()) {
        running->disconnect(this);
        running->wait();
        takeWriteResult(running);
        m_writer = nullptr;
        delete running;
    }
    AutoSaveTransfer writer(document, getPath(AutoSaveFile));
    setStatus(Saving);
    writer.start(QThread::InheritPriority);
    writer.wait();
    takeWriteResult(&writer);
    emit WriteFinished();
    return writer.isCommitted() && m_errors.isEmpty();
}

void AutoSaveService::checkStatus()
{
    if (m_status == NotSaved || m_status == Saving)
        return;
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document) {
        setStatus(NotSaved);
        return;
    }
    setStatusFromFiles();
    // The crash copy went missing (deleted by hand, or by a copy of an older version): the
    // work it kept is written again at the next save time, as after a change.
    if (m_status == NoFile && !m_writer && m_softTimer.load(std::memory_order_acquire) == 0
        && m_hardTimer.load(std::memory_order_acquire) == 0 && hasUnsavedWork(document)) {
        Log::debug(QStringLiteral("AutoSaveService::checkStatus: the auto-save file is missing"));
        m_softTimer.store(startTimer(m_softIntervalMs, Qt::CoarseTimer), std::memory_order_release);
    }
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
    deleteLetGo();
}

void AutoSaveService::deleteLetGo()
{
    for (const HeldSlot &held : m_letGo) {
        QFile::remove(slotPath(held.index, AutoSaveFile));
        QFile::remove(slotPath(held.index, BackupFile));
    }
    m_letGo.clear();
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
        if (isOwnAutoSaveFile(current)) {
            // A document recovered from the auto-save files is their content: until its
            // next write they are its only copy on disk, so they stay. A write still running
            // for the document before is dropped, as it would replace them.
            dropWriter();
            setStatus(Saved);
            deleteLetGo();
        } else {
            deleteFile();
        }
        for (IModel *model : modelsOf(current))
            connect(model, &IModel::EntityChanged, this, &AutoSaveService::onEntityChanged);
    }
}

bool AutoSaveService::checkAutoSave(QWidget *parent)
{
    // This copy's slot first: it has written nothing yet, so its files are an ended copy's.
    std::vector<HeldSlot> offers;
    if (slotHasFiles(m_slot.index))
        offers.push_back(HeldSlot{m_slot.index, nullptr});
    std::vector<HeldSlot> others = endedSlots();
    for (HeldSlot &other : others)
        offers.push_back(std::move(other));

    const int offered = int(offers.size());
    for (HeldSlot &offer : offers) {
        // Another copy may have taken them meanwhile.
        if (!slotHasFiles(offer.index))
            continue;
        const QString path = slotPath(offer.index, QFile::exists(slotPath(offer.index, AutoSaveFile)) ? AutoSaveFile
                                                                                                       : BackupFile);
        Log::message(QStringLiteral("Auto-save: offering %1 for recovery").arg(path));
        QString text;
        if (offered > 1) {
            const QDateTime saved = QFileInfo(path).lastModified();
            text = tr("%n sessions ended abnormally; this question is about the one saved on %1.", nullptr, offered)
                       .arg(QLocale().toString(saved, QLocale::ShortFormat));
        } else {
            text = tr("The previous session ended abnormally.");
        }
        text += QLatin1Char(' ')
                + tr("Do you want to view the saved data with the possibility of recovering it later?")
                + QStringLiteral("\n\n")
                + tr("If you answer No, the saved data is deleted when you open a project or quit the application.");
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, parent, tr("Auto-save"), text, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::NoButton);
        if (answer == QMessageBox::Yes) {
            adoptSlot(offer);
            if (!isAutoSaveKtvExist())
                QFile::rename(getPath(BackupFile), getPath(AutoSaveFile));
            // The files not asked about yet stay for a later start (their locks go with offers).
            return true;
        }
        if (answer != QMessageBox::No) {
            // No answer came: the program was told to end while it asked. Nothing is decided.
            Log::message(QStringLiteral("Auto-save: the recovery question got no answer"));
            return false;
        }
        if (offer.index != m_slot.index)
            m_letGo.push_back(std::move(offer));
    }
    return false;
}

void AutoSaveService::adoptSlot(HeldSlot &offered)
{
    if (offered.index == m_slot.index)
        return;
    // This copy's slot holds nothing of its own yet: files there were let go at this start.
    if (slotHasFiles(m_slot.index))
        m_letGo.push_back(std::move(m_slot));
    m_slot = std::move(offered);
}
