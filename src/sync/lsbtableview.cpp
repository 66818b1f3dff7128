#include "sync/lsbtableview.h"

LsbTableView::LsbTableView(QWidget *parent)
    : QTableView(parent)
{
}

LsbTableView::~LsbTableView() = default;

void LsbTableView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    // An open editor takes the new data through the base class; so does anything but a
    // plain band of rows on show.
    const bool band = topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == bottomRight.parent()
                      && topLeft.row() <= bottomRight.row() && !isRowHidden(topLeft.row())
                      && !isRowHidden(bottomRight.row());
    if (!band || state() == EditingState || !isVisible()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int top = rowViewportPosition(topLeft.row());
    const int bottom = rowViewportPosition(bottomRight.row()) + rowHeight(bottomRight.row());
    const QRect rows = QRect(0, top, viewport()->width(), bottom - top).intersected(viewport()->rect());
    if (!rows.isEmpty())
        viewport()->update(rows);
}
