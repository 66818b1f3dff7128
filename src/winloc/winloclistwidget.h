#pragma once

#include "document/enotify.h"

#include <QList>
#include <QModelIndexList>
#include <QString>
#include <QWidget>

class ClusterItem;
class ModelReport;
class QMenu;
class QTreeView;
class SearchBox;
class WinLocProxyModel;
class WinLocViewModelBase;

// The common part of the self-localisation mode's list windows (clusters, ranges): a tree of
// the module's items of the open area seen through a proxy, with a search box; the header's
// layout kept in the settings; the selection handed to the module and taken back from it;
// the module's news applied, with the expanded clusters kept across a rebuild; a tick in the
// check box column; F5, and the context menu's copy, export and refresh.
class WinLocListWidget : public QWidget
{
    Q_OBJECT
public:
    ~WinLocListWidget() override;

    WinLocProxyModel *getProxy() const { return m_proxy; }
    QTreeView *getView() const { return m_view; }

public slots:
    void onNotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item);
    void onSelectionChanged();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onRefresh();
    void onRefreshClusterItem(ClusterItem *cluster);

protected:
    explicit WinLocListWidget(QWidget *parent = nullptr);

    // Binds the window, once its form is set up, to its view, search box and model, and
    // restores the header's layout from the settings group; false when the settings hold
    // none, for the window to set its default widths.
    bool setUpList(QTreeView *view, SearchBox *searchBox, WinLocViewModelBase *model, const QString &settingsGroup);
    WinLocViewModelBase *listModel() const { return m_model; }

    // The module's news: an item changed; the tree emptied, or rebuilt from root.
    virtual void itemUpdated(ClusterItem *item);
    virtual void clearList(const ClusterItem *root);
    virtual void refreshList(const ClusterItem *root);
    // Shows the module's selection, which the window does not send back meanwhile.
    virtual void showSelection(const QList<ClusterItem *> &items);
    // The user ticked or unticked the check box of item, at index of the model.
    virtual void itemTicked(const QModelIndex &index, ClusterItem *item) = 0;
    // The window's own entries of the context menu, above copy, export and refresh.
    virtual void addMenuActions(QMenu &menu) = 0;

    // Selects the rows of the items and expands them, the first one current.
    void selectRows(const QList<ClusterItem *> &items);
    // The selected rows (column 0) of the model, and their items.
    QModelIndexList selectedSourceRows() const;
    QList<ClusterItem *> selectedItems() const;
    // The numbers of the clusters whose rows are expanded; and expanding those rows again.
    QList<int> expandedClusters() const;
    void expandClusters(const QList<int> &numbers);

    // F5 is the window's own while it has the focus, whatever window-wide shortcut another
    // dock gives it.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QTreeView *m_view = nullptr;
    WinLocViewModelBase *m_model = nullptr;
    WinLocProxyModel *m_proxy = nullptr;
    ModelReport *m_report = nullptr;
    QString m_settingsGroup;
    // Set while the window applies the module's selection, so it is not sent back.
    bool m_muted = false;
};
