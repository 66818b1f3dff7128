/*
 * Lets a button's role decide what a click does, so a derived dialog supplies its form and
 * writeValues(), and calls bindButtons() once the button box exists.
 */
#include "graphics/planpointdialog.h"

#include "document/plangeometry.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>

PlanPointDialog::PlanPointDialog()
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

int PlanPointDialog::toMillimetres(double metres, double offset)
{
    // Undoes toMetres, to a whole millimetre: 1.2346 m at offset 500 is 1234.6 + 500 = 1734.6,
    // stored as 1735.
    return PlanGeometry::roundHalfUp(metres * 1000.0 + offset);
}

void PlanPointDialog::bindButtons(QDialogButtonBox *buttons)
{
    connect(buttons, &QDialogButtonBox::clicked, this,
            [this, buttons](QAbstractButton *button) { onButtonClicked(buttons, button); });
}

void PlanPointDialog::placeBeside(const QGraphicsItem *item)
{
    if (!item || !item->scene() || item->scene()->views().isEmpty())
        return;
    const QGraphicsView *view = item->scene()->views().first();
    QPoint p = view->mapFromScene(item->scenePos());
    // In a view 800 wide, a dialog 300 wide at x = 600 would end at 900, so it shifts to 300.
    if (p.x() + width() > view->width())
        p.rx() -= width();
    if (p.y() + height() > view->height())
        p.ry() -= height();
    move(view->mapToGlobal(p));
}

void PlanPointDialog::onButtonClicked(QDialogButtonBox *buttons, QAbstractButton *button)
{
    switch (buttons->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        // Written before accept(), so whatever reacts to the acceptance finds the new values.
        writeValues();
        accept();
        break;
    case QDialogButtonBox::RejectRole:
        reject();
        break;
    case QDialogButtonBox::ApplyRole:
        writeValues();
        break;
    default:
        break;
    }
}
