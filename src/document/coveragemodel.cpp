/*
 * Keeps a project's coverage layers and runs the edits on them. Editor requests arrive in
 * onNotifyCoverageEvent and go on to the insert, update, delete and select methods, which flag the
 * layer and then announce the change. Paste and join build new layers from copied bags and hand
 * them to those same methods, so flags, selection and events follow one path. The selection holds
 * borrowed pointers into the layer list, while the paste buffer and the edit backup own separate
 * copies. The backup has to be taken before isDataChanged or restoreCopy can say or do anything
 * useful.
 */
#include "document/coveragemodel.h"

#include "common/utils.h"
#include "document/placemodel.h"
#include "document/plangeometry.h"
#include "document/sublocation.h"

#include <QPolygon>
#include <cmath>

namespace {
const QString kUid = QStringLiteral("uid");
const QString kAreaUid = QStringLiteral("sublocation_uid");

// Radius and margin steps the location service works with (mm).
constexpr int kRadiusMin = 250;
constexpr int kRadiusMax = 30000;
constexpr int kMarginMin = 1000;
constexpr int kMarginMax = 15000;
constexpr int kLengthStep = 250;

// Rounds down to a multiple of 250 after testing the limits: with the radius limits, 1130 gives
// 1000, 100 gives 250 and 30100 gives 30000. The minimums are multiples of 250 themselves, so
// rounding down never falls below them.
int clampToStep(int value, int minimum, int maximum)
{
    if (value > maximum)
        return maximum;
    if (value < minimum)
        return minimum;
    return value - value % kLengthStep;
}

// QPolygon's set operations return closed outlines (the last point repeats the first).
QList<QPoint> openOutline(const QPolygon &closed)
{
    // An empty result of a set operation has no closing point, and removeLast on an empty list is
    // not allowed.
    QList<QPoint> points = closed.toList();
    if (!points.isEmpty())
        points.removeLast();
    return points;
}

QPolygon polygonOf(const CoverageLayer *layer)
{
    return QPolygon(layer->getPositions().toVector());
}

// The smallest vertex count of a polygon outline that still encloses an area.
constexpr int kMinOutlineVertices = 3;
}

CoverageModel::CoverageModel(QObject *parent)
    : IModel(parent)
{
}

CoverageModel::~CoverageModel()
{
    // The backup and the paste buffer hold copies of their own, so they are destroyed separately.
    // The selection only borrows from m_layers and is cleared without deleting anything.
    destroyCopy();
    qDeleteAll(m_pasteLayers);
    m_pasteLayers.clear();
    m_selection.clear();
    qDeleteAll(m_layers);
    m_layers.clear();
}

void CoverageModel::setPlaceModel(PlaceModel *places)
{
    // Held through a QPointer: the place model is not owned, and the pointer turns null when that
    // model is destroyed, which is why its users test it first.
    m_places = places;
}

PlaceModel *CoverageModel::getPlaceModel() const
{
    return m_places;
}

void CoverageModel::notifyCoverageEvent(QObject *sender, eNotify code, CoverageLayer *layer)
{
    emit NotifyCoverageEvent(sender, code, layer);
    // Only these three codes change content. Selecting, clearing and refreshing concern the views
    // alone and do not count as a change of the entity.
    if (code == eNotify::Insert || code == eNotify::Remove || code == eNotify::Update)
        emit EntityChanged(CoverageLayer::TypeName);
}

void CoverageModel::refresh(QObject *sender)
{
    emit NotifyCoverageEvent(sender, eNotify::Refresh, nullptr);
}

const QList<CoverageLayer *> &CoverageModel::getAllLayers() const
{
    // Includes layers flagged as deleted. The reference follows later edits of the list, so a loop
    // that inserts or deletes layers needs its own copy, as in cancelProcess.
    return m_layers;
}

QList<CoverageLayer *> CoverageModel::getSublocationLayers(const QString &areaUid) const
{
    QList<CoverageLayer *> layers;
    for (CoverageLayer *layer : m_layers) {
        // Layers waiting for their deletion to be committed are left out here, unlike in
        // getAllLayers and findLayerByUID.
        if (!layer->isDeleted() && layer->getAreaUID() == areaUid)
            layers.append(layer);
    }
    return layers;
}

CoverageLayer *CoverageModel::findLayerByUID(const QString &uid) const
{
    for (CoverageLayer *layer : m_layers) {
        if (layer->getUID() == uid)
            return layer;
    }
    return nullptr;
}

CoverageLayer *CoverageModel::getCurrentLayer() const
{
    return m_selection.isEmpty() ? nullptr : m_selection.first();
}

const QList<CoverageLayer *> &CoverageModel::getSelectedLayers() const
{
    return m_selection;
}

QList<CoverageLayer *> &CoverageModel::getPasteLayers()
{
    // Hands out the buffer itself. The model still owns the layers in it and deletes them when the
    // buffer is replaced or the model is destroyed.
    return m_pasteLayers;
}

QString CoverageModel::getCurrentAreaUID() const
{
    if (!m_places)
        return QString();
    // The current place may be of another kind than SubLocation, or there may be none; the cast
    // then gives null and the area uid is empty.
    const auto *area = dynamic_cast<const SubLocation *>(m_places->getCurrentPlace());
    return area ? area->value(kUid).toString() : QString();
}

bool CoverageModel::hasFileChanges() const
{
    return m_fileChanges;
}

void CoverageModel::clearFileChanges()
{
    m_fileChanges = false;
}

bool CoverageModel::hasSyncChanges() const
{
    // Asks the layers' own flags, so clearing the file change mark does not affect the answer.
    for (const CoverageLayer *layer : m_layers) {
        if (layer->isChanged())
            return true;
    }
    return false;
}

int CoverageModel::getMaxConnectorLength1D() const { return m_maxConnectorLength1D; }
void CoverageModel::setMaxConnectorLength1D(int lengthMm) { m_maxConnectorLength1D = lengthMm; }
int CoverageModel::getMaxConnectorLength2D() const { return m_maxConnectorLength2D; }
void CoverageModel::setMaxConnectorLength2D(int lengthMm) { m_maxConnectorLength2D = lengthMm; }

// The model takes over the layer, which must be allocated with new. The event goes out last, when
// the layer is already listed and has its uid, so a listener can look it up.
bool CoverageModel::insertLayer(QObject *sender, CoverageLayer *layer, bool notify)
{
    if (!layer)
        return false;
    m_fileChanges = true;
    layer->setInsertFlag(true);
    // A uid that is already set is kept; paste and join rely on this, as they assign a fresh one
    // beforehand.
    if (layer->getUID().isEmpty())
        layer->insert(kUid, createNewUID());
    m_layers.append(layer);
    if (notify)
        notifyCoverageEvent(sender, eNotify::Insert, layer);
    return true;
}

// Called after the layer's values have been edited: it flags the change and brings radius and
// margin into their permitted steps.
bool CoverageModel::updateLayer(QObject *sender, CoverageLayer *layer, bool notify)
{
    if (!layer)
        return false;
    m_fileChanges = true;
    layer->setUpdateFlag(true);

    // Bounding comes before the event, so listeners read the final values. A layer without a
    // radius or margin does not gain one here.
    if (layer->hasRadius()) {
        const int radius = layer->getRadius();
        const int bounded = clampToStep(radius, kRadiusMin, kRadiusMax);
        if (bounded != radius)
            layer->setRadius(bounded);
    }
    if (layer->hasMargin()) {
        const int margin = layer->getMargin();
        const int bounded = clampToStep(margin, kMarginMin, kMarginMax);
        if (bounded != margin)
            layer->setMargin(bounded);
    }

    if (notify)
        notifyCoverageEvent(sender, eNotify::Update, layer);
    return true;
}

bool CoverageModel::deleteLayer(QObject *sender, CoverageLayer *layer, bool notify)
{
    if (!layer)
        return false;
    // A second deletion succeeds without another event.
    if (layer->isDeleted())
        return true;

    // The layer may be destroyed below, so the selection must let go of it first. The whole
    // selection is dropped, and this is announced even when notify is false.
    if (m_selection.contains(layer))
        selectLayer(this, nullptr, true);

    if (layer->isInserted() && !layer->isSent()) {
        // Never reached the server: nothing to commit, so it leaves the model at once. One
        // whose insert went unanswered may be there: the next save looks for it and deletes it.
        m_layers.removeAll(layer);
        // The layer is out of the list but still alive during this event, so directly connected
        // listeners may read it. After the return the caller's pointer is invalid.
        if (notify)
            notifyCoverageEvent(sender, eNotify::Remove, layer);
        delete layer;
        return true;
    }

    m_fileChanges = true;
    layer->setDeleteFlag(true);
    if (notify)
        notifyCoverageEvent(sender, eNotify::Remove, layer);
    return true;
}

bool CoverageModel::selectLayer(QObject *sender, CoverageLayer *layer, bool notify)
{
    // Replaces any multiple selection; a null layer simply leaves nothing selected.
    m_selection.clear();
    if (layer)
        m_selection.append(layer);
    if (notify)
        emit NotifyCoverageEvent(sender, eNotify::Select, layer);
    return true;
}

void CoverageModel::setSelectedLayers(QObject *sender, const QList<CoverageLayer *> &layers)
{
    m_selection = layers;
    // The event carries only the first selected layer, the one getCurrentLayer returns; listeners
    // that need the others read getSelectedLayers.
    emit NotifyCoverageEvent(sender, eNotify::Select, m_selection.isEmpty() ? nullptr : m_selection.first());
}

void CoverageModel::onNotifyCoverageEvent(eNotify code, CoverageLayer *layer)
{
    // Qt's sender() names the emitting object only while the slot runs because of a signal; in a
    // plain call it is null.
    QObject *editor = sender();
    switch (code) {
    case eNotify::Select:
        selectLayer(editor, layer, true);
        break;
    case eNotify::Insert:
        insertLayer(editor, layer, true);
        break;
    case eNotify::Remove:
        deleteLayer(editor, layer, true);
        break;
    case eNotify::Update:
        updateLayer(editor, layer, true);
        break;
    // Refresh and Clear tell views to reload or let go; they are no edits to perform.
    default:
        break;
    }
}

void CoverageModel::setCoverage(const QList<CoverageLayer *> &layers)
{
    const QList<CoverageLayer *> previous = m_layers;
    m_layers = layers;
    for (CoverageLayer *old : previous) {
        // A layer found in both the old and the new list lives on; the others leave the selection
        // before they are destroyed, so no dangling pointer stays there.
        if (m_layers.contains(old))
            continue;
        m_selection.removeAll(old);
        delete old;
    }
    // The backup describes the list just replaced, so comparing with it or restoring it would no
    // longer make sense.
    destroyCopy();
}

void CoverageModel::reindex(SubLocation *area, const QString &oldUid)
{
    if (!area)
        return;
    // The area must already carry its new uid, while its layers still refer to oldUid. The loop
    // also reaches layers flagged as deleted, which keeps their reference valid until the commit.
    const QString newUid = area->value(kUid).toString();
    for (CoverageLayer *layer : qAsConst(m_layers)) {
        if (layer->getAreaUID() == oldUid)
            layer->insert(kAreaUid, newUid);
    }
}

// The key picks the axis: "offset_x" with 500 shifts the area's layers by (500, 0). Other keys
// change nothing.
void CoverageModel::moveContent(const QString &areaUid, const QString &key, int deltaMm)
{
    int dx = 0;
    int dy = 0;
    if (key == QLatin1String("offset_x"))
        dx = deltaMm;
    else if (key == QLatin1String("offset_y"))
        dy = deltaMm;
    else
        return;

    const QList<CoverageLayer *> layers = getSublocationLayers(areaUid);
    for (CoverageLayer *layer : layers) {
        layer->move(dx, dy);
        // Flagged directly instead of through updateLayer, so no event goes out for each layer.
        layer->setUpdateFlag(true);
    }
}

void CoverageModel::cancelProcess()
{
    // deleteLayer can take layers out of m_layers, so the loop runs over a copy. The contains test
    // comes before the pointer is used, because a listener to an earlier removal may have
    // destroyed that layer.
    const QList<CoverageLayer *> layers = m_layers;
    for (CoverageLayer *layer : layers) {
        if (m_layers.contains(layer) && layer->getInProcessFlag())
            deleteLayer(this, layer, true);
    }
}

bool CoverageModel::copyLayers()
{
    if (m_selection.isEmpty())
        return false;
    // Restarts the growing offset of repeated pastes.
    m_pasteCounter = 0;
    setPasteLayers(m_selection);
    return true;
}

bool CoverageModel::cutLayers()
{
    if (m_selection.isEmpty())
        return false;
    m_pasteCounter = 0;
    // The first deleteLayer call empties m_selection, so the list is kept here. The buffer is
    // filled before deleting, because deletion may destroy the sources.
    const QList<CoverageLayer *> cut = m_selection;
    setPasteLayers(cut);
    for (CoverageLayer *layer : cut)
        deleteLayer(this, layer, true);
    m_cutMark = true;
    return true;
}

void CoverageModel::setPasteLayers(const QList<CoverageLayer *> &layers)
{
    // The copies are taken before the buffer is emptied, so the buffer may be passed in.
    QList<CoverageLayer *> copies;
    copies.reserve(layers.size());
    for (const CoverageLayer *layer : layers)
        copies.append(new CoverageLayer(*layer));
    qDeleteAll(m_pasteLayers);
    m_pasteLayers = copies;
    // Remembered so that pasteLayers can tell whether its first paste lands among the originals.
    m_pasteAreaUid = getCurrentAreaUID();
}

// The mean of all vertices, not the middle of the bounding box, so a layer with many vertices
// weighs more. Corners (0,0), (4000,0), (4000,2000) and (0,2000) give (2000,1000). Summing in
// doubles avoids integer overflow.
QPoint CoverageModel::calcCenter(const QList<CoverageLayer> &layers)
{
    double sumX = 0.0;
    double sumY = 0.0;
    int count = 0;
    for (const CoverageLayer &layer : layers) {
        const QList<QPoint> points = layer.getPositions();
        for (const QPoint &p : points) {
            sumX += p.x();
            sumY += p.y();
            ++count;
        }
    }
    // Without a single vertex there is no mean, and the division below would be by zero.
    if (count == 0)
        return QPoint(0, 0);
    return QPoint(PlanGeometry::roundHalfUp(sumX / count), PlanGeometry::roundHalfUp(sumY / count));
}

bool CoverageModel::pasteLayers()
{
    if (m_pasteLayers.isEmpty())
        return false;
    // The first paste into the area the layers came from is already offset, so the copies
    // never land exactly on their originals.
    if (m_pasteCounter == 0 && getCurrentAreaUID() == m_pasteAreaUid)
        m_pasteCounter = 1;

    QList<CoverageLayer> buffered;
    for (const CoverageLayer *layer : qAsConst(m_pasteLayers))
        buffered.append(*layer);
    const QPoint centre = calcCenter(buffered);
    // Each paste moves 1000 mm further right and down, y growing upwards. In the source area the
    // first two pastes are shifted by (1000,-1000) and (2000,-2000); in another area the first
    // stays at the original position.
    const qint64 offset = qint64(m_pasteCounter) * 1000;
    const QPoint target(PlanGeometry::addClamped(centre.x(), offset),
                        PlanGeometry::addClamped(centre.y(), -offset));
    const bool pasted = pasteLayers(target);
    ++m_pasteCounter;
    return pasted;
}

bool CoverageModel::pasteLayers(const QPoint &point)
{
    if (m_pasteLayers.isEmpty())
        return false;

    QList<CoverageLayer> buffered;
    for (const CoverageLayer *layer : qAsConst(m_pasteLayers))
        buffered.append(*layer);
    const QPoint centre = calcCenter(buffered);
    // The difference of two int coordinates may not fit an int, so it is taken in 64 bits and
    // bounded before it is narrowed for move.
    const qint64 dx = qint64(point.x()) - centre.x();
    const qint64 dy = qint64(point.y()) - centre.y();
    const QString areaUid = getCurrentAreaUID();

    QList<CoverageLayer *> pasted;
    for (const CoverageLayer *source : qAsConst(m_pasteLayers)) {
        // A cloned bag starts without the source's flags, so the paste counts purely as an insert.
        // The buffer keeps its own layers for further pastes.
        CoverageLayer *layer = cloneBag(source);
        // A paste is a new layer: it must not share its identity with the original.
        layer->insert(kUid, createNewUID());
        layer->insert(kAreaUid, areaUid);
        layer->move(int(qBound(-PlanGeometry::MaxCoordinateMm, dx, PlanGeometry::MaxCoordinateMm)),
                    int(qBound(-PlanGeometry::MaxCoordinateMm, dy, PlanGeometry::MaxCoordinateMm)));
        insertLayer(this, layer, true);
        pasted.append(layer);
    }
    // Selected only after all inserts, so the selection event finds the complete group in the
    // model.
    setSelectedLayers(this, pasted);

    if (m_cutMark) {
        // Cut layers can be pasted once; copied ones any number of times.
        m_cutMark = false;
        qDeleteAll(m_pasteLayers);
        m_pasteLayers.clear();
    }
    return true;
}

void CoverageModel::createCopy()
{
    destroyCopy();
    for (const CoverageLayer *layer : qAsConst(m_layers)) {
        // A shape still being drawn is no state to return to: restored, it would be a drawing
        // that no editor carries on.
        if (layer->getInProcessFlag())
            continue;
        const QString uid = layer->getUID();
        // If two layers share a uid, the later copy replaces the earlier one, which must be
        // deleted or it would leak. For a new uid take gives null, and deleting null does nothing.
        delete m_backup.take(uid);
        m_backup.insert(uid, new CoverageLayer(*layer));
    }
}

void CoverageModel::destroyCopy()
{
    qDeleteAll(m_backup);
    m_backup.clear();
}

bool CoverageModel::isDataChanged() const
{
    // As in the backup, a shape still being drawn does not count.
    int compared = 0;
    for (const CoverageLayer *layer : m_layers) {
        if (layer->getInProcessFlag())
            continue;
        ++compared;
        const CoverageLayer *copy = m_backup.value(layer->getUID(), nullptr);
        if (!copy)
            return true;
        // Layers flagged as deleted are in the backup too, so both deleting a layer and taking
        // that back show up here.
        if (copy->isDeleted() != layer->isDeleted())
            return true;
        // The casts limit the comparison to the property bags; members outside them, such as the
        // schedule preview, do not count as changes.
        if (static_cast<const QHash<QString, QVariant> &>(*copy)
            != static_cast<const QHash<QString, QVariant> &>(*layer))
            return true;
    }
    // Catches layers that have left the model altogether: with three copies and two remaining
    // layers, both may match, yet 2 differs from 3.
    return compared != m_backup.size();
}

void CoverageModel::restoreCopy()
{
    // Without a place model no area can be checked, so the layers and the backup stay as they are.
    if (!m_places)
        return;

    QList<CoverageLayer *> restored;
    // The copies themselves become the model's layers, so the hash is cleared afterwards without
    // deleting them. The backup is then empty, and a new createCopy is needed before the next
    // comparison. A QHash has no defined order, so neither has the restored list.
    for (CoverageLayer *copy : qAsConst(m_backup)) {
        if (m_places->findSubLocationByUID(copy->getAreaUID()))
            restored.append(copy);
        else
            delete copy; // its area no longer exists
    }
    m_backup.clear();

    // Sent while the old layers are still alive, so that views can let go of them safely.
    emit NotifyCoverageEvent(this, eNotify::Clear, nullptr);
    setPasteLayers({});
    m_selection.clear();
    const QList<CoverageLayer *> replaced = m_layers;
    m_layers = restored;
    emit NotifyCoverageEvent(this, eNotify::Refresh, nullptr);

    // Views dropped their pointers on code 4 and reloaded from the new list on code 5.
    qDeleteAll(replaced);
    // Every layer was replaced: a change of the project like any edit of a layer, which the
    // auto-save must follow, or a crash would bring the discarded layers back.
    m_fileChanges = true;
    emit EntityChanged(CoverageLayer::TypeName);
}

void CoverageModel::onDataSaved()
{
    // The saved state becomes the new baseline, and isDataChanged then reports only later edits.
    createCopy();
}

// Assigning through the QHash base copies the bag alone, leaving flags and preview as the
// constructor set them. The uid comes along too, so a caller that adds the clone to the model has
// to replace it. The caller owns the clone.
CoverageLayer *CoverageModel::cloneBag(const CoverageLayer *layer)
{
    auto *clone = new CoverageLayer(nullptr);
    static_cast<QHash<QString, QVariant> &>(*clone) = static_cast<const QHash<QString, QVariant> &>(*layer);
    return clone;
}

// Every check and the whole geometry run before the model is touched, so a refused join leaves
// sources and selection unchanged. Inclusive polygons are united first and exclusions then cut
// from the union; exclusions on their own unite into one exclusion.
QPair<bool, QString> CoverageModel::joinLayers()
{
    if (m_selection.size() < 2)
        return {false, tr("Select two or more layers")};

    QList<CoverageLayer *> corridors;
    QList<CoverageLayer *> inclusive;
    QList<CoverageLayer *> exclusions;
    for (CoverageLayer *layer : qAsConst(m_selection)) {
        const QString type = layer->getType();
        if (type == QLatin1String("1D"))
            corridors.append(layer);
        else if (type == QLatin1String("2D"))
            (layer->getExclusion() ? exclusions : inclusive).append(layer);
        else if (type == QLatin1String("0D"))
            return {false, tr("0D layers cannot be combined")};
        else
            return {false, tr("Unknown layer type used when joining")};
    }

    CoverageLayer *result = nullptr;
    if (corridors.isEmpty()) {
        if (!inclusive.isEmpty()) {
            const QPair<CoverageLayer *, QString> united = joinOneTypeLayers(inclusive);
            if (!united.first)
                return {false, united.second};
            result = united.first;
            if (!exclusions.isEmpty()) {
                const QPair<CoverageLayer *, QString> cut = subtractLayers(united.first, exclusions);
                // subtractLayers returns a layer of its own, so the intermediate union is deleted
                // whether the cut succeeded or not.
                delete united.first;
                if (!cut.first)
                    return {false, cut.second};
                result = cut.first;
            }
        } else {
            const QPair<CoverageLayer *, QString> united = joinOneTypeLayers(exclusions);
            if (!united.first)
                return {false, united.second};
            result = united.first;
        }
    } else {
        if (!inclusive.isEmpty())
            return {false, tr("1D and 2D layers cannot be combined")};
        if (!exclusions.isEmpty())
            return {false, tr("1D and Exclusion layers cannot be combined")};
        const QPair<CoverageLayer *, QString> united = joinOneTypeLayers(corridors);
        if (!united.first)
            return {false, united.second};
        result = united.first;
    }

    // The joined layer is a new layer, not the first source under another shape.
    result->insert(kUid, createNewUID());

    // The first deletion clears m_selection, so the sources are kept in a list of their own.
    const QList<CoverageLayer *> sources = m_selection;
    for (CoverageLayer *layer : sources)
        deleteLayer(this, layer, true);
    insertLayer(this, result, true);
    setSelectedLayers(this, {result});
    return {true, QString()};
}

QPair<CoverageLayer *, QString> CoverageModel::joinOneTypeLayers(const QList<CoverageLayer *> &layers) const
{
    if (layers.isEmpty())
        return {nullptr, tr("No layer to join selected")};

    QPolygon joined = polygonOf(layers.first());
    QList<CoverageLayer *> waiting = layers.mid(1);
    // Each merge restarts the search, because the grown outline may now reach a layer passed over
    // before. If A meets B and B meets C, the order A, C, B skips C, takes B, then takes C. A
    // round without a merge means some layer is out of reach.
    while (!waiting.isEmpty()) {
        bool merged = false;
        for (int i = 0; i < waiting.size(); ++i) {
            const QPolygon candidate = polygonOf(waiting.at(i));
            if (joined.intersects(candidate)) {
                joined = joined.united(candidate);
                waiting.removeAt(i);
                merged = true;
                break;
            }
        }
        if (!merged)
            return {nullptr, tr("The layers cannot be joined because they do not intersect")};
    }

    // A single layer never went through united, so its outline has no closing point, and stripping
    // one would lose a real vertex. This happens when one inclusive polygon is joined with
    // exclusions.
    const QList<QPoint> vertices = layers.size() > 1 ? openOutline(joined) : joined.toList();
    // A repeated vertex means the union is not one simple outline (it encloses a hole, or
    // touches itself); an outline of fewer than three vertices encloses nothing.
    if (PlanGeometry::hasRepeatedPoint(vertices)
        || (layers.size() > 1 && vertices.size() < kMinOutlineVertices))
        return {nullptr, tr("Unable to join layers")};

    // The result takes its remaining properties from the first layer in the list, so the order of
    // selection decides which margin or name-like values survive.
    CoverageLayer *result = cloneBag(layers.first());
    result->setPositions(vertices);
    result->insert(kAreaUid, getCurrentAreaUID());
    return {result, QString()};
}

QPair<CoverageLayer *, QString> CoverageModel::subtractLayers(CoverageLayer *layer,
                                                              const QList<CoverageLayer *> &exclusions) const
{
    if (!layer)
        return {nullptr, tr("Unable to join the layers")};

    QList<QPoint> vertices = layer->getPositions();
    QPolygon outline(vertices.toVector());
    QList<CoverageLayer *> waiting = exclusions;
    while (!waiting.isEmpty()) {
        bool cut = false;
        for (int i = 0; i < waiting.size(); ++i) {
            // An exclusion that fails now may fit after another. In a square of 0 to 10000, one at
            // 4000 to 6000 on both axes would leave a hole and is skipped; once a strip from the
            // left edge to x 5000, y 4500 to 5500, is cut, it opens into that notch and passes.
            const QPolygon candidate = outline.subtracted(polygonOf(waiting.at(i)));
            const QList<QPoint> candidateVertices = openOutline(candidate);
            // A repeated vertex means the cut would split the polygon or leave a hole; an
            // exclusion covering the whole polygon would leave nothing to keep.
            if (PlanGeometry::hasRepeatedPoint(candidateVertices)
                || candidateVertices.size() < kMinOutlineVertices)
                continue;
            outline = candidate;
            vertices = candidateVertices;
            waiting.removeAt(i);
            cut = true;
            break;
        }
        // A full round without a usable cut ends the attempt, since the outline has not changed
        // and another round would fail the same way.
        if (!cut)
            return {nullptr, tr("Unable to join the layers")};
    }

    // The layer passed in is left untouched and stays with the caller, who also owns the result.
    CoverageLayer *result = cloneBag(layer);
    result->setPositions(vertices);
    result->insert(kAreaUid, getCurrentAreaUID());
    return {result, QString()};
}
