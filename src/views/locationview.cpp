/*
 * Shows the areas of the current site as plan thumbnails, captioned with the area's name and,
 * where it has them, its numbers of anchors and trackables. refresh() rebuilds the list, update()
 * redraws the existing items and updateItemNames() rewrites the captions alone. The numbers come
 * from maps filled by recalcAnchors() and recalcTracks(), which must run before captions are
 * written. Items hold uids, not pointers, and look their area up again when needed. Model signals
 * pick among these steps, and a double click or Enter makes an area the current object.
 */
#include "views/locationview.h"
#include "ui_locationview.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <cmath>

namespace {
const QString kName = QStringLiteral("name");
const QString kUid = QStringLiteral("uid");
const QString kAreaUid = QStringLiteral("sublocation_uid");
// A trackable names its area inside its position under this key, whereas an anchor holds it as a
// property of its own under kAreaUid.
const QString kPositionArea = QStringLiteral("sl_id");
const QString kRotation = QStringLiteral("image_rotation");

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

Location *currentSite(const Document *document)
{
    // Null without a document, and also when the current place is not a site, since the cast then
    // fails. Callers treat both as having no site.
    return document ? dynamic_cast<Location *>(document->getPlaceModel()->getCurrentPlace()) : nullptr;
}

// Degrees as the plan holds them; a value read from a file or a server that is not a
// number turns nothing.
double rotationOf(const FloorPlan *plan)
{
    const double degrees = plan->value(kRotation, 0.0).toDouble();
    return std::isfinite(degrees) ? degrees : 0.0;
}
}

LocationView::LocationView(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LocationView)
{
    // setupUi also connects the slots whose names start with on_ by matching object names, so
    // renaming the slider or the list in the form would cut those slots off.
    ui->setupUi(this);
    ui->horizontalSlider->setValue(ui->list_sublocations->gridSize().width());

    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &LocationView::onCurrentDocumentChanged);
    connect(ImageManager::getInstance(), &ImageManager::imageReady, this, &LocationView::onImageReceived);
    // Bind to a document that was made current before the overview existed.
    if (Document *document = currentDocument())
        onCurrentDocumentChanged(document, nullptr);
}

LocationView::~LocationView()
{
    delete ui;
}

void LocationView::onCurrentDocumentChanged(Document *current, Document *previous)
{
    if (previous) {
        // A null signal and slot match every connection from that model to this view, so the
        // document left behind no longer changes the list.
        disconnect(previous->getNodesModel(), nullptr, this, nullptr);
        disconnect(previous->getPlaceModel(), nullptr, this, nullptr);
    }
    if (!current)
        return;
    NodesModel *nodes = current->getNodesModel();
    // Unique connections keep a repeat from doubling the slots, for instance when a document bound
    // in the constructor is announced again.
    connect(nodes, &NodesModel::NotifyAnchorEvent, this, &LocationView::onNotifyAnchorEvent, Qt::UniqueConnection);
    connect(nodes, &NodesModel::NotifyTrackEvent, this, &LocationView::onNotifyTrackEvent, Qt::UniqueConnection);
    connect(nodes, &NodesModel::PositionChanged, this, &LocationView::onPositionChanged, Qt::UniqueConnection);
    connect(current->getPlaceModel(), &PlaceModel::NotifyEvent, this, &LocationView::onNotifyPlaceEvent,
            Qt::UniqueConnection);
}

// --- building the list -----------------------------------------------------------------------

void LocationView::refresh()
{
    // clear() deletes the items, so a pointer to one must not be kept across a refresh.
    ui->list_sublocations->clear();
    QString siteName;
    Document *document = currentDocument();
    if (Location *site = currentSite(document)) {
        siteName = site->getString(kName);
        // The counts come first, because insertItem writes each caption from them.
        recalcAnchors();
        recalcTracks();
        const QList<SubLocation *> areas = site->getSubLocations();
        for (SubLocation *area : areas) {
            if (area && !area->isDeleted())
                insertItem(area);
        }
        // Sorting compares the captions as they stand now, so it follows the last insert.
        ui->list_sublocations->sortItems(Qt::AscendingOrder);
    }
    showSiteName(siteName.isEmpty() ? tr("No site is selected") : siteName);
}

void LocationView::showSiteName(const QString &name)
{
    ui->label_location->setText(name);
    // The name gives way to the scale slider where the panel is narrow: it is read in full
    // in the tip.
    ui->label_location->setToolTip(name);
}

void LocationView::insertItem(SubLocation *area)
{
    auto *item = new QListWidgetItem();
    // The area uid finds the area again later. The plan uid set below lets onImageReceived match a
    // preview that arrives afterwards.
    item->setData(AreaUidRole, area->getUID());
    if (FloorPlan *plan = area->getCurFloorPlanOrFirst())
        item->setData(PlanUidRole, plan->getUID());
    updateItem(item, area);
    ui->list_sublocations->addItem(item);
}

// Hides QWidget::update(). It redoes the icons and captions of existing items; adding or removing
// items takes refresh().
void LocationView::update()
{
    Document *document = currentDocument();
    for (int row = 0; row < ui->list_sublocations->count(); ++row)
        updateItem(ui->list_sublocations->item(row));
    if (Location *site = currentSite(document))
        showSiteName(site->getString(kName));
}

void LocationView::updateItem(QListWidgetItem *item)
{
    Document *document = currentDocument();
    if (!item || !document)
        return;
    if (SubLocation *area = document->getPlaceModel()->findSubLocationByUID(item->data(AreaUidRole).toString()))
        updateItem(item, area);
}

void LocationView::updateItem(QListWidgetItem *item, SubLocation *area)
{
    // Set first, then cleared below where the default picture stands in for a plan's preview.
    // onNotifyPlaceEvent reads it.
    item->setData(FollowsPlanRole, true);
    ImageManager *store = ImageManager::getInstance();
    QImage image;
    double rotation = 0.0;
    if (FloorPlan *plan = area->getCurFloorPlanOrFirst()) {
        image = store->getPreviewImage(plan->getUID());
        if (image.isNull())
            image = store->getDefaultImage();
        // Images compare by content, so this catches both the fallback above and a default picture
        // handed out by the store itself. That picture is not the plan, so it is not turned.
        if (image == store->getDefaultImage())
            item->setData(FollowsPlanRole, false);
        else
            rotation = rotationOf(plan);
    } else {
        image = store->getDefaultImage();
    }
    item->setIcon(thumbnail(image, rotation));
    updateItemName(item, area);
}

QIcon LocationView::thumbnail(const QImage &image, double rotation) const
{
    const QSize iconSize = ui->list_sublocations->iconSize();
    // A canvas of the full icon size keeps the icons equally large whatever the proportions of the
    // picture; the rest stays transparent.
    QImage canvas(iconSize, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QImage picture = image;
    // Turned before scaling, because a quarter turn swaps the sides. With icons of 90 x 80, a 400
    // x 200 picture scales to 90 x 45, but turned by 90 degrees it is 200 x 400 and scales to 40 x
    // 80.
    if (rotation != 0.0 && picture != ImageManager::getInstance()->getDefaultImage())
        picture = picture.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
    if (!picture.isNull()) {
        picture = picture.scaled(iconSize, Qt::KeepAspectRatio, Qt::FastTransformation);
        QPainter painter(&canvas);
        // Centres the picture: at 90 x 45 on a 90 x 80 canvas it lands at x 0 and y 17, half of 35
        // in whole pixels.
        painter.drawImage((iconSize.width() - picture.width()) / 2, (iconSize.height() - picture.height()) / 2,
                          picture);
    }
    return QIcon(QPixmap::fromImage(canvas));
}

void LocationView::updateItemName(QListWidgetItem *item, SubLocation *area)
{
    // updateItemNames passes null when the uid no longer leads to an area; the caption is then
    // blanked.
    if (!area) {
        item->setText(QString());
        return;
    }
    const QString uid = area->getUID();
    const int anchors = m_anchorCount.value(uid, 0);
    const int trackables = m_trackCount.value(uid, 0);
    const QString name = area->getString(kName);
    // One count above zero shows both: 4 anchors and no trackables give "Hall (4, 0)", while an
    // area with neither is just "Hall".
    if (anchors != 0 || trackables != 0)
        item->setText(QStringLiteral("%1 (%2, %3)").arg(name).arg(anchors).arg(trackables));
    else
        item->setText(name);
}

void LocationView::updateItemNames()
{
    Document *document = currentDocument();
    if (!document)
        return;
    PlaceModel *places = document->getPlaceModel();
    for (int row = 0; row < ui->list_sublocations->count(); ++row) {
        QListWidgetItem *item = ui->list_sublocations->item(row);
        updateItemName(item, places->findSubLocationByUID(item->data(AreaUidRole).toString()));
    }
}

QListWidgetItem *LocationView::findItemByID(const QString &areaUid) const
{
    for (int row = 0; row < ui->list_sublocations->count(); ++row) {
        QListWidgetItem *item = ui->list_sublocations->item(row);
        if (item->data(AreaUidRole).toString() == areaUid)
            return item;
    }
    // Null means that no item stands for this area, for instance because it was flagged deleted at
    // the last refresh.
    return nullptr;
}

// --- counters --------------------------------------------------------------------------------

void LocationView::recalcAnchors()
{
    // Both maps are rebuilt from scratch: counts by area for the captions, and the area of each
    // anchor, by which onNotifyAnchorEvent tells a move from other edits.
    m_anchorCount.clear();
    m_anchorArea.clear();
    Document *document = currentDocument();
    if (!document)
        return;
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
    for (const Anchor *anchor : anchors) {
        if (anchor->isDeleted())
            continue;
        const QString area = anchor->getString(kAreaUid);
        m_anchorCount[area] += 1;
        m_anchorArea.insert(anchor->getString(kUid), area);
    }
}

void LocationView::recalcTracks()
{
    m_trackCount.clear();
    m_trackArea.clear();
    Document *document = currentDocument();
    if (!document)
        return;
    const QList<TrackableObject *> trackables = document->getNodesModel()->getFreeTracks();
    for (const TrackableObject *trackable : trackables) {
        const QString area = trackable->getPosition().value(kPositionArea).toString();
        // A trackable without an area enters neither map. A later lookup in m_trackArea then gives
        // an empty string, equal to the area in its position, and onPositionChanged sees no move.
        if (area.isEmpty())
            continue;
        m_trackCount[area] += 1;
        m_trackArea.insert(trackable->getString(kUid), area);
    }
}

// --- notifications ---------------------------------------------------------------------------

void LocationView::onNotifyPlaceEvent(eNotify code, IProperties *item)
{
    switch (code) {
    case Insert:
    case Remove:
    case Clear:
    case Refresh:
        refresh();
        break;
    case Update:
        if (auto *plan = dynamic_cast<FloorPlan *>(item)) {
            // A thumbnail waiting for the store's preview is repainted when it arrives.
            QListWidgetItem *listItem = findItemByID(plan->getSubLocationUID());
            if (!listItem || listItem->data(FollowsPlanRole).toBool())
                update();
        } else {
            update();
        }
        break;
    case Select:
        break;
    }
}

void LocationView::onNotifyAnchorEvent(eNotify code, Anchor *anchor)
{
    if (isHidden())
        return;
    switch (code) {
    case Insert:
    case Remove:
    case Clear:
    case Refresh:
        break;
    case Update:
        // Only a move to another area changes the counts.
        if (!anchor || m_anchorArea.value(anchor->getString(kUid)) == anchor->getString(kAreaUid))
            return;
        break;
    case Select:
        return;
    }
    // Moving an anchor from an area with 4 to one with 1 leaves 3 and 2, so the recount comes
    // first and then all captions are rewritten.
    recalcAnchors();
    updateItemNames();
}

void LocationView::onNotifyTrackEvent(eNotify code, TrackableObject *trackable)
{
    Q_UNUSED(trackable)
    if (isHidden())
        return;
    // Only changes to the set of trackables matter here; a move between areas arrives through
    // onPositionChanged.
    if (code != Insert && code != Remove && code != Clear && code != Refresh)
        return;
    recalcTracks();
    updateItemNames();
}

void LocationView::onPositionChanged(TrackableObject *trackable)
{
    if (isHidden() || !trackable)
        return;
    const QString area = trackable->getPosition().value(kPositionArea).toString();
    // A move within the same area stops here. Leaving for no area at all gives an empty uid, which
    // differs from the recorded one and so leads to a recount.
    if (m_trackArea.value(trackable->getString(kUid)) == area)
        return;
    recalcTracks();
    updateItemNames();
}

void LocationView::onImageReceived(const QString &uid, ImageManager::ImageType type, QImage image, QSize size)
{
    Q_UNUSED(size)
    if (type != ImageManager::PreviewImage || image.isNull())
        return;
    for (int row = 0; row < ui->list_sublocations->count(); ++row) {
        QListWidgetItem *item = ui->list_sublocations->item(row);
        if (item->data(PlanUidRole).toString() != uid)
            continue;
        Document *document = currentDocument();
        if (!document)
            continue;
        Location *site = currentSite(document);
        if (!site)
            return;
        const QString areaUid = item->data(AreaUidRole).toString();
        const QList<SubLocation *> areas = site->getSubLocations();
        for (SubLocation *area : areas) {
            if (!area || area->getUID() != areaUid)
                continue;
            if (FloorPlan *plan = area->getCurFloorPlanOrFirst()) {
                item->setData(FollowsPlanRole, false);
                // The arriving image is used directly and turned as updateItem would turn it, so
                // both routes give the same thumbnail.
                item->setIcon(thumbnail(image, rotationOf(plan)));
            }
            return;
        }
    }
}

// --- scale and selection ---------------------------------------------------------------------

void LocationView::on_horizontalSlider_valueChanged(int value)
{
    // A value of 100 gives cells of 100 x 100 and icons of 90 x 80, which leaves 20 pixels of the
    // height free.
    ui->list_sublocations->setIconSize(QSize(value - 10, value - 20));
    ui->list_sublocations->setGridSize(QSize(value, value));
    // The present icons were drawn on canvases of the old size, so they are rendered anew.
    update();
}

void LocationView::selectSubLocation(QListWidgetItem *item)
{
    Document *document = currentDocument();
    if (!item || !document)
        return;
    PlaceModel *places = document->getPlaceModel();
    // An area that can no longer be found leaves the current object as it is.
    if (SubLocation *area = places->findSubLocationByUID(item->data(AreaUidRole).toString()))
        places->setCurrentObject(area);
}

void LocationView::on_list_sublocations_itemDoubleClicked(QListWidgetItem *item)
{
    selectSubLocation(item);
}

void LocationView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Keys arrive here when the focused child has not accepted them. Without a current item
        // the pointer is null, which selectSubLocation ignores, and the key is still accepted.
        selectSubLocation(ui->list_sublocations->currentItem());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
