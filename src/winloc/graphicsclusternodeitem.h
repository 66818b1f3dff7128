#pragma once

#include "graphics/graphicsnodeitem.h"
#include "graphics/itemtype.h"

class ClusterItem;

// The marker of one anchor of the WIN self-localisation tree (kind ClusterNodeItemType) at
// its working position; its data is the anchor's tree item, which the module owns. The
// scene moves it; an outline being dragged shifts its member markers along.
class GraphicsClusterNodeItem : public GraphicsNodeItem
{
    Q_OBJECT
public:
    GraphicsClusterNodeItem(GraphicsSceneMap *map, ClusterItem *item);

    enum { Type = ClusterNodeItemType };
    int type() const override { return Type; }

    // The tree item's "item_uid", "item_name" and "mac".
    QString getUID() const override;
    QString getName() const override;
    QString getMac() const override;
    // Working position in metres relative to the open area; empty without the WIN module.
    QList<double> getRealPos() const override;
    // Name and MAC as the "show_winloc_name" and "show_winloc_mac" preferences say.
    QString getLabelText() const override;

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);

public slots:
    // Moves the marker by minus delta (its cluster's outline is being dragged).
    void onClusterPositionChanged(QPointF delta);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void paintShape(QPainter *painter) override;

private:
    double restingZ() const;

    bool m_locked = false;
    bool m_checked = false;
};
