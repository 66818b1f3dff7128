#pragma once

#include <QStyledItemDelegate>

// The name cell of the clusters window: a cluster row carries a "Hidden" toggle at its right
// end that hides the cluster from the plan.
class WinLocDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The toggle's width at the cell's right end, in pixels.
    static constexpr int ButtonWidth = 85;

    explicit WinLocDelegate(QObject *parent = nullptr);

    // A cluster row's name and check box are drawn left of the toggle, elided when the cell is
    // too narrow for both, never under it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A cluster row's cell asks room for the toggle too.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the toggle lies in a cell, and the rest of the cell, left of it, for the name.
    static QRect buttonRect(const QRect &cell);
    static QRect nameRect(const QRect &cell);
};
