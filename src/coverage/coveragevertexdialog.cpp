/*
 * Lets the user edit one point of a coverage layer as typed metres. The constructor labels and
 * places the dialog, then fill loads the spin boxes and remembers what they show. sendValues
 * compares against those remembered values and hands the layer its whole point list back with one
 * element changed. Both directions use the same offsets, which are 0 without a map.
 */
#include "coverage/coveragevertexdialog.h"
#include "ui_coveragevertexdialog.h"

#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "graphics/graphicsscenemap.h"

CoverageVertexDialog::CoverageVertexDialog(QGraphicsItem *item, CoverageLayer *layer, int index,
                                           GraphicsSceneMap *map)
    : ui(new Ui::CoverageVertexDialog)
    , m_layer(layer)
    , m_index(index)
    , m_map(map)
{
    ui->setupUi(this);
    bindButtons(ui->buttons);

    // A null layer takes the else branch as well. Vertex numbers shown to the user start at 1, so
    // index 0 reads as 1.
    if (m_layer && m_layer->getType() == QLatin1String("0D")) {
        ui->label_poly->hide();
    } else {
        ui->label_circle->hide();
        ui->label_poly->setText(ui->label_poly->text().arg(index + 1));
    }
    placeBeside(item);
    fill();
}

CoverageVertexDialog::~CoverageVertexDialog()
{
    delete ui;
}

double CoverageVertexDialog::offsetX() const
{
    return m_map ? m_map->areaOffsetX : 0.0;
}

double CoverageVertexDialog::offsetY() const
{
    return m_map ? m_map->areaOffsetY : 0.0;
}

void CoverageVertexDialog::fill()
{
    QPoint point;
    if (m_layer) {
        const QList<QPoint> positions = m_layer->getPositions();
        if (m_index >= 0 && m_index < positions.size())
            point = positions.at(m_index);
    }
    ui->spin_box_x->setValue(toMetres(point.x(), offsetX()));
    ui->spin_box_y->setValue(toMetres(point.y(), offsetY()));
    // Read back from the boxes because a spin box rounds and clamps what it is given; comparing
    // with the computed metres could make an untouched coordinate look edited.
    m_shownX = ui->spin_box_x->value();
    m_shownY = ui->spin_box_y->value();
}

void CoverageVertexDialog::sendValues()
{
    if (!m_layer)
        return;
    QList<QPoint> positions = m_layer->getPositions();
    if (m_index < 0 || m_index >= positions.size())
        return;
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;

    const double x = ui->spin_box_x->value();
    const double y = ui->spin_box_y->value();
    // This refers into a local copy of the list, so the layer sees nothing until setPositions.
    QPoint &point = positions[m_index];
    if (x != m_shownX)
        point.setX(toMillimetres(x, offsetX()));
    if (y != m_shownY)
        point.setY(toMillimetres(y, offsetY()));
    m_layer->setPositions(positions);
    m_shownX = x;
    m_shownY = y;
    document->getCoverageModel()->updateLayer(this, m_layer, true);
}

void CoverageVertexDialog::writeValues()
{
    sendValues();
}
