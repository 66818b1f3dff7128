/*
 * Paints one trackable's marker, carries it to new positions, describes it in texts and takes the
 * nodes dropped on it. A target given to startAnimation becomes a series of writes to the "pos"
 * property; Qt announces each change to itemChange, which hands it to the trace. Name, MAC, charge
 * and badge state are read from the document's objects at every call, so a change of badge has to
 * be announced through badgeChanged. One animation object serves move after move, and
 * animationFinished is sent either by that object or by the method that stopped it.
 */
#include "graphics/graphicstrackitem.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicsview.h"
#include "graphics/markerimage.h"
#include "views/nodesviewmodel.h"

#include <QGraphicsSceneDragDropEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>

#include <cmath>

namespace {

const QString kMacAddress = QStringLiteral("mac_address");
// Equals the rectangle paint gives the user icon of a selected marker: badgeSize 12 puts it at x 6
// to 26 and y -12 to 8. Change the two together, since what is painted outside boundingRect may
// leave stale pixels.
const QRectF kBadgeReach(6, -12, 20, 20);
constexpr int kMoveMs = 250;

// The nodes model of the current document; null without one.
NodesModel *currentNodes()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getNodesModel() : nullptr;
}

// The marker's glide: a move of its "pos" that, while the plan's repaints take long, moves the
// marker only every GraphicsScene::glideStepMs (and onto its target at the end): each step
// repaints every label the marker passes under.
class Glide : public QPropertyAnimation
{
public:
    explicit Glide(GraphicsTrackItem *marker)
        : QPropertyAnimation(marker, "pos")
        , m_marker(marker)
    {
    }

protected:
    // Thins the steps by not calling the base class, which is what writes "pos". With a step of
    // 100 ms and a last move at 0, a tick at 96 is dropped and one at 112 moves the marker; the
    // next move then comes at 212 or later.
    void updateCurrentValue(const QVariant &value) override
    {
        const int time = currentTime();
        // A glide started anew counts its steps anew.
        if (time < m_steppedAt)
            m_steppedAt = -1;
        // On a scene of another kind, or on none, the step is 0 and every tick moves the marker.
        const auto *plan = qobject_cast<const GraphicsScene *>(m_marker->scene());
        const int stepMs = plan ? plan->glideStepMs() : 0;
        // The test against duration() lets the last tick through however recent the previous step
        // was; without it the marker could stop short of its target.
        if (stepMs > 0 && time < duration() && m_steppedAt >= 0 && time - m_steppedAt < stepMs)
            return;
        m_steppedAt = time;
        QPropertyAnimation::updateCurrentValue(value);
    }

private:
    GraphicsTrackItem *m_marker;
    // The glide's time (ms) at which the marker last moved; -1 before its first step.
    int m_steppedAt = -1;
};

} // namespace

QImage GraphicsTrackItem::_userImage;

GraphicsTrackItem::GraphicsTrackItem(GraphicsSceneMap *map, TrackableObject *trackable)
    : GraphicsNodeItem(map, trackable)
{
    // The same height as restingZ returns; with different values a marker would change its
    // stacking after it was first selected and released.
    setZValue(ZValue::Track);
}

GraphicsTrackItem::~GraphicsTrackItem()
{
    // The animation is a child of the marker and would otherwise live until the QObject base is
    // destroyed, when this class's part is already gone.
    delete m_animation.data();
    if (m_trace) {
        // The link back is cut first, so that the trace has no half-destroyed marker to report its
        // own deletion to.
        m_trace->m_marker = nullptr;
        delete m_trace;
    }
}

TrackableObject *GraphicsTrackItem::getTrackData() const
{
    // The cast gives null both for no data and for data of another kind, so callers need a single
    // check.
    return dynamic_cast<TrackableObject *>(m_data);
}

QString GraphicsTrackItem::getUID() const
{
    const TrackableObject *trackable = getTrackData();
    return trackable ? trackable->getUID() : QString();
}

QString GraphicsTrackItem::getName() const
{
    const TrackableObject *trackable = getTrackData();
    return trackable ? trackable->getName() : QString();
}

QString GraphicsTrackItem::getMac() const
{
    const TrackableObject *trackable = getTrackData();
    return trackable ? trackable->getString(kMacAddress) : QString();
}

QRectF GraphicsTrackItem::boundingRect() const
{
    // The result depends on the document's badge, which can change without any call to this item;
    // badgeChanged is what tells the scene.
    const QRectF base = GraphicsNodeItem::boundingRect();
    return isBadge() ? base.united(kBadgeReach) : base;
}

QList<double> GraphicsTrackItem::getRealPos() const
{
    const TrackableObject *trackable = getTrackData();
    if (!trackable)
        return {};
    const Position position = trackable->getPosition();
    const double offsets[3] = {m_map ? m_map->areaOffsetX : 0.0, m_map ? m_map->areaOffsetY : 0.0,
                               m_map ? m_map->areaOffsetZ : 0.0};
    const QString keys[3] = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    QList<double> metres;
    // Offsets and positions share one unit, a thousandth of a metre: x 12500 with areaOffsetX 2500
    // gives 10.0. Without a map the offsets are 0.
    for (int k = 0; k < 3; ++k)
        metres << (position.value(keys[k]).toDouble() - offsets[k]) / 1000.0;
    return metres;
}

QString GraphicsTrackItem::getToolTip() const
{
    QString text = GraphicsNodeItem::getToolTip();
    const TrackableObject *trackable = getTrackData();
    if (!trackable)
        return text;
    if (const DataNode *node = trackable->getChildNode()) {
        const QString inactivity = node->getInactivityString();
        if (!inactivity.isEmpty())
            text += tooltipRow(tr("Inactivity"), inactivity.toHtmlEscaped());
        // An invalid charge converts to 0, so a node that reports none shows "0%".
        text += tooltipRow(tr("Charge"), QString::number(batteryCharge().toInt()) + QLatin1Char('%'));
    }
    text += tooltipRow(tr("Type"), trackable->getType().toHtmlEscaped());
    // Has to come last: the neighbour text closes the table that the rows above stand in and opens
    // others, so a row added after it would land in the wrong table.
    if (const auto *owner = qobject_cast<const GraphicsScene *>(scene())) {
        if (const auto *view = qobject_cast<const GraphicsView *>(owner->getView()))
            text += view->nodeNeighbourText(this);
    }
    return text;
}

double GraphicsTrackItem::restingZ() const
{
    return ZValue::Track;
}

QVariant GraphicsTrackItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemSceneHasChanged: {
        auto *newScene = value.value<QGraphicsScene *>();
        // isStationary is virtual and is asked here rather than in the constructor, where a
        // subclass's override would not be reached yet.
        if (!m_trace && !isStationary() && newScene) {
            m_trace = new GraphicsTraceItem();
            m_trace->m_marker = this;
            // Visibility changes made before the trace existed never reached it, so it starts from
            // the marker's present state.
            m_trace->setVisible(isVisible());
            newScene->addItem(m_trace);
        } else if (m_trace && m_trace->scene() != newScene) {
            // The trace goes where its marker goes.
            if (m_trace->scene())
                m_trace->scene()->removeItem(m_trace);
            // With no new scene the trace stays alive outside any scene, still owned by the
            // marker, until the marker enters a scene again or is deleted.
            if (newScene)
                newScene->addItem(m_trace);
        }
        break;
    }
    // The trace is a top-level item, not a child, so Qt does not hide or show it along with the
    // marker.
    case ItemVisibleChange:
        if (m_trace)
            m_trace->setVisible(value.toBool());
        break;
    // Sent before the move takes effect: pos() is still the old point, and the new one is only in
    // value. Qt sends it only to items with the ItemSendsGeometryChanges flag.
    case ItemPositionChange:
        if (m_trace)
            m_trace->updateHeadPos(value.toPointF());
        break;
    default:
        break;
    }
    // Qt uses the value returned for a position or visibility change as the new one, so the base
    // class's answer must be passed on.
    return GraphicsNodeItem::itemChange(change, value);
}

void GraphicsTrackItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const bool selected = option && (option->state & QStyle::State_Selected);
    const double badgeSize = selected ? 12 : 10;
    const QColor fill = selected ? QColor(0x80, 0x40, 0x00) : QColor(0xA0, 0x60, 0x20);
    // The shared image is tried first; only when it is refused are the disc and dot drawn as
    // shapes. Badge and warning icon follow in both cases and so lie on top.
    if (!paintCachedDisc(painter, fill)) {
        painter->setBrush(QBrush(fill, Qt::SolidPattern));
        GraphicsNodeItem::paint(painter, option, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
        if (m_trace)
            painter->setBrush(QBrush(m_trace->getColorStart(), Qt::SolidPattern));
        painter->drawEllipse(QRectF(-5, -5, 10, 10));
        painter->restore();
    }

    if (isBadge()) {
        const QImage user = getUserImage();
        // badgeSize shifts the icon and does not scale it: it is 20 by 20 in either state, with
        // its corner at (5, -10), or (6, -12) when selected.
        painter->drawImage(QRectF(badgeSize / 2, -badgeSize, 20, 20), user, QRectF(user.rect()));
    }

    const TrackableObject *trackable = getTrackData();
    if (trackable && trackable->isInactive()) {
        // Half the side of the centred warning square: a radius of 13 gives 10, hence a square of
        // 20 by 20.
        const double d = std::round(getRadius() / 1.3);
        const QImage warning = getWarnImage();
        painter->drawImage(QRectF(-d, -d, 2 * d, 2 * d), warning, QRectF(warning.rect()));
    }
}

bool GraphicsTrackItem::paintCachedDisc(QPainter *painter, const QColor &fill)
{
    // The look filled in below holds only pen, fill, dot and radius, so a marker with debug
    // information goes through the shape drawing of the base class.
    if (!m_debugInfo.isEmpty())
        return false;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    MarkerImage::Look look;
    look.pen = painter->pen();
    look.fill = fill;
    // Without a trace the dot takes the disc's colour.
    look.dot = m_trace ? m_trace->getColorStart() : fill;
    look.radius = getRadius();
    return MarkerImage::draw(painter, look);
}

QString GraphicsTrackItem::getLabelText() const
{
    VornSetting *setting = VornSetting::getInstance();
    const bool showName = setting->getBool(QStringLiteral("show_trackable_name"), true);
    const bool showMac = setting->getBool(QStringLiteral("show_trackable_mac"), true);
    QString text;
    const QString name = getName();
    if (showName && !name.isEmpty())
        text += name;
    const QString mac = getMac();
    if (showMac && !mac.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += mac;
    }
    return text;
}

QVariant GraphicsTrackItem::batteryCharge() const
{
    const TrackableObject *trackable = getTrackData();
    if (!trackable || trackable->getChildren().isEmpty())
        return QVariant();
    // Only the first child counts; if it is no DataNode, later children are not tried.
    const auto *node = dynamic_cast<const DataNode *>(trackable->getChildren().first());
    if (!node)
        return QVariant();
    if (const NodeParameters *parameters = node->getParameters()) {
        const QVariant charge = parameters->batPercent();
        if (charge.isValid())
            return charge;
    }
    // Reached without parameters or when their percentage is invalid. A missing record gives an
    // empty map and so an invalid result, not 0.
    return node->value(QStringLiteral("battery")).toMap().value(QStringLiteral("pr"));
}

// Both dragEnterEvent and dropEvent decide by this method, so a drag that was accepted is judged
// by the same rule when it is dropped.
QString GraphicsTrackItem::droppedNodeMac(const QMimeData *data) const
{
    const NodesModel *nodes = currentNodes();
    if (!nodes || !getTrackData())
        return QString();
    // Only nodes of the project: an unknown MAC would drop the trackable's node and
    // associate none.
    for (const NodeDragItem &item : NodesViewModel::readNodePayload(data, nodes)) {
        if (item.type.contains(QLatin1String("CP")) || item.type.contains(QLatin1String("TO")))
            return item.mac;
    }
    return QString();
}

void GraphicsTrackItem::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    if (droppedNodeMac(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    setRadiusType(RadiusHighlight);
    event->accept();
}

void GraphicsTrackItem::dragLeaveEvent(QGraphicsSceneDragDropEvent *)
{
    // A selected marker keeps its present radius, as the selection outlasts the drag.
    if (!isSelected())
        setRadiusType(RadiusNormal);
}

void GraphicsTrackItem::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    TrackableObject *trackable = getTrackData();
    NodesModel *nodes = currentNodes();
    const QString mac = droppedNodeMac(event->mimeData());
    if (trackable && nodes && !mac.isEmpty()) {
        bool replace = true;
        if (const DataNode *current = nodes->getAssociation(trackable)) {
            QString question = tr("The selected trackable ('%1') already has association with node ('%2').")
                                   .arg(trackable->getString(QStringLiteral("name")), current->getString(kMacAddress))
                               + QLatin1Char('\n') + tr("Do you want to change association?");
            // The name is the user's: shown as the characters typed, never as markup.
            if (Qt::mightBeRichText(question))
                question = Qt::convertFromPlainText(question, Qt::WhiteSpaceNormal);
            // No is the default button, and any answer but Yes leaves the association as it is. A
            // trackable without a node is never asked about.
            replace = PromptService::getInstance()->message(QMessageBox::Warning, nullptr, tr("Association..."),
                                                            question, QMessageBox::Yes | QMessageBox::No,
                                                            QMessageBox::No)
                      == QMessageBox::Yes;
        }
        if (replace)
            nodes->createAssociation(trackable, mac);
    }
    // Qt sends no leave event after a drop, so the highlight is taken back here, whether or not a
    // node was associated.
    dragLeaveEvent(event);
}

void GraphicsTrackItem::badgeChanged()
{
    // A plain update would repaint only the present bounds; the scene must also learn that
    // boundingRect answers differently.
    prepareGeometryChange();
    update();
}

bool GraphicsTrackItem::isBadge() const
{
    const NodesModel *nodes = currentNodes();
    if (!nodes)
        return false;
    // Ruling out an empty badge also keeps a marker without a trackable, whose UID is empty too,
    // from comparing equal to it.
    const QString badge = nodes->getUserBadgeUID();
    // Compared first: finding the badge's trackable walks the model.
    if (badge.isEmpty() || badge != getUID())
        return false;
    const TrackableObject *trackable = nodes->findTrackByUID(badge);
    return trackable && trackable->getUID() == getUID();
}

QImage GraphicsTrackItem::getUserImage()
{
    // A failed load leaves the image null, so the next call tries again.
    if (_userImage.isNull())
        _userImage.load(QStringLiteral(":/images/icon_user.png"));
    return _userImage;
}

void GraphicsTrackItem::updateTraceCapacity()
{
    if (m_trace)
        m_trace->onCapacityChanged();
}

QPropertyAnimation *GraphicsTrackItem::getAnimation() const
{
    // The object outlives its moves, so its existence says nothing about motion; only its state
    // does. A paused move counts as running.
    return m_animation && m_animation->state() != QAbstractAnimation::Stopped ? m_animation.data() : nullptr;
}

// A running move must be stopped before the new one, because start() does nothing on a running
// animation and would not take the marker's present place as its start.
void GraphicsTrackItem::startAnimation(QPointF target)
{
    if (!m_animation) {
        // One move object for the marker's life: every report of the stream starts a move,
        // and a new object with its connection each time would cost more than the move.
        m_animation = new Glide(this);
        m_animation->setDuration(kMoveMs);
        connect(m_animation.data(), &QPropertyAnimation::finished, this, &GraphicsTrackItem::animationFinished);
    } else if (stopMove()) {
        // stop() does not emit finished(), so the stopped move is reported here.
        emit animationFinished();
    }
    // Without a start value the move starts from wherever the marker stands when it starts.
    m_animation->setEndValue(target);
    // Taken before start(), so that the trace receives the point the marker leaves, whatever the
    // first step does.
    const QPointF start = pos();
    m_animation->start();
    if (m_trace) {
        m_trace->addPos(start);
        m_trace->setHeadTarget(target);
    }
}

// The signal goes out after setPos, so listeners find the marker at its target. No position is
// added to the trace; its head is only moved along through itemChange.
void GraphicsTrackItem::jumpTo(QPointF target)
{
    const bool stopped = stopMove();
    setPos(target);
    if (stopped)
        emit animationFinished();
}

bool GraphicsTrackItem::stopMove()
{
    if (!getAnimation())
        return false;
    // The marker stays where its last written step put it, which may lag behind the animation's
    // clock when steps are thinned.
    m_animation->stop();
    return true;
}
