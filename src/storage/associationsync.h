#pragma once

#include "network/apierror.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>

class ApiProject;
class DataNode;
class Document;
class IProperties;

// The radio-node associations of anchors and trackables on their way to the server. An
// upload reads the server's open associations; each anchor or trackable it handles is then
// compared with them: an association that differs is closed on the server and the owner's
// node is opened anew once the nodes are there.
//
// Until the server holds the owner's association as the document has it, the owner carries
// PendingFlag among its change flags: an upload that ends half-way (an error, a stop, a
// signal) leaves the next one to close or open what is still missing; the auto-save keeps the
// flag with the item, and the project counts as changed while it is set. An owner without
// that flag and without changes is not compared: the server's associations may have been
// changed by others since.
class AssociationSync
{
    Q_DECLARE_TR_FUNCTIONS(AssociationSync)

public:
    // The change-flag bit (IProperties::getChangedFlags) beside inserted (1), updated (2)
    // and deleted (4): the owner's association on the server is not yet the document's.
    static constexpr int PendingFlag = 0x8;
    static bool isPending(const IProperties *owner);
    static void setPending(IProperties *owner, bool pending);

    enum OwnerKind { AnchorOwner, TrackableOwner };
    // An association to open: the owner's uid ("win_uid" or "obj_uid") and the node's MAC.
    struct Open
    {
        IProperties *owner = nullptr;
        OwnerKind kind = AnchorOwner;
        QString ownerUid;
        QString mac;
    };

    void clear();
    // One open association read from the server; a later one of the same owner replaces it.
    void addServerAssociation(const QString &ownerUid, const QString &mac);
    // The MAC the server associates with the owner, upper case; empty when none.
    QString serverMac(const QString &ownerUid) const;

    // Compares the owner (its request done) and its node (null: none) with the server. The
    // same: the owner's flag is cleared and false returned. Otherwise the owner is flagged,
    // an open of its node is queued when it has one, and *close tells whether the server's
    // association must be closed first.
    bool compare(IProperties *owner, OwnerKind kind, const QString &ownerUid, const DataNode *node, bool *close);
    // The server's answer to the close of the owner's association: once it is closed (or
    // was already) and nothing is to be opened for it, the owner's flag is cleared.
    static void closed(IProperties *owner, bool openFollows, const ApiError &answer);
    // The server's answer to an open: once it is open, the owner's flag is cleared.
    static void opened(const Open &open, const ApiError &answer);

    // The opens queued, anchors' and trackables' in the order they were compared.
    const QList<Open> &opens() const { return m_opens; }

    // Opens the association on the server and returns the record to report. A conflict is
    // settled only when an earlier open of this very association reached the server without
    // its answer. Any other (the node open on another owner, or the owner on another node) was
    // not made by this project's requests, which closed what they changed before the opens:
    // it is somebody else's, and the user's to decide. A record of level Error names the node
    // and both owners and says what to do; nothing is closed.
    static ApiError open(ApiProject *api, const Open &open, const Document *document);

private:
    QHash<QString, QString> m_server;
    QList<Open> m_opens;
};
