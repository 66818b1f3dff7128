/*
 * Draws one anchor as a marker on the plan and handles its label, tooltip, long press and the drop
 * of a node onto it. A paint runs in two stages: lookForPaint condenses anchor, node and document
 * into a Look, a plain value, and drawLook then blits a picture cached for that Look, calling
 * paintLook when none fits. Neighbour sectors and debug data lie beneath, as an image the marker
 * keeps for itself. Extent and debug timer follow the data through updateGeometry. The
 * function-local caches are static and have no lock, so painting belongs on one thread.
 */
#include "graphics/graphicsanchoritem.h"

#include "app/vornsetting.h"
#include "common/clock.h"
#include "common/log.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscenemap.h"
#include "graphics/graphicsview.h"
#include "graphics/markerimage.h"
#include "sync/lsb.h"
#include "views/nodesviewmodel.h"

#include <QFontDatabase>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocument>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QStaticText>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>

#include <cmath>

namespace {

const QString kType = QStringLiteral("type");
const QString kBridge = QStringLiteral("BRIDGE");
const QString kLocked = QStringLiteral("locked");
const QString kBlocked = QStringLiteral("blocked");
const QString kHidden = QStringLiteral("hidden");
const QString kDebugInfo = QStringLiteral("debug_info");
const QString kNeighbor = QStringLiteral("neighbor");
const QString kBoss = QStringLiteral("boss");
const QString kAngle = QStringLiteral("angle");
const QString kRx = QStringLiteral("rx");
const QString kTx = QStringLiteral("tx");
const QString kLqi = QStringLiteral("lqi");
const QString kRole = QStringLiteral("role");
const QString kSlot = QStringLiteral("slot");
const QString kAddr = QStringLiteral("addr");
const QString kSyncCfg = QStringLiteral("sync_cfg");
const QString kSyncSlot = QStringLiteral("sync_slot");
const QString kSf = QStringLiteral("sf");
const QString kBcs = QStringLiteral("bcs");
const QString kSfInfo = QStringLiteral("sf_info");
const QString kSyncHop = QStringLiteral("sync_hop");
const QString kParentMac = QStringLiteral("parent_mac_address");
const QString kMacAddress = QStringLiteral("mac_address");
const QString kNwkCfg = QStringLiteral("nwk_cfg");
const QString kRouter = QStringLiteral("router");
const QString kBattery = QStringLiteral("battery");
const QString kPercent = QStringLiteral("pr");
const QString kIdle = QStringLiteral("idle");
const QString kErrors = QStringLiteral("e");
const QString kTs = QStringLiteral("ts");
const QString kShowName = QStringLiteral("show_anchor_name");
const QString kShowMac = QStringLiteral("show_anchor_mac");
const QString kUnlockImagePath = QStringLiteral(":/images/icon_unlock.png");

// A slot or hop count of 255 means none.
constexpr int kNone = 255;
constexpr int kUnlockImageSize = 13;
// Radius of the LQI circle with its outline and arrows, in device pixels.
constexpr double kLqiRadius = 50;
// How long the button has to stay down before onPressTimer sets "hidden" on the anchor.
constexpr int kLongPressMs = 2000;
// Larger payloads are no drag from a node table; they are not even read.
constexpr int kMaxPayloadBytes = 1024 * 1024;

// Fill colours by bridge, role and selection; the hop count is black on anchors and white
// on bridges.
QColor fillColor(bool bridge, bool role, bool selected)
{
    if (bridge) {
        if (role)
            return selected ? QColor(130, 176, 255) : QColor(98, 176, 255);
        return selected ? QColor(101, 114, 255) : QColor(85, 98, 255);
    }
    if (role)
        return selected ? QColor(16, 255, 143) : QColor(0, 255, 127);
    return selected ? QColor(16, 175, 16) : QColor(0, 159, 0);
}

// The configured sync role (0 when absent) and slot (255 without a role).
void configuredSync(const Anchor *anchor, int *role, int *slot)
{
    // A slot stored without a role is dropped: role 0 with slot 5 gives slot 255, which is what
    // syncState then compares with the node's.
    const QVariantHash config = anchor->value(kSyncCfg).toHash();
    *role = config.value(kRole, 0).toInt();
    *slot = *role != 0 ? config.value(kSlot, kNone).toInt() : kNone;
}

QVariantHash nodeParameter(const Anchor *anchor, const QString &key)
{
    const DataNode *node = anchor->getChildNode();
    // Without a node the hash is empty, so callers get the default they pass to value(), such as
    // 255 for a missing hop count.
    return node ? node->getParameters()->value(key).toHash() : QVariantHash();
}

// The parameter letters: the system's title font in bold. Kept per size, since every marker
// asks for it at every paint and a font made anew is looked up anew.
const QFont &paramsFont(double pointSize)
{
    // The lambda runs once, at the first call; the sizes are made as copies of its result.
    static const QFont title = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setWeight(QFont::Bold);
        return font;
    }();
    // Entries are added but not erased, since callers hold a reference into the hash. The sizes
    // derive from the radii 10 and 15, so there are few.
    static QHash<double, QFont> sizes;
    auto found = sizes.find(pointSize);
    if (found == sizes.end()) {
        QFont font = title;
        font.setPointSizeF(pointSize);
        found = sizes.insert(pointSize, font);
    }
    return found.value();
}

// A parameter text laid out once in its size, with its advance, which places it as drawText
// would: every marker draws its letters at every paint, and laying a text out costs more than
// drawing it.
struct ParamsText
{
    QStaticText text;
    double advance = 0;
};

const ParamsText &paramsText(const QString &text, double pointSize)
{
    // Keyed by text and size together, as the same letter has another width in another size. The
    // texts are R, the role letters and slot numbers from 0 to 254, which bounds the hash.
    static QHash<QPair<QString, double>, ParamsText> laidOut;
    const QPair<QString, double> key(text, pointSize);
    auto found = laidOut.find(key);
    if (found == laidOut.end()) {
        const QFont &font = paramsFont(pointSize);
        ParamsText prepared;
        prepared.text.setText(text);
        // Set as plain text, the string is not searched for markup.
        prepared.text.setTextFormat(Qt::PlainText);
        prepared.text.prepare(QTransform(), font);
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough that the text stays on one line, so that line's advance is the width of the
        // whole text.
        line.setLineWidth(1e6);
        layout.endLayout();
        prepared.advance = line.horizontalAdvance();
        found = laidOut.insert(key, prepared);
    }
    return found.value();
}

// Draws text in the parameter font of the size at the top of rect, aligned as given.
void drawParamsText(QPainter *painter, const QRectF &rect, Qt::Alignment alignment, const QString &text,
                    double pointSize)
{
    // Needed on both paths: drawStaticText takes the painter's font as well, and a font other than
    // the one paramsText prepared with would make it lay the text out again.
    painter->setFont(paramsFont(pointSize));
    // Other devices (printing) lay text out for their own resolution.
    if (!painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster) {
        painter->drawText(rect, alignment | Qt::AlignTop, text);
        return;
    }
    const ParamsText &prepared = paramsText(text, pointSize);
    // With rect from -17 to 17 and an advance of 8, left gives -17, right gives 17 - 8 = 9 and
    // centred gives -17 + (34 - 8) / 2 = -4.
    double x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - prepared.advance;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - prepared.advance) / 2;
    painter->drawStaticText(QPointF(x, rect.top()), prepared.text);
}

// The 13 x 13 unlock image, read once for all markers.
const QImage &unlockImage()
{
    static const QImage image =
        QImage(kUnlockImagePath).scaled(kUnlockImageSize, kUnlockImageSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

QPen sectorPen(const QColor &fill)
{
    return QPen(QBrush(GraphicsNodeItem::outlineColor(fill)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

const QColor GraphicsAnchorItem::m_paramsColor(128, 64, 0, 255);
std::atomic<int> GraphicsAnchorItem::s_viewMode{GraphicsAnchorItem::NORMAL};

GraphicsAnchorItem::GraphicsAnchorItem(GraphicsSceneMap *map, Anchor *anchor)
    : GraphicsNodeItem(map, anchor)
    , m_anchor(anchor)
{
    setZValue(ZValue::Anchor);
    // Ticks only while debug data shows (see updateGeometry): thousands of markers each with a
    // running timer would keep the event loop busy filing them.
    m_debugTimer.setParent(this);
    // The timer is a member and also a child of this item. Members are destroyed before the
    // QObject base, and the timer then takes itself off the list of children, so it is not deleted
    // twice.
    m_debugTimer.setObjectName(QStringLiteral("debugTimer"));
    m_debugTimer.setInterval(1000);
    connect(&m_debugTimer, &QTimer::timeout, this, &GraphicsAnchorItem::onDebugTimer);
}

GraphicsAnchorItem::~GraphicsAnchorItem()
{
    // Works on a copy with m_edges already empty, so a call back into removeEdge would not disturb
    // the loop. The connectors are not deleted here, so an end that points to this item is set to
    // null; both ends are tested because either may be this item.
    const QList<GraphicsConnectorItem *> edges = m_edges;
    m_edges.clear();
    for (GraphicsConnectorItem *edge : edges) {
        if (edge->getNodeItem1() == this)
            edge->setNodeItem1(nullptr);
        if (edge->getNodeItem2() == this)
            edge->setNodeItem2(nullptr);
    }
}

Anchor *GraphicsAnchorItem::getAnchorData() const
{
    return m_anchor;
}

QString GraphicsAnchorItem::getUID() const
{
    const Anchor *anchor = getAnchorData();
    return anchor ? anchor->getUID() : QString();
}

QString GraphicsAnchorItem::getName() const
{
    const Anchor *anchor = getAnchorData();
    return anchor ? anchor->getName() : QString();
}

QString GraphicsAnchorItem::getMac() const
{
    const Anchor *anchor = getAnchorData();
    if (!anchor)
        return QString();
    const DataNode *node = anchor->getChildNode();
    return node ? node->getMac() : QString();
}

QRectF GraphicsAnchorItem::boundingRect() const
{
    // Radius 10 gives 20 to each side against the parameters' 17; radius 15 gives 25 against 25.5,
    // so there the parameter square decides. While m_wide is set, 50 covers both.
    const double outer = m_wide ? kLqiRadius : getRadius() + 10;
    return calcParamRect().united(QRectF(-outer, -outer, 2 * outer, 2 * outer));
}

double GraphicsAnchorItem::getRadius() const
{
    // Every radius type other than normal, such as highlight, is drawn at 15.
    return getRadiusType() != RadiusNormal ? 15.0 : 10.0;
}

QList<double> GraphicsAnchorItem::getRealPos() const
{
    const Anchor *anchor = getAnchorData();
    if (!anchor)
        return {};
    // The map's area offset is taken off before dividing by 1000: loc_x 12500 with offset 2500
    // gives 10.0. Without a map the offset counts as 0. The result is empty without an anchor, so
    // callers have to check its size before reading the three values.
    const double offsetX = m_map ? m_map->areaOffsetX : 0.0;
    const double offsetY = m_map ? m_map->areaOffsetY : 0.0;
    const double offsetZ = m_map ? m_map->areaOffsetZ : 0.0;
    return {(anchor->getDouble(QStringLiteral("loc_x")) - offsetX) / 1000.0,
            (anchor->getDouble(QStringLiteral("loc_y")) - offsetY) / 1000.0,
            (anchor->getDouble(QStringLiteral("loc_z")) - offsetZ) / 1000.0};
}

void GraphicsAnchorItem::updateGraphicsItem()
{
    // Either flag pins the marker; it can be dragged when both are off.
    if (const Anchor *anchor = getAnchorData())
        setFlag(ItemIsMovable, !anchor->getBool(kLocked) && !anchor->getBool(kBlocked));
    updateGeometry();
    GraphicsNodeItem::updateGraphicsItem();
}

QVariant GraphicsAnchorItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change arrives after the move, so the connectors read the new position. Qt sends it to
    // items that have ItemSendsGeometryChanges set.
    if (change == ItemPositionHasChanged)
        adjustConnectors();
    return GraphicsNodeItem::itemChange(change, value);
}

void GraphicsAnchorItem::refresh()
{
    Anchor *anchor = getAnchorData();
    if (!anchor)
        return;
    // A repaint, not a change of the extent (updateGeometry announces that): a refresh of all
    // the markers of a plan of thousands (a selection refreshes them) would otherwise take
    // each out of the scene's index and back in.
    update();
    followAnchor(anchor);
}

void GraphicsAnchorItem::followAnchor(Anchor *anchor)
{
    // While "hidden" is set the debug data keeps its last values; the extent is still brought up
    // to date below.
    if (!anchor->getBool(kHidden))
        calcDebugInfo(anchor);
    updateGeometry();
}

void GraphicsAnchorItem::followNotice()
{
    if (!getAnchorData())
        return;
    // What the marker draws is read at its paint: it is repainted whatever the notice changed,
    // which costs a repaint of its place.
    refresh();
    updateGraphicsItem();
}

void GraphicsAnchorItem::updateGeometry()
{
    // The debug data's idle time counts on: a tick a second refreshes it while it shows.
    const bool debug = isDebugVisible();
    // The timer is started and stopped on a change of state alone: start() on a running timer
    // begins its second anew, and frequent calls could keep it from firing.
    if (debug && !m_debugTimer.isActive())
        m_debugTimer.start();
    else if (!debug && m_debugTimer.isActive())
        m_debugTimer.stop();
    const bool wide = isLqiVisible() || debug;
    if (wide == m_wide)
        return;
    // Has to run before m_wide changes, because the scene needs the old boundingRect, which is
    // computed from m_wide, to find the item in its index.
    prepareGeometryChange();
    m_wide = wide;
}

QRectF GraphicsAnchorItem::calcParamRect() const
{
    const double r = getRadius();
    return QRectF(-1.7 * r, -1.7 * r, 3.4 * r, 3.4 * r);
}

void GraphicsAnchorItem::appendEdge(GraphicsConnectorItem *edge)
{
    m_edges.append(edge);
}

void GraphicsAnchorItem::removeEdge(GraphicsConnectorItem *edge)
{
    m_edges.removeAll(edge);
}

void GraphicsAnchorItem::adjustConnectors()
{
    for (GraphicsConnectorItem *edge : qAsConst(m_edges))
        edge->adjust();
}

void GraphicsAnchorItem::onDebugTimer()
{
    if (isDebugVisible())
        refresh();
}

void GraphicsAnchorItem::SetViewMode(ViewMode mode)
{
    // One value shared by the markers. Nothing is repainted here; a marker reads the mode at its
    // next paint.
    s_viewMode.store(mode);
    Log::debug(QStringLiteral("SetViewMode: ") + viewModeName(mode));
}

GraphicsAnchorItem::ViewMode GraphicsAnchorItem::GetViewMode()
{
    return ViewMode(s_viewMode.load());
}

QString GraphicsAnchorItem::viewModeName(int mode)
{
    switch (mode) {
    case NORMAL:
        return QStringLiteral("NORMAL");
    case NEIGHBORS:
        return QStringLiteral("NEIGHBORS");
    case HOP_MAP:
        return QStringLiteral("HOP MAP");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

bool GraphicsAnchorItem::isFromFile(const Document *document) const
{
    // No document counts as loaded from a file, which switches off the inactivity and wrong bridge
    // checks.
    return !document || document->isLoadFromFile();
}

bool GraphicsAnchorItem::isInactive(const Document *document, const Anchor *anchor) const
{
    if (isFromFile(document) || !anchor)
        return false;
    return anchor->isInactive();
}

bool GraphicsAnchorItem::isWrongBridge(const Document *document, const Anchor *anchor) const
{
    if (isFromFile(document) || !anchor)
        return false;
    const DataNode *node = anchor->getChildNode();
    if (!node)
        return false;
    const QString parent = node->getString(kParentMac).toUpper();
    if (parent.isEmpty())
        return false;
    // The reported parent is upper-cased and compared with getMac as it is, so this relies on
    // getMac giving upper case. lookForPaint holds the same test inline; change both together. The
    // anchor's type is not asked here: getToolTip checks for a bridge first.
    return parent != node->getMac();
}

bool GraphicsAnchorItem::isLqiVisible() const
{
    const Anchor *anchor = getAnchorData();
    if (!anchor || !anchor->contains(kNeighbor))
        return false;
    // The view mode is not asked, so a marker with neighbour data keeps the wide extent in every
    // mode and a switch of mode leaves its geometry alone.
    return !anchor->value(kNeighbor).toHash().value(kBoss).toBool();
}

bool GraphicsAnchorItem::isDebugVisible() const
{
    return !m_debugInfo.isEmpty();
}

QColor GraphicsAnchorItem::getColor(int lqi)
{
    return getLqiColor(lqi);
}

QImage GraphicsAnchorItem::getUnlockImage() const
{
    return unlockImage();
}

void GraphicsAnchorItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    paintMarker(painter, option);
}

void GraphicsAnchorItem::paintMarker(QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    Anchor *anchor = getAnchorData();
    if (!anchor)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Comes before hasUnderlay because it may refresh m_debugInfo, on which the underlay depends.
    const Look look = lookForPaint(option && (option->state & QStyle::State_Selected));
    if (hasUnderlay()) {
        // The sectors and the debug circle fade with the marker in the hop map.
        const qreal opacity = painter->opacity();
        // The opacity is put back before drawLook: paintLook applies the 0.2 for the marker
        // itself, and both together would leave 0.04.
        if (look.dimmed)
            painter->setOpacity(opacity * 0.2);
        drawUnderlay(painter, option, GetViewMode() == NEIGHBORS ? readSectors(anchor) : Sectors());
        painter->setOpacity(opacity);
    } else {
        // Frees the image once there is nothing to show beneath the marker.
        m_underlay = QImage();
    }
    drawLook(painter, look);
}

GraphicsAnchorItem::LookContext GraphicsAnchorItem::lookContext()
{
    // Holds what does not depend on the single marker, gathered apart so that a caller drawing
    // many can read it once and pass it on. Without a document or TDOA model the LSB version
    // counts as 1.
    LookContext context;
    const Document *document = DocumentsManager::Instance()->getCurrentDocument();
    context.fromFile = !document || document->isLoadFromFile();
    const TDOAModel *tdoa = document ? document->getTDOAModel() : nullptr;
    context.lsbVersion = tdoa ? tdoa->getLSBVersion() : 1;
    context.mode = s_viewMode.load();
    return context;
}

GraphicsAnchorItem::Look GraphicsAnchorItem::lookForPaint(bool selected)
{
    return lookForPaint(selected, lookContext());
}

GraphicsAnchorItem::Look GraphicsAnchorItem::lookForPaint(bool selected, const LookContext &context)
{
    Look look;
    Anchor *anchor = getAnchorData();
    if (!anchor)
        return look;
    // The debug data, read where there is some; the long press that sets "hidden" freezes it
    // at its last state. The extent follows it (and the neighbour data, which the neighbours
    // view reads at each paint).
    const bool debugWas = isDebugVisible();
    // debugWas is in the test so that the debug data is worked out once more after the anchor has
    // lost its "debug_info" entry.
    if ((debugWas || anchor->contains(kDebugInfo)) && !anchor->getBool(kHidden))
        calcDebugInfo(anchor);
    if (debugWas != isDebugVisible() || context.mode == NEIGHBORS)
        updateGeometry();

    // Each of these is read once: a plan of thousands of markers reads them at every repaint.
    const DataNode *node = anchor->getChildNode();
    const bool bridge = anchor->getString(kType) == kBridge;
    const bool inactive = !context.fromFile && anchor->isInactive();
    bool wrongBridge = false;
    // The test of isWrongBridge, with the node and type already at hand.
    if (bridge && !context.fromFile && node) {
        const QString parent = node->getString(kParentMac).toUpper();
        wrongBridge = !parent.isEmpty() && parent != node->getMac();
    }
    int role = 0;
    int slot = kNone;
    configuredSync(anchor, &role, &slot);
    const bool router = node && node->getParameters()->isRouter();

    // In the hop map a marker is bright when selected; otherwise version 1 lights the routers and
    // other versions light anchors with a sync role. With version 2 an unselected router without a
    // role is dimmed.
    if (context.mode == HOP_MAP) {
        bool lit = selected;
        if (!lit && context.lsbVersion != 1)
            lit = role != 0;
        else if (!lit)
            lit = router;
        look.dimmed = !lit;
        // A missing count becomes 255, which paintLook does not draw.
        look.hop = nodeParameter(anchor, kSfInfo).value(kSyncHop, kNone).toInt();
        look.hopColour = bridge ? QColor(Qt::white).rgba() : QColor(Qt::black).rgba();
    }

    const bool alarm = inactive || wrongBridge;
    look.fill = fillColor(bridge, role != 0, selected).rgba();
    look.outline = alarm ? QColor(Qt::red).rgba() : QColor(Qt::black).rgba();
    // Selection decides the width before an alarm does: a selected inactive anchor has a red
    // outline of width 3, an unselected one a red outline of width 2.
    look.penWidth = selected ? 3 : (alarm ? 2 : 1);
    look.radius = getRadius();
    look.hexagon = wrongBridge;
    look.router = router;
    // The range check also keeps the index into kLetters valid; outside it letter and slot are
    // left unset.
    if (role >= 0 && role <= 2) {
        const int state = syncState(node, role, slot);
        static const QChar kLetters[] = {QLatin1Char('-'), QLatin1Char('D'), QLatin1Char('M')};
        // Role 0 shows "-" while the node has reported nothing to compare and "S" once it has,
        // whether or not the report agrees. The colour tells which: dark grey for state 0, red for
        // 1, the parameter colour for 2.
        look.role = role == 0 && state != 0 ? QLatin1Char('S') : kLetters[role];
        look.roleColour = (state == 0 ? QColor(Qt::darkGray) : (state == 1 ? QColor(Qt::red) : m_paramsColor)).rgba();
        if (context.lsbVersion >= 2 && slot >= 0 && slot <= 254)
            look.slot = slot;
    }
    look.unlock = context.mode == NORMAL && !anchor->getBool(kLocked) && !anchor->getBool(kBlocked);
    look.warning = inactive;
    return look;
}

bool GraphicsAnchorItem::Look::operator==(const Look &other) const
{
    // Decides whether two markers may share a cached picture, so whatever paintLook and drawParams
    // read from a Look has to be compared here; a field left out would show one marker with
    // another's picture.
    return fill == other.fill && outline == other.outline && penWidth == other.penWidth && radius == other.radius
           && hexagon == other.hexagon && dimmed == other.dimmed && router == other.router && role == other.role
           && roleColour == other.roleColour && slot == other.slot && hop == other.hop && hopColour == other.hopColour
           && unlock == other.unlock && warning == other.warning;
}

bool GraphicsAnchorItem::hasUnderlay() const
{
    // Needs an anchor once the mode is NEIGHBORS, since readSectors dereferences it; paintMarker
    // has checked that before.
    return isDebugVisible() || (GetViewMode() == NEIGHBORS && readSectors(getAnchorData()).shown);
}

void GraphicsAnchorItem::paintLook(QPainter *painter, const Look &look)
{
    const double r = look.radius;
    // Opacity, pen, brush and font stay changed on return, so a caller that goes on drawing has to
    // set its own.
    if (look.dimmed)
        painter->setOpacity(painter->opacity() * 0.2);
    painter->setPen(QPen(QBrush(QColor::fromRgba(look.outline)), look.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QBrush(QColor::fromRgba(look.fill), Qt::SolidPattern));
    if (look.hexagon) {
        painter->drawPolygon(hexagon(1.1 * r), Qt::OddEvenFill);
    } else {
        painter->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    }
    drawParams(painter, look);
    // Drawn after drawParams and in whichever font it set last, so swapping the two could change
    // the size of the digits.
    if (look.hop < kNone) {
        painter->setPen(QColor::fromRgba(look.hopColour));
        painter->drawText(QRectF(-r, -r, 2 * r, 2 * r), Qt::AlignHCenter | Qt::AlignVCenter, QString::number(look.hop));
    }
    if (look.unlock) {
        const QImage &unlock = unlockImage();
        // Bottom left corner of the parameter square: with r = 10 the image goes to (-17, 4),
        // since 17 - 13 = 4.
        painter->drawImage(QPoint(int(-1.7 * r), int(1.7 * r - unlock.height())), unlock);
    }
    if (look.warning) {
        // Two thirds of the diameter, centred: r = 10 gives a side of about 13.3.
        const double side = 2 * r / 1.5;
        painter->drawImage(QRectF(-side / 2, -side / 2, side, side), getWarnImage());
    }
}

namespace {

// A look's picture as drawn for a device: its scale (device pixels per item unit), render
// hints and resolution (a font sized in points takes its pixels from it).
struct LookPicture
{
    GraphicsAnchorItem::Look look;
    double scale = 1;
    int hints = 0;
    int dpi = 96;
    bool operator==(const LookPicture &other) const
    {
        // What changes the pixels besides the Look is part of the key as well; the position is
        // not, because drawLook rounds the centre to a whole pixel.
        return scale == other.scale && hints == other.hints && dpi == other.dpi && look == other.look;
    }
};

uint qHash(const LookPicture &key, uint seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.look);
    seed = combine(seed, key.scale);
    seed = combine(seed, key.dpi);
    return combine(seed, key.hints);
}

// Pictures kept at most; the cache starts afresh beyond it.
constexpr int kMostLookPictures = 2048;

} // namespace

uint qHash(const GraphicsAnchorItem::Look &look, uint seed)
{
    // Equal looks have to hash alike, so this may use no field that operator== ignores. hopColour
    // is compared but not hashed, which costs at most a collision. The five flags are packed into
    // bits 0 to 4: router and warning give 1 + 4 = 5.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, look.fill);
    seed = combine(seed, look.outline);
    seed = combine(seed, look.roleColour);
    seed = combine(seed, look.role.unicode());
    seed = combine(seed, look.slot);
    seed = combine(seed, look.hop);
    seed = combine(seed, look.radius);
    seed = combine(seed, look.penWidth);
    return combine(seed, int(look.router) | int(look.unlock) << 1 | int(look.warning) << 2 | int(look.dimmed) << 3
                             | int(look.hexagon) << 4);
}

void GraphicsAnchorItem::drawLook(QPainter *painter, const Look &look)
{
    if (!MarkerImage::isImageable(painter)) {
        paintLook(painter, look);
        return;
    }
    // Rounding to a whole pixel lets one picture serve every position: centres at 100.4 and 99.8
    // both become 100.
    const QPointF centre = painter->deviceTransform().map(QPointF(0, 0));
    drawLookAt(painter, look, QPoint(qRound(centre.x()), qRound(centre.y())));
}

void GraphicsAnchorItem::drawLookAt(QPainter *painter, const Look &look, const QPoint &deviceCentre)
{
    drawLookAt(painter, look, deviceCentre, painter->device()->logicalDpiY());
}

void GraphicsAnchorItem::drawLookAt(QPainter *painter, const Look &look, const QPoint &deviceCentre, int logicalDpiY)
{
    // A look's picture: the pixels drawn, from where the centre lies.
    struct Picture
    {
        QImage pixels;
        QPoint fromCentre;
    };
    static QHash<LookPicture, Picture> pictures;
    LookPicture key;
    key.look = look;
    // m11 stands for both axes, so the painter has to scale them alike and must not be rotated.
    key.scale = painter->deviceTransform().m11();
    key.hints = int(painter->renderHints());
    key.dpi = logicalDpiY;
    auto found = pictures.constFind(key);
    if (found == pictures.constEnd()) {
        if (pictures.size() >= kMostLookPictures)
            pictures.clear();
        // Device pixels from the centre to the picture's edge: the sync parameters' square (the
        // widest part), a hexagon's corners, the outline and its smoothing.
        const int half = int(std::ceil((1.7 * look.radius + look.penWidth) * key.scale)) + 2;
        // With radius 10, pen width 1 and scale 1, half is ceil(17 + 1) + 2 = 20, an image of 40
        // by 40 pixels.
        QImage picture(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // Gives the image the device's resolution, so that fonts sized in points get as many
        // pixels as on the device; 96 dpi become 3780 dots per metre.
        const int dotsPerMetre = qRound(key.dpi / 0.0254);
        picture.setDotsPerMeterX(dotsPerMetre);
        picture.setDotsPerMeterY(dotsPerMetre);
        QPainter shapes(&picture);
        shapes.setRenderHints(painter->renderHints());
        shapes.translate(half, half);
        shapes.scale(key.scale, key.scale);
        paintLook(&shapes, look);
        // The painter has to be finished before the pixels are read and copied.
        shapes.end();
        // Only what was drawn is kept: every marker blits it at every repaint.
        QRect drawn;
        for (int y = 0; y < picture.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // drawn starts as a null rectangle and grows to the box around every pixel that is
                // not fully transparent.
                if (qAlpha(row[x]) != 0)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        // The offset puts the trimmed picture back in place: with half = 20 and the box starting
        // at column 2 and row 3 it is (-18, -17) from the centre.
        found = pictures.insert(key, {picture.copy(drawn), drawn.topLeft() - QPoint(half, half)});
    }
    if (!found->pixels.isNull())
        MarkerImage::blit(painter, found->pixels, QPointF(deviceCentre + found->fromCentre));
}

bool GraphicsAnchorItem::Sectors::operator==(const Sectors &other) const
{
    return shown == other.shown && rx == other.rx && tx == other.tx && angle == other.angle
           && rxFill == other.rxFill && txFill == other.txFill;
}

bool GraphicsAnchorItem::Underlay::operator==(const Underlay &other) const
{
    // phase is the fraction of a pixel, which the underlay keeps where the marker's picture is
    // rounded; a marker moved by whole pixels compares equal and reuses its image.
    return sectors == other.sectors && debugFill == other.debugFill && radius == other.radius
           && scale == other.scale && phase == other.phase;
}

GraphicsAnchorItem::Sectors GraphicsAnchorItem::readSectors(const Anchor *anchor)
{
    Sectors sectors;
    const QVariantHash neighbor = anchor->value(kNeighbor).toHash();
    // No data, or the boss itself, gives sectors with shown false, which drawSectors skips.
    if (neighbor.isEmpty() || neighbor.value(kBoss).toBool())
        return sectors;
    sectors.shown = true;
    sectors.angle = neighbor.value(kAngle, 0).toInt();
    // A negative angle leaves out the rx sector, which needs a direction; the tx part stays, and
    // drawSectors then draws no arrows.
    sectors.rx = neighbor.contains(kRx) && sectors.angle >= 0;
    sectors.tx = neighbor.contains(kTx);
    if (sectors.rx)
        sectors.rxFill = getColor(neighbor.value(kRx).toHash().value(kLqi, 0).toInt());
    if (sectors.tx)
        sectors.txFill = getColor(neighbor.value(kTx).toHash().value(kLqi, 0).toInt());
    return sectors;
}

void GraphicsAnchorItem::drawLQI(QPainter *painter, Anchor *anchor)
{
    drawSectors(painter, readSectors(anchor));
}

void GraphicsAnchorItem::drawSectors(QPainter *painter, const Sectors &sectors)
{
    if (!sectors.shown)
        return;
    painter->save();

    const int angle = sectors.angle;
    const bool rx = sectors.rx;
    const bool tx = sectors.tx;
    const QColor &rxFill = sectors.rxFill;
    const QColor &txFill = sectors.txFill;
    const QRectF square(-40, -40, 80, 80);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, while angle
    // turns clockwise like the painter's rotate, hence the minus. The rx pie is a quarter circle
    // centred on angle: for 90 it runs from -135 to -45 degrees and points straight down. The
    // other 270 degrees belong to tx.
    const int a = 16 * angle;

    if (rx) {
        painter->setBrush(QBrush(rxFill, Qt::SolidPattern));
        painter->setPen(sectorPen(rxFill));
        painter->drawPie(square, -720 - a, 1440);
        // The arc completes the outline over the other three quarters, so the circle is whole even
        // without tx.
        painter->drawArc(square, 720 - a, 4320);
        if (tx) {
            painter->setBrush(QBrush(txFill, Qt::SolidPattern));
            // Fills without a visible outline of its own; the rx pen has drawn the circle.
            painter->setPen(QPen(QBrush(Qt::transparent), 0));
            painter->drawPie(square, 720 - a, 4320);
        }
    } else if (tx) {
        painter->setBrush(QBrush(txFill, Qt::SolidPattern));
        painter->setPen(sectorPen(txFill));
        // With tx alone the parts swap: the three quarter pie is filled and the open quarter gets
        // the arc.
        painter->drawPie(square, 720 - a, 4320);
        painter->drawArc(square, -720 - a, 1440);
    }

    if (angle >= 0) {
        // The rotations add up, so the arrows lie at angle, angle + 120 and angle + 240; restore()
        // below undoes them. The first points inward in the rx quarter, the two others outward in
        // the tx part.
        drawArrow(painter, angle, false);
        drawArrow(painter, 120, true);
        drawArrow(painter, 120, true);
    }
    painter->restore();
}

void GraphicsAnchorItem::drawUnderlay(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                      const Sectors &sectors)
{
    if (!sectors.shown && !isDebugVisible()) {
        m_underlay = QImage();
        return;
    }
    // Vector devices (printing) and rotated or sheared painters get the shapes themselves.
    const QTransform device = painter->deviceTransform();
    // The image is used for a raster device whose transform just moves and scales, by the same
    // positive factor on both axes, since key.scale holds one number.
    const bool imageable = painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster
                           && !painter->viewTransformEnabled() && device.type() <= QTransform::TxScale
                           && device.m11() == device.m22() && device.m11() > 0;
    if (!imageable) {
        drawSectors(painter, sectors);
        drawDebug(painter, option);
        return;
    }

    const QPointF origin = device.map(QPointF(0, 0));
    // Splits the origin into a whole pixel and a remainder: 100.4 gives 100 with a phase of 0.4.
    // The shapes are drawn into the image with the phase, and the image is then placed by the
    // whole pixel.
    const QPointF pixel(std::floor(origin.x()), std::floor(origin.y()));
    Underlay key;
    key.sectors = sectors;
    // An invalid colour stands for no debug data, so debug data that appears or goes also changes
    // the key.
    key.debugFill = isDebugVisible() ? getLqiColor(m_debugInfo.value(QStringLiteral("lqi")).toInt()) : QColor();
    key.radius = getRadius();
    key.scale = device.m11();
    key.phase = origin - pixel;
    // Half the image's side in device pixels, with a pixel to spare for the outlines' smoothing.
    const int half = int(std::ceil(kLqiRadius * key.scale)) + 1;
    // The image is drawn again when the key differs. Whatever else drawSectors or drawDebug come
    // to depend on has to join the key, or an old image stays on screen.
    if (m_underlay.isNull() || !(key == m_underlayKey)) {
        m_underlayKey = key;
        // At scale 1 half is 50 + 1 = 51, so the image is 102 pixels wide and high.
        m_underlay = QImage(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
        m_underlay.fill(Qt::transparent);
        QPainter image(&m_underlay);
        image.setRenderHints(painter->renderHints());
        image.translate(half + key.phase.x(), half + key.phase.y());
        image.scale(key.scale, key.scale);
        drawSectors(&image, sectors);
        drawDebug(&image, option);
    }
    // The device transform also holds what the paint system adds after the world transform:
    // the view's offset in the window whose backing store it is painted into. That offset
    // stays when the world transform is reset, so it is taken off here, else every pie
    // would stand that far away from its anchor.
    const QPointF redirection = origin - painter->worldTransform().map(QPointF(0, 0));
    painter->save();
    // The image is already in device pixels, so the world transform is reset lest it be scaled
    // again. At scale 1 with pixel.x() = 100 its left edge lands at 100 - 51 = 49, less the
    // redirection.
    painter->setWorldTransform(QTransform());
    painter->drawImage(QPointF(pixel.x() - half, pixel.y() - half) - redirection, m_underlay);
    painter->restore();
}

void GraphicsAnchorItem::drawArrow(QPainter *painter, int angle, bool outward)
{
    const QColor color(0, 0, 0, 128);
    QPen pen(color, 1);
    // Cosmetic: the line stays one pixel wide at any zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(QBrush(color, Qt::SolidPattern));
    // Not saved and restored: the calls of one paint add their rotations up.
    painter->translate(0, 0);
    painter->rotate(angle);

    // Starts 3 units off the marker. With radius 10 the outward arrow has its shaft from 13 to 27
    // and its head from there to 37; the inward one has its shaft from 37 to 23 and its tip at 13.
    const double a = getRadius() + 3;
    QPainterPath path;
    if (outward) {
        path.moveTo(a, 0);
        path.lineTo(27, 0);
        path.lineTo(27, -5);
        path.lineTo(37, 0);
        path.lineTo(27, 5);
        path.lineTo(27, 0);
    } else {
        path.moveTo(37, 0);
        path.lineTo(a + 10, 0);
        path.lineTo(a + 10, -5);
        path.lineTo(a, 0);
        path.lineTo(a + 10, 5);
        path.lineTo(a + 10, 0);
    }
    painter->drawPath(path);
}

int GraphicsAnchorItem::syncState(Anchor *anchor, int role, int slot) const
{
    return syncState(anchor->getChildNode(), role, slot);
}

int GraphicsAnchorItem::syncState(const DataNode *node, int role, int slot)
{
    // Compares the configured role and slot with what the node reports: 0 means nothing to
    // compare, 1 a mismatch, 2 agreement. lookForPaint turns these into the letter's colour.
    if (!node)
        return 0;
    const NodeParameters *parameters = node->getParameters();
    const QVariantHash actual = parameters->value(kSyncSlot).toHash();
    const QVariantHash sf = parameters->value(kSf).toHash();
    // A node that has reported neither (most, in a large plan): every marker asks at every paint.
    if (actual.isEmpty() && sf.isEmpty())
        return 0;
    const QString hex = node->getHexAddress();

    if (!actual.isEmpty()) {
        if (actual.value(kSlot, kNone).toInt() != slot)
            return 1;
        // The role the report stands for: 0 without a slot, 2 when the slot's "addr" is the node's
        // own address, otherwise 1. A configured role 1 is therefore a mismatch when the node
        // names itself.
        int owner = 0;
        if (slot != kNone)
            owner = actual.value(kAddr).toString().toUpper() == hex ? 2 : 1;
        if (owner != role)
            return 1;
    }

    const int superFrame = NodeParameters::superFrame(hex, sf);
    if (superFrame == 0)
        return 0;
    // Super frame 2 and role 2 have to go together; either without the other is a mismatch.
    if ((superFrame == 2) != (role == 2))
        return 1;
    // The last check needs a role of 1 or 2 and a real slot; without these there is nothing more
    // to compare.
    if ((role != 1 && role != 2) || slot > 254)
        return 2;
    // The slot has to lie below "bcs": slot 3 agrees with bcs 4 and is a mismatch with bcs 3. A
    // missing bcs counts as 0, so slot 0 is a mismatch then too.
    return slot < sf.value(kBcs, 0).toInt() ? 2 : 1;
}

void GraphicsAnchorItem::drawParams(QPainter *painter, const Look &look)
{
    const double r = look.radius;
    const QRectF rect(-1.7 * r, -1.7 * r, 3.4 * r, 3.4 * r);
    if (look.router) {
        painter->setPen(m_paramsColor);
        drawParamsText(painter, rect, Qt::AlignRight, QStringLiteral("R"), r / 1.5);
    }
    // Without a letter the slot is not drawn either.
    if (look.role.isNull())
        return;
    painter->setPen(QColor::fromRgba(look.roleColour));
    drawParamsText(painter, rect, Qt::AlignLeft, QString(look.role), r / 1.5);
    // Three digits get a smaller font: with r = 10 slot 99 is drawn at 5 points and slot 100 at 4.
    if (look.slot >= 0)
        drawParamsText(painter, rect, Qt::AlignHCenter, QString::number(look.slot), look.slot <= 99 ? r * 0.5 : r / 2.5);
}

QString GraphicsAnchorItem::getLabelText() const
{
    const VornSetting *settings = VornSetting::getInstance();
    QString text;
    const QString name = getName();
    // Both preferences count as true when not set. A part puts a line break before itself when
    // there is text already, so a missing name leaves no blank line at the top.
    if (settings->getBool(kShowName, true) && !name.isEmpty())
        text += name;
    const QString mac = getMac();
    if (settings->getBool(kShowMac, true) && !mac.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += mac;
    }
    const Anchor *anchor = getAnchorData();
    if (!anchor)
        return text;

    if (GetViewMode() == NEIGHBORS && anchor->contains(kNeighbor)) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += lqiText();
    }
    // Adds a part such as [LQI: 87, Idle: 5]. An idle time outside 0 to 99 is shown as "-", as is
    // a negative LQI.
    if (!m_debugInfo.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        QString part;
        if (m_debugInfo.contains(kLqi)) {
            const int lqi = m_debugInfo.value(kLqi).toInt();
            part += tr("LQI") + (lqi < 0 ? QStringLiteral(" -") : QStringLiteral(": %1").arg(lqi));
        }
        if (m_debugInfo.contains(kIdle)) {
            const int idle = m_debugInfo.value(kIdle).toInt();
            if (!part.isEmpty())
                part += QStringLiteral(", ");
            part += tr("Idle") + (idle >= 0 && idle <= 99 ? QStringLiteral(": %1").arg(idle) : QStringLiteral(": -"));
        }
        if (!part.isEmpty())
            text += QLatin1Char('[') + part + QLatin1Char(']');
    }
    return text;
}

QString GraphicsAnchorItem::getToolTip() const
{
    Anchor *anchor = getAnchorData();
    if (!anchor)
        return QString();
    const Document *document = DocumentsManager::Instance()->getCurrentDocument();

    QString tip = QStringLiteral("<table>") + GraphicsNodeItem::getToolTip();

    const QString type = anchor->getString(kType);
    QString typeText = Anchor::GetDisplayType(type).toHtmlEscaped();
    if (type == kBridge && isWrongBridge(document, anchor)) {
        // isWrongBridge returned true, so the child node exists.
        const QString parent = anchor->getChildNode()->getString(kParentMac).toUpper();
        typeText = QStringLiteral("<font color='red'>") + typeText + QStringLiteral(" (") + parent.toHtmlEscaped()
                   + QStringLiteral(")</font>");
    }
    tip += tooltipRow(tr("Type"), typeText);

    const QString inactivity = getInactivity(anchor);
    if (!inactivity.isEmpty())
        tip += tooltipRow(tr("Inactivity"),
                          QStringLiteral("<font color='red'>") + inactivity.toHtmlEscaped() + QStringLiteral("</font>"));

    tip += tooltipRow(tr("Locked"), anchor->getBool(kLocked) ? tr("Yes") : tr("No"));

    const QString configured = syncConfig(anchor);
    const QString actual = syncActual(anchor);
    // One text when both agree, otherwise actual / configured. The texts are escaped because the
    // tooltip is HTML.
    tip += tooltipRow(tr("Sync Config"),
                      (configured == actual ? configured : actual + QStringLiteral(" / ") + configured).toHtmlEscaped());
    tip += tooltipRow(tr("Router"), syncRouter(anchor).toHtmlEscaped());
    tip += QStringLiteral("</table>");

    if (const auto *owner = qobject_cast<GraphicsScene *>(scene())) {
        const QList<QGraphicsView *> views = owner->views();
        if (!views.isEmpty()) {
            // The neighbour text comes from the scene's first view and follows the closed table.
            if (const auto *view = qobject_cast<GraphicsView *>(views.first()))
                tip += view->nodeNeighbourText(this);
        }
    }
    return tip;
}

QString GraphicsAnchorItem::getInactivity(Anchor *anchor) const
{
    if (!anchor)
        return QString();
    const Document *document = DocumentsManager::Instance()->getCurrentDocument();
    // An active anchor, or a document loaded from a file, gives an empty text, and getToolTip then
    // leaves the row out.
    if (!isInactive(document, anchor))
        return QString();
    const DataNode *node = anchor->getChildNode();
    return node ? node->getInactivityString() : QString();
}

QString GraphicsAnchorItem::syncConfig(Anchor *anchor) const
{
    if (!anchor)
        return QString();
    const QVariantHash config = anchor->getSyncConfig();
    QString text = LSB::getDisplayRole(LSB::eRole(config.value(kRole, 0).toInt()));
    const int slot = config.value(kSlot, kNone).toInt();
    if (slot >= 0 && slot < kNone)
        text += QStringLiteral(": %1").arg(slot);
    return text;
}

QString GraphicsAnchorItem::syncActual(Anchor *anchor) const
{
    const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
    if (!node)
        return QStringLiteral("-");
    const NodeParameters *parameters = node->getParameters();
    // Works the role out from the node's report: super frame 0 gives "-", 2 the master, any other
    // the distributor if a slot from 0 to 254 is reported and the client if not.
    const int superFrame = NodeParameters::superFrame(node->getHexAddress(), NodeParameters::toHash(parameters->value(kSf)));
    if (superFrame == 0)
        return QStringLiteral("-");
    const int slot = NodeParameters::toHash(parameters->value(kSyncSlot)).value(kSlot, kNone).toInt();
    const bool hasSlot = slot >= 0 && slot < kNone;
    if (superFrame == 2)
        return LSB::getDisplayRole(LSB::Master) + (hasSlot ? QStringLiteral(": %1").arg(slot) : QString());
    if (!hasSlot)
        return LSB::getDisplayRole(LSB::Client);
    return LSB::getDisplayRole(LSB::Distributor) + QStringLiteral(": %1").arg(slot);
}

QString GraphicsAnchorItem::syncRouter(Anchor *anchor) const
{
    const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
    if (!node)
        return QStringLiteral("-");
    const QVariantHash network = NodeParameters::toHash(node->getParameters()->value(kNwkCfg));
    // "-" says that the node has no "nwk_cfg" to read, as distinct from one that says it is no
    // router.
    if (network.isEmpty())
        return QStringLiteral("-");
    return network.value(kRouter).toBool() ? tr("Yes") : tr("No");
}

QVariant GraphicsAnchorItem::batteryCharge() const
{
    const Anchor *anchor = getAnchorData();
    const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
    if (!node)
        return QVariant();
    // The node's parameters come first; "pr" from the "battery" property is the fallback. With
    // neither the result is an invalid QVariant, so callers have to check isValid().
    const QVariant percent = node->getParameters()->batPercent();
    if (percent.isValid())
        return percent;
    return NodeParameters::toHash(node->value(kBattery)).value(kPercent);
}

QString GraphicsAnchorItem::lqiText() const
{
    const Anchor *anchor = getAnchorData();
    if (GetViewMode() != NEIGHBORS || !anchor)
        return QString();
    const QVariantHash neighbor = anchor->value(kNeighbor).toHash();
    // The two directions are joined, for example "Rx 87: 5m / -" when there is no LQI for the
    // transmit side.
    return lqiText(neighbor.value(kRx).toHash(), Receive) + QStringLiteral(" / ")
           + lqiText(neighbor.value(kTx).toHash(), Transmit);
}

QString GraphicsAnchorItem::lqiText(const QHash<QString, QVariant> &link, Channel channel) const
{
    const QVariant lqi = link.value(kLqi);
    if (!lqi.isValid())
        return QStringLiteral("-");
    QString text = (channel == Receive ? tr("Rx") : tr("Tx")) + tr(" ") + lqi.toString();
    const QVariant errors = link.value(kErrors);
    // Reported errors take the place of the time.
    if (errors.isValid())
        return text + QStringLiteral(": ") + errors.toString();
    // A time that is no number (garbage from the node) is left out like a missing one.
    bool isNumber = false;
    const unsigned long long ts = link.value(kTs).toULongLong(&isNumber);
    if (isNumber)
        text += QStringLiteral(": ") + calcElaps(ts);
    return text;
}

QString GraphicsAnchorItem::calcElaps(unsigned long long ts) const
{
    const unsigned long long now = static_cast<unsigned long long>(qMax<qint64>(0, Clock::currentSecsSinceEpoch()));
    // A time ahead of the clock counts as 0; the unsigned subtraction would wrap to a huge number.
    const unsigned long long d = ts > now ? 0 : now - ts;
    // The limits themselves still belong to the smaller unit, and divisions round down: 60 gives
    // "60", 61 and 119 give "1m", 3600 gives "60m", 86400 gives "24h".
    if (d > 86400)
        return QStringLiteral("%1d").arg(d / 86400);
    if (d > 3600)
        return QStringLiteral("%1h").arg(d / 3600);
    if (d > 60)
        return QStringLiteral("%1m").arg(d / 60);
    return QString::number(d);
}

QString GraphicsAnchorItem::droppedNodeMac(const QMimeData *data) const
{
    // Accepts 12 or 16 hex digits without separators.
    static const QRegularExpression macForm(QStringLiteral("^[0-9A-Fa-f]{12}([0-9A-Fa-f]{4})?$"));
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document || !data || !data->hasFormat(NodesViewModel::NodeObjectMimeType))
        return QString();
    const QByteArray payload = data->data(NodesViewModel::NodeObjectMimeType);
    if (payload.size() > kMaxPayloadBytes)
        return QString();
    // A MAC no node of the project has would dissolve the anchor's association without
    // making a new one, so only the project's CP and WIN nodes count.
    const QList<NodeDragItem> items = NodesViewModel::readNodePayload(payload, document->getNodesModel());
    // The first usable node wins; further ones in the payload are ignored. An empty result means
    // that the drop is refused.
    for (const NodeDragItem &item : items) {
        const bool radio = item.type.contains(QLatin1String("CP")) || item.type.contains(QLatin1String("WIN"));
        if (radio && macForm.match(item.mac).hasMatch())
            return item.mac;
    }
    return QString();
}

void GraphicsAnchorItem::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    if (!getAnchorData() || droppedNodeMac(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    setRadiusType(RadiusHighlight);
    event->accept();
}

void GraphicsAnchorItem::dragLeaveEvent(QGraphicsSceneDragDropEvent *)
{
    // A selected marker keeps its radius when the drag moves on.
    if (!isSelected())
        setRadiusType(RadiusNormal);
}

void GraphicsAnchorItem::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    Anchor *anchor = getAnchorData();
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!anchor || !document)
        return;
    // Worked out anew at the drop, so a node that left the project since the drag entered is
    // noticed.
    const QString mac = droppedNodeMac(event->mimeData());
    if (mac.isEmpty())
        return;
    NodesModel *nodes = document->getNodesModel();
    if (const DataNode *current = nodes->getAssociation(anchor)) {
        QString question = tr("The selected anchor ('%1') already has association with node ('%2').\n"
                              "Do you want to change association?")
                               .arg(anchor->getString(QStringLiteral("name")), current->getString(kMacAddress));
        // The name is the user's: shown as the characters typed, never as markup.
        if (Qt::mightBeRichText(question))
            question = Qt::convertFromPlainText(question, Qt::WhiteSpaceNormal);
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, nullptr, tr("Association..."), question, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    nodes->createAssociation(anchor, mac);
    // Qt sends no leave event after a drop, so the highlight is taken off here.
    dragLeaveEvent(event);
}

void GraphicsAnchorItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (Anchor *anchor = getAnchorData()) {
        // A press on a marker with frozen debug data thaws it and starts no new long press.
        if (anchor->getBool(kHidden)) {
            anchor->insert(kHidden, false);
            refresh();
        } else {
            if (!m_pressTimer) {
                // Made at a press that finds none and owned by the item, so it goes with the item
                // even if no release arrives.
                m_pressTimer = new QTimer(this);
                m_pressTimer->setObjectName(QStringLiteral("pressTimer"));
                m_pressTimer->setInterval(kLongPressMs);
                m_pressTimer->setSingleShot(true);
                connect(m_pressTimer, &QTimer::timeout, this, &GraphicsAnchorItem::onPressTimer);
            }
            m_pressTimer->start();
        }
    }
    GraphicsNodeItem::mousePressEvent(event);
}

void GraphicsAnchorItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    GraphicsNodeItem::mouseMoveEvent(event);
}

void GraphicsAnchorItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_pressTimer) {
        // A release within the two seconds cancels the long press.
        m_pressTimer->stop();
        delete m_pressTimer;
        m_pressTimer = nullptr;
    }
    GraphicsNodeItem::mouseReleaseEvent(event);
}

void GraphicsAnchorItem::onPressTimer()
{
    if (Anchor *anchor = getAnchorData()) {
        // Set before refresh, so followAnchor already leaves the debug data as it is.
        anchor->insert(kHidden, true);
        refresh();
    }
}
