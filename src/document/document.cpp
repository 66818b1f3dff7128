/*
 * Ties the project's models to its stored properties, its server replies and its live stream.
 * Edits and uid changes enter through updateObject and reindex, which pass them to the models
 * concerned. A stream's refused credentials go through onStreamAccessRefused and
 * repairStreamAccess, ending in renewed subscriptions or in endSession. Floor-plan images pass
 * through holdLiveData, which queues them while a job works on the items. One mutex guards the
 * properties, headers, neighbour records and session flags; it is not recursive, so methods here
 * release it before they call a getter that locks or emit a signal.
 */
#include "document/document.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/zonemodel.h"
#include "graphics/imagemanager.h"
#include "network/apibase.h"
#include "network/ierror.h"
#include "network/networkmanager.h"
#include "network/websocket.h"
#include "storage/itransfer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <QUrl>

// Counts the documents created in this run. The constructor increments before it reads, so the
// first document gets number 1; numbers are not given back when a document closes.
int Document::m_global_number = 0;

namespace {
// The first six name entries of the project's properties, the last two members of the neighbour
// JSON. KeyUrl and KeyUid also read the image reply, so changing either string affects more than
// one format.
const QString KeyUrl = QStringLiteral("url");
const QString KeyProjectToken = QStringLiteral("project_token");
const QString KeyFilePath = QStringLiteral("filepath");
const QString KeyFileName = QStringLiteral("filename");
const QString KeyAccessLogin = QStringLiteral("access_login");
const QString KeyAccessToken = QStringLiteral("access_token");
const QString KeyAnchors = QStringLiteral("anchors");
const QString KeyUid = QStringLiteral("uid");

// The image format of a floor-plan address: the last suffix of its path, upper case, with
// JPG read as JPEG. Queries and fragments are not part of the file name.
QString imageTypeOfUrl(const QString &url)
{
    // For "maps/floor.jpg?v=2" the path is "maps/floor.jpg", its suffix "jpg", and the result
    // "JPEG". When no path can be taken from the text, the whole text is treated as a file name;
    // without a suffix the result is empty.
    const QString path = QUrl(url).path();
    QString type = QFileInfo(path.isEmpty() ? url : path).suffix().toUpper();
    if (type == QLatin1String("JPG"))
        type = QStringLiteral("JPEG");
    return type;
}
}

Document::Document(QObject *parent)
    : QObject(parent)
{
    // The nodes model comes first because the TDOA and diagram models are given a pointer to it;
    // the place model must likewise exist before the coverage model is pointed at it.
    m_nodesModel = new NodesModel(this);
    m_placeModel = new PlaceModel(this);
    m_tdoaModel = new TDOAModel(this, m_nodesModel);
    m_zoneModel = new ZoneModel(this);
    m_coverageModel = new CoverageModel(this);
    m_coverageModel->setPlaceModel(m_placeModel);
    m_itDiagramModel = new ITDiagramModel(this, m_nodesModel);
    m_number = ++m_global_number;
    connect(m_placeModel, &PlaceModel::NotifyEvent, this, &Document::onNotifyPlaceEvent);
}

Document::~Document()
{
    // A stream still open when the project goes away would keep delivering into freed models.
    closeWebSocket();
}

// --- project properties --------------------------------------------------------------------

IProperties Document::getProperties() const
{
    QMutexLocker lock(&m_mutex);
    return m_properties;
}

void Document::setProperties(const IProperties &properties)
{
    {
        // The inner scope releases the lock before passCredentialsToStream, which locks again
        // through getProperties; holding it across that call would deadlock.
        QMutexLocker lock(&m_mutex);
        m_properties = properties;
    }
    passCredentialsToStream();
}

void Document::passCredentialsToStream()
{
    // The token refresh of a worker thread lands here too; the stream lives on the GUI thread.
    if (QThread::currentThread() != thread()) {
        // Nothing is captured but the document: the queued call reads the properties when it runs,
        // so after several quick changes the stream ends up with the latest credentials, not those
        // of the moment of queueing.
        QMetaObject::invokeMethod(this, [this]() { passCredentialsToStream(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_webSocket)
        return;
    const IProperties properties = getProperties();
    m_webSocket->setAccessLogin(properties.value(KeyAccessLogin).toString());
    m_webSocket->setAccessToken(properties.value(KeyAccessToken).toString());
}

QString Document::getProjectProperty(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_properties.value(key).toString();
}

// Unlike setProperties and dropAccessToken, this does not hand anything to the stream: an access
// login or token written here reaches an open stream only when passCredentialsToStream next runs.
void Document::setProjectProperty(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_properties.insert(key, value);
}

void Document::dropAccessToken(const QString &token)
{
    {
        // Comparing and removing happen under one lock, so a token stored by another thread cannot
        // slip in between and be removed in place of the one that was meant.
        QMutexLocker lock(&m_mutex);
        if (m_properties.value(KeyAccessToken).toString() != token)
            return;
        m_properties.remove(KeyAccessToken);
    }
    passCredentialsToStream();
}

QString Document::getProjectName() const
{
    return getProjectProperty(QStringLiteral("project"));
}

QString Document::getFilePath() const
{
    return getProjectProperty(KeyFilePath);
}

QString Document::getServerIP() const
{
    return getProjectProperty(KeyUrl);
}

QString Document::getProjectToken() const
{
    return getProjectProperty(KeyProjectToken);
}

void Document::setLogin(const QString &login)
{
    setProjectProperty(QStringLiteral("login"), login);
}

void Document::setProjectName(const QString &name)
{
    setProjectProperty(QStringLiteral("project"), name);
}

void Document::setCompanyName(const QString &name)
{
    setProjectProperty(QStringLiteral("company"), name);
}

bool Document::isConnected() const
{
    // Looks at the stored token alone. It says nothing about the stream, and stays true after
    // closeWebSocket or close, neither of which clears the token.
    return !getProjectToken().isEmpty();
}

void Document::setFilePath(const QString &path)
{
    const QFileInfo info(path);
    // The four entries are written under one lock, so another thread cannot read the new path
    // together with the old name or times. That is why setProjectProperty, which locks for each
    // entry, is not used here.
    QMutexLocker lock(&m_mutex);
    m_properties.insert(KeyFilePath, path);
    m_properties.insert(KeyFileName, info.baseName());
    m_properties.insert(QStringLiteral("created"), info.birthTime());
    m_properties.insert(QStringLiteral("updated"), info.lastModified());
}

void Document::setLoadFromServer()
{
    // Dropping the file entries also changes the title: getShortTitle then finds no path and falls
    // back to the server address. The flag changes under the same lock, and hasChanges uses it to
    // pick what to compare with.
    QMutexLocker lock(&m_mutex);
    m_properties.remove(KeyFileName);
    m_properties.remove(KeyFilePath);
    m_loadFromFile = false;
}

void Document::setLoadFromFile()
{
    QMutexLocker lock(&m_mutex);
    m_loadFromFile = true;
}

bool Document::isLoadFromFile() const
{
    QMutexLocker lock(&m_mutex);
    return m_loadFromFile;
}

// --- titles ----------------------------------------------------------------------------------

QString Document::getDefaultName() const
{
    return QCoreApplication::translate("QObject", "New Document (%1)").arg(m_number);
}

QString Document::getShortTitle() const
{
    // The first that is set wins: the file's name with its suffix, then the server address, then
    // the numbered default name. A server project saved to a file is therefore shown by its file
    // name.
    const QString path = getFilePath();
    if (!path.isEmpty())
        return QFileInfo(path).fileName();
    const QString url = getServerIP();
    if (!url.isEmpty())
        return url;
    return getDefaultName();
}

// --- headers ---------------------------------------------------------------------------------

QHash<QString, QVariant> Document::getHeaders() const
{
    QMutexLocker lock(&m_mutex);
    return m_headers;
}

void Document::setHeaders(const QHash<QString, QVariant> &headers)
{
    QMutexLocker lock(&m_mutex);
    m_headers = headers;
}

void Document::appendHeader(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_headers.insert(name, value);
}

void Document::removeHeader(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_headers.remove(name);
}

// --- changes ---------------------------------------------------------------------------------

bool Document::hasChanges() const
{
    // The flag starts out true, so a new document is compared with its file until
    // setLoadFromServer is called. Each chain stops at the first model that reports a change.
    if (isLoadFromFile()) {
        return m_nodesModel->hasFileChanges() || m_placeModel->hasFileChanges() || m_tdoaModel->hasFileChanges()
               || m_zoneModel->hasFileChanges() || m_coverageModel->hasFileChanges()
               || m_itDiagramModel->hasFileChanges();
    }
    return m_nodesModel->hasSyncChanges() || m_placeModel->hasSyncChanges() || m_tdoaModel->hasSyncChanges()
           || m_zoneModel->hasSyncChanges() || m_coverageModel->hasSyncChanges()
           || m_itDiagramModel->hasSyncChanges();
}

void Document::clearFileChanges()
{
    m_nodesModel->clearFileChanges();
    m_placeModel->clearFileChanges();
    m_tdoaModel->clearFileChanges();
    m_zoneModel->clearFileChanges();
    m_coverageModel->clearFileChanges();
    m_itDiagramModel->clearFileChanges();
}

// --- edits that other models follow ----------------------------------------------------------

void Document::updateObject(IProperties *item, const QString &key, const QVariant &oldValue,
                            const QVariant &newValue)
{
    // The concrete type decides which place-model update follows; an item of another type is
    // ignored. For an area the content is moved first, so the place model is told of the change
    // once the other models have shifted their items.
    if (!item)
        return;
    if (auto *plan = dynamic_cast<FloorPlan *>(item)) {
        m_placeModel->updateFloorPlan(plan);
    } else if (auto *area = dynamic_cast<SubLocation *>(item)) {
        moveContent(area, key, oldValue, newValue);
        m_placeModel->updateSubLocation(area);
    } else if (auto *site = dynamic_cast<Location *>(item)) {
        m_placeModel->updateLocation(site);
    }
}

void Document::moveContent(SubLocation *area, const QString &key, const QVariant &oldValue,
                           const QVariant &newValue)
{
    // Without the "move_content" property the area counts as switched off, and its content keeps
    // its coordinates.
    if (!area || !area->value(QStringLiteral("move_content"), false).toBool())
        return;
    const int oldMm = oldValue.toInt();
    const int newMm = newValue.toInt();
    if (oldMm == newMm)
        return;
    if (key != QLatin1String("offset_x") && key != QLatin1String("offset_y") && key != QLatin1String("offset_z"))
        return;
    // The models get the difference, not the new offset. Changing offset_x from 1000 to 1500
    // shifts the content by +500 along that axis, and changing it back shifts it by -500. Calling
    // this twice for one edit would therefore move the content twice.
    const int deltaMm = newMm - oldMm;
    Log::log(LogDebug, QStringLiteral("Move content for %1: %2 to %3 mm").arg(area->getName(), key).arg(deltaMm),
             QStringLiteral("moveContent"), __LINE__);
    const QString areaUid = area->getUID();
    m_nodesModel->moveContent(areaUid, key, deltaMm);
    m_zoneModel->moveContent(areaUid, key, deltaMm);
    m_coverageModel->moveContent(areaUid, key, deltaMm);
    m_itDiagramModel->moveContent(areaUid, key, deltaMm);
}

void Document::reindex(Location *site, const QString &oldUid)
{
    m_placeModel->reindex(site, oldUid);
}

// Area uids are referred to from several models, so each of these has to be told; one left out
// would keep pointing at the former uid. A new model whose items name their area belongs in this
// list, and in moveContent too if those items have positions.
void Document::reindex(SubLocation *area, const QString &oldUid)
{
    m_placeModel->reindex(area, oldUid);
    m_zoneModel->reindex(area, oldUid);
    m_nodesModel->reindex(area, oldUid);
    m_coverageModel->reindex(area, oldUid);
    m_itDiagramModel->reindex(area, oldUid);
}

void Document::reindex(Anchor *anchor, const QString &oldUid)
{
    // An anchor's uid is also used by the TDOA and diagram models, while a radio node's change
    // below goes to the nodes model alone.
    m_nodesModel->reindex(anchor, oldUid);
    m_tdoaModel->reindex(anchor, oldUid);
    m_itDiagramModel->reindex(anchor, oldUid);
}

void Document::reindex(DataNode *node, const QString &oldUid)
{
    m_nodesModel->reindex(node, oldUid);
}

void Document::reindex(TDOASchedule *schedule, const QString &oldUid)
{
    m_tdoaModel->reindex(schedule, oldUid);
}

void Document::reindex(ITDiagramItem *item, const QString &oldUid)
{
    m_itDiagramModel->reindex(item, oldUid);
}

// --- current object --------------------------------------------------------------------------

void Document::clearNodeSelections()
{
    m_nodesModel->setSelectedAnchors(this, {});
    m_nodesModel->setSelectedTrackables(this, {});
}

// Keeps the current object in step with the place model. The member is set before the signal goes
// out, so a receiver that calls getCurrentObject already sees the new value.
void Document::onNotifyPlaceEvent(eNotify code, IProperties *item)
{
    switch (code) {
    case Select:
        clearNodeSelections();
        m_currentObject = item;
        emit NotifyCurrentObject(item);
        break;
    case Remove:
        // Removing some other item leaves the current object and the node selections alone. For
        // the current one the pointer is dropped here, since it must not be used once the item is
        // gone.
        if (item && item == m_currentObject) {
            clearNodeSelections();
            m_currentObject = nullptr;
            emit NotifyCurrentObject(nullptr);
        }
        break;
    case Update:
        if (item && item == m_currentObject)
            emit NotifyCurrentObject(item);
        break;
    case Refresh:
        m_currentObject = nullptr;
        emit NotifyCurrentObject(nullptr);
        break;
    default:
        break;
    }
}

// --- server link -----------------------------------------------------------------------------

void Document::open()
{
    NetworkManager *manager = NetworkManager::GetInstance();
    // Unique connections let open be called again without each reply being handled twice. close
    // undoes exactly these two.
    connect(manager, &NetworkManager::RequestReplyNodes, this, &Document::onRequestReplyNodes, Qt::UniqueConnection);
    connect(manager, &NetworkManager::RequestReplyImage, this, &Document::onRequestReplyImage, Qt::UniqueConnection);
    const QString token = getProjectToken();
    m_placeModel->loadStates(token);
    m_placeModel->loadCurrentPlace(token);
}

void Document::close()
{
    NetworkManager *manager = NetworkManager::GetInstance();
    disconnect(manager, &NetworkManager::RequestReplyNodes, this, &Document::onRequestReplyNodes);
    disconnect(manager, &NetworkManager::RequestReplyImage, this, &Document::onRequestReplyImage);
    const QString token = getProjectToken();
    // States and current place are saved before clear empties the model, under the same token that
    // open uses to load them again.
    m_placeModel->saveStates(token);
    m_placeModel->saveCurrentPlace(token);
    m_placeModel->clear();
    // Locked only now, because getProjectToken above takes the same lock.
    QMutexLocker lock(&m_mutex);
    m_neighbors.clear();
}

void Document::onRequestReplyNodes(const IProperties &reply)
{
    // A reply with an error, or one whose result is not a JSON object, is dropped and the nodes
    // stay as they are.
    const IError error(reply.value(QStringLiteral("error")).toHash());
    if (!error.getMessage().isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(reply.value(QStringLiteral("result")).toByteArray());
    if (document.isObject())
        m_nodesModel->onReceiveNodes(document.object());
}

void Document::onRequestReplyImage(const IProperties &reply)
{
    // The plan's image is written into the plan, which a job may be reading.
    if (holdLiveData([this, reply] { onRequestReplyImage(reply); }))
        return;
    const QString uid = reply.value(QStringLiteral("parameters")).toHash().value(KeyUid).toString();
    FloorPlan *plan = m_placeModel->findFloorPlanByUID(uid);
    if (!plan)
        return;
    const QString url = reply.value(KeyUrl).toString();
    const IError error(reply.value(QStringLiteral("error")).toHash());
    const QByteArray bytes = reply.value(QStringLiteral("result")).toByteArray();
    // A failed download must not wipe an image the plan already has.
    if (!error.getMessage().isEmpty() || bytes.isEmpty()) {
        Log::log(LogWarning,
                 tr("Floor plan image %1 not received: %2")
                     .arg(url, error.getMessage().isEmpty() ? tr("empty reply") : error.getMessage()),
                 QStringLiteral("onRequestReplyImage"), __LINE__);
        return;
    }
    const QString type = imageTypeOfUrl(url);
    plan->setImageData(bytes);
    plan->setDataType(type);
    ImageManager::getInstance()->onDataReceived(uid, bytes, type, QSize(0, 0));
    emit m_placeModel->NotifyEvent(Update, plan);
}

WebSocket *Document::openWebSocket()
{
    const IProperties properties = getProperties();
    if (properties.value(KeyUrl).toString().isEmpty() || properties.value(KeyProjectToken).toString().isEmpty())
        return nullptr;
    if (!m_webSocket)
        m_webSocket = new WebSocket();
    {
        // From here endSession takes effect. The scope frees the lock before the socket is set up,
        // so slots and getters that lock can run during the calls below.
        QMutexLocker lock(&m_mutex);
        m_sessionLive = true;
    }
    WebSocket *socket = m_webSocket;
    socket->appendSubscriber(QStringLiteral("param_p"));
    socket->appendSubscriber(QStringLiteral("pos"));
    socket->appendSubscriber(QStringLiteral("notify"));
    // Unique connections: a second call must not deliver every message twice. The nodes model
    // sees a notification before the document passes it on.
    connect(socket, &WebSocket::ReceiveParam, m_nodesModel, &NodesModel::onReceiveParam, Qt::UniqueConnection);
    connect(socket, &WebSocket::ReceivePos, m_nodesModel, &NodesModel::onReceivePos, Qt::UniqueConnection);
    connect(socket, &WebSocket::ReceiveNotify, m_nodesModel, &NodesModel::onReceiveNotify, Qt::UniqueConnection);
    connect(socket, &WebSocket::ReceiveNotify, this, &Document::onReceiveNotify, Qt::UniqueConnection);
    connect(socket, &WebSocket::AccessRefused, this, &Document::onStreamAccessRefused, Qt::UniqueConnection);
    // Opened last, with subscriptions and connections already in place, so that messages arriving
    // early have their receivers.
    socket->open(properties);
    emit WebSoketOpened(socket);
    return socket;
}

WebSocket *Document::getWebSocket() const
{
    return m_webSocket.data();
}

void Document::closeWebSocket()
{
    if (!m_webSocket)
        return;
    {
        // Both flags are reset, so an ending reported late by a worker is ignored, and the next
        // stream does not start out as ended.
        QMutexLocker lock(&m_mutex);
        m_sessionLive = false;
        m_sessionEnded = false;
    }
    // The member is cleared before the socket closes: whatever runs during close or WebSoketClosed
    // finds no stream, and a nested closeWebSocket returns at once. The socket itself stays valid
    // for receivers of the signal, since deleteLater only destroys it once control is back in the
    // event loop.
    WebSocket *socket = m_webSocket;
    m_webSocket = nullptr;
    socket->close();
    emit WebSoketClosed(socket);
    disconnect(socket, nullptr, m_nodesModel, nullptr);
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
}

// --- server session --------------------------------------------------------------------------

bool Document::isSessionEnded() const
{
    QMutexLocker lock(&m_mutex);
    return m_sessionEnded;
}

void Document::endSession(const QString &why)
{
    // The reason quotes the refused request, which may carry what the user typed into it.
    const QString reason = ApiBase::maskSecrets(why);
    {
        // Test and set share one lock, so of two threads reporting the same ending only one goes
        // on to log and signal it. The lock is freed before getProjectName, which locks again.
        QMutexLocker lock(&m_mutex);
        // Only the session of an open stream ends: a project being downloaded or uploaded, or
        // one kept in a file, has none the user could lose.
        if (m_sessionEnded || !m_sessionLive)
            return;
        m_sessionEnded = true;
    }
    Log::log(LogWarning, tr("The server ended the session of project \"%1\": %2").arg(getProjectName(), reason),
             QStringLiteral("endSession"), __LINE__);
    // Receivers on the document's thread hear of it there, also when a worker ended it.
    QMetaObject::invokeMethod(this, [this, reason]() { emit SessionEnded(reason); }, Qt::AutoConnection);
}

void Document::resumeSession()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_sessionEnded)
            return;
        m_sessionEnded = false;
    }
    // Forgets the token of the last repair, so that the stream may have one refresh again after
    // the new log-in.
    m_streamRepairToken.clear();
    Log::log(LogMessage, tr("The session of project \"%1\" is open again").arg(getProjectName()),
             QStringLiteral("resumeSession"), __LINE__);
    // The stream's subscriptions were refused with the old credentials.
    if (m_webSocket)
        m_webSocket->renewSubscriptions();
    emit SessionResumed();
}

// A refusal has three outcomes: ask again if the stored token is no longer the refused one, end
// the session if there is no token or the last refresh gave this very one, otherwise refresh once.
// Refusals that arrive while a refresh is pending are ignored, so several refused subscriptions
// cause a single refresh.
void Document::onStreamAccessRefused(const QString &message)
{
    if (isSessionEnded() || m_streamRepairing)
        return;
    const QString token = getProperties().value(KeyAccessToken).toString();
    const QString refused = m_webSocket ? m_webSocket->refusedToken() : QString();
    // Refused with credentials a log-in has replaced since: the stream asks again with the
    // new ones. A refresh now would renew the log-in's token, not the refused one.
    if (!token.isEmpty() && !refused.isEmpty() && refused != token) {
        if (m_webSocket)
            m_webSocket->renewSubscriptions();
        return;
    }
    if (token.isEmpty() || token == m_streamRepairToken) {
        endSession(tr("the stream refused its credentials (%1)").arg(message));
        return;
    }
    // Out of the stream's signal: the refresh waits for its answer.
    m_streamRepairing = true;
    QTimer::singleShot(0, this, [this, message]() { repairStreamAccess(message); });
}

void Document::repairStreamAccess(const QString &message)
{
    const QPointer<Document> self(this);
    // Remembered to tell a new log-in from a failed refresh. If token A was stored here and B is
    // stored after the failure, the user has logged in and B is tried; if A is still there, the
    // session ends.
    const QString repairing = getProperties().value(KeyAccessToken).toString();
    ApiBase api(this);
    const IError refreshed = api.renewAccessToken();
    // The document may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self)
        return;
    m_streamRepairing = false;
    // The user logged in again while the refresh was out: the stream asks with the new
    // credentials, whatever became of the old ones.
    const QString token = getProperties().value(KeyAccessToken).toString();
    if (!refreshed.getMessage().isEmpty() && !token.isEmpty() && token != repairing) {
        if (m_webSocket)
            m_webSocket->renewSubscriptions();
        return;
    }
    if (!refreshed.getMessage().isEmpty()) {
        endSession(tr("the stream refused its credentials (%1), and the token refresh failed: %2")
                       .arg(message, refreshed.getMessage()));
        return;
    }
    // If the stream refuses this token as well, onStreamAccessRefused ends the session rather than
    // refreshing again, which would otherwise go round in circles.
    m_streamRepairToken = getProperties().value(KeyAccessToken).toString();
    if (m_webSocket)
        m_webSocket->renewSubscriptions();
}

// --- stream notifications ---------------------------------------------------------------------

void Document::onReceiveNotify(const QJsonObject &message)
{
    emit ReceiveNotify(message);
    const QJsonObject data =
        message.value(QStringLiteral("params")).toObject().value(QStringLiteral("data")).toObject();
    if (data.value(QStringLiteral("object")).toString() == QLatin1String("UPDATE_TOKEN")) {
        // Which credential such a token renews is not settled by the server; it is noted only.
        const QString token = data.value(QStringLiteral("token")).toString();
        // Only the length is logged, so the token itself does not end up in the log.
        Log::log(LogDebug, QStringLiteral("Stream announced a new token (%1 characters)").arg(token.size()),
                 QStringLiteral("onReceiveNotify"), __LINE__);
    }
}

// --- live data -------------------------------------------------------------------------------

bool Document::holdLiveData(const std::function<void()> &work)
{
    // The held work itself, written now at the job's steady point.
    if (m_applyingHeldLiveData)
        return false;
    // A non-empty queue holds new work back even when the job has just finished; written directly,
    // it would overtake older data still waiting.
    if (m_heldLiveData.isEmpty() && !ITransfer::isChangingDocument(this))
        return false;
    m_heldLiveData.append(work);
    // Only the first entry asks for a steady point, since applyHeldLiveData empties the whole
    // queue in one go. The guarded pointer covers a document destroyed before that point comes.
    if (m_heldLiveData.size() == 1) {
        const QPointer<Document> self(this);
        ITransfer::runWhenSteady(this, [self] {
            if (self)
                self->applyHeldLiveData();
        });
    }
    return true;
}

void Document::applyHeldLiveData()
{
    // While this is set, holdLiveData lets writes through. Without it, held work that asks again,
    // as onRequestReplyImage does, would be put back in the queue instead of being written.
    m_applyingHeldLiveData = true;
    while (!m_heldLiveData.isEmpty()) {
        const std::function<void()> work = m_heldLiveData.takeFirst();
        work();
    }
    m_applyingHeldLiveData = false;
}

// --- neighbour store -------------------------------------------------------------------------

QJsonDocument Document::getNeighbors() const
{
    // The records come from a hash, so their order in the array is not fixed and callers should
    // find them by uid.
    QJsonArray anchors;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_neighbors.cbegin(); it != m_neighbors.cend(); ++it)
            anchors.append(it.value());
    }
    QJsonObject root;
    root.insert(KeyAnchors, anchors);
    return QJsonDocument(root);
}

// The caller must hold the mutex. Entries without a uid, or that are not objects, are skipped; a
// record whose uid is already stored replaces the former one whole, without merging fields.
void Document::addNeighborsLocked(const QJsonDocument &document)
{
    const QJsonArray anchors = document.object().value(KeyAnchors).toArray();
    for (const QJsonValue &value : anchors) {
        const QJsonObject anchor = value.toObject();
        const QString uid = anchor.value(KeyUid).toString();
        if (!uid.isEmpty())
            m_neighbors.insert(uid, anchor);
    }
}

void Document::addNeighbors(const QJsonDocument &document)
{
    QMutexLocker lock(&m_mutex);
    addNeighborsLocked(document);
}

void Document::setNeighbors(const QJsonDocument &document)
{
    // Clearing and filling share one lock, so a reader on another thread sees the old records or
    // the new ones, not an empty store in between. A document without an "anchors" array leaves
    // the store empty.
    QMutexLocker lock(&m_mutex);
    m_neighbors.clear();
    addNeighborsLocked(document);
}
