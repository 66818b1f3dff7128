/*
 * Joins the property model and its delegate in one tree; they meet in edit, which passes a row's
 * descriptor from the first to the second.
 */
#include "views/propertiesview.h"

#include "views/propertiesdelegate.h"
#include "views/propertiesviewmodel.h"

PropertiesView::PropertiesView(QWidget *parent)
    : QTreeView(parent)
    , m_model(new PropertiesViewModel(this))
    , m_delegate(new PropertiesDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
}

bool PropertiesView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.column() != 1)
        return false;
    // Must come before the base call, which may create the editor at once.
    m_delegate->setDescriptor(m_model->getIndexProperties(index));
    return QTreeView::edit(index, trigger, event);
}

QSize PropertiesView::sizeHint() const
{
    return QSize(minimumSizeHint().width(), QTreeView::sizeHint().height());
}
