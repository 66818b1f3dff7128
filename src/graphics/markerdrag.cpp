#include "graphics/markerdrag.h"

#include "graphics/graphicsscene.h"

#include <QGraphicsObject>
#include <QHash>
#include <QPointer>

namespace {
// The marker dragged in each scene that has one.
QHash<const QGraphicsScene *, QPointer<QGraphicsObject>> &dragged()
{
    static QHash<const QGraphicsScene *, QPointer<QGraphicsObject>> markers;
    return markers;
}
} // namespace

void MarkerDrag::begin(QGraphicsObject *marker)
{
    QGraphicsScene *scene = marker ? marker->scene() : nullptr;
    if (!scene || draggedIn(scene) == marker)
        return;
    end(scene);
    // The kept pictures are drawn anew without the marker where it stands.
    GraphicsScene::stillItemChanged(marker);
    dragged().insert(scene, marker);
}

void MarkerDrag::end(QGraphicsScene *scene)
{
    const QPointer<QGraphicsObject> marker = dragged().take(scene);
    // Still again: drawn into the kept pictures where it was dropped.
    if (marker && marker->scene() == scene)
        GraphicsScene::stillItemChanged(marker);
}

QGraphicsItem *MarkerDrag::draggedIn(const QGraphicsScene *scene)
{
    const auto found = dragged().constFind(scene);
    if (found == dragged().constEnd())
        return nullptr;
    QGraphicsObject *marker = found->data();
    return marker && marker->scene() == scene ? marker : nullptr;
}

bool MarkerDrag::isDragged(const QGraphicsItem *item)
{
    if (!item || dragged().isEmpty())
        return false;
    const QGraphicsItem *top = item->topLevelItem();
    return top->scene() && draggedIn(top->scene()) == top;
}
