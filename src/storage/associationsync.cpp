/*
 * Brings the radio nodes that the document's anchors and trackables carry into line with the
 * associations on the server. The server's state has to be recorded first, since the comparison
 * takes an owner without a record as having no association there. Comparing an owner marks it
 * pending when the two sides differ, tells the caller whether a close is needed and queues the
 * open. The answers to closes and opens are then handed back and decide whether the mark goes.
 * Closes must come before opens, because the conflict handling takes whatever still stands in the
 * way as somebody else's.
 */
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

#include <memory>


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

// The anchor or trackable of the document with that uid; null when it holds none.
const IProperties *documentOwner(const Document *document, AssociationSync::OwnerKind kind, const QString &uid)
{
    // An empty uid must not reach the loops, where it would match the first object whose own uid
    // is empty.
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
    // Taking the match out of the container first keeps it alive when qDeleteAll frees the rest. A
    // uid that is not found gives null.
    const auto take = [&uid](auto items) -> IProperties * {
        auto *found = items.take(uid);
        qDeleteAll(items);
        return found;
    };
    if (kind == AssociationSync::AnchorOwner)
        return take(api->readAnchors(nullptr));
    return take(api->readTrackables(nullptr));
}

// The name of an owner: the document's, else the server's, else its uid.
QString ownerNameOf(ApiProject *api, const Document *document, AssociationSync::OwnerKind kind, const QString &uid)
{
    if (const IProperties *held = documentOwner(document, kind, uid))
        return held->getString(QStringLiteral("name"));
    // The server is read only when the document lacks the owner. The copy belongs to this function
    // and is freed on return.
    const std::unique_ptr<IProperties> copy(serverOwner(api, kind, uid));
    return copy ? copy->getString(QStringLiteral("name")) : uid;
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
    // The mark is one part of the owner's changed flags, so the others are read and written back
    // unchanged.
    const int flags = owner->getChangedFlags();
    owner->setChangedFlags(pending ? flags | PendingFlag : flags & ~PendingFlag);
}

void AssociationSync::clear()
{
    m_server.clear();
    m_opens.clear();
}

// The address is stored normalized because compare tests it for plain equality with the node's.
void AssociationSync::addServerAssociation(const QString &ownerUid, const QString &mac)
{
    if (!ownerUid.isEmpty())
        m_server.insert(ownerUid, DataNode::normalizedMac(mac));
}

// Gives an empty string for an owner with no recorded association, which compare reads as nothing
// to close.
QString AssociationSync::serverMac(const QString &ownerUid) const
{
    return m_server.value(ownerUid);
}

// Returns true when the two sides differ. With A on the server and B in the document, close is set
// and an open for B is queued. With A and no node, only close is set; with no record and B, only
// the open is queued.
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

// When an open follows, the mark stays even after a successful close, since the owner matches the
// document only once the new node is associated.
void AssociationSync::closed(IProperties *owner, bool openFollows, const ApiError &answer)
{
    // Not found: the server has closed it already.
    const bool done = answer.getLevel() <= ApiError::Warning || answer.getStatusCode() == 404;
    if (done && !openFollows)
        setPending(owner, false);
}

// After a failed open the owner stays pending.
void AssociationSync::opened(const Open &open, const ApiError &answer)
{
    if (answer.getLevel() <= ApiError::Warning)
        setPending(open.owner, false);
}

// Only a conflict is looked into; other answers go straight back. If the obstacle has gone, the
// request is sent once more and that second answer is final, even if it is a conflict again.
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
    // A failed read may yield an incomplete list, which would look as if the obstacle had gone, so
    // the original conflict is returned instead.
    for (const ApiError &error : qAsConst(errors))
        failed = failed || error.getLevel() >= ApiError::Error;
    const QString mac = DataNode::normalizedMac(open.mac);
    // Two separate facts are gathered, possibly from different records: who carries the wanted
    // node, and which node the wanted owner carries. A record without an anchor uid counts as a
    // trackable's.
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
    // The records can go here because the loop kept only string copies.
    qDeleteAll(records);
    if (failed)
        return answer;
    // An earlier open of this very association reached the server without its answer.
    if (holderUid == open.ownerUid && holderKind == open.kind)
        return ApiError();
    // Gone meanwhile: nothing stands in the way any more.
    if (holderUid.isEmpty() && ownersMac.isEmpty())
        return send(api, open.kind, open.ownerUid, open.mac);

    // Anything else on the server was not made by this project's requests (those were
    // compared and closed before the opens): it is somebody else's, and nothing of it is
    // closed. The user decides, in words that name the node and both owners.
    const QString ourName = open.owner ? open.owner->getString(QStringLiteral("name")) : open.ownerUid;
    const QString object = getObjectDisplayName(QStringLiteral("Association"));
    // If the node is held elsewhere and the owner also carries another node, only the holder is
    // reported.
    if (!holderUid.isEmpty()) {
        return ApiError(tr("Radio node %1 is associated on the server with %2 \"%3\", not with %4 \"%5\" as in "
                           "this project. This project did not make that association, so nothing was closed and the "
                           "node was not associated with \"%5\". Update the project from the server to see the "
                           "change, or move the node deliberately: free it from \"%3\" on the server, then save "
                           "again.")
                            .arg(open.mac, kindName(holderKind), ownerNameOf(api, document, holderKind, holderUid),
                                 kindName(open.kind), ourName),
                        object, open.mac, ApiError::Error, ApiError::Open, answer.getDoc());
    }
    // Reached only when no holder was found but the owner carries a different node.
    return ApiError(tr("%1 \"%2\" carries radio node %3 on the server, which this project did not give it, so "
                       "radio node %4 was not associated with it and nothing was closed. Update the project from the "
                       "server to see the change, or move the node deliberately: free \"%2\" on the server, then "
                       "save again.")
                        .arg(kindName(open.kind), ourName, ownersMac, open.mac),
                    object, open.mac, ApiError::Error, ApiError::Open, answer.getDoc());
}
