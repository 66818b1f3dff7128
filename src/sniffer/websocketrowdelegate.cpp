#include "sniffer/websocketrowdelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

WebSocketRowDelegate::WebSocketRowDelegate(const QHeaderView *rows, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
{
}

bool WebSocketRowDelegate::isAlternate(int row) const
{
    if (!m_rows->sectionsHidden())
        return m_rows->visualIndex(row) & 1;
    // Hidden rows take no height, so a row's position counts the visible rows above it when
    // they have the one height rows are given.
    const int height = m_rows->defaultSectionSize();
    return height > 0 && (m_rows->sectionPosition(row) / height) & 1;
}

void WebSocketRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isAlternate(index.row())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background, as the view draws it under a cell of an alternate row.
    QStyleOptionViewItem alternate = option;
    alternate.features |= QStyleOptionViewItem::Alternate;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewRow, &alternate, painter, widget);
    QStyledItemDelegate::paint(painter, alternate, index);
}
