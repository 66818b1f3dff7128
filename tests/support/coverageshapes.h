#pragma once

#include <QColor>
#include <QEvent>
#include <QList>
#include <QPointF>
#include <QSize>

class GraphicsCoverageItem;
class QGraphicsItem;
class QGraphicsScene;
class QImage;
class QSignalSpy;

// What an item paints by itself, its origin at the image's centre, on a transparent image;
// selectedOption hands paint a style option in the selected state.
QImage renderItem(QGraphicsItem *item, bool selectedOption = false, QSize size = QSize(200, 200));
// The pixel of such an image under a point in the item's coordinates.
QColor pixelAt(const QImage &image, QPointF itemPoint);
// Each channel, alpha included, within the tolerance.
bool sameColor(const QColor &actual, const QColor &expected, int tolerance = 3);

// The eNotify codes of a spy on GraphicsCoverageItem::UpdateData, in order.
QList<int> codesOf(const QSignalSpy &spy);
// A left-button press, release or move at the scene point handed to the shape's drawing
// interface as the coverage editor forwards it; the shape's answer.
bool sendMouse(GraphicsCoverageItem *item, QEvent::Type type, const QPointF &scenePoint);
// Press, then release at the same point; the release's answer.
bool click(GraphicsCoverageItem *item, const QPointF &scenePoint);

// Puts the shape on the scene and fills it from its layer; from then on, like the coverage
// editor, rebuilds it from its layer after every update it reports while *rebuilds is true.
void showOnPlan(GraphicsCoverageItem *item, QGraphicsScene *scene, const bool *rebuilds);
// Selects the shape as a click would and lets it show its handles.
void selectShape(GraphicsCoverageItem *item);
