#pragma once

#include <QDialog>
#include <QPointer>

class DataNode;
class Document;
class QAbstractButton;
class QTreeWidgetItem;

namespace Ui {
class VerifyNodesDialog;
}

// Lists the radio nodes whose MAC address or node id failed validation, one top-level row
// per error found ("Error: <text> (<count>)"); under the errors that concern several nodes
// together (duplicate MAC, duplicate last four MAC symbols, duplicate node id) the nodes are
// grouped by the value they share. A node with several errors is listed under each.
// Choosing a node row makes that node the nodes model's selection; Retry validates again
// and rebuilds the list, which otherwise does not follow later changes.
//
// Not modal; deletes itself when closed. Window and header layout live in the settings
// group "VerifyNodesDialog".
class VerifyNodesDialog : public QDialog
{
    Q_OBJECT
public:
    VerifyNodesDialog(QWidget *parent, Document *document);
    ~VerifyNodesDialog() override;

    void refresh();

private slots:
    void on_box_clicked(QAbstractButton *button);
    void on_tree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

private:
    void addNode(DataNode *node);
    // The error row of one error bit, or the child of parent keyed by key (its user-role
    // text); created when missing.
    QTreeWidgetItem *findItem(int error);
    QTreeWidgetItem *findItem(QTreeWidgetItem *parent, const QString &key);
    QTreeWidgetItem *insertItem(QTreeWidgetItem *parent, DataNode *node);
    // Appends " (<number of children>)" to every row that has children, below item.
    void update(QTreeWidgetItem *item);
    // True when a header geometry or state was saved.
    bool loadSettings();
    void saveSettings();

    Ui::VerifyNodesDialog *ui;
    QPointer<Document> m_document;
};
