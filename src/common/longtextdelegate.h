#pragma once

#include <QStyledItemDelegate>

// The item delegate of a view whose cells may hold texts of thousands of characters (the
// fields of a file the user chose): such a text is painted, and measured, by the characters
// its cell can show, since laying out every character of each visible cell would hold the
// window at every repaint. What shows is the same: the text elided where the cell ends.
class LongTextDelegate : public QStyledItemDelegate
{
public:
    explicit LongTextDelegate(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // A text is measured by at most this many of its first characters: no column is fitted
    // to thousands of them.
    static constexpr int MaxMeasuredChars = 200;
    // The characters of a text painted where this many pixels of its cell show: more than
    // fit, so that the text is elided, or runs out of sight, as it would whole.
    static int paintedChars(int width);
};
