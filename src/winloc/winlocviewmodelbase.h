#pragma once

#include "winloc/clusteritem.h"

#include <QAbstractItemModel>
#include <QList>

class QImage;

// The common base of the self-localisation mode's list models: a tree mirroring the
// module's items of the open area, showing the items the subclass's filter accepts (an item
// left out takes its whole subtree with it). The items belong to the module; the model's own
// nodes only point at them. Each data role has its own overridable function. Positions are
// shown in metres relative to the open area's offsets.
class WinLocViewModelBase : public QAbstractItemModel
{
    Q_OBJECT
public:
    // One shown item. Owns its children; destroying a node destroys them first and takes
    // the node out of its parent's list.
    struct TreeNode
    {
        explicit TreeNode(TreeNode *parent = nullptr, ClusterItem *item = nullptr);
        ~TreeNode();
        TreeNode(const TreeNode &) = delete;
        TreeNode &operator=(const TreeNode &) = delete;
        void clearChildren();

        TreeNode *parent = nullptr;
        QList<TreeNode *> children;
        ClusterItem *item = nullptr;
    };

    // The data role that sorts (it answers the display text unless a subclass says more).
    static constexpr int SortRole = Qt::UserRole + 6;

    WinLocViewModelBase(int columnCount, QObject *parent = nullptr);
    ~WinLocViewModelBase() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // The columns' titles (columnTitle), centred.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // An item's cells are selectable and enabled; those that show a check state are checkable.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The title of a column; empty for none.
    virtual QString columnTitle(int column) const = 0;

    virtual bool filterItem(ClusterItem *item) = 0;
    virtual QVariant dataDisplayRole(const QModelIndex &index, ClusterItem::eItemType type,
                                     const ClusterItem *item) const;
    virtual QVariant dataDecorationRole(const QModelIndex &index, ClusterItem::eItemType type,
                                        const ClusterItem *item) const;
    virtual QVariant dataEditRole(const QModelIndex &index, ClusterItem::eItemType type, const ClusterItem *item) const;
    virtual QVariant dataToolTipRole(const QModelIndex &index, ClusterItem::eItemType type,
                                     const ClusterItem *item) const;
    virtual QVariant dataFontRole(const QModelIndex &index, ClusterItem::eItemType type, const ClusterItem *item) const;
    virtual QVariant dataForegroundRole(const QModelIndex &index, ClusterItem::eItemType type,
                                        const ClusterItem *item) const;
    virtual QVariant dataCheckStateRole(const QModelIndex &index, ClusterItem::eItemType type,
                                        const ClusterItem *item) const;
    virtual QVariant dataSortRole(const QModelIndex &index, ClusterItem::eItemType type, const ClusterItem *item) const;

    // The whole tree: emptied, or rebuilt from the module's current root, in one reset.
    void clear();
    void refresh();
    // Every top-level row's data changed (a cluster was recomputed).
    void update();
    // Brings one item's row in line with the filter: updated, removed or inserted.
    void behaviorItem(ClusterItem *item);
    // The row (column 0) showing the item, searched below parent; invalid when none.
    QModelIndex findIndex(const ClusterItem *item, const QModelIndex &parent = QModelIndex()) const;
    // A row for an item that has none: under its parent's row (at the top when the parent
    // has none), first when the item is among its parent's children, else last.
    void insertItem(ClusterItem *item);
    void removeItem(ClusterItem *item);
    void removeItem(const QModelIndex &index);
    void updateItem(ClusterItem *item);
    void updateItem(const QModelIndex &index);
    ClusterItem *getItemData(const QModelIndex &index) const;
    int getItemType(const QModelIndex &index) const;
    // Adds a node below node for every shown child of item, recursively.
    void appendTreeNode(TreeNode *node, ClusterItem *item);

    // One coordinate in metres with one decimal, relative to offset (mm); invalid when the
    // item lacks the key.
    QVariant dataDisplayCoord(const ClusterItem *item, const char *key, int offset) const;
    // "x, y" in metres relative to the open area, with the given decimals; invalid when the
    // item lacks either key.
    QVariant dataDisplayCoords(const ClusterItem *item, const char *keyX, const char *keyY, int decimals) const;
    // Reads "x, y" (metres, relative to the open area) into the two keys as millimetres.
    // False, and nothing stored, unless the text is exactly two numbers that give
    // millimetres the plan can hold.
    bool setDataCoords(ClusterItem *item, const char *keyX, const char *keyY, const QString &text);
    // Metres to whole millimetres; exact halves go toward positive infinity.
    int m2mm(double metres) const;
    double mm2m(double millimetres) const;

    static const QImage &getLockImage();
    static const QImage &getEmptyImage();

protected:
    TreeNode *nodeOf(const QModelIndex &index) const;
    // The open area's offsets (mm); 0 without a module.
    static int offsetX();
    static int offsetY();
    static int offsetZ();

private:
    const int m_columnCount;
    TreeNode m_root;
};
