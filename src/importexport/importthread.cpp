#include "importexport/importthread.h"

#include "common/log.h"

ImportThread::ImportThread(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows)
    : QThread(parent)
    , m_fileName(fileName)
    , m_rows(rows)
{
}

ImportThread::~ImportThread() = default;

QString ImportThread::getTitle() const
{
    return QString();
}

QString ImportThread::getLabel(bool) const
{
    return QString();
}

const QList<ImportThread::Error> &ImportThread::getErrors() const
{
    return m_errors;
}

QPair<int, int> ImportThread::getRange() const
{
    return qMakePair(0, 0);
}

int ImportThread::prepare(int &toAdd, int &toUpdate)
{
    Log::message(tr("Importing %1 from CSV ('%2'):").arg(getLabel(true), m_fileName));
    m_errors.clear();
    toAdd = 0;
    toUpdate = 0;
    return 0;
}

void ImportThread::requestBreak()
{
    m_break.store(true, std::memory_order_release);
}

bool ImportThread::isBreakRequested() const
{
    return m_break.load(std::memory_order_acquire);
}

QString ImportThread::getFileName() const
{
    return m_fileName;
}

int ImportThread::getAdded() const
{
    return m_added;
}

int ImportThread::getUpdated() const
{
    return m_updated;
}

int ImportThread::getDeleted() const
{
    return m_deleted;
}

int ImportThread::getNodesAdded() const
{
    return m_nodesAdded;
}

int ImportThread::getAssociationsOpened() const
{
    return m_associationsOpened;
}

int ImportThread::getAssociationsClosed() const
{
    return m_associationsClosed;
}
