#pragma once

#include "common/runningjobs.h"
#include "document/coveragelayers.h"
#include "document/tdoasettings.h"
#include "network/apierror.h"
#include "storage/fileactions.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

class Anchor;
class DataNode;
class FloorPlan;
class ITDiagramItem;
class Location;
class NodeAssociation;
class SubLocation;
class TDOASchedule;
class TrackableObject;
class Zone;

// Reads the JSON members of a project file, and the floor plans' images, ahead of a load.
// Every member is unzipped, parsed and turned into items in a pool thread of its own,
// through its own connector, so that the members are read side by side while the load
// hands the earlier ones to the models. Each take* waits for its member and hands over what FileActions would have
// returned for it (items and error records alike); a member is taken at most once.
// Whatever is not taken is destroyed with the read-ahead, after its readers are done.
//
// The readers run in the application's shared thread pool, so a load neither starts nor
// ends threads of its own.
class FileReadAhead
{
public:
    explicit FileReadAhead(const QString &path);
    ~FileReadAhead();

    FileReadAhead(const FileReadAhead &) = delete;
    FileReadAhead &operator=(const FileReadAhead &) = delete;

    QHash<QString, Location *> takeLocations(QList<ApiError> *errors);
    QHash<QString, SubLocation *> takeSubLocations(QList<ApiError> *errors);
    QHash<QString, FloorPlan *> takeFloorPlans(QList<ApiError> *errors);
    QHash<QString, Anchor *> takeAnchors(QList<ApiError> *errors);
    QHash<QString, TrackableObject *> takeTrackables(QList<ApiError> *errors);
    QHash<QString, NodeAssociation *> takeAssociations(QList<ApiError> *errors);
    QHash<QString, DataNode *> takeNodes(QList<ApiError> *errors);
    ApiError takeParameters(QVector<FileActions::NodeParameterRecord> *records);
    ApiError takeNeighbors(QJsonDocument *document);
    QHash<QString, Zone *> takeZones(QList<ApiError> *errors);
    CoverageLayers takeCoverage(QList<ApiError> *errors);
    QHash<QString, ITDiagramItem *> takeITDiagramItems(QList<ApiError> *errors);
    QHash<QString, TDOASchedule *> takeTDOASchedules(QList<ApiError> *errors);
    TDOASettings takeTDOASettings(ApiError *error);
    // A floor plan's image bytes by the plan's "url", read after the plans member; false
    // when that url was not read ahead (the caller reads it itself).
    bool takeImage(const QString &url, QByteArray *bytes, ApiError *error);

private:
    template <class T>
    struct Read {
        T value{};
        QList<ApiError> errors;
    };

    struct Image {
        QByteArray bytes;
        ApiError error;
    };

    template <class T>
    struct Member {
        std::future<Read<T>> result;
        bool taken = false;
    };

    template <class T>
    void start(Member<T> &member, std::function<T(FileActions &, QList<ApiError> *)> read);
    template <class T>
    T take(Member<T> &member, QList<ApiError> *errors);
    // Waits for a member's reader and destroys its items unless they were taken.
    template <class T>
    static void release(Member<T> &member);
    template <class Visit>
    void forEachMember(Visit visit);

    QString m_path;
    // Set when the read-ahead goes: readers that have not begun yet skip their member.
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    Member<QHash<QString, Location *>> m_locations;
    Member<QHash<QString, SubLocation *>> m_subLocations;
    Member<QHash<QString, FloorPlan *>> m_floorPlans;
    Member<QHash<QString, Anchor *>> m_anchors;
    Member<QHash<QString, TrackableObject *>> m_trackables;
    Member<QHash<QString, NodeAssociation *>> m_associations;
    Member<QHash<QString, DataNode *>> m_nodes;
    Member<QVector<FileActions::NodeParameterRecord>> m_parameters;
    Member<QJsonDocument> m_neighbors;
    Member<QHash<QString, Zone *>> m_zones;
    Member<CoverageLayers> m_coverage;
    Member<QHash<QString, ITDiagramItem *>> m_itDiagram;
    Member<QHash<QString, TDOASchedule *>> m_schedules;
    Member<TDOASettings> m_settings;
    Member<QHash<QString, Image>> m_images;
    QHash<QString, Image> m_takenImages;
    // The readers are known to RunningJobs while the read-ahead lives: a stop skips the
    // members not begun yet.
    RunningJobs::Registration m_running;
};
