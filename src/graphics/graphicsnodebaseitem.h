#pragma once

#include <QGraphicsObject>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>

class GraphicsNodeLabel;

// The marker of a radio node on the floor plan: a circle (or hexagon) of fixed screen size,
// whatever the zoom (radii are device pixels: the item is scaled by the inverse of the plan's
// zoom, see GraphicsScene::markerScale, so that the scene's index places it and a repaint of
// part of a plan of thousands of markers looks at the markers there only), that
// grows while hovered or selected, carries an HTML tool tip and an optional label under it,
// reports its moves in model millimetres and asks the scene to regroup overlapping markers
// when its selection changes.
//
// The virtual operations below are the contract of every marker class (anchors, trackables,
// the ghost node, the WIN cluster node): keep them and their order. Derived classes answer
// the pure ones and override the texts and the painting they need.
class GraphicsNodeBaseItem : public QGraphicsObject
{
    Q_OBJECT
public:
    // Any value other than RadiusNormal counts as highlighted.
    enum eRadiusType { RadiusNormal = 0, RadiusHighlight = 1 };

    GraphicsNodeBaseItem();
    ~GraphicsNodeBaseItem() override;

    // The uid of the document item shown.
    virtual QString getUID() const = 0;
    virtual QString getName() const = 0;
    // MAC of the associated radio node; empty when there is none.
    virtual QString getMac() const = 0;
    // The square (-r, -r, 2r, 2r), r = getRadius().
    QRectF boundingRect() const override;
    // The circle in that square.
    QPainterPath shape() const override;
    // Device pixels: 10, or 12 while highlighted.
    virtual double getRadius() const;
    // x, y, z of the item in the units its class chooses; fewer than three values show no
    // position in the tool tip.
    virtual QList<double> getRealPos() const = 0;
    // HTML table rows (no enclosing table): name, MAC ("Not associated" without one) and,
    // with a real position, "Pos (x,y,z)". Name, MAC and position are HTML-escaped.
    virtual QString getToolTip() const;
    // The label from getLabelText, then the tool tip from getToolTip (only marked stale while
    // a visibility or scene change defers it, see m_deferToolTip, or while the scene
    // refreshes all its markers, see GraphicsScene::isRefreshingMarkers). A tip of the plan
    // that is open is shown anew (GraphicsScene::toolTipsChanged).
    virtual void updateGraphicsItem();

protected:
    // A move emits positionChanged (only inside a GraphicsScene); a selection change sets
    // the radius, asks the GraphicsScene to regroup and refreshes the label; visibility and
    // scene changes refresh the label and tool tip.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // Only an unselected marker grows and rises above the others (ZValue::NodeRaised) while
    // hovered; leaving puts back the stacking value it had.
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

public:
    // Calls paintShape.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // paintCircle at getRadius().
    virtual void paintShape(QPainter *painter);
    // With the painter's current pen and brush.
    virtual void paintCircle(QPainter *painter, double r);
    // A regular hexagon of corner radius r, its first corner on the x axis.
    virtual void paintHexagon(QPainter *painter, double r);
    static QPolygonF hexagon(double r);

public:
    // The text of the label under the marker; empty (no label) here.
    virtual QString getLabelText() const;
    // Creates, updates or removes the label: shown only for a non-empty text on a visible
    // marker, in bold while the marker is selected.
    virtual void updateLabel(const QString &text);

    // Scales the marker (and so its label and other children) by the given factor, the
    // inverse of the zoom it is shown at; a marker that ignores the view's transformations
    // stays as it is.
    void setMarkerScale(double factor);
    // Whether setMarkerScale(factor) would leave the marker as it is.
    bool hasMarkerScale(double factor) const;

    // A change the marker was not told of in full (a live position) may alter its tool tip.
    void markToolTipStale() { m_toolTipStale = true; }
    // Rebuilds the tool tip when a change left it stale: Qt's scene shows an item's tool tip
    // as it was set, so the plan asks this before it shows a marker's.
    void bringToolTipUpToDate();

    // Does nothing when the type is already set.
    void setRadiusType(eRadiusType type);
    eRadiusType getRadiusType() const { return m_radiusType; }
    // The label child; null while there is none.
    GraphicsNodeLabel *getLabel() const { return m_label; }

    // One tool-tip row, "<tr><td><b>label:</b></td><td>value</td></tr>". Both are inserted as
    // they are: callers escape plain text (QString::toHtmlEscaped) and may pass markup.
    static QString tooltipRow(const QString &label, const QString &value);
    // A copy of the process-wide warning image (":/images/icon_warning.png"), drawn by
    // derived markers over an inactive node; read on first use, again while it is null.
    static QImage getWarnImage();

signals:
    // The marker's position in model millimetres after a move.
    void positionChanged(QString uid, QPointF position);

protected:
    // Set by markers whose tool tip reads the whole scene (the overlap list) around the
    // visibility and scene changes: showing thousands of them at once would read the scene
    // once per marker. Their tool tip is rebuilt when the pointer enters them instead.
    bool m_deferToolTip = false;

private:
    eRadiusType m_radiusType = RadiusNormal;
    // The tool tip has not been rebuilt since a change that may alter it; the next hover does.
    bool m_toolTipStale = false;
    GraphicsNodeLabel *m_label = nullptr;
    // The stacking value before the hover raised the marker; 0 while none was kept.
    double m_savedZ = 0;
};
