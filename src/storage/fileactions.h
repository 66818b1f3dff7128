#pragma once

#include "document/coveragelayers.h"
#include "network/apierror.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class Anchor;
class CoverageLayer;
class DataNode;
class FileConnector;
class FloorPlan;
class IProperties;
class ITDiagramItem;
class Location;
class NodeAssociation;
class SubLocation;
class TDOASchedule;
class TDOASettings;
class TrackableObject;
class Zone;

// Reads and writes the members of a project file through a FileConnector: which entry
// holds which items, the top-level JSON form of each member, the older forms still
// accepted, and the error record of every member or element that cannot be read or
// written. The elements themselves are the items' own project-file JSON forms.
//
// Reads return new parentless items owned by the caller and never stop at a bad element:
// it is reported and the next one is read. When a member holds the same key twice the
// later element wins and each dropped one is reported as a warning.
class FileActions
{
public:
    explicit FileActions(FileConnector *connector);
    virtual ~FileActions();

    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;

    // Entry names inside the archive.
    static const QString ProjectInfoMember;
    static const QString LocationsMember;
    static const QString SubLocationsMember;
    static const QString FloorPlansMember;
    static const QString AnchorsMember;
    static const QString TrackablesMember;
    static const QString NodesMember;
    static const QString ParametersMember;
    static const QString NeighborsMember;
    static const QString AssociationsMember;
    static const QString ZonesMember;
    static const QString SchedulesMember;
    static const QString SettingsMember;
    static const QString CoverageMember;
    static const QString ITDiagramMember;
    static const QString LegacyITDiagramMember;
    static const QString ImageFolder;

    // The key of an element that keeps what the item's unanswered insert sent
    // (IProperties::getSentInsert): project files and crash copies keep it alike, so that
    // whichever of them the project is sent from next, the server's copy is known.
    static const QString SentInsertKey;
    // The item's element with that record, when it has one.
    static void writeSentInsert(const IProperties *item, QJsonObject *element);
    // Takes the record from the element back to the item (read with the item's own parse,
    // which may have kept the key in its bag: it never stays there).
    static void readSentInsert(IProperties *item, const QJsonObject &element);

    QHash<QString, Location *> readLocations(QList<ApiError> *errors);
    QHash<QString, SubLocation *> readSubLocations(QList<ApiError> *errors);
    QHash<QString, FloorPlan *> readFloorPlans(QList<ApiError> *errors);
    QByteArray readImageData(const QString &name, ApiError *error);
    QHash<QString, Anchor *> readAnchors(QList<ApiError> *errors);
    QHash<QString, TrackableObject *> readTrackables(QList<ApiError> *errors);
    // Keyed by upper-case MAC address.
    QHash<QString, DataNode *> readNodes(QList<ApiError> *errors);
    // One element of the parameters member: a node's MAC address and its values.
    struct NodeParameterRecord {
        QString mac;
        QHash<QString, QVariant> values;
    };
    // Fills the parameter bags of the given nodes (keyed by MAC address).
    ApiError readParameters(QHash<QString, DataNode *> &nodes);
    // The same in two halves: reading the member, then filling the bags (in file order, a
    // later element's value of a key winning over an earlier one's).
    ApiError readParameterRecords(QVector<NodeParameterRecord> *records);
    static void applyParameters(const QVector<NodeParameterRecord> &records, const QHash<QString, DataNode *> &nodes);
    ApiError readNeighbors(QJsonDocument &document);
    // Keyed by "mac_address".
    QHash<QString, NodeAssociation *> readAssociations(QList<ApiError> *errors);
    QHash<QString, Zone *> readZones(QList<ApiError> *errors);
    QHash<QString, TDOASchedule *> readTDOASchedules(QList<ApiError> *errors);
    TDOASettings readTDOASettings(ApiError *error);
    CoverageLayers readCoverage(QList<ApiError> *errors);
    QHash<QString, ITDiagramItem *> readITDiagramItems(QList<ApiError> *errors);

    ApiError writeLocations(const QList<Location *> &items);
    ApiError writeSubLocations(const QList<SubLocation *> &items);
    // Stores each plan's image under a fresh entry name (its new "url"); true when nothing
    // was reported.
    bool writeFloorPlans(const QList<FloorPlan *> &items, QList<ApiError> *errors);
    ApiError writeAnchors(const QList<Anchor *> &items);
    ApiError writeTrackables(const QList<TrackableObject *> &items);
    ApiError writeNodes(const QList<DataNode *> &items);
    ApiError writeParameters(const QList<DataNode *> &items);
    ApiError writeNeighbors(const QJsonDocument &document);
    ApiError writeAssociations(const QList<NodeAssociation *> &items);
    ApiError writeZones(const QList<Zone *> &items);
    ApiError writeTDOASchedules(const QList<TDOASchedule *> &items);
    ApiError writeTDOASettings(const TDOASettings &settings);
    ApiError writeCoverage(const CoverageLayers &coverage);
    ApiError writeITDiagramItems(const QList<ITDiagramItem *> &items);

    void copyRest(const QString &filter);

private:
    FileConnector *m_connector = nullptr;
};
