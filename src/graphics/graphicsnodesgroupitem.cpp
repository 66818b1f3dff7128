/*
 * Draws a counted disc for a set of trackables, lists them in a tool tip and opens a picker on a
 * press. The uid list is the shared state: painting, tool tip and press each work on their own
 * copy from nodesUIDs(), so a list replaced meanwhile shows at the next call. Names and addresses
 * are looked up in the scene's document when the pointer enters, which is why the tool tip and the
 * picker need a GraphicsScene.
 */
#include "graphics/graphicsnodesgroupitem.h"

#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsscene.h"
#include "views/nodeenumeratortable.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMutexLocker>
#include <QPainter>

namespace {

// Members shown before the tool tip skips to the last one.
constexpr int kListedMembers = 9;

} // namespace

const QColor GraphicsNodesGroupItem::_GROUP_COLOR(169, 169, 169);
const QColor GraphicsNodesGroupItem::_GROUP_COLOR_HOVER(184, 196, 204);

GraphicsNodesGroupItem::GraphicsNodesGroupItem(const QString &uid)
    : m_uid(uid)
{
    // Ignoring the view's transformations makes m_radius a length in viewport pixels, so zooming
    // leaves the disc's size alone.
    setFlags(QGraphicsItem::ItemIgnoresTransformations | QGraphicsItem::ItemIsSelectable);
    setAcceptHoverEvents(true);
    setZValue(ZValue::NodesGroup);
    setCursor(Qt::PointingHandCursor);
}

QList<QString> GraphicsNodesGroupItem::nodesUIDs()
{
    // The caller gets a copy and goes through it with the lock released. The mutex is not
    // recursive, so code holding it must not call this method.
    QMutexLocker locker(&m_mutex);
    return m_nodesUIDs;
}

void GraphicsNodesGroupItem::setNodesUIDs(const QList<QString> &uids)
{
    QMutexLocker locker(&m_mutex);
    m_nodesUIDs = uids;
}

QRectF GraphicsNodesGroupItem::boundingRect() const
{
    return QRectF(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius);
}

void GraphicsNodesGroupItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(QBrush(m_color, Qt::SolidPattern));
    painter->setPen(QPen(Qt::black, 1));
    painter->drawEllipse(QRect(QPoint(-m_radius, -m_radius), QPoint(m_radius, m_radius)));

    QFont font;
    font.setWeight(75);
    painter->setFont(font);
    const QString text = QString::number(nodesUIDs().size());
    const QFontMetrics metrics(font);
    // drawText() takes the left end of the baseline: a number 16 wide with capitals 10 high starts
    // at (-8, 5), which centres it on the origin.
    painter->drawText(-(metrics.horizontalAdvance(text) >> 1), metrics.capHeight() >> 1, text);
}

QString GraphicsNodesGroupItem::getToolTip()
{
    auto *owner = qobject_cast<GraphicsScene *>(scene());
    if (!owner)
        return QString();
    const NodesModel *model = owner->getDocument() ? owner->getDocument()->getNodesModel() : nullptr;
    QString text = QStringLiteral("<tr><th></th>");
    for (const QString &heading : {tr("Name"), tr("Type"), tr("MAC")})
        text += QStringLiteral("<th><b>") + heading + QStringLiteral("</b></th>");
    text += QStringLiteral("</tr>");

    const QList<QString> uids = nodesUIDs();
    const int count = uids.size();
    for (int i = 0; i < count;) {
        // With 11 members, i reaches 9, the stars are written and i jumps to 10, so the last row
        // is numbered 11. With 10 the tenth is simply listed, since the stars would take up its
        // row.
        if (i == kListedMembers && count > kListedMembers + 1) {
            text += QStringLiteral("<tr><td>***</td></tr>");
            i = count - 1;
        }
        const TrackableObject *trackable = model ? model->findTrackByUID(uids.at(i)) : nullptr;
        ++i;
        // i has already moved on, so a member that is not found leaves a gap in the numbering and
        // the loop still ends.
        if (!trackable)
            continue;
        // The three texts go in through one arg() call, so a name containing "%3" is not taken for
        // a placeholder.
        text += QStringLiteral("<tr><td>%1.</td><td> %2 </td><td> %3 </td><td> %4</td></tr>")
                    .arg(i)
                    .arg(trackable->getString(QStringLiteral("name")).toHtmlEscaped(),
                         trackable->getString(QStringLiteral("type")).toHtmlEscaped(),
                         trackable->getString(QStringLiteral("mac_address")).toHtmlEscaped());
    }
    return text;
}

void GraphicsNodesGroupItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    m_color = _GROUP_COLOR_HOVER;
    setZValue(ZValue::NodesGroupHovered);
    // Built on entry only: members changed under a resting pointer appear the next time it enters.
    setToolTip(getToolTip());
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsNodesGroupItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    m_color = _GROUP_COLOR;
    setZValue(ZValue::NodesGroup);
    setToolTip(QString());
    QGraphicsObject::hoverLeaveEvent(event);
}

void GraphicsNodesGroupItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    auto *owner = qobject_cast<GraphicsScene *>(scene());
    if (owner && owner->getDocument()) {
        auto *picker = new NodeEnumeratorTable(*owner->getDocument()->getNodesModel(), nodesUIDs());
        if (QGraphicsView *view = owner->getView()) {
            picker->move(view->viewport()->mapToGlobal(view->mapFromScene(scenePos())));
            picker->show();
        }
    }
    // Accepted without the base handling: a click picks from the list, it does not select.
    event->accept();
}

void GraphicsNodesGroupItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

