/*
 * Talks to the project server's REST API: logs in, reads collections of items into hashes of heap
 * objects, and sends inserts, updates and deletes for single items. Most calls wait for their
 * answer and report failure through an ApiError, where an empty message in the IError filled by
 * the transport means success; the request methods send asynchronously and return at once. The
 * typed read methods funnel into readItems, and the typed write methods into insertItem,
 * updateItem and deleteItem. Login comes first, because it stores the token and company in the
 * document's properties, from which readAccessCompany takes its headers. Writes may run on a
 * worker thread, so changes to items and to the image store are handed to the GUI thread.
 */
#include "network/apiproject.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "graphics/imagemanager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <functional>

const QString ApiProject::ApiWshost = QStringLiteral("api/wshost");
const QString ApiProject::ApiPackages = QStringLiteral("api/packages.json");
const QString ApiProject::ApiCompanies = QStringLiteral("api/companies/");
const QString ApiProject::ApiProjects = QStringLiteral("api/projects/");
// No trailing slash here, unlike the collection paths: the neighbour methods append a query that
// starts with a question mark.
const QString ApiProject::ApiNeighbors = QStringLiteral("api/anchors/neighbors");

namespace {
// The trailing slash matters, since checkITDiagramItems appends a uid directly; the TDOA settings
// path below is extended with the project's uid in the same way.
const QString kItDiagramPath = QStringLiteral("api/it_diagram_items/");
const QString kTdoaSettingsPath = QStringLiteral("api/tdoa/settings/");

// Formats a JSON document for the log. Request bodies and answers can carry passwords and tokens,
// so the ones logged here go through this function and its maskSecrets call instead of being
// written raw.
QString indented(const QJsonDocument &document)
{
    return ApiBase::maskSecrets(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

// Reduces an address to the part before the first slash that hostFromUrl leaves, so a remainder
// such as "host/ws" becomes "host" and two addresses can be compared without their paths.
QString hostPart(const QString &address)
{
    return hostFromUrl(address).section(QLatin1Char('/'), 0, 0);
}

// Looks a text up in the "QObject" translation context rather than the class's own. The member
// templates use it for their shared texts; if the loaded translations have no entry, Qt returns
// the English source text.
QString general(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// Runs work that changes a project's item on the GUI thread, which owns the items, and waits
// for it. A job's thread calls it; the job's window serves the GUI thread's events meanwhile.
void onGuiThread(const std::function<void()> &work)
{
    // A blocking queued call made from the GUI thread to itself would deadlock, so the work runs
    // directly there. Without an application object there is no thread to hand it to, and it runs
    // directly as well.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        work();
    else
        QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
}

// The name a request's record goes by in a report: the item's, so that a user can tell which
// one failed; the verb and kind for an item without a name.
QString reportedName(const IProperties *item, const QString &verb)
{
    // Computed by the callers before they send, so the report shows the name the item had when the
    // request was made. An unnamed item gives the verb, a space and its type's display name.
    const QString name = ApiProject::itemName(item);
    return name.isEmpty() ? verb + QLatin1Char(' ') + item->getDisplayTypeName() : name;
}
}

ApiProject::ApiProject(Document *document, QObject *parent)
    : ApiBase(document, parent)
{
}

// Makes a uid fit to stand as one path segment or query value: "a/b" becomes "a%2Fb", so a slash
// inside it cannot split the path. The encoded bytes are pure ASCII, which is why the Latin-1
// conversion loses nothing.
QString ApiProject::encodeUid(const QString &uid)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(uid));
}

// Finds the most telling name by trying the concrete types in turn, since several of them keep it
// behind their own getter. The result may be empty, and reportedName relies on that to choose its
// fallback text.
QString ApiProject::itemName(const IProperties *item)
{
    // A node without a name is reported by its MAC address; if both are empty the result is empty.
    if (const auto *node = dynamic_cast<const DataNode *>(item))
        return node->getName().isEmpty() ? node->getMac() : node->getName();
    if (const auto *plan = dynamic_cast<const FloorPlan *>(item))
        return plan->getDisplayName();
    if (const auto *layer = dynamic_cast<const CoverageLayer *>(item))
        return layer->getType();
    if (const auto *device = dynamic_cast<const ITDiagramItem *>(item))
        return device->getName();
    // Types not matched above are read through the generic "name" property.
    return item->getString(QStringLiteral("name"));
}

// Encodes the part of an item's path that follows its collection, leaving the collection's own
// slashes alone. With the collection "api/zones/", the path "api/zones/a b" becomes
// "api/zones/a%20b". The tail must arrive unencoded: a percent sign already in it would be encoded
// again as "%25".
QString ApiProject::safeItemPath(const IProperties *item, const QString &path)
{
    const QString collection = item->getCollectionPath();
    if (!collection.isEmpty() && path.startsWith(collection))
        return collection + encodeUid(path.mid(collection.size()));
    // A path outside the item's collection, or an item without a collection path, cannot be split
    // into a fixed part and a uid, so it is passed on unchanged.
    return path;
}

// ---------------------------------------------------------------------------------------------
// Login and account

ApiError ApiProject::authorization()
{
    // Works on a local copy of the document's properties: login and password are read from it, the
    // session values are added to it, and it goes back to the document only at the end. A failed
    // login therefore returns with the document's properties unchanged.
    Document *document = getDocument();
    IProperties properties = document ? document->getProperties() : IProperties();
    QJsonObject body;
    body.insert(QStringLiteral("email"), properties.getString(QStringLiteral("login"), QString()));
    body.insert(QStringLiteral("password"), properties.getString(QStringLiteral("password"), QString()));
    IError sendError;
    const QJsonDocument answer =
        awaitPostJson(LogInPath, Network::Project, QJsonDocument(body), &sendError);
    if (!sendError.getMessage().isEmpty()) {
        Log::log(LogType(3), QStringLiteral("Authorization: ") + sendError.getMessage() + indented(answer),
                 QStringLiteral("authorization"), __LINE__, false);
        return ApiError(sendError, tr("Authorization"), QString(), ApiError::Error, ApiError::Request,
                        QVariant::fromValue(answer));
    }
    Log::log(LogType(1), QStringLiteral("Authorization: ") + indented(answer), QStringLiteral("authorization"),
             __LINE__, false);
    const QJsonObject object = answer.object();
    // A request can succeed at transport level and still be refused. A missing "success" field, or
    // one that is not a boolean, reads as false and counts as refusal.
    if (object.value(QStringLiteral("success")).toBool() != true) {
        Log::log(LogType(3), QStringLiteral("Authorization: success is false..."), QStringLiteral("authorization"),
                 __LINE__, false);
        return ApiError(tr("Authorization: success is false..."), tr("Authorization"), QString(), ApiError::Error,
                        ApiError::Request, QVariant::fromValue(answer));
    }
    // Missing or mistyped objects come back from Qt as empty ones, so the lookups below need no
    // checks of their own and give empty strings or false.
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    const QJsonObject company = data.value(QStringLiteral("company")).toObject();
    properties.insert(QStringLiteral("user_token"), data.value(QStringLiteral("token")).toString());
    properties.insert(QStringLiteral("company"), company.value(QStringLiteral("name")).toString());
    properties.insert(QStringLiteral("company_uid"), company.value(QStringLiteral("uid")).toString());
    // Either of the two flags gives role 2, whatever isCompanyAdmin says. Otherwise a company
    // admin gets 1 and anyone else 0; an answer with isSystemUser and isCompanyAdmin both true
    // ends up as 2.
    if (data.value(QStringLiteral("isSuperAdmin")).toBool() || data.value(QStringLiteral("isSystemUser")).toBool()) {
        properties.insert(QStringLiteral("client_role"), 2);
        // The company fields were filled in above for every account, so they have to be removed
        // again here. This must stay after those inserts, or a role 2 user would keep a company.
        properties.remove(QStringLiteral("company"));
        properties.remove(QStringLiteral("company_uid"));
    } else {
        properties.insert(QStringLiteral("client_role"), data.value(QStringLiteral("isCompanyAdmin")).toBool() ? 1 : 0);
    }
    if (document)
        document->setProperties(properties);
    // Success is reported with the level NoError rather than a default ApiError, so that the login
    // answer can travel to the caller as the attached document.
    return ApiError(QString(), QString(), QString(), ApiError::NoError, ApiError::Request, QVariant::fromValue(answer));
}

// Returns the raw answer and leaves turning it into something else to the caller. The error is
// written on failure alone, so a caller that reuses an ApiError would still see the earlier one
// after a success; a null pointer means the caller does not want the report. The project, access
// and package reads below follow the same contract.
QJsonDocument ApiProject::readCompanies(ApiError *error)
{
    IError sendError;
    const QJsonDocument answer = awaitGetJson(ApiCompanies, Network::Project, &sendError);
    if (!sendError.getMessage().isEmpty() && error)
        *error = ApiError(sendError, getObjectDisplayName(QStringLiteral("Company")), tr("Read companies"),
                          ApiError::Error, ApiError::Read, QVariant::fromValue(answer));
    return answer;
}

QJsonDocument ApiProject::readProjects(ApiError *error)
{
    IError sendError;
    const QJsonDocument answer = awaitGetJson(ApiProjects, Network::Project, &sendError);
    if (!sendError.getMessage().isEmpty() && error)
        *error = ApiError(sendError, getObjectDisplayName(QStringLiteral("Project")), tr("Read projects"),
                          ApiError::Error, ApiError::Read, QVariant::fromValue(answer));
    return answer;
}

QJsonDocument ApiProject::readAccessCompany(const QString &uid, ApiError *error)
{
    const QString path = QStringLiteral("api/auth/access_company/") + encodeUid(uid) + QLatin1Char('/');
    Document *document = getDocument();
    const IProperties properties = document ? document->getProperties() : IProperties();
    // The user's own credentials go on this one request only; the document's headers stay as
    // they are, so requests of other clients meanwhile are not affected.
    QHash<QString, QVariant> headers;
    headers.insert(QStringLiteral("X-User-Email"), properties.getString(QStringLiteral("login"), QString()));
    headers.insert(QStringLiteral("X-User-Token"), properties.getString(QStringLiteral("user_token"), QString()));
    IError sendError;
    // This send variant returns raw bytes. If they are not valid JSON, fromJson yields a null
    // document, and that is what gets logged and returned.
    const QJsonDocument answer = QJsonDocument::fromJson(
        awaitSendWithHeaders(path, Network::Get, Network::Project, QByteArray(), &sendError, headers));
    // Logged before the error check, so the body of a failed request reaches the log too.
    Log::log(LogType(0), QStringLiteral("ApiProject::readAccessCompany: ") + path + QLatin1Char('\n') + indented(answer),
             QStringLiteral("readAccessCompany"), __LINE__, false);
    if (!sendError.getMessage().isEmpty() && error)
        *error = ApiError(sendError, getObjectDisplayName(QStringLiteral("Company")), tr("Read access company"),
                          ApiError::Error, ApiError::Read, QVariant::fromValue(answer));
    return answer;
}

// Reported as a warning, not an error as in the reads above, and sent to the General network part
// instead of the Project one.
QJsonDocument ApiProject::readPackages(ApiError *error)
{
    IError sendError;
    const QJsonDocument answer = awaitGetJson(ApiPackages, Network::General, &sendError);
    if (!sendError.getMessage().isEmpty() && error)
        *error = ApiError(sendError, QStringLiteral("Packages"), QString(), ApiError::Warning, ApiError::Request,
                          QVariant::fromValue(answer));
    return answer;
}

// Asks the server for its WebSocket address. A failed request gives an empty string and an Error;
// a host that differs from the server's gives the address together with a Warning. A caller must
// therefore look at the level and not take any reported error as a missing address.
QString ApiProject::getWsHost(ApiError *error)
{
    IError sendError;
    const QJsonDocument answer = awaitGetJson(ApiWshost, Network::General, &sendError);
    const QString object = getObjectDisplayName(QStringLiteral("WS Stream"));
    if (!sendError.getMessage().isEmpty()) {
        if (error)
            *error = ApiError(sendError, object, tr("WebSocket"), ApiError::Error, ApiError::Request,
                              QVariant::fromValue(answer));
        return QString();
    }
    Document *document = getDocument();
    const QString server = document ? document->getServerIP() : QString();
    const QString wsHost = answer.object().value(QStringLiteral("wsHost")).toString();
    Log::log(LogType(1), tr("Server host = %1").arg(server), QStringLiteral("getWsHost"), __LINE__, false);
    Log::log(LogType(1), tr("Websocket url = %1").arg(wsHost), QStringLiteral("getWsHost"), __LINE__, false);
    // The comparison uses host parts alone, because the two addresses may differ in their paths.
    // Letter case is ignored as host names do not depend on it: "Server.local" and "server.local"
    // match.
    const QString streamHost = hostPart(wsHost);
    const QString serverHost = hostPart(server);
    if (streamHost.compare(serverHost, Qt::CaseInsensitive) != 0) {
        if (error)
            *error = ApiError(tr("Websocket host and server host have difference"), object, tr("WebSocket"),
                              ApiError::Warning, ApiError::Request, QVariant::fromValue(answer));
        Log::log(LogType(2),
                 QStringLiteral("Websocket host and server host have difference (%1 - %2)").arg(streamHost, serverHost),
                 QStringLiteral("getWsHost"), __LINE__, false);
    }
    // A mismatch does not withhold the address; it was only reported above.
    return wsHost;
}

// Queues the request and returns the number given by asyncSendRequest without waiting. Neither the
// answer nor a failure is reported here.
int ApiProject::requestApi(const QString &path)
{
    return asyncSendRequest(path, Network::Get, Network::Project);
}

int ApiProject::requestNodes()
{
    return asyncSendRequest(QStringLiteral("api/nodes/"), Network::Get, Network::Nodes);
}

void ApiProject::requestImages()
{
    Document *document = getDocument();
    // Without a document there are no floor plans to ask for, and nothing is sent.
    if (document)
        requestImages(document->getPlaceModel()->getFloorPlans());
}

void ApiProject::requestImages(const QList<FloorPlan *> &floorPlans)
{
    // Sends one request per plan that has a picture address; a plan with an empty one has no
    // picture to fetch and is skipped. The plan's uid goes along as a parameter, since the address
    // by itself does not say which plan it belongs to.
    for (FloorPlan *plan : floorPlans) {
        const QString url = plan->getUrl();
        if (url.isEmpty())
            continue;
        QHash<QString, QVariant> parameters;
        parameters.insert(QStringLiteral("uid"), plan->getUID());
        asyncSendRequest(url, Network::GetImage, Network::Image, QByteArray(), parameters);
    }
}

// ---------------------------------------------------------------------------------------------
// Entities

template <class T>
QHash<QString, T *> ApiProject::readItems(const QString &path, const QString &actionName,
                                          const std::function<QString(const T *)> &keyOf, QList<ApiError> *errors,
                                          ApiError::eLevel failureLevel, const QStringList &arrayKeys)
{
    // Each item in the hash is allocated here and belongs to the caller, who must delete it. A
    // failed request and an empty collection both give an empty hash, so the caller has to look at
    // the errors list to tell them apart.
    QHash<QString, T *> result;
    // A temporary item supplies the type's display name, so reports can name the type even when no
    // element was read.
    const QString object = T().getDisplayTypeName();
    IError sendError;
    const QJsonDocument answer = awaitGetJson(path, Network::Project, &sendError);
    if (!sendError.getMessage().isEmpty()) {
        if (errors)
            errors->append(ApiError(sendError, object, actionName, failureLevel, ApiError::Read,
                                    QVariant::fromValue(answer)));
        return result;
    }
    // Kept apart from the array's size because an empty array is a valid answer without items,
    // while an answer without any array is an error.
    QJsonArray array;
    bool found = false;
    if (answer.isArray()) {
        array = answer.array();
        found = true;
    } else {
        const QJsonObject top = answer.object();
        // The first key that holds an array wins, so the order of arrayKeys matters when an answer
        // has several. For trackables, an answer with just "trackableObjects" fails the test for
        // "trackable_objects" and is picked up on the second pass.
        for (const QString &key : arrayKeys) {
            const QJsonValue value = top.value(key);
            if (value.isArray()) {
                array = value.toArray();
                found = true;
                break;
            }
        }
    }
    if (!found) {
        if (errors)
            errors->append(ApiError(general("Document is not array"), object, actionName, failureLevel, ApiError::Read,
                                    QVariant::fromValue(answer)));
        return result;
    }
    for (int index = 0; index < array.size(); ++index) {
        // An element that is not an object cannot describe an item: it fails like one whose fields do not parse.
        const QJsonValue value = array.at(index);
        // A bad element costs just itself: it is freed and reported as a Warning, whatever
        // failureLevel says, and the loop goes on. Three elements with a broken second one give
        // two items and one report.
        T *item = new T();
        if (!value.isObject() || !item->parse(value.toObject())) {
            delete item;
            if (errors)
                errors->append(ApiError(general("Parse error"), object, actionName, ApiError::Warning, ApiError::Read,
                                        QVariant::fromValue(answer)));
            continue;
        }
        // The key can be taken only after parsing, since keyOf reads the item's parsed fields.
        // Items whose key is empty all share the key "" and so count as duplicates of each other.
        const QString key = keyOf(item);
        if (T *earlier = result.value(key, nullptr)) {
            // The later element wins; the report names the one that was dropped.
            if (errors) {
                // Named class: in a member template lupdate cannot tell the context of a bare tr().
                const QString text = ApiProject::tr("Duplicate key \"%1\": an earlier element was dropped").arg(key);
                errors->append(ApiError(text, object, actionName, ApiError::Warning, ApiError::Read,
                                        QVariant::fromValue(QJsonDocument(earlier->collect(IConnector::SendType(0))))));
            }
            // The deletion must follow the report, which still collects the earlier item's
            // content, and must come before the insert, which overwrites the last pointer to it.
            delete earlier;
        }
        result.insert(key, item);
    }
    return result;
}

// Posts a new item and, if the server returns it complete, replaces the item's content with the
// server's version, including the uid assigned there. This is a template, unlike updateItem and
// deleteItem, because it needs a temporary of the concrete type to parse the answer into. On any
// failure the item keeps its content.
template <class T>
ApiError ApiProject::insertItem(T *item)
{
    const QString object = item->getDisplayTypeName();
    const QString action = reportedName(item, general("Insert"));
    // SendType 2 is the form used for the insert bodies here; the updates use 1.
    const QJsonDocument body(item->collect(IConnector::SendType(2)));
    Log::log(LogType(0), indented(body), QStringLiteral("insertItem"), __LINE__, false);
    // The watcher is optional and runs on the calling thread before the request goes out, so it
    // also sees inserts that fail afterwards.
    if (m_insertWatcher)
        m_insertWatcher(item, body.object());
    IError sendError;
    const QJsonDocument answer = awaitPostJson(item->getCollectionPath(), Network::Project, body, &sendError);
    if (!sendError.getMessage().isEmpty())
        return ApiError(sendError, object, action, ApiError::Critical, ApiError::Insert, QVariant::fromValue(answer));
    // Only a complete created item with its uid may replace what the client holds.
    const QJsonObject created = answer.object();
    // Going through QVariant accepts a numeric uid as well: 17 becomes "17", whereas
    // QJsonValue::toString would give an empty string for a number. A null or missing uid stays
    // empty and is refused.
    bool accepted = answer.isObject() && !created.value(QStringLiteral("uid")).toVariant().toString().isEmpty();
    if (accepted) {
        // Parsing into a temporary first means an answer that fails halfway never touches the real
        // item.
        T temporary;
        accepted = temporary.parse(created);
        if (accepted) {
            // The answer is the item's content; what the item still owes (its association,
            // kept among the change flags) is not the server's to reset. A job's thread has
            // the content replaced on the GUI thread, which draws the item meanwhile.
            onGuiThread([item, &temporary] {
                // The flags are read, the content replaced and the flags restored in one piece of
                // work, so no other GUI event can come in between. Capturing the temporary by
                // reference works because onGuiThread returns only after this has run.
                const int flags = item->getChangedFlags();
                item->set(&temporary);
                item->setChangedFlags(flags);
            });
        }
    }
    if (!accepted)
        return ApiError(general("Parse error"), object, action, ApiError::Critical, ApiError::Insert,
                        QVariant::fromValue(answer));
    return ApiError();
}

// Sends the item's content by PUT and judges the outcome by the transport's error alone; unlike
// insertItem it neither parses the answer nor changes the item. The answer is kept as raw bytes,
// and they go into the report if the request fails.
ApiError ApiProject::updateItem(IProperties *item)
{
    const QString object = item->getDisplayTypeName();
    const QString action = reportedName(item, tr("Update"));
    const QByteArray body = QJsonDocument(item->collect(IConnector::SendType(1))).toJson(QJsonDocument::Compact);
    IError sendError;
    const QByteArray answer =
        awaitSendRequest(safeItemPath(item, item->getUpdatePath()), Network::Put, Network::Project, body, &sendError);
    if (!sendError.getMessage().isEmpty())
        return ApiError(sendError, object, action, ApiError::Error, ApiError::Update, QVariant(answer));
    return ApiError();
}

// Removes the item on the server only. The object itself is neither changed nor freed here and
// remains the caller's.
ApiError ApiProject::deleteItem(IProperties *item)
{
    const QString object = item->getDisplayTypeName();
    const QString action = reportedName(item, tr("Delete"));
    IError sendError;
    const QJsonDocument answer =
        awaitDelete(safeItemPath(item, item->getDeletePath()), Network::Project, &sendError);
    if (!sendError.getMessage().isEmpty())
        return ApiError(sendError, object, action, ApiError::Error, ApiError::Delete, QVariant::fromValue(answer));
    return ApiError();
}

namespace {
// The usual key function for readItems. The empty default means an item without a uid is stored
// under the key "".
template <class T>
QString uidOf(const T *item)
{
    return item->getString(QStringLiteral("uid"), QString());
}
}

// A failed read of sites or areas is reported as Critical, while the other collections below use
// Error. As in readItems, the caller owns the returned items.
QHash<QString, Location *> ApiProject::readLocations(QList<ApiError> *errors)
{
    return readItems<Location>(QStringLiteral("api/locations/"), tr("Read Sites"), uidOf<Location>, errors,
                               ApiError::Critical, {QStringLiteral("locations")});
}

QHash<QString, SubLocation *> ApiProject::readSubLocations(QList<ApiError> *errors)
{
    return readItems<SubLocation>(QStringLiteral("api/sublocations/"), tr("Read Areas"), uidOf<SubLocation>, errors,
                                  ApiError::Critical, {QStringLiteral("sublocations")});
}

QHash<QString, FloorPlan *> ApiProject::readFloorPlans(QList<ApiError> *errors)
{
    return readItems<FloorPlan>(QStringLiteral("api/floorplans/"), tr("Read Floorplans"), uidOf<FloorPlan>, errors,
                                ApiError::Error, {QStringLiteral("floorplans")});
}

QHash<QString, Anchor *> ApiProject::readAnchors(QList<ApiError> *errors)
{
    return readItems<Anchor>(QStringLiteral("api/anchors/"), tr("Read Anchors"), uidOf<Anchor>, errors,
                             ApiError::Error, {QStringLiteral("win_anchors")});
}

QHash<QString, TrackableObject *> ApiProject::readTrackables(QList<ApiError> *errors)
{
    return readItems<TrackableObject>(QStringLiteral("api/track_obj/"), tr("Read Trackables"), uidOf<TrackableObject>,
                                      errors, ApiError::Error,
                                      {QStringLiteral("trackable_objects"), QStringLiteral("trackableObjects")});
}

// Nodes can be keyed by MAC address or, for any other key value, by uid. The choice also decides
// what counts as a duplicate: two nodes with different uids but the same MAC address both survive
// under uid, while under Mac the later one replaces the earlier.
QHash<QString, DataNode *> ApiProject::readNodes(eNodeKey key, QList<ApiError> *errors)
{
    std::function<QString(const DataNode *)> keyOf;
    if (key == Mac)
        keyOf = [](const DataNode *node) { return node->getMac(); };
    else
        keyOf = uidOf<DataNode>;
    return readItems<DataNode>(QStringLiteral("api/nodes/"), tr("Read Nodes"), keyOf, errors, ApiError::Error,
                               {QStringLiteral("nodes")});
}

QHash<QString, Zone *> ApiProject::readZones(QList<ApiError> *errors)
{
    return readItems<Zone>(QStringLiteral("api/zones/"), tr("Read zones"), uidOf<Zone>, errors, ApiError::Error,
                           {QStringLiteral("zones")});
}

QHash<QString, TDOASchedule *> ApiProject::readSchedules(QList<ApiError> *errors)
{
    return readItems<TDOASchedule>(QStringLiteral("api/tdoa/schedules/"), tr("Read TDOA schedules"),
                                   uidOf<TDOASchedule>, errors, ApiError::Error, {QStringLiteral("tdoa_schedules")});
}

QHash<QString, CoverageLayer *> ApiProject::readCoverage(QList<ApiError> *errors)
{
    return readItems<CoverageLayer>(QStringLiteral("api/location_service_coverage/"), tr("Read Coverage"),
                                    uidOf<CoverageLayer>, errors, ApiError::Error,
                                    {QStringLiteral("location_service_coverage")});
}

QHash<QString, ITDiagramItem *> ApiProject::readITDiagramItems(QList<ApiError> *errors)
{
    return readItems<ITDiagramItem>(kItDiagramPath, tr("Read IT Diagram"), uidOf<ITDiagramItem>, errors,
                                    ApiError::Error, {QStringLiteral("it_diagram_items")});
}

// These typed wrappers are where insertItem gets instantiated. The template's body lives in this
// source file, so a new item type needs its own wrapper here before other code can insert it.
ApiError ApiProject::insertLocation(Location *item) { return insertItem(item); }
ApiError ApiProject::updateLocation(Location *item) { return updateItem(item); }
ApiError ApiProject::deleteLocation(Location *item) { return deleteItem(item); }
ApiError ApiProject::insertSubLocation(SubLocation *item) { return insertItem(item); }
ApiError ApiProject::updateSubLocation(SubLocation *item) { return updateItem(item); }
ApiError ApiProject::deleteSubLocation(SubLocation *item) { return deleteItem(item); }
ApiError ApiProject::updateFloorPlan(FloorPlan *item) { return updateItem(item); }
ApiError ApiProject::deleteFloorPlan(FloorPlan *item) { return deleteItem(item); }
ApiError ApiProject::insertAnchor(Anchor *item) { return insertItem(item); }
ApiError ApiProject::updateAnchor(Anchor *item) { return updateItem(item); }
ApiError ApiProject::deleteAnchor(Anchor *item) { return deleteItem(item); }
ApiError ApiProject::insertTrackable(TrackableObject *item) { return insertItem(item); }
ApiError ApiProject::updateTrackable(TrackableObject *item) { return updateItem(item); }
ApiError ApiProject::deleteTrackable(TrackableObject *item) { return deleteItem(item); }
ApiError ApiProject::insertNode(DataNode *item) { return insertItem(item); }
ApiError ApiProject::updateNode(DataNode *item) { return updateItem(item); }
ApiError ApiProject::deleteNode(DataNode *item) { return deleteItem(item); }
ApiError ApiProject::insertZone(Zone *item) { return insertItem(item); }
ApiError ApiProject::updateZone(Zone *item) { return updateItem(item); }
ApiError ApiProject::deleteZone(Zone *item) { return deleteItem(item); }
ApiError ApiProject::insertSchedule(TDOASchedule *item) { return insertItem(item); }
ApiError ApiProject::updateSchedule(TDOASchedule *item) { return updateItem(item); }
ApiError ApiProject::deleteSchedule(TDOASchedule *item) { return deleteItem(item); }
ApiError ApiProject::insertCoverageLayer(CoverageLayer *item) { return insertItem(item); }
ApiError ApiProject::updateCoverageLayer(CoverageLayer *item) { return updateItem(item); }
ApiError ApiProject::deleteCoverageLayer(CoverageLayer *item) { return deleteItem(item); }
ApiError ApiProject::insertITDiagramItem(ITDiagramItem *item) { return insertItem(item); }
ApiError ApiProject::updateITDiagramItem(ITDiagramItem *item) { return updateItem(item); }
ApiError ApiProject::deleteITDiagramItem(ITDiagramItem *item) { return deleteItem(item); }

// A plan's uid can change when the server's answer replaces its content, so the former one is
// saved before the insert. After a failed insert both uids are equal and the call to
// floorPlanUidChanged does nothing.
ApiError ApiProject::insertFloorPlan(FloorPlan *item)
{
    const QString formerUid = item ? item->getUID() : QString();
    const ApiError error = insertItem(item);
    floorPlanUidChanged(formerUid, item ? item->getUID() : QString());
    return error;
}

void ApiProject::floorPlanUidChanged(const QString &formerUid, const QString &uid)
{
    // Nothing to rename if the plan had no uid before or kept it; going from "a" to "b" is the
    // case that passes.
    if (formerUid.isEmpty() || uid == formerUid)
        return;
    // The image store keeps the plan's picture by uid; it lives on the GUI thread while
    // uploads run here on a worker.
    auto rename = [formerUid, uid]() { ImageManager::getInstance()->changeFloorPlanUID(formerUid, uid); };
    // From a worker the rename is queued without waiting, so it may run after this method has
    // returned. That is why the lambda holds copies of both uids instead of references to the
    // arguments.
    if (QThread::currentThread() == qApp->thread())
        rename();
    else
        QMetaObject::invokeMethod(qApp, rename, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Associations

QHash<QString, NodeAssociation *> ApiProject::readAssociationsWin(QList<ApiError> *errors)
{
    // Associations are keyed by MAC address, not by uid, so readAssociations can match the two
    // collections against each other. Three names are accepted for the array, with the general
    // "associations" tried first.
    return readItems<NodeAssociation>(
        QStringLiteral("api/anchor_assoc/"), tr("Read Anchor Associations"),
        [](const NodeAssociation *association) { return association->getString(QStringLiteral("mac_address"), QString()); },
        errors, ApiError::Error,
        {QStringLiteral("associations"), QStringLiteral("win_anchor_associations"),
         QStringLiteral("trackable_objects_associations")});
}

QHash<QString, NodeAssociation *> ApiProject::readAssociationsTO(QList<ApiError> *errors)
{
    return readItems<NodeAssociation>(
        QStringLiteral("api/track_assoc/"), tr("Read Trackable Associations"),
        [](const NodeAssociation *association) { return association->getString(QStringLiteral("mac_address"), QString()); },
        errors, ApiError::Error,
        {QStringLiteral("associations"), QStringLiteral("win_anchor_associations"),
         QStringLiteral("trackable_objects_associations")});
}

// Merges both kinds into one hash by MAC address. If one of the reads fails, the result still
// holds what the other one returned, and the failure is in the errors list.
QHash<QString, NodeAssociation *> ApiProject::readAssociations(QList<ApiError> *errors)
{
    QHash<QString, NodeAssociation *> result = readAssociationsWin(errors);
    const QHash<QString, NodeAssociation *> trackables = readAssociationsTO(errors);
    for (auto it = trackables.cbegin(); it != trackables.cend(); ++it) {
        // A MAC address present in both collections keeps its trackable association. The anchor's
        // one is freed first, because the insert would overwrite the last pointer to it; for a new
        // key this deletes a null pointer, which does nothing. Ownership of the trackable
        // associations moves to the result.
        delete result.value(it.key(), nullptr);
        result.insert(it.key(), it.value());
    }
    return result;
}

// Opening pairs a uid with a MAC address. Anchors send the uid as "win_uid" and trackables as
// "obj_uid", each to its own path; the rest is shared in openAssociation.
ApiError ApiProject::openWinAssociation(const QString &uid, const QString &mac)
{
    QJsonObject body;
    body.insert(QStringLiteral("win_uid"), uid);
    body.insert(QStringLiteral("mac_address"), mac);
    return openAssociation(QStringLiteral("api/anchor_assoc/"), tr("Open Anchor Association"), body);
}

ApiError ApiProject::openToAssociation(const QString &uid, const QString &mac)
{
    QJsonObject body;
    body.insert(QStringLiteral("obj_uid"), uid);
    body.insert(QStringLiteral("mac_address"), mac);
    return openAssociation(QStringLiteral("api/track_assoc/"), tr("Open Trackable Association"), body);
}

ApiError ApiProject::openAssociation(const QString &path, const QString &name, const QJsonObject &body)
{
    IError sendError;
    const QJsonDocument answer = awaitPostJson(path, Network::Project, QJsonDocument(body), &sendError);
    if (!sendError.getMessage().isEmpty())
        return ApiError(sendError, getObjectDisplayName(QStringLiteral("Association")), name, ApiError::Error,
                        ApiError::Open, QVariant::fromValue(answer));
    return ApiError();
}

// Closing needs the uid alone; no MAC address is sent.
ApiError ApiProject::closeWinAssociation(const QString &uid)
{
    QJsonObject body;
    body.insert(QStringLiteral("win_uid"), uid);
    return closeAssociation(QStringLiteral("api/anchor_assoc/close"), tr("Close Anchor Association"), body);
}

ApiError ApiProject::closeToAssociation(const QString &uid)
{
    QJsonObject body;
    body.insert(QStringLiteral("obj_uid"), uid);
    return closeAssociation(QStringLiteral("api/track_assoc/close"), tr("Close Trackable Association"), body);
}

// Differs from openAssociation in using PUT instead of POST and in reporting the action as Close.
ApiError ApiProject::closeAssociation(const QString &path, const QString &name, const QJsonObject &body)
{
    IError sendError;
    const QJsonDocument answer = awaitPutJson(path, Network::Project, QJsonDocument(body), &sendError);
    if (!sendError.getMessage().isEmpty())
        return ApiError(sendError, getObjectDisplayName(QStringLiteral("Association")), name, ApiError::Error,
                        ApiError::Close, QVariant::fromValue(answer));
    return ApiError();
}

// ---------------------------------------------------------------------------------------------
// TDOA settings

namespace {
// Whether an answer body holds a settings record in one of the forms the server uses.
bool holdsSettingsRecord(const QJsonDocument &answer)
{
    // Accepted are an object under "tdoa_settings", an array there whose first element is an
    // object, or an object under "values". So {"tdoa_settings":[{}]} counts as a record, while
    // {"tdoa_settings":[]} and {} do not.
    if (!answer.isObject())
        return false;
    const QJsonObject top = answer.object();
    const QJsonValue settings = top.value(QStringLiteral("tdoa_settings"));
    if (settings.isObject())
        return true;
    // Once "tdoa_settings" is an array, its first element decides and "values" is no longer looked
    // at.
    if (settings.isArray())
        return !settings.toArray().isEmpty() && settings.toArray().first().isObject();
    return top.value(QStringLiteral("values")).isObject();
}
}

// Reads the settings and, through absent, tells a server without settings from a read that failed.
// Default settings come back when the request fails, so a caller that cares must check the error.
// Both pointers may be null.
TDOASettings ApiProject::readTDOASettingsChecked(ApiError *error, bool *absent)
{
    const QString action = tr("Read TDOA settings");
    const QString object = getObjectDisplayName(QStringLiteral("TDOA parameters"));
    TDOASettings settings;
    IError sendError;
    const QByteArray body = awaitSendRequest(kTdoaSettingsPath, Network::Get, Network::Project, QByteArray(), &sendError);
    const QJsonDocument answer = QJsonDocument::fromJson(body);
    // Set before the early return below, so it is valid after a failed request too: a 404 gives
    // true, a status such as 500 gives false. A 404 also fills in the error, so a caller has to
    // look at absent before judging the error.
    if (absent)
        *absent = sendError.getStatusCode() == 404 || (sendError.getMessage().isEmpty() && !holdsSettingsRecord(answer));
    if (!sendError.getMessage().isEmpty()) {
        if (error)
            *error = ApiError(sendError, object, action, ApiError::Warning, ApiError::Read, QVariant::fromValue(answer));
        return settings;
    }
    // A body that is not an object holds no settings at all; reading it as the defaults
    // would pass a broken answer for a project without settings.
    if ((!answer.isObject() || !settings.parse(answer.object())) && error)
        *error = ApiError(tr("Parse error"), object, action, ApiError::Warning, ApiError::Read,
                          QVariant::fromValue(answer));
    return settings;
}

TDOASettings ApiProject::readTDOASettings(ApiError *error)
{
    return readTDOASettingsChecked(error, nullptr);
}

// Chooses between update and insert. Below LSB version 2 the server is asked first: existing
// settings lead to a PUT, absent ones to a POST, and a read that fails in another way, such as
// with status 500, returns without writing. From version 2 on the settings are posted without a
// preceding read.
ApiError ApiProject::writeTDOASettings(const TDOASettings &settings)
{
    const QString object = getObjectDisplayName(QStringLiteral("TDOA parameters"));
    const QString action = tr("Write TDOA settings");
    bool put = false;
    if (settings.getLSBVersion() < 2) {
        // An update needs settings on the server; an insert is only right when there are none.
        // Any other failed read is the write's failure: nothing is written.
        ApiError readError;
        bool absent = false;
        readTDOASettingsChecked(&readError, &absent);
        // The test for absent has to come first, because a 404 leaves a Warning in readError as
        // well and would otherwise block the first insert.
        if (!absent && readError.getLevel() >= ApiError::Warning)
            return ApiError(readError, object, action, ApiError::Warning, ApiError::Update, readError.getDoc());
        put = !absent;
    }
    Document *document = getDocument();
    // The project's uid comes from the document's request headers. An update names it in the path,
    // an insert carries it in the body as "project_uid".
    const QString project =
        document ? document->getHeaders().value(QStringLiteral("X-User-Project")).toString() : QString();
    IError sendError;
    QJsonDocument answer;
    if (put) {
        answer = awaitPutJson(kTdoaSettingsPath + encodeUid(project), Network::Project,
                              QJsonDocument(settings.collect(IConnector::SendType(1))), &sendError);
    } else {
        QJsonObject body = settings.collect(IConnector::SendType(2));
        body.insert(QStringLiteral("project_uid"), project);
        answer = awaitPostJson(kTdoaSettingsPath, Network::Project, QJsonDocument(body), &sendError);
    }
    // The reported kind follows the verb that was really sent, so a failed first write shows up as
    // an insert.
    if (!sendError.getMessage().isEmpty())
        return ApiError(sendError, object, action, ApiError::Warning, put ? ApiError::Update : ApiError::Insert,
                        QVariant::fromValue(answer));
    return ApiError();
}

// ---------------------------------------------------------------------------------------------
// IT diagram probe and neighbours

ApiError ApiProject::checkITDiagramItems()
{
    // Probes for the feature by asking for an item under a newly created uid; the answer's content
    // is ignored and the status is what counts. A 404 is read as a server without the feature, and
    // any other failure is reported as an ordinary Warning.
    const QString object = getObjectDisplayName(QStringLiteral("IT Diagram Item"));
    IError sendError;
    awaitGetJson(kItDiagramPath + createNewUID(), Network::Project, &sendError);
    if (sendError.getStatusCode() == 404) {
        const QString first = tr("The server does not support the IT infrastructure feature.");
        const QString second = tr("Please use the local file if you would like to save the changes.");
        QJsonObject doc;
        // The attached document carries both sentences, while the error's own message is cut down
        // to the first one. It has to be set after construction, since the constructor is given
        // the transport's error.
        doc.insert(QStringLiteral("message"), first + QLatin1Char(' ') + second);
        ApiError error(sendError, object, tr("Support"), ApiError::Warning, ApiError::Read,
                       QVariant::fromValue(QJsonDocument(doc)));
        error.insert(QStringLiteral("message"), first);
        return error;
    }
    if (!sendError.getMessage().isEmpty())
        return ApiError(sendError, object, tr("Support"), ApiError::Warning, ApiError::Read, QVariant(QString()));
    return ApiError();
}

QJsonDocument ApiProject::getNeighborsCollection(const QString &uid, ApiError *error)
{
    // An empty uid asks for the neighbours in the whole project. With the uid "a b" the path ends
    // in "?area_uid=a%20b".
    QString path = ApiNeighbors;
    if (!uid.isEmpty())
        path += QStringLiteral("?area_uid=") + encodeUid(uid);
    IError sendError;
    const QJsonDocument answer = awaitGetJson(path, Network::Project, &sendError);
    if (!sendError.getMessage().isEmpty() && error)
        *error = ApiError(sendError, tr("Neighbors"), tr("Read Neighbors"), ApiError::Error, ApiError::Read,
                          QVariant::fromValue(answer));
    return answer;
}

QJsonDocument ApiProject::getNeighborsData(const QStringList &list, ApiError *error)
{
    // Repeats the array parameter for each uid, so "a" and "b" give
    // "?anchor_uid[]=a&anchor_uid[]=b". The uids are encoded, because an ampersand inside one
    // would otherwise start a new parameter.
    QString path = ApiNeighbors + QLatin1Char('?');
    for (const QString &uid : list)
        path += QStringLiteral("anchor_uid[]=") + encodeUid(uid) + QLatin1Char('&');
    // Drops the last ampersand. With an empty list it drops the question mark instead, and the
    // request becomes the one for the whole collection.
    path.chop(1);
    IError sendError;
    const QJsonDocument answer = awaitGetJson(path, Network::Project, &sendError);
    // Both checks below do nothing but fill in the error, so without a place for it the answer is
    // returned as it is.
    if (!error)
        return answer;
    if (!sendError.getMessage().isEmpty())
        *error = ApiError(sendError, tr("Neighbors"), tr("Read Neighbors"), ApiError::Error, ApiError::Read,
                          QVariant::fromValue(answer));
    // The transport takes any 200 as success: a body without the list would read as a
    // part without neighbours.
    else if (!answer.object().value(QStringLiteral("anchors")).isArray())
        *error = ApiError(tr("Parse error"), tr("Neighbors"), tr("Read Neighbors"), ApiError::Error, ApiError::Read,
                          QVariant::fromValue(answer));
    return answer;
}

QJsonDocument ApiProject::getNeighborsData(const QString &uid, ApiError *error)
{
    return getNeighborsData(QStringList{uid}, error);
}

// The asynchronous counterpart of getNeighborsCollection without an area: it returns the request's
// number at once, and the answer is not checked here.
int ApiProject::requestNeighborsCollection()
{
    return requestApi(ApiNeighbors);
}
