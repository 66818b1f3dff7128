/*
 * Checks a dialog that lists nodes with MAC address errors in a tree: error rows on top, node rows
 * below them, and for duplicates a group row in between. Each test builds its own VerifyFixture,
 * which fills a project and runs the address check before the dialog is created. The tests then
 * drive the dialog through child widgets found by object name and compare the tree or the model's
 * selection. The fixture is declared before the dialog in each test, so the document outlives the
 * dialog that points to it.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"
#include "views/verifynodesdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QtTest>

using F = NodeItemFactory;

namespace {

// The number in brackets counts the direct children of the row. For duplicates that is one group,
// not its two nodes; for the other two it is ZZ1 alone, as the deleted ZZ2 is left out.
const QString kLast4Row = "Error: Duplicate MAC address (last 4 symbols) (1)";
const QString kLengthRow = "Error: Wrong MAC address length (should be 12 or 16) (1)";
const QString kSymbolsRow = "Error: Wrong symbols (can be 0..9, A..F) (1)";

// Gives the first row with exactly this text, or nullptr, which the retry test uses to prove that
// a row has gone.
QTreeWidgetItem *topLevel(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// Sorting makes the result independent of row order. Each column is sorted on its own, so equal
// positions in two columns need not belong to the same row.
QStringList texts(QTreeWidgetItem *item, int column)
{
    QStringList result;
    for (int i = 0; i < item->childCount(); ++i)
        result.append(item->child(i)->text(column));
    result.sort();
    return result;
}

// A project without node ids: nodes are told apart by the last four MAC symbols.
struct VerifyFixture
{
    VerifyFixture()
    {
        nodes = document.getNodesModel();
        nodes->setNodeIDUsed(false);
        first = add("AABBCCDD0A0B", "CP", 0, "Door");
        second = add("112233440A0B", "WIN", 26, "Gate");
        broken = add("ZZ1", "CP", 0, "Broken");
        add("001122334455", "CP", 0, "Fine");
        DataNode *gone = add("ZZ2", "CP", 0, "Gone");
        gone->setDeleteFlag(true);
        // Tied to the second node so that a test can see the anchor being selected along with its
        // node.
        anchor = F::anchor("Anchor 1");
        nodes->insertAnchor(anchor, false);
        nodes->createAssociation(anchor, second);
        // Runs once the nodes are in the model, and before the flags on the deleted node are set
        // by hand, so this pass cannot alter them.
        nodes->checkNodeMacAddresses();
        // Findings left on a deleted node from before its deletion.
        gone->addError(IProperties::ErrorMacLength | IProperties::ErrorMacSymbols);
    }

    DataNode *add(const QString &mac, const QString &type, int nodeId, const QString &name)
    {
        DataNode *node = F::node(QString(), mac, nodeId);
        node->setType(type);
        node->setName(name);
        nodes->insertNode(node, false);
        return node;
    }

    Document document;
    NodesModel *nodes = nullptr;
    DataNode *first = nullptr;
    DataNode *second = nullptr;
    DataNode *broken = nullptr;
    Anchor *anchor = nullptr;
};

} // namespace

class TestVerifyNodesDialog : public QObject
{
    Q_OBJECT
private slots:
    void listsNodesByError();
    void choosingANodeRowSelectsTheNode();
    void retryAfterFixesEmptiesTheList();
};

void TestVerifyNodesDialog::listsNodesByError()
{
    VerifyFixture f;
    // Held by QPointer because the dialog deletes itself when closed; the pointer then turns null.
    QPointer<VerifyNodesDialog> dialog = new VerifyNodesDialog(nullptr, &f.document);
    auto *tree = dialog->findChild<QTreeWidget *>("tree");
    QVERIFY(tree);
    QCOMPARE(dialog->windowTitle(), QString("Verify Nodes"));
    QCOMPARE(tree->headerItem()->text(0), QString("Errors/MAC"));
    QCOMPARE(tree->headerItem()->toolTip(1), QString("Node ID (Internal Use Only)"));

    QStringList errorRows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        errorRows.append(tree->topLevelItem(i)->text(0));
    errorRows.sort();
    QCOMPARE(errorRows, (QStringList{kLast4Row, kLengthRow, kSymbolsRow}));

    QTreeWidgetItem *duplicates = topLevel(tree, kLast4Row);
    // The group shows the shared last four symbols and how many nodes have them.
    QCOMPARE(texts(duplicates, 0), QStringList{"0A0B (2)"});
    QTreeWidgetItem *group = duplicates->child(0);
    QCOMPARE(texts(group, 0), (QStringList{"112233440A0B", "AABBCCDD0A0B"}));
    // Node id 0 is shown as an empty cell, and 26 as four hex digits, 001A.
    QCOMPARE(texts(group, 1), (QStringList{"", "001A"}));
    QCOMPARE(texts(group, 2), (QStringList{"Undef", "WIN"}));
    QCOMPARE(texts(group, 3), (QStringList{"Door", "Gate"}));
    QCOMPARE(group->child(0)->toolTip(1), QString("Node ID (Internal Use Only)"));

    // ZZ1 is three symbols long and Z is not a hex digit, so the same node stands under both
    // errors.
    QCOMPARE(texts(topLevel(tree, kLengthRow), 0), QStringList{"ZZ1"});
    QCOMPARE(texts(topLevel(tree, kSymbolsRow), 0), QStringList{"ZZ1"});

    dialog->findChild<QDialogButtonBox *>("box")->button(QDialogButtonBox::Close)->click();
    // Deletion on close happens later, from the event loop, so the test has to wait for it.
    QTRY_VERIFY(dialog.isNull());
    QSettings settings;
    QVERIFY(!settings.value("VerifyNodesDialog/geometry").toByteArray().isEmpty());
    QVERIFY(!settings.value("VerifyNodesDialog/header_state").toByteArray().isEmpty());
}

void TestVerifyNodesDialog::choosingANodeRowSelectsTheNode()
{
    VerifyFixture f;
    VerifyNodesDialog dialog(nullptr, &f.document);
    // This dialog lives on the stack, so closing it must not delete it.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    auto *tree = dialog.findChild<QTreeWidget *>("tree");
    QTreeWidgetItem *duplicates = topLevel(tree, kLast4Row);
    QTreeWidgetItem *group = duplicates->child(0);

    // The order within the group is not assumed; the row is picked by its name column.
    QTreeWidgetItem *gateRow = group->child(0)->text(3) == "Gate" ? group->child(0) : group->child(1);
    tree->setCurrentItem(gateRow);
    QCOMPARE(f.nodes->getSelectedNodes(), QList<DataNode *>{f.second});
    QCOMPARE(f.nodes->getSelectedAnchors(), QList<Anchor *>{f.anchor});

    // Group and error rows stand for no single node, so moving to them leaves the last selection
    // as it was.
    tree->setCurrentItem(group);
    tree->setCurrentItem(duplicates);
    QCOMPARE(f.nodes->getSelectedNodes(), QList<DataNode *>{f.second});
    tree->setCurrentItem(topLevel(tree, kLengthRow)->child(0));
    QCOMPARE(f.nodes->getSelectedNodes(), QList<DataNode *>{f.broken});
}

void TestVerifyNodesDialog::retryAfterFixesEmptiesTheList()
{
    VerifyFixture f;
    VerifyNodesDialog dialog(nullptr, &f.document);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    auto *tree = dialog.findChild<QTreeWidget *>("tree");
    auto *retry = dialog.findChild<QDialogButtonBox *>("box")->button(QDialogButtonBox::Retry);
    QVERIFY(retry);

    // Without Retry the list does not follow the fixes.
    f.second->setMac("112233440C0D");
    f.nodes->updateNode(f.second);
    QCOMPARE(tree->topLevelItemCount(), 3);
    QTest::mouseClick(retry, Qt::LeftButton);
    // 0C0D is shared with no other node, so the duplicate row goes and the two rows for ZZ1 stay.
    QCOMPARE(tree->topLevelItemCount(), 2);
    QVERIFY(!topLevel(tree, kLast4Row));

    // Twelve hex digits settle both the length and the symbol error, and the ending 4466 differs
    // from the 4455 of the node named Fine, so no new duplicate appears.
    f.broken->setMac("001122334466");
    f.nodes->updateNode(f.broken);
    QTest::mouseClick(retry, Qt::LeftButton);
    QCOMPARE(tree->topLevelItemCount(), 0);
}

MORVANDE_TEST_MAIN(TestVerifyNodesDialog)
#include "tst_verifynodesdialog.moc"
