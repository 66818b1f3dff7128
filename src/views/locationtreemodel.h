#pragma once

#include "document/enotify.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

class Anchor;
class Document;
class FloorPlan;
class IProperties;
class TrackableObject;

// The one-column tree of the site tree: sites, their areas and the areas' floor plans.
// An area reads "Hall (3, 0)" with its anchors and active trackables; changed items show
// their change flags by font and colour; names are edited in place. New sites, areas and
// floor plans are created through the document's place model, which owns every item; the
// tree holds pointers only and follows the place model through its view's calls
// (refresh, insertItem, deleteItem, update), the nodes model by itself.
class LocationTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum NodeType {
        RootNode = 0,
        SiteNode = 1,
        AreaNode = 2,
        PlanNode = 3
    };

    explicit LocationTreeModel(QObject *parent = nullptr);
    ~LocationTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The check-state role reports the item as updated to the place model (after its
    // deleted flag changed); the edit role renames it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // True, after telling the user, when value would leave a site or an area without a name
    // (empty after trimming); the caller then keeps the old name. Other items and keys pass.
    static bool refusesEmptyName(const IProperties *item, const QString &key, const QVariant &value);

    // Follows the document's anchors and trackables; the tree is rebuilt by refresh().
    void setDocument(Document *document);
    Document *getDocument() const { return m_document; }
    void refresh();
    // Makes attached views read the whole tree again.
    void update();

    bool canAddLocation(const QModelIndex &index) const;
    bool canAddSubLocation(const QModelIndex &index) const;
    bool canAddFloorPlan(const QModelIndex &index) const;
    // The last shown floor plan of an area cannot be deleted.
    bool canDelete(const QModelIndex &index) const;
    IProperties *getData(const QModelIndex &index) const;

    // Each returns the new row's index, invalid when nothing was created.
    QModelIndex addLocation(const QModelIndex &index);
    QModelIndex addSubLocation(const QModelIndex &index);
    // A null plan creates a new one; either becomes the area's shown plan.
    QModelIndex addFloorPlan(const QModelIndex &index, FloorPlan *plan);
    // Takes the row and its subtree out of the tree; the items stay in the document.
    void deleteItem(const QModelIndex &index);
    // A row for an item the place model created elsewhere.
    void insertItem(IProperties *item, const QModelIndex &parent);
    // Makes the row's item the document's current place (null for anything else).
    void setCurrentIndex(const QModelIndex &index) const;

    void updateAnchorsInfo();
    void updateTracksInfo();

public slots:
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    void onNotifyTrackEvent(eNotify code, TrackableObject *trackable);
    void onPositionChanged(TrackableObject *trackable);

private:
    struct TreeNode
    {
        TreeNode(TreeNode *parent, NodeType type, IProperties *item);
        ~TreeNode();
        void sortChildren();

        TreeNode *parent = nullptr;
        NodeType type = RootNode;
        IProperties *item = nullptr;
        QList<TreeNode *> children;
    };

    TreeNode *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(TreeNode *node) const;
    void clearNodes();
    // The anchors are counted by area when a count is next read: a reload of thousands of
    // anchors counts them once, when the tree shows them.
    void updateAnchorsLink();
    void countAnchors() const;
    void updateTracksLink();
    // Repaints every row under every node.
    void emitAllRowsChanged(TreeNode *node);
    void reportUpdated(TreeNode *node) const;

    Document *m_document = nullptr;
    TreeNode *m_root = nullptr;
    mutable QMap<QString, QString> m_anchorArea;
    mutable QMap<QString, int> m_anchorCount;
    mutable bool m_anchorsCounted = false;
    QMap<QString, QString> m_trackArea;
    QMap<QString, int> m_trackCount;
    QImage m_planIcon;
    QImage m_currentPlanIcon;
};
