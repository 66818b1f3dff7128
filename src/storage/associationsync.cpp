#include "storage/associationsync.h"

#include "document/datanode.h"
#include "document/iproperties.h"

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
