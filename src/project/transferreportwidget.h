#pragma once

#include "network/apierror.h"

#include <QWidget>

class QTableWidgetItem;

namespace Ui {
class TransferReportWidget;
}

// The details pane of the transfer progress dialog: one row per reported record, one line
// high whatever the length of its text, newest on top while sorted by time, and below the
// list the selected record's whole message and the server reply or document it carries.
// Rows are never removed.
class TransferReportWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TransferReportWidget(QWidget *parent = nullptr);
    ~TransferReportWidget() override;

    void addRow(const ApiError &error);
    // The record's message (when given) above the text form of its document.
    void showDetails(const QVariant &doc, const QString &message = QString());

public slots:
    void onError(const ApiError &error);
    void onCurrentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);

private:
    void fitColumns();
    // Where a row whose sort-column cell is cell belongs in the current order.
    int sortedRow(const QTableWidgetItem *cell) const;

    Ui::TransferReportWidget *ui;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    bool m_fitPending = false;
    int m_contentWidths[6] = {}; // the widest cell of each column so far
};
