#include "project/autosaveservice.h"

#include "document/document.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kFileBaseName = QStringLiteral("auto-save");
const QString kFileSuffix = QStringLiteral(".ktv");
const QString kBackupSuffix = QStringLiteral(".bak");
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
}

AutoSaveService::~AutoSaveService() = default;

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
    // A server project carries no file path, so only file projects can match.
    if (!document)
        return false;
    const QString path = document->getProjectProperty(QStringLiteral("filepath"));
    if (path.isEmpty())
        return false;
    return path == getPath(AutoSaveFile) || path == getPath(BackupFile);
}
