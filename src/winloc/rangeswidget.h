#pragma once

#include "winloc/winloclistwidget.h"

class RangesViewModel;

namespace Ui {
class RangesWidget;
}

// The ranges dock of the self-localisation mode: the ranges measured between the open area's
// anchors, cluster by cluster. Ranges are unticked here to leave them out of the calculation
// (one tick applies to the whole selection); the list narrows to the ranges of the anchors
// selected elsewhere or to the wrong ones; "Update" asks the nodes for fresh ranges. The
// header's layout lives in the settings group "RangesWidget".
class RangesWidget : public WinLocListWidget
{
    Q_OBJECT
public:
    explicit RangesWidget(QWidget *parent = nullptr);
    ~RangesWidget() override;

    RangesViewModel *getModel() const;

public slots:
    void on_button_request_clicked();
    void on_cb_selected_clicked();
    void on_cb_wrong_clicked();

protected:
    // Only a range's own row follows its change.
    void itemUpdated(ClusterItem *item) override;
    // Both forget the anchors whose ranges the list was narrowed to.
    void clearList(const ClusterItem *root) override;
    void refreshList(const ClusterItem *root) override;
    // The ranges selected, the list narrowed to the ranges of the anchors selected, and the
    // clusters of everything selected expanded.
    void showSelection(const QList<ClusterItem *> &items) override;
    // A tick of a selected range applies to the whole selection.
    void itemTicked(const QModelIndex &index, ClusterItem *item) override;
    void addMenuActions(QMenu &menu) override;

private:
    Ui::RangesWidget *ui;
};
