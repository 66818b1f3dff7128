#pragma once

#include <QByteArray>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QTreeView>

class Document;
class IProperties;
class LocationTreeModel;
class QAction;

// The site tree of the document workspace. It drives the main window's place commands
// (add site, add area, add floor plan, delete or restore), and makes the row the user
// settles on the document's current place once the selection has rested for 300 ms, so
// that running the keys down the tree does not load every plan on the way.
class LocationTreeView : public QTreeView
{
    Q_OBJECT
public:
    static constexpr int CurrentChangeDelayMs = 300;

    explicit LocationTreeView(QWidget *parent = nullptr);

    LocationTreeModel *getModel() const { return m_model; }
    void setDocument(Document *document);
    void refresh();
    // The width that shows the names of the rows now open whole, with their indentation and
    // the tree's frame.
    int namesWidth() const;

    IProperties *getCurrentItem() const;
    void setCurrentItem(IProperties *item);
    void setCurrentFirst();
    // A row for an item the tree shows is repainted; an item it lacks gets a row under its
    // parent's, when the parent has one.
    void updateItem(IProperties *item);
    void deleteItem(IProperties *item);
    QModelIndex findItem(IProperties *item, const QModelIndex &parent = QModelIndex()) const;
    void updateActions(const QModelIndex &index);

signals:
    // Just before a site, area or floor plan is added or a deletion is asked.
    void PlanItemChanged();
    // Once per floor plan added from an image file.
    void dataReceived(QString uid, QByteArray data, QString type, QSize size);

public slots:
    void onAddLocation();
    void onAddSubLocation();
    void onAddFloorPlan();
    void onDelete();
    void onRefresh();
    void onChangeCurrentTimer();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void makeCurrentAndExpand(const QModelIndex &index);
    // The names' column at least as wide as the longest name shown.
    void fitNamesColumn();
    // For a site or an area, the line that says what is deleted with it ("Deleted with it:
    // 8 anchors, 1 floor plan."); empty for other items and for a place that holds nothing.
    QString deletedWithItText(const IProperties *item) const;

    LocationTreeModel *m_model = nullptr;
    QAction *m_addLocationAction = nullptr;
    QAction *m_addSubLocationAction = nullptr;
    QAction *m_addFloorPlanAction = nullptr;
    QAction *m_removeAction = nullptr;
    QTimer m_timer;
    QTimer m_fitNames;
    // Persistent, so that a tree rebuilt during the pause never leaves a dangling row.
    QPersistentModelIndex m_lastIndex;
    QPersistentModelIndex m_pendingIndex;
    // Whether the pending row was a row at all: one that a rebuild took away is dropped.
    bool m_pendingWasRow = false;
};
