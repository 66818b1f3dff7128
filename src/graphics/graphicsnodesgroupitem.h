#pragma once

#include "graphics/itemtype.h"

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QMutex>
#include <QString>

// One grey disc standing for several trackable markers that overlap on screen (kind
// NodesGroupItemType, stacking ZValue::NodesGroup), showing how many it stands for. The
// scene keeps it in its group table under uid(). Hovering lists the members; a click opens
// the node picker with them and does not select the marker.
class GraphicsNodesGroupItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit GraphicsNodesGroupItem(const QString &uid);

    enum { Type = NodesGroupItemType };
    int type() const override { return Type; }

    static const QColor _GROUP_COLOR;
    static const QColor _GROUP_COLOR_HOVER;

    QString uid() const { return m_uid; }
    // The uids of the trackables the marker stands for; read and written under the marker's
    // own lock, since the grouping result is applied while other code reads them.
    QList<QString> nodesUIDs();
    void setNodesUIDs(const QList<QString> &uids);
    QColor color() const { return m_color; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Table rows (no enclosing table): a header, then number, name, type and MAC of each
    // member found in the scene's document; from the tenth member of eleven or more only
    // "***" and the last one. Empty outside a GraphicsScene.
    QString getToolTip();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    // Accepted without the base handling, which would select the marker on release.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QColor m_color = _GROUP_COLOR;
    int m_radius = 20;
    QString m_uid;
    QList<QString> m_nodesUIDs;
    QMutex m_mutex;
};
