#include "document/document.h"

#include "common/log.h"
#include "document/floorplan.h"
#include "document/placemodel.h"
#include "graphics/imagemanager.h"
#include "network/ierror.h"
#include "network/networkmanager.h"
#include "network/websocket.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <QUrl>

int Document::m_global_number = 0;

namespace {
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
    m_placeModel = new PlaceModel(this);
    m_number = ++m_global_number;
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
        QMutexLocker lock(&m_mutex);
        m_properties = properties;
    }
    passCredentialsToStream();
}

void Document::passCredentialsToStream()
{
    // The token refresh of a worker thread lands here too; the stream lives on the GUI thread.
    if (QThread::currentThread() != thread()) {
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

void Document::setProjectProperty(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_properties.insert(key, value);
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
    return !getProjectToken().isEmpty();
}

void Document::setFilePath(const QString &path)
{
    const QFileInfo info(path);
    QMutexLocker lock(&m_mutex);
    m_properties.insert(KeyFilePath, path);
    m_properties.insert(KeyFileName, info.baseName());
    m_properties.insert(QStringLiteral("created"), info.birthTime());
    m_properties.insert(QStringLiteral("updated"), info.lastModified());
}

void Document::setLoadFromServer()
{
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

// --- server link -----------------------------------------------------------------------------

void Document::open()
{
    NetworkManager *manager = NetworkManager::GetInstance();
    connect(manager, &NetworkManager::RequestReplyImage, this, &Document::onRequestReplyImage, Qt::UniqueConnection);
    const QString token = getProjectToken();
    m_placeModel->loadStates(token);
    m_placeModel->loadCurrentPlace(token);
}

void Document::close()
{
    NetworkManager *manager = NetworkManager::GetInstance();
    disconnect(manager, &NetworkManager::RequestReplyImage, this, &Document::onRequestReplyImage);
    const QString token = getProjectToken();
    m_placeModel->saveStates(token);
    m_placeModel->saveCurrentPlace(token);
    m_placeModel->clear();
    QMutexLocker lock(&m_mutex);
    m_neighbors.clear();
}

void Document::onRequestReplyImage(const IProperties &reply)
{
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
    WebSocket *socket = m_webSocket;
    socket->appendSubscriber(QStringLiteral("param_p"));
    socket->appendSubscriber(QStringLiteral("pos"));
    socket->appendSubscriber(QStringLiteral("notify"));
    // Unique connection: a second call must not deliver every message twice.
    connect(socket, &WebSocket::ReceiveNotify, this, &Document::onReceiveNotify, Qt::UniqueConnection);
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
    WebSocket *socket = m_webSocket;
    m_webSocket = nullptr;
    socket->close();
    emit WebSoketClosed(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
}

void Document::onReceiveNotify(QJsonObject message)
{
    emit ReceiveNotify(message);
    const QJsonObject data =
        message.value(QStringLiteral("params")).toObject().value(QStringLiteral("data")).toObject();
    if (data.value(QStringLiteral("object")).toString() == QLatin1String("UPDATE_TOKEN")) {
        // Which credential such a token renews is not settled by the server; it is noted only.
        const QString token = data.value(QStringLiteral("token")).toString();
        Log::log(LogDebug, QStringLiteral("Stream announced a new token (%1 characters)").arg(token.size()),
                 QStringLiteral("onReceiveNotify"), __LINE__);
    }
}

// --- neighbour store -------------------------------------------------------------------------

QJsonDocument Document::getNeighbors() const
{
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
    QMutexLocker lock(&m_mutex);
    m_neighbors.clear();
    addNeighborsLocked(document);
}
