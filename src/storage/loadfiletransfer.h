#pragma once

#include "document/tdoasettings.h"
#include "storage/itransfer.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

#include <memory>

class Anchor;
class DataNode;
class FileActions;
class FileReadAhead;
class FloorPlan;
class IProperties;
class Location;
class NodeAssociation;
class SubLocation;
class TrackableObject;

// Opens a project file into a fresh document that is not current yet: every member in a
// fixed order into the document's models (bulk setters, no per-item notifications),
// orphans reported and dropped, associations opened, change flags of an auto-saved
// project restored, floor-plan images handed to the image store. Only the sites and the
// areas are indispensable: trouble with any other member is reported and the load goes on.
class LoadFileTransfer : public ITransfer
{
    Q_OBJECT
public:
    explicit LoadFileTransfer(Document *document);
    ~LoadFileTransfer() override;

    QString getTitle() const override;
    QString getAction() const override;

signals:
    // One floor plan's image bytes as stored in the file; type is "pdf", "svg" or empty.
    void imageDataReceived(const QString &uid, const QByteArray &data, const QString &type, const QSize &size);

protected:
    void run() override;

private:
    bool loadLocations();
    bool loadSubLocations();
    bool loadFloorPlans();
    bool loadImages();
    bool loadAnchors();
    bool loadTrackables();
    bool loadAssociations();
    bool loadNodes();
    bool loadParameters();
    bool loadNeighbors();
    void openAssociations();
    bool loadZones();
    bool loadCoverage();
    bool loadITDiagram();
    bool loadTDOASchedules();
    bool loadTDOASettings();
    void loadProjectInfo(const QJsonObject &info);

    QHash<QString, Location *> m_locations;
    QHash<QString, SubLocation *> m_subLocations;
    QHash<QString, FloorPlan *> m_floorPlans;
    QHash<QString, Anchor *> m_anchors;
    QHash<QString, TrackableObject *> m_trackables;
    QHash<QString, DataNode *> m_nodes;
    QHash<QString, NodeAssociation *> m_associations;
    TDOASettings m_settings;
    FileActions *m_actions = nullptr;
    std::unique_ptr<FileReadAhead> m_readAhead;
};
