/*
 * Converts between the members of a project file and the document's items, with a FileConnector
 * doing the file access. A read goes through readMember(), findArray() and readElements(), and
 * mostly ends in readKeyed(), which builds a hash of new items that the caller owns. A write
 * collects the items into a JSON object, puts it and then asks the connector for its error text.
 * Nothing here throws: problems become ApiError records, either returned or appended to the
 * caller's list. The methods share only the connector, whose error state belongs to its latest
 * call and so has to be read before the next one.
 */
#include "storage/fileactions.h"

#include "common/utils.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/nodeparameters.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "storage/fileconnector.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <functional>
#include <optional>

const QString FileActions::ProjectInfoMember = QStringLiteral("project_info.json");
const QString FileActions::LocationsMember = QStringLiteral("locations.json");
const QString FileActions::SubLocationsMember = QStringLiteral("sublocations.json");
const QString FileActions::FloorPlansMember = QStringLiteral("floorplans.json");
const QString FileActions::AnchorsMember = QStringLiteral("win_anchors.json");
const QString FileActions::TrackablesMember = QStringLiteral("trackable_objects.json");
const QString FileActions::NodesMember = QStringLiteral("nodes.json");
const QString FileActions::ParametersMember = QStringLiteral("parameters.json");
const QString FileActions::NeighborsMember = QStringLiteral("neighbors.json");
const QString FileActions::AssociationsMember = QStringLiteral("associations") + QStringLiteral(".json");
const QString FileActions::ZonesMember = QStringLiteral("zones.json");
const QString FileActions::SchedulesMember = QStringLiteral("tdoa/schedules.json");
const QString FileActions::SettingsMember = QStringLiteral("tdoa/settings.json");
const QString FileActions::CoverageMember = QStringLiteral("coverage.json");
const QString FileActions::ITDiagramMember = QStringLiteral("it_diagram_items.json");
// Only the fallback in readITDiagramItems() uses this name; writing uses the name above.
const QString FileActions::LegacyITDiagramMember = QStringLiteral("infrastructure.json");
const QString FileActions::ImageFolder = QStringLiteral("uploads/floorplan/image");
// This key sits among an item's own fields in the file, but is kept apart from them in memory;
// writeSentInsert() and readSentInsert() do the moving.
const QString FileActions::SentInsertKey = QStringLiteral("sent_insert");

// Call it on the element that collect() returned, just before that is stored in the array: the
// array takes a copy, so a later insert would be lost. An item without such a record leaves the
// element without the key.
void FileActions::writeSentInsert(const IProperties *item, QJsonObject *element)
{
    if (const QJsonObject *sent = item->getSentInsert())
        element->insert(SentInsertKey, *sent);
}

// Must run after parse(). The key is removed from the item's fields first, whatever parse() did
// with it, and only a JSON object is set again as the record. A value of another type is dropped.
void FileActions::readSentInsert(IProperties *item, const QJsonObject &element)
{
    const QJsonValue sent = element.value(SentInsertKey);
    item->remove(SentInsertKey);
    if (sent.isObject())
        item->setSentInsert(sent.toObject());
}

namespace {

// Where a list member keeps its elements. Older files put them at the top level or under
// another key; "holding" keys must hold an array, "present" keys are read as an array
// whatever they hold (a non-array then gives no elements and no report).
struct ArrayRule {
    // Whether the whole document may be the list. When false, a document that is a plain array
    // counts as having no list.
    bool bareArray = false;
    QStringList holdingKeys;
    QStringList presentKeys;
    bool firstKeyOfObject = false; // the alphabetically first key of a non-empty object
};

// No value and an empty array mean different things to readElements(): the first is reported as a
// missing array, the second is a valid list without items. The keys are tried in the order they
// are listed, holding keys first. A null document is neither array nor object and gives no value.
std::optional<QJsonArray> findArray(const QJsonDocument &document, const ArrayRule &rule)
{
    if (document.isArray())
        return rule.bareArray ? std::optional<QJsonArray>(document.array()) : std::nullopt;
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A key with a value of the wrong type is passed over, so a later key still gets its turn. For
    // the IT diagram, a null "it_diagram_items" beside a filled "infrastructure_items" gives the
    // second list.
    for (const QString &key : rule.holdingKeys) {
        if (object.value(key).isArray())
            return object.value(key).toArray();
    }
    // Here the first key that exists ends the search. For anchors, a null "win_anchors" beside a
    // filled "anchors" gives an empty list, since toArray() turns a non-array into an empty array.
    for (const QString &key : rule.presentKeys) {
        if (object.contains(key))
            return object.value(key).toArray();
    }
    // The name of the key does not matter, only that it sorts first. An empty object has no first
    // key and falls through to the missing array.
    if (rule.firstKeyOfObject && !object.isEmpty())
        return object.begin().value().toArray(); // QJsonObject iterates its keys sorted
    return std::nullopt;
}

// Levels of one member: unreadable (connector failure), bad element, missing array.
struct MemberLevels {
    // The constants and rules below fill these three by position, so their order must not change.
    ApiError::eLevel unreadable;
    ApiError::eLevel badElement;
    ApiError::eLevel missingArray;
};

struct MemberRules {
    QString typeText;
    // Kept as the untranslated literal that QT_TRANSLATE_NOOP marks for the translation tools;
    // readRecord() translates it when a record is made.
    const char *stepName;
    MemberLevels levels;
    ArrayRule rule;
    // Stays the last field so that the brace lists in the read methods can leave it out and get
    // this text. Only readTDOASchedules() replaces it.
    const char *missingMessage = QT_TRANSLATE_NOOP("QObject", "Document is not array");
};

// Lets callers pass null when they want the items without the reports.
void append(QList<ApiError> *errors, const ApiError &error)
{
    if (errors)
        errors->append(error);
}

ApiError readRecord(const QString &message, const MemberRules &rules, ApiError::eLevel level, const QVariant &doc)
{
    return ApiError(message, getObjectDisplayName(rules.typeText), QObject::tr(rules.stepName), level,
                    ApiError::Read, doc);
}

// What one member read gave: the document, the connector's failure text and, for a null
// document, why the member gave none (missing, refused, not JSON).
struct MemberRead {
    QJsonDocument document;
    QString errorText;
    QString problem;
    // Set only when the document is null; false beside a null document means that the connector
    // did not find the member missing.
    bool missing = false;
};

// Copies the connector's state into a value straight after the read. readITDiagramItems() relies
// on this: it reads a second member and may still need the result of the first.
MemberRead readMember(FileConnector *connector, const QString &name)
{
    MemberRead read;
    read.document = connector->getJsonDocument(name);
    read.errorText = connector->getErrorText();
    if (read.document.isNull()) {
        read.problem = connector->entryProblem();
        read.missing = connector->entryMissing();
    }
    return read;
}

// The read family: the document, its array, then one item per element.
template <class Item>
void readElements(const MemberRead &read, const MemberRules &rules, QList<ApiError> *errors,
                  const std::function<Item *()> &create, const std::function<void(Item *)> &accept)
{
    const QJsonDocument &document = read.document;
    // A connector failure ends the read with one record and no items, before the document is
    // looked at. The record still carries the document, whatever was read of it.
    if (!read.errorText.isEmpty()) {
        append(errors, readRecord(read.errorText, rules, rules.levels.unreadable, QVariant::fromValue(document)));
        return;
    }
    const std::optional<QJsonArray> array = findArray(document, rules.rule);
    if (!array) {
        // A member that gave no document says why; one of the wrong shape is told so.
        const QString message = read.problem.isEmpty() ? QObject::tr(rules.missingMessage) : read.problem;
        append(errors, readRecord(message, rules, rules.levels.missingArray, QVariant::fromValue(document)));
        return;
    }
    for (const QJsonValue &value : *array) {
        // A value that is not an object turns into an empty object here, so it is left to parse()
        // to accept or refuse it.
        const QJsonObject element = value.toObject();
        Item *item = create();
        // An element that does not parse costs only itself: its item is destroyed, a record with
        // the element is added, and the loop goes on. Every other item passes to accept(), which
        // takes over its ownership.
        if (!item->parse(element)) {
            delete item;
            append(errors, readRecord(QObject::tr("Parse error"), rules, rules.levels.badElement, element));
            continue;
        }
        // Follows parse(), because it takes the key out of the fields that parse() has filled.
        FileActions::readSentInsert(item, element);
        accept(item);
    }
}

// Keyed results: a later element with the same key replaces the earlier one, which is
// destroyed and reported as a warning so that nothing disappears unnoticed.
template <class Item>
QHash<QString, Item *> readKeyed(const MemberRead &read, const MemberRules &rules, QList<ApiError> *errors,
                                 const std::function<Item *()> &create, const std::function<QString(Item *)> &key)
{
    QHash<QString, Item *> result;
    readElements<Item>(read, rules, errors, create, [&](Item *item) {
        // The key is asked for only now, when the item has been parsed. For elements with the keys
        // 1, 2 and 1, the hash ends up with the second and third element, and one warning carries
        // the first.
        const QString itemKey = key(item);
        Item *earlier = result.value(itemKey, nullptr);
        if (earlier) {
            // The record needs the content of the earlier item, so collect() has to come before
            // the delete.
            append(errors, readRecord(QObject::tr("Duplicate key \"%1\": the earlier element is dropped").arg(itemKey),
                                      rules, ApiError::Warning, earlier->collect(IConnector::ProjectFile)));
            delete earlier;
        }
        // Replaces the pointer to the item destroyed above; without it the hash would keep a
        // dangling one.
        result.insert(itemKey, item);
    });
    return result;
}

// Keeps the order of the list. Null pointers are left out in either case, deleted items only when
// skipDeleted is set.
template <class Item>
QJsonArray collectAll(const QList<Item *> &items, bool skipDeleted)
{
    QJsonArray array;
    for (const Item *item : items) {
        if (item && !(skipDeleted && item->isDeleted())) {
            QJsonObject element = item->collect(IConnector::ProjectFile);
            FileActions::writeSentInsert(item, &element);
            array.append(element);
        }
    }
    return array;
}

// The step name arrives already translated, unlike in readRecord(), which translates it itself.
ApiError writeRecord(const QString &message, const QString &typeText, const QString &stepName,
                     ApiError::eLevel level, const QVariant &doc)
{
    return ApiError(message, getObjectDisplayName(typeText), stepName, level, ApiError::Write, doc);
}

// These names are stored as plain text and pass through getObjectDisplayName() only when a record
// is built.
const QString kSite = QStringLiteral("Site");
const QString kArea = QStringLiteral("Area");
const QString kFloorplan = QStringLiteral("Floorplan");
const QString kAnchor = QStringLiteral("Anchor");
const QString kTrackable = QStringLiteral("Trackable");
const QString kNode = QStringLiteral("Node");
const QString kAssociation = QStringLiteral("Association");
const QString kZone = QStringLiteral("Zone");
const QString kSchedule = QStringLiteral("TDOA schedule");
const QString kCoverage = QStringLiteral("Coverage layer");
const QString kITItem = QStringLiteral("IT Diagram Item");
const QString kImage = QStringLiteral("Image");
const QString kTDOAParameters = QStringLiteral("TDOA parameters");

// The message for an optional member that gave no document: that it is not there, or why
// the member that is there cannot be read.
QString absentMessage(const MemberRead &read)
{
    // The condition covers both tests: a missing member gets the fixed text even if the connector
    // also gave a problem, and so does a member without any problem text. Only a member that is
    // there and has a problem is described by it.
    return read.missing || read.problem.isEmpty() ? QObject::tr("File does not exist") : read.problem;
}

// For sites and areas: losing the whole list is critical, while a single bad element is still only
// a warning.
const MemberLevels kCriticalMember{ApiError::Critical, ApiError::Warning, ApiError::Critical};
const MemberLevels kListMember{ApiError::Error, ApiError::Warning, ApiError::Error};

// A whole number stored as a JSON number; anything else reads as 0.
int wholeNumber(const QJsonValue &value)
{
    // Examples: 3.0 gives 3, while 2.5, the string "5" and 3000000000, which is above INT_MAX, all
    // give 0.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range has to be tested before the cast, since converting a double that does not fit into
    // an int is undefined behaviour.
    if (number != std::floor(number) || number < INT_MIN || number > INT_MAX)
        return 0;
    return int(number);
}

} // namespace

// Only the pointer is kept, and the methods use it without a check, so the connector must not be
// null and must outlive this object.
FileActions::FileActions(FileConnector *connector)
    : m_connector(connector)
{
}

FileActions::~FileActions() = default;

// The strictest of the list rules: only an object whose "locations" holds an array is accepted,
// and a plain array is reported as critical.
QHash<QString, Location *> FileActions::readLocations(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, LocationsMember);
    const MemberRules rules{kSite, QT_TRANSLATE_NOOP("QObject", "Read Sites"), kCriticalMember,
                          {false, {QStringLiteral("locations")}, {}, false}};
    return readKeyed<Location>(read, rules, errors, [] { return new Location(); },
                               [](Location *item) { return item->getUID(); });
}

// Unlike the sites, areas may also come as a plain array. The items start with a null constructor
// argument; connecting them to other items is left to the caller.
QHash<QString, SubLocation *> FileActions::readSubLocations(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, SubLocationsMember);
    const MemberRules rules{kArea, QT_TRANSLATE_NOOP("QObject", "Read areas"), kCriticalMember,
                          {true, {QStringLiteral("sublocations")}, {}, false}};
    return readKeyed<SubLocation>(read, rules, errors,
                                  [] { return new SubLocation(nullptr); },
                                  [](SubLocation *item) { return item->getUID(); });
}

// Gives the plans' data only. The pictures are separate entries, fetched one at a time through
// readImageData().
QHash<QString, FloorPlan *> FileActions::readFloorPlans(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, FloorPlansMember);
    const MemberRules rules{kFloorplan, QT_TRANSLATE_NOOP("QObject", "Read Floorplans"), kListMember,
                          {true, {QStringLiteral("floorplans")}, {}, false}};
    return readKeyed<FloorPlan>(read, rules, errors,
                                [] { return new FloorPlan(nullptr); },
                                [](FloorPlan *item) { return item->getUID(); });
}

// Sets *error only when something went wrong and does not reset it otherwise, so pass in a fresh
// one. A connector error comes first; without one, empty bytes are the sign of failure. The bytes
// are returned in every case, and the problems are only warnings.
QByteArray FileActions::readImageData(const QString &name, ApiError *error)
{
    const QByteArray bytes = m_connector->getResource(name);
    if (error) {
        const QString object = getObjectDisplayName(kImage);
        if (!m_connector->getErrorText().isEmpty()) {
            *error = ApiError(m_connector->getErrorText(), object, imageName(name), ApiError::Warning,
                              ApiError::Read, name);
        } else if (bytes.isEmpty()) {
            // A picture that is there but cannot be read says why; a missing one is invalid.
            const QString message = m_connector->entryMissing() || m_connector->entryProblem().isEmpty()
                                        ? QObject::tr("Image is invalid")
                                        : m_connector->entryProblem();
            *error = ApiError(message, object, imageName(name), ApiError::Warning, ApiError::Read, name);
        }
    }
    return bytes;
}

// When both keys exist, "win_anchors" decides and "anchors" is not looked at. An object with
// neither key is reported as having no array.
QHash<QString, Anchor *> FileActions::readAnchors(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, AnchorsMember);
    const MemberRules rules{kAnchor, QT_TRANSLATE_NOOP("QObject", "Read Anchors"), kListMember,
                          {true, {}, {QStringLiteral("win_anchors"), QStringLiteral("anchors")}, false}};
    return readKeyed<Anchor>(read, rules, errors, [] { return new Anchor(nullptr); },
                             [](Anchor *item) { return item->getUID(); });
}

// No key is named here: a plain array will do, or else the value of the object's first key in
// sorted order.
QHash<QString, TrackableObject *> FileActions::readTrackables(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, TrackablesMember);
    const MemberRules rules{kTrackable, QT_TRANSLATE_NOOP("QObject", "Read Trackables"), kListMember,
                          {true, {}, {}, true}};
    return readKeyed<TrackableObject>(read, rules, errors,
                                      [] { return new TrackableObject(nullptr); },
                                      [](TrackableObject *item) { return item->getUID(); });
}

// Keyed by MAC and not by UID like most other lists, because applyParameters() finds the nodes by
// the MAC in each parameter record.
QHash<QString, DataNode *> FileActions::readNodes(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, NodesMember);
    const MemberRules rules{kNode, QT_TRANSLATE_NOOP("QObject", "Read Nodes"), kListMember,
                          {true, {}, {QStringLiteral("nodes")}, false}};
    return readKeyed<DataNode>(read, rules, errors,
                               [] { return new DataNode(nullptr); }, [](DataNode *item) { return item->getMac(); });
}

// Reads everything before touching a node, so a failed read leaves all nodes as they were. Only a
// result of NoError leads to applyParameters().
ApiError FileActions::readParameters(QHash<QString, DataNode *> &nodes)
{
    QVector<NodeParameterRecord> records;
    const ApiError error = readParameterRecords(&records);
    if (error.getLevel() == ApiError::NoError)
        applyParameters(records, nodes);
    return error;
}

// Appends to *records without clearing it, and needs a valid pointer. On an error nothing is
// appended, since all the checks come before the loop. The records need no nodes, so reading and
// applying can be done separately.
ApiError FileActions::readParameterRecords(QVector<NodeParameterRecord> *records)
{
    const QString object = QObject::tr("Node parameters");
    const QString step = QObject::tr("Read node parameters");
    const MemberRead read = readMember(m_connector, ParametersMember);
    const QJsonDocument &document = read.document;
    if (!read.errorText.isEmpty())
        return ApiError(read.errorText, object, step, ApiError::Warning, ApiError::Read, ParametersMember);
    if (document.isNull())
        return ApiError(absentMessage(read), object, step, ApiError::Warning, ApiError::Read, ParametersMember);
    // For a document that is an array, object() gives an empty object, so that case also ends in
    // the "not array" warning below.
    const QJsonValue parameters = document.object().value(QStringLiteral("parameters"));
    if (!parameters.isArray())
        return ApiError(QObject::tr("Document is not array"), object, step, ApiError::Warning, ApiError::Read,
                        QVariant::fromValue(document));
    const QString macKey = QStringLiteral("node_mac");
    const QString plistKey = QStringLiteral("plist");
    const QJsonArray elements = parameters.toArray();
    records->reserve(records->size() + elements.size());
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        // No element is refused here. A missing "node_mac" gives an empty MAC and a missing
        // "plist" an empty set of values; applyParameters() then passes over a MAC that has no
        // node.
        records->append({element.value(macKey).toString(), element.value(plistKey).toObject().toVariantHash()});
    }
    return ApiError();
}

// Changes the nodes through their pointers; the hash itself stays as it is. The lookup is an exact
// text match, so the MAC in a record has to be written just as the node's key is.
void FileActions::applyParameters(const QVector<NodeParameterRecord> &records, const QHash<QString, DataNode *> &nodes)
{
    for (const NodeParameterRecord &record : records) {
        DataNode *node = nodes.value(record.mac, nullptr);
        if (!node)
            continue;
        NodeParameters *bag = node->getParameters();
        if (bag->isEmpty()) {
            // Assigns only the QHash part of the bag. As Qt shares hash data until one side
            // changes, this avoids inserting the values one by one.
            static_cast<QHash<QString, QVariant> &>(*bag) = record.values;
            continue;
        }
        // Merges into a bag that already has values: {a: 1, b: 2} with a record {b: 3, c: 4}
        // becomes {a: 1, b: 3, c: 4}. Two records for one MAC therefore add up, and the later
        // value wins.
        for (auto it = record.values.cbegin(); it != record.values.cend(); ++it)
            bag->insert(it.key(), it.value());
    }
}

// The document is handed back as it was read, with no check of its shape. It is replaced on the
// error paths too, so the caller's earlier content is gone even after a failure.
ApiError FileActions::readNeighbors(QJsonDocument &document)
{
    const QString object = QObject::tr("Neighbors");
    const QString step = QObject::tr("Read neighbors");
    const MemberRead read = readMember(m_connector, NeighborsMember);
    document = read.document;
    if (!read.errorText.isEmpty())
        return ApiError(read.errorText, object, step, ApiError::Warning, ApiError::Read, NeighborsMember);
    if (document.isNull())
        return ApiError(absentMessage(read), object, step, ApiError::Warning, ApiError::Read, NeighborsMember);
    return ApiError();
}

// Only an object is accepted. If its "associations" is not an array, the result is empty without a
// report; a missing key is reported. The "mac_address" field is the key, so of two records for one
// MAC the later one stays.
QHash<QString, NodeAssociation *> FileActions::readAssociations(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, AssociationsMember);
    const MemberRules rules{kAssociation, QT_TRANSLATE_NOOP("QObject", "Read Associations"), kListMember,
                          {false, {}, {QStringLiteral("associations")}, false}};
    return readKeyed<NodeAssociation>(read, rules, errors,
                                      [] { return new NodeAssociation(nullptr); },
                                      [](NodeAssociation *item) { return item->getString(QStringLiteral("mac_address")); });
}

QHash<QString, Zone *> FileActions::readZones(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, ZonesMember);
    const MemberRules rules{kZone, QT_TRANSLATE_NOOP("QObject", "Read Zones"), kListMember,
                          {true, {QStringLiteral("zones")}, {}, false}};
    return readKeyed<Zone>(read, rules, errors, [] { return new Zone(); },
                           [](Zone *item) { return item->getUID(); });
}

// The rules are not const here because the message for a missing list is replaced below. A bad
// element counts as an error, where the other lists give a warning.
QHash<QString, TDOASchedule *> FileActions::readTDOASchedules(QList<ApiError> *errors)
{
    const MemberRead read = readMember(m_connector, SchedulesMember);
    MemberRules rules{kSchedule, QT_TRANSLATE_NOOP("QObject", "Read TDOA Schedules"),
                    {ApiError::Error, ApiError::Error, ApiError::Error},
                    {false, {}, {QStringLiteral("tdoa_schedules")}, false}};
    rules.missingMessage = QT_TRANSLATE_NOOP("QObject", "Wrong structure");
    return readKeyed<TDOASchedule>(read, rules, errors,
                                   [] { return new TDOASchedule(); },
                                   [](TDOASchedule *item) { return item->getUID(); });
}

// Always returns usable settings objects in the sense that they start from the defaults; on a
// connector error they come back without parse() having been called. *error is written only when
// there is something to report.
TDOASettings FileActions::readTDOASettings(ApiError *error)
{
    TDOASettings settings;
    const MemberRead read = readMember(m_connector, SettingsMember);
    const QJsonDocument &document = read.document;
    const QString object = getObjectDisplayName(kTDOAParameters);
    const QString step = QObject::tr("Read TDOA Settings");
    if (!read.errorText.isEmpty()) {
        if (error)
            *error = ApiError(read.errorText, object, step, ApiError::Warning, ApiError::Read,
                              QVariant::fromValue(document));
        return settings;
    }
    // Settings that are present but cannot be read are reported even when the defaults
    // they fall back to parse.
    const bool parsed = settings.parse(document.object());
    // Null, with a problem and not missing: the member is there but gave no document. A missing
    // member is left out, so it is reported only if parse() refuses the empty object that it gets.
    const bool unreadable = document.isNull() && !read.problem.isEmpty() && !read.missing;
    if ((!parsed || unreadable) && error) {
        // The connector's reason, if there is one, tells more than the general text and so takes
        // its place.
        const QString message = read.problem.isEmpty() ? QObject::tr("Parse error") : read.problem;
        *error = ApiError(message, object, step, ApiError::Warning, ApiError::Read, QVariant::fromValue(document));
    }
    return settings;
}

// The two lengths and the layers are read independently: a document without a layer list still
// gives its lengths, together with the record about the list. A plain array gives layers only.
CoverageLayers FileActions::readCoverage(QList<ApiError> *errors)
{
    CoverageLayers coverage;
    const MemberRead read = readMember(m_connector, CoverageMember);
    const QJsonDocument &document = read.document;
    if (read.errorText.isEmpty() && document.isObject()) {
        const QJsonObject object = document.object();
        // The test for the key keeps the value that CoverageLayers starts with when the file has
        // none. A key that is present but holds no whole number sets 0.
        if (object.contains(QStringLiteral("max_connector_length_1D")))
            coverage.maxConnectorLength1DMm = wholeNumber(object.value(QStringLiteral("max_connector_length_1D")));
        if (object.contains(QStringLiteral("max_connector_length_2D")))
            coverage.maxConnectorLength2DMm = wholeNumber(object.value(QStringLiteral("max_connector_length_2D")));
    }
    const MemberRules rules{kCoverage, QT_TRANSLATE_NOOP("QObject", "Read Coverage"), kListMember,
                          {true, {QStringLiteral("location_service_coverage")}, {}, false}};
    // Goes to readElements() directly, so the layers stay in file order and there is no check for
    // duplicates.
    readElements<CoverageLayer>(read, rules, errors, [] { return new CoverageLayer(nullptr); },
                                [&](CoverageLayer *item) { coverage.layers.append(item); });
    return coverage;
}

QHash<QString, ITDiagramItem *> FileActions::readITDiagramItems(QList<ApiError> *errors)
{
    MemberRead read = readMember(m_connector, ITDiagramMember);
    // A null document covers a member that is missing as well as one that cannot be read, so a
    // readable older member is used in both cases.
    if (read.document.isNull()) {
        // Older files name the member differently; when neither reads, the current name is
        // the one reported, unless the older one is there and is what failed.
        const MemberRead legacy = readMember(m_connector, LegacyITDiagramMember);
        if (!legacy.document.isNull() || !legacy.missing || !legacy.errorText.isEmpty())
            read = legacy;
    }
    // Either key is accepted in either member; the order matters only when both hold an array.
    const MemberRules rules{kITItem, QT_TRANSLATE_NOOP("QObject", "Read IT Infrastructure"), kListMember,
                          {true, {QStringLiteral("it_diagram_items"), QStringLiteral("infrastructure_items")}, {}, false}};
    return readKeyed<ITDiagramItem>(read, rules, errors,
                                    [] { return new ITDiagramItem(); },
                                    [](ITDiagramItem *item) { return item->getUID(); });
}

namespace {
// Writes an object with the list under a single key. The put is judged only by the connector's
// error text, so that must be asked for before any other call. On failure the record carries the
// whole object at the level the caller chose.
template <class Item>
ApiError writeList(FileConnector *connector, const QString &member, const QString &key, const QList<Item *> &items,
                   bool skipDeleted, ApiError::eLevel level, const QString &typeText, const QString &stepName)
{
    const QJsonObject object{{key, collectAll(items, skipDeleted)}};
    connector->putJsonDocument(member, QJsonDocument(object));
    if (!connector->getErrorText().isEmpty())
        return writeRecord(connector->getErrorText(), typeText, stepName, level, object);
    return ApiError();
}
} // namespace

// Failing to write the sites is critical, as it is for the areas below; the other write methods
// report plain errors.
ApiError FileActions::writeLocations(const QList<Location *> &items)
{
    return writeList(m_connector, LocationsMember, QStringLiteral("locations"), items, true, ApiError::Critical, kSite,
                     QObject::tr("Write Sites"));
}

ApiError FileActions::writeSubLocations(const QList<SubLocation *> &items)
{
    return writeList(m_connector, SubLocationsMember, QStringLiteral("sublocations"), items, true, ApiError::Critical,
                     kArea, QObject::tr("Write areas"));
}

bool FileActions::writeFloorPlans(const QList<FloorPlan *> &items, QList<ApiError> *errors)
{
    // The list may already hold records from earlier steps, so success is judged by whether it has
    // grown during this call and not by whether it is empty.
    const int before = errors ? errors->size() : 0;
    QJsonArray array;
    QSet<QString> usedNames;
    for (FloorPlan *plan : items) {
        if (!plan || plan->isDeleted())
            continue;
        const QByteArray bytes = plan->getImageData();
        if (bytes.isEmpty()) {
            // A plan without a picture (an area's plan before one is chosen) is saved as it
            // stands, naming no image entry: nothing is missing from the file.
            QJsonObject element = plan->collect(IConnector::ProjectFile);
            element.remove(QStringLiteral("url"));
            writeSentInsert(plan, &element);
            array.append(element);
            continue;
        }
        // Passes the names taken so far in this save and adds the new one before the next plan is
        // handled. The same name is then used for the picture entry below. Plans without a picture
        // never get here and take up no name.
        const QString url = plan->checkUrl(usedNames);
        usedNames.insert(url);
        QJsonObject element = plan->collect(IConnector::ProjectFile);
        writeSentInsert(plan, &element);
        array.append(element);
        // A picture that cannot be stored does not stop the save: its element is already in the
        // array, a record is added, and the next plan follows.
        if (!m_connector->putResource(url, bytes)) {
            const QVariant doc = QVariant(static_cast<const QHash<QString, QVariant> &>(*plan));
            append(errors, writeRecord(m_connector->getErrorText(), kImage, url, ApiError::Error, doc));
        }
    }
    // Written after the loop, once all plans are collected, and also when some pictures have
    // failed.
    const QJsonObject object{{QStringLiteral("floorplans"), array}};
    m_connector->putJsonDocument(FloorPlansMember, QJsonDocument(object));
    if (!m_connector->getErrorText().isEmpty())
        append(errors, writeRecord(m_connector->getErrorText(), kFloorplan, QObject::tr("Write Floorplans"),
                                   ApiError::Error, object));
    // True means that no record was added. Without a list there is nothing to compare, and the
    // result is true.
    return errors ? errors->size() == before : true;
}

// Uses the key that readAnchors() tries first.
ApiError FileActions::writeAnchors(const QList<Anchor *> &items)
{
    return writeList(m_connector, AnchorsMember, QStringLiteral("win_anchors"), items, true, ApiError::Error, kAnchor,
                     QObject::tr("Write WIN Anchors"));
}

// The object gets just this one key, so the first-key rule of readTrackables() finds the list.
ApiError FileActions::writeTrackables(const QList<TrackableObject *> &items)
{
    return writeList(m_connector, TrackablesMember, QStringLiteral("trackable_objects"), items, true, ApiError::Error,
                     kTrackable, QObject::tr("Write trackables"));
}

ApiError FileActions::writeNodes(const QList<DataNode *> &items)
{
    return writeList(m_connector, NodesMember, QStringLiteral("nodes"), items, true, ApiError::Error, kNode,
                     QObject::tr("Write Nodes"));
}

// Nodes without parameters get no element at all, so reading the file back gives no record for
// them.
ApiError FileActions::writeParameters(const QList<DataNode *> &items)
{
    QJsonArray array;
    for (const DataNode *node : items) {
        if (!node || node->isDeleted())
            continue;
        const NodeParameters *bag = node->getParameters();
        if (!bag || bag->isEmpty())
            continue;
        QJsonObject plist;
        for (auto it = bag->constBegin(); it != bag->constEnd(); ++it)
            plist.insert(it.key(), QJsonValue::fromVariant(it.value()));
        // Reading back uses only "node_mac" and "plist"; the UID is written along with them but is
        // not looked at in readParameterRecords().
        array.append(QJsonObject{{QStringLiteral("node_uid"), node->getUID()},
                                 {QStringLiteral("node_mac"), node->getMac()},
                                 {QStringLiteral("plist"), plist}});
    }
    const QJsonObject object{{QStringLiteral("parameters"), array}};
    m_connector->putJsonDocument(ParametersMember, QJsonDocument(object));
    if (!m_connector->getErrorText().isEmpty())
        return ApiError(m_connector->getErrorText(), QStringLiteral("Node parameters"),
                        QStringLiteral("Write node parameters"), ApiError::Error, ApiError::Write, object);
    return ApiError();
}

// Stores the document unchanged, as the counterpart of readNeighbors(), which does not interpret
// it either.
ApiError FileActions::writeNeighbors(const QJsonDocument &document)
{
    m_connector->putJsonDocument(NeighborsMember, document);
    if (!m_connector->getErrorText().isEmpty())
        return ApiError(m_connector->getErrorText(), QStringLiteral("Neighbors"), QStringLiteral("Write neighbors"),
                        ApiError::Error, ApiError::Write, QVariant::fromValue(document));
    return ApiError();
}

// The one list that passes false for skipDeleted: association records marked as deleted are
// written too.
ApiError FileActions::writeAssociations(const QList<NodeAssociation *> &items)
{
    return writeList(m_connector, AssociationsMember, QStringLiteral("associations"), items, false, ApiError::Error,
                     kAssociation, QObject::tr("Write Associations"));
}

ApiError FileActions::writeZones(const QList<Zone *> &items)
{
    return writeList(m_connector, ZonesMember, QStringLiteral("zones"), items, true, ApiError::Error, kZone,
                     QObject::tr("Write Zones"));
}

// The key has to stay the same as in readTDOASchedules(), which accepts neither another key nor a
// plain array.
ApiError FileActions::writeTDOASchedules(const QList<TDOASchedule *> &items)
{
    return writeList(m_connector, SchedulesMember, QStringLiteral("tdoa_schedules"), items, true, ApiError::Error,
                     kSchedule, QObject::tr("Write TDOA Schedules"));
}

ApiError FileActions::writeTDOASettings(const TDOASettings &settings)
{
    QJsonObject values = settings.collect(IConnector::ProjectFile);
    // Both versions are written at the top level below, so they are taken out of the values to
    // appear only once in the file.
    values.remove(QStringLiteral("tdoa_version"));
    values.remove(QStringLiteral("lsb_version"));
    const QJsonObject object{{QStringLiteral("tdoa_version"), settings.getTDOAVersion()},
                             {QStringLiteral("lsb_version"), settings.getLSBVersion()},
                             {QStringLiteral("tdoa_settings"), QJsonArray{values}}};
    m_connector->putJsonDocument(SettingsMember, QJsonDocument(object));
    if (!m_connector->getErrorText().isEmpty())
        return writeRecord(m_connector->getErrorText(), kTDOAParameters, QObject::tr("Write TDOA Settings"),
                           ApiError::Error, object);
    return ApiError();
}

// Both lengths are always written, a 0 included, so when the file is read back they come from it
// and not from the defaults.
ApiError FileActions::writeCoverage(const CoverageLayers &coverage)
{
    const QJsonObject object{{QStringLiteral("max_connector_length_1D"), coverage.maxConnectorLength1DMm},
                             {QStringLiteral("max_connector_length_2D"), coverage.maxConnectorLength2DMm},
                             {QStringLiteral("location_service_coverage"), collectAll(coverage.layers, true)}};
    m_connector->putJsonDocument(CoverageMember, QJsonDocument(object));
    if (!m_connector->getErrorText().isEmpty())
        return writeRecord(m_connector->getErrorText(), kCoverage, QObject::tr("Write Coverage"), ApiError::Error,
                           object);
    return ApiError();
}

// Always writes the current member name and key, even if the items were read from the older
// member.
ApiError FileActions::writeITDiagramItems(const QList<ITDiagramItem *> &items)
{
    return writeList(m_connector, ITDiagramMember, QStringLiteral("it_diagram_items"), items, true, ApiError::Error,
                     kITItem, QObject::tr("Write IT Infrastructure"));
}

// Passes the filter on unchanged. Unlike the write methods it returns no record, so a caller that
// needs the outcome has to ask the connector.
void FileActions::copyRest(const QString &filter)
{
    m_connector->copyRest(filter);
}
