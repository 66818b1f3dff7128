#pragma once

#include "graphics/graphicsnodebaseitem.h"
#include "graphics/itemtype.h"

#include <QPointer>

class GraphicsClusterNodeItem;
class QGraphicsEllipseItem;
class QGraphicsLineItem;

// The marker of an anchor's estimated position ("x3", "y3") in the WIN self-localisation
// view (kind PotentialNodeItemType), known by the uid of the anchor's cluster node: a dashed
// disc of fixed screen size with a dashed line to the anchor's node marker, which it keeps
// following. Never selectable.
class GraphicsPotentialNode : public GraphicsNodeBaseItem
{
    Q_OBJECT
public:
    explicit GraphicsPotentialNode(GraphicsClusterNodeItem *source);

    enum { Type = PotentialNodeItemType };
    int type() const override { return Type; }

    QString getUID() const override { return m_uid; }
    QString getName() const override { return m_name; }
    QString getMac() const override { return m_mac; }
    QList<double> getRealPos() const override { return {}; }

    // The disc and the line are the children; the item itself draws nothing.
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    using GraphicsNodeBaseItem::updateGraphicsItem;
    // Links the marker to its source again and copies the source's data into the disc's
    // tool tip ("Estimated position").
    void updateGraphicsItem(GraphicsClusterNodeItem *source);
    QGraphicsEllipseItem *getMarker() const { return m_marker; }
    QGraphicsLineItem *getLink() const { return m_link; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private slots:
    void relink();

private:
    QString m_uid;
    QString m_name;
    QString m_mac;
    QPointer<GraphicsClusterNodeItem> m_source;
    QGraphicsEllipseItem *m_marker = nullptr;
    QGraphicsLineItem *m_link = nullptr;
};
