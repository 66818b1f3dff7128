// The automatic update process: a node's OTA state read from its snapshot, page counts, the
// firmware test, and the commands and requests sent to nodes.
#include "ota/otaautoprocess.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "network/apiparameters.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

// Compares what nodes report with the keys of the current component, and sends the commands that
// change it. A node's target is its "ota_fw" parameter and its progress is "ota_s"; most decisions
// need both, because either may still belong to another image. Commands write these parameters or
// post a message and wait for the server, not for the node, whose answer shows up later in its
// snapshot. The single-node commands need an open client and pass their outcome to checkRefusal,
// which can change the action; the list forms test the action around each node and stop on it.
const QString kNoImage = QStringLiteral("00000000");
// These two addresses are both written by sendState and recognised by stateOf, so the two sides
// must keep the same text.
const QString kPassiveAddr = QStringLiteral("FFFF");
const QString kGatewayAddr = QStringLiteral("0000");
constexpr int kNeighborSlice = 20;

// A JSON value read as text the way a stored variant converts.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Numbers become their text; a missing or null value becomes an empty one, which the callers
    // take as absent.
    return value.toVariant().toString();
}

int intOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInt();
    // Covers numbers sent as text: "12" gives 12. Text that is no number, and a missing value,
    // give 0.
    return value.toVariant().toInt();
}

// A reported value against one of the component's: a missing value equals no present one.
bool equalValues(const QJsonValue &reported, const QVariant &expected)
{
    const bool reportedMissing = reported.isUndefined() || reported.isNull();
    // Two missing values are equal; one missing value against a present one is not.
    if (reportedMissing || !expected.isValid())
        return reportedMissing && !expected.isValid();
    // Compared as text, so a reported "7" matches a component value stored as the number 7.
    if (reported.isString())
        return reported.toString() == expected.toString();
    return reported.toVariant() == expected;
}

} // namespace

// Tests in a fixed order: no target at all, then a target for another image, then the source
// address. The absent target must be ruled out first, or an idle node would be taken for one
// holding other firmware.
int OTAAutoProcess::stateOf(const Snapshot &node) const
{
    const QJsonObject ota = node.otaFw.toObject();
    if (ota.isEmpty())
        return OTA::Idle;
    // A target as sendCancelCommand writes it, with a git and no crc, is Idle from here on.
    if (textOf(ota.value(QLatin1String("crc"))).isEmpty())
        return OTA::Idle;
    const QString git = textOf(ota.value(QLatin1String("git")));
    if (git.isEmpty() || git == kNoImage)
        return OTA::Idle;
    const int size = intOf(ota.value(QLatin1String("size")));
    // All three must match, with case counting. The keys change with the component, so a target
    // left from the previous component turns into OtherFirmware when the next one is set.
    if (textOf(ota.value(QLatin1String("crc"))) != m_keys.crcText || git != m_keys.gitText || size != m_keys.size)
        return OTA::OtherFirmware;
    const QString addr = textOf(ota.value(QLatin1String("addr")));
    // A target without an address counts as passive. Any address other than the two constants is
    // taken as a neighbour's.
    if (addr.isEmpty() || addr == kPassiveAddr)
        return OTA::Passive;
    if (addr == kGatewayAddr)
        return OTA::FromGateway;
    return OTA::FromNeighbor;
}

// Needs three things at once: a status for the current image, a target for it, and a complete page
// count. A status alone may outlast its target, since a cancel rewrites "ota_fw" and leaves
// "ota_s" as it is.
bool OTAAutoProcess::isFull(const Snapshot &node) const
{
    const QJsonObject st = node.otaS.toObject();
    if (st.isEmpty())
        return false;
    if (!equalValues(st.value(QLatin1String("crc")), m_keys.crc)
        || !equalValues(st.value(QLatin1String("git")), m_keys.git))
        return false;
    // Relies on the numeric order of the states: those that hold the component's image must not
    // rank below HoldsImageState.
    if (stateOf(node) < OTA::HoldsImageState)
        return false;
    const int received = intOf(st.value(QLatin1String("p_r")));
    // The test against 0 keeps a status without page counts from passing as 0 of 0; 120 of 120 is
    // full, 119 of 120 is not.
    return received > 0 && received == intOf(st.value(QLatin1String("p_t")));
}

// Looks at what the node reports as running, not at its OTA target, and ignores case, unlike
// stateOf.
bool OTAAutoProcess::hasFirmware(const Snapshot &node) const
{
    const QString git = m_keys.gitText.toUpper();
    const QString crc = m_keys.crcText.toUpper();
    // Only a component for chip 0 may match through "hw_info", and there by git alone.
    if (m_keys.chip == 0 && textOf(node.hwInfo.toObject().value(QLatin1String("fw"))).toUpper() == git)
        return true;
    // Searched whatever the chip; git and crc must match within the same entry. A value that is no
    // array gives no entries.
    for (const QJsonValue &entry : node.hostFw.toArray()) {
        const QJsonObject host = entry.toObject();
        if (textOf(host.value(QLatin1String("git"))).toUpper() == git
            && textOf(host.value(QLatin1String("crc"))).toUpper() == crc)
            return true;
    }
    return false;
}

// Empty means that there is no status for the current image: a status left from another image
// counts as empty too, just as the null that sendState writes.
bool OTAAutoProcess::hasEmptyStatus(const Snapshot &node) const
{
    const QJsonObject st = node.otaS.toObject();
    return !equalValues(st.value(QLatin1String("crc")), m_keys.crc)
           || !equalValues(st.value(QLatin1String("git")), m_keys.git);
}

int OTAAutoProcess::getState(DataNode *node) const
{
    return stateOf(snapshotOf(node));
}

bool OTAAutoProcess::isNodeFull(DataNode *node) const
{
    return isFull(snapshotOf(node));
}

// A node adds to both sums only when its target is the current image and it has a status. Of two
// nodes with 100 pages each, one of them still silent, the total is 100, so it grows as nodes
// begin to report. Both results are 0 when no node qualifies.
void OTAAutoProcess::calcPages(const QList<DataNode *> &nodes, int &received, int &total) const
{
    int r = 0;
    int t = 0;
    for (const Snapshot &node : snapshotsOf(nodes)) {
        const QJsonObject ota = node.otaFw.toObject();
        if (ota.isEmpty() || !equalValues(ota.value(QLatin1String("git")), m_keys.git)
            || !equalValues(ota.value(QLatin1String("crc")), m_keys.crc))
            continue;
        const QJsonObject st = node.otaS.toObject();
        if (st.isEmpty())
            continue;
        r += intOf(st.value(QLatin1String("p_r")));
        t += intOf(st.value(QLatin1String("p_t")));
    }
    received = r;
    total = t;
}

bool OTAAutoProcess::hasNodeFirmware(DataNode *node) const
{
    return hasFirmware(snapshotOf(node));
}

// ---- commands

void OTAAutoProcess::sendState(DataNode *node, const QString &addr) const
{
    // Without an open client the command is dropped without a log line.
    if (!node || !m_client)
        return;
    // Holds exactly the fields stateOf reads, so once the node's snapshot takes over this target,
    // it compares equal to the component.
    const QJsonObject target{{"git", m_keys.gitText}, {"crc", m_keys.crcText}, {"size", m_keys.size}, {"addr", addr}};
    const ApiParameters::ParameterList values{{QStringLiteral("ota_fw"), target},
                                              {QStringLiteral("ota_s"), QJsonValue(QJsonValue::Null)}};
    // The status is cleared in the same request that sets the target; otherwise pages reported for
    // an earlier load could be counted for this one.
    const ApiError error = m_client->awaitSendParameters(snapshotOf(node).mac, values);
    checkRefusal(error);
    if (error.getLevel() > ApiError::NoError)
        logError(QStringLiteral("Set active (%1): %2").arg(addr, error.getMessage()), QStringLiteral("sendState"));
}

void OTAAutoProcess::sendPassiveStateCommand(DataNode *node) const
{
    sendState(node, kPassiveAddr);
}

void OTAAutoProcess::sendLoadFromGatewayCommand(DataNode *node) const
{
    sendState(node, kGatewayAddr);
}

void OTAAutoProcess::sendLoadFromNeighborCommand(DataNode *node, const QString &addr) const
{
    sendState(node, addr);
}

void OTAAutoProcess::sendApplyCommand(DataNode *node) const
{
    if (!node || !m_client)
        return;
    const QString mac = snapshotOf(node).mac;
    const ApiError error = m_client->awaitPostGenericMessage(mac, ApiParameters::Apply, QString());
    checkRefusal(error);
    if (error.getLevel() > ApiError::NoError)
        logError(QStringLiteral("OTAAutoProcess::sendApplyCommand (%1): %2").arg(mac, error.getMessage()),
                 QStringLiteral("sendApplyCommand"));
}

void OTAAutoProcess::sendResetCommand(DataNode *node) const
{
    if (!node || !m_client)
        return;
    const QString mac = snapshotOf(node).mac;
    const ApiError error = m_client->awaitPostGenericMessage(mac, ApiParameters::Reset, QStringLiteral("0002FFFF"));
    checkRefusal(error);
    if (error.getLevel() > ApiError::NoError)
        logError(QStringLiteral("OTAAutoProcess::sendResetCommand (%1): %2").arg(mac, error.getMessage()),
                 QStringLiteral("sendResetCommand"));
}

void OTAAutoProcess::sendCancelCommand(DataNode *node) const
{
    if (!node || !m_client)
        return;
    const QString mac = snapshotOf(node).mac;
    // Replaces the whole target, so crc, size and address go with it and stateOf reads Idle.
    const ApiError error =
        m_client->awaitSendParameter(mac, QStringLiteral("ota_fw"), QJsonObject{{"git", kNoImage}});
    checkRefusal(error);
    if (error.getLevel() > ApiError::NoError)
        logError(QStringLiteral("OTAAutoProcess::sendCancelCommand (%1): %2").arg(mac, error.getMessage()),
                 QStringLiteral("sendCancelCommand"));
}

void OTAAutoProcess::sendFwRequest(DataNode *node) const
{
    if (!node || !m_client)
        return;
    // The answer arrives as parameters; the request's own outcome matters only when the
    // server refuses it.
    checkRefusal(m_client->awaitRequestParameters(
        snapshotOf(node).mac, {QStringLiteral("host_fw"), QStringLiteral("fw_str"), QStringLiteral("hw_info")}));
}

void OTAAutoProcess::sendStatusRequest(DataNode *node) const
{
    if (!node || !m_client)
        return;
    const QString mac = snapshotOf(node).mac;
    // Both are asked for, because isFull needs the target as well as the status.
    const ApiError error = m_client->awaitRequestParameters(mac, {QStringLiteral("ota_s"), QStringLiteral("ota_fw")});
    checkRefusal(error);
    if (error.getLevel() > ApiError::NoError)
        logError(QStringLiteral("Request status (%1): %2").arg(mac, error.getMessage()),
                 QStringLiteral("sendStatusRequest"));
}

void OTAAutoProcess::sendPassiveStateCommand(const QList<DataNode *> &nodes) const
{
    for (DataNode *node : nodes) {
        sendPassiveStateCommand(node);
        // Tested after the send, so a refusal just met ends the loop without the spacing pause.
        // The first node's command goes out whatever the action is.
        if (getAction() != OTA::Load)
            return;
        pause(m_timing.commandSpacingMs);
    }
}

void OTAAutoProcess::sendLoadFromGatewayCommand(const QList<DataNode *> &nodes) const
{
    for (DataNode *node : nodes) {
        sendLoadFromGatewayCommand(node);
        if (getAction() != OTA::Load)
            return;
        pause(m_timing.commandSpacingMs);
    }
}

void OTAAutoProcess::sendApplyCommand(const QList<DataNode *> &nodes) const
{
    for (DataNode *node : nodes) {
        // A node on battery is never told to apply: its image is cancelled instead.
        if (snapshotOf(node).charging)
            sendApplyCommand(node);
        else
            sendCancelCommand(node);
        // Only actions ranked above Apply stop the loop, which relies on the numeric order of the
        // actions.
        if (getAction() > OTA::Apply)
            return;
        pause(m_timing.commandSpacingMs);
    }
}

void OTAAutoProcess::sendCancelCommand(const QList<DataNode *> &nodes) const
{
    for (DataNode *node : nodes) {
        sendCancelCommand(node);
        // Goes on under Cancel, when these commands are needed; only Abort ends it.
        if (getAction() == OTA::Abort)
            return;
        pause(m_timing.commandSpacingMs);
    }
}

void OTAAutoProcess::sendStatusRequest(const QList<DataNode *> &nodes) const
{
    for (DataNode *node : nodes) {
        // Tested before the send, unlike in the load commands: with another action set, not even
        // the first request goes out.
        if (getAction() != OTA::Load)
            return;
        sendStatusRequest(node);
        pause(m_timing.commandSpacingMs);
    }
}

void OTAAutoProcess::sendFwRequest(const QList<DataNode *> &nodes) const
{
    for (DataNode *node : nodes) {
        // Firmware is asked for during the apply phase only, so checkFirmware sends nothing after
        // a stop.
        if (getAction() != OTA::Apply)
            return;
        sendFwRequest(node);
        pause(m_timing.commandSpacingMs);
    }
}

// ---- neighbour lists

void OTAAutoProcess::loadNeighbors(const QList<DataNode *> &nodes)
{
    QStringList macs;
    for (const Snapshot &node : snapshotsOf(nodes))
        macs.append(node.mac);
    // 45 MACs go out as 20, 20 and 5. The overload slices again for callers that hand it a longer
    // list; a slice from here passes its loop once.
    for (int i = 0; i < macs.size(); i += kNeighborSlice)
        loadNeighbors(macs.mid(i, kNeighborSlice));
}

void OTAAutoProcess::loadNeighbors(const QStringList &macs)
{
    if (macs.isEmpty() || !m_client)
        return;
    // Null once the document has been destroyed, and then there is no server answer worth asking
    // for.
    Document *document = m_document;
    if (!document)
        return;
    NodesModel *model = document->getNodesModel();
    for (int i = 0; i < macs.size(); i += kNeighborSlice) {
        // Tested before each slice, so a refusal met by one request keeps the next from being
        // sent.
        if (getAction() != OTA::Load)
            return;
        ApiError error;
        const QJsonDocument answer =
            m_client->awaitRequestSavedParameters(macs.mid(i, kNeighborSlice), {QStringLiteral("nbrs")}, true, &error);
        checkRefusal(error);
        // A failed slice is logged and passed over; its nodes keep the lists they had, and the
        // next slice is still tried.
        if (error.getLevel() >= ApiError::Warning) {
            logError(QStringLiteral("\tLoad neighbors: %1").arg(error.getMessage()), QStringLiteral("loadNeighbors"));
            continue;
        }
        for (const QJsonValue &entry : answer.object().value(QLatin1String("node_parameters")).toArray()) {
            const QJsonObject element = entry.toObject();
            const QString mac = element.value(QLatin1String("mac_address")).toString().toUpper();
            const QJsonValue nbrs = element.value(QLatin1String("nbrs"));
            // An entry without a MAC or without a neighbour object leaves the node's old list in
            // place.
            if (mac.isEmpty() || !nbrs.isObject())
                continue;
            const QJsonValue value = nbrs.toObject().value(QLatin1String("value"));
            {
                // Locked for this entry alone, after the request has returned. The snapshot is
                // written here, ahead of the model's own update, so the worker sees the list at
                // once; all run nodes sharing the MAC receive it.
                QMutexLocker locker(&m_lock);
                for (const DataNode *node : m_nodesByMac.values(mac))
                    storeParameter(m_snapshots[node], QStringLiteral("nbrs"), value);
            }
            // Handed to the model's thread, never awaited: the window may be waiting for
            // this thread to end. A model gone by then drops the call.
            QMetaObject::invokeMethod(
                model, [model, mac, value]() { model->onLoaderHandleByMac(mac, QStringLiteral("nbrs"), value, false); },
                Qt::QueuedConnection);
        }
    }
}
