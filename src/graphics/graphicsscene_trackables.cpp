// The floor-plan scene's trackables: their markers and traces, the node groups and the hand-over
// from the grouping thread, the installer's pin and badge, and the trackable commands.

#include "graphics/graphicsscene.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsstationarytrackitem.h"
#include "graphics/graphicstrackitem.h"

#include <QAction>
#include <QGraphicsView>
#include <QMutexLocker>
#include <QTextDocument>

#include <cmath>

// ---------------------------------------------------------------------------------------
// Trackable markers

void GraphicsScene::handleTrackItem(TrackableObject *trackable, bool refresh)
{
    // A report ends in one of four ways: the marker is removed, refreshed in place, moved or made.
    // Which one depends on whether a marker exists for the uid and whether the trackable may show
    // on this plan now. A null trackable is ignored.
    if (!trackable)
        return;
    // Read once: every report of the live stream comes through here.
    QPointF modelPoint;
    // areaUid stays empty when getNewestPlace fails, but placed is tested first in the condition
    // below, so the area lookup only runs on a uid that was really delivered.
    QString areaUid;
    const bool placed = trackable->getNewestPlace(&modelPoint, &areaUid);
    const bool visible = placed && trackable->canShowInGraph() && trackable->isShowInGraph()
                         && areaUIDs.contains(areaUid);
    // The map yields null for a uid without a marker, and the branches below rely on that to tell
    // a new marker from a known one.
    GraphicsTrackItem *item = m_trackItems.value(trackable->getUID());
    if (item && !visible) {
        removeTrackItem(trackable);
    } else if (item && item->isStationary()) {
        if (trackable->isStationary()) {
            item->updateGraphicsItem();
        } else {
            // The marker's class was chosen when it was made, so a trackable that has started to
            // move needs a new object: the stationary one is deleted and insertTrackItem picks the
            // class again. The order matters, since removal goes by uid and would otherwise take
            // the new marker.
            removeTrackItem(trackable);
            insertTrackItem(trackable);
        }
    } else if (item) {
        // With refresh true the marker goes to the place read above. If that place does not map to
        // a finite scene point, the marker stays where it is.
        QPointF point;
        if (!refresh)
            // An edit of the trackable (its name, type or node) shows on the marker at once.
            item->updateGraphicsItem();
        else if (trackScenePoint(modelPoint, &point))
            moveTrackItem(item, point);
    } else if (visible) {
        // A negative setting is raised to 0 before the cast, because unsigned(-5) would be
        // 4294967291 and make the timeout practically endless. Activity is asked only here, when a
        // marker would be made: this method does not remove an existing marker for inactivity.
        const int timeout = VornSetting::getInstance()->getInt(QStringLiteral("inactivity_timeout"), 0);
        const DataNode *node = trackable->getChildNode();
        if (node && node->isActive(unsigned(qMax(0, timeout))))
            insertTrackItem(trackable);
    }
}

// Maps a model position to the scene and writes the result only when both coordinates are finite.
// On false the caller's point is untouched and must not be used.
bool GraphicsScene::trackScenePoint(const QPointF &modelPoint, QPointF *point) const
{
    const QPointF scenePoint = mapFromModel(modelPoint);
    // A stream value such as "nan" or 1e308 would put the marker nowhere.
    if (!std::isfinite(scenePoint.x()) || !std::isfinite(scenePoint.y()))
        return false;
    *point = scenePoint;
    return true;
}

// Same contract for a trackable's newest place. The area uid is read because getNewestPlace
// delivers it, but it is not compared with areaUIDs: a caller that cares about the area has to
// check it beforehand, as handleTrackItem does.
bool GraphicsScene::trackScenePoint(const TrackableObject *trackable, QPointF *point) const
{
    QPointF modelPoint;
    QString areaUid;
    return trackable->getNewestPlace(&modelPoint, &areaUid) && trackScenePoint(modelPoint, point);
}

// Makes the marker hidden and leaves showing it to onUpdateNodes, so a new marker does not flash
// up beside a group it is about to join. Nothing is made in eWinlocMode or when the place has no
// finite scene point.
void GraphicsScene::insertTrackItem(TrackableObject *trackable)
{
    if (!trackable || m_mode == eWinlocMode)
        return;
    QPointF point;
    if (!trackScenePoint(trackable, &point))
        return;
    // The choice holds for the life of the marker; handleTrackItem replaces a stationary one when
    // its trackable stops being stationary.
    GraphicsTrackItem *item = trackable->isStationary() ? new GraphicsStationaryTrackItem(this, trackable)
                                                        : new GraphicsTrackItem(this, trackable);
    // The grouping decides which markers show.
    item->setVisible(false);
    item->setPos(point);
    connect(item, &GraphicsTrackItem::animationFinished, this, &GraphicsScene::onNewLineAnimationFinished);
    // Registration comes before the signal, because onNodesRegroup collects its input from
    // m_trackItems and would miss a marker not yet in the map.
    graphicsTrackableInsert(item);
    emit RegroupNodes();
}

void GraphicsScene::updateTrackItem(TrackableObject *trackable)
{
    GraphicsTrackItem *item = trackable ? m_trackItems.value(trackable->getUID()) : nullptr;
    QPointF point;
    if (item && trackScenePoint(trackable, &point))
        moveTrackItem(item, point);
}

void GraphicsScene::moveTrackItem(GraphicsTrackItem *item, const QPointF &point)
{
    // The position in the tip: a live one leaves the tip to be rebuilt when one is asked for.
    item->markToolTipStale();
    // A visible marker glides, and the end of the glide asks for the regrouping through
    // onNewLineAnimationFinished. A hidden one has nothing to show, so it jumps and asks at once;
    // otherwise its group would keep working with the old position.
    if (item->isVisible()) {
        item->startAnimation(point);
    } else {
        // A marker hidden in a group may still be gliding toward an older report.
        item->jumpTo(point);
        emit RegroupNodes();
    }
}

// The regrouping is requested after the marker has gone, even if there was none for the uid, so
// that a group that counted it can shrink or dissolve.
void GraphicsScene::removeTrackItem(TrackableObject *trackable)
{
    if (!trackable)
        return;
    graphicsTrackableDelete(trackable->getUID());
    emit RegroupNodes();
}

void GraphicsScene::graphicsTrackableInsert(GraphicsTrackItem *item)
{
    if (!item)
        return;
    // Keeps one marker per uid. An older marker is deleted, and its destructor takes it out of the
    // scene; the comparison protects an item that is registered a second time from being deleted
    // and then put back as a dangling pointer.
    if (GraphicsTrackItem *old = m_trackItems.take(item->getUID())) {
        if (old != item)
            delete old;
    }
    m_trackItems.insert(item->getUID(), item);
    // Qt warns when an item is added to a scene it is already in, hence the test.
    if (item->scene() != this)
        addItem(item);
}

void GraphicsScene::graphicsTrackableDelete(const QString &uid)
{
    // The entry leaves the map before the item is touched, so code that reacts to the deselection
    // below no longer finds the dying marker by its uid.
    GraphicsTrackItem *item = m_trackItems.take(uid);
    if (!item)
        return;
    // Tells the collecting loops of onNodesRegroup to stop walking the maps, which have just
    // changed. The flag is lowered again at the start of the next collection.
    m_regroupAbort = true;
    item->setSelected(false);
    removeItem(item);
    delete item;
}

GraphicsTrackItem *GraphicsScene::graphicsTrackableGet(const QString &uid) const
{
    return m_trackItems.value(uid);
}

QList<GraphicsTrackItem *> GraphicsScene::graphicsTrackableGetAll() const
{
    return m_trackItems.values();
}

void GraphicsScene::clearTrackItems()
{
    // The pin is not a trackable marker but goes with them; refreshBadgePin or insertBadgePin
    // makes it again.
    deletePinItem();
    graphicsTrackableDeleteAll();
    graphicsGroupDeleteAll();
}

void GraphicsScene::setTrackActionsConnected(bool)
{
}

void GraphicsScene::onNewLineAnimationFinished()
{
    emit RegroupNodes();
}

// ---------------------------------------------------------------------------------------
// Node grouping

void GraphicsScene::graphicsGroupInsert(GraphicsNodesGroupItem *item)
{
    if (!item)
        return;
    m_groupItems.insert(item->uid(), item);
    if (item->scene() != this)
        addItem(item);
}

void GraphicsScene::graphicsGroupDelete(const QString &uid)
{
    // An unknown uid gives null from take, and deleting null does nothing. For a known one the
    // item's destructor also removes it from the scene.
    delete m_groupItems.take(uid);
}

GraphicsNodesGroupItem *GraphicsScene::graphicsGroupGet(const QString &uid) const
{
    return m_groupItems.value(uid);
}

QList<GraphicsNodesGroupItem *> GraphicsScene::graphicsGroupGetAll() const
{
    return m_groupItems.values();
}

// Collects the input of one grouping pass and hands it to the manager. Only one pass is under way
// at a time: guiUpdated turns a request away until onUpdateNodes has applied the previous result,
// and onUpdateNodes then repeats a request that was refused.
void GraphicsScene::onNodesRegroup()
{
    if (!m_groupManager->guiUpdated())
        return;
    QGraphicsView *view = getView();
    if (!view)
        return;

    // Entry 0 carries all the trackable markers as single nodes. The entries after it describe the
    // existing group markers by uid and centre only, without nodes; onUpdateNodes expects the same
    // layout back, with entry 0 as the ungrouped ones.
    GraphicsGroupManager::GroupList groups(1);
    m_regroupAbort = false;
    GraphicsGroupManager::Group &singles = groups.first();
    singles.nodes.reserve(m_trackItems.size());
    const QTransform zoom = view->transform();
    for (const GraphicsTrackItem *item : qAsConst(m_trackItems)) {
        if (m_regroupAbort)
            break;
        GraphicsGroupManager::Node node;
        node.uid = item->getUID();
        // Positions go over in view pixels, so closeness depends on the zoom: two markers 100
        // scene units apart are 25 pixels apart at a scale of 0.25 and 200 pixels apart at a scale
        // of 2.
        node.pos = groupingPixel(zoom, item->pos());
        node.selected = item->isSelected();
        singles.nodes.append(node);
    }
    for (const GraphicsNodesGroupItem *marker : qAsConst(m_groupItems)) {
        if (m_regroupAbort)
            break;
        GraphicsGroupManager::Group group;
        group.uid = marker->uid();
        group.center = groupingPixel(zoom, marker->pos());
        groups.append(group);
    }
    m_groupManager->updateData(groups);
}

// Applies the zoom and clamps before rounding. A coordinate of 1e8 at a scale of 50 gives 5e9,
// beyond the 2147483647 of a 32-bit int, and comes back as 1e9.
QPoint GraphicsScene::groupingPixel(const QTransform &zoom, const QPointF &scenePoint)
{
    // Far off the screen at a high zoom, a point stays a number of pixels an int holds.
    constexpr double kFarthest = 1e9;
    const QPointF pixel = zoom.map(scenePoint);
    return QPoint(qRound(qBound(-kFarthest, pixel.x(), kFarthest)), qRound(qBound(-kFarthest, pixel.y(), kFarthest)));
}

// Applies a finished pass in three steps: known group markers are updated or deleted, the members
// of groups are hidden and new group markers made, then the ungrouped markers are shown. Uids are
// looked up afresh at each step, so a marker that has gone since the collection is passed over.
void GraphicsScene::onUpdateNodes(GraphicsGroupManager::GroupList groups)
{
    QGraphicsView *view = getView();
    // A refresh since the pass took its input may have removed the markers it names.
    if (view && !m_groupManager->resultCleared()) {
        // Undoes the scaling of groupingPixel: at a scale of 0.25 a centre of (50, 20) pixels
        // lands at (200, 80) in the scene. The transform is the view's current one, not the one
        // the pass was collected with.
        const QTransform back = view->transform().inverted();
        for (GraphicsGroupManager::Group &group : groups) {
            GraphicsNodesGroupItem *marker = group.uid.isEmpty() ? nullptr : m_groupItems.value(group.uid);
            if (!marker)
                continue;
            // The marker for this uid exists already. Clearing the flag keeps the next loop from
            // making a second one and overwriting the map entry of the first.
            group.isNew = false;
            // A group needs at least two nodes. With one or none left, its marker is deleted
            // instead of moved.
            if (group.nodes.size() > 1) {
                QList<QString> uids;
                for (const GraphicsGroupManager::Node &node : qAsConst(group.nodes))
                    uids.append(node.uid);
                marker->setNodesUIDs(uids);
                marker->setPos(back.map(QPointF(group.center)));
            } else {
                QMutexLocker locker(&m_mutex);
                graphicsGroupDelete(group.uid);
            }
        }
        // Starts at 1 because entry 0 holds the ungrouped markers, which the last step shows.
        for (int i = 1; i < groups.size(); ++i) {
            const GraphicsGroupManager::Group &group = groups.at(i);
            QList<QString> hidden;
            for (const GraphicsGroupManager::Node &node : group.nodes) {
                GraphicsTrackItem *item = m_trackItems.value(node.uid);
                // A selected marker stays visible although the pass grouped it, and it is left out
                // of the list a new group marker gets.
                if (!item || item->isSelected())
                    continue;
                item->hide();
                hidden.append(node.uid);
            }
            if (group.isNew) {
                auto *marker = new GraphicsNodesGroupItem(group.uid);
                marker->setNodesUIDs(hidden);
                marker->setPos(back.map(QPointF(group.center)));
                graphicsGroupInsert(marker);
            }
        }
        if (!groups.isEmpty()) {
            for (const GraphicsGroupManager::Node &node : groups.first().nodes) {
                // Markers made hidden by insertTrackItem, and those whose group has dissolved,
                // become visible here.
                if (GraphicsTrackItem *item = m_trackItems.value(node.uid))
                    item->show();
            }
        }
    }
    // Without a view, or overtaken by a refresh, the result is dropped, but the manager is
    // re-armed all the same, so that grouping resumes with the scene as it is now.
    m_groupManager->setGuiUpdated();
    // A request refused while this pass ran is served now; queued, so that it is collected
    // once this delivery has returned.
    if (m_groupManager->needReupdate())
        QMetaObject::invokeMethod(this, &GraphicsScene::RegroupNodes, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------
// Installer's pin

void GraphicsScene::refreshBadgePin()
{
    // The pin exists only while the area holds a badge_pin property outside eWinlocMode, so each
    // refresh compares the two and makes or deletes the item to match.
    const IProperties *area = floorPlanParent();
    if (m_mode == eWinlocMode || !area || !area->contains(QStringLiteral("badge_pin"))) {
        deletePinItem();
        return;
    }
    if (!m_pinItem) {
        m_pinItem = new GraphicsPinItem(this);
        addItem(m_pinItem);
    }
    updateBadgePin();
}

void GraphicsScene::updateBadgePin()
{
    if (!m_pinItem)
        return;
    const IProperties *area = m_floorPlan ? m_floorPlan->parent() : nullptr;
    // The stored value is in model coordinates and is mapped on each update. Without a floor plan
    // or area the pin goes to the scene's origin.
    m_pinItem->setPos(area ? mapFromModel(area->value(QStringLiteral("badge_pin")).toPointF()) : QPointF());
    TrackableObject *badge = nullptr;
    if (m_document) {
        NodesModel *nodes = m_document->getNodesModel();
        badge = nodes->findTrackByUID(nodes->getUserBadgeUID());
    }
    // The target is set even when no badge was found, so that a pin does not go on pointing at an
    // earlier trackable.
    m_pinItem->setTarget(badge);
}

void GraphicsScene::insertBadgePin()
{
    if (m_pinItem)
        return;
    m_pinItem = new GraphicsPinItem(this);
    addItem(m_pinItem);
    updateBadgePin();
}

// The reverse of the placing in updateBadgePin: the pin's scene position is mapped back to the
// model and stored in the area. Without a pin, plan or area nothing is written.
void GraphicsScene::saveBadgePin()
{
    if (!m_pinItem || !m_floorPlan || !m_floorPlan->parent())
        return;
    m_floorPlan->parent()->insert(QStringLiteral("badge_pin"), mapToModel(m_pinItem->pos()));
}

void GraphicsScene::deleteBadgePin()
{
    deletePinItem();
}

void GraphicsScene::deletePinItem()
{
    delete m_pinItem;
    m_pinItem = nullptr;
}

void GraphicsScene::onCreateBadgePin()
{
    IProperties *area = hasArea() ? floorPlanParent() : nullptr;
    const auto *action = qobject_cast<const QAction *>(sender());
    // The action must carry a QPointF, in scene coordinates. With other data nothing is stored,
    // and the refresh below only brings the pin in line with what the area holds already.
    if (area && action && action->data().type() == QVariant::PointF)
        area->insert(QStringLiteral("badge_pin"), mapToModel(action->data().toPointF()));
    refreshBadgePin();
}

void GraphicsScene::onDeleteBadgePin()
{
    // The property has to go along with the item: if it stayed, the next refreshBadgePin would
    // make the pin again.
    if (IProperties *area = hasArea() ? floorPlanParent() : nullptr)
        area->remove(QStringLiteral("badge_pin"));
    deletePinItem();
}

// ---------------------------------------------------------------------------------------
// Trackable commands

TrackableObject *GraphicsScene::senderTrackable() const
{
    // sender() is only set while a slot runs for a signal. Called directly, or from an object that
    // is no QAction, this gives null, and the commands built on it then do nothing. The
    // dynamic_cast also turns away actions that carry another kind of IProperties.
    const auto *action = qobject_cast<const QAction *>(sender());
    return action ? dynamic_cast<TrackableObject *>(IProperties::fromVariant(action->data())) : nullptr;
}

void GraphicsScene::onSelectTrackable()
{
    TrackableObject *trackable = senderTrackable();
    if (!trackable || !m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    // Works as a toggle. Selecting goes through the model, while deselecting acts on the marker,
    // so a selected trackable without a marker on this plan is left as it is.
    if (!nodes->getSelectedTrackables().contains(trackable)) {
        nodes->setSelectedTrackables(this, {trackable});
    } else if (GraphicsTrackItem *item = m_trackItems.value(trackable->getUID())) {
        item->setSelected(false);
    }
}

void GraphicsScene::onRemoveTrackable()
{
    TrackableObject *trackable = senderTrackable();
    if (!trackable || !m_document)
        return;
    QString question = tr("Do you want to delete selected item") + QStringLiteral(" (")
                       + trackable->showDisplayName() + QStringLiteral(")?");
    // The name is the user's: shown as the characters typed, never as markup.
    if (Qt::mightBeRichText(question))
        question = Qt::convertFromPlainText(question, Qt::WhiteSpaceNormal);
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, qobject_cast<QWidget *>(parent()), tr("Deleting..."), question,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_document->getNodesModel()->removeTrack(trackable, true);
}

void GraphicsScene::onHideTrackable()
{
    TrackableObject *trackable = senderTrackable();
    if (!trackable || !m_document)
        return;
    // The property is written before the model is told, so whoever reacts to updateTrack reads the
    // new value.
    trackable->insert(QStringLiteral("show"), false);
    m_document->getNodesModel()->updateTrack(trackable, false);
}

void GraphicsScene::onSetInstallerBadge()
{
    TrackableObject *trackable = senderTrackable();
    if (trackable && m_document)
        m_document->getNodesModel()->setUserBadge(trackable);
}

void GraphicsScene::onUnsetInstallerBadge()
{
    if (m_document)
        m_document->getNodesModel()->setUserBadge(nullptr);
}

// Resolves the selected items to trackables: a marker gives its own, a group marker gives its
// members. Members are looked up by uid in the document, and uids that are no longer there are
// skipped. The type is checked before each static_cast because the selection can hold other kinds
// of items.
QList<TrackableObject *> GraphicsScene::selectedTrackables() const
{
    QList<TrackableObject *> trackables;
    if (!m_document)
        return trackables;
    for (QGraphicsItem *item : selectedItems()) {
        if (item->type() == TrackItemType) {
            if (TrackableObject *trackable = static_cast<GraphicsTrackItem *>(item)->getTrackData())
                trackables.append(trackable);
        } else if (item->type() == NodesGroupItemType) {
            for (const QString &uid : static_cast<GraphicsNodesGroupItem *>(item)->nodesUIDs()) {
                if (TrackableObject *trackable = m_document->getNodesModel()->findTrackByUID(uid))
                    trackables.append(trackable);
            }
        }
    }
    return trackables;
}

void GraphicsScene::onRemoveSelectedTrackables()
{
    const QList<TrackableObject *> trackables = selectedTrackables();
    if (trackables.isEmpty())
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, dialogParent(), tr("Deleting..."),
        tr("Do you want to delete %Ln selected trackables?", nullptr, trackables.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The document was last checked by selectedTrackables, before the question was put, so it is
    // checked again after the answer.
    if (answer != QMessageBox::Yes || !m_document)
        return;
    for (TrackableObject *trackable : trackables)
        m_document->getNodesModel()->removeTrack(trackable, true);
}

void GraphicsScene::onHideSelectedTrackables()
{
    // hideNodes takes a list of the base class, and a QList of derived pointers does not convert
    // to it, so the pointers are copied one by one.
    QList<IProperties *> trackables;
    for (TrackableObject *trackable : selectedTrackables())
        trackables.append(trackable);
    hideNodes(trackables, false);
}
