#pragma once

#include "graphics/graphicsnodeitem.h"
#include "graphics/itemtype.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QTimer>

#include <atomic>

class Anchor;
class DataNode;
class Document;
class GraphicsConnectorItem;
class QMimeData;
class QPen;
class QStyleOptionGraphicsItem;

// The marker of one anchor on the floor plan (kind AnchorItemType, stacking ZValue::Anchor):
// a disc whose colour tells anchor or bridge, configured sync role and selection; a hexagon
// for a bridge whose node reports a foreign parent; a red outline for an inactive anchor or
// such a bridge; the sync parameters around the disc (role letter, router mark, slot); an
// unlock icon for a movable anchor and a warning icon for an inactive one. In the neighbours
// view the LQI sectors and direction arrows lie under it, in the hop map the node's sync hop
// count is written in it. Inactive and wrong-bridge marks are only shown for server projects.
//
// Its label carries the name and MAC as the preferences ask, the link quality in the
// neighbours view and the sniffer's debug values; its tool tip adds type, inactivity, lock,
// sync configuration against what the node reports, and router flag. A radio node dragged
// from a node table and dropped on the marker is associated with the anchor; holding the
// button two seconds on the marker freezes its debug display ("hidden") until the next press.
//
// It keeps the connectors drawn to or from it (parent links, schedule connectors, neighbour
// links) so that they follow it, and clears their end when it goes.
class GraphicsAnchorItem : public GraphicsNodeItem
{
    Q_OBJECT
public:
    // One mode for every anchor marker of the process, switched by the neighbour-links
    // display; the markers take it at their next paint.
    enum ViewMode { NORMAL = 0, NEIGHBORS = 1, HOP_MAP = 2 };
    // A direction of a neighbour link as the anchor reports it: "Rx" and "Tx". Any value
    // other than Receive counts as transmit.
    enum Channel { Receive = 0, Transmit = 1 };

    GraphicsAnchorItem(GraphicsSceneMap *map, Anchor *anchor);
    // Every connector of the list loses its end at this item.
    ~GraphicsAnchorItem() override;

    enum { Type = AnchorItemType };
    int type() const override { return Type; }

    // The data item as an anchor; null when it is none (then the marker paints nothing).
    Anchor *getAnchorData() const;

    QString getUID() const override;
    QString getName() const override;
    // The associated radio node's MAC (upper case); empty without a node.
    QString getMac() const override;
    // The parameter square, and the LQI circle while neighbour or debug data is shown.
    QRectF boundingRect() const override;
    // Device pixels: 10, or 15 while highlighted.
    double getRadius() const override;
    // Metres relative to the area: ("loc_x", "loc_y", "loc_z" − area offsets) / 1000.
    QList<double> getRealPos() const override;
    // "<table>" with the node rows, Type, Inactivity (only while the node is silent), Locked,
    // Sync Config and Router, then the view's list of markers overlapping this one. Texts from
    // the data are HTML-escaped. Empty without an anchor.
    QString getToolTip() const override;
    // Movable only while neither "locked" nor "blocked"; then label and tool tip.
    void updateGraphicsItem() override;

protected:
    // A move lays the connectors anew before the node base reports it.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

public:
    // The underlay (neighbour sectors, debug circle), then the marker's look.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Everything the marker's disc, sync parameters and icons depend on, read from the anchor,
    // its node and the document as they are: two markers of one look draw the same pixels
    // around their centres.
    struct Look
    {
        QRgb fill = 0;
        QRgb outline = 0;
        double penWidth = 1;
        double radius = 10;
        // A hexagon for a bridge whose node reports a foreign parent, else a disc.
        bool hexagon = false;
        // Unlit in the hop map: drawn at a fifth of its opacity.
        bool dimmed = false;
        bool router = false;
        // The sync role's letter ("-", "S", "D", "M"), in its colour; none for a role that is
        // none of them.
        QChar role;
        QRgb roleColour = 0;
        // The configured slot, shown under location service 2 and later; -1 for none.
        int slot = -1;
        // The sync hop count of the hop map; 255 for none.
        int hop = 255;
        QRgb hopColour = 0;
        bool unlock = false;
        bool warning = false;
        bool operator==(const Look &other) const;
    };
    // What every marker's look reads of the document and the view mode, once for a repaint.
    struct LookContext
    {
        bool fromFile = true;
        int lsbVersion = 1;
        int mode = NORMAL;
    };
    static LookContext lookContext();
    // The marker's look now, selected or not as a repaint's option says; brings what it reads
    // at each paint up to date first (the debug data, and the extent that follows it).
    Look lookForPaint(bool selected);
    Look lookForPaint(bool selected, const LookContext &context);
    // Draws a look centred on the painter's origin: on a raster device without rotation or
    // shear from one picture per look and device scale (so that its centre lands on a pixel
    // corner), as shapes elsewhere (printing, exports, records).
    static void drawLook(QPainter *painter, const Look &look);
    // The same with the centre on the given device pixel corner, as drawLook puts it.
    static void drawLookAt(QPainter *painter, const Look &look, const QPoint &deviceCentre);
    // The same for a device of that logical resolution (the painter's, read once for a band
    // of markers: a widget asks its screen for it each time).
    static void drawLookAt(QPainter *painter, const Look &look, const QPoint &deviceCentre, int logicalDpiY);
    // Whether something lies under the marker (neighbour sectors or a debug circle), which
    // paint draws before the look.
    bool hasUnderlay() const;
    // Lines of name and MAC (by "show_anchor_name" and "show_anchor_mac"), the LQI texts in
    // the neighbours view, and "[LQI: v, Idle: t]" while debug data is shown.
    QString getLabelText() const override;
    // Percent from the node's "bat" parameter, else from its "battery" record; invalid
    // without a node or a value.
    QVariant batteryCharge() const override;
    // Recomputes the debug data, unless the anchor's "hidden" is set.
    void refresh() override;
    // After a notice of the anchor (an edit, the stream's report of its node): the marker
    // follows it and is repainted.
    void followNotice();

    // How long the anchor's node has been silent, for an inactive anchor of a server
    // project; empty otherwise.
    QString getInactivity(Anchor *anchor) const;
    // The configured role and slot: "Client", "Distributor: 5", "Master: 0".
    QString syncConfig(Anchor *anchor) const;
    // The role and slot the node reports, in the same form; "-" without a node or superframe.
    QString syncActual(Anchor *anchor) const;
    // "Yes" or "No" as the node reports its router flag; "-" when it reports none.
    QString syncRouter(Anchor *anchor) const;
    // Both directions of the anchor's neighbour link, "Rx 85: 2m / Tx 60", in the neighbours
    // view only; empty in the other modes.
    QString lqiText() const;
    // One direction: "-" without an LQI, else "Rx 85", followed by ": " and the error count
    // "e" or the age of "ts" when the report has one.
    QString lqiText(const QHash<QString, QVariant> &link, Channel channel) const;
    // Time since ts (seconds since the epoch, UTC): "45", "2m", "3h", "1d"; "0" for a time
    // ahead of the clock.
    QString calcElaps(unsigned long long ts) const;

protected:
    // A drag of radio nodes is taken, and the marker highlighted, only when the payload names
    // a CP or WIN node of the current project.
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    // Ends the highlight unless the marker is selected.
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    // Associates the first such node with the anchor, asking first when the anchor already
    // has a node.
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    // A press clears "hidden" when it is set, else starts the two-second press timer.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    // Moving does not stop the press timer: a drag held two seconds is a long press too.
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    // Stops and deletes the press timer.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

public:

    // The square of side 3.4 r around the marker that holds the sync parameters.
    QRectF calcParamRect() const;

    // A connector is listed once per call.
    void appendEdge(GraphicsConnectorItem *edge);
    // Removes every occurrence.
    void removeEdge(GraphicsConnectorItem *edge);
    const QList<GraphicsConnectorItem *> &getEdges() const { return m_edges; }
    // Lays every connector of the list anew, in the order they were appended.
    void adjustConnectors();

    // Stores the mode and logs it; repaints nothing (the caller redraws the scene).
    static void SetViewMode(ViewMode mode);
    static ViewMode GetViewMode();
    // "NORMAL", "NEIGHBORS", "HOP MAP", or "UNKNOWN".
    static QString viewModeName(int mode);

    // No document, or a project loaded from a file: nothing is reported live.
    bool isFromFile(const Document *document) const;
    // The server reports the anchor's node as not responsive (never for a file project).
    bool isInactive(const Document *document, const Anchor *anchor) const;
    // The node reports a parent ("parent_mac_address") other than its own MAC, letter case
    // aside (never for a file project or an anchor without node).
    bool isWrongBridge(const Document *document, const Anchor *anchor) const;
    // The anchor has neighbour data not marked "boss".
    bool isLqiVisible() const;
    // Debug data (the sniffer's "debug_info") is shown.
    bool isDebugVisible() const;

    // The LQI band colour of the neighbour sectors (GraphicsNodeItem::getLqiColor).
    static QColor getColor(int lqi);
    // The 13 × 13 unlock image, read once for all markers.
    QImage getUnlockImage() const;

    // Colour of the sync parameters that agree with what the node reports.
    static const QColor m_paramsColor;

private slots:
    void onDebugTimer();
    // The long press: sets the anchor's "hidden".
    void onPressTimer();

protected:
    // What the neighbours view draws under the marker, read from the anchor's "neighbor".
    struct Sectors
    {
        bool shown = false; // neighbour data not marked "boss"
        bool rx = false;    // receive side, toward angle (only for an angle of 0 or more)
        bool tx = false;    // transmit side
        int angle = 0;      // degrees clockwise from the x axis
        QColor rxFill;
        QColor txFill;
        bool operator==(const Sectors &other) const;
    };
    static Sectors readSectors(const Anchor *anchor);

    // NEIGHBORS: the receive sector toward "angle" and the transmit side around it, with
    // one inward and two outward arrows.
    void drawLQI(QPainter *painter, Anchor *anchor);
    void drawSectors(QPainter *painter, const Sectors &sectors);
    // One arrow at angle degrees (adding to the painter's rotation), outward or inward.
    void drawArrow(QPainter *painter, int angle, bool outward);
    // Router mark, role letter and (location service 2 and later) slot number.
    static void drawParams(QPainter *painter, const Look &look);
    // 0 no superframe information, 1 configuration and node disagree, 2 they agree.
    int syncState(Anchor *anchor, int role, int slot) const;
    static int syncState(const DataNode *node, int role, int slot);

private:
    // The sectors, then the debug circle: what lies under the marker. On a raster device
    // without rotation it is drawn once into an image kept until it changes, so that
    // repainting a plan of many anchors blits instead of rasterising large translucent
    // shapes again.
    void drawUnderlay(QPainter *painter, const QStyleOptionGraphicsItem *option, const Sectors &sectors);
    // Announces a change of the bounding rectangle before it takes effect, so the scene's
    // index never holds a stale one.
    void updateGeometry();
    // The debug data and the extent, as paint reads them.
    void followAnchor(Anchor *anchor);
    void paintMarker(QPainter *painter, const QStyleOptionGraphicsItem *option);
    // The look's shapes, texts and icons in item coordinates, on any device.
    static void paintLook(QPainter *painter, const Look &look);

    // The MAC of the node a drop of this payload associates; empty when it names none.
    QString droppedNodeMac(const QMimeData *data) const;

    // The anchor shown, the data item of the base as what it is.
    Anchor *m_anchor = nullptr;
    QList<GraphicsConnectorItem *> m_edges;
    QTimer m_debugTimer;
    // Child of the item; exists from a press until its release.
    QTimer *m_pressTimer = nullptr;
    // What boundingRect shows: the wide rectangle of the LQI circle.
    bool m_wide = false;

    // The underlay image and what it was drawn for.
    struct Underlay
    {
        Sectors sectors;
        QColor debugFill; // invalid without debug data
        double radius = 0;
        double scale = 0;
        QPointF phase; // sub-pixel position of the item's origin on the device
        bool operator==(const Underlay &other) const;
    };
    Underlay m_underlayKey;
    QImage m_underlay;

    static std::atomic<int> s_viewMode;
};

uint qHash(const GraphicsAnchorItem::Look &look, uint seed = 0);
