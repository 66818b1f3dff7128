#pragma once

#include <QHeaderView>
#include <QPointer>

class QAbstractItemModel;

// The stream monitor's row header. Batches of rows arrive at the end of the table while the
// filter may hide most of the rows already there, and QHeaderView rebuilds its record of
// hidden sections on every insertion, at a cost that grows with the hidden rows. Rows added
// after the last one move no section, so this header takes them in as new sections at the
// end without that rebuild; every other insertion goes the usual way.
class WebSocketRowHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit WebSocketRowHeader(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

private slots:
    void onRowsInserted(const QModelIndex &parent, int first, int last);

private:
    QPointer<QAbstractItemModel> m_model;
};
