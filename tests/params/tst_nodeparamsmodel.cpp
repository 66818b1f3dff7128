/*
 * Exercises the table model that shows a document's nodes as rows and chosen parameters as columns
 * after four fixed ones, and then the sort proxy placed over it. Before a test runs, a project of
 * five nodes is built, made the current document and read with refresh(), so the model starts with
 * rows 0 to 4 in project order. The tests insert parameter columns, record read states keyed by
 * MAC and parameter, tick or change nodes, and compare cells, lookups and signals. The model gets
 * its document through the DocumentsManager singleton, so the order of set-up and tear-down
 * matters.
 */
#include "support/documentbuilder.h"
#include "support/paramsdialogtesting.h"
#include "support/testenvironment.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "params/nodeparamsmodel.h"
#include "params/sortfilterproxymodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace ParamsDialogTesting;

namespace {

// The name can vary so that a test can make a second entry which differs in nothing else; the
// model counts that as another column. The jname and num together give the header "txc (1)".
QVariantMap txcEntry(const QString &name = QStringLiteral("Radio channel"))
{
    return QVariantMap{{"num", 1}, {"name", name}, {"jname", "txc"}, {"format", "UINT8"}};
}

// Inserted after txcEntry() this takes column 5. Its value is an object, which the cell shows as
// JSON text.
QVariantMap sfEntry()
{
    return QVariantMap{{"num", 20}, {"name", "Superframe"}, {"jname", "sf"}, {"format", "OBJECT"}};
}

// Anchors A1 (a bridge) and A2 hold nodes ...01 and ...02, the trackable T1 holds ...03, and
// ...04 and ...05 are free; ...05 reports "txc" 7 and an "sf" object.
const char *kProject = R"({
    "nodes": [{"mac": "00AA00000001"}, {"mac": "00AA00000002"}, {"mac": "00AA00000003"},
              {"mac": "00AA00000004"},
              {"mac": "00AA00000005", "params": {"txc": 7, "sf": {"addr": "0001", "sfd": 500}}}],
    "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA00000001"},
                {"name": "A2", "area": "Hall", "mac": "00AA00000002"}],
    "trackables": [{"name": "T1", "area": "Hall", "mac": "00AA00000003"}]})";

// Turns a missing foreground role into an invalid QColor, so a data row can expect "no colour set"
// with a plain QColor() and compare it like the others.
QColor colourOf(const QVariant &value)
{
    return value.isValid() ? value.value<QColor>() : QColor();
}

} // namespace

class TestNodeParamsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs init() and cleanup() around each test function and, where there is a _data
    // function, around each of its rows, so changes made to nodes in one row don't reach the next.
    void init();
    void cleanup();

    void headers();
    void testerOverEveryChange();
    void refreshKeepsLiveNodesWithUids();
    void equalEntriesMakeOneColumn();
    void lookupsIgnoreCase_data();
    void lookupsIgnoreCase();
    void renamedMacIsFoundAgain();
    void statesOfOtherParametersWaitSilently();
    void tickingEmitsForTheCellOnly();
    void checkedSetChangesSilently();
    void parameterCells_data();
    void parameterCells();
    void fixedColumns_data();
    void fixedColumns();
    void changedNodesAreBold();
    void updateAndRemoveOfNodes();
    void runsOfAnswersFollowTheNodes();

    void proxyNumbersRowsAndSortsMixedColumnsAsText();

private:
    // The suffix is the last digit of a twelve-digit MAC: "5" gives 00AA00000005. The search goes
    // to the document and not to the model, so a node whose row was removed can still be fetched.
    DataNode *node(const QString &suffix) const
    {
        return DocumentBuilder::node(m_document.get(), QStringLiteral("00AA0000000") + suffix);
    }
    // Looks the row up at each call, so the index is right after rows have moved. It searches by
    // the MAC from the project, which is why tests that rename a node call findRow() with the new
    // MAC instead.
    QModelIndex cell(const QString &suffix, int column) const
    {
        return m_model->index(m_model->findRow(QStringLiteral("00AA0000000") + suffix), column);
    }

    // Declared before the model, so that the model is destroyed first even without cleanup().
    std::unique_ptr<Document> m_document;
    std::unique_ptr<NodeParamsModel> m_model;
};

void TestNodeParamsModel::initTestCase()
{
    // Type registration lasts for the whole process, so once before the first test is enough.
    registerDocumentMetaTypes();
}

void TestNodeParamsModel::init()
{
    m_document = DocumentBuilder::build(kProject);
    // Unread values are greyed in server projects but not in file projects; parameterCells()
    // switches to a file project for its last two rows.
    m_document->setLoadFromServer();
    // The project text gives no types, so they are set here. fixedColumns() expects the texts and
    // colours that follow from them.
    DocumentBuilder::anchor(m_document.get(), "A1")->insert("type", "BRIDGE");
    DocumentBuilder::anchor(m_document.get(), "A2")->insert("type", "ANCHOR");
    DocumentBuilder::trackable(m_document.get(), "T1")->insert("type", "ASSET");
    // Has to come before refresh(): the model takes no document itself, and a refresh without a
    // current one leaves it with no rows.
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    m_model = std::make_unique<NodeParamsModel>();
    m_model->refresh();
}

// Tears down in the reverse order of init(): first the model that reads the document, then the
// manager's pointer to it, then the document, so that no pointer to a destroyed document is left
// in use.
void TestNodeParamsModel::cleanup()
{
    m_model.reset();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

void TestNodeParamsModel::headers()
{
    m_model->insertColumn(txcEntry());
    QStringList texts;
    for (int column = 0; column < m_model->columnCount(); ++column)
        texts.append(m_model->headerData(column, Qt::Horizontal).toString());
    // The first parameter column is number 4. Its header is the jname with the num in brackets;
    // the tool tip adds the name, and Qt::UserRole gives the bare jname.
    QCOMPARE(texts, (QStringList{"MAC", "Type", "Node name", "Associated object name", "txc (1)"}));
    QCOMPARE(m_model->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("txc (1) - Radio channel"));
    QCOMPARE(m_model->headerData(4, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("txc"));
    // The fixed columns carry no key and no tool tip; a section past the last is numbered.
    QVERIFY(!m_model->headerData(0, Qt::Horizontal, Qt::UserRole).isValid());
    QVERIFY(!m_model->headerData(3, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QVERIFY(!m_model->headerData(5, Qt::Horizontal, Qt::UserRole).isValid());
    // The number is the section plus one: with five columns, 0 to 4, section 5 gives 6.
    QCOMPARE(m_model->headerData(5, Qt::Horizontal), QVariant(6));
    // A cell has nothing below it.
    QCOMPARE(m_model->rowCount(m_model->index(0, 0)), 0);
    QCOMPARE(m_model->columnCount(m_model->index(0, 0)), 0);
    QCOMPARE((QList<QVariant>{m_model->headerData(0, Qt::Vertical), m_model->headerData(1, Qt::Vertical),
                              m_model->headerData(2, Qt::Vertical)}),
             (QList<QVariant>{1, 2, 3}));
    QCOMPARE(m_model->getColumnKeys(), QStringList{"txc"});
}

// The tester listens to the model's signals and checks after each change that counts, indexes and
// announcements agree, reporting a breach as a test failure. The long run of calls is therefore
// the test itself, and the few comparisons only pin the row counts.
void TestNodeParamsModel::testerOverEveryChange()
{
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_model->insertColumn(txcEntry());
    m_model->insertColumn(sfEntry());
    // The column exists by now, so this announces a changed cell for the tester to check.
    m_model->appendElement(node("5")->getMac(), "txc", 1);
    m_model->setData(cell("4", 0), Qt::Checked, Qt::CheckStateRole);
    auto *added = new DataNode();
    // The UID is needed for the later refresh(), which leaves out nodes without one.
    added->setUID("node-new");
    added->setMac("00AA000000FF");
    // Put into the document's own node list as well as into the model, so that the refresh() below
    // finds it there.
    m_document->getNodesModel()->insertNode(added, false);
    m_model->insertNode(added);
    m_model->updateNode(added);
    m_model->removeNode(node("2"));
    m_model->removeColumn(txcEntry());
    m_model->clearMatrix();
    m_model->update();
    m_model->refresh();
    // Five nodes from the project and the added one. Node ...02 is back because removeNode() took
    // it from the model and not from the document.
    QCOMPARE(m_model->rowCount(), 6);
    // With no current document a refresh empties the table, and an update() after it has to cope
    // with that.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_model->refresh();
    m_model->update();
    QCOMPARE(m_model->rowCount(), 0);
}

// A node gets a row on refresh() if it isn't flagged as deleted and has a UID. Here ...02 fails
// the first condition and ...04 the second, which leaves ...01, ...03 and ...05.
void TestNodeParamsModel::refreshKeepsLiveNodesWithUids()
{
    DataNode *deleted = node("2");
    deleted->setDeleteFlag(true);
    node("4")->setUID(QString());
    m_model->setChecked(node("5"), true);
    m_model->refresh();
    QStringList macs;
    for (int row = 0; row < m_model->rowCount(); ++row)
        macs.append(m_model->index(row, 0).data().toString());
    QCOMPARE(macs, (QStringList{"00AA00000001", "00AA00000003", "00AA00000005"}));
    // The checked set survives; insertNode takes whatever it is given.
    QCOMPARE(cell("5", 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    m_model->insertNode(deleted);
    m_model->insertNode(deleted);
    // Three rows and the same node twice make five, as insertNode() doesn't look for duplicates.
    // findRow() gives the first of the two equal rows, 3 and not 4.
    QCOMPARE(m_model->rowCount(), 5);
    QCOMPARE(m_model->findRow("00AA00000002"), 3);
}

// Entries are compared as a whole. An equal entry is ignored without a signal, while one with the
// same jname but another name gets its own column, so column keys can repeat.
void TestNodeParamsModel::equalEntriesMakeOneColumn()
{
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::columnsInserted);
    m_model->insertColumn(txcEntry());
    m_model->insertColumn(txcEntry());
    QCOMPARE(m_model->columnCount(), 5);
    m_model->insertColumn(txcEntry("Channel"));
    QCOMPARE(m_model->columnCount(), 6);
    // Three insertions so far, of which the repeated one announced nothing.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(m_model->getColumnKeys(), (QStringList{"txc", "txc"}));
    // Removing an entry that has no column changes nothing.
    m_model->removeColumn(sfEntry());
    QCOMPARE(m_model->columnCount(), 6);
    m_model->removeColumn(txcEntry());
    // The entry with the other name has moved up to column 4, which shows that removal goes by the
    // whole entry and not by the jname the two share.
    QCOMPARE(m_model->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("txc (1) - Channel"));
}

// Rows count from 0 in project order, so ...03 is row 2. The test inserts "txc" first and "sf"
// second, which makes them columns 4 and 5.
void TestNodeParamsModel::lookupsIgnoreCase_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("jname");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("as stored") << "00AA00000003" << "sf" << 2 << 5;
    QTest::newRow("lower case") << "00aa00000003" << "SF" << 2 << 5;
    QTest::newRow("mixed case") << "00Aa00000004" << "Txc" << 3 << 4;
    QTest::newRow("unknown") << "00AA000000FF" << "bat" << -1 << -1;
    // Empty search texts have to miss like unknown ones and not match a cell without text.
    QTest::newRow("empty") << "" << "" << -1 << -1;
}

void TestNodeParamsModel::lookupsIgnoreCase()
{
    QFETCH(QString, mac);
    QFETCH(QString, jname);
    QFETCH(int, row);
    QFETCH(int, column);
    m_model->insertColumn(txcEntry());
    m_model->insertColumn(sfEntry());
    QCOMPARE(m_model->findRow(mac), row);
    QCOMPARE(m_model->findCol(jname), column);
}

// A lookup follows the MAC the node has at that moment. The node stays in row 3 through both
// renames, while the MAC it gave up yields -1.
void TestNodeParamsModel::renamedMacIsFoundAgain()
{
    DataNode *renamed = node("4");
    renamed->setMac("00AA000000AB");
    m_model->updateNode(renamed);
    QCOMPARE(m_model->findRow("00AA000000AB"), 3);
    QCOMPARE(m_model->findRow("00AA00000004"), -1);
    // Even without an update the new MAC is found, and the old one no longer is.
    renamed->setMac("00AA000000AC");
    QCOMPARE(m_model->findRow("00AA000000AB"), -1);
    QCOMPARE(m_model->findRow("00AA000000AC"), 3);
    // The index for a node is the one in column 0 of its row; a null node gives an invalid index.
    QCOMPARE(m_model->findIndex(renamed), m_model->index(3, 0));
    QVERIFY(!m_model->findIndex(nullptr).isValid());
}

// A state may arrive before its parameter has a column. It is kept without a signal, as no cell
// shows it, and appears once the column is inserted.
void TestNodeParamsModel::statesOfOtherParametersWaitSilently()
{
    const QString mac = node("5")->getMac();
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_model->appendElement(mac, "txc", 1);
    QCOMPARE(changed.size(), 0);
    m_model->insertColumn(txcEntry());
    QCOMPARE(m_model->getState(cell("5", 4)), 1);
    // State 1 puts "? " before the value the node already holds, here 7.
    QCOMPARE(cell("5", 4).data().toString(), QStringLiteral("? 7"));
    m_model->appendElement(mac, "txc", 2);
    QCOMPARE(changed.size(), 1);
    // Both corners are the same index, so a view repaints one cell and not the row.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), cell("5", 4));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), cell("5", 4));
    // Keys are compared exactly.
    QCOMPARE(m_model->getState(cell("5", 0)), 0);
    // Unlike findRow(), the states respect case: the lower-case MAC gets a record of its own and
    // the cell keeps its 2. Callers must pass the MAC just as the node gives it.
    m_model->appendElement(mac.toLower(), "txc", 1);
    QCOMPARE(m_model->getState(cell("5", 4)), 2);
}

void TestNodeParamsModel::tickingEmitsForTheCellOnly()
{
    m_model->insertColumn(txcEntry());
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // A tick set through setData() announces its cell, in contrast to the methods used in
    // checkedSetChangesSilently().
    QVERIFY(m_model->setData(cell("4", 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), cell("4", 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), cell("4", 0));
    QCOMPARE(cell("4", 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(m_model->setData(cell("4", 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(cell("4", 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Nothing else can be set, and only column 0 has a box.
    QVERIFY(!m_model->setData(cell("4", 1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!m_model->setData(cell("4", 0), "x", Qt::EditRole));
    QVERIFY(!m_model->setData(QModelIndex(), Qt::Checked, Qt::CheckStateRole));
    // One signal for the tick and one for its removal; the three refused calls added none.
    QCOMPARE(changed.size(), 2);
    QVERIFY(!cell("4", 4).data(Qt::CheckStateRole).isValid());
    // Neither kind of cell is editable: values in this table can be read and rows ticked, no more.
    QCOMPARE(m_model->flags(cell("4", 0)), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(m_model->flags(cell("4", 4)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(m_model->flags(QModelIndex()), Qt::NoItemFlags);
}

// The methods that change ticks from code emit no dataChanged, so a caller with a view open has to
// see to the repaint itself.
void TestNodeParamsModel::checkedSetChangesSilently()
{
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // Ticks the nodes held by an anchor or a trackable: ...01 and ...02 through A1 and A2, ...03
    // through T1. The free ones, ...04 and ...05, stay unticked.
    m_model->setCheckedForAssocNodes();
    // Reads the ticks through the check state role, so it compares what a view would show and not
    // just the model's count.
    auto checked = [this] {
        QStringList macs;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                macs.append(m_model->index(row, 0).data().toString());
        }
        return macs;
    };
    QCOMPARE(checked(), (QStringList{"00AA00000001", "00AA00000002", "00AA00000003"}));
    QCOMPARE(m_model->checkedCount(), 3);
    m_model->setChecked(node("4"), true);
    m_model->setChecked(node("1"), false);
    // A null node is ignored: the list below holds exactly the three expected nodes.
    m_model->setChecked(nullptr, true);
    QCOMPARE(checked(), (QStringList{"00AA00000002", "00AA00000003", "00AA00000004"}));
    m_model->clearChecked();
    QCOMPARE(checked(), QStringList());
    QCOMPARE(changed.size(), 0);
}

// The states are 0 for not read, 1 for asked and 2 for answered. In a server project they decide
// the colour, grey, light grey or default; in both kinds of project state 1 turns the cell into
// text that starts with "? ".
void TestNodeParamsModel::parameterCells_data()
{
    QTest::addColumn<bool>("fileProject");
    QTest::addColumn<QString>("suffix"); // the node
    QTest::addColumn<QString>("jname");
    QTest::addColumn<int>("state");
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QColor>("colour"); // invalid: the default
    QTest::addColumn<QString>("toolTip");

    const QColor none;
    // The tool tip of an object is its JSON indented, with a line break at the end; the cell
    // itself has the compact form on one line.
    const QString sfText = QStringLiteral("{\n    \"addr\": \"0001\",\n    \"sfd\": 500\n}\n");
    // JSON numbers are doubles, hence 7.0 here, while an asked cell writes the same value as "7".
    QTest::newRow("not read") << false << "5" << "txc" << 0 << QVariant(7.0) << QColor(Qt::gray) << "";
    QTest::newRow("asked") << false << "5" << "txc" << 1 << QVariant("? 7") << QColor(Qt::lightGray) << "";
    QTest::newRow("answered") << false << "5" << "txc" << 2 << QVariant(7.0) << none << "";
    // The blank after the question mark stays even though no value follows.
    QTest::newRow("asked, no value") << false << "4" << "txc" << 1 << QVariant("? ") << QColor(Qt::lightGray) << "";
    QTest::newRow("no value") << false << "4" << "txc" << 0 << QVariant() << QColor(Qt::gray) << "";
    QTest::newRow("object") << false << "5" << "sf" << 2 << QVariant(QByteArray(R"({"addr":"0001","sfd":500})"))
                            << none << sfText;
    // In a file project the colour stays at the default for unread and asked values alike, but the
    // "? " is still shown.
    QTest::newRow("file, not read") << true << "5" << "txc" << 0 << QVariant(7.0) << none << "";
    QTest::newRow("file, asked") << true << "5" << "txc" << 1 << QVariant("? 7") << none << "";
}

void TestNodeParamsModel::parameterCells()
{
    QFETCH(bool, fileProject);
    QFETCH(QString, suffix);
    QFETCH(QString, jname);
    QFETCH(int, state);
    QFETCH(QVariant, display);
    QFETCH(QColor, colour);
    QFETCH(QString, toolTip);
    if (fileProject)
        m_document->setLoadFromFile();
    m_model->insertColumn(txcEntry());
    m_model->insertColumn(sfEntry());
    // State 0 is the lack of a record, so nothing is stored for it.
    if (state != 0)
        m_model->appendElement(node(suffix)->getMac(), jname, state);
    // Kept across clearMatrix() below, which drops the states but leaves rows and columns in
    // place, so the index still points at the same cell.
    const QModelIndex index = cell(suffix, m_model->findCol(jname));
    QCOMPARE(m_model->getState(index), state);
    QCOMPARE(index.data(), display);
    QCOMPARE(colourOf(index.data(Qt::ForegroundRole)), colour);
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), toolTip);

    // Refresh of the read states greys the value again (server projects only).
    m_model->clearMatrix();
    QCOMPARE(m_model->getState(index), 0);
    QCOMPARE(colourOf(index.data(Qt::ForegroundRole)), fileProject ? QColor() : QColor(Qt::gray));
}

// The type text and the colour of the whole row come from the anchor or trackable that holds the
// node. The nodes have no names in the project, so the name column falls back to the MAC.
void TestNodeParamsModel::fixedColumns_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("texts"); // columns 0 to 3
    QTest::addColumn<QColor>("colour");
    QTest::newRow("bridge anchor") << "1" << QStringList{"00AA00000001", "Bridge", "00AA00000001", "A1"}
                                   << QColor(Qt::darkBlue);
    QTest::newRow("anchor") << "2" << QStringList{"00AA00000002", "Anchor", "00AA00000002", "A2"}
                            << QColor(Qt::darkGreen);
    QTest::newRow("trackable") << "3" << QStringList{"00AA00000003", "Asset tag", "00AA00000003", "T1"}
                               << QColor(127, 79, 0);
    QTest::newRow("free node") << "4" << QStringList{"00AA00000004", "", "00AA00000004", ""}
                               << QColor(Qt::darkGray);
}

void TestNodeParamsModel::fixedColumns()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, texts);
    QFETCH(QColor, colour);
    for (int column = 0; column < 4; ++column) {
        const QModelIndex index = cell(suffix, column);
        QCOMPARE(index.data().toString(), texts.at(column));
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), texts.at(column));
        QCOMPARE(colourOf(index.data(Qt::ForegroundRole)), colour);
        // The user role hands out the node itself as an IProperties pointer. The cast is there
        // because QCOMPARE needs the same type on both sides.
        QCOMPARE(IProperties::fromVariant(index.data(Qt::UserRole)), static_cast<IProperties *>(node(suffix)));
    }
    // A typed free node shows its type's text.
    node("4")->setType("TO");
    // No updateNode() is needed in between for the cell to give the new text.
    QCOMPARE(cell("4", 1).data().toString(), QStringLiteral("Tag"));
}

// Either flag alone makes the row bold: ...05 has just the insert flag and ...04 just the update
// flag. Columns 0, 2 and 4 are sampled, so a parameter column is covered too.
void TestNodeParamsModel::changedNodesAreBold()
{
    m_model->insertColumn(txcEntry());
    QVERIFY(!cell("5", 0).data(Qt::FontRole).isValid());
    node("5")->setInsertFlag(true);
    node("4")->setUpdateFlag(true);
    for (const QString &suffix : {QStringLiteral("5"), QStringLiteral("4")}) {
        // A weight of 75 is QFont::Bold on the scale from 0 to 99.
        for (int column : {0, 2, 4})
            QCOMPARE(cell(suffix, column).data(Qt::FontRole).value<QFont>().weight(), 75);
    }
}

void TestNodeParamsModel::updateAndRemoveOfNodes()
{
    m_model->insertColumn(txcEntry());
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_model->updateNode(node("3"));
    // Updating a node announces its four fixed columns, 0 to 3, and leaves out the parameter in
    // column 4. takeFirst() empties the spy, so the next count concerns the stranger alone.
    QCOMPARE(changed.takeFirst(), (QList<QVariant>{QVariant::fromValue(cell("3", 0)),
                                                   QVariant::fromValue(cell("3", 3)), QVariant::fromValue(QVector<int>())}));
    // A node without a row makes updateNode() announce the whole table, here from (0, 0) to (4, 4)
    // with five rows and five columns.
    DataNode stranger;
    m_model->updateNode(&stranger);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), m_model->index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), m_model->index(4, 4));

    const QString mac = node("3")->getMac();
    // The state and the tick are set just before the removal, so that the checks after the node's
    // return can show that both went with the row.
    m_model->appendElement(mac, "txc", 2);
    m_model->setChecked(node("3"), true);
    m_model->removeNode(node("3"));
    m_model->removeNode(&stranger);
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_model->findRow(mac), -1);
    // The row below moved up from 4 to 3, so row numbers must not be kept across a removal.
    QCOMPARE(m_model->findRow("00AA00000005"), 3);
    QCOMPARE(m_model->checkedCount(), 0);
    m_model->insertNode(node("3"));
    QCOMPARE(m_model->getState(cell("3", 4)), 0);
    QCOMPARE(cell("3", 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// storeElement() records a state without announcing it, even for a cell that is shown;
// appendElement() does announce such a cell. Whoever stores a run of answers has to refresh the
// view afterwards.
void TestNodeParamsModel::runsOfAnswersFollowTheNodes()
{
    m_model->insertColumn(txcEntry());
    m_model->insertColumn(sfEntry());
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    DataNode *answering = node("4");
    m_model->storeElement(answering, "txc", 2);
    m_model->storeElement(answering, "sf", 1);
    // An answer of another node comes in between, so the next call for ...04 must find its way
    // back to the right record. There the 1 replaces the earlier 2.
    m_model->storeElement(node("5"), "txc", 1);
    m_model->storeElement(answering, "txc", 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_model->getState(cell("4", 4)), 1);
    QCOMPARE(m_model->getState(cell("4", 5)), 1);
    QCOMPARE(m_model->getState(cell("5", 4)), 1);

    // A renamed node answers under its new MAC; the old MAC keeps what it had.
    answering->setMac("00AA000000AB");
    m_model->updateNode(answering);
    m_model->storeElement(answering, "txc", 2);
    QCOMPARE(m_model->getState(m_model->index(m_model->findRow("00AA000000AB"), 4)), 2);
    // The form that takes a MAC and the form that takes a node write to the same record.
    m_model->storeElement("00AA000000AB", "sf", 2);
    QCOMPARE(m_model->getState(m_model->index(m_model->findRow("00AA000000AB"), 5)), 2);

    // Removed, its states go; answers of a node without a row wait for it.
    m_model->removeNode(answering);
    // The state before the removal was 2, so the 1 found after the node's return can only be this
    // new answer.
    m_model->storeElement(answering, "sf", 1);
    m_model->insertNode(answering);
    QCOMPARE(m_model->getState(m_model->index(m_model->findRow("00AA000000AB"), 4)), 0);
    QCOMPARE(m_model->getState(m_model->index(m_model->findRow("00AA000000AB"), 5)), 1);
    m_model->clearMatrix();
    // Storing has to work again right after the records were cleared, for the same node as before.
    m_model->storeElement(answering, "txc", 2);
    QCOMPARE(m_model->getState(m_model->index(m_model->findRow("00AA000000AB"), 4)), 2);
    // A null node must be tolerated; reaching the end of the test is the check.
    m_model->storeElement(nullptr, "txc", 2);
}

void TestNodeParamsModel::proxyNumbersRowsAndSortsMixedColumnsAsText()
{
    m_model->insertColumn(txcEntry());
    setParameter(node("1"), "txc", 3);
    setParameter(node("2"), "txc", 9);
    setParameter(node("3"), "txc", "b");
    m_model->appendElement(node("4")->getMac(), "txc", 1); // "? " without a value
    m_model->appendElement(node("5")->getMac(), "txc", 1); // "? 7"
    SortFilterProxyModel proxy;
    // With dynamic sorting off, the order changes when sort() is called and not when a value does,
    // so each comparison follows a known sort.
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(m_model.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);

    auto column = [&proxy] {
        QStringList texts;
        for (int row = 0; row < proxy.rowCount(); ++row)
            texts.append(proxy.index(row, 4).data().toString());
        return texts;
    };
    // Numbers beside texts compare as texts, in the user's locale order.
    QStringList expected = column();
    // Uses the locale's own comparison for the expected order, so the test doesn't depend on the
    // language of the machine.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    proxy.sort(4, Qt::AscendingOrder);
    QCOMPARE(column(), expected);
    proxy.sort(4, Qt::DescendingOrder);
    // No two of the five texts are the same, so descending order is the plain reverse.
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(column(), expected);

    // Numbers alone compare as numbers.
    m_model->clearMatrix();
    // Clearing the states turned "? 7" back into the number 7. With 100 and 20 in place of the
    // text and the empty value, the column holds numbers throughout; sorted as text, "100" would
    // come first.
    setParameter(node("3"), "txc", 100);
    setParameter(node("4"), "txc", 20);
    proxy.sort(4, Qt::AscendingOrder);
    QCOMPARE(column(), (QStringList{"3", "7", "9", "20", "100"}));
    // Rows are numbered down the order shown.
    QCOMPARE((QList<QVariant>{proxy.headerData(0, Qt::Vertical), proxy.headerData(4, Qt::Vertical)}),
             (QList<QVariant>{1, 5}));
    // Column headers still come from the source model; it is the row numbers that the proxy makes
    // itself.
    QCOMPARE(proxy.headerData(4, Qt::Horizontal).toString(), QStringLiteral("txc (1)"));
}

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
MORVANDE_TEST_MAIN(TestNodeParamsModel)
#include "tst_nodeparamsmodel.moc"
