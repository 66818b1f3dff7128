#include "itdiagram/itdiagramvertexdialog.h"
#include "ui_itdiagramvertexdialog.h"

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "document/plangeometry.h"
#include "graphics/graphicsscenemap.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>

ITDiagramVertexDialog::ITDiagramVertexDialog(QGraphicsItem *item, ITDiagramItem *cable, int index,
                                             GraphicsSceneMap *map)
    : ui(new Ui::ITDiagramVertexDialog)
    , m_cable(cable)
    , m_index(index)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (map && map->isArea) {
        m_offsetX = map->areaOffsetX;
        m_offsetY = map->areaOffsetY;
        m_offsetZ = map->areaOffsetZ;
    }
    placeBeside(item);

    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    const QString name = document && cable ? document->getITDiagramModel()->getItemDisplayName(cable) : QString();
    ui->label_title->setText(ui->label_title->text().arg(index + 1).arg(name));

    const QList<ITDiagram::Position> vertices = cable ? cable->getLinkVertices() : QList<ITDiagram::Position>();
    if (index >= 0 && index < vertices.size()) {
        const ITDiagram::Position &vertex = vertices.at(index);
        ui->spin_box_x->setValue((vertex.x - m_offsetX) / 1000.0);
        ui->spin_box_y->setValue((vertex.y - m_offsetY) / 1000.0);
        ui->spin_box_z->setValue((vertex.z - m_offsetZ) / 1000.0);
    }
}

ITDiagramVertexDialog::~ITDiagramVertexDialog()
{
    delete ui;
}

void ITDiagramVertexDialog::placeBeside(const QGraphicsItem *item)
{
    if (!item || !item->scene() || item->scene()->views().isEmpty())
        return;
    const QGraphicsView *view = item->scene()->views().first();
    QPoint p = view->mapFromScene(item->scenePos());
    if (view->width() < width() + p.x())
        p.rx() -= width();
    if (view->height() < height() + p.y())
        p.ry() -= height();
    move(view->mapToGlobal(p));
}

void ITDiagramVertexDialog::setNewCoordinates()
{
    if (!m_cable)
        return;
    QList<ITDiagram::Position> vertices = m_cable->getLinkVertices();
    if (m_index < 0 || m_index >= vertices.size())
        return;
    ITDiagram::Position &vertex = vertices[m_index];
    vertex.x = PlanGeometry::roundHalfUp(ui->spin_box_x->value() * 1000.0 + m_offsetX);
    vertex.y = PlanGeometry::roundHalfUp(ui->spin_box_y->value() * 1000.0 + m_offsetY);
    vertex.z = PlanGeometry::roundHalfUp(ui->spin_box_z->value() * 1000.0 + m_offsetZ);
    m_cable->setLinkVertices(vertices);
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument())
        document->getITDiagramModel()->updateItem(this, m_cable, true);
}

void ITDiagramVertexDialog::on_button_box_clicked(QAbstractButton *button)
{
    switch (ui->button_box->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        setNewCoordinates();
        accept();
        break;
    case QDialogButtonBox::RejectRole:
        reject();
        break;
    case QDialogButtonBox::ApplyRole:
        setNewCoordinates();
        break;
    default:
        break;
    }
}
