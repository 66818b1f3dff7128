#pragma once

#include <QStyledItemDelegate>

class QHeaderView;

// Paints the stream monitor's rows in alternating colours, every other visible row on the
// alternate base. A table view that alternates its rows itself walks every row above the
// first one shown whenever a row is hidden, at each repaint; this delegate reads a row's
// place among the visible rows from its position in the row header instead.
class WebSocketRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // rows: the table's row header (not owned).
    explicit WebSocketRowDelegate(const QHeaderView *rows, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The row is the second, fourth, ... of the visible rows.
    bool isAlternate(int row) const;

    const QHeaderView *m_rows;
};
