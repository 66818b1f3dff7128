#pragma once

#include "document/errors.h"
#include "document/iproperties.h"
#include "document/nodeparameters.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>

// One radio device of the installation (anchor radio, bridge, tag or other), identified by
// its MAC address. The node registry owns nodes; an anchor or trackable that carries the
// node is its parent item (not owning). Besides the property bag a node keeps its live
// parameters and the last heartbeat it sent.
class DataNode : public IProperties
{
public:
    explicit DataNode(IProperties *parent = nullptr);
    DataNode(const DataNode &other) = default;
    DataNode &operator=(const DataNode &other) = default;
    ~DataNode() override;

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;
    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;

    QString getUID() const;
    void setUID(const QString &uid);
    // Always upper case, whatever case the bag holds; MAC lookups compare upper-case text.
    QString getMac() const;
    // The upper-case form MACs are compared in. Cheap for text that is upper case already
    // (the usual case): it is returned as it is, without a case-mapping pass.
    static QString normalizedMac(const QString &mac);
    // True when normalizedMac would return the text unchanged.
    static bool isNormalizedMac(const QString &mac);
    void setMac(const QString &mac);
    QString getName() const;
    void setName(const QString &name);
    QString getType() const;
    void setType(const QString &type);
    int getNodeID() const;
    QDateTime getLastHeard() const;
    void setLastHeard(const QDateTime &time);
    bool isCharging() const;
    NodeParameters *getParameters();
    const NodeParameters *getParameters() const;
    bool hasAssociation() const;
    // Node type key ("WIN", "CP", "TO") to its display text.
    static QHash<QString, QString> &getTypes();

    // "node_id" as at least four upper-case hex digits (26 gives "001A").
    QString getHexNodeID() const;
    // The short network address: the hex node id, or the last four MAC characters when
    // the node has no id.
    QString getHexAddress() const;
    QString getLastHeardString() const;
    QVariant getLastHeardVariant() const;
    // Seconds since the node was last heard (negative for a time in the future), -1 when
    // it was never heard.
    int getInactivity() const;
    QString getInactivityString() const;
    // timeoutSec 0 means no node is ever inactive.
    bool isInactive(unsigned int timeoutSec) const;
    bool isActive(unsigned int timeoutSec) const;

    quint64 getAnnounceTs() const;
    void setAnnounceTs(unsigned long long ts);
    // Seconds since the last announce, or fallback when that cannot be told.
    int calcElapsed(int fallback) const;

    // Moves this node's last-heard time forward from a node read from a server message.
    void update(const DataNode *other);
    bool updateHB(const QJsonObject &heartbeat);
    void setHB(const QJsonObject &heartbeat);
    QJsonObject getHB() const;
    bool setCharging(bool charging);
    // The node reports its USB power state: "ON" means it runs from USB, not charging.
    bool setCharging(const QString &powerState);

    static Errors::MacError checkMac(const QString &mac);
    bool isNewRangeReport() const;
    static bool IsNewRangeReport(const QString &hw, const QString &sw);

private:
    NodeParameters m_parameters;
    QJsonObject m_lastHeartbeat;
};

Q_DECLARE_METATYPE(DataNode)
