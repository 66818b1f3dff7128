#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>

class DataNode;

namespace Ui {
class OTAActiveDialog;
}

// Lets the user pick the node from which the selected nodes fetch their firmware: lists
// every other node that already holds or loads the image of the loaded firmware file, with
// how much of it it has, lowest first. The table is filled once, when the dialog is built.
class OTAActiveDialog : public QDialog
{
    Q_OBJECT
public:
    // record is the loaded firmware file (its "CRC" and "GIT" are read); candidates are the
    // nodes to list from, selected the nodes that are to download (never listed).
    OTAActiveDialog(QWidget *parent, const QVariantMap &record, const QList<DataNode *> &candidates,
                    const QList<DataNode *> &selected);
    ~OTAActiveDialog() override;

    // Runs the dialog modally: the chosen node's 16-digit MAC address, empty when cancelled.
    static QString chooseNeighbor(QWidget *parent, const QVariantMap &record, const QList<DataNode *> &candidates,
                                  const QList<DataNode *> &selected);

    // The 16-digit MAC address of the chosen node; set when the dialog is accepted.
    QString chosenNeighbor() const { return m_neighbor; }

    void updateNeighborsList();

private slots:
    void on_button_ok_clicked();
    void on_button_cancel_clicked();

private:
    Ui::OTAActiveDialog *ui;
    QVariantMap m_record;
    QList<DataNode *> m_candidates;
    QList<DataNode *> m_selected;
    QString m_neighbor;
};
