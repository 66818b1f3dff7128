#pragma once

#include "document/iproperties.h"

#include <QPointF>

class DataNode;

// A fixed radio node mounted in an area: an anchor proper or a bridge. All state lives in
// the property bag. On the wire the position is one nested "position" object; in the bag
// it is the flat keys "loc_x", "loc_y", "loc_z" (millimetres), "yaw" and
// "sublocation_uid". The associated radio node is the anchor's child item (owned by the
// node registry). "sync_cfg", "show", "blocked", "neighbor" and "mac_address" live in
// memory only and are never written by collect.
class Anchor : public IProperties
{
public:
    explicit Anchor(IProperties *parent = nullptr);
    ~Anchor() override;

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;
    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;
    QJsonDocument getPropertiesDocument() const override;
    // Takes over another anchor's bag (the server's answer to an insert) while keeping the
    // keys that only this program's memory holds.
    void set(const IProperties *other) override;

    // Type key ("ANCHOR", "BRIDGE") to its display text.
    static const QHash<QString, QString> &getTypes();
    static QString GetDisplayType(const QString &type);
    // Height in millimetres given to new anchors.
    static double getDefaultZ();
    static void setDefaultZ(double zMm);

    bool hasSyncConfig() const;
    QHash<QString, QVariant> getSyncConfig() const;
    void setSyncConfig(const QHash<QString, QVariant> &config);
    void delSyncConfig();

    // Replaces the summary of the associated node that the server reports with the anchor;
    // true when the node has just become responsive.
    bool setNodeObject(const QJsonValue &node);
    // One parameter of the associated node; invalid without a node or parameter.
    QVariant getParameter(const QString &key);
    DataNode *getChildNode() const;
    // The grid-cell code inside the name ("Hall-B7" gives "B7"); empty when there is none.
    QString getGridCell() const;
    bool isShowInGraph() const;
    void setShowInGraph(bool show);
    // The server's "responsive" flag of the node summary decides; no summary flag, not
    // inactive.
    bool isInactive() const;

    QString getUID() const;
    QString getName() const;
    QString getType() const;
    QString getSubLocationUID() const;
    // Plan point ("loc_x", "loc_y") in millimetres.
    QPointF getPosition() const;
    void setUID(const QString &uid);
    void setName(const QString &name);
    void setType(const QString &type);
    void setSubLocationUID(const QString &uid);

private:
    static double m_zDefault;
};
