/*
 * Builds a plan of three tags on a grid of anchors and drives it from both ends: position messages
 * go into the nodes model, mouse events go to the viewport. The order is show(), then settle(),
 * then the move under test, so that paints counted afterwards come from that move. Markers are
 * looked up in the scene on each call instead of being kept, because the plan may rebuild them.
 * Model places are in millimetres and mouse points in viewport pixels; placeOf() turns a marker's
 * place into a point for grab(), dragTo() and drop().
 */
#include "support/movingplan.h"

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "support/documentbuilder.h"

#include <QApplication>
#include <QGraphicsObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

QRectF tagRoom(int tag)
{
    // Rooms are 1800 mm wide with 300 mm between them: x runs from -3000 to -1200 for tag 0, -900
    // to 900 for tag 1 and 1200 to 3000 for tag 2.
    return QRectF(-3000 + 2100 * tag, -1800, 1800, 3600);
}

std::unique_ptr<Document> gridHallProject(int anchors)
{
    // The smallest square that holds the anchors. Ten anchors give side 4, so steps of 1500 mm in
    // x and 1000 mm in y; i = 5 (A6) is column 1, row 1, at (-1500, 1000). With no anchors side is
    // 0, but the loop that divides by it does not run.
    const int side = int(std::ceil(std::sqrt(double(anchors))));
    QJsonArray anchorList;
    for (int i = 0; i < anchors; ++i) {
        anchorList.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i + 1)},
                                      {"area", "Hall"},
                                      {"mac", QStringLiteral("00BB%1").arg(i + 1, 12, 16, QLatin1Char('0')).toUpper()},
                                      {"x", -3000 + 6000.0 * (i % side) / side},
                                      {"y", 2000 - 4000.0 * (i / side) / side}});
    }
    QJsonArray tags;
    for (int i = 0; i < 3; ++i) {
        tags.append(QJsonObject{{"name", QStringLiteral("T%1").arg(i + 1)},
                                {"area", "Hall"},
                                {"mac", QStringLiteral("00AA%1").arg(i + 1, 12, 16, QLatin1Char('0'))},
                                {"x", tagRoom(i).center().x()},
                                {"y", tagRoom(i).center().y()}});
    }
    return DocumentBuilder::build(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchorList}, {"trackables", tags}}).toJson()));
}

PaintCounter::PaintCounter(QWidget *widget)
{
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        ++paints;
    // False passes the event on, so the watched widget still paints itself.
    return false;
}

void CountedItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    ++paints;
    QGraphicsRectItem::paint(painter, option, widget);
}

MovingPlan::MovingPlan(int anchors)
    : document(gridHallProject(anchors))
{
    // Each plan's traces take their colours from the start of the table.
    GraphicsTraceItem::_INSTANCE_COUNTER = 0;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // settle() reads the same property to tell which hidden tags still owe a repaint.
    for (TrackableObject *tag : document->getNodesModel()->getAllTracks())
        tag->insert(QStringLiteral("show"), true);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(600, 400);
    view.setDocument(document.get());
    // No picture under the plan: a picture the view scales smoothly is sampled a little
    // differently where a repaint paints part of it than where it paints it whole, a rounding
    // of the painter that says nothing of what the view shows.
    view.setFloorPlan(DocumentBuilder::plan(document.get(), QStringLiteral("Hall")));
    // Found by object name: renaming the timer in the scene breaks this lookup.
    view.getScene()->findChild<QTimer *>(QStringLiteral("repaintTimer"))->stop();
}

MovingPlan::~MovingPlan()
{
    // Runs while document and view both still exist. The members go afterwards in reverse order of
    // declaration, the view before the document it shows.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

bool MovingPlan::show()
{
    view.show();
    return QTest::qWaitForWindowExposed(&view) && QTest::qWaitFor([this] {
               const QList<GraphicsTrackItem *> tags = view.getScene()->graphicsTrackableGetAll();
               // The size is checked first because all_of is true for an empty list, which would
               // end the wait before the markers exist.
               return tags.size() == 3 && std::all_of(tags.cbegin(), tags.cend(), [](const GraphicsTrackItem *tag) {
                          return tag->isVisible();
                      });
           }, 20000);
}

bool MovingPlan::settle()
{
    PaintCounter counter(view.viewport());
    int quiet = 0;
    // Each turn waits at least 2 ms, so a plan that never comes to rest gives up after 4000 turns,
    // 8 seconds or more.
    for (int turn = 0; turn < 4000 && quiet < 10; ++turn) {
        counter.paints = 0;
        QTest::qWait(2);
        // A marker the grouping thread has not shown yet (the plan rebuilt its markers) owes a
        // repaint too: the thread looks for work every tenth of a second.
        // A tag hidden in a group marker (tags that overlap) is shown by the group.
        QSet<QString> grouped;
        for (GraphicsNodesGroupItem *group : view.getScene()->graphicsGroupGetAll()) {
            if (group->isVisible()) {
                const QList<QString> uids = group->nodesUIDs();
                grouped.unite(QSet<QString>(uids.cbegin(), uids.cend()));
            }
        }
        bool gliding = false;
        for (const GraphicsTrackItem *tag : view.getScene()->graphicsTrackableGetAll()) {
            const TrackableObject *data = tag->getTrackData();
            // A hidden tag holds things up only if it has data, is meant to be shown and is in no
            // visible group; otherwise a tag switched off would keep the plan from settling.
            gliding = gliding || tag->getAnimation()
                      || (!tag->isVisible() && data && data->getBool(QStringLiteral("show"), false)
                          && !grouped.contains(data->getString(QStringLiteral("uid"))));
        }
        // The quiet turns must be consecutive: a paint after nine of them starts the count again
        // at 0.
        quiet = counter.paints == 0 && !gliding ? quiet + 1 : 0;
    }
    return quiet == 10;
}

TrackableObject *MovingPlan::trackable(int tag) const
{
    return DocumentBuilder::trackable(document.get(), QStringLiteral("T%1").arg(tag + 1));
}

GraphicsTrackItem *MovingPlan::tagMarker(int tag) const
{
    // The marker is keyed by the tag's uid, not by its name T1 to T3.
    return view.getScene()->graphicsTrackableGet(trackable(tag)->getString(QStringLiteral("uid")));
}

GraphicsAnchorItem *MovingPlan::anchorMarker(const QString &name) const
{
    for (GraphicsAnchorItem *marker : view.getScene()->graphicsAnchorGetAll()) {
        if (marker->getName() == name)
            return marker;
    }
    return nullptr;
}

QPoint MovingPlan::placeOf(const QGraphicsItem *item) const
{
    // Maps the item's origin, not the centre of its outline, with the view's present transform;
    // take it again after a scroll or zoom.
    return view.mapFromScene(item->scenePos());
}

void MovingPlan::report(int tag, const QPointF &modelPlace)
{
    // The model is told the MAC of the tag's child node, not the tag's name or uid.
    const QJsonObject data{{"mac", trackable(tag)->getChildNode()->getMac()},
                           {"x", modelPlace.x()},
                           {"y", modelPlace.y()},
                           {"z", 1200},
                           {"sl_id", "area-hall"}};
    document->getNodesModel()->onReceivePos(QJsonObject{{"params", QJsonObject{{"subscription", "pos"}, {"data", data}}}});
}

void MovingPlan::send(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and its effects can be checked at once.
    QApplication::sendEvent(view.viewport(), &event);
}

void MovingPlan::grab(const QPoint &at, bool hoverFirst)
{
    if (hoverFirst)
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // The grabber is the item that accepted the press. It is null when nothing took it, and
    // toGraphicsObject() is null for a plain item, which has no child timers to stop.
    QGraphicsItem *grabbed = view.scene()->mouseGrabberItem();
    if (QGraphicsObject *held = grabbed ? grabbed->toGraphicsObject() : nullptr) {
        if (auto *longPress = held->findChild<QTimer *>(QStringLiteral("pressTimer")))
            longPress->stop();
    }
}

void MovingPlan::dragTo(const QPoint &to)
{
    // By Qt's convention a move names no button of its own; the held left button is what makes it
    // a drag.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}

void MovingPlan::drop(const QPoint &at)
{
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
