#pragma once

#include "document/enotify.h"

#include <QList>
#include <QWidget>

class ClusterItem;
class ModelReport;
class RangesViewModel;
class WinLocProxyModel;
class QTreeView;

namespace Ui {
class RangesWidget;
}

// The ranges dock of the self-localisation mode: the ranges measured between the open area's
// anchors, cluster by cluster. Ranges are unticked here to leave them out of the calculation
// (one tick applies to the whole selection); the list narrows to the ranges of the anchors
// selected elsewhere or to the wrong ones; "Update" asks the nodes for fresh ranges. The
// header's layout lives in the settings group "RangesWidget".
class RangesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RangesWidget(QWidget *parent = nullptr);
    ~RangesWidget() override;

    RangesViewModel *getModel() const { return m_model; }
    WinLocProxyModel *getProxy() const { return m_proxy; }
    QTreeView *getView() const;

public slots:
    void onNotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item);
    void onSelectionChanged();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onRefresh();
    void onRefreshClusterItem(ClusterItem *cluster);
    void on_button_request_clicked();
    void on_cb_selected_clicked();
    void on_cb_wrong_clicked();

protected:
    // F5 is the window's own while it has the focus, whatever window-wide shortcut another
    // dock gives it.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void handleSelection(const QList<ClusterItem *> &items);
    QList<int> expandedClusters() const;
    void expandClusters(const QList<int> &numbers);
    void loadSettings();
    void saveSettings();

    Ui::RangesWidget *ui;
    RangesViewModel *m_model = nullptr;
    WinLocProxyModel *m_proxy = nullptr;
    ModelReport *m_report = nullptr;
    // Set while the window applies the module's selection, so it is not sent back.
    bool m_muted = false;
};
