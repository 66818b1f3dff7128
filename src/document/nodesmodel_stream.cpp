// The nodes model: what the live stream and the parameter loader report about the nodes.
// While a job works on the project's items on its own thread, these reports wait for it
// (Document::holdLiveData).
#include "document/nodesmodel.h"

#include "common/clock.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/trackableobject.h"
#include "network/apiparameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <functional>

namespace {
const QLatin1String kParamsKey("params");
const QLatin1String kDataKey("data");
const QLatin1String kMacKey("mac");
const QLatin1String kPlistKey("plist");
const QLatin1String kActionKey("action");
const QLatin1String kObjectKey("object");

// The "data" object of a stream notification: {"params": {"data": {...}}}.
QJsonObject notificationData(const QJsonObject &message)
{
    return message.value(kParamsKey).toObject().value(kDataKey).toObject();
}

QString indentedJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Whether the document holds the live write back for a job that works on its items on a
// thread of its own (Document::holdLiveData); the model is the document's child.
bool heldForJob(QObject *parent, const std::function<void()> &work)
{
    auto *document = qobject_cast<Document *>(parent);
    return document && document->holdLiveData(work);
}
}

const QStringList &NodesModel::announceParameters()
{
    static const QStringList names{QStringLiteral("fw_str"), QStringLiteral("hw_info"), QStringLiteral("sf"),
                                   QStringLiteral("nwk_cfg"), QStringLiteral("sync_slot")};
    return names;
}

void NodesModel::requestAnnounceParameters(const QString &mac)
{
    // The node answers later on the stream ("param_p"); nobody waits for the POST.
    ApiParameters client(qobject_cast<Document *>(parent()));
    client.asyncRequestParameters(mac, announceParameters());
}

void NodesModel::handleNeighborsParam(DataNode *node, const QString &key, const QVariant &value)
{
    if (key != QLatin1String("nbrs") || !node || !m_mainNeighbor || !node->parent() || !value.isValid())
        return;
    if (node == m_mainNeighbor)
        updateNeighborsTx(node, value);
    else
        updateNeighborsRx(node, value);
}

bool NodesModel::applyParameter(DataNode *node, const QString &key, const QJsonValue &value)
{
    NodeParameters *parameters = node->getParameters();
    const auto stored = parameters->find(key);
    bool changed = true;
    if (stored == parameters->end()) {
        parameters->insert(key, QVariant::fromValue(value));
    } else if (stored.value().userType() == QMetaType::QJsonValue) {
        // The form live values are stored in: compared and replaced in place, without a
        // copy to compare with and a new variant for every report.
        changed = *static_cast<const QJsonValue *>(stored.value().constData()) != value;
        if (changed)
            stored.value().setValue(value);
    } else {
        changed = NodeParameters::jsonValue(stored.value()) != value;
        if (changed)
            stored.value() = QVariant::fromValue(value);
    }
    // Only neighbour lists feed the radio links; converting every value to a variant for
    // the hook would cost an allocation per parameter (objects become whole maps). A list
    // that did not change still goes to the links: the main node may have changed since it
    // was stored, and with it the links drawn from the list.
    if (key == QLatin1String("nbrs"))
        handleNeighborsParam(node, key, value.toVariant());
    if (!changed)
        emit ParameterReceived(node, key, value, false);
    return changed;
}

DataNode *NodesModel::heardNode(const QJsonObject &data)
{
    if (data.isEmpty())
        return nullptr;
    DataNode *node = findNodeByMac(data.value(kMacKey).toString());
    if (node)
        node->setLastHeard(Clock::currentDateTimeCoarse());
    return node;
}

void NodesModel::onReceiveParam(const QJsonObject &message)
{
    if (heldForJob(parent(), [this, message] { onReceiveParam(message); }))
        return;
    const QJsonObject data = notificationData(message);
    DataNode *node = heardNode(data);
    if (!node)
        return;
    const QJsonObject plist = data.value(kPlistKey).toObject();
    for (auto it = plist.constBegin(); it != plist.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (!applyParameter(node, key, value))
            continue;
        if (key == QLatin1String("usb")) {
            const QString power = value.toObject().value(QLatin1String("pwr")).toString();
            if (node->setCharging(power))
                emit NotifyNodeEvent(Update, node);
        }
        emit ParameterReceived(node, key, value, true);
    }
}

void NodesModel::onLoaderHandleByMac(const QString &mac, const QString &key, const QJsonValue &value, bool)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, mac, key, value]() { onLoaderHandleByMac(mac, key, value, false); },
            Qt::QueuedConnection);
        return;
    }
    if (heldForJob(parent(), [this, mac, key, value] { onLoaderHandleByMac(mac, key, value, false); }))
        return;
    if (DataNode *node = findNodeByMac(mac))
        onLoaderHandleByNode(node, key, value, false);
}

void NodesModel::onLoaderHandleByNode(DataNode *node, const QString &key, const QJsonValue &value, bool)
{
    if (QThread::currentThread() != thread()) {
        // The node may be gone by the time the value is applied: it must still be registered.
        QMetaObject::invokeMethod(
            this,
            [this, node, key, value]() {
                if (m_nodes.getAllNodes().contains(node))
                    onLoaderHandleByNode(node, key, value, false);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!node)
        return;
    // Held, the node may be gone by the time the value is written: it must still be registered.
    if (heldForJob(parent(), [this, node, key, value] {
            if (m_nodes.getAllNodes().contains(node))
                onLoaderHandleByNode(node, key, value, false);
        }))
        return;
    if (applyParameter(node, key, value))
        emit ParameterReceived(node, key, value, true);
}

void NodesModel::onReceivePos(const QJsonObject &message)
{
    if (heldForJob(parent(), [this, message] { onReceivePos(message); }))
        return;
    const QJsonObject data = notificationData(message);
    DataNode *node = heardNode(data);
    if (!node)
        return;
    if (auto *trackable = dynamic_cast<TrackableObject *>(node->parent())) {
        trackable->setPosition(data);
        emit PositionChanged(trackable);
    }
}

void NodesModel::onReceiveNotify(const QJsonObject &message)
{
    if (heldForJob(parent(), [this, message] { onReceiveNotify(message); }))
        return;
    const QJsonObject data = notificationData(message);
    if (data.isEmpty())
        return;
    const QString action = data.value(kActionKey).toString();
    if (action == QLatin1String("HB")) {
        updateHB(data);
    } else if (action == QLatin1String("NA")) {
        const quint64 ts = data.value(QLatin1String("ts")).toVariant().toULongLong();
        const QString mac = data.value(kMacKey).toString();
        DataNode *node = findNodeByMac(mac);
        if (!node)
            return;
        // A restarted node reports when it came up; 0 means it does not know.
        node->setAnnounceTs(ts);
        Log::log(LogMessage, QStringLiteral("Receive Announce: ") + mac, QStringLiteral("onReceiveNotify"),
                 __LINE__);
        requestAnnounceParameters(node->getMac());
    } else if (action == QLatin1String("created")) {
        if (data.value(kObjectKey).toString() != QLatin1String("NODE"))
            return;
        const QJsonObject plist = data.value(kPlistKey).toObject();
        auto *node = new DataNode();
        // A node without a MAC address cannot be told apart from any other: not a node.
        if (!node->parse(plist) || node->getMac().isEmpty()) {
            delete node;
            Log::log(LogError, QStringLiteral("Node parse error:\n") + indentedJson(plist),
                     QStringLiteral("onReceiveNotify"), __LINE__);
            return;
        }
        if (findNodeByMac(node->getMac())) {
            delete node;
            return;
        }
        m_nodes.append(node);
        emit NotifyNodeEvent(Insert, node);
        requestAnnounceParameters(node->getMac());
        Log::log(LogMessage, QStringLiteral("NOTIFY (insert new node):\n") + indentedJson(plist),
                 QStringLiteral("onReceiveNotify"), __LINE__);
    } else if (action == QLatin1String("updated")) {
        const QString object = data.value(kObjectKey).toString();
        const QJsonObject plist = data.value(kPlistKey).toObject();
        const QString uid = plist.value(QLatin1String("uid")).toString();
        const QJsonValue summary = plist.value(QLatin1String("node"));
        if (object == QLatin1String("TRACKABLE_OBJECT")) {
            if (TrackableObject *trackable = findTrackByUID(uid))
                trackable->setNodeObject(summary);
        } else if (object == QLatin1String("WIN_ANCHOR")) {
            Anchor *anchor = findAnchorByUID(uid);
            if (!anchor || !anchor->setNodeObject(summary))
                return;
            if (DataNode *node = m_nodes.getAssociation(anchor))
                requestAnnounceParameters(node->getMac());
        }
    }
}

void NodesModel::onReceiveNodes(QJsonObject reply)
{
    if (heldForJob(parent(), [this, reply] { onReceiveNodes(reply); }))
        return;
    const QJsonArray list = reply.value(QLatin1String("nodes")).toArray();
    if (list.isEmpty())
        return;
    // Of two elements with the same uid the later one counts.
    QHash<QString, DataNode *> parsed;
    QStringList order;
    for (const QJsonValue &element : list) {
        auto *node = new DataNode();
        if (!node->parse(element.toObject()) || node->getMac().isEmpty()) {
            delete node;
            continue;
        }
        const QString uid = node->getUID();
        if (DataNode *earlier = parsed.value(uid)) {
            delete earlier;
            order.removeAll(uid);
        }
        parsed.insert(uid, node);
        order.append(uid);
    }

    const QList<DataNode *> registered = m_nodes.getAllNodes();
    for (DataNode *known : registered) {
        DataNode *copy = parsed.take(known->getUID());
        if (!copy)
            continue;
        known->update(copy);
        delete copy;
        // The server's copy may carry another node id.
        noteNodeId(known);
    }

    for (const QString &uid : qAsConst(order)) {
        DataNode *node = parsed.take(uid);
        if (!node)
            continue;
        // One object per device: a MAC that another node already carries is not registered twice.
        if (DataNode *other = findNodeByMac(node->getMac())) {
            Log::log(LogWarning,
                     tr("Node %1 (%2) skipped: its MAC address belongs to node %3")
                         .arg(node->getMac(), uid, other->getUID()),
                     QStringLiteral("onReceiveNodes"), __LINE__);
            delete node;
            continue;
        }
        insertNode(node, false);
    }
}
