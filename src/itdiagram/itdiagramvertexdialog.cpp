/*
 * Shows one bend point of a cable in metres relative to the area's origin and writes the edited
 * values back in millimetres. The constructor reads the area's offsets, then fills the boxes;
 * writeValues passes the base class's write request on to setNewCoordinates, which applies the
 * same offsets in reverse. The bend point is held as an index, not a pointer, so it is looked up
 * again at each write.
 */
#include "itdiagram/itdiagramvertexdialog.h"
#include "ui_itdiagramvertexdialog.h"

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "graphics/graphicsscenemap.h"

ITDiagramVertexDialog::ITDiagramVertexDialog(QGraphicsItem *item, ITDiagramItem *cable, int index,
                                             GraphicsSceneMap *map)
    : ui(new Ui::ITDiagramVertexDialog)
    , m_cable(cable)
    , m_index(index)
{
    ui->setupUi(this);
    bindButtons(ui->button_box);
    // Without a map, or when the map isn't an area, the offsets stay 0.
    if (map && map->isArea) {
        m_offsetX = map->areaOffsetX;
        m_offsetY = map->areaOffsetY;
        m_offsetZ = map->areaOffsetZ;
    }
    placeBeside(item);

    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    const QString name = document && cable ? document->getITDiagramModel()->getItemDisplayName(cable) : QString();
    // The index counts from 0, the title from 1: index 0 is shown as 1.
    ui->label_title->setText(ui->label_title->text().arg(index + 1).arg(name));

    const QList<ITDiagram::Position> vertices = cable ? cable->getLinkVertices() : QList<ITDiagram::Position>();
    if (index >= 0 && index < vertices.size()) {
        const ITDiagram::Position &vertex = vertices.at(index);
        ui->spin_box_x->setValue(toMetres(vertex.x, m_offsetX));
        ui->spin_box_y->setValue(toMetres(vertex.y, m_offsetY));
        ui->spin_box_z->setValue(toMetres(vertex.z, m_offsetZ));
    }
}

ITDiagramVertexDialog::~ITDiagramVertexDialog()
{
    delete ui;
}

void ITDiagramVertexDialog::setNewCoordinates()
{
    if (!m_cable)
        return;
    QList<ITDiagram::Position> vertices = m_cable->getLinkVertices();
    // The dialog stays open after Apply, so the list may have become shorter than when the boxes
    // were filled.
    if (m_index < 0 || m_index >= vertices.size())
        return;
    ITDiagram::Position &vertex = vertices[m_index];
    vertex.x = toMillimetres(ui->spin_box_x->value(), m_offsetX);
    vertex.y = toMillimetres(ui->spin_box_y->value(), m_offsetY);
    vertex.z = toMillimetres(ui->spin_box_z->value(), m_offsetZ);
    // The edit was made in a local list and reaches the cable only here; the other bend points go
    // back unchanged.
    m_cable->setLinkVertices(vertices);
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument())
        document->getITDiagramModel()->updateItem(this, m_cable, true);
}

void ITDiagramVertexDialog::writeValues()
{
    setNewCoordinates();
}
