#pragma once

#include <QStyledItemDelegate>

// Draws the keyboard focus only on a selected row. A list whose choice is its selection
// gets a current row from Qt as soon as it takes the focus, and some styles tint that row
// like a selection: the user would see a choice that was never made.
class ChosenRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
