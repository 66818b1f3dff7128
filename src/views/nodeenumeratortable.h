#pragma once

#include <QStringList>
#include <QTableWidget>

class NodesModel;
class QKeyEvent;

// The "Select node" window that a click on a group marker opens: one row per member of the
// group (name, type, MAC, last update, a warning icon for inactive members), as they were
// when it opened. Selecting rows selects their trackables in the nodes model, or, in the
// WIN self-localisation mode, the cluster item a row stands for. A double click, Return,
// Enter or Escape closes it; it deletes itself when closed.
class NodeEnumeratorTable : public QTableWidget
{
    Q_OBJECT
public:
    enum eColumn { ColumnName = 0, ColumnType, ColumnMac, ColumnLastUpdate, ColumnUID, ColumnCount };

    NodeEnumeratorTable(NodesModel &model, const QStringList &uids, QWidget *parent = nullptr);

public slots:
    void onSelectedChanged();
    void onDoubleClicked(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    NodesModel &m_model;
};
