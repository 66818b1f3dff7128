#include "storage/associationsync.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/iproperties.h"
#include "document/nodeassociation.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "network/apiproject.h"
#include "storage/unansweredinserts.h"


namespace {

const QString kUid = QStringLiteral("uid");
const QString kMac = QStringLiteral("mac_address");

QString ownerKey(AssociationSync::OwnerKind kind)
{
    return kind == AssociationSync::AnchorOwner ? QStringLiteral("win_uid") : QStringLiteral("obj_uid");
}

ApiError send(ApiProject *api, AssociationSync::OwnerKind kind, const QString &ownerUid, const QString &mac)
{
    return kind == AssociationSync::AnchorOwner ? api->openWinAssociation(ownerUid, mac)
                                                : api->openToAssociation(ownerUid, mac);
}

ApiError close(ApiProject *api, AssociationSync::OwnerKind kind, const QString &ownerUid)
{
    return kind == AssociationSync::AnchorOwner ? api->closeWinAssociation(ownerUid)
                                                : api->closeToAssociation(ownerUid);
}

// The anchor or trackable of the document with that uid; null when it holds none.
const IProperties *documentOwner(const Document *document, AssociationSync::OwnerKind kind, const QString &uid)
{
    if (!document || uid.isEmpty())
        return nullptr;
    NodesModel *nodes = document->getNodesModel();
    if (kind == AssociationSync::AnchorOwner) {
        for (const Anchor *anchor : nodes->getAnchors()) {
            if (anchor->getUID() == uid)
                return anchor;
        }
    } else {
        for (const TrackableObject *trackable : nodes->getAllTracks()) {
            if (trackable->getUID() == uid)
                return trackable;
        }
    }
    return nullptr;
}

// The server's anchor or trackable with that uid, read anew; null when there is none (or the
// read failed). The caller owns it.
IProperties *serverOwner(ApiProject *api, AssociationSync::OwnerKind kind, const QString &uid)
{
    const auto take = [&uid](auto items) -> IProperties * {
        auto *found = items.take(uid);
        qDeleteAll(items);
        return found;
    };
    if (kind == AssociationSync::AnchorOwner)
        return take(api->readAnchors(nullptr));
    return take(api->readTrackables(nullptr));
}

QString kindName(AssociationSync::OwnerKind kind)
{
    return getObjectDisplayName(kind == AssociationSync::AnchorOwner ? QStringLiteral("Anchor")
                                                                      : QStringLiteral("Trackable"));
}

} // namespace

bool AssociationSync::isPending(const IProperties *owner)
{
    return owner->getChangedFlags() & PendingFlag;
}

void AssociationSync::setPending(IProperties *owner, bool pending)
{
    const int flags = owner->getChangedFlags();
    owner->setChangedFlags(pending ? flags | PendingFlag : flags & ~PendingFlag);
}

void AssociationSync::clear()
{
    m_server.clear();
    m_opens.clear();
}

void AssociationSync::addServerAssociation(const QString &ownerUid, const QString &mac)
{
    if (!ownerUid.isEmpty())
        m_server.insert(ownerUid, DataNode::normalizedMac(mac));
}

QString AssociationSync::serverMac(const QString &ownerUid) const
{
    return m_server.value(ownerUid);
}

bool AssociationSync::compare(IProperties *owner, OwnerKind kind, const QString &ownerUid, const DataNode *node,
                              bool *close)
{
    const QString server = serverMac(ownerUid);
    const QString local = node ? node->getMac() : QString();
    *close = false;
    if (server == local) {
        setPending(owner, false);
        return false;
    }
    setPending(owner, true);
    *close = !server.isEmpty();
    if (!local.isEmpty())
        m_opens.append(Open{owner, kind, ownerUid, local});
    return true;
}

void AssociationSync::closed(IProperties *owner, bool openFollows, const ApiError &answer)
{
    // Not found: the server has closed it already.
    const bool done = answer.getLevel() <= ApiError::Warning || answer.getStatusCode() == 404;
    if (done && !openFollows)
        setPending(owner, false);
}

void AssociationSync::opened(const Open &open, const ApiError &answer)
{
    if (answer.getLevel() <= ApiError::Warning)
        setPending(open.owner, false);
}

ApiError AssociationSync::open(ApiProject *api, const Open &open, const Document *document)
{
    const ApiError answer = send(api, open.kind, open.ownerUid, open.mac);
    if (!UnansweredInserts::isConflict(answer))
        return answer;

    // What the server holds now: who carries the node, and what the owner carries.
    QList<ApiError> errors;
    const QHash<QString, NodeAssociation *> records = api->readAssociations(&errors);
    QString holderUid;
    OwnerKind holderKind = AnchorOwner;
    QString ownersMac;
    bool failed = false;
    for (const ApiError &error : qAsConst(errors))
        failed = failed || error.getLevel() >= ApiError::Error;
    const QString mac = DataNode::normalizedMac(open.mac);
    for (const NodeAssociation *record : records) {
        const QString winUid = record->getString(ownerKey(AnchorOwner));
        const OwnerKind kind = winUid.isEmpty() ? TrackableOwner : AnchorOwner;
        const QString uid = kind == AnchorOwner ? winUid : record->getString(ownerKey(TrackableOwner));
        const QString recordMac = DataNode::normalizedMac(record->getString(kMac));
        if (recordMac == mac) {
            holderUid = uid;
            holderKind = kind;
        }
        if (kind == open.kind && uid == open.ownerUid)
            ownersMac = recordMac;
    }
    qDeleteAll(records);
    if (failed)
        return answer;
    // An earlier open of this very association reached the server without its answer.
    if (holderUid == open.ownerUid && holderKind == open.kind)
        return ApiError();

    const QString ownerName = open.owner ? open.owner->getString(QStringLiteral("name")) : open.ownerUid;
    const QString object = getObjectDisplayName(QStringLiteral("Association"));
    QString moved;
    if (!holderUid.isEmpty()) {
        QString holderName;
        bool explained = false;
        if (const IProperties *held = documentOwner(document, holderKind, holderUid)) {
            // The document is the truth for the owners it holds: that one no longer has the node.
            holderName = held->getString(QStringLiteral("name"));
            explained = true;
        } else {
            IProperties *copy = serverOwner(api, holderKind, holderUid);
            holderName = copy ? copy->getString(QStringLiteral("name")) : holderUid;
            explained = copy && open.owner && holderKind == open.kind
                        && UnansweredInserts::naturalKey(copy) == UnansweredInserts::naturalKey(open.owner);
            delete copy;
        }
        if (!explained) {
            return ApiError(tr("Radio node %1 is associated on the server with %2 \"%3\", which this project "
                               "does not hold, so it was not associated with %4 \"%5\". Update the project from "
                               "the server to see that change, or remove the node from \"%3\" on the server; "
                               "then save again.")
                                .arg(open.mac, kindName(holderKind), holderName, kindName(open.kind), ownerName),
                            object, open.mac, ApiError::Error, ApiError::Open, answer.getDoc());
        }
        const ApiError closed = close(api, holderKind, holderUid);
        if (closed.getLevel() >= ApiError::Error && closed.getStatusCode() != 404)
            return closed;
        moved = tr("Radio node %1 was associated on the server with %2 \"%3\"; it was moved to %4 \"%5\", as "
                   "the project has it.")
                    .arg(open.mac, kindName(holderKind), holderName, kindName(open.kind), ownerName);
    }
    if (!ownersMac.isEmpty() && ownersMac != mac) {
        const ApiError closed = close(api, open.kind, open.ownerUid);
        if (closed.getLevel() >= ApiError::Error && closed.getStatusCode() != 404)
            return closed;
    }
    const ApiError again = send(api, open.kind, open.ownerUid, open.mac);
    if (again.getLevel() != ApiError::NoError || moved.isEmpty())
        return again;
    return ApiError(moved, object, open.mac, ApiError::Warning, ApiError::Open);
}
