/*
 * Runs the member table window against small documents built from JSON text and compares its
 * cells, icons, selection and lifetime with what the document holds. A typical test builds a
 * document, constructs the table from the document's nodes model and a list of uids, then looks
 * rows up by uid, because sorting decides the row order. The interactive tests show the window
 * first, then send mouse and key events and read the resulting selection back from the model or
 * from the WinLoc module. The WinLoc action and module outlive the single tests, so init puts both
 * back to a neutral state before each one.
 */
#include "app/actionmanager.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsview.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "views/nodeenumeratortable.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Three trackables: T1 with a node heard a minute ago, T2 with a node never heard, T3
// without a node.
const char *const kThreeTrackables = R"({
    "nodes": [{"mac": "00AA000000000001", "heard": 60}, {"mac": "00AA000000000002"}],
    "trackables": [{"name": "T1", "area": "Hall", "mac": "00AA000000000001"},
                   {"name": "T2", "area": "Hall", "mac": "00AA000000000002"},
                   {"name": "T3", "area": "Hall"}]})";

// Hands the trackable a node object that holds the responsive flag and nothing else. The warning
// test calls this before it constructs the table, so the flag is already there when the rows are
// filled.
void setResponsive(TrackableObject *trackable, bool responsive)
{
    trackable->setNodeObject(QJsonObject{{QStringLiteral("responsive"), responsive}});
}

// The row showing uid, whatever order the sorting gave the rows.
int rowOf(const NodeEnumeratorTable &table, const QString &uid)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.item(row, NodeEnumeratorTable::ColumnUID)->text() == uid)
            return row;
    }
    // No row shows the uid. The helpers below pass the result straight on as a row, so they need a
    // uid that is in the table.
    return -1;
}

// The uid must be listed in the table, because there is no item to read at row -1. With a
// duplicated uid the first matching row is the one read.
QString cellText(const NodeEnumeratorTable &table, const QString &uid, int column)
{
    return table.item(rowOf(table, uid), column)->text();
}

enum IconKind { NoIcon, WarningIcon, BlankIcon };

// Tells three cases apart by drawing the icon at 16 by 16 pixels: no icon set, an icon with at
// least one pixel that is not fully transparent, and an icon that is transparent throughout. It
// does not check which picture is drawn, so any visible icon counts as the warning.
IconKind iconKind(const NodeEnumeratorTable &table, const QString &uid)
{
    const QIcon icon = table.item(rowOf(table, uid), NodeEnumeratorTable::ColumnLastUpdate)->icon();
    if (icon.isNull())
        return NoIcon;
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel with an alpha above 0 settles the result, so the scan stops there. Only an
            // image that has been scanned to its end counts as blank.
            if (qAlpha(image.pixel(x, y)) > 0)
                return WarningIcon;
        }
    }
    return BlankIcon;
}

// The point is in viewport coordinates, as visualRect gives them. Clicks must therefore be sent to
// table.viewport(); sent to the table itself they would be off by the header and frame.
QPoint cellCentre(const NodeEnumeratorTable &table, int row)
{
    return table.visualRect(table.model()->index(row, NodeEnumeratorTable::ColumnName)).center();
}

} // namespace

// Lets QTest keep an IconKind in a data column and fetch it again. The macro has to stand in the
// global namespace, hence its place after the closing brace above.
Q_DECLARE_METATYPE(IconKind)

class TestNodeEnumeratorTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls this before each test function and again before each data row, while
    // initTestCase runs once at the start.
    void init();

    void windowListsTheGivenMembers();
    void inactiveMembersCarryTheWarning_data();
    void inactiveMembersCarryTheWarning();
    void cellsShowWhatIsKnownOfEachMember_data();
    void cellsShowWhatIsKnownOfEachMember();
    void selectingRowsSelectsTheirTrackables();
    void closingGesturesDeleteTheWindow_data();
    void closingGesturesDeleteTheWindow();
    void winlocModeSelectsTheClusterItem();
    void comingBackToThePlanClosesThePicker();

private:
    // Child of the test object and shared by the tests; checking it switches the WinLoc mode on.
    QAction *m_winlocAction = nullptr;
};

void TestNodeEnumeratorTable::initTestCase()
{
    m_winlocAction = new QAction(this);
    m_winlocAction->setObjectName(QStringLiteral("action_winloc_main"));
    // An action that is not checkable never reports itself as checked, so without this the WinLoc
    // mode could not be switched on.
    m_winlocAction->setCheckable(true);
    ActionManager::getInstance()->bindButton(nullptr, m_winlocAction);
    WinLocModule::InitInstance(nullptr);
}

void TestNodeEnumeratorTable::init()
{
    // The WinLoc test leaves the action checked and its own tree as the current root. Undoing both
    // here keeps the other tests independent of the order they run in.
    m_winlocAction->setChecked(false);
    WinLocModule::GetInstance()->setCurrentRoot(nullptr);
}

void TestNodeEnumeratorTable::windowListsTheGivenMembers()
{
    auto document = DocumentBuilder::build(kThreeTrackables);
    NodeEnumeratorTable table(*document->getNodesModel(), {"T1", "T2", "T3"});

    QCOMPARE(table.windowTitle(), QStringLiteral("Select node"));
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.columnCount(), 5);
    QStringList headers;
    // The four visible columns have the indexes 0 to 3. The fifth one is left out because it holds
    // the uid and is hidden, which is checked separately below.
    for (int column = 0; column < 4; ++column)
        headers << table.horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList{"Name", "Type", "MAC", "Last update"}));
    QVERIFY(table.isColumnHidden(NodeEnumeratorTable::ColumnUID));
    QVERIFY(!table.isColumnHidden(NodeEnumeratorTable::ColumnLastUpdate));
    QCOMPARE(table.minimumSize(), QSize(300, 100));
    QCOMPARE(table.maximumHeight(), 500);
    QVERIFY(table.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(int(table.editTriggers()), int(QAbstractItemView::NoEditTriggers));
    // The mask covers both buttons, so the check fails if either of the two flags is set.
    QVERIFY(!(table.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    QCOMPARE(cellText(table, "T1", NodeEnumeratorTable::ColumnName), QStringLiteral("T1"));
    QCOMPARE(cellText(table, "T1", NodeEnumeratorTable::ColumnType),
             DocumentBuilder::trackable(document.get(), "T1")->getType());
    QCOMPARE(cellText(table, "T1", NodeEnumeratorTable::ColumnMac), QStringLiteral("00AA000000000001"));

    // No cell opens an editor, neither by the edit key nor by typing.
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // The click makes the T1 cell the current one, so that the edit key and the typed letter have
    // a cell they could open.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellCentre(table, rowOf(table, "T1")));
    QTest::keyClick(&table, Qt::Key_F2);
    QTest::keyClicks(&table, "x");
    // The default delegate edits text in a QLineEdit below the view, and findChildren searches the
    // whole subtree, so an open editor would be found here.
    QVERIFY(table.findChildren<QLineEdit *>().isEmpty());
    QCOMPARE(cellText(table, "T1", NodeEnumeratorTable::ColumnName), QStringLiteral("T1"));
}

// The blank icon depends on the other members: a responsive one gets it only when some other row
// carries the warning. With T1 inactive and T2 responsive, T2 is blank; with both responsive,
// neither has an icon.
void TestNodeEnumeratorTable::inactiveMembersCarryTheWarning_data()
{
    QTest::addColumn<bool>("t1Responsive");
    QTest::addColumn<bool>("t2Responsive");
    QTest::addColumn<IconKind>("t1Icon");
    QTest::addColumn<IconKind>("t2Icon");
    QTest::newRow("one inactive") << false << true << WarningIcon << BlankIcon;
    QTest::newRow("both inactive") << false << false << WarningIcon << WarningIcon;
    QTest::newRow("none inactive") << true << true << NoIcon << NoIcon;
}

void TestNodeEnumeratorTable::inactiveMembersCarryTheWarning()
{
    QFETCH(bool, t1Responsive);
    QFETCH(bool, t2Responsive);
    QFETCH(IconKind, t1Icon);
    QFETCH(IconKind, t2Icon);
    auto document = DocumentBuilder::build(kThreeTrackables);
    setResponsive(DocumentBuilder::trackable(document.get(), "T1"), t1Responsive);
    setResponsive(DocumentBuilder::trackable(document.get(), "T2"), t2Responsive);

    NodeEnumeratorTable table(*document->getNodesModel(), {"T1", "T2"});

    QCOMPARE(iconKind(table, "T1"), t1Icon);
    QCOMPARE(iconKind(table, "T2"), t2Icon);
}

void TestNodeEnumeratorTable::cellsShowWhatIsKnownOfEachMember_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("heardText");
    QTest::addColumn<QString>("lastUpdate");
    // The expected text is not fixed in this row. The true flag tells the test to take it from the
    // node, and the empty string is only a filler.
    QTest::newRow("heard") << "T1" << "T1" << true << QString();
    QTest::newRow("never heard") << "T2" << "T2" << false << "-";
    QTest::newRow("no node") << "T3" << "T3" << false << "";
    // A uid without a trackable still gets its row, with the visible text cells left empty.
    QTest::newRow("no trackable") << "nobody" << "" << false << "";
}

void TestNodeEnumeratorTable::cellsShowWhatIsKnownOfEachMember()
{
    QFETCH(QString, uid);
    QFETCH(QString, name);
    QFETCH(bool, heardText);
    QFETCH(QString, lastUpdate);
    auto document = DocumentBuilder::build(kThreeTrackables);
    if (heardText)
        lastUpdate = DocumentBuilder::trackable(document.get(), uid)->getChildNode()->getLastHeardString();

    // T3 gives the table a second member. In the "no node" row uid is T3 as well, so the list
    // names it twice and rowOf reads the first of them.
    NodeEnumeratorTable table(*document->getNodesModel(), {uid, "T3"});

    QCOMPARE(cellText(table, uid, NodeEnumeratorTable::ColumnName), name);
    QCOMPARE(cellText(table, uid, NodeEnumeratorTable::ColumnLastUpdate), lastUpdate);
    // Only the "no trackable" row expects an empty name, so the type and MAC cells are required to
    // be empty for that one.
    if (name.isEmpty()) {
        QCOMPARE(cellText(table, uid, NodeEnumeratorTable::ColumnType), QString());
        QCOMPARE(cellText(table, uid, NodeEnumeratorTable::ColumnMac), QString());
    }
}

void TestNodeEnumeratorTable::selectingRowsSelectsTheirTrackables()
{
    auto document = DocumentBuilder::build(kThreeTrackables);
    NodesModel *model = document->getNodesModel();
    TrackableObject *t1 = DocumentBuilder::trackable(document.get(), "T1");
    TrackableObject *t3 = DocumentBuilder::trackable(document.get(), "T3");
    NodeEnumeratorTable table(*model, {"T1", "T2", "T3"});
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellCentre(table, rowOf(table, "T1")));
    QCOMPARE(model->getSelectedTrackables(), QList<TrackableObject *>{t1});

    // With ExtendedSelection a plain click replaces the selection, while Ctrl adds the row to it.
    // T1 therefore has to stay selected next to T3.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(table, rowOf(table, "T3")));
    QList<TrackableObject *> selected = model->getSelectedTrackables();
    // Sorting by name makes the comparison independent of the order in which the model returns the
    // selection.
    std::sort(selected.begin(), selected.end(), [](TrackableObject *a, TrackableObject *b) {
        return a->getName() < b->getName();
    });
    QCOMPARE(selected, (QList<TrackableObject *>{t1, t3}));
}

void TestNodeEnumeratorTable::closingGesturesDeleteTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    // Zero marks the row that uses the mouse; the other rows hold real key codes.
    QTest::newRow("double click") << 0;
}

void TestNodeEnumeratorTable::closingGesturesDeleteTheWindow()
{
    QFETCH(int, key);
    auto document = DocumentBuilder::build(kThreeTrackables);
    // The window deletes itself when closed, so it has to live on the heap. The QPointer turns
    // null at that moment, which is what the last check waits for.
    QPointer<NodeEnumeratorTable> table = new NodeEnumeratorTable(*document->getNodesModel(), {"T1", "T2"});
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table));
    const int row = rowOf(*table, "T2");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(*table, row));

    if (key)
        QTest::keyClick(table, Qt::Key(key));
    else
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cellCentre(*table, row));

    // The selection made before closing stays made.
    QCOMPARE(document->getNodesModel()->getSelectedTrackables(),
             QList<TrackableObject *>{DocumentBuilder::trackable(document.get(), "T2")});
    // Qt defers the deletion of a window with WA_DeleteOnClose to the event loop, so the check
    // keeps processing events until the pointer is null or the time runs out.
    QTRY_VERIFY(table.isNull());
}

void TestNodeEnumeratorTable::winlocModeSelectsTheClusterItem()
{
    auto document = DocumentBuilder::build(kThreeTrackables);
    NodesModel *model = document->getNodesModel();
    // T2 starts out selected, so that the empty selection checked at the end shows a real change.
    model->setSelectedTrackables(nullptr, {DocumentBuilder::trackable(document.get(), "T2")});
    auto *root = new ClusterItem(ClusterItem::Root);
    auto *cluster = new ClusterItem(ClusterItem::Cluster, root);
    auto *anchor = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
    // The uid under item_uid is what links this tree item to the table row "A7"; no trackable of
    // that name exists in the document.
    anchor->insert(QStringLiteral("item_uid"), QStringLiteral("A7"));
    WinLocModule *winloc = WinLocModule::GetInstance();
    winloc->setCurrentRoot(root);
    QObject *announcedBy = nullptr;
    connect(winloc, &WinLocModule::NotifyClustersEvent, this,
            [&](QObject *sender, eNotify, ClusterItem *) { announcedBy = sender; });
    // The mode is switched on before the table is constructed and stays on during the click.
    m_winlocAction->setChecked(true);

    NodeEnumeratorTable table(*model, {"T1", "A7"});
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellCentre(table, rowOf(table, "A7")));

    QCOMPARE(winloc->getSelection(), QList<ClusterItem *>{anchor});
    QCOMPARE(announcedBy, &table);
    QVERIFY(model->getSelectedTrackables().isEmpty());
    // The lambda refers to the local announcedBy, while winloc and the test object live on, so the
    // connection has to end with the test.
    disconnect(winloc, nullptr, this, nullptr);
}

void TestNodeEnumeratorTable::comingBackToThePlanClosesThePicker()
{
    auto document = DocumentBuilder::build(kThreeTrackables);
    GraphicsView view;
    QPointer<NodeEnumeratorTable> table = new NodeEnumeratorTable(*document->getNodesModel(), {"T1"});
    table->show();

    // The event is sent directly to a view that is never shown, so the outcome does not depend on
    // how the window system hands out focus.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&view, &focusIn);

    QTRY_VERIFY(table.isNull());
}

MORVANDE_TEST_MAIN(TestNodeEnumeratorTable)
#include "tst_nodeenumeratortable.moc"
