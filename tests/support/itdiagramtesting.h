#pragma once

#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"

#include <QList>
#include <QPointF>

#include <memory>
#include <QObject>

// A device of the given type at a position of area "A".
ITDiagramItem *makeDevice(const QString &type, const QString &uid, int x = 0, int y = 0, int z = 0,
                          const QString &name = QString());
// A cable of area "A" between two link points with the given bends.
ITDiagramItem *makeCable(const QString &uid, const ITDiagram::LinkPoint &from, const ITDiagram::LinkPoint &to,
                         const QList<ITDiagram::Position> &vertices = {});

// One NotifyITDiagramEvent as a view receives it.
struct DiagramEvent
{
    QObject *sender;
    int code;
    ITDiagramItem *item;
    bool operator==(const DiagramEvent &o) const
    {
        return sender == o.sender && code == o.code && item == o.item;
    }
};

class DiagramEventLog : public QObject
{
public:
    explicit DiagramEventLog(ITDiagramModel *model);
    QList<DiagramEvent> events;
    QStringList entities;
    QList<int> codes() const;
};

class Document;
class FloorPlan;
class GraphicsAnchorItem;
class GraphicsITDiagramItem;
class GraphicsScene;
class GraphicsView;
class ITDiagramManager;
class QAction;
class QGraphicsItem;

// Registers the diagram's shared actions (the show, edit and create switches, the coverage
// edit switch, and the item and vertex commands) as the main window does.
QList<QAction *> registerDiagramActions(QObject *owner);
// Unchecked, enabled, without "point", "parent", "single" or "index", no signal.
void resetDiagramActions(const QList<QAction *> &actions);

// The hall of a small project on a 600 × 400 view centred on the scene origin, current and
// the current place; one scene unit is imageScale × 100 mm, the hall's origin at the offsets.
// Anchors from the DocumentBuilder JSON (default: A1 at (2000, 0) and A2 at (-2000, 1000)).
struct DiagramPlan
{
    explicit DiagramPlan(const QString &json = QString(), double imageScale = 0.1, int offsetX = 0, int offsetY = 0);
    ~DiagramPlan();

    // 2: edit, 1: show, 0: neither, through the actions as a person switches them.
    void setMode(int mode);

    // Items of the hall, inserted into the model with notification.
    ITDiagramItem *device(const QString &type, const QString &uid, int xMm, int yMm, const QString &name = QString());
    ITDiagramItem *cable(const QString &uid, const ITDiagram::LinkPoint &from, const ITDiagram::LinkPoint &to,
                         const QList<ITDiagram::Position> &vertices = {});

    GraphicsITDiagramItem *item(ITDiagramItem *data) const;
    GraphicsAnchorItem *marker(const QString &anchorName) const;
    QString anchorUid(const QString &anchorName) const;
    QList<QGraphicsItem *> itemsOfType(int type) const;
    QPointF sceneOf(int xMm, int yMm) const;

    // Mouse events on the view's viewport at a scene point, as a person gives them.
    void mouse(int eventType, const QPointF &scenePoint, Qt::MouseButton button = Qt::LeftButton);
    void click(const QPointF &scenePoint);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::unique_ptr<Document> document;
    std::unique_ptr<GraphicsView> view;
    FloorPlan *plan = nullptr;
    GraphicsScene *scene = nullptr;
    ITDiagramManager *manager = nullptr;
    ITDiagramModel *model = nullptr;
    Qt::MouseButtons held = Qt::NoButton;
};
