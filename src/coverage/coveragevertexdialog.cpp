#include "coverage/coveragevertexdialog.h"
#include "ui_coveragevertexdialog.h"

#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/plangeometry.h"
#include "graphics/graphicsscenemap.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>

CoverageVertexDialog::CoverageVertexDialog(QGraphicsItem *item, CoverageLayer *layer, int index,
                                           GraphicsSceneMap *map)
    : ui(new Ui::CoverageVertexDialog)
    , m_layer(layer)
    , m_index(index)
    , m_map(map)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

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

void CoverageVertexDialog::placeBeside(const QGraphicsItem *item)
{
    if (!item || !item->scene() || item->scene()->views().isEmpty())
        return;
    const QGraphicsView *view = item->scene()->views().first();
    QPoint p = view->mapFromScene(item->scenePos());
    if (p.x() + width() > view->width())
        p.rx() -= width();
    if (p.y() + height() > view->height())
        p.ry() -= height();
    move(view->mapToGlobal(p));
}

void CoverageVertexDialog::fill()
{
    QPoint point;
    if (m_layer) {
        const QList<QPoint> positions = m_layer->getPositions();
        if (m_index >= 0 && m_index < positions.size())
            point = positions.at(m_index);
    }
    ui->spin_box_x->setValue((point.x() - offsetX()) / 1000.0);
    ui->spin_box_y->setValue((point.y() - offsetY()) / 1000.0);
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
    QPoint &point = positions[m_index];
    if (x != m_shownX)
        point.setX(PlanGeometry::roundHalfUp(x * 1000.0 + offsetX()));
    if (y != m_shownY)
        point.setY(PlanGeometry::roundHalfUp(y * 1000.0 + offsetY()));
    m_layer->setPositions(positions);
    m_shownX = x;
    m_shownY = y;
    document->getCoverageModel()->updateLayer(this, m_layer, true);
}

void CoverageVertexDialog::on_buttons_clicked(QAbstractButton *button)
{
    switch (ui->buttons->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        sendValues();
        accept();
        break;
    case QDialogButtonBox::RejectRole:
        reject();
        break;
    case QDialogButtonBox::ApplyRole:
        sendValues();
        break;
    default:
        break;
    }
}
