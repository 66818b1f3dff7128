/*
 * Reads a project file's members in parallel on the global thread pool and keeps each result until
 * the load asks for it. The constructor queues one task per member; each opens the file for itself
 * and puts value and errors into a future, which take() later waits for and empties. One shared
 * flag, set by the destructor or through RunningJobs, makes tasks that have not begun return empty
 * results. The taken marks are not locked, so the take calls belong on one thread.
 */
#include "storage/filereadahead.h"

#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "storage/fileconnector.h"

#include <QThreadPool>

#include <memory>

namespace {

// Chosen over the catch-all below for hashes of item pointers, being the more specialised
// template; the image hash holds values and goes to the catch-all.
template <class Item>
void deleteItems(const QHash<QString, Item *> &items)
{
    qDeleteAll(items);
}

void deleteItems(const CoverageLayers &coverage)
{
    qDeleteAll(coverage.layers);
}

// Values that clean up after themselves need nothing. A new member type holding raw pointers needs
// an overload of its own, because it would match this one and its items would never be deleted.
template <class Value>
void deleteItems(const Value &)
{
}

} // namespace

// The cancel callback holds its own reference to the flag instead of the object, as the tasks do,
// so neither needs the read-ahead to be alive. m_cancelled is declared before m_running and
// therefore exists when the lambda copies it.
FileReadAhead::FileReadAhead(const QString &path)
    : m_path(path)
    , m_running(QThreadPool::globalInstance(), [cancelled = m_cancelled] { cancelled->store(true); })
{
    // In the order the load asks for them, so that the first ones are ready first.
    start<QHash<QString, Location *>>(m_locations, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readLocations(errors);
    });
    start<QHash<QString, SubLocation *>>(m_subLocations, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readSubLocations(errors);
    });
    start<QHash<QString, FloorPlan *>>(m_floorPlans, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readFloorPlans(errors);
    });
    // The images of all plans in one go, beside the JSON members.
    start<QHash<QString, Image>>(m_images, [cancelled = m_cancelled](FileActions &actions, QList<ApiError> *) {
        QList<ApiError> ignored; // the plans member is reported by its own reader
        // Parses the plans a second time just for their image urls: the plans of m_floorPlans
        // belong to whoever takes them, perhaps while this task runs.
        const QHash<QString, FloorPlan *> plans = actions.readFloorPlans(&ignored);
        QHash<QString, Image> images;
        for (const FloorPlan *plan : plans) {
            const QString url = plan->imageEntry();
            if (cancelled->load())
                break;
            if (url.isEmpty() || images.contains(url))
                continue;
            // The entry exists before the read, so a failed read still reaches takeImage, as an
            // entry with its error. Three plans sharing one url give one entry and one read.
            Image &image = images[url];
            image.bytes = actions.readImageData(url, &image.error);
        }
        qDeleteAll(plans);
        return images;
    });
    start<QHash<QString, Anchor *>>(m_anchors, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readAnchors(errors);
    });
    start<QHash<QString, TrackableObject *>>(m_trackables, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readTrackables(errors);
    });
    start<QHash<QString, NodeAssociation *>>(m_associations, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readAssociations(errors);
    });
    start<QHash<QString, DataNode *>>(m_nodes, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readNodes(errors);
    });
    start<QVector<FileActions::NodeParameterRecord>>(m_parameters, [](FileActions &actions, QList<ApiError> *errors) {
        QVector<FileActions::NodeParameterRecord> records;
        errors->append(actions.readParameterRecords(&records));
        return records;
    });
    start<QJsonDocument>(m_neighbors, [](FileActions &actions, QList<ApiError> *errors) {
        QJsonDocument document;
        errors->append(actions.readNeighbors(document));
        return document;
    });
    start<QHash<QString, Zone *>>(m_zones, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readZones(errors);
    });
    start<CoverageLayers>(m_coverage, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readCoverage(errors);
    });
    start<QHash<QString, ITDiagramItem *>>(m_itDiagram, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readITDiagramItems(errors);
    });
    start<QHash<QString, TDOASchedule *>>(m_schedules, [](FileActions &actions, QList<ApiError> *errors) {
        return actions.readTDOASchedules(errors);
    });
    start<TDOASettings>(m_settings, [](FileActions &actions, QList<ApiError> *errors) {
        ApiError error;
        TDOASettings settings = actions.readTDOASettings(&error);
        errors->append(error);
        return settings;
    });
}

FileReadAhead::~FileReadAhead()
{
    // Members not begun yet are skipped, running ones finish; then what nobody took is
    // destroyed.
    m_cancelled->store(true);
    // Waits for each untaken member in turn, so the flag must already be set, or queued readers
    // would still do their full work first.
    forEachMember([](auto &member) { release(member); });
}

// Each Member field has to be listed here; one left out would not be released, and its untaken
// items would leak.
template <class Visit>
void FileReadAhead::forEachMember(Visit visit)
{
    visit(m_locations);
    visit(m_subLocations);
    visit(m_floorPlans);
    visit(m_anchors);
    visit(m_trackables);
    visit(m_associations);
    visit(m_nodes);
    visit(m_parameters);
    visit(m_neighbors);
    visit(m_zones);
    visit(m_coverage);
    visit(m_itDiagram);
    visit(m_schedules);
    visit(m_settings);
    visit(m_images);
}

// The task copies the path, the reader and the flag and does not touch this object. packaged_task
// can only be moved, while the pool wants a copyable callable, hence the shared_ptr.
template <class T>
void FileReadAhead::start(Member<T> &member, std::function<T(FileActions &, QList<ApiError> *)> read)
{
    auto task = std::make_shared<std::packaged_task<Read<T>()>>([path = m_path, read = std::move(read),
                                                                  cancelled = m_cancelled] {
        // A skipped member gives a default value and no errors, the same as an empty one.
        if (cancelled->load())
            return Read<T>();
        // A connector of its own: one archive file cannot be read from several threads.
        FileConnector connector(path, FileConnector::eRead);
        FileActions actions(&connector);
        Read<T> result;
        result.value = read(actions, &result.errors);
        return result;
    });
    member.result = task->get_future();
    QThreadPool::globalInstance()->start([task] { (*task)(); });
}

// get() blocks until the reader is done and empties the future, so it may run once only; the taken
// mark guards that. A second take returns an empty value and reports nothing.
template <class T>
T FileReadAhead::take(Member<T> &member, QList<ApiError> *errors)
{
    if (member.taken)
        return T{};
    member.taken = true;
    Read<T> read = member.result.get();
    if (errors)
        *errors += read.errors;
    // The value is a member of a local, which a plain return would copy.
    return std::move(read.value);
}

template <class T>
void FileReadAhead::release(Member<T> &member)
{
    if (member.taken || !member.result.valid())
        return;
    member.taken = true;
    deleteItems(member.result.get().value);
}

QHash<QString, Location *> FileReadAhead::takeLocations(QList<ApiError> *errors)
{
    return take(m_locations, errors);
}

QHash<QString, SubLocation *> FileReadAhead::takeSubLocations(QList<ApiError> *errors)
{
    return take(m_subLocations, errors);
}

QHash<QString, FloorPlan *> FileReadAhead::takeFloorPlans(QList<ApiError> *errors)
{
    return take(m_floorPlans, errors);
}

QHash<QString, Anchor *> FileReadAhead::takeAnchors(QList<ApiError> *errors)
{
    return take(m_anchors, errors);
}

QHash<QString, TrackableObject *> FileReadAhead::takeTrackables(QList<ApiError> *errors)
{
    return take(m_trackables, errors);
}

QHash<QString, NodeAssociation *> FileReadAhead::takeAssociations(QList<ApiError> *errors)
{
    return take(m_associations, errors);
}

QHash<QString, DataNode *> FileReadAhead::takeNodes(QList<ApiError> *errors)
{
    return take(m_nodes, errors);
}

// value(0) gives a default ApiError when the list is empty, as it is for a skipped or already
// taken member.
ApiError FileReadAhead::takeParameters(QVector<FileActions::NodeParameterRecord> *records)
{
    QList<ApiError> errors;
    *records = take(m_parameters, &errors);
    return errors.value(0);
}

ApiError FileReadAhead::takeNeighbors(QJsonDocument *document)
{
    QList<ApiError> errors;
    *document = take(m_neighbors, &errors);
    return errors.value(0);
}

QHash<QString, Zone *> FileReadAhead::takeZones(QList<ApiError> *errors)
{
    return take(m_zones, errors);
}

CoverageLayers FileReadAhead::takeCoverage(QList<ApiError> *errors)
{
    return take(m_coverage, errors);
}

QHash<QString, ITDiagramItem *> FileReadAhead::takeITDiagramItems(QList<ApiError> *errors)
{
    return take(m_itDiagram, errors);
}

QHash<QString, TDOASchedule *> FileReadAhead::takeTDOASchedules(QList<ApiError> *errors)
{
    return take(m_schedules, errors);
}

TDOASettings FileReadAhead::takeTDOASettings(ApiError *error)
{
    QList<ApiError> errors;
    TDOASettings settings = take(m_settings, &errors);
    if (error)
        *error = errors.value(0);
    return settings;
}

// The first call waits for the whole image task and keeps its hash; later calls only look up. Each
// url is handed out once: when two plans share an image, the second call returns false and leaves
// the arguments untouched.
bool FileReadAhead::takeImage(const QString &url, QByteArray *bytes, ApiError *error)
{
    if (!m_images.taken)
        m_takenImages = take(m_images, nullptr);
    const auto it = m_takenImages.find(url);
    if (it == m_takenImages.end())
        return false;
    *bytes = it->bytes;
    *error = it->error;
    m_takenImages.erase(it);
    return true;
}
