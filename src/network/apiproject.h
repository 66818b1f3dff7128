#pragma once

#include "network/apibase.h"
#include "network/apierror.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <functional>

class Location;
class SubLocation;
class FloorPlan;
class Anchor;
class TrackableObject;
class DataNode;
class Zone;
class TDOASchedule;
class TDOASettings;
class CoverageLayer;
class ITDiagramItem;
class NodeAssociation;

// The REST client of one project document: login and account lists, the stream host, and the
// read, insert, update and delete calls of every kind of project item on the location server.
class ApiProject : public ApiBase
{
    Q_OBJECT
public:
    enum eNodeKey {
        Mac = 0,
        Uid = 1,
    };

    static const QString ApiWshost;
    static const QString ApiPackages;
    static const QString ApiCompanies;
    static const QString ApiProjects;
    static const QString ApiNeighbors;

    explicit ApiProject(Document *document = nullptr, QObject *parent = nullptr);

    // Login and account
    ApiError authorization();
    QJsonDocument readCompanies(ApiError *error);
    QJsonDocument readProjects(ApiError *error);
    QJsonDocument readAccessCompany(const QString &uid, ApiError *error);
    QJsonDocument readPackages(ApiError *error);
    QString getWsHost(ApiError *error);
    int requestApi(const QString &path);
    int requestNodes();
    // One image request per floor plan that has a url; replies reach the document by
    // NetworkManager::RequestReplyImage with the plan's uid in "parameters".
    void requestImages(const QList<FloorPlan *> &floorPlans);
    // The same for every floor plan of the document's place model.
    void requestImages();

    // Entities
    QHash<QString, Location *> readLocations(QList<ApiError> *errors);
    QHash<QString, SubLocation *> readSubLocations(QList<ApiError> *errors);
    QHash<QString, FloorPlan *> readFloorPlans(QList<ApiError> *errors);
    QHash<QString, Anchor *> readAnchors(QList<ApiError> *errors);
    QHash<QString, TrackableObject *> readTrackables(QList<ApiError> *errors);
    QHash<QString, DataNode *> readNodes(eNodeKey key, QList<ApiError> *errors);
    QHash<QString, Zone *> readZones(QList<ApiError> *errors);
    QHash<QString, TDOASchedule *> readSchedules(QList<ApiError> *errors);
    QHash<QString, CoverageLayer *> readCoverage(QList<ApiError> *errors);
    QHash<QString, ITDiagramItem *> readITDiagramItems(QList<ApiError> *errors);

    ApiError insertLocation(Location *item);
    ApiError updateLocation(Location *item);
    ApiError deleteLocation(Location *item);
    ApiError insertSubLocation(SubLocation *item);
    ApiError updateSubLocation(SubLocation *item);
    ApiError deleteSubLocation(SubLocation *item);
    ApiError insertFloorPlan(FloorPlan *item);
    ApiError updateFloorPlan(FloorPlan *item);
    ApiError deleteFloorPlan(FloorPlan *item);
    ApiError insertAnchor(Anchor *item);
    ApiError updateAnchor(Anchor *item);
    ApiError deleteAnchor(Anchor *item);
    ApiError insertTrackable(TrackableObject *item);
    ApiError updateTrackable(TrackableObject *item);
    ApiError deleteTrackable(TrackableObject *item);
    ApiError insertNode(DataNode *item);
    ApiError updateNode(DataNode *item);
    ApiError deleteNode(DataNode *item);
    ApiError insertZone(Zone *item);
    ApiError updateZone(Zone *item);
    ApiError deleteZone(Zone *item);
    ApiError insertSchedule(TDOASchedule *item);
    ApiError updateSchedule(TDOASchedule *item);
    ApiError deleteSchedule(TDOASchedule *item);
    ApiError insertCoverageLayer(CoverageLayer *item);
    ApiError updateCoverageLayer(CoverageLayer *item);
    ApiError deleteCoverageLayer(CoverageLayer *item);
    ApiError insertITDiagramItem(ITDiagramItem *item);
    ApiError updateITDiagramItem(ITDiagramItem *item);
    ApiError deleteITDiagramItem(ITDiagramItem *item);

    ApiError updateItem(IProperties *item);
    ApiError deleteItem(IProperties *item);

    // Called on the calling thread with each insert's item and body just before the request
    // leaves, so that what it sends can be kept where a crash does not lose it; empty: none.
    using InsertWatcher = std::function<void(IProperties *item, const QJsonObject &body)>;
    void setInsertWatcher(const InsertWatcher &watcher) { m_insertWatcher = watcher; }

    // Associations, settings, IT diagram probe, neighbours
    QHash<QString, NodeAssociation *> readAssociationsWin(QList<ApiError> *errors);
    QHash<QString, NodeAssociation *> readAssociationsTO(QList<ApiError> *errors);
    QHash<QString, NodeAssociation *> readAssociations(QList<ApiError> *errors);
    ApiError openWinAssociation(const QString &uid, const QString &mac);
    ApiError openToAssociation(const QString &uid, const QString &mac);
    ApiError openAssociation(const QString &path, const QString &name, const QJsonObject &body);
    ApiError closeWinAssociation(const QString &uid);
    ApiError closeToAssociation(const QString &uid);
    ApiError closeAssociation(const QString &path, const QString &name, const QJsonObject &body);
    TDOASettings readTDOASettings(ApiError *error);
    ApiError writeTDOASettings(const TDOASettings &settings);
    ApiError checkITDiagramItems();
    QJsonDocument getNeighborsCollection(const QString &uid, ApiError *error);
    // The server's neighbour lists of these anchors, one request; an answer that is not an
    // object with an "anchors" array is an error too.
    QJsonDocument getNeighborsData(const QStringList &list, ApiError *error);
    QJsonDocument getNeighborsData(const QString &uid, ApiError *error);
    int requestNeighborsCollection();

    // A uid as it may stand in a path or query: percent-encoded, so that a uid such as
    // "../projects/x" or "a?b" from a shared file cannot point a request at another resource.
    static QString encodeUid(const QString &uid);
    // A floor plan that took the server's uid (its insert's answer, or the copy an unanswered
    // insert left on the server): the image store keeps its picture under the new uid.
    static void floorPlanUidChanged(const QString &formerUid, const QString &uid);
    // What a report calls an item: its name, else a plan's display name, a node's MAC, a
    // coverage shape's kind.
    static QString itemName(const IProperties *item);
    // The item's update/delete path with the uid part percent-encoded.
    static QString safeItemPath(const IProperties *item, const QString &path);

private:
    template <class T>
    QHash<QString, T *> readItems(const QString &path, const QString &actionName,
                                  const std::function<QString(const T *)> &keyOf, QList<ApiError> *errors,
                                  ApiError::eLevel failureLevel, const QStringList &arrayKeys);
    template <class T>
    ApiError insertItem(T *item);

    TDOASettings readTDOASettingsChecked(ApiError *error, bool *absent);

    InsertWatcher m_insertWatcher;
};
