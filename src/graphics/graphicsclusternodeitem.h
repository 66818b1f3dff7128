#pragma once

#include "graphics/graphicsnodeitem.h"
#include "graphics/itemtype.h"

#include <QLine>
#include <QPoint>
#include <QTimer>

#include <atomic>

class ClusterItem;

// The marker of one anchor of the WIN self-localisation tree at its working position; its
// data is the anchor's tree item, which the module owns. Filled by how badly the anchor's
// ranges disagree, with lock and check marks. The installer drags it after holding the press
// for a moment: it turns transparent with a cross and reports every step, then its final
// place, to the module in plan millimetres. Markers of a cluster follow its dragged outline.
class GraphicsClusterNodeItem : public GraphicsNodeItem
{
    Q_OBJECT
public:
    GraphicsClusterNodeItem(GraphicsSceneMap *map, ClusterItem *item);

    enum { Type = ClusterNodeItemType };
    int type() const override { return Type; }

    // How long a press is held before the marker can be dragged.
    static constexpr int PressHoldMs = 200;

    // The tree item's "item_uid", "item_name" and "mac".
    QString getUID() const override;
    QString getName() const override;
    QString getMac() const override;
    // Device pixels: 14 while hovered or selected, else 10.
    double getRadius() const override;
    // The anchor's working position and height in metres relative to the open area, as the
    // module holds it; empty without the module or the anchor.
    QList<double> getRealPos() const override;
    // The base rows and the anchor's "Type", in a table.
    QString getToolTip() const override;
    // Name and MAC as the "show_winloc_name" and "show_winloc_mac" preferences say.
    QString getLabelText() const override;
    // Ignored while the marker is being dragged: the label stays off until it is dropped.
    void updateLabel(const QString &text) override;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The fill by the anchor's place and wrong-member level, opaque; alpha 0 while dragged.
    // Invalid for an item that is no anchor.
    QColor getBrushColor() const;
    // The normal stacking value: in a cluster or outside clusters.
    double restingZ() const override;

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    bool isTransparent() const { return m_transparent; }
    // Dragging on (transparent, movable, no label) or off (solid, fixed, label back; the
    // place is reported as final).
    void setTransparent(bool transparent);
    // The marker's place in whole plan millimetres (halves away from zero), as it reports
    // it; (0, 0) outside a GraphicsScene.
    QPoint getPlanPosition() const;
    // ":/images/icon_lock.png", read once.
    static QImage getLockImage();

signals:
    // The marker's new scene position.
    void PositionChanged(QPointF position);
    // The marker's place in plan millimetres; moving while it is being dragged, false for
    // the place where it was dropped.
    void LocationChanged(QString uid, QPoint position, bool moving);
    void StopTransparentTimer();

public slots:
    // Moves the marker by minus delta (its cluster's outline is being dragged) and reports
    // the new place as moving, so that the module keeps where the cluster was put.
    void onClusterPositionChanged(QPointF delta);
    void onSetSelectedNodesTransparent(bool transparent = true);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void emitLocationChanged(bool moving);
    const ClusterItem *anchorItem() const;

    bool m_locked = false;
    bool m_checked = false;
    std::atomic<bool> m_transparent{false};
    QTimer m_pressTimer;
    static const QLine m_crossOnTransparent[2];
};
