#pragma once

#include <QItemDelegate>

class IPlaceItem;
class Location;

// The editor of an Area cell: the areas of one site by name, in the site's order, a deleted
// one disabled; the cell's value is the area's uid. Without a site the cell has no editor at all. The
// owning panel sets the site whenever the place it shows changes.
class SubLocationDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit SubLocationDelegate(QObject *parent = nullptr);

    void setLocation(Location *site);
    Location *getLocation() const;
    // The site of a shown place: the place itself when it is a site, else its site, else
    // none.
    void setPlace(IPlaceItem *place);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Location *m_site = nullptr;
};
