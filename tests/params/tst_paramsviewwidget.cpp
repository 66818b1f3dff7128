/*
 * Exercises the node parameters dock through its real table, list, buttons and shortcuts, reading
 * the results back from the models, the headers, the dialogs and the requests logged by a
 * simulated server. Before each test init() starts a server, builds a ten-node project and shows a
 * new dock, and makes the project current last; cleanup() takes them down with the dock first and
 * the server last. Helpers address nodes by number and columns by parameter key and look positions
 * up afresh, because sorting, inserting and ticking move them. Reads are asynchronous, so tests
 * keep chosen nodes silent to hold a read open while they look at it.
 */
#include "support/capturedlog.h"
#include "support/contextmenu.h"
#include "support/nodeitemfactory.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/tableselection.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/networkmanager.h"
#include "network/paramsloader.h"
#include "params/nodeparamsdialog.h"
#include "params/nodeparamsmodel.h"
#include "params/paramsconfigmanager.h"
#include "params/paramsviewwidget.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"
#include "storage/downloadtransfer.h"
#include "views/splitter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopWidget>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The path that read requests are posted to; posts() picks them out of the server's log by it.
const QString QueuePath = QStringLiteral("api/win_message_que/create.json/");
// Texts such as "3/10 items" and the last row number 10 are written out in the tests and have to
// change together with this.
const int NodeCount = 10;

// Nodes 1 to 10; 1 sits on the bridge B1, 2 on the anchor A2, 3 on the trackable T3, the
// others are free. Each node keeps "txc" 10 + its number.
QString mac(int number)
{
    // mac(3) is "00AB00000003" and mac(10) is "00AB00000010". The number is padded in decimal, so
    // up to 99 the addresses sort as text in the order of their numbers, which the order checks
    // rely on.
    return QStringLiteral("00AB000000%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Puts the project on the server for download(). build() describes the same nodes, anchors,
// trackable and associations in memory, so a change here has to be made there too.
void seedProject(SimServer &server, const QString &project)
{
    server.addItem(project, "locations", {{"uid", "S1"}, {"name", "Plant"}});
    server.addItem(project, "sublocations", {{"uid", "AR1"}, {"name", "Hall"}, {"location_uid", "S1"}});
    for (int number = 1; number <= NodeCount; ++number) {
        server.addItem(project, "nodes",
                       {{"uid", QStringLiteral("node-%1").arg(number)},
                        {"mac_address", mac(number)},
                        {"name", QStringLiteral("Node %1").arg(number)},
                        {"node_type", number <= 2 ? "WIN" : "TO"},
                        {"node_id", 0x100 + number},
                        {"parameters", QJsonObject{{"txc", 10 + number}}}});
    }
    server.addItem(project, "win_anchors",
                   {{"uid", "W1"}, {"name", "B1"}, {"type", "BRIDGE"}, {"position", QJsonObject{{"sl_uid", "AR1"}}}});
    server.addItem(project, "win_anchors",
                   {{"uid", "W2"}, {"name", "A2"}, {"type", "ANCHOR"}, {"position", QJsonObject{{"sl_uid", "AR1"}}}});
    server.addItem(project, "trackable_objects", {{"uid", "T3"}, {"name", "T3"}, {"type", "MOBILE"}});
    // These three associations are the reason why nodes 1, 2 and 3 start ticked. The flag is true
    // for the anchors and false for the trackable.
    server.openAssociation(project, true, "W1", mac(1));
    server.openAssociation(project, true, "W2", mac(2));
    server.openAssociation(project, false, "T3", mac(3));
}

// Where a click ticks or unticks the box of a cell.
QPoint checkBoxPoint(QAbstractItemView *view, const QModelIndex &index)
{
    // The style is asked for the place of the box with an option that resembles what the view
    // paints with. The result is in viewport coordinates and is of use only if the index has been
    // scrolled into view and its row is not hidden.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    // The style sets room aside for the box only when told that the item has one, and the text
    // takes part in the layout beside it.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

// Records the range a progress bar has whenever it shows or paints.
class RangeRecorder : public QObject
{
public:
    explicit RangeRecorder(QProgressBar *bar)
        : m_bar(bar)
    {
        // The filter sees the bar's events before the bar does. A recorder destroyed before the
        // bar is dropped from it by Qt.
        bar->installEventFilter(this);
    }
    QList<int> maxima;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sampling on show and paint catches what a person could see: a range that is wrong for a
        // moment between two checks of the test still ends up in the list.
        if (watched == m_bar && (event->type() == QEvent::Show || event->type() == QEvent::Paint))
            maxima.append(m_bar->maximum());
        return false;
    }

private:
    QProgressBar *m_bar;
};

// Where a table's vertical header lays out each row ("top+height", "-" when hidden) and its
// whole length: what the table paints where, and what a click or the scroll bar meets.
QStringList rowLayout(const QTableView *table)
{
    // With rows 24 high and the second of three hidden, the result is "0+24", "-", "24+24" and
    // "length 48". Comparing such lists shows a wrong offset even when the right rows are hidden.
    const QHeaderView *header = table->verticalHeader();
    QStringList rows;
    for (int row = 0; row < header->count(); ++row) {
        rows.append(header->isSectionHidden(row)
                            ? QStringLiteral("-")
                            : QStringLiteral("%1+%2").arg(header->sectionPosition(row)).arg(header->sectionSize(row)));
    }
    rows.append(QStringLiteral("length %1").arg(header->length()));
    return rows;
}

} // namespace

// The dock over a project downloaded from the simulated server, current and with its stream
// open, so that reads reach the nodes and their answers come back through the nodes model.
class TestParamsViewWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingAProjectChecksTheAssociatedNodes();
    void tickingOneBoxOfASelectionTicksAll();
    void insertedNodeShowsUntilTheFilterIsApplied();
    void anotherProjectIsFilteredAtOnce();
    void aDockOutOfSightListsTheNodesWhenShown_data();
    void aDockOutOfSightListsTheNodesWhenShown();
    void filterOfManyRowsMatchesARowByRowPass();
    void readAsksTheSelectedCellsOfVisibleRows();
    void toolbarStaysPutWhileReading();
    void readInAFileProjectOnlyWarns();
    void readEndsNamingTheNodesThatKeptQuiet();
    void readWithNothingToReadSaysWhatToSelect_data();
    void readWithNothingToReadSaysWhatToSelect();
    void readOfSelectedNodesAsksTheirShownParameters();
    void nodesKeepOneOrderWhateverTheirArrival();
    void valuesReceivedWithoutAReadAreMarked();
    void refreshGreysEveryValue();
    void listBoxesShowAndHideColumns();
    void hidingOneColumnLeavesTheOtherSelectedParameters();
    void headerMenuHidesParameterColumnsOnly_data();
    void headerMenuHidesParameterColumnsOnly();
    void nodeTableMenu_data();
    void nodeTableMenu();
    void dialogsShareTheColumns();
    void selectionFollowsBothWays();
    void doubleClickOpensOrRaisesADialog();
    void dialogsCascadeThenCentre();
    void documentAndSchemaChangesCloseDialogs();
    void sortingAMixedColumn();
    void rowNumbersCountTheShownRows();

    void settingsOfAFreshDock();
    void freshDockShowsWholeMacsAndHeaders();
    void settingsBringTheColumnsBack();
    void brokenSettingsAreIgnored_data();
    void brokenSettingsAreIgnored();

    void stoppedLoaderFinishingLateLeavesReadOn();
    void documentChangeDuringARead();

private:
    // The project as the server holds it, downloaded, or built in memory (the same nodes,
    // anchors, trackable and associations, much faster).
    Document *download();
    Document *build();
    void showDock(ParamsViewWidget *dock);
    void openStream(Document *document);
    // Looks a part of the current dock up by its object name. A missing part ends the program with
    // qFatal(), so callers use the result without testing for null.
    template <class T>
    T *child(const char *name) const
    {
        T *found = m_dock->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    // These look the parts up on each call, so they stay right after a test deletes m_dock and
    // creates another. A pointer kept from before that would dangle.
    QTableView *table() const { return child<QTableView>("table_node"); }
    QTableWidget *list() const { return child<QTableWidget>("table_parameters"); }
    // Rows and columns in the tests are the proxy's, in the order shown. Calls on nodeModel() need
    // its own rows, found with findRow().
    QAbstractItemModel *proxy() const { return table()->model(); }
    // The MACs of the rows shown, ascending.
    QStringList visibleMacs() const;
    int proxyRow(int number) const;
    int columnOf(const QString &key) const;
    // A missing node or an unticked parameter gives -1 and so an invalid index, whose data is
    // empty. A test has to show the column before it checks that a cell has no colour, or the
    // check passes for nothing.
    QModelIndex cell(int number, const QString &key) const { return proxy()->index(proxyRow(number), columnOf(key)); }
    // Ticks a parameter's box in the list as a person would.
    void clickListBox(const QString &key);
    void clickNodeBox(int number);
    void selectCells(const QList<QModelIndex> &cells);
    QList<SimRequest> posts() const { return m_sim->server().requests("POST", QueuePath); }
    QStringList postedMacs() const;
    QList<NodeParamsDialog *> dialogs() const;

    std::unique_ptr<SimFixture> m_sim;
    // Owned by the test and deleted in cleanup(). A test that swaps projects deletes the old one
    // and stores the new one here.
    Document *m_document = nullptr;
    // Becomes null by itself when a test deletes the dock, so the delete in cleanup() is harmless
    // then.
    QPointer<ParamsViewWidget> m_dock;
};

void TestParamsViewWidget::initTestCase()
{
    // Done once before any test: signals carrying the document types can be recorded or queued
    // only when their types are registered.
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    // Stops the run early if no schema is loaded; without one the list would have no boxes to
    // click and each test would fail in its own way.
    QVERIFY(!ParamsConfigManager::GetIstance()->getCurrentConfig().getBody().isEmpty());
}

void TestParamsViewWidget::init()
{
    // Removed before the dock is created, because a new dock takes its columns and widths from
    // these settings and a deleted one writes them.
    QSettings().remove(ParamsViewWidget::SettingsGroup);
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_sim->server().nodes()->setHeartbeatIntervalMs(0);
    // Without a delay an answering node replies as soon as it is asked, so a test that wants to
    // see a waiting cell has to silence the node first.
    m_sim->server().nodes()->setAnswerDelayMs(0);
    seedProject(m_sim->server(), m_sim->projectUid());
    m_document = build();
    m_dock = new ParamsViewWidget();
    showDock(m_dock);
    // Made current after the dock is shown, so the dock fills through the change of project, as it
    // does when a person opens one.
    DocumentsManager::Instance()->setCurrentDocument(m_document);
}

// The order follows who uses whom: the dock refers to the document's nodes, the manager must let
// go of the document before it is deleted, and the document is bound to the server, which goes
// last.
void TestParamsViewWidget::cleanup()
{
    delete m_dock;
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    delete m_document;
    m_document = nullptr;
    m_sim.reset();
}

// Returns a document the caller owns, or null if the transfer failed, with the errors written as
// warnings. The document has to be bound to the server before the job starts.
Document *TestParamsViewWidget::download()
{
    auto *document = new Document();
    m_sim->bindDocument(document);
    DownloadTransfer job(document);
    const TransferRun run = runTransfer(&job);
    if (!run.ok) {
        qWarning("%s", qPrintable(run.errors.join('\n')));
        delete document;
        return nullptr;
    }
    // As the project commands leave a project they downloaded.
    document->setLoadFromServer();
    return document;
}

// Builds what seedProject() holds on the server without a transfer, and hands the document to the
// caller. It is bound to the server all the same, so reads can be sent from it.
Document *TestParamsViewWidget::build()
{
    QJsonArray nodes;
    for (int number = 1; number <= NodeCount; ++number)
        nodes.append(QJsonObject{{"mac", mac(number)}, {"uid", QStringLiteral("node-%1").arg(number)},
                                 {"params", QJsonObject{{"txc", 10 + number}}}});
    const QJsonObject layout{
        {"nodes", nodes},
        {"anchors", QJsonArray{QJsonObject{{"name", "B1"}, {"uid", "W1"}, {"area", "Hall"}, {"mac", mac(1)}},
                               QJsonObject{{"name", "A2"}, {"uid", "W2"}, {"area", "Hall"}, {"mac", mac(2)}}}},
        {"trackables", QJsonArray{QJsonObject{{"name", "T3"}, {"uid", "T3"}, {"area", "Hall"}, {"mac", mac(3)}}}}};
    Document *document = DocumentBuilder::build(QString::fromUtf8(QJsonDocument(layout).toJson())).release();
    // The layout above gives the anchors no type, so they get it here to match the ones on the
    // server.
    DocumentBuilder::anchor(document, "B1")->insert("type", "BRIDGE");
    DocumentBuilder::anchor(document, "A2")->insert("type", "ANCHOR");
    m_sim->bindDocument(document);
    // In a project marked as loaded from a file the dock refuses to read, so the reading tests
    // need this mark.
    document->setLoadFromServer();
    return document;
}

// The size is fixed so that layout checks start from the same place. The window has to be active
// because the F5 and F6 shortcuts are delivered only to an active window.
void TestParamsViewWidget::showDock(ParamsViewWidget *dock)
{
    dock->move(0, 0);
    dock->resize(1000, 560);
    dock->show();
    QApplication::setActiveWindow(dock);
    QVERIFY(QTest::qWaitForWindowActive(dock));
}

// Answers to a read arrive on the stream, so this waits until the server sees it open. A QVERIFY
// that fails in a helper returns from the helper only; the test goes on, already marked as failed.
void TestParamsViewWidget::openStream(Document *document)
{
    QVERIFY(document->openWebSocket());
    QVERIFY(m_sim->waitForOwnStream(document));
}

// The filter hides rows in the view and does not remove them from the model, so rowCount() stays
// 10 while three rows show. Sorting makes the result independent of the order in the table, which
// other tests check.
QStringList TestParamsViewWidget::visibleMacs() const
{
    QStringList macs;
    for (int row = 0; row < proxy()->rowCount(); ++row) {
        if (!table()->isRowHidden(row))
            macs.append(proxy()->index(row, 0).data().toString());
    }
    macs.sort();
    return macs;
}

// Counts hidden rows as well and gives -1 if no row has the address. The number holds until the
// next sort, insert or removal, so it is asked for again each time.
int TestParamsViewWidget::proxyRow(int number) const
{
    for (int row = 0; row < proxy()->rowCount(); ++row) {
        if (proxy()->index(row, 0).data().toString() == mac(number))
            return row;
    }
    return -1;
}

// Finds a parameter's column by the key in its header data, whether or not the view hides it. An
// empty key matches the first column that carries none.
int TestParamsViewWidget::columnOf(const QString &key) const
{
    for (int column = 0; column < proxy()->columnCount(); ++column) {
        if (proxy()->headerData(column, Qt::Horizontal, Qt::UserRole).toString() == key)
            return column;
    }
    return -1;
}

// The key is stored with the item in column 0. The row is scrolled into view before the point is
// worked out, since scrolling moves it. An unknown key marks the test as failed but returns only
// from here.
void TestParamsViewWidget::clickListBox(const QString &key)
{
    for (int row = 0; row < list()->rowCount(); ++row) {
        QTableWidgetItem *id = list()->item(row, 0);
        if (!id || id->data(Qt::UserRole).toString() != key)
            continue;
        const QModelIndex index = list()->model()->index(row, 0);
        list()->scrollTo(index);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxPoint(list(), index));
        return;
    }
    QFAIL(qPrintable("no parameter " + key));
}

// The node's row has to be shown at that moment. A row hidden by the filter has an empty
// rectangle, so the click would miss its box.
void TestParamsViewWidget::clickNodeBox(int number)
{
    const QModelIndex index = proxy()->index(proxyRow(number), 0);
    table()->scrollTo(index);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxPoint(table(), index));
}

// Replaces the selection in one step, so the dock hears of one change and not one for each cell.
// The first cell is made current beforehand without selecting anything; an empty list clears the
// selection.
void TestParamsViewWidget::selectCells(const QList<QModelIndex> &cells)
{
    QItemSelection selection;
    for (const QModelIndex &index : cells)
        selection.select(index, index);
    if (!cells.isEmpty())
        table()->selectionModel()->setCurrentIndex(cells.first(), QItemSelectionModel::NoUpdate);
    table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// One entry for each request, sorted, with repeats kept. A node that is asked a second time
// appears twice, so an exact comparison also shows that no node was asked again by then.
QStringList TestParamsViewWidget::postedMacs() const
{
    QStringList macs;
    for (const SimRequest &request : posts())
        macs.append(request.json().object()["message"].toObject()["mac"].toString());
    macs.sort();
    return macs;
}

// Leaves out dialogs that are closed but not yet deleted. Tests that use dialogs().at(1) rely on
// the children being found in the order they were created.
QList<NodeParamsDialog *> TestParamsViewWidget::dialogs() const
{
    QList<NodeParamsDialog *> open;
    for (NodeParamsDialog *dialog : m_dock->findChildren<NodeParamsDialog *>()) {
        if (dialog->isVisible())
            open.append(dialog);
    }
    return open;
}

// --- checked nodes and the filter -------------------------------------------------------------

void TestParamsViewWidget::openingAProjectChecksTheAssociatedNodes()
{
    // Uses a real download instead of the document from init(), so ticking is checked on a project
    // that came through the transfer.
    Document *downloaded = download();
    QVERIFY(downloaded);
    // The downloaded project becomes current before the old one is deleted, so the manager never
    // points at a deleted document.
    DocumentsManager::Instance()->setCurrentDocument(downloaded);
    delete m_document;
    m_document = downloaded;
    // All ten nodes are in the model; the filter leaves the three associated ones in view.
    QCOMPARE(proxy()->rowCount(), NodeCount);
    QCOMPARE(visibleMacs(), (QStringList{mac(1), mac(2), mac(3)}));
    // The empty key leads to a column without one, and sibling() then steps to column 0 of the
    // same row, where the box is.
    for (int number : {1, 2, 3})
        QCOMPARE(cell(number, QString()).sibling(proxyRow(number), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(proxy()->index(proxyRow(4), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (3/10 items)"));
    QVERIFY(child<QCheckBox>("checkbox_filter")->isChecked());
    QVERIFY(child<QToolButton>("button_filter")->isChecked());
    QVERIFY(child<QToolButton>("button_reload")->isEnabled());
    QVERIFY(!child<QToolButton>("button_reload")->isChecked());
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());

    // The box below the table switches the filter like the button.
    QTest::mouseClick(child<QCheckBox>("checkbox_filter"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // Both controls have to show one state: the click on the box also releases the button, and the
    // click on the button ticks the box again.
    QCOMPARE(visibleMacs().size(), NodeCount);
    QVERIFY(!child<QToolButton>("button_filter")->isChecked());
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    QCOMPARE(visibleMacs().size(), 3);
    QVERIFY(child<QCheckBox>("checkbox_filter")->isChecked());
}

void TestParamsViewWidget::tickingOneBoxOfASelectionTicksAll()
{
    // Switches the filter off, as nodes 4 to 6 are not associated and would otherwise be out of
    // reach.
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    QItemSelection rows;
    for (int number : {4, 5, 6})
        rows.select(proxy()->index(proxyRow(number), 0), proxy()->index(proxyRow(number), 3));
    table()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    // The clicked box lies in one of the three selected rows, so all three get its new state: 3
    // ticked nodes become 6.
    clickNodeBox(5);
    for (int number : {4, 5, 6})
        QCOMPARE(proxy()->index(proxyRow(number), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(proxy()->index(proxyRow(7), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (6/10 items)"));

    // With the filter on, unticked rows go at once.
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    QCOMPARE(visibleMacs(), (QStringList{mac(1), mac(2), mac(3), mac(4), mac(5), mac(6)}));
    // Nodes 1 and 5 are selected and lose their ticks with one click. Of the six ticked nodes four
    // are left, and with the filter on the two rows vanish without it being applied again.
    rows.clear();
    for (int number : {1, 5})
        rows.select(proxy()->index(proxyRow(number), 0), proxy()->index(proxyRow(number), 3));
    table()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    clickNodeBox(1);
    QCOMPARE(visibleMacs(), (QStringList{mac(2), mac(3), mac(4), mac(6)}));
    QCOMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (4/10 items)"));

    // A box outside the selection changes its own row only.
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    rows.clear();
    rows.select(proxy()->index(proxyRow(7), 1), proxy()->index(proxyRow(8), 1));
    table()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    // Set through the model so that nodes 7 and 8 stay selected. A mouse press on node 9 could
    // replace the selection and hide the case under test.
    table()->model()->setData(proxy()->index(proxyRow(9), 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(proxy()->index(proxyRow(7), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (5/10 items)"));
}

void TestParamsViewWidget::insertedNodeShowsUntilTheFilterIsApplied()
{
    auto *node = new DataNode();
    node->setUID("node-new");
    node->setMac("00AB000000FF");
    m_document->getNodesModel()->insertNode(node, true);
    // The new node has no tick and yet shows, because the filter is not run over rows that arrive
    // while it is on. The count tells the difference: 3 ticked of 11.
    QCOMPARE(visibleMacs(), (QStringList{mac(1), mac(2), mac(3), "00AB000000FF"}));
    QTRY_COMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (3/11 items)"));
    // New to the project: bold.
    QCOMPARE(proxy()->index(proxy()->rowCount() - 1, 2).data(Qt::FontRole).value<QFont>().weight(), 75);

    // Two clicks switch the filter off and on again, which applies it anew and drops the unticked
    // node.
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    QCOMPARE(visibleMacs(), (QStringList{mac(1), mac(2), mac(3)}));

    // A removed node leaves the table and the counts.
    m_document->getNodesModel()->removeNode(m_document->getNodesModel()->findNodeByMac(mac(2)));
    QCOMPARE(visibleMacs(), (QStringList{mac(1), mac(3)}));
    // Node 2 was ticked, so both numbers go down by one, from 3/11 to 2/10. The text may lag
    // behind the rows, hence the retry.
    QTRY_COMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (2/10 items)"));
}

void TestParamsViewWidget::aDockOutOfSightListsTheNodesWhenShown_data()
{
    // Names of steps that the test's loop carries out in order. "filter off" is the exception: it
    // is done beforehand, while both docks are still in sight.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("a reload") << QStringList{"reload"};
    QTest::newRow("a reload, then nodes added, removed and changed")
            << QStringList{"reload", "insert", "remove", "update"};
    QTest::newRow("a node selected after a reload") << QStringList{"reload", "select"};
    QTest::newRow("the nodes cleared") << QStringList{"clear"};
    QTest::newRow("the filter off, a reload") << QStringList{"filter off", "reload"};
    QTest::newRow("no reload: the table follows") << QStringList{"insert", "select"};
    QTest::newRow("nodes added amid the order, one removed again, a reload after")
            << QStringList{"reload", "insert amid", "insert", "remove amid", "insert amid", "reload"};
    QTest::newRow("nodes added amid the order after a reload")
            << QStringList{"reload", "insert amid", "remove", "insert", "select"};
}

// A dock closed (or a tab behind another) in a window that shows lets go of its nodes on a
// reload and lists them when it is shown: then it shows what a dock that was in sight all
// along shows, rows, their order, the filter, the selection and the counts.
void TestParamsViewWidget::aDockOutOfSightListsTheNodesWhenShown()
{
    QFETCH(QStringList, steps);
    // The second dock sits in a holder, so hiding the holder takes the dock out of sight while its
    // window stays open. m_dock stays in sight and gives the expected result.
    QWidget window;
    auto *holder = new QWidget(&window);
    (new QVBoxLayout(&window))->addWidget(holder);
    auto *away = new ParamsViewWidget(holder);
    (new QVBoxLayout(holder))->addWidget(away);
    window.resize(1000, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // This dock was created after the project had become current and has missed that change, so it
    // is told by hand.
    away->onCurrentDocumentChanged(m_document, nullptr);
    // Describes a dock by one line for each row, with its address and whether it is hidden or
    // selected, and the text with the counts. Comparing two such lists covers order, filter,
    // selection and counts at once.
    const auto shown = [](ParamsViewWidget *dock) {
        auto *table = dock->findChild<QTableView *>(QStringLiteral("table_node"));
        QStringList rows;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            rows.append(table->model()->index(row, 0).data().toString()
                        + (table->isRowHidden(row) ? QStringLiteral(" hidden") : QString())
                        + (table->selectionModel()->isRowSelected(row, {}) ? QStringLiteral(" selected") : QString()));
        }
        rows.append(dock->findChild<QCheckBox *>(QStringLiteral("checkbox_filter"))->text());
        return rows;
    };
    if (steps.contains(QStringLiteral("filter off"))) {
        for (ParamsViewWidget *dock : {m_dock.data(), away})
            dock->findChild<QAction *>(QStringLiteral("action_filter"))->setChecked(false);
    }
    // Both docks have to agree before the steps, or a difference at the end could not be put down
    // to them.
    QCOMPARE(shown(away), shown(m_dock));
    holder->hide();

    NodesModel *nodes = m_document->getNodesModel();
    for (const QString &step : qAsConst(steps)) {
        if (step == QLatin1String("reload")) {
            // Both docks hear this. The one in sight lists the nodes again, while the hidden one
            // empties its table and puts the listing off.
            emit nodes->NotifyNodeEvent(Refresh, nullptr);
            // Out of sight, the table holds no node of the project.
            QCOMPARE(away->nodeModel()->rowCount(), 0);
        } else if (step == QLatin1String("clear")) {
            emit nodes->NotifyNodeEvent(Clear, nullptr);
            QCOMPARE(away->nodeModel()->rowCount(), 0);
        } else if (step == QLatin1String("insert")) {
            auto *node = new DataNode();
            node->setUID("node-new");
            node->setMac("00AB000000FF");
            nodes->insertNode(node, true);
        } else if (step == QLatin1String("insert amid")) {
            // Between the third and the fourth node in the table's order.
            auto *node = new DataNode();
            // The number of nodes makes the names unique. With ten nodes the address is
            // "00AB0000000310", which as text comes after "00AB00000003" and before
            // "00AB00000004".
            node->setUID(QStringLiteral("node-amid-%1").arg(nodes->getAllNodes().size()));
            node->setMac(mac(3) + QStringLiteral("%1").arg(nodes->getAllNodes().size()));
            nodes->insertNode(node, true);
        } else if (step == QLatin1String("remove amid")) {
            for (DataNode *node : nodes->getAllNodes()) {
                if (node->getUID().startsWith(QLatin1String("node-amid-")))
                    nodes->removeNode(node);
            }
        } else if (step == QLatin1String("remove")) {
            nodes->removeNode(nodes->findNodeByMac(mac(2)));
        } else if (step == QLatin1String("update")) {
            nodes->notifyNodeEvent(Update, nodes->findNodeByMac(mac(4)), true);
        } else if (step == QLatin1String("select")) {
            // Node 5 is named before node 1, and both docks have to end up with the same rows
            // selected, although the hidden one may hold no rows at this moment.
            nodes->setSelectedNodes(nullptr, {nodes->findNodeByMac(mac(5)), nodes->findNodeByMac(mac(1))});
        }
    }
    holder->show();
    QVERIFY(away->isVisible());
    // Checked without waiting: the rows have to be there as soon as the dock is shown.
    QCOMPARE(away->nodeModel()->rowCount(), m_dock->nodeModel()->rowCount());
    // Keeps the comparison from passing on two empty tables. The steps take away at most one of
    // the original ten nodes.
    QVERIFY(m_dock->nodeModel()->rowCount() >= NodeCount - 1);
    QTRY_COMPARE(shown(away), shown(m_dock));
}

void TestParamsViewWidget::anotherProjectIsFilteredAtOnce()
{
    // Leaves the filter off and node 7 ticked, two things that must not carry over to the next
    // project.
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    clickNodeBox(7);
    QCOMPARE(visibleMacs().size(), NodeCount);

    // The next project: the same nodes, 9 now associated too and 7 no longer ticked.
    m_sim->server().addItem(m_sim->projectUid(), "trackable_objects", {{"uid", "T9"}, {"name", "T9"}});
    m_sim->server().openAssociation(m_sim->projectUid(), false, "T9", mac(9));
    std::unique_ptr<Document> next(download());
    QVERIFY(next);
    DocumentsManager::Instance()->setCurrentDocument(next.get());
    // The change of project has switched the filter back on and taken the ticks from the
    // associations, which now include node 9.
    QCOMPARE(visibleMacs(), (QStringList{mac(1), mac(2), mac(3), mac(9)}));
    QVERIFY(child<QToolButton>("button_filter")->isChecked());
    QCOMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (4/10 items)"));
    // Needed before the end of the test too: next is deleted there, and the manager must not still
    // hold it.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QCOMPARE(proxy()->rowCount(), 0);
    QVERIFY(!child<QToolButton>("button_reload")->isEnabled());
    QCOMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (0/0 items)"));
}

// The filter shows and hides a table of hundreds of rows in one run of header changes. After
// every step the dock shows the rows a person expects (checked nodes, and nodes added since the
// filter was applied) laid out exactly as a plain view of the same rows hiding them one at a
// time lays them out.
void TestParamsViewWidget::filterOfManyRowsMatchesARowByRowPass()
{
    // Large enough to make single-row changes a different path from one change over many rows;
    // with the ten seeded nodes the table reaches 410 rows.
    constexpr int kAdded = 400;
    NodesModel *nodes = m_document->getNodesModel();
    // addedMac(7) is "00AC00000007". The prefix puts the added nodes after the seeded ones, and
    // the padding keeps them in the order of their index.
    const auto addedMac = [](int index) { return QStringLiteral("00AC%1").arg(index, 8, 10, QLatin1Char('0')); };
    // The test keeps its own account of ticked and existing nodes in these two sets and never asks
    // the dock for it, so an error in the dock cannot creep into the expected result.
    QSet<QString> checked{mac(1), mac(2), mac(3)};
    QSet<QString> all;
    for (int number = 1; number <= NodeCount; ++number)
        all.insert(mac(number));

    // A plain view on the same proxy, so it has the same rows in the same order but a header of
    // its own. Its row sizes are set to the dock's, as any difference would shift each position
    // below.
    QTableView rowByRow;
    rowByRow.setModel(proxy());
    rowByRow.verticalHeader()->setMinimumSectionSize(table()->verticalHeader()->minimumSectionSize());
    rowByRow.verticalHeader()->setDefaultSectionSize(table()->verticalHeader()->defaultSectionSize());
    rowByRow.resize(table()->size());
    rowByRow.show();
    // Checks the addresses shown, then the header layout against the plain view, then that the row
    // numbers run from 1 without gaps. A failing QCOMPARE leaves only this lambda, so the steps
    // call it through COMPARE_SHOWN, which ends the test.
    const auto compareWith = [&](const QSet<QString> &shown) {
        QStringList expected = shown.values();
        expected.sort();
        QCOMPARE(visibleMacs(), expected);
        for (int row = 0; row < proxy()->rowCount(); ++row)
            rowByRow.setRowHidden(row, !shown.contains(proxy()->index(row, 0).data().toString()));
        QCOMPARE(rowLayout(table()), rowLayout(&rowByRow));
        QStringList numbers;
        for (int number = 1; number <= shown.size(); ++number)
            numbers.append(QString::number(number));
        QCOMPARE(shownRowNumbers(table()), numbers);
    };
    const auto selectRowsOf = [&](const QSet<QString> &macs) {
        QItemSelection rows;
        for (int row = 0; row < proxy()->rowCount(); ++row) {
            if (macs.contains(proxy()->index(row, 0).data().toString()))
                rows.select(proxy()->index(row, 0), proxy()->index(row, 3));
        }
        table()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    };
    // Like clickNodeBox(), but by address, since the added nodes have no number that mac() knows.
    const auto clickBoxOf = [&](const QString &nodeMac) {
        for (int row = 0; row < proxy()->rowCount(); ++row) {
            const QModelIndex index = proxy()->index(row, 0);
            if (index.data().toString() != nodeMac)
                continue;
            table()->scrollTo(index);
            QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxPoint(table(), index));
            return;
        }
        QFAIL(qPrintable("no row of " + nodeMac));
    };
    // A step's comparisons fail the test there.
#define COMPARE_SHOWN(shown)                                                                                    \
    do {                                                                                                       \
        compareWith(shown);                                                                                    \
        if (QTest::currentTestFailed())                                                                        \
            return;                                                                                            \
    } while (false)
    auto *filter = child<QToolButton>("button_filter");
    QVERIFY(filter->isChecked());
    COMPARE_SHOWN(checked);

    // Added while the filter is on: shown until it is applied again.
    QSet<QString> added;
    for (int index = 0; index < kAdded; ++index) {
        auto *node = new DataNode();
        node->setUID(QStringLiteral("added-%1").arg(index));
        node->setMac(addedMac(index));
        nodes->insertNode(node, true);
        added.insert(addedMac(index));
    }
    all += added;
    // 403 rows: the three ticked nodes and the 400 new ones without a tick.
    COMPARE_SHOWN(checked + added);

    QTest::mouseClick(filter, Qt::LeftButton);
    COMPARE_SHOWN(all);
    QTest::mouseClick(filter, Qt::LeftButton);
    COMPARE_SHOWN(checked);

    // Every other added node ticked as a selection, with the filter off, then shown by it.
    QTest::mouseClick(filter, Qt::LeftButton);
    QSet<QString> ticked;
    // The even indexes, 200 nodes. A single click on the box of the first ticks them all, which
    // makes 203 with the three seeded ones.
    for (int index = 0; index < kAdded; index += 2)
        ticked.insert(addedMac(index));
    selectRowsOf(ticked);
    clickBoxOf(addedMac(0));
    checked += ticked;
    QTest::mouseClick(filter, Qt::LeftButton);
    COMPARE_SHOWN(checked);

    // A selection of them unticked with the filter on: they go at once.
    QSet<QString> unticked;
    // Multiples of 6 from 0 to 396, 67 nodes. They are all even and so ticked before, which leaves
    // 203 - 67 = 136 rows in view.
    for (int index = 0; index < kAdded; index += 6)
        unticked.insert(addedMac(index));
    selectRowsOf(unticked);
    clickBoxOf(addedMac(0));
    checked -= unticked;
    COMPARE_SHOWN(checked);

    // Removed nodes, shown and hidden ones.
    for (int index = 0; index < kAdded; index += 5) {
        // Removes 80 nodes, the multiples of 5. Those in view are the multiples of 10 that are not
        // multiples of 6, 40 - 14 = 26, so 110 rows stay; the other 54 were hidden.
        nodes->removeNode(nodes->findNodeByMac(addedMac(index)));
        all.remove(addedMac(index));
        checked.remove(addedMac(index));
    }
    COMPARE_SHOWN(checked);

    // Sorted the other way: the hidden rows move with their nodes.
    table()->sortByColumn(0, Qt::DescendingOrder);
    // visibleMacs() sorts and would not notice the new order. The layout comparison does, because
    // it depends on which row positions are hidden.
    COMPARE_SHOWN(checked);

    // Reloaded from the project: the filter applied again.
    nodes->notifyNodeEvent(Refresh, nullptr, false);
    // The ticks survive this event, unlike F5 in refreshGreysEveryValue(), which takes them back
    // from the associations.
    COMPARE_SHOWN(checked);
    QTest::mouseClick(filter, Qt::LeftButton);
    COMPARE_SHOWN(all);
#undef COMPARE_SHOWN
}

// --- reading -------------------------------------------------------------------------------------

void TestParamsViewWidget::readAsksTheSelectedCellsOfVisibleRows()
{
    openStream(m_document);
    clickListBox("txc");
    clickListBox("sf");
    // Columns 0 to 3 are fixed, so the first parameter can start at 4.
    QVERIFY(columnOf("txc") >= 4);
    // Node 3 keeps quiet until the test has seen its cell waiting.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(3), true);
    m_sim->server().clearRequestLog();
    // Created before the read starts, so it sees the bar from its first appearance.
    RangeRecorder ranges(child<QProgressBar>("progress_bar"));

    // Node 2 is selected by a fixed cell only. As there are parameter cells in the selection,
    // those alone are read and node 2 is not asked; its cell stays grey below.
    selectCells({cell(1, "txc"), cell(3, "txc"), proxy()->index(proxyRow(2), 2)});
    // The button's shortcut clicks it the way a person sees it, pressed for a moment.
    QTest::keyClick(table(), Qt::Key_F6);
    QTRY_VERIFY(child<QToolButton>("button_reload")->isChecked());
    // A waiting cell shows its old value, 10 + 3, behind a question mark in light grey. Plain grey
    // marks a value that has not been read, and a value that was received has no colour of its
    // own.
    QCOMPARE(cell(3, "txc").data().toString(), QStringLiteral("? 13"));
    QCOMPARE(cell(3, "txc").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray));
    QCOMPARE(cell(2, "txc").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QTRY_COMPARE(postedMacs(), (QStringList{mac(1), mac(3)}));
    // The key with a null value asks for the parameter. "sf" is shown as a column too but was not
    // selected, so it must not appear.
    for (const SimRequest &request : posts())
        QCOMPARE(request.json().object()["message"].toObject()["plist"].toObject(), (QJsonObject{{"txc", QJsonValue()}}));

    // Node 1 answers at once, node 3 not yet.
    QTRY_VERIFY(!cell(1, "txc").data(Qt::ForegroundRole).isValid());
    QCOMPARE(cell(1, "txc").data(), QVariant(11.0));
    QCOMPARE(cell(3, "txc").data().toString(), QStringLiteral("? 13"));
    QVERIFY(!ranges.maxima.isEmpty());
    // The total of 2, one for each node asked, is there from the first paint, so the bar never
    // starts with another range.
    QCOMPARE(ranges.maxima.first(), 2);
    QTRY_COMPARE(child<QProgressBar>("progress_bar")->value(), 1);

    // The node can answer now, but the request it ignored is gone; the read ends through the
    // repeated one, which is why the wait is longer.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(3), false);
    // The loader asks once more; the answer ends the read.
    QTRY_VERIFY_WITH_TIMEOUT(!child<QToolButton>("button_reload")->isChecked(), 10000);
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());
    QCOMPARE(cell(3, "txc").data(), QVariant(13.0));
    for (int maximum : qAsConst(ranges.maxima))
        QCOMPARE(maximum, 2);

    // Every cell of the table is selected, but the rows the filter hides are not read.
    m_sim->server().clearRequestLog();
    table()->selectAll();
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    QTRY_COMPARE(postedMacs(), (QStringList{mac(1), mac(2), mac(3)}));
    // The state is kept by the dock's own model, so the row comes from findRow() and not from the
    // proxy. Zero means that the hidden node 4 was never asked, though its cells were selected.
    QCOMPARE(m_dock->nodeModel()->getState(m_dock->nodeModel()->index(m_dock->nodeModel()->findRow(mac(4)),
                                                                      columnOf("txc"))),
             0);
    // A click while the read is on ends it, and the bar goes at once.
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());
}

void TestParamsViewWidget::toolbarStaysPutWhileReading()
{
    // Collects the places of the tools in the dock, so that the bar appearing and going can be
    // shown not to push them.
    const auto toolbar = [this] {
        QList<QRect> places;
        for (const char *name : {"search_box_nodes", "button_filter", "button_refresh", "button_windows", "button_reload"})
            places.append(child<QWidget>(name)->geometry());
        return places;
    };
    const QList<QRect> before = toolbar();
    openStream(m_document);
    clickListBox("txc");
    // Node 1 keeps quiet, so the read stays open until the test lets it answer.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(1), true);
    selectCells({cell(1, "txc")});
    QTest::keyClick(table(), Qt::Key_F6);
    QTRY_VERIFY(child<QProgressBar>("progress_bar")->isVisible());
    // A layout change is carried out by a posted event. Without this the places could be measured
    // before a shift has happened and the check would pass too early.
    QApplication::processEvents();
    QCOMPARE(toolbar(), before);

    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(1), false);
    QTRY_VERIFY_WITH_TIMEOUT(!child<QToolButton>("button_reload")->isChecked(), 10000);
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());
    QApplication::processEvents();
    QCOMPARE(toolbar(), before);
}

void TestParamsViewWidget::readInAFileProjectOnlyWarns()
{
    // Turns the current project into one opened from a file; nothing else differs from the tests
    // in which reading works.
    m_document->setLoadFromFile();
    clickListBox("txc");
    selectCells({cell(1, "txc")});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Node Parameters"));
    QCOMPARE(prompts.calls().at(0).text,
             QStringLiteral("The project is loaded from the local file. The parameters cannot be updated. To update "
                            "the parameters, connect to the server with this project online."));
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
    QCOMPARE(prompts.calls().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(cell(1, "txc").data(), QVariant(11.0));
    // The refusal comes before any cell is marked: the state is still 0 and the value has no
    // question mark.
    QCOMPARE(m_dock->nodeModel()->getState(m_dock->nodeModel()->index(0, columnOf("txc"))), 0);
    // Gives a request that should not exist the time to arrive, since an empty log right after the
    // click would say little.
    QTest::qWait(100);
    QVERIFY(posts().isEmpty());
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());
    // A file project shows no read colours.
    QVERIFY(!cell(1, "txc").data(Qt::ForegroundRole).isValid());
}

void TestParamsViewWidget::readEndsNamingTheNodesThatKeptQuiet()
{
    openStream(m_document);
    clickListBox("txc");
    // Never lifted in this test: the read has to end by itself when the loader stops asking.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(3), true);
    CapturedLog log;
    selectCells({cell(1, "txc"), cell(2, "txc"), cell(3, "txc")});
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!child<QToolButton>("button_reload")->isChecked(), 10000);
    // Only the silent node is named, with the parameter it did not answer. Nodes 1 and 2 did
    // answer and are left out.
    QCOMPARE(log.warnings, QStringList{QStringLiteral("\"txc\" was not answered by 1 node: %1").arg(mac(3))});
    // The unanswered cell keeps its question mark and old value after the read has ended.
    QCOMPARE(cell(3, "txc").data().toString(), QStringLiteral("? 13"));
    QCOMPARE(cell(2, "txc").data(), QVariant(12.0));

    // A read the user ends is not reported.
    log.warnings.clear();
    selectCells({cell(3, "txc")});
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    QTRY_VERIFY(!posts().isEmpty());
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    // Waits until the loader is gone before looking at the log, because a report would be written
    // when it ends.
    QTRY_COMPARE(m_dock->findChildren<ParamsLoader *>().size(), 0);
    QVERIFY(log.warnings.isEmpty());
}

void TestParamsViewWidget::readWithNothingToReadSaysWhatToSelect_data()
{
    // "none" clears the selection, "hidden" takes parameter cells of nodes the filter hides, and
    // "fixed" takes name and address cells of shown nodes.
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("columnShown");
    QTest::addColumn<bool>("shortcut");
    QTest::addColumn<QString>("told");

    const QString selectSomething =
        QStringLiteral("Select the cells of the parameters to read, or the nodes whose parameters to read.");
    QTest::newRow("nothing selected, button") << "none" << true << false << selectSomething;
    QTest::newRow("nothing selected, F6") << "none" << true << true << selectSomething;
    QTest::newRow("cells of hidden rows") << "hidden" << true << false << selectSomething;
    // The one row without a parameter column: nodes are chosen, but there is nothing to ask them
    // for, so the advice differs.
    QTest::newRow("nodes selected, no parameter shown")
        << "fixed" << false << false
        << QStringLiteral("No parameter is shown for the selected nodes. Tick the parameters to read in the list of "
                          "parameters.");
}

void TestParamsViewWidget::readWithNothingToReadSaysWhatToSelect()
{
    QFETCH(QString, selection);
    QFETCH(bool, columnShown);
    QFETCH(bool, shortcut);
    QFETCH(QString, told);
    openStream(m_document);
    if (columnShown)
        clickListBox("txc");
    // Cleared after the stream is open, so the empty log at the end speaks for the click alone.
    m_sim->server().clearRequestLog();
    if (selection == "none")
        table()->clearSelection();
    else if (selection == "fixed")
        selectCells({proxy()->index(proxyRow(1), 0), proxy()->index(proxyRow(2), 2)});
    else
        selectCells({cell(5, "txc"), cell(6, "txc")});

    auto *read = child<QToolButton>("button_reload");
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    if (shortcut)
        QTest::keyClick(table(), Qt::Key_F6);
    else
        QTest::mouseClick(read, Qt::LeftButton);
    // The shortcut presses the button for a moment before it clicks, so the box may come later
    // than the key.
    QTRY_COMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Node Parameters"));
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Information);
    QCOMPARE(prompts.calls().at(0).text, told);
    // The shortcut shows the button pressed for a moment, as a click would.
    QTRY_VERIFY(!read->isDown());
    QVERIFY(!read->isChecked());
    // Button and action share the checked state; if either stayed on, the next click would end a
    // read that never began.
    QVERIFY(!m_dock->findChild<QAction *>("action_reload")->isChecked());
    QVERIFY(m_dock->findChildren<ParamsLoader *>().isEmpty());
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());
    QTest::qWait(100);
    QVERIFY(posts().isEmpty());
    QVERIFY(!read->isChecked());

    // The next read with something to read runs as usual.
    if (!columnShown)
        clickListBox("txc");
    selectCells({cell(1, "txc")});
    QTest::mouseClick(read, Qt::LeftButton);
    QVERIFY(read->isChecked());
    QTRY_COMPARE(postedMacs(), QStringList{mac(1)});
}

void TestParamsViewWidget::readOfSelectedNodesAsksTheirShownParameters()
{
    openStream(m_document);
    clickListBox("txc");
    clickListBox("sf");
    m_sim->server().clearRequestLog();
    // Node 2 keeps quiet until the test has seen its cells waiting.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(2), true);
    // Nodes 1 and 2 chosen by their name and address cells, no parameter cell among them.
    selectCells({proxy()->index(proxyRow(1), 0), proxy()->index(proxyRow(2), 2)});
    // No parameter cell is selected, so the selected nodes are asked for all the parameter columns
    // shown.
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    QVERIFY(child<QToolButton>("button_reload")->isChecked());
    QCOMPARE(cell(2, "txc").data().toString(), QStringLiteral("? 12"));
    QCOMPARE(cell(2, "sf").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray));
    // Node 3 is in view but not selected, so its value stays in the plain grey of one that was not
    // read.
    QCOMPARE(cell(3, "txc").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(2), false);
    QTRY_VERIFY_WITH_TIMEOUT(!child<QToolButton>("button_reload")->isChecked(), 10000);
    // Collects pairs of node and parameter, so it does not matter whether one request asks for
    // both parameters or two requests for one each. Repeats sent while node 2 was silent are
    // dropped.
    QStringList asked;
    for (const SimRequest &request : posts()) {
        const QJsonObject message = request.json().object()["message"].toObject();
        for (const QString &key : message["plist"].toObject().keys())
            asked << message["mac"].toString() + QLatin1Char(' ') + key;
    }
    asked.removeDuplicates();
    asked.sort();
    // Two nodes times two shown parameters make four pairs.
    QCOMPARE(asked, (QStringList{mac(1) + " sf", mac(1) + " txc", mac(2) + " sf", mac(2) + " txc"}));
    QCOMPARE(cell(2, "txc").data(), QVariant(12.0));
}

void TestParamsViewWidget::nodesKeepOneOrderWhateverTheirArrival()
{
    // The same project twice, its nodes arriving in opposite orders.
    QStringList macs;
    for (int number = 1; number <= NodeCount; ++number)
        macs.append(mac(number));
    QList<QStringList> shown;
    for (bool reversed : {false, true}) {
        auto document = std::make_unique<Document>();
        for (int i = 0; i < NodeCount; ++i) {
            // Runs from 1 to 10 in the first pass and from 10 down to 1 in the second.
            const int number = reversed ? NodeCount - i : i + 1;
            document->getNodesModel()->insertNode(
                NodeItemFactory::node(QStringLiteral("node-%1").arg(number), mac(number)), false);
        }
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
        QStringList rows;
        for (int row = 0; row < proxy()->rowCount(); ++row)
            rows.append(proxy()->index(row, 0).data().toString());
        shown.append(rows);
        // The document ends with this pass of the loop, so it must not stay current.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
    QCOMPARE(shown.at(0), macs);
    QCOMPARE(shown.at(1), macs);

    // A column the user sorts holds over the next project.
    table()->sortByColumn(0, Qt::DescendingOrder);
    DocumentsManager::Instance()->setCurrentDocument(m_document);
    // The descending order chosen on the empty table is still in force when a project arrives, so
    // node 10 comes first.
    QCOMPARE(proxy()->index(0, 0).data().toString(), mac(NodeCount));
}

void TestParamsViewWidget::valuesReceivedWithoutAReadAreMarked()
{
    clickListBox("txc");
    DataNode *node = m_document->getNodesModel()->findNodeByMac(mac(2));
    // Hands the value over the way an answer arrives, without the dock having asked. It has to
    // replace 12 and lose the grey.
    m_document->getNodesModel()->onLoaderHandleByNode(node, "txc", QJsonValue(42), false);
    QCOMPARE(cell(2, "txc").data(), QVariant(42.0));
    QVERIFY(!cell(2, "txc").data(Qt::ForegroundRole).isValid());
    // An answer for a parameter shown later is remembered.
    m_document->getNodesModel()->onLoaderHandleByNode(node, "sf", QJsonValue(QJsonObject{{"sfd", 500}}), false);
    // The column did not exist when its answer came, so the mark must have been kept by key and
    // not by cell.
    clickListBox("sf");
    QVERIFY(!cell(2, "sf").data(Qt::ForegroundRole).isValid());
    QCOMPARE(cell(1, "sf").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
}

void TestParamsViewWidget::refreshGreysEveryValue()
{
    clickListBox("txc");
    clickListBox("sf");
    DataNode *node = m_document->getNodesModel()->findNodeByMac(mac(2));
    m_document->getNodesModel()->onLoaderHandleByNode(node, "txc", QJsonValue(42), false);
    // Hides the column in the view only, leaving the parameter ticked; the refresh has to bring it
    // back.
    table()->setColumnHidden(columnOf("sf"), true);
    // After this the ticked nodes are 1, 3 and 5. A refresh returns to the associated 1, 2 and 3,
    // which is also three, so the count alone would prove nothing and node 5 is checked by itself.
    clickNodeBox(2);
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    clickNodeBox(5);
    m_sim->server().clearRequestLog();

    QTest::keyClick(table(), Qt::Key_F5);
    QTRY_COMPARE(cell(2, "txc").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    // The refresh takes away the mark of a received value but not the value.
    QCOMPARE(cell(2, "txc").data(), QVariant(42.0));
    QVERIFY(!table()->isColumnHidden(columnOf("sf")));
    QCOMPARE(m_dock->nodeModel()->checkedCount(), 3);
    QCOMPARE(proxy()->index(proxyRow(5), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The filter was off before the refresh and stays off.
    QCOMPARE(visibleMacs().size(), NodeCount);
    QCOMPARE(child<QCheckBox>("checkbox_filter")->text(), QStringLiteral("Show checked nodes only (3/10 items)"));
    QTest::qWait(50);
    // The refresh works from the project in memory and sends nothing; the short wait lets a stray
    // request show up.
    QVERIFY(m_sim->server().requestLog().isEmpty());
}

// --- columns -------------------------------------------------------------------------------------

void TestParamsViewWidget::listBoxesShowAndHideColumns()
{
    clickListBox("txc");
    clickListBox("fw_str");
    // Columns follow the order of ticking, not the order of the list.
    QCOMPARE(m_dock->nodeModel()->getColumnKeys(), (QStringList{"txc", "fw_str"}));
    // The number in brackets belongs to the parameter, which the dialogs list as "1. Radio channel
    // (txc)". It is not the column's position, which is 4 here.
    QCOMPARE(proxy()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("txc (1)"));
    clickListBox("txc");
    QCOMPARE(m_dock->nodeModel()->getColumnKeys(), QStringList{"fw_str"});

    // With several list rows selected, one box carries them all.
    QItemSelection rows;
    // At this point fw_str is ticked and the other two are not. Ticking sf has to tick txc and
    // leave fw_str ticked, so the rows take the clicked box's new state instead of each being
    // turned over.
    for (int row = 0; row < list()->rowCount(); ++row) {
        const QString key = list()->item(row, 0)->data(Qt::UserRole).toString();
        if (key == "txc" || key == "sf" || key == "fw_str")
            rows.select(list()->model()->index(row, 0), list()->model()->index(row, 2));
    }
    list()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    clickListBox("sf");
    QStringList keys = m_dock->nodeModel()->getColumnKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"fw_str", "sf", "txc"}));
    // A box outside the selection is a selection of its own.
    clickListBox("txc");
    // The click on txc falls outside the rows selected before or replaces that selection, and
    // takes away this one column only.
    keys = m_dock->nodeModel()->getColumnKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"fw_str", "sf"}));
}

void TestParamsViewWidget::hidingOneColumnLeavesTheOtherSelectedParameters()
{
    clickListBox("txc");
    clickListBox("sf");
    // Cells of both columns select both list rows.
    selectCells({cell(1, "txc"), cell(1, "sf")});
    // Makes sure that both parameters are selected; otherwise the menu could not show that it
    // leaves one of them alone.
    QCOMPARE(list()->selectionModel()->selectedRows().size(), 2);
    // Opened 5 pixels into the txc header. The entry there acts on the column under the pointer,
    // not on the selection.
    const QList<MenuEntry> menu =
        runContextMenu(table()->horizontalHeader()->viewport(),
                       QPoint(table()->horizontalHeader()->sectionViewportPosition(columnOf("txc")) + 5, 5),
                       "&Hide column");
    QCOMPARE(entryTexts(menu), QStringList{"&Hide column"});
    QCOMPARE(m_dock->nodeModel()->getColumnKeys(), QStringList{"sf"});
}

void TestParamsViewWidget::headerMenuHidesParameterColumnsOnly_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("enabled");
    // Columns 0 to 3 are the fixed ones, which cannot be hidden; with one parameter ticked its
    // column is number 4.
    for (int column = 0; column < 4; ++column)
        QTest::newRow(qPrintable(QStringLiteral("column %1").arg(column))) << column << false;
    QTest::newRow("txc") << 4 << true;
}

void TestParamsViewWidget::headerMenuHidesParameterColumnsOnly()
{
    QFETCH(int, column);
    QFETCH(bool, enabled);
    clickListBox("txc");
    QHeaderView *header = table()->horizontalHeader();
    // A disabled entry cannot be clicked: the menu is only read then.
    const QList<MenuEntry> menu = runContextMenu(header->viewport(), QPoint(header->sectionViewportPosition(column) + 5, 5),
                                                 enabled ? "&Hide column" : "");
    QCOMPARE(enabledEntries(menu), enabled ? QStringList{"&Hide column"} : QStringList());
    QCOMPARE(m_dock->nodeModel()->getColumnKeys(), enabled ? QStringList() : QStringList{"txc"});
}

void TestParamsViewWidget::nodeTableMenu_data()
{
    QTest::addColumn<QString>("selection"); // "none", "fixed", "parameter", "hidden"
    QTest::addColumn<QStringList>("enabled");
    // The entries that work without a selection. A hidden row counts as no selection, so its case
    // expects the same list.
    const QStringList always{"&Filter", "&Read parameters", "Close all sub windows", "Copy to Clipboard",
                             "Export All as CSV", "&Refresh"};
    QTest::newRow("nothing selected") << "none" << always;
    QTest::newRow("a name") << "fixed"
                            << QStringList{"&Filter", "&Read parameters", "Open the nodes' parameters",
                                           "Close all sub windows", "Copy to Clipboard", "Export All as CSV",
                                           "&Refresh"};
    QTest::newRow("a parameter") << "parameter"
                                 << QStringList{"&Filter", "&Hide columns", "&Read parameters",
                                                "Open the nodes' parameters", "Close all sub windows",
                                                "Copy to Clipboard", "Export All as CSV", "&Refresh"};
    QTest::newRow("a hidden row only") << "hidden" << always;
}

// The whole menu is compared in all cases, so an entry that cannot be used is greyed out and not
// left out.
void TestParamsViewWidget::nodeTableMenu()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, enabled);
    clickListBox("txc");
    if (selection == "fixed")
        selectCells({proxy()->index(proxyRow(1), 2)});
    else if (selection == "parameter")
        selectCells({cell(1, "txc")});
    else if (selection == "hidden")
        selectCells({cell(5, "txc")});
    else
        table()->clearSelection();
    const QList<MenuEntry> menu = runContextMenu(table()->viewport(), QPoint(5, 5));
    QCOMPARE(entryTexts(menu), (QStringList{"&Filter", "&Hide columns", "&Read parameters", "Open the nodes' parameters",
                                            "Close all sub windows", "Copy to Clipboard", "Export All as CSV",
                                            "&Refresh"}));
    // The raw entries include separators, shown as "-", which entryTexts() does not list.
    QCOMPARE(menu.at(1).text, QStringLiteral("-"));
    QCOMPARE(enabledEntries(menu), enabled);

    if (selection == "parameter") {
        // The first menu was only read, so it is opened again with an entry to pick.
        runContextMenu(table()->viewport(), QPoint(5, 5), "&Hide columns");
        QCOMPARE(m_dock->nodeModel()->getColumnKeys(), QStringList());
    }
    const QList<MenuEntry> listMenu = runContextMenu(list()->viewport(), QPoint(5, 5));
    QCOMPARE(entryTexts(listMenu), (QStringList{"Copy to Clipboard", "Export All as CSV"}));
}

void TestParamsViewWidget::dialogsShareTheColumns()
{
    clickListBox("txc");
    // The key makes that parameter the current item of the dialog's tree; the second dialog gets
    // an empty one and so no such choice.
    m_dock->showNodeParameters({m_document->getNodesModel()->findNodeByMac(mac(1))}, "sf");
    m_dock->showNodeParameters({m_document->getNodesModel()->findNodeByMac(mac(2))}, QString());
    QCOMPARE(dialogs().size(), 2);
    NodeParamsDialog *first = dialogs().at(0);
    NodeParamsDialog *second = dialogs().at(1);
    QSignalSpy heard(m_dock.data(), &ParamsViewWidget::ColumnVisible);

    // "Set checked" in the first dialog: the dock shows the column and the second dialog follows.
    auto *tree = first->findChild<QTreeWidget *>("tree");
    auto *secondTree = second->findChild<QTreeWidget *>("tree");
    QVERIFY(tree && secondTree);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("20. Superframe metrics (sf)"));
    // Acts on the current item, which the comparison before has shown to be sf.
    runContextMenu(tree->viewport(), tree->visualItemRect(tree->currentItem()).center(), "Set &checked");
    QCOMPARE(m_dock->nodeModel()->getColumnKeys(), (QStringList{"txc", "sf"}));
    QVERIFY(!heard.isEmpty());
    QTreeWidgetItem *sf = nullptr;
    // The trees show a text made of number, name and key, so the item is found by the key in
    // brackets at its end.
    for (int i = 0; i < secondTree->topLevelItemCount(); ++i) {
        if (secondTree->topLevelItem(i)->text(0).endsWith("(sf)"))
            sf = secondTree->topLevelItem(i);
    }
    QVERIFY(sf);
    // The second dialog shows its checked parameters only: sf has come into view.
    QVERIFY(!sf->isHidden());
    // A key the schema lacks changes nothing.
    m_dock->onColumnVisible(first, "no_such_parameter", true);
    QCOMPARE(m_dock->nodeModel()->getColumnKeys(), (QStringList{"txc", "sf"}));
}

// --- selection -----------------------------------------------------------------------------------

void TestParamsViewWidget::selectionFollowsBothWays()
{
    clickListBox("txc");
    clickListBox("sf");
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    NodesModel *nodes = m_document->getNodesModel();
    // Created before the selection is made, so the check below shows that the project announced
    // it.
    QSignalSpy events(nodes, &NodesModel::NotifyNodeEvent);

    // Three cells of three nodes, one of them in a fixed column. The project's selection starts
    // with node 5, the first cell given, not with the lowest node.
    selectCells({cell(5, "txc"), cell(2, "txc"), proxy()->index(proxyRow(7), 1)});
    QCOMPARE(nodes->getSelectedNodes().size(), 3);
    QCOMPARE(nodes->getSelectedNodes().first()->getMac(), mac(5));
    QVERIFY(!events.isEmpty());
    // The dock did not take its own selection back as whole rows.
    QCOMPARE(table()->selectionModel()->selectedIndexes().size(), 3);
    QStringList listRows;
    for (const QModelIndex &row : list()->selectionModel()->selectedRows())
        listRows.append(list()->item(row.row(), 1)->text());
    // Two selected cells lie in the txc column and one in a fixed column, so the list marks txc
    // once and leaves sf alone.
    QCOMPARE(listRows, QStringList{"txc"});

    // The project's selection selects whole rows and brings the first into view.
    table()->scrollToTop();
    // Node 10 is named first and is the one that has to scroll into view; the table is moved to
    // the top before, so it cannot be there by chance of an earlier scroll.
    nodes->setSelectedNodes(nullptr, {nodes->findNodeByMac(mac(10)), nodes->findNodeByMac(mac(4))});
    QCOMPARE(table()->selectionModel()->selectedRows().size(), 2);
    QVERIFY(table()->selectionModel()->isRowSelected(proxyRow(10), QModelIndex()));
    QVERIFY(table()->selectionModel()->isRowSelected(proxyRow(4), QModelIndex()));
    QVERIFY(table()->viewport()->rect().intersects(table()->visualRect(proxy()->index(proxyRow(10), 0))));
    // A selection the dock takes from the project does not go back to it.
    QCOMPARE(nodes->getSelectedNodes().first()->getMac(), mac(10));
}

// --- dialogs -------------------------------------------------------------------------------------

void TestParamsViewWidget::doubleClickOpensOrRaisesADialog()
{
    clickListBox("txc");
    // The single click before the double one selects the cell, as happens with a real mouse. The
    // cell has to be in view for the point to hit it.
    auto doubleClick = [this](const QModelIndex &index) {
        const QPoint at = table()->visualRect(index).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    doubleClick(cell(1, "txc"));
    QCOMPARE(dialogs().size(), 1);
    NodeParamsDialog *own = dialogs().first();
    QCOMPARE(own->getNodesMac(), mac(1));
    // The double click on a parameter cell opens the dialog at that parameter.
    QCOMPARE(own->findChild<QTreeWidget *>("tree")->currentItem()->text(0), QStringLiteral("1. Radio channel (txc)"));

    // A dialog over nodes 1 and 2 is not node 1's own.
    selectCells({proxy()->index(proxyRow(2), 2), proxy()->index(proxyRow(1), 2)});
    runContextMenu(table()->viewport(), QPoint(5, 5), "Open the nodes' parameters");
    QCOMPARE(dialogs().size(), 2);
    // The nodes were selected as 2, then 1, but the dialog lists them in address order.
    QCOMPARE(dialogs().at(1)->getNodesMac(), mac(1) + ", " + mac(2));

    // The dock is made active again so that the check below proves the dialog was raised and had
    // not simply stayed in front.
    QApplication::setActiveWindow(m_dock);
    // Another cell of node 1 than the first time: the dialog belongs to the node, so no third one
    // opens.
    doubleClick(proxy()->index(proxyRow(1), 2));
    QCOMPARE(dialogs().size(), 2);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(own));

    doubleClick(proxy()->index(proxyRow(3), 0));
    QCOMPARE(dialogs().size(), 3);
    QCOMPARE(dialogs().at(2)->getNodesMac(), mac(3));
    // Close children.
    QTest::mouseClick(child<QToolButton>("button_windows"), Qt::LeftButton);
    QTRY_COMPARE(m_dock->findChildren<NodeParamsDialog *>().size(), 0);
}

void TestParamsViewWidget::dialogsCascadeThenCentre()
{
    // Small enough for dialogs to reach the desktop's bottom after a few steps; low enough
    // that no dialog lies above the screen, where the test platform shifts windows.
    const QSize small = QSize(600, 400).expandedTo(m_dock->minimumSizeHint());
    // The dock's minimum size may be larger than 600 by 400, so the expected places are worked out
    // from its real size.
    m_dock->setGeometry(QRect(QPoint(0, 60), small));
    QTRY_COMPARE(m_dock->geometry(), QRect(QPoint(0, 60), small));
    const QRect desktop = QApplication::desktop()->geometry();
    DataNode *node = m_document->getNodesModel()->findNodeByMac(mac(4));
    QList<QRect> expected;
    QRect last;
    // Works out each place by the rule under test: the first dialog is centred on the dock, the
    // next ones lie 70 pixels further right and down, and one that would pass the desktop's right
    // or bottom edge is centred again. A 400 by 300 dialog on a 600 by 400 dock at (0, 60) starts
    // at (100, 110) and is followed by (170, 180).
    for (int i = 0; i < 5; ++i) {
        const QPoint corner = m_dock->mapToGlobal(QPoint(0, 0));
        const QSize dock = m_dock->size();
        // Unlike a double click, this call opens a further dialog for the same node each time.
        m_dock->showNodeParameters({node}, QString());
        const QSize size = dialogs().last()->size();
        QRect next = last.translated(70, 70);
        if (i == 0 || next.right() > desktop.right() || next.bottom() > desktop.bottom())
            next = QRect(corner + QPoint((dock.width() - size.width()) / 2, (dock.height() - size.height()) / 2), size);
        last = next;
        expected.append(next);
    }
    QList<QRect> placed;
    for (NodeParamsDialog *dialog : dialogs())
        placed.append(dialog->geometry());
    QCOMPARE(placed, expected);
    // At least one cascaded and one centred again.
    QVERIFY(expected.at(1) == expected.at(0).translated(70, 70));
    // The first place turning up again later in the list proves that five dialogs were enough to
    // reach the edge.
    QVERIFY(expected.contains(expected.first()) && expected.lastIndexOf(expected.first()) > 0);
}

void TestParamsViewWidget::documentAndSchemaChangesCloseDialogs()
{
    DataNode *node = m_document->getNodesModel()->findNodeByMac(mac(4));
    m_dock->showNodeParameters({node}, QString());
    m_dock->showNodeParameters({node}, QString());
    QCOMPARE(dialogs().size(), 2);
    ParamsConfigManager *schema = ParamsConfigManager::GetIstance();
    // Installing the schema that is already current still announces a change, and that is enough
    // to close the dialogs.
    schema->setCurrentConfig(schema->getCurrentConfig());
    // Closed dialogs are deleted later from the event loop, so the children are counted with a
    // retry.
    QTRY_COMPARE(m_dock->findChildren<NodeParamsDialog *>().size(), 0);

    m_dock->showNodeParameters({node}, QString());
    QCOMPARE(dialogs().size(), 1);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QTRY_COMPARE(m_dock->findChildren<NodeParamsDialog *>().size(), 0);
}

void TestParamsViewWidget::sortingAMixedColumn()
{
    clickListBox("txc");
    QTest::mouseClick(child<QToolButton>("button_filter"), Qt::LeftButton);
    // Done for three of the ten nodes, so the column holds cells of two kinds when it is sorted.
    for (int number : {2, 5, 7})
        m_dock->nodeModel()->appendElement(mac(number), "txc", 1);
    QHeaderView *header = table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(columnOf("txc")) + 10, 5));
    QStringList shown;
    for (int row = 0; row < proxy()->rowCount(); ++row)
        shown.append(proxy()->index(row, columnOf("txc")).data().toString());
    // The expected order is the shown texts sorted by the locale's comparison, so the check is
    // that the table sorts what a person reads. The direction is taken from the header, as one
    // click may give either.
    QStringList expected = shown;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(shown, expected);
    // The numbers belong to the positions, not to the nodes: after sorting they still run from 1
    // to 10.
    QCOMPARE(proxy()->headerData(0, Qt::Vertical), QVariant(1));
    QCOMPARE(proxy()->headerData(9, Qt::Vertical), QVariant(10));
}

void TestParamsViewWidget::rowNumbersCountTheShownRows()
{
    // Filtered, the associated nodes are left; sorted downwards, they come last in MAC order.
    auto *filter = child<QToolButton>("button_filter");
    if (!filter->isChecked())
        QTest::mouseClick(filter, Qt::LeftButton);
    table()->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(visibleMacs(), QStringList({mac(1), mac(2), mac(3)}));
    // In descending order nodes 3, 2 and 1 are the rows 8 to 10 of the model. With the rows before
    // them hidden they are numbered 1 to 3.
    QCOMPARE(shownRowNumbers(table()), QStringList({"1", "2", "3"}));

    // Unchecked, a row leaves the filtered table and the numbers close up.
    clickNodeBox(2);
    QCOMPARE(visibleMacs(), QStringList({mac(1), mac(3)}));
    QCOMPARE(shownRowNumbers(table()), QStringList({"1", "2"}));

    QTest::mouseClick(filter, Qt::LeftButton);
    QStringList all;
    for (int number = 1; number <= NodeCount; ++number)
        all.append(QString::number(number));
    // With the filter off the unticked node 2 is back, so all ten rows are numbered.
    QCOMPARE(shownRowNumbers(table()), all);
}

// --- settings ------------------------------------------------------------------------------------

void TestParamsViewWidget::settingsOfAFreshDock()
{
    // At least the first widths of old; wider where the texts need it (the next test).
    const QList<int> least{150, 70, 150, 150};
    for (int column = 0; column < least.size(); ++column)
        QVERIFY2(table()->columnWidth(column) >= least.at(column), qPrintable(QString::number(column)));
    auto *splitter = child<Splitter>("splitter");
    const QList<int> sizes = splitter->sizes();
    QCOMPARE(sizes.size(), 2);
    // The table gets three times the width of the list. Whole pixels make the ratio inexact, as in
    // 745 to 248, where the difference is 1; up to 3 is accepted.
    QVERIFY2(qAbs(sizes.at(0) - 3 * sizes.at(1)) <= 3, qPrintable(QStringLiteral("%1 : %2").arg(sizes.at(0)).arg(sizes.at(1))));
    QCOMPARE(splitter->handleWidth(), Splitter::HandleWidth);
    QCOMPARE(child<QLabel>("label_source")->text(),
             QStringLiteral("Version: %1").arg(ParamsConfigManager::GetIstance()->getCurrentConfig().getVersion()));
    // The list in schema order, every box unchecked.
    const QVariantList body = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
    QCOMPARE(list()->rowCount(), body.size());
    // Column 1 of the list holds the key and column 2 the readable name; column 0 carries the box.
    QCOMPARE(list()->item(0, 1)->text(), body.first().toMap().value("jname").toString());
    QCOMPARE(list()->item(0, 2)->text(), body.first().toMap().value("name").toString());
    QCOMPARE(list()->item(0, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(list()->item(list()->rowCount() - 1, 1)->text(), body.last().toMap().value("jname").toString());

    // The dock writes its settings when it is destroyed, so they can be examined only after this.
    delete m_dock;
    QSettings settings;
    settings.beginGroup(ParamsViewWidget::SettingsGroup);
    QCOMPARE(settings.childKeys().size(), 7);
    for (const char *key : {"geometry", "splitter_geometry", "splitter_state", "node_header_geometry",
                            "node_header_state", "params_header_geometry", "params_header_state"})
        QVERIFY2(!settings.value(key).toByteArray().isEmpty(), key);
    // No column was chosen: the choice stays unwritten, and another copy's would stand.
    QVERIFY(!settings.contains("node_header_fields"));
}

// A fresh dock shows every fixed column's header whole and a full 16-digit MAC, in bold as a
// changed node's is, and opens at its first row.
void TestParamsViewWidget::freshDockShowsWholeMacsAndHeaders()
{
    // The project before was left scrolled down to its last selected node.
    m_dock->resize(1000, 200);
    m_document->getNodesModel()->setSelectedNodes(nullptr, {m_document->getNodesModel()->findNodeByMac(mac(3))});
    QTRY_VERIFY(table()->verticalScrollBar()->value() > 0);
    QJsonArray nodes;
    QJsonArray anchors;
    // longMac(1) is "70B3D5FFFE0AD0D1": twelve fixed digits and four from 0xD0D0 + 1 in base 16,
    // put into capitals because the letters affect the width.
    const auto longMac = [](int number) {
        return QStringLiteral("70B3D5FFFE0A%1").arg(0xD0D0 + number, 4, 16).toUpper();
    };
    // Each node gets an anchor, so all thirty are associated and none is hidden by the filter.
    for (int number = 1; number <= 30; ++number) {
        nodes.append(QJsonObject{{"mac", longMac(number)}});
        anchors.append(QJsonObject{{"name", QStringLiteral("Anchor %1").arg(number)},
                                   {"area", "Hall"},
                                   {"mac", longMac(number)}});
    }
    std::unique_ptr<Document> document =
        DocumentBuilder::build(QString::fromUtf8(QJsonDocument(QJsonObject{{"nodes", nodes}, {"anchors", anchors}})
                                                     .toJson(QJsonDocument::Compact)));
    // Changed since the last save: shown in bold, at the bottom of the table.
    DocumentBuilder::node(document.get(), longMac(30))->setChangedFlags(IProperties::UpdatedFlag);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    QCOMPARE(proxy()->rowCount(), 30);

    // Every header shows whole; fitted to its header and to the rows shown (the bold one among
    // them), neither the MAC nor the type column gets wider than it is. Names are the user's.
    QHeaderView *header = table()->horizontalHeader();
    for (int column = 0; column < NodeParamsModel::FixedColumns; ++column)
        QVERIFY2(header->sectionSizeHint(column) <= table()->columnWidth(column),
                 qPrintable(proxy()->headerData(column, Qt::Horizontal).toString()));
    for (int column = 0; column < 2; ++column) {
        const int width = table()->columnWidth(column);
        // Measured once at the top and once at the bottom, where the bold node 30 is.
        for (const bool bottom : {false, true}) {
            if (bottom)
                table()->scrollToBottom();
            // This really changes the column, so the width is set back after the check and the
            // next pass starts from the dock's own choice.
            table()->resizeColumnToContents(column);
            QVERIFY2(table()->columnWidth(column) <= width,
                     qPrintable(QStringLiteral("%1 needs %2, has %3")
                                    .arg(proxy()->headerData(column, Qt::Horizontal).toString())
                                    .arg(table()->columnWidth(column))
                                    .arg(width)));
            table()->setColumnWidth(column, width);
        }
        table()->scrollToTop();
    }
    QCOMPARE(table()->verticalScrollBar()->value(), 0);
    QCOMPARE(table()->rowAt(0), 0);
    // The document is deleted when the test returns, so the manager has to let go of it here.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestParamsViewWidget::settingsBringTheColumnsBack()
{
    // Kept for comparison: the column nobody touched must come back as it was, along with the one
    // set to 111.
    const int macWidth = table()->columnWidth(0);
    clickListBox("sf");
    clickListBox("txc");
    table()->setColumnWidth(1, 111);
    delete m_dock;

    m_dock = new ParamsViewWidget();
    showDock(m_dock);
    // The keys return in the order they were ticked, sf before txc, which is not the order of the
    // schema.
    QCOMPARE(m_dock->nodeModel()->getColumnKeys(), (QStringList{"sf", "txc"}));
    QCOMPARE(table()->columnWidth(1), 111);
    QCOMPARE(table()->columnWidth(0), macWidth);
    for (int row = 0; row < list()->rowCount(); ++row) {
        const QString key = list()->item(row, 0)->data(Qt::UserRole).toString();
        QCOMPARE(list()->item(row, 0)->checkState(), key == "sf" || key == "txc" ? Qt::Checked : Qt::Unchecked);
    }
    // The table stays empty until a project becomes current.
    QCOMPARE(proxy()->rowCount(), 0);
    QVERIFY(!child<QToolButton>("button_reload")->isEnabled());
}

void TestParamsViewWidget::brokenSettingsAreIgnored_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("unknown parameter") << "node_header_fields" << QVariant(QStringList{"no_such", "txc"});
    // The length is given because the bytes contain a zero, at which a plain string would end: 3
    // bytes and the 7 letters of "garbage" make 10.
    QTest::newRow("fields as bytes") << "node_header_fields" << QVariant(QByteArray("\x01\xff\x00garbage", 10));
    const QByteArray garbage("\x00\x00\x00\xff\xff\xff\x01\x02\x03garbage", 16);
    for (const char *key : {"geometry", "splitter_geometry", "splitter_state", "node_header_geometry",
                            "node_header_state", "params_header_geometry", "params_header_state"})
        QTest::newRow(key) << key << QVariant(garbage);
    // An invalid value tells the test to make the header state itself, since a real one can only
    // come from a live header.
    QTest::newRow("state of other columns") << "node_header_state" << QVariant();
}

void TestParamsViewWidget::brokenSettingsAreIgnored()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QByteArray sixColumns;
    if (!value.isValid()) {
        // A header state saved with two parameter columns, of which the schema knows one.
        clickListBox("txc");
        clickListBox("sf");
        // Four fixed and two parameter columns make the six. The new dock will know only txc of
        // the two stored keys, so this state describes one column more than there is.
        sixColumns = table()->horizontalHeader()->saveState();
        value = sixColumns;
    }
    // The dock has to go first: it writes its settings when destroyed and would overwrite the
    // broken value.
    delete m_dock;
    QSettings settings;
    settings.beginGroup(ParamsViewWidget::SettingsGroup);
    settings.setValue(key, value);
    if (!sixColumns.isEmpty())
        settings.setValue("node_header_fields", QStringList{"txc", "gone"});
    settings.endGroup();

    m_dock = new ParamsViewWidget();
    showDock(m_dock);
    // The project is still current from init(), and the new dock has not heard of it. Going
    // through null makes it a change that the dock is told about.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    DocumentsManager::Instance()->setCurrentDocument(m_document);
    QCOMPARE(proxy()->rowCount(), NodeCount);
    const QStringList keys = m_dock->nodeModel()->getColumnKeys();
    QVERIFY(!keys.contains("no_such") && !keys.contains("gone"));
    // txc comes back in two rows: the key list with an unknown name in it, where the known one is
    // kept, and the state of six columns. In the others no usable list of keys was stored.
    QCOMPARE(keys.contains("txc"), (key == "node_header_fields" && value.type() == QVariant::StringList)
                                       || !sixColumns.isEmpty());
    // Whatever was broken, the filter still works and leaves the three associated nodes in view.
    QCOMPARE(visibleMacs().size(), 3);
}

// --- loaders -------------------------------------------------------------------------------------

void TestParamsViewWidget::stoppedLoaderFinishingLateLeavesReadOn()
{
    openStream(m_document);
    clickListBox("txc");
    // Node 1 never answers: the first read keeps asking until it is stopped.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(1), true);
    selectCells({cell(1, "txc")});
    auto *read = child<QToolButton>("button_reload");
    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_VERIFY(child<QProgressBar>("progress_bar")->isVisible());
    QList<ParamsLoader *> loaders = m_dock->findChildren<ParamsLoader *>();
    QCOMPARE(loaders.size(), 1);
    // Turns null when the loader is deleted, so the test can tell the end of the first read from
    // that of the second.
    QPointer<ParamsLoader> first = loaders.first();

    // Off and on again before the first loader has ended: its late finish must not end the
    // second read.
    QTest::mouseClick(read, Qt::LeftButton);
    QTest::mouseClick(read, Qt::LeftButton);
    QVERIFY(read->isChecked());
    QTRY_VERIFY(!first);
    // Checked after the first loader is gone, the moment at which its end could have switched the
    // new read off.
    QVERIFY(read->isChecked());
    QTRY_VERIFY(child<QProgressBar>("progress_bar")->isVisible());
    // The bar belongs to the second read, which again asks for a single cell.
    QCOMPARE(child<QProgressBar>("progress_bar")->maximum(), 1);
    QCOMPARE(m_dock->findChildren<ParamsLoader *>().size(), 1);

    // Refresh stops the read without waiting; its end switches Read off.
    QTest::mouseClick(child<QToolButton>("button_refresh"), Qt::LeftButton);
    // The bar goes with the click, while the button is released only when the stopped loader has
    // ended, hence the retry on the next line.
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());
    QTRY_VERIFY(!read->isChecked());
    QTRY_COMPARE(m_dock->findChildren<ParamsLoader *>().size(), 0);
}

void TestParamsViewWidget::documentChangeDuringARead()
{
    openStream(m_document);
    clickListBox("txc");
    // Node 2 may answer but node 1 does not, so the read is still going when the project changes.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac(1), true);
    selectCells({cell(1, "txc"), cell(2, "txc")});
    QTest::mouseClick(child<QToolButton>("button_reload"), Qt::LeftButton);
    QTRY_VERIFY(!posts().isEmpty());
    // value(0) gives null when there is no loader, so the check after it fails cleanly where
    // first() would not.
    QPointer<ParamsLoader> loader = m_dock->findChildren<ParamsLoader *>().value(0);
    QVERIFY(loader);

    std::unique_ptr<Document> next(download());
    QVERIFY(next);
    DocumentsManager::Instance()->setCurrentDocument(next.get());
    // The loader has ended before the previous project can go.
    QVERIFY(!loader || loader->isFinished());
    delete m_document;
    // Hands the new project over to m_document, so cleanup() deletes it after the dock has gone.
    m_document = next.release();
    QVERIFY(!child<QToolButton>("button_reload")->isChecked());
    QVERIFY(!child<QProgressBar>("progress_bar")->isVisible());
    // The txc column stays for the new project, but its cells start unread: no waiting mark of the
    // stopped read is carried over.
    QCOMPARE(m_dock->nodeModel()->getState(m_dock->nodeModel()->index(0, columnOf("txc"))), 0);
    QTRY_VERIFY(!loader);
    // Leaves time for late answers to the old read, which must not disturb the new project's rows.
    QTest::qWait(200);
    QCOMPARE(proxy()->rowCount(), NodeCount);
}

MORVANDE_TEST_MAIN(TestParamsViewWidget)
#include "tst_paramsviewwidget.moc"
