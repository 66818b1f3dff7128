#pragma once

#include "storage/itransfer.h"

#include <QHash>
#include <QSet>
#include <QString>

class FileActions;
class IProperties;

// Writes the open document to a project file. Items flagged deleted, and everything that
// hangs under a left-out site or area, stay out of the file; JSON members of the previous
// file that this version does not write are carried over.
//
// The previous content is never lost: saving over the opened file keeps it as the ".bak"
// beside it, and when that backup cannot be made (or would be the destination itself) the
// new archive is written to a temporary file that replaces the destination only once it is
// complete and readable. A save in which any write failed goes on with what it can write,
// then ends with Finished(false) and leaves the unsaved-changes flags set.
class SaveFileTransfer : public ITransfer
{
    Q_OBJECT
public:
    static constexpr int kStepCount = 14;

    SaveFileTransfer(Document *document, const QString &source, const QString &destination);
    ~SaveFileTransfer() override;

    QString getTitle() const override;
    QString getAction() const override;

    // The temporary file a save writes to when it cannot keep a backup.
    static QString temporaryPath(const QString &destination);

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

    void checkDuplication();
    // Reports the step's records; a failed write (the archive refused data) fails the save
    // but never stops it. Returns true when the step may be announced as completed.
    bool finishStep(const QString &word, const QList<ApiError> &records);
    bool isLeftOutPlace(const QString &uid) const { return m_removedPlaces.contains(uid); }
    void leaveOutPlace(IProperties *place);
    bool writeFailed() const;
    bool verifyArchive(const QString &path) const;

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
