#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>

class Document;
class FloorPlan;
class QEvent;
class QGraphicsItem;
class QGraphicsScene;
class QMenu;
struct GraphicsSceneMap;

// The IT-diagram editor of one floor-plan scene, a child of the scene that follows the
// current document: switches, injectors, splitters and cables of the shown area.
//
// The editor itself is not built yet: every member records its call in calls() (name and
// arguments, e.g. "refresh(true)") and otherwise does the least its callers rely on.
class ITDiagramManager : public QObject
{
    Q_OBJECT
public:
    ITDiagramManager(QGraphicsScene *scene, GraphicsSceneMap *map);

    // The scene's event filter while diagram editing is on.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Adds the diagram entries to the menu and answers true while the editor takes the
    // scene's context menu.
    bool initContextMenu(QMenu *menu, const QPointF &point, const QList<QGraphicsItem *> &selected,
                         const QList<QGraphicsItem *> &underCursor);
    // Rebuilds the diagram items of the area, or clears them while the diagram is hidden.
    void refresh(bool strong);
    // Switches to another floor plan (null for none).
    void setFoorPlan(FloorPlan *plan);
    void updateEditAction(FloorPlan *plan);

    // Test seams of the stand-in.
    const QStringList &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    void setTakesContextMenu(bool takes) { m_takesContextMenu = takes; }

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);

private:
    QGraphicsScene *m_scene = nullptr;
    GraphicsSceneMap *m_map = nullptr;
    QStringList m_calls;
    bool m_takesContextMenu = false;
};
