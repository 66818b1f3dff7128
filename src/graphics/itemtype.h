#pragma once

#include <QGraphicsItem>

// The kind number every item class of the floor-plan canvas answers from type(), and the
// stacking value (z) each class starts with. The scene finds, counts, deletes and dispatches
// items by these numbers, and the stacking values decide what covers what, so every item
// class takes both from here and from nowhere else.
//
// Kinds are counted from Qt's first user type (65536), which itself stands for "no kind"
// (the scene's new-object setter takes it to drop the object being drawn). The gaps (65540
// to 65542, 65550, 65553 to 65555) are unassigned and stay so: stored item types and other
// programs' lookups rely on the numbers.
enum ItemType : int {
    NoItemType = QGraphicsItem::UserType,                    // 65536
    ImageItemType = QGraphicsItem::UserType + 1,             // GraphicsImageItem (abstract)
    SizeItemType = QGraphicsItem::UserType + 2,              // GraphicsSizeItem, the scale line
    SizeSideItemType = QGraphicsItem::UserType + 3,          // end handle of the scale line
    AnchorItemType = QGraphicsItem::UserType + 7,            // GraphicsAnchorItem
    ScheduleItemType = QGraphicsItem::UserType + 8,          // GraphicsScheduleItem, TDOA connector
    ConnectorItemType = QGraphicsItem::UserType + 9,         // GraphicsConnectorItem, parent link
    CommunicateItemType = QGraphicsItem::UserType + 10,      // GraphicsCommunicateItem, neighbour link
    ZoneItemType = QGraphicsItem::UserType + 11,             // GraphicsZoneItem
    ZoneVertexItemType = QGraphicsItem::UserType + 12,       // GraphicsZoneVertexItem
    ZoneEdgeItemType = QGraphicsItem::UserType + 13,         // GraphicsZoneEdgeItem
    TrackItemType = QGraphicsItem::UserType + 15,            // GraphicsTrackItem and the stationary one
    PinItemType = QGraphicsItem::UserType + 16,              // GraphicsPinItem, installer's badge pin
    TraceItemType = QGraphicsItem::UserType + 20,            // GraphicsTraceItem
    NodesGroupItemType = QGraphicsItem::UserType + 21,       // GraphicsNodesGroupItem
    RasterImageItemType = QGraphicsItem::UserType + 22,      // GraphicsRasterImageItem, the plan picture
    ClusterNodeItemType = QGraphicsItem::UserType + 23,      // GraphicsClusterNodeItem (WIN view)
    ClusterRangeItemType = QGraphicsItem::UserType + 24,     // GraphicsClusterRangeItem (WIN view)
    ClusterItemType = QGraphicsItem::UserType + 25,          // GraphicsClusterItem (WIN view)
    GhostNodeItemType = QGraphicsItem::UserType + 26,        // GraphicsGhostNode (WIN view)
    PotentialNodeItemType = QGraphicsItem::UserType + 27,    // GraphicsPotentialNode (WIN view)
    CoverageItemType = QGraphicsItem::UserType + 28,         // every coverage shape (0D, 1D, 2D, multisection)
    CoverageVertexItemType = QGraphicsItem::UserType + 29,   // GraphicsCoverageVertexItem
    CoverageEdgeItemType = QGraphicsItem::UserType + 30,     // GraphicsCoverageEdgeItem
    CoverageSliderItemType = QGraphicsItem::UserType + 31,   // GraphicsCoverageSliderItem
    CoverageRibbonEdgeItemType = QGraphicsItem::UserType + 32, // GraphicsCoverageRibbonEdgeItem
    ITDiagramObjectItemType = QGraphicsItem::UserType + 33,  // GraphicsITDiagramObjectItem, a device
    ITDiagramCableItemType = QGraphicsItem::UserType + 34,   // GraphicsITDiagramCableItem
    ITDiagramVertexItemType = QGraphicsItem::UserType + 35,  // GraphicsITDiagramVertexItem
    ITDiagramEdgeItemType = QGraphicsItem::UserType + 36     // GraphicsITDiagramEdgeItem
};

// GraphicsBoundingPolygon, the base of the cluster outline, answers a number outside the
// enumeration.
constexpr int BoundingPolygonItemType = 888;

// Stacking values at creation and the values items take while hovered or selected. A child
// item's value is relative to its parent item; all others are scene values. Bands from the
// bottom: image, zones, links and connectors, traces and trackables, IT cables, anchors, WIN
// view, groups, the hovered or selected node, pin, scale line, coverage shapes and IT devices.
namespace ZValue {
constexpr qreal Image = 1;
constexpr qreal Zone = 2;
constexpr qreal ZoneVertex = 63; // child of its zone
constexpr qreal ZoneEdge = 0;    // child of its zone
constexpr qreal Connector = 10;  // parent link at rest
constexpr qreal ConnectorRaised = 13;
constexpr qreal Schedule = 11;
constexpr qreal ScheduleRaised = 14;
constexpr qreal Communicate = 12; // neighbour link at creation; hover moves it between 13 and 10
constexpr qreal Trace = 23;
constexpr qreal Track = 25;
constexpr qreal ITCable = 32; // also the cable's label
constexpr qreal ITCableSelected = 33;
constexpr qreal Anchor = 35; // also a trackable once deselected
constexpr qreal Cluster = 40;
constexpr qreal GhostNode = 41;
constexpr qreal ClusterNode = 42;
constexpr qreal ClusterSelected = 43;
constexpr qreal ClusterRange = 44;
constexpr qreal ClusterRangeWrong = 45;
constexpr qreal ClusterRangeRaised = 46; // hovered or selected, whatever its state
constexpr qreal ClusterNodeInCluster = 47;
constexpr qreal ClusterNodeHovered = 48; // an unselected cluster node under the mouse
constexpr qreal PotentialNode = 48;
constexpr qreal PotentialNodeMarker = -1; // child of the potential node
constexpr qreal PotentialNodeLink = -2;   // child of the potential node
constexpr qreal ClusterNodeRaised = 49;
constexpr qreal NodesGroup = 51;
constexpr qreal NodesGroupHovered = 51.1;
constexpr qreal NodeRaised = 52; // the hovered or the selected anchor or trackable
constexpr qreal Pin = 54;
constexpr qreal SizeLine = 61;
constexpr qreal Coverage2D = 81;
constexpr qreal Coverage2DExclusion = 82;
constexpr qreal Coverage1D = 83;
constexpr qreal Coverage0D = 84;
constexpr qreal CoverageSelected = 85;
constexpr qreal CoverageEdge = 1;   // child of its shape, also the ribbon edge
constexpr qreal CoverageVertex = 2; // child of its shape
constexpr qreal CoverageSlider = 3; // child of its shape
constexpr qreal ITDevice = 81;
constexpr qreal ITDeviceSelected = 85;
constexpr qreal ITCableEdge = 1;   // child of its cable
constexpr qreal ITCableVertex = 2; // child of its cable
} // namespace ZValue
