/*
 * Draws the hide toggle into cluster rows and handles clicks on it, leaving all other rows to the
 * standard delegate. Painting, size hint and mouse handling share clusterOf to recognise a cluster
 * row, and painting and clicking share buttonRect, so the clickable area is the drawn one. A click
 * changes the cluster first and then tells the module.
 */
#include "winloc/winlocdelegate.h"

#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Gives null for an index without an item, for another kind of object and for a ClusterItem that
// is not of type Cluster; callers take null as "no toggle here".
ClusterItem *clusterOf(const QModelIndex &index)
{
    auto *item = dynamic_cast<ClusterItem *>(IProperties::fromVariant(index.data(Qt::UserRole)));
    return item && item->getItemType() == ClusterItem::Cluster ? item : nullptr;
}

} // namespace

WinLocDelegate::WinLocDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect WinLocDelegate::buttonRect(const QRect &cell)
{
    // QRect includes both corner points: a cell spanning x 0 to 199 gives a toggle from 114 to
    // 198, which is 85 pixels wide.
    return QRect(QPoint(cell.right() - ButtonWidth, cell.top() + 1), QPoint(cell.right() - 1, cell.bottom() - 1));
}

QRect WinLocDelegate::nameRect(const QRect &cell)
{
    QRect name = cell;
    // In the same cell the name ends at 112, so it loses 87 pixels, the ButtonWidth + 2 that
    // sizeHint adds.
    name.setRight(buttonRect(cell).left() - 2);
    return name;
}

QSize WinLocDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (clusterOf(index))
        size.rwidth() += ButtonWidth + 2;
    return size;
}

void WinLocDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ClusterItem *cluster = clusterOf(index);
    if (!cluster) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background (selection, alternating colour) across the whole cell, then the
    // check box, image and name in the part left of the toggle.
    QStyleOptionViewItem whole = option;
    // drawPrimitive paints only what the option holds, so the row's background must be filled in
    // first. The name option below needs no such call, as the base paint does it itself.
    initStyleOption(&whole, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &whole, painter, widget);
    QStyleOptionViewItem name = option;
    name.rect = nameRect(option.rect);
    QStyledItemDelegate::paint(painter, name, index);
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = QObject::tr("Hidden");
    button.iconSize = QSize(16, 16);
    if (cluster->isHidden()) {
        button.icon = QIcon(QStringLiteral(":/images/check_16.png"));
        button.state = QStyle::State_Enabled | QStyle::State_On | QStyle::State_Active;
    } else {
        button.icon = QIcon(QStringLiteral(":/images/uncheck_16.png"));
        button.state = QStyle::State_Enabled | QStyle::State_Off;
    }
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
}

bool WinLocDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        ClusterItem *cluster = clusterOf(index);
        // Only a left release inside the toggle counts; other events go on to the base class,
        // which handles the check box.
        if (cluster && mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->pos())) {
            if (cluster->isHidden())
                cluster->remove(QStringLiteral("item_hidden"));
            else
                cluster->setHidden(true);
            // Told after the change, so that a listener reads the new state. Without a module the
            // cluster is still toggled.
            if (WinLocModule *module = WinLocModule::GetInstance())
                module->notifyItemChanged(cluster);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
