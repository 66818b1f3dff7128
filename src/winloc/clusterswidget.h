#pragma once

#include "document/enotify.h"

#include <QList>
#include <QWidget>

class ClusterItem;
class ClustersViewModel;
class CoordDelegate;
class ModelReport;
class WinLocDelegate;
class WinLocProxyModel;
class QTreeView;

namespace Ui {
class ClustersWidget;
}

// The clusters dock of the self-localisation mode: the open area's clusters with their
// anchors. Anchors and clusters are ticked here for the next calculation, heights and
// working positions typed, clusters hidden; the selection follows the module's both ways.
// The header's layout lives in the settings group "ClustersWidget".
class ClustersWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ClustersWidget(QWidget *parent = nullptr);
    ~ClustersWidget() override;

    ClustersViewModel *getModel() const { return m_model; }
    WinLocProxyModel *getProxy() const { return m_proxy; }
    QTreeView *getView() const;

public slots:
    void onNotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item);
    void onCalculateStart();
    void onCalculateFinish(bool ok);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onSelectionChanged();
    void onRefresh();
    void onErrors();
    void onRefreshClusterItem(ClusterItem *cluster);

protected:
    // F5 is the window's own while it has the focus, whatever window-wide shortcut another
    // dock gives it.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void handleSelection(const QList<ClusterItem *> &items);
    void refreshKeepingExpanded(const ClusterItem *root);
    // The numbers of the clusters whose rows are expanded.
    QList<int> expandedClusters() const;
    QList<ClusterItem *> selectedItems() const;
    void loadSettings();
    void saveSettings();

    Ui::ClustersWidget *ui;
    ClustersViewModel *m_model = nullptr;
    WinLocProxyModel *m_proxy = nullptr;
    CoordDelegate *m_coordDelegate = nullptr;
    WinLocDelegate *m_delegate = nullptr;
    ModelReport *m_report = nullptr;
    // Set while the window applies the module's selection, so it is not sent back.
    bool m_muted = false;
    // The clusters expanded when the tree of root was cleared: a reset clears the tree and
    // rebuilds it from the same root, and the rebuilt rows open as they were.
    const ClusterItem *m_clearedRoot = nullptr;
    QList<int> m_expandedBeforeClear;
};
