#pragma once

#include "network/apierror.h"

#include <QWidget>

class QTableWidgetItem;

namespace Ui {
class TransferReportWidget;
}

// The details pane of the transfer progress dialog: one row per reported record, newest on
// top while sorted by time, and below the list the server reply or document that the
// selected record carries. Rows are never removed.
class TransferReportWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TransferReportWidget(QWidget *parent = nullptr);
    ~TransferReportWidget() override;

    void addRow(const ApiError &error);
    void showDetails(const QVariant &doc);

public slots:
    void onError(const ApiError &error);
    void onCurrentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);

private:
    void fitColumns();
    // Rows as high as their wrapped text needs, one line at least.
    void fitRowHeights();
    void fitRowHeight(int row);
    // Where a row whose sort-column cell is cell belongs in the current order.
    int sortedRow(const QTableWidgetItem *cell) const;

    Ui::TransferReportWidget *ui;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    bool m_fitPending = false;
    bool m_rowFitPending = false;
    int m_contentWidths[6] = {}; // the widest cell of each column so far
};
