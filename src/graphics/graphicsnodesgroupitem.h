#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QList>
#include <QMutex>
#include <QString>

// One marker standing for several trackable markers that overlap on screen (kind
// NodesGroupItemType, stacking ZValue::NodesGroup). The scene keeps it in its group table
// under uid().
class GraphicsNodesGroupItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit GraphicsNodesGroupItem(const QString &uid);

    enum { Type = NodesGroupItemType };
    int type() const override { return Type; }

    QString uid() const { return m_uid; }
    // The uids of the trackables the marker stands for; read and written under the marker's
    // own lock, since the grouping result is applied while other code reads them.
    QList<QString> nodesUIDs();
    void setNodesUIDs(const QList<QString> &uids);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_uid;
    QList<QString> m_nodesUIDs;
    QMutex m_mutex;
};
