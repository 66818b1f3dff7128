#pragma once

#include <QObject>
#include <QString>

class Document;

// Keeps a crash copy of the current project in the per-user application data folder:
// the auto-save file and the previous copy beside it.
class AutoSaveService : public QObject
{
    Q_OBJECT
public:
    enum eFileType {
        AutoSaveFile = 0,
        BackupFile = 1
    };

    static AutoSaveService *GetInstance();
    static void Shut();

    // The per-user application data folder, created when missing.
    QString getDir() const;
    // The absolute path of "auto-save.ktv", or of "auto-save.bak" for the backup.
    QString getPath(eFileType type) const;
    // Whether the document is a file project recorded with the auto-save file's path or
    // its backup's (exact text comparison).
    bool isAutoSaveFile(const Document *document) const;

private:
    AutoSaveService();
    ~AutoSaveService() override;
    void init();

    static AutoSaveService *m_service;
    QString m_dir;
};
