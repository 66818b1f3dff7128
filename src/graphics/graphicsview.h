#pragma once

#include "document/eappmode.h"

#include <QGraphicsView>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QVector>

class Document;
class FloorPlan;
class GraphicsScene;

// The floor-plan canvas of the document workspace. It is bound to the workspace's
// document and shows one floor plan at a time in the scene it creates and owns; its grid
// labels feed the two ruler strips.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit GraphicsView(QWidget *parent = nullptr);

    GraphicsScene *getScene() const { return m_scene; }
    // A new document always starts without a floor plan.
    void setDocument(Document *document);
    Document *getDocument() const { return m_document; }
    void setFloorPlan(FloorPlan *plan);
    FloorPlan *getFloorPlan() const { return m_floorPlan; }
    // Rebuilds the scene strongly.
    void refresh();
    void setMode(eAppMode mode);
    eAppMode getMode() const { return m_mode; }
    // Applies the stored preference "drag_mode": 2 rubber-band selection, else scrolling.
    void setCurrentDragMode();

signals:
    // Labels of the grid lines per orientation (0 the horizontal lines, 1 the vertical
    // ones), each with its position in view coordinates.
    void gridPainted(QVector<QVector<QPair<QString, QPointF>>> labels, QTransform transform, int orientation);
    void sigViewVisible(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    GraphicsScene *m_scene = nullptr;
    Document *m_document = nullptr;
    FloorPlan *m_floorPlan = nullptr;
    eAppMode m_mode = eNormalMode;
};
