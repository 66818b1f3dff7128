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
    // A save to the server has its crash copy written before its first request, so that a
    // copy never counts what may reach the server as unsent.
    ITransfer::setCrashCopyWriter([](Document *document, const std::function<void(bool)> &done) {
        if (m_service)
            m_service->writeForJob(document, done);
        else
            done(false);
    });
}

AutoSaveService::~AutoSaveService()
{
    ITransfer::setCrashCopyWriter({});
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
    if (!claimSlot(ClaimAt::StartUp)) {
        reportProblem(m_problem);
        m_lockRetryTimer.store(startTimer(kLockRetryMs, Qt::CoarseTimer), std::memory_order_release);
    }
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
    return m_slot.index < 0 ? QString() : slotPath(m_slot.index, type);
}

bool AutoSaveService::hasSlot() const
{
    return m_slot.lock && m_slot.lock->isLocked();
}

bool AutoSaveService::slotHasFiles(int slot) const
{
    return QFile::exists(slotPath(slot, AutoSaveFile)) || QFile::exists(slotPath(slot, BackupFile));
}

bool AutoSaveService::lockSlot(int slot, HeldSlot &held, QString *problem) const
{
    auto lock = std::make_unique<ProcessLock>(lockPath(slot));
    const ProcessLock::State state = lock->tryLock();
    if (state == ProcessLock::Locked) {
        held.index = slot;
        held.lock = std::move(lock);
        return true;
    }
    if (state == ProcessLock::Failed && problem)
        *problem = lock->problem();
    return false;
}

bool AutoSaveService::slotFilesHeldElsewhere(int slot) const
{
    return FileHold::isHeldElsewhere(slotPath(slot, AutoSaveFile))
           || FileHold::isHeldElsewhere(slotPath(slot, BackupFile));
}

bool AutoSaveService::ensureSlot()
{
    if (!m_slot.lock)
        return false;
    if (m_slot.lock->isStillHeld())
        return true;
    const QString lock = QDir::toNativeSeparators(lockPath(m_slot.index));
    // Whatever stands at the path now may be another copy's: it is left alone.
    m_slot.lock->abandon();
    if (m_slot.lock->tryLock() == ProcessLock::Locked) {
        Log::warning(tr("The auto-save lock %1 was removed while this copy ran; it is taken again.").arg(lock));
        return true;
    }
    // Another copy holds the slot by now: its files are that copy's from here on.
    Log::warning(tr("The auto-save lock %1 was taken by another copy while this copy ran; this copy moves to "
                    "another auto-save file.")
                     .arg(lock));
    releaseFiles();
    m_slot = HeldSlot();
    if (!claimSlot(ClaimAt::Later)) {
        reportProblem(m_problem);
        if (m_lockRetryTimer.load(std::memory_order_acquire) == 0)
            m_lockRetryTimer.store(startTimer(kLockRetryMs, Qt::CoarseTimer), std::memory_order_release);
        return false;
    }
    return true;
}

void AutoSaveService::holdFiles()
{
    // The new holds first: the files are never without one meanwhile.
    FileHold file(getPath(AutoSaveFile));
    FileHold backup(getPath(BackupFile));
    m_heldFile = std::move(file);
    m_heldBackup = std::move(backup);
}

void AutoSaveService::releaseFiles()
{
    m_heldFile.reset();
    m_heldBackup.reset();
}

bool AutoSaveService::claimSlot(ClaimAt when)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (when == ClaimAt::Later && slotHasFiles(slot))
            continue;
        // A running copy's files whose lock went missing: its slot still.
        if (slotFilesHeldElsewhere(slot))
            continue;
        HeldSlot held;
        QString cause;
        if (lockSlot(slot, held, &cause)) {
            m_slot = std::move(held);
            m_problem.clear();
            return true;
        }
        // No lock can be made in the folder at all: no other slot will do better.
        if (!cause.isEmpty()) {
            m_problem = offText(cause);
            return false;
        }
    }
    m_problem = offText(tr("every auto-save file is held by another running copy of the application"));
    return false;
}

QString AutoSaveService::offText(const QString &cause)
{
    return tr("Auto-save is off: %1. Unsaved work is not kept for recovery after a crash until then; the "
              "application tries again every few seconds.")
        .arg(cause);
}

void AutoSaveService::retryClaim()
{
    if (!claimSlot(ClaimAt::Later)) {
        reportProblem(m_problem);
        return;
    }
    stopTimer(this, m_lockRetryTimer);
    reportProblem(QString());
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (document && hasUnsavedWork(document))
        armTimers();
    if (m_status != NotSaved)
        setStatusFromFiles();
    else
        emit StatusChanged(); // the path and the problem shown beside the lamp changed
}

void AutoSaveService::reportProblem(const QString &problem)
{
    if (problem == m_reportedProblem)
        return;
    if (!problem.isEmpty())
        Log::warning(problem);
    else
        Log::message(tr("Auto-save works again: the unsaved work is kept in %1").arg(getPath(AutoSaveFile)));
    m_reportedProblem = problem;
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
        // Looked at before the lock: taking a running copy's slot would drive it away.
        if (!slotFilesHeldElsewhere(slot) && lockSlot(slot, held))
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

QString AutoSaveService::recoveredText()
{
    return tr("Recovered work, not saved yet");
}

bool AutoSaveService::hasUnsavedWork(const Document *document) const
{
    return document && (isAutoSaveFile(document) || document->hasChanges() || !pendingEdits(document).isEmpty());
}

namespace {
QList<QPair<QPointer<QObject>, AutoSaveService::PendingEditsSource>> &pendingSources()
{
    static QList<QPair<QPointer<QObject>, AutoSaveService::PendingEditsSource>> sources;
    return sources;
}
} // namespace

void AutoSaveService::addPendingEditsSource(QObject *owner, const PendingEditsSource &source)
{
    removePendingEditsSource(owner);
    pendingSources().append({QPointer<QObject>(owner), source});
}

void AutoSaveService::removePendingEditsSource(QObject *owner)
{
    auto &sources = pendingSources();
    for (int i = sources.size() - 1; i >= 0; --i) {
        if (sources.at(i).first.isNull() || sources.at(i).first.data() == owner)
            sources.removeAt(i);
    }
}

AutoSaveService::PendingEdits AutoSaveService::pendingEdits(const Document *document)
{
    PendingEdits edits;
    if (!document)
        return edits;
    const auto sources = pendingSources();
    for (const auto &source : sources) {
        if (source.first.isNull() || !source.second)
            continue;
        const PendingEdits found = source.second(document);
        for (auto it = found.begin(); it != found.end(); ++it) {
            QVariantHash &values = edits[it.key()];
            for (auto value = it.value().begin(); value != it.value().end(); ++value)
                values.insert(value.key(), value.value());
        }
    }
    return edits;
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
    armTimers();
}

void AutoSaveService::noteChange(const QString &what)
{
    Log::debug(QStringLiteral("AutoSaveService::noteChange: ") + what);
    armTimers();
}

void AutoSaveService::armTimers()
{
    stopTimer(this, m_softTimer);
    m_softTimer.store(startTimer(m_softIntervalMs, Qt::CoarseTimer), std::memory_order_release);
    Log::debug(kEntityChanged + QStringLiteral("Start timer SOFT"));
    if (m_hardTimer.load(std::memory_order_acquire) == 0) {
        m_hardTimer.store(startTimer(m_hardIntervalMs, Qt::CoarseTimer), std::memory_order_release);
        Log::debug(kEntityChanged + QStringLiteral("Start timer HARD"));
    }
}

void AutoSaveService::stopSaveTimers()
{
    stopTimer(this, m_softTimer);
    stopTimer(this, m_hardTimer);
}

void AutoSaveService::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == m_checkTimer.load(std::memory_order_acquire)) {
        checkStatus();
        return;
    }
    if (id == m_lockRetryTimer.load(std::memory_order_acquire)) {
        retryClaim();
        return;
    }
    const bool soft = id == m_softTimer.load(std::memory_order_acquire);
    const bool hard = id == m_hardTimer.load(std::memory_order_acquire);
    if (!soft && !hard)
        return;
    stopSaveTimers();
    Log::debug(soft ? QStringLiteral("AutoSaveService::timerEvent: SAVE SOFT")
                    : QStringLiteral("AutoSaveService::timerEvent: SAVE HARD"));
    saveTimeReached();
}

void AutoSaveService::saveTimeReached()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    if (hasUnsavedWork(document)) {
        createFile();
        return;
    }
    // Everything was saved to a file or sent to the server meanwhile: a crash copy would
    // only offer that work again after a crash.
    deleteFile();
}

void AutoSaveService::projectSaved()
{
    stopSaveTimers();
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    // What the save left unsent (an item the server refused) keeps its crash copy, of that
    // alone.
    if (document && hasUnsavedWork(document))
        createFile();
    else
        deleteFile();
}

void AutoSaveService::createFile()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    // Never a write without the slot's lock: another copy may own those files.
    if (!hasSlot() || !ensureSlot()) {
        setStatusFromFiles();
        return;
    }
    // Never two writers on the same file: the running one is followed by one more write,
    // which then takes the document as it is at that time.
    if (m_writer) {
        m_writePending = true;
        return;
    }
    // A commit or upload changes the items from its thread meanwhile: the copy is taken
    // where it has nothing half done, with what it has sent marked so far.
    if (ITransfer::isChangingDocument(document)) {
        if (m_steadyWriteQueued)
            return;
        m_steadyWriteQueued = true;
        const QPointer<AutoSaveService> service(this);
        const QPointer<Document> waiting(document);
        ITransfer::runWhenSteady(document, [service, waiting] {
            if (!service)
                return;
            service->m_steadyWriteQueued = false;
            if (!waiting || waiting != DocumentsManager::Instance()->getCurrentDocument() || !service->hasSlot()
                || !service->ensureSlot())
                return;
            // The job waits at its steady point (or has ended): the copy is taken now.
            if (service->m_writer)
                service->m_writePending = true;
            else
                service->startWriter(waiting, {});
        });
        return;
    }
    startWriter(document, {});
}

void AutoSaveService::startWriter(Document *document, const std::function<void(bool)> &done)
{
    auto *writer = new AutoSaveTransfer(document, getPath(AutoSaveFile), pendingEdits(document));
    connect(writer, &QThread::started, this, &AutoSaveService::onStartCreateFile);
    connect(writer, &QThread::finished, this, &AutoSaveService::onFinishCreateFile);
    // Told from the writer's own thread as it ends (written, failed or dropped): the job
    // waiting for it must not depend on this thread being free to hear it.
    if (done) {
        connect(
            writer, &QThread::finished, writer,
            [writer, done] { done(writer->isCommitted() && writer->getErrors().isEmpty()); }, Qt::DirectConnection);
    }
    m_writer = writer;
    writer->start(QThread::InheritPriority);
}

void AutoSaveService::writeForJob(Document *document, const std::function<void(bool)> &done)
{
    // Only the current project keeps a crash copy, and only a copy that holds its slot writes.
    if (!document || document != DocumentsManager::Instance()->getCurrentDocument() || !hasSlot() || !ensureSlot()) {
        done(false);
        return;
    }
    // A running write took the document before the job marked what it may send: it is
    // dropped, and this one, taken now, replaces the file.
    dropWriter();
    stopSaveTimers();
    startWriter(document, done);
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
    if (writer->isCommitted() && ensureSlot())
        holdFiles();
    // Only a write that replaced the file counts as saved; a failed one leaves the status
    // the files and its errors give (the previous file, if any, is still there).
    if (writer->isCommitted() && m_errors.isEmpty()) {
        m_problem.clear();
        reportProblem(QString());
        setStatus(Saved);
        return;
    }
    // Said once, in words: a write that keeps failing is tried again at every save time,
    // and the lamp shows it meanwhile. A write that was stopped failed at nothing.
    if (!m_errors.isEmpty()) {
        m_problem = tr("The auto-save file %1 could not be written: %2. The unsaved work is not kept for recovery "
                       "after a crash until it can be; it is tried again at the next save time.")
                        .arg(QDir::toNativeSeparators(getPath(AutoSaveFile)), m_errors.first().getMessage());
        reportProblem(m_problem);
    }
    setStatusFromFiles();
}

bool AutoSaveService::writeNow()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document || !hasSlot() || !ensureSlot())
        return false;
    stopSaveTimers();
    m_writePending = false;
    // The running write took the document as it was when it began: it is stopped (it leaves
    // nothing behind) rather than waited for, so that a program told to end writes a large
    // project once, not twice. The crash copy it would have replaced stays until the write
    // below replaces it.
    if (AutoSaveTransfer *running = m_writer.data()) {
        running->disconnect(this);
        running->discard();
        running->stop();
        running->wait();
        m_writer = nullptr;
        delete running;
    }
    AutoSaveTransfer writer(document, getPath(AutoSaveFile), pendingEdits(document));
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
    // While the copy has files, its lock is looked at every second: one removed under it is
    // taken again before another copy could take the slot.
    if (hasSlot())
        ensureSlot();
    setStatusFromFiles();
    // The crash copy went missing (deleted by hand, or by a copy of an older version): the
    // work it kept is written again at the next save time, as after a change.
    if (m_status == NoFile && hasSlot() && !m_writer && m_softTimer.load(std::memory_order_acquire) == 0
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
    // Without the slot's lock the files at its name may be another copy's.
    if (hasSlot() && ensureSlot()) {
        QFile::remove(getPath(AutoSaveFile));
        QFile::remove(getPath(BackupFile));
    }
    releaseFiles();
    deleteLetGo();
}

void AutoSaveService::deleteLetGo()
{
    for (HeldSlot &held : m_letGo) {
        // A lock removed under this copy meanwhile: the files may be another copy's by now.
        if (!held.lock || !held.lock->isStillHeld()) {
            if (held.lock)
                held.lock->abandon();
            continue;
        }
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
    // A write that waited for a job on the project before is no longer wanted.
    m_steadyWriteQueued = false;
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
            if (ensureSlot())
                holdFiles();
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
    // Without a lock of its own the copy cannot tell which files belong to a copy that runs.
    if (!hasSlot() || !ensureSlot())
        return false;
    // This copy's slot first: it has written nothing yet, so its files are an ended copy's.
    std::vector<HeldSlot> offers;
    if (slotHasFiles(m_slot.index))
        offers.push_back(HeldSlot{m_slot.index, nullptr});
    std::vector<HeldSlot> others = endedSlots();
    for (HeldSlot &other : others)
        offers.push_back(std::move(other));

    const int offered = int(offers.size());
    for (HeldSlot &offer : offers) {
        // Another copy may have taken them meanwhile, or lost its lock and holds them still.
        if (!slotHasFiles(offer.index) || slotFilesHeldElsewhere(offer.index))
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
