#pragma once

#include "document/imodel.h"
#include "document/itdiagramitem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <atomic>

class Anchor;
class NodesModel;
class SubLocation;

// The IT cabling diagram of every area of a project. Owns its items, keyed by uid;
// flagged-deleted items stay until the commit. Follows the anchors of the NodesModel so that
// cables stay attached to them, keeps the selection, numbers default device names, edits
// cable vertices and applies the connection rules. GUI thread, except that the project
// transfers call setItems, getAllItems, clearFileChanges and getItemDisplayName from their
// worker threads while nothing shows the diagram.
class ITDiagramModel : public IModel
{
    Q_OBJECT
public:
    ITDiagramModel(QObject *parent, NodesModel *nodes);
    ~ITDiagramModel() override;

    void refresh(QObject *sender);
    bool hasFileChanges() const;
    void clearFileChanges();
    bool hasSyncChanges() const;

    // Replaces the table (project loading); items it replaces are destroyed.
    void setItems(const QHash<QString, ITDiagramItem *> &items);
    QHash<QString, ITDiagramItem *> getAllItems() const;
    // The same items as a list: those of setItems in the order they lie in memory, then each
    // inserted one after them. A pass over every item reads them fastest in this order.
    QVector<ITDiagramItem *> getItemsInOrder() const;
    ITDiagramItem *findItemByUID(const QString &uid) const;
    // The area's items that are not flagged deleted, devices before cables.
    QList<ITDiagramItem *> getItemsByAreaUID(const QString &areaUid) const;
    // The area's items, flagged-deleted ones too, in the model's order: read in place from
    // the model's area index, for a caller that only counts or sums them before the next edit.
    const QVector<ITDiagramItem *> &itemsOfArea(const QString &areaUid) const { return areaItems(areaUid); }

    void insertItem(QObject *sender, ITDiagramItem *item, bool notify);
    void updateItem(QObject *sender, ITDiagramItem *item, bool notify);
    void deleteItem(QObject *sender, ITDiagramItem *item, bool notify);
    void cancelProcess();

    void notifyITDiagramEvent(QObject *sender, eNotify code, ITDiagramItem *item);
    void notifyDependetCables(QObject *sender, eNotify code, const QString &uid);
    void notifyDependetCables(QObject *sender, eNotify code, ITDiagramItem *item);
    void notifyDependetCables(QObject *sender, eNotify code, Anchor *anchor);
    QList<ITDiagramItem *> getDependentCables(const QString &uid) const;

    ITDiagramItem *getCurrentItem() const;
    const QList<ITDiagramItem *> &getSelectedItems() const;
    void selectItem(QObject *sender, ITDiagramItem *item, bool notify);
    void setSelectedItems(QObject *sender, const QList<ITDiagramItem *> &items);
    void appendSelection(QObject *sender, ITDiagramItem *item);
    void removeSelection(QObject *sender, ITDiagramItem *item);

    QString getDefaultName(const QString &type) const;
    QString getItemDisplayName(const ITDiagramItem *item) const;
    QString getItemDisplayName(const ITDiagram::LinkPoint &point) const;

    bool getLinkPosition(const ITDiagram::LinkPoint &point, ITDiagram::Position &out) const;
    void insertVertex(ITDiagramItem *cable, int index, bool notify);
    void deleteVertices(ITDiagramItem *cable, const QList<int> &indexes, bool notify);

    void reindex(SubLocation *area, const QString &oldUid);
    void reindex(Anchor *anchor, const QString &oldUid);
    void reindex(ITDiagramItem *item, const QString &oldUid);
    void moveContent(const QString &areaUid, const QString &key, int offsetMm);

    // Connection rules and cable lengths. The first form checks every cable of the project;
    // the second sets the bits of one area's cables only, counting at each of their ends
    // every cable that meets there, whatever its area.
    void validateCables();
    void validateCables(const QString &areaUid);
    void addErrors(QList<ITDiagramItem *> &cables, int bits);
    int calcItemCableLength(const ITDiagramItem *item) const;
    // The same for a cable whose ends the caller has read already.
    int calcCableLength(const ITDiagramItem *cable, const ITDiagram::LinkPoint &first,
                        const ITDiagram::LinkPoint &last) const;
    int calcDistance(const ITDiagram::Position &a, const ITDiagram::Position &b) const;
    // calcCableLength over the cable's kept ends, kept with them until the diagram or the
    // anchors change: a bill reads every cable of the project, and the next bill reads them
    // again. The model's own edits and notices, the anchor notices and the anchors' own
    // revision (a reload, a renamed uid) measure it afresh, and so does a new "positions" of
    // the cable, which comes with new ends; a device or an anchor moved without any of these
    // is seen after the next one.
    int keptCableLength(const ITDiagramItem *cable, const ITDiagramItem::Ends &ends) const;

signals:
    void NotifyITDiagramEvent(QObject *sender, eNotify code, ITDiagramItem *item);

public slots:
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);

private:
    bool owns(const ITDiagramItem *item) const;
    // The key the item is stored under: its uid, unless the uid changed without a reindex.
    QString keyOf(const ITDiagramItem *item) const;
    // Table keys of the cables whose ends refer to the uid as a device or an anchor and that
    // are not already flagged deleted or being deleted: the ones a deletion carries along.
    // Keys, not pointers: a deletion that follows one of them may destroy another.
    QStringList cablesToDeleteWith(const QString &uid) const;
    // Deletes the cables of cablesToDeleteWith that are still to be deleted when their turn comes.
    void deleteCables(QObject *sender, const QStringList &keys, bool notify);

    // The items whose positions refer to a uid (the ends of a cable, a device standing on
    // another item), by that uid. Built on first use and then kept up to date by the model's
    // own edits (insert, update, removal, reindex), so that following an anchor or a re-keyed
    // item costs its own references, not a read of the whole diagram. References changed on
    // an item without telling the model are seen after its next update.
    const QList<ITDiagramItem *> &referringItems(const QString &uid) const;
    void indexReferences(ITDiagramItem *item) const;
    void unindexReferences(ITDiagramItem *item) const;
    void refreshReferences(ITDiagramItem *item) const;
    void dropReferences() const;

    // The items of each area, flagged-deleted ones too, in the order of m_order. Built on
    // first use and then kept up to date by the model's own edits (insert, update, removal,
    // an area's reindex), so that showing or checking one area reads that area's items only.
    // An area changed on an item without telling the model is seen after its next update.
    const QVector<ITDiagramItem *> &areaItems(const QString &areaUid) const;
    void indexArea(ITDiagramItem *item) const;
    void unindexArea(ITDiagramItem *item) const;
    void refreshArea(ITDiagramItem *item) const;
    void dropAreas() const;
    // The rules of one end point (its type and uid run together) over the cables meeting
    // there, by the type of their other end; the bits go to every one of them, or to those
    // in `scope` when it is given.
    void applyRules(const QString &endpoint, const QHash<QString, QList<ITDiagramItem *>> &byType,
                    const QSet<const ITDiagramItem *> *scope);
    QString displayName(const ITDiagramItem *item, int depth) const;
    QString displayName(const ITDiagram::LinkPoint &point, int depth) const;

    // A new value after every change of the diagram and every anchor notice, unique over the
    // models of the process: a length kept for one value holds only in that state.
    void advanceRevision();
    static std::atomic<quint64> m_revisions;
    quint64 m_revision = ++m_revisions;

    bool m_fileChanges = false;
    QPointer<NodesModel> m_nodes;
    QHash<QString, ITDiagramItem *> m_items;
    // The items of m_items once each, in the order getItemsInOrder gives.
    QVector<ITDiagramItem *> m_order;
    QList<ITDiagramItem *> m_selection;
    // Items in the middle of deleteItem: a deletion never recurses into them again.
    QSet<ITDiagramItem *> m_deleting;
    mutable QHash<QString, QList<ITDiagramItem *>> m_referrers;
    mutable QHash<const ITDiagramItem *, QStringList> m_referencesOf;
    mutable bool m_referencesBuilt = false;
    mutable QHash<QString, QVector<ITDiagramItem *>> m_byArea;
    mutable QHash<const ITDiagramItem *, QString> m_areaOf;
    mutable bool m_areasBuilt = false;
    // Items this model flagged deleted. When the commit has deleted one on the server it
    // clears its flags and deletes it again: that second deletion removes it.
    QSet<ITDiagramItem *> m_flaggedDeleted;
};
