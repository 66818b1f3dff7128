#pragma once

#include <QTableView>

// The anchors table of the location-service window. It repaints only the rows a change
// covers: a plain item view repaints its whole viewport for any change of more than one
// cell, and the nodes of a large project report all the time, mostly on rows out of sight.
class LsbTableView : public QTableView
{
    Q_OBJECT
public:
    explicit LsbTableView(QWidget *parent = nullptr);
    ~LsbTableView() override;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
};
