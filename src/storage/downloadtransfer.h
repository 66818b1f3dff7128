#pragma once

#include "document/tdoasettings.h"
#include "storage/itransfer.h"

#include <QHash>
#include <QString>

class Anchor;
class DataNode;
class FloorPlan;
class IProperties;
class Location;
class NodeAssociation;
class SubLocation;
class TrackableObject;

// Reads one whole server project into a fresh document that is not current yet: the
// collections in a fixed order into the document's models, orphans reported and dropped,
// associations opened, the anchors' sync configuration taken from the TDOA settings, the
// nodes' last-heard times from the trackables' positions, and finally the stream host.
//
// A collection that cannot be read ends the run as failed: a partial project must never
// look complete, since committing it later would rewrite the server from a partial model.
// The only exception is a server without an IT diagram (404), which is passed over.
class DownloadTransfer : public ITransfer
{
    Q_OBJECT
public:
    explicit DownloadTransfer(Document *document);
    ~DownloadTransfer() override;

    QString getTitle() const override;
    QString getAction() const override;

protected:
    void run() override;

private:
    bool loadLocations();
    bool loadSubLocations();
    bool loadFloorPlans();
    bool loadAnchors();
    bool loadTrackableObjects();
    bool loadAssociations();
    bool loadNodes();
    bool openAssociations();
    bool loadZones();
    bool loadCoverage();
    bool loadITDiagram();
    bool loadTDOASchedules();
    bool loadTDOASettings();
    bool loadParamConfig();
    bool updateLastHeard();
    bool loadWsHost();

    QHash<QString, Location *> m_locations;
    QHash<QString, SubLocation *> m_subLocations;
    QHash<QString, FloorPlan *> m_floorPlans;
    QHash<QString, Anchor *> m_anchors;
    QHash<QString, TrackableObject *> m_trackables;
    QHash<QString, DataNode *> m_nodes;
    QHash<QString, NodeAssociation *> m_associations;
    TDOASettings m_settings;
};
