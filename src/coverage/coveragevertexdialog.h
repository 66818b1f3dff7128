#pragma once

#include "graphics/planpointdialog.h"

class CoverageLayer;
class QGraphicsItem;
struct GraphicsSceneMap;

namespace Ui {
class CoverageVertexDialog;
}

// The small modal dialog in which the user types the exact coordinates of one point of a
// coverage shape: the centre of a circle (index 0) or one vertex of a ribbon or polygon. It
// opens beside the point on the plan, shows the point in metres from the area's origin (the
// scene map's area offsets) and writes typed coordinates back into the layer in
// millimetres, announcing the change through the current document's coverage model with
// itself as sender.
//
// Only a coordinate whose spin box no longer shows what it was filled with is written: the
// other keeps its stored millimetres, so a point farther from the origin than the spin
// boxes reach (shown clamped) is not moved by a plain OK.
//
// The item is used only to place the dialog; the layer and the map belong to others.
class CoverageVertexDialog : public PlanPointDialog
{
    Q_OBJECT
public:
    CoverageVertexDialog(QGraphicsItem *item, CoverageLayer *layer, int index, GraphicsSceneMap *map);
    ~CoverageVertexDialog() override;

    // Writes the coordinates that changed into the layer and announces it.
    void sendValues();

protected:
    void writeValues() override;

private:
    void fill();
    double offsetX() const;
    double offsetY() const;

    Ui::CoverageVertexDialog *ui;
    CoverageLayer *m_layer = nullptr;
    int m_index = 0;
    GraphicsSceneMap *m_map = nullptr;
    // What the spin boxes showed after the last fill or write, in metres.
    double m_shownX = 0;
    double m_shownY = 0;
};
