#pragma once

#include "winloc/winloclistwidget.h"

class ClustersViewModel;
class CoordDelegate;
class WinLocDelegate;

namespace Ui {
class ClustersWidget;
}

// The clusters dock of the self-localisation mode: the open area's clusters with their
// anchors. Anchors and clusters are ticked here for the next calculation, heights and
// working positions typed, clusters hidden; the selection follows the module's both ways.
// The header's layout lives in the settings group "ClustersWidget".
class ClustersWidget : public WinLocListWidget
{
    Q_OBJECT
public:
    explicit ClustersWidget(QWidget *parent = nullptr);
    ~ClustersWidget() override;

    ClustersViewModel *getModel() const;

public slots:
    void onCalculateStart();
    void onCalculateFinish(bool ok);
    void onErrors();

protected:
    void clearList(const ClusterItem *root) override;
    // The clusters expanded before, and when the tree of root was cleared just before, those
    // expanded then.
    void refreshList(const ClusterItem *root) override;
    // Ticks or unticks the whole selection when the row is in it, else the row alone.
    void itemTicked(const QModelIndex &index, ClusterItem *item) override;
    void addMenuActions(QMenu &menu) override;

private:
    void setDefaultWidths();

    Ui::ClustersWidget *ui;
    CoordDelegate *m_coordDelegate = nullptr;
    WinLocDelegate *m_delegate = nullptr;
    // The clusters expanded when the tree of root was cleared: a reset clears the tree and
    // rebuilds it from the same root, and the rebuilt rows open as they were.
    const ClusterItem *m_clearedRoot = nullptr;
    QList<int> m_expandedBeforeClear;
};
