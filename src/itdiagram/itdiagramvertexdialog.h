#pragma once

#include "graphics/planpointdialog.h"

class ITDiagramItem;
class QGraphicsItem;
struct GraphicsSceneMap;

namespace Ui {
class ITDiagramVertexDialog;
}

// The small modal dialog ("Cable segment vertex") in which the user types X, Y and Z of one
// bend point of a cable, in metres from the area's origin (the real offsets of the scene
// map's area). It opens beside the scene item it is given, left of or above it near the
// view's right or bottom edge. OK writes and closes, Apply writes and stays, Cancel closes
// without writing; a write announces the cable's update with the dialog as sender. A bend
// point that no longer exists is not written. The cable belongs to the model.
class ITDiagramVertexDialog : public PlanPointDialog
{
    Q_OBJECT
public:
    ITDiagramVertexDialog(QGraphicsItem *item, ITDiagramItem *cable, int index, GraphicsSceneMap *map);
    ~ITDiagramVertexDialog() override;

    // Writes the typed coordinates into the cable's vertex and announces it.
    void setNewCoordinates();

protected:
    void writeValues() override;

private:
    Ui::ITDiagramVertexDialog *ui;
    ITDiagramItem *m_cable = nullptr;
    int m_index = 0;
    double m_offsetX = 0;
    double m_offsetY = 0;
    double m_offsetZ = 0;
};
