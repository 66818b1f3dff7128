#include "sniffer/websocketrowheader.h"

#include <QAbstractItemModel>

WebSocketRowHeader::WebSocketRowHeader(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    // As the header a table view makes for itself.
    setSectionsClickable(true);
    setHighlightSections(true);
    // Rows are never sorted. A header starts with its indicator on section 0, which then
    // follows every insertion; on no section it stays put.
    setSortIndicator(-1, Qt::AscendingOrder);
}

void WebSocketRowHeader::setModel(QAbstractItemModel *model)
{
    if (m_model)
        disconnect(m_model, &QAbstractItemModel::rowsInserted, this, &WebSocketRowHeader::onRowsInserted);
    QHeaderView::setModel(model);
    m_model = model;
    if (!model)
        return;
    // QHeaderView connects its own slot by name; this one takes its place.
    disconnect(model, SIGNAL(rowsInserted(QModelIndex, int, int)), this, SLOT(sectionsInserted(QModelIndex, int, int)));
    connect(model, &QAbstractItemModel::rowsInserted, this, &WebSocketRowHeader::onRowsInserted);
}

void WebSocketRowHeader::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Appended sections shift no logical index, so the hidden ones keep their record as it
    // is, and the header grows to the model's rows the way it does for a new model: default
    // size, the header's resize mode, one count change. (count() would lay out the header
    // first, which takes in the new rows already.) A header whose sections were moved or
    // that stretches its last one, or an insertion before the sort indicator, needs the full
    // bookkeeping.
    const bool appended = m_model && parent == rootIndex() && first > 0 && last == m_model->rowCount(parent) - 1;
    if (appended && sectionsHidden() && !sectionsMoved() && !stretchLastSection() && sortIndicatorSection() < first)
        initializeSections();
    else
        sectionsInserted(parent, first, last);
}
