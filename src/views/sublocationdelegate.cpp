/*
 * Offers the areas of the current site in a combo box and writes the chosen uid back to the cell.
 * setPlace() or setLocation() has to run before editing starts, because createEditor() reads the
 * site only then; an editor already open keeps its list.
 */
#include "views/sublocationdelegate.h"

#include "common/utils.h"
#include "document/location.h"
#include "document/sublocation.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QStandardItemModel>

SubLocationDelegate::SubLocationDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

void SubLocationDelegate::setLocation(Location *site)
{
    m_site = site;
}

Location *SubLocationDelegate::getLocation() const
{
    return m_site;
}

void SubLocationDelegate::setPlace(IPlaceItem *place)
{
    auto *site = dynamic_cast<Location *>(place);
    // A null place falls through to setLocation(nullptr), which turns editing off.
    if (!site && place)
        site = dynamic_cast<Location *>(place->parent());
    setLocation(site);
}

QWidget *SubLocationDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    if (!m_site)
        return nullptr;
    auto *combo = new QComboBox(parent);
    const QList<SubLocation *> areas = m_site->getSubLocations();
    auto *entries = qobject_cast<QStandardItemModel *>(combo->model());
    for (const SubLocation *area : areas) {
        // The name is only shown; the uid travels as item data, which setModelData() reads back.
        combo->addItem(area->getName(), area->getUID());
        // A deleted area is shown, since a cell may still hold it, but nothing moves into it.
        if (entries && area->isDeletedOrSiteDeleted())
            entries->item(combo->count() - 1)->setEnabled(false);
    }
    return combo;
}

void SubLocationDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectComboItemByData(combo, index.data(Qt::EditRole));
}

void SubLocationDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // With no current entry, as for a site without areas, the cell keeps its value.
    if (combo && model && combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}
