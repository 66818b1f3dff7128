/*
 * Checks the table model of the nodes panel without the panel itself: which nodes get a row, what
 * the cells show, which edits are accepted, how rows are sorted, and how dragged nodes are written
 * to and read from a payload. A test fills the NodesModel of a local Document through addNode,
 * then hands the document to a NodesViewModel, which builds its rows from it. Tests that change
 * nodes afterwards connect the two with relayNotifications. With a document set, the model ends in
 * an extra entry row, so its row count is one more than the nodes shown.
 */
#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"
#include "views/nodesviewmodel.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using F = NodeItemFactory;

namespace {

// The nodes panel's relay of the nodes model's notifications, which the table model
// relies on to follow inserts, removals and changes.
void relayNotifications(NodesModel *nodes, NodesViewModel *model)
{
    // The model is the context object, so the connection ends with it. The tests that use this
    // relay declare the document before the model, so the model goes first and nothing the
    // document sends later can reach it.
    QObject::connect(nodes, &NodesModel::NotifyNodeEvent, model, [model](eNotify code, DataNode *node) {
        switch (code) {
        case Insert:
            model->insert(node);
            break;
        case Remove:
            model->remove(node);
            break;
        case Update:
            model->handle(node);
            break;
        case Clear:
        // Both codes rebuild the whole table and ignore the node argument.
        case Refresh:
            model->refresh();
            break;
        default:
            break;
        }
    });
}

// Puts a node into the model as if it came from the server: with false passed to insertNode, its
// MAC can't be edited in the table and it starts without changed flags. A null type keeps what the
// factory set, whereas an empty string is stored as an empty type. A nodeId of 0 shows as a blank
// Node ID cell.
DataNode *addNode(NodesModel *nodes, const QString &mac, const QString &type, int nodeId = 0)
{
    DataNode *node = F::node(QString(), mac, nodeId);
    if (!type.isNull())
        node->setType(type);
    nodes->insertNode(node, false);
    return node;
}

// MAC addresses of the node rows, in row order (the entry row excluded).
QStringList shownMacs(const NodesViewModel &model)
{
    QStringList macs;
    // Adding 1 to row, instead of subtracting it from the count, also reads well for a model
    // without a document: 0 rows give an empty list.
    for (int row = 0; row + 1 < model.rowCount(); ++row)
        macs.append(model.index(row, NodesViewModel::ColumnMac).data().toString());
    return macs;
}

QByteArray payloadOf(const QMimeData *data)
{
    // A null pointer gives an empty payload, so a drag without data can be compared like any
    // other.
    return data ? data->data(NodesViewModel::NodeObjectMimeType) : QByteArray();
}

QStringList itemTexts(const QList<NodeDragItem> &items)
{
    QStringList texts;
    // Neither half of an item holds a comma, so the joined text shows exactly where the pair was
    // split.
    for (const NodeDragItem &item : items)
        texts.append(item.mac + "," + item.type);
    return texts;
}

} // namespace

class TestNodesViewModel : public QObject
{
    Q_OBJECT
private slots:
    void noDocumentNoRows();
    void entryRowCreatesNode_data();
    void entryRowCreatesNode();
    void editsFlagOnlyRealChanges();
    void inactivityHidesSilentNodes_data();
    void inactivityHidesSilentNodes();
    void filterByTypeAndAssociation_data();
    void filterByTypeAndAssociation();
    void changedNodesComeAndGo();
    void cellTexts();
    void tooltipsAndColoursShowErrors();
    void sortKeepsEntryRowLast_data();
    void sortKeepsEntryRowLast();
    void dragPayloadOfFreeNodes();
    void associatedNodesStayPut();
    void readPayloadKeepsWellFormedPairs_data();
    void readPayloadKeepsWellFormedPairs();
    void readPayloadSurvivesGarbage();
    void readPayloadNeedsKnownMac();
};

void TestNodesViewModel::noDocumentNoRows()
{
    NodesViewModel model;
    QCOMPARE(model.rowCount(), 0);
    // The columns exist without a document; the rows don't.
    QCOMPARE(model.columnCount(), 9);
    Document document;
    addNode(document.getNodesModel(), "AABBCCDDEEFF", "CP");
    model.setDocument(&document);
    // One node and the entry row. The entry row has "*" as its header in place of a number and no
    // data in its cells.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QString("*"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("1"));
    for (int column = 0; column < 9; ++column)
        QVERIFY(!model.index(1, column).data().isValid());
    // The document is declared after the model and so is destroyed before it; here the model lets
    // go of it first.
    model.setDocument(nullptr);
    QCOMPARE(model.rowCount(), 0);
    // Without a document, insert has to be ignored, even for a node that exists.
    model.insert(document.getNodesModel()->getAllNodes().first());
    QCOMPARE(model.rowCount(), 0);
}

void TestNodesViewModel::entryRowCreatesNode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("storedMac");
    QTest::addColumn<bool>("macIsRed");
    // A null storedMac means that no node may come of the input. Input that isn't a valid MAC
    // still makes a node: "zz" is stored as "ZZ" and flagged as an error.
    QTest::newRow("blanks around, lower case") << "  aabbccddeeff  " << "AABBCCDDEEFF" << false;
    QTest::newRow("blank") << "   " << QString() << false;
    QTest::newRow("not a MAC") << "zz" << "ZZ" << true;
}

void TestNodesViewModel::entryRowCreatesNode()
{
    QFETCH(QString, typed);
    QFETCH(QString, storedMac);
    QFETCH(bool, macIsRed);
    Document document;
    NodesModel *nodes = document.getNodesModel();
    NodesViewModel model;
    model.setDocument(&document);
    relayNotifications(nodes, &model);

    const QModelIndex entry = model.index(0, NodesViewModel::ColumnMac);
    QVERIFY(model.flags(entry) & Qt::ItemIsEditable);
    // Of the two cells tried in the entry row, the MAC cell takes input and the name cell refuses
    // it, both in its flags and in setData.
    QVERIFY(!(model.flags(model.index(0, NodesViewModel::ColumnName)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, NodesViewModel::ColumnName), "a name"));
    // setData reports true exactly when a node was made, so blank input gives false.
    QCOMPARE(model.setData(entry, typed), !storedMac.isNull());
    if (storedMac.isNull()) {
        QVERIFY(nodes->getAllNodes().isEmpty());
        QCOMPARE(model.rowCount(), 1);
        return;
    }

    QCOMPARE(nodes->getAllNodes().size(), 1);
    DataNode *node = nodes->getAllNodes().first();
    QCOMPARE(node->value("mac_address").toString(), storedMac);
    // A node typed into the entry row starts as CP, gets a 22-character UID and counts as
    // inserted, meaning not yet on the server.
    QCOMPARE(node->getType(), QString("CP"));
    QCOMPARE(node->getUID().size(), 22);
    QVERIFY(node->isInserted());
    QCOMPARE(model.rowCount(), 2);
    // The new node took row 0 and the entry row moved down to row 1, so the cells are looked up
    // afresh.
    const QModelIndex mac = model.index(0, NodesViewModel::ColumnMac);
    const QModelIndex name = model.index(0, NodesViewModel::ColumnName);
    QCOMPARE(mac.data().toString(), storedMac);
    QVERIFY(qvariant_cast<QFont>(name.data(Qt::FontRole)).bold());
    QCOMPARE(qvariant_cast<QColor>(name.data(Qt::ForegroundRole)), QColor(Qt::blue));
    // Blue marks an inserted node, but an error in the MAC wins over it in the MAC cell. The name
    // cell stays blue.
    QCOMPARE(qvariant_cast<QColor>(mac.data(Qt::ForegroundRole)), QColor(macIsRed ? Qt::red : Qt::blue));
    const QString tooltip = mac.data(Qt::ToolTipRole).toString();
    QCOMPARE(tooltip.contains("Errors:"), macIsRed);
    if (macIsRed) {
        // "ZZ" breaks both rules at once: it has 2 characters, and Z is no hexadecimal digit.
        QVERIFY(tooltip.contains("\n\tWrong MAC address length (should be 12 or 16)"));
        QVERIFY(tooltip.contains("\n\tWrong symbols (can be 0..9, A..F)"));
    }
    // A node not yet on the server keeps its MAC editable.
    QVERIFY(model.flags(mac) & Qt::ItemIsEditable);
}

void TestNodesViewModel::editsFlagOnlyRealChanges()
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    DataNode *node = addNode(nodes, "AABBCCDDEEFF", "CP");
    node->insert("name", "Pillar 3");
    NodesViewModel model;
    model.setDocument(&document);
    relayNotifications(nodes, &model);
    // The spy is created after the setup, so it counts just the edits below.
    QSignalSpy entityChanged(nodes, &IModel::EntityChanged);

    const QModelIndex name = model.index(0, NodesViewModel::ColumnName);
    // The blanks around the name are trimmed before the comparison, so " Pillar 3 " equals the
    // stored name. The edit is accepted, yet it sets no flag, sends no signal and leaves the font
    // plain.
    QVERIFY(model.setData(name, " Pillar 3 "));
    QCOMPARE(node->getChangedFlags(), 0);
    QCOMPARE(entityChanged.count(), 0);
    QVERIFY(!name.data(Qt::FontRole).isValid());
    // A node from the server has a fixed MAC.
    QVERIFY(!(model.flags(model.index(0, NodesViewModel::ColumnMac)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, NodesViewModel::ColumnMac), "001122334455"));
    // An edit under the display role is refused, whatever the value.
    QVERIFY(!model.setData(name, "Pillar 4", Qt::DisplayRole));

    // Going from CP to WIN is a real change: one signal, a changed flag and a bold row. The name
    // cell turns bold too, though the type was edited, and gets no colour, since blue is for
    // inserted nodes.
    QVERIFY(model.setData(model.index(0, NodesViewModel::ColumnType), "WIN"));
    QCOMPARE(node->getType(), QString("WIN"));
    QVERIFY(node->isChanged());
    QCOMPARE(entityChanged.count(), 1);
    QVERIFY(qvariant_cast<QFont>(name.data(Qt::FontRole)).bold());
    QVERIFY(!name.data(Qt::ForegroundRole).isValid());
}

void TestNodesViewModel::inactivityHidesSilentNodes_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("shown");
    // An interval of 0 switches the limit off, and then even a node that was never heard is
    // listed. With a limit that node is hidden.
    QTest::newRow("unlimited") << 0 << QStringList{"000000000001", "000000000002", "000000000003"};
    // Ages count in whole seconds and the limit is inclusive: 60.5 s counts as 60 and is shown,
    // 61.5 s counts as 61 and is hidden until the interval is 61.
    QTest::newRow("60 s") << 60 << QStringList{"000000000001"};
    QTest::newRow("61 s") << 61 << QStringList{"000000000001", "000000000002"};
}

void TestNodesViewModel::inactivityHidesSilentNodes()
{
    QFETCH(int, interval);
    QFETCH(QStringList, shown);
    const QDateTime now = Clock::currentDateTime();
    Document document;
    NodesModel *nodes = document.getNodesModel();
    // Heard 60 and 61 whole seconds ago, with half a second for the test's own run time.
    addNode(nodes, "000000000001", "CP")->setLastHeard(now.addMSecs(-60 * 1000 - 500));
    addNode(nodes, "000000000002", "CP")->setLastHeard(now.addMSecs(-61 * 1000 - 500));
    addNode(nodes, "000000000003", "CP");
    NodesViewModel model;
    model.setDocument(&document);
    // The rows already exist here, so setInterval must apply the limit to them itself.
    model.setInterval(interval);
    QCOMPARE(shownMacs(model), shown);
}

void TestNodesViewModel::filterByTypeAndAssociation_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("shown");
    // Nodes whose type is none of WIN, TO and CP have no bit of their own, so they pass whatever
    // the filter is.
    const QStringList freeOtherTypes{"0000000000A4", "0000000000A5"};
    const QStringList everyNode{"0000000000A1", "0000000000A2", "0000000000A3", "0000000000A4", "0000000000A5", "0000000000A6"};
    QTest::newRow("no filter") << 0 << everyNode;
    QTest::newRow("negative") << -1 << everyNode;
    // The filter adds up bits: 1 for WIN, 2 for TO, 4 for CP and 8 for associated nodes. Zero and
    // negative values mean no filter.
    QTest::newRow("WIN") << 1 << QStringList{"0000000000A1"} + freeOtherTypes;
    QTest::newRow("TO") << 2 << QStringList{"0000000000A2"} + freeOtherTypes;
    QTest::newRow("CP") << 4 << QStringList{"0000000000A3"} + freeOtherTypes;
    // The associated node is a CP, so it needs both bits. Filter 8 lacks the CP bit and filter 4
    // the association bit, and both hide it; 12 = 8 + 4 shows it.
    QTest::newRow("associated only") << 8 << freeOtherTypes;
    QTest::newRow("associated CP") << 12 << QStringList{"0000000000A3"} + freeOtherTypes + QStringList{"0000000000A6"};
    QTest::newRow("all bits") << 15 << everyNode;
}

void TestNodesViewModel::filterByTypeAndAssociation()
{
    QFETCH(int, filter);
    QFETCH(QStringList, shown);
    Document document;
    NodesModel *nodes = document.getNodesModel();
    addNode(nodes, "0000000000A1", "WIN");
    addNode(nodes, "0000000000A2", "TO");
    addNode(nodes, "0000000000A3", "CP");
    addNode(nodes, "0000000000A4", "Tag");
    addNode(nodes, "0000000000A5", "");
    DataNode *associated = addNode(nodes, "0000000000A6", "CP");
    Anchor *anchor = F::anchor("Anchor 1");
    nodes->insertAnchor(anchor, false);
    nodes->createAssociation(anchor, associated);
    // The type is set once more after the association, so the node is a CP here whatever
    // associating did to it.
    associated->setType("CP");
    DataNode *deleted = addNode(nodes, "0000000000A7", "CP");
    // This node is missing from the expected lists, even from those without a filter: a node
    // flagged as deleted gets no row.
    deleted->setDeleteFlag(true);

    NodesViewModel model;
    // The filter is set before there are any rows and has to be in force when setDocument builds
    // them.
    model.setFilter(filter);
    model.setDocument(&document);
    QCOMPARE(shownMacs(model), shown);
}

void TestNodesViewModel::changedNodesComeAndGo()
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    DataNode *win = addNode(nodes, "0000000000A1", "WIN");
    DataNode *cp = addNode(nodes, "0000000000A2", "CP");
    NodesViewModel model;
    model.setFilter(NodesViewModel::FilterCp);
    model.setDocument(&document);
    relayNotifications(nodes, &model);
    QCOMPARE(shownMacs(model), QStringList{"0000000000A2"});

    // setType changes the node, and updateNode then notifies the table. The relay passes the
    // update to handle, which takes out a row that no longer fits the filter and adds one that now
    // does.
    cp->setType("WIN");
    nodes->updateNode(cp);
    QCOMPARE(shownMacs(model), QStringList());
    win->setType("CP");
    nodes->updateNode(win);
    QCOMPARE(shownMacs(model), QStringList{"0000000000A1"});

    // insert lists a node whatever the filter says; the next refresh applies it again.
    model.insert(cp);
    QCOMPARE(shownMacs(model), (QStringList{"0000000000A1", "0000000000A2"}));
    model.refresh();
    QCOMPARE(shownMacs(model), QStringList{"0000000000A1"});

    // The other node is a WIN and stays filtered out, so the one row left is the entry row.
    nodes->removeNode(win);
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.findData(win).isValid());
}

void TestNodesViewModel::cellTexts()
{
    const QString folder = TestEnvironment::makeTempDir("nodesviewmodel");
    // Board names are looked up in cbids.json in the working directory. The fixture is copied to a
    // temporary folder, which is made current before any cell is read.
    QVERIFY(QFile::copy(TestEnvironment::fixturePath("devicetypes/cbids.json"), folder + "/cbids.json"));
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));

    Document document;
    NodesModel *nodes = document.getNodesModel();
    const QDateTime heard(QDate(2024, 3, 5), QTime(14, 7, 9));

    // Node id 26 is shown as four hexadecimal digits, 001A.
    DataNode *tag = addNode(nodes, "0000000000A1", "TO", 26);
    tag->insert("name", "Badge");
    tag->setLastHeard(heard);
    tag->getParameters()->insert("fw_str", QStringLiteral("3.1.4"));
    // The cbid is trimmed at its ends and put in upper case, but keeps the blank inside: " ab 12 "
    // becomes "AB 12". Version 4 and revision 3 join to "4.3".
    tag->getParameters()->insert("hw_info", QJsonObject{{"cbid", " ab 12 "}, {"ver", 4}, {"rev", 3}});
    TrackableObject *trackable = F::trackable("Forklift");
    nodes->insertTrack(trackable, false);
    nodes->createAssociation(trackable, tag);

    DataNode *anchored = addNode(nodes, "0000000000A2", "WIN");
    Anchor *anchor = F::anchor("Hall-B7");
    nodes->insertAnchor(anchor, false);
    nodes->createAssociation(anchor, anchored);

    // A type outside the known ones leaves the Type cell blank. A cbid without an entry in the
    // file reads "Not Available" with the code in brackets, and a node without an association
    // shows "-".
    DataNode *unknownType = addNode(nodes, "0000000000A3", "Gateway");
    unknownType->getParameters()->insert("hw_info", QJsonValue(QJsonObject{{"cbid", "ffff"}}));

    NodesViewModel model;
    model.setDocument(&document);
    // Finds the row by node, so the expectations don't depend on the row order.
    const auto row = [&model](DataNode *node) {
        QStringList texts;
        for (int column = 0; column < 9; ++column)
            texts.append(model.index(model.findData(node).row(), column).data().toString());
        return texts;
    };
    // The type TO is displayed as "Tag". The time depends on the system locale, so the expected
    // text is formatted with the same call instead of being spelled out.
    QCOMPARE(row(tag), (QStringList{"0000000000A1", "Tag", "Badge", QLocale::system().toString(heard, QLocale::ShortFormat),
                                    "3.1.4", "4.3", trackable->showDisplayName(), "Anchor board (AB 12)", "001A"}));
    QCOMPARE(row(anchored), (QStringList{"0000000000A2", "WIN", QString(), QString(), QString(), QString(), "Hall-B7",
                                         "Not Available", QString()}));
    QCOMPARE(row(unknownType), (QStringList{"0000000000A3", QString(), QString(), QString(), QString(),
                                            unknownType->getParameters()->hwVersion(), "-",
                                            "Not Available (FFFF)", QString()}));
    // The cell texts have been read by now, so the working directory goes back for the tests that
    // follow.
    QVERIFY(QDir::setCurrent(previousFolder));
    QCOMPARE(model.index(model.findData(tag).row(), 0).data(Qt::UserRole), tag->toVariant());
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString("Last Heard"));
    // Columns run from 0 to 8, so 9 is the first one without a header.
    QVERIFY(!model.headerData(9, Qt::Horizontal).isValid());
}

void TestNodesViewModel::tooltipsAndColoursShowErrors()
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    // "AABB" holds valid digits but just 4 of them, so the length error stands alone.
    DataNode *shortMac = addNode(nodes, "AABB", "CP");
    DataNode *duplicateId = addNode(nodes, "001122334455", "CP", 26);
    NodesViewModel model;
    model.setDocument(&document);

    // findData returns the cell in the MAC column, which is why its tooltip and colour can be
    // checked directly.
    const QModelIndex shortMacCell = model.findData(shortMac);
    QCOMPARE(shortMac->getErrors(), int(IProperties::ErrorMacLength));
    QCOMPARE(shortMacCell.data(Qt::ToolTipRole).toString(),
             QString("MAC: AABB\nErrors:\n\tWrong MAC address length (should be 12 or 16)"));
    QCOMPARE(qvariant_cast<QColor>(shortMacCell.data(Qt::ForegroundRole)), QColor(Qt::red));
    QCOMPARE(model.headerData(8, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Node ID (Internal Use Only)"));
    // The MAC header has no longer explanation, so its tooltip repeats the title, unlike the Node
    // ID header.
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("MAC"));

    // Node id findings come from elsewhere; the table's own MAC check must not run over them.
    model.blockCheckNodes(true);
    duplicateId->addError(IProperties::ErrorNodeIdDuplicate);
    model.refresh();
    const int row = model.findData(duplicateId).row();
    const QModelIndex mac = model.index(row, NodesViewModel::ColumnMac);
    const QModelIndex nodeId = model.index(row, NodesViewModel::ColumnNodeId);
    // An error shows up in the column it belongs to: the duplicate id reddens the Node ID cell and
    // leaves the MAC cell plain.
    QCOMPARE(mac.data(Qt::ToolTipRole).toString(), QString("MAC: 001122334455"));
    QVERIFY(!mac.data(Qt::ForegroundRole).isValid());
    QCOMPARE(qvariant_cast<QColor>(nodeId.data(Qt::ForegroundRole)), QColor(Qt::red));
    QCOMPARE(nodeId.data(Qt::ToolTipRole).toString(),
             QString("Node ID: 001A (Internal Use Only)\nErrors:\n\tDuplicate Node ID"));
    // A blank value still gets its label in the tooltip.
    QCOMPARE(model.index(row, NodesViewModel::ColumnName).data(Qt::ToolTipRole).toString(), QString("Name: "));
}

void TestNodesViewModel::sortKeepsEntryRowLast_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    // The ids are 10, 9, 2 and none, which sort as numbers: none, 2, 9, 10. Compared as decimal
    // text, 10 would come before 2.
    QTest::newRow("node id ascending") << int(NodesViewModel::ColumnNodeId) << int(Qt::AscendingOrder)
                                       << QStringList{"0000000000A4", "0000000000A3", "0000000000A2", "0000000000A1"};
    QTest::newRow("node id descending") << int(NodesViewModel::ColumnNodeId) << int(Qt::DescendingOrder)
                                        << QStringList{"0000000000A1", "0000000000A2", "0000000000A3", "0000000000A4"};
    // The node that was never heard comes first. The others follow by time: 23:00, then midnight
    // and 02:00 of the next day.
    QTest::newRow("last heard ascending") << int(NodesViewModel::ColumnLastHeard) << int(Qt::AscendingOrder)
                                          << QStringList{"0000000000A4", "0000000000A2", "0000000000A1", "0000000000A3"};
    QTest::newRow("MAC descending") << int(NodesViewModel::ColumnMac) << int(Qt::DescendingOrder)
                                    << QStringList{"0000000000A4", "0000000000A3", "0000000000A2", "0000000000A1"};
}

void TestNodesViewModel::sortKeepsEntryRowLast()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    Document document;
    NodesModel *nodes = document.getNodesModel();
    const QDateTime day(QDate(2024, 1, 9), QTime(23, 0));
    // The times cross into the next day, so comparing the clock time alone would put them in
    // another order.
    addNode(nodes, "0000000000A1", "CP", 10)->setLastHeard(day.addSecs(3600));
    addNode(nodes, "0000000000A2", "CP", 9)->setLastHeard(day);
    addNode(nodes, "0000000000A3", "CP", 2)->setLastHeard(day.addSecs(3 * 3600));
    addNode(nodes, "0000000000A4", "CP");
    NodesViewModel model;
    model.setDocument(&document);
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(shownMacs(model), expected);
    // Four nodes fill rows 0 to 3, so row 4 must be the entry row in descending order as well as
    // in ascending.
    QCOMPARE(model.headerData(4, Qt::Vertical).toString(), QString("*"));
    QVERIFY(!model.index(4, 0).data().isValid());
    // The order survives a rebuild.
    model.refresh();
    QCOMPARE(shownMacs(model), expected);
}

void TestNodesViewModel::dragPayloadOfFreeNodes()
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    addNode(nodes, "0000000000A1", "CP");
    addNode(nodes, "0000000000A2", "CP");
    // The payload uses ";" between items and "," inside them. A semicolon in this MAC and the
    // comma in the next node's type would make the text ambiguous.
    addNode(nodes, "00000000;0A3", "CP");
    addNode(nodes, "0000000000A4", "CP,WIN");
    addNode(nodes, "0000000000A5", "");
    NodesViewModel model;
    model.setDocument(&document);
    QCOMPARE(model.mimeTypes(), QStringList{"text/node-object"});

    QModelIndexList cells;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 9; ++column) {
            QVERIFY(model.flags(model.index(row, column)) & Qt::ItemIsDragEnabled);
            cells.append(model.index(row, column));
        }
    }
    // The caller owns the object that mimeData returns, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(model.mimeData(cells));
    QVERIFY(data);
    QCOMPARE(data->formats(), QStringList{"text/node-object"});
    const QByteArray payload = payloadOf(data.get());
    QVERIFY(payload.endsWith(';'));
    // The last item ends in ";" too. It is cut off first, because split would otherwise return an
    // empty 19th element.
    const QList<QByteArray> items = payload.left(payload.size() - 1).split(';');
    // The payload has one item per cell, not per row: 2 rows of 9 cells give 18 items. Reading it
    // back keeps the repeats.
    QCOMPARE(items.size(), 18);
    for (int i = 0; i < 18; ++i)
        QCOMPARE(items.at(i), QByteArray(i < 9 ? "0000000000A1,CP" : "0000000000A2,CP"));
    QCOMPARE(NodesViewModel::readNodePayload(data.get(), nodes).size(), 18);

    // Items a receiver could not delimit, a node without a type and the entry row give nothing.
    QModelIndexList undeliverable;
    // Rows 2 to 4 are the nodes with the semicolon, the comma and the empty type; row 5 is the
    // entry row. With nothing to deliver, mimeData returns null instead of an empty object.
    for (int row = 2; row < model.rowCount(); ++row)
        undeliverable.append(model.index(row, 0));
    QVERIFY(!model.mimeData(undeliverable));
}

void TestNodesViewModel::associatedNodesStayPut()
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    DataNode *node = addNode(nodes, "0000000000A1", "WIN");
    Anchor *anchor = F::anchor("Anchor 1");
    nodes->insertAnchor(anchor, false);
    nodes->createAssociation(anchor, node);
    NodesViewModel model;
    model.setDocument(&document);

    QModelIndexList row;
    for (int column = 0; column < 9; ++column) {
        const QModelIndex cell = model.index(0, column);
        // An associated node can be selected but not dragged, and mimeData yields nothing for it
        // even when asked directly.
        QVERIFY(!(model.flags(cell) & Qt::ItemIsDragEnabled));
        QVERIFY(model.flags(cell) & Qt::ItemIsSelectable);
        row.append(cell);
    }
    QVERIFY(!model.mimeData(row));
    QVERIFY(!(model.flags(model.index(0, NodesViewModel::ColumnType)) & Qt::ItemIsEditable));
    // The association also locks the type, so the node stays WIN, while the name can still be
    // edited.
    QVERIFY(!model.setData(model.index(0, NodesViewModel::ColumnType), "CP"));
    QCOMPARE(node->getType(), QString("WIN"));
    QVERIFY(model.setData(model.index(0, NodesViewModel::ColumnName), "Renamed"));
    QCOMPARE(node->getName(), QString("Renamed"));
}

void TestNodesViewModel::readPayloadKeepsWellFormedPairs_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two items") << QByteArray("AABBCCDDEEFF,CP;001122334455,WIN;") << QStringList{"AABBCCDDEEFF,CP", "001122334455,WIN"};
    // The final ";" may be missing; the last item is still read.
    QTest::newRow("no terminator") << QByteArray("AABBCCDDEEFF,TO") << QStringList{"AABBCCDDEEFF,TO"};
    QTest::newRow("repeated") << QByteArray("A,CP;A,CP;") << QStringList{"A,CP", "A,CP"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("no comma") << QByteArray("AABBCCDDEEFF;CP") << QStringList{};
    // An item needs text on both sides of its comma. "A," and ",B" are dropped like the empty
    // items, and reading goes on to "C,D".
    QTest::newRow("empty parts and halves") << QByteArray(";;,;A,;,B;;C,D;") << QStringList{"C,D"};
    // An item with two commas is dropped whole, not cut to its first two parts, and the next item
    // is still read.
    QTest::newRow("two commas") << QByteArray("A,B,C;D,E;") << QStringList{"D,E"};
    // The length 17 is given because the constructor would otherwise stop at the NUL itself. The
    // reader ends there: "B,W" counts as a last item without terminator, and "C,TO" is never
    // reached.
    QTest::newRow("NUL in the middle") << QByteArray("A,CP;B,W\0IN;C,TO;", 17) << QStringList{"A,CP", "B,W"};
    // The bytes are read as UTF-8. The stray 0xFF isn't valid there and becomes the replacement
    // character U+FFFD, so the item survives.
    QTest::newRow("not Latin-1") << QByteArray("\xc3\x84\xff,CP;\xe2\x82\xac,TO;") << QStringList{QString::fromUtf8("\xc3\x84\xef\xbf\xbd,CP"), QString::fromUtf8("\xe2\x82\xac,TO")};
}

void TestNodesViewModel::readPayloadKeepsWellFormedPairs()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, expected);
    // Without a nodes model the MACs aren't looked up, so short made-up ones such as "A" pass and
    // the splitting is tested by itself.
    QCOMPARE(itemTexts(NodesViewModel::readNodePayload(payload, nullptr)), expected);

    QMimeData data;
    data.setData("text/node-object", payload);
    QCOMPARE(itemTexts(NodesViewModel::readNodePayload(&data, nullptr)), expected);
    // The same bytes under another MIME type must be ignored.
    QMimeData otherFormat;
    otherFormat.setData("text/plain", payload);
    QVERIFY(NodesViewModel::readNodePayload(&otherFormat, nullptr).isEmpty());
}

void TestNodesViewModel::readPayloadSurvivesGarbage()
{
    // The fixed seed makes the bytes the same in each run.
    QRandomGenerator random(77);
    QByteArray payload(1 << 20, Qt::Uninitialized);
    for (char &byte : payload) {
        // Mostly bytes other than NUL so that the whole megabyte is read, with plenty of
        // delimiters among them.
        const quint32 pick = random.bounded(16);
        // bounded excludes its upper limit, so the other bytes range from 1 to 255. NUL, which
        // would end the reading early, doesn't occur.
        byte = pick == 0 ? ',' : pick == 1 ? ';' : char(random.bounded(1, 256));
    }
    const QList<NodeDragItem> items = NodesViewModel::readNodePayload(payload, nullptr);
    QVERIFY(!items.isEmpty());
    // Whatever the bytes were, an accepted item has two filled halves without a delimiter or NUL
    // in them.
    for (const NodeDragItem &item : items) {
        QVERIFY(!item.mac.isEmpty() && !item.type.isEmpty());
        for (const QString &half : {item.mac, item.type})
            QVERIFY(!half.contains(',') && !half.contains(';') && !half.contains(QChar(0)));
    }

    Document document;
    addNode(document.getNodesModel(), "AABBCCDDEEFF", "CP");
    // Given a nodes model, the reader keeps items with a known MAC, and none of the random ones
    // matches the single node.
    QVERIFY(NodesViewModel::readNodePayload(payload, document.getNodesModel()).isEmpty());
}

void TestNodesViewModel::readPayloadNeedsKnownMac()
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    addNode(nodes, "AABBCCDDEEFF", "CP");
    addNode(nodes, "0000000000A1", "CP")->setDeleteFlag(true);
    // The first MAC is unknown and the third belongs to a deleted node, so both are dropped. The
    // second is found despite its lower case and keeps its spelling. The last one passes although
    // the node is a CP: the type isn't compared with the node's own.
    const QByteArray payload("001122334455,CP;aabbccddeeff,CP;0000000000A1,CP;AABBCCDDEEFF,WIN;");
    QCOMPARE(itemTexts(NodesViewModel::readNodePayload(payload, nodes)),
             (QStringList{"aabbccddeeff,CP", "AABBCCDDEEFF,WIN"}));
}

MORVANDE_TEST_MAIN(TestNodesViewModel)
#include "tst_nodesviewmodel.moc"
