/*
 * Strips the focus flag from unselected rows after the base class has filled the option.
 */
#include "project/chosenrowdelegate.h"

void ChosenRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!option->state.testFlag(QStyle::State_Selected))
        option->state &= ~QStyle::State_HasFocus;
}
