#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QStringList>

class Document;
class FloorPlan;
class QEvent;
class QGraphicsItem;
class QGraphicsScene;
class QMenu;
struct GraphicsSceneMap;

// The coverage editor of one floor-plan scene, a child of the scene named "CoverageManager"
// that follows the current document. It shows the coverage layers of the shown area as a
// mask (show mode) or as editable shapes (edit mode).
//
// The editor itself is not built yet: every member records its call in calls() (name and
// arguments, e.g. "refresh(true)") and otherwise does the least its callers rely on.
class CoverageManager : public QObject
{
    Q_OBJECT
public:
    CoverageManager(QGraphicsScene *scene, GraphicsSceneMap *map);

    // The scene's event filter while coverage editing is on.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The area's layer extents in model millimetres with y negated.
    QRect getBoundRect();
    // 2 while "action_edit_coverage" is on, else 1 while "action_show_coverage" is on, else 0.
    int getMode();
    QPixmap getPixmap();
    QPointF getPixmapPos();
    // Adds the coverage entries that fit the click to the menu and answers true while the
    // editor takes the scene's context menu.
    bool initContextMenu(QMenu *menu, const QPointF &point, const QList<QGraphicsItem *> &selected,
                         const QList<QGraphicsItem *> &underCursor);
    // Rebuilds the coverage display; true also repaints the mask.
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
