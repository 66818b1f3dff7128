#pragma once

#include "storage/itransfer.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class FileActions;
class IProperties;

// Writes the open document to a project file. Items flagged deleted, and everything that
// hangs under a left-out site or area, stay out of the file; JSON members of the previous
// file that this version does not write are carried over.
//
// The previous content is never lost. The new archive is written to a temporary file beside
// the destination, every write checked as it happens; the first failed write ends the save.
// Only a complete archive that reads back whole and has been flushed to the disk replaces
// the destination, in one rename, so that a killed process or a power loss leaves either
// the previous or the new file. A file the save replaces (the opened one, or another chosen
// with "Save as") is then kept as its ".bak" beside it (FileConnector::backupPath). A failed save removes its temporary file, leaves the destination
// and the ".bak" as they were, and keeps the unsaved-changes flags set.
class SaveFileTransfer : public ITransfer
{
    Q_OBJECT
public:
    static constexpr int kStepCount = 14;

    SaveFileTransfer(Document *document, const QString &source, const QString &destination);
    ~SaveFileTransfer() override;

    QString getTitle() const override;
    QString getAction() const override;

    // The temporary file a save writes to.
    static QString temporaryPath(const QString &destination);
    // Test seam: asked before each rename of a save's last step (from, to); false refuses
    // the rename as the file system would ("Permission denied"). Null, the default, allows
    // every rename.
    static void setRenameCheckForTests(std::function<bool(const QString &, const QString &)> check);

protected:
    void run() override;

private:
    bool saveLocations();
    bool saveSubLocations();
    bool saveFloorPlans();
    bool saveAnchors();
    bool saveTrackables();
    bool saveNodes();
    bool saveParameters();
    bool saveNeighbors();
    bool saveAssociations();
    bool saveZones();
    bool saveTDOASchedules();
    bool saveTDOASettings();
    bool saveCoverage();
    bool saveITDiagram();

    // Reports the step's records; a failed write (the archive refused data) fails the save
    // but never stops it. Returns true when the step may be announced as completed.
    bool finishStep(const QString &word, const QList<ApiError> &records);
    bool isLeftOutPlace(const QString &uid) const { return m_removedPlaces.contains(uid); }
    void leaveOutPlace(IProperties *place);
    bool writeFailed() const;
    // Moves the checked archive to the destination (keeping the previous file as the backup
    // when saving over it); false, reported, when the destination stays as it was.
    bool replaceDestination(const QString &writePath);
    // Both false with the system's cause when the file cannot go where asked.
    static bool linkOrCopy(const QString &from, const QString &to, QString *cause);
    static bool renameOver(const QString &from, const QString &to, QString *cause);

    QString m_sourcePath;
    QString m_destinationPath;
    FileActions *m_actions = nullptr;
    class FileConnector *m_connector = nullptr;
    QHash<QString, IProperties *> m_removedPlaces;
    QSet<QString> m_deletedAnchors;
    QSet<QString> m_deletedTrackables;
    QSet<QString> m_deletedNodes;
    bool m_failed = false;
};
