#include "common/longtextdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>

LongTextDelegate::LongTextDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

int LongTextDelegate::paintedChars(int width)
{
    // No character of a text font, spaces and dots included, is narrower than two pixels.
    return qMax(0, width) / 2 + 16;
}

void LongTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cut = option;
    initStyleOption(&cut, index);
    // What shows of the cell: from its left edge to its right edge or the view's, whichever
    // comes first.
    int width = cut.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = qMin(cut.rect.right(), view->viewport()->rect().right()) - cut.rect.left() + 1;
    const int shown = paintedChars(width);
    if (cut.text.size() > shown)
        cut.text.truncate(shown);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cut, painter, widget);
}

QSize LongTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A size the model gives stands, as for any delegate.
    const QVariant given = index.data(Qt::SizeHintRole);
    if (given.isValid())
        return qvariant_cast<QSize>(given);
    QStyleOptionViewItem cut = option;
    initStyleOption(&cut, index);
    if (cut.text.size() > MaxMeasuredChars)
        cut.text.truncate(MaxMeasuredChars);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &cut, QSize(), widget);
}
