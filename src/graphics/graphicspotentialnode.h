#pragma once

#include "document/iproperties.h"
#include "graphics/itemtype.h"

#include <QGraphicsLineItem>
#include <QGraphicsObject>
#include <QPointer>

class GraphicsClusterNodeItem;

// The marker of an anchor's estimated position ("x3", "y3") in the WIN self-localisation
// view, known by the uid of its anchor: a cyan disc of fixed screen size with a dashed cyan
// line to the anchor's marker, which it keeps following. Never selectable; the item itself
// draws nothing, its two children do.
class GraphicsPotentialNode : public QGraphicsObject
{
    Q_OBJECT
public:
    // The disc, with its own copy of the anchor's properties for the tool tip.
    class NodeItem : public QGraphicsItem
    {
    public:
        explicit NodeItem(QGraphicsItem *parent);

        QRectF boundingRect() const override;
        QPainterPath shape() const override;
        void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

        // Device pixels: 14 while hovered, else 10.
        int getRadius() const { return m_hovered ? 14 : 10; }
        void setProperties(const IProperties &properties) { m_properties = properties; }
        const IProperties &getProperties() const { return m_properties; }
        // "Estimated position" with name, MAC and the position in metres; empty without
        // copied properties.
        QString getToolTip() const;

    protected:
        void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
        void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

    private:
        bool m_hovered = false;
        IProperties m_properties;
    };

    // The dashed line from the estimate to the anchor's marker.
    class LinkItem : public QGraphicsLineItem
    {
    public:
        explicit LinkItem(QGraphicsItem *parent);

        void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    };

    explicit GraphicsPotentialNode(GraphicsClusterNodeItem *source);

    enum { Type = PotentialNodeItemType };
    int type() const override { return Type; }

    QString getUID() const { return m_uid; }

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // Joins the link to the source's marker again and copies the source's properties into
    // the disc.
    void updateGraphicsItem(GraphicsClusterNodeItem *source);
    NodeItem *getMarker() const { return m_node; }
    LinkItem *getLink() const { return m_link; }

public slots:
    // The source marker moved to the scene point.
    void onSourcePosChanged(QPointF position);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void follow(GraphicsClusterNodeItem *source);
    void relink();

    QString m_uid;
    QPointer<GraphicsClusterNodeItem> m_source;
    NodeItem *m_node = nullptr;
    LinkItem *m_link = nullptr;
};
