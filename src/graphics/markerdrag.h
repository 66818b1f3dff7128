#pragma once

class QGraphicsItem;
class QGraphicsObject;
class QGraphicsScene;

// The anchor marker the pointer drags on a floor plan, from the drag's first move to its
// release. It moves with the plan's moving part meanwhile (GraphicsScene::isMovingItem), so
// that each move draws the marker alone over the views' kept pictures: they are drawn anew
// without it where it stood when the drag begins, and with it where it is dropped.
class MarkerDrag
{
public:
    // The marker a press grabbed begins its drag; one at a time in a scene.
    static void begin(QGraphicsObject *marker);
    // The drag in the scene ends: the marker is still again.
    static void end(QGraphicsScene *scene);
    // The marker dragged in the scene; null while none is.
    static QGraphicsItem *draggedIn(const QGraphicsScene *scene);
    // Whether the item is (or belongs to) the marker dragged in its scene.
    static bool isDragged(const QGraphicsItem *item);
};
