#pragma once

#include "document/iproperties.h"
#include "graphics/graphicsnodebaseitem.h"
#include "graphics/itemtype.h"

class QGraphicsTextItem;

// The light grey marker that the WIN self-localisation view shows at an anchor's position
// in the project, while the anchor's cluster node shows its working position. It keeps a
// copy of the tree item it was made from: later edits of the tree reach it only when the
// scene replaces it. Never selectable.
class GraphicsGhostNode : public GraphicsNodeBaseItem
{
    Q_OBJECT
public:
    explicit GraphicsGhostNode(IProperties *source);

    QString getUID() const override;
    QString getName() const override;
    QString getMac() const override;
    // Always empty: a ghost has no measured position.
    QList<double> getRealPos() const override;
    // The label while labelText() is not empty and the ghost is visible; none otherwise.
    void updateGraphicsItem() override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    enum { Type = GhostNodeItemType };
    int type() const override { return Type; }

    // Name and MAC, each only while its preference ("show_winloc_name", "show_winloc_mac")
    // is on and it is not empty, one per line.
    QString labelText() const;
    // An HTML table of name, MAC and, while the WIN module exists, the position in metres
    // relative to the open area.
    QString toolTip() const;
    // The label child; null while there is none.
    QGraphicsTextItem *label() const { return m_label; }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;

private:
    IProperties m_properties;
    QGraphicsTextItem *m_label = nullptr;
};
