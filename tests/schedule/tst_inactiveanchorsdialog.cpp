/*
 * Checks the dialog that lists the anchors still lacking a schedule, against projects built from
 * JSON and a simulated server. A test makes a document, sets it as the current one and only then
 * creates the dialog, because the dialog takes its project when it is constructed. The tests then
 * follow the traffic both ways: selection between table and project, reports that take rows off,
 * and requests that go either to the parent dock or as posts to the server. They also check that
 * the dialog closes on a reload and reopens with its saved layout. One check needs real window
 * frames and runs in a child process on a virtual screen.
 */
#include "common/windowgeometry.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "schedule/inactiveanchorsdialog.h"
#include "schedule/inactiveanchorsmodel.h"
#include "simserver/simnodes.h"
#include "support/contextmenu.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/screenchecks.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {
// Path of the posts that carry messages to nodes; the tests use it to pick those posts out of the
// server's request log.
const QString kQueue = QStringLiteral("api/win_message_que/create.json/");

// A stand-in for the schedule dock: the dialog's parent, counting its requests to ask again.
class Dock : public QWidget
{
    Q_OBJECT
public:
    // Goes up by one for each request that reaches the dock. The tests also check that it stays 0
    // where the dock must not be asked.
    int requests = 0;

public slots:
    void on_button_request_clicked() { ++requests; }
};

// The anchors of the hall and the annex in the dialog's tests. Each anchor "A<n>" is on the
// node "00AB00000000000<n>".
QString macOf(int n)
{
    // The number is written in decimal and padded to twelve digits: macOf(12) gives
    // "00AB000000000012". Different numbers therefore give different nodes.
    return QStringLiteral("00AB%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Builds a project from the two JSON arrays and hands it to the caller, who must keep it alive as
// long as a dialog shows it. The version decides which parameter counts as the schedule:
// "tdoa_schedule" for 2, "tdoa_schd" for 1.
std::unique_ptr<Document> makeProject(const QJsonArray &anchors, const QJsonArray &nodes, int tdoaVersion = 2)
{
    auto document = DocumentBuilder::build(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"anchors", anchors}, {"nodes", nodes}}).toJson(QJsonDocument::Compact)));
    document->getTDOAModel()->setTDOAVersion(tdoaVersion);
    return document;
}

// Anchors A1..An in the hall, each on its own node heard a minute ago (or as long ago as given).
std::unique_ptr<Document> makeAnchors(int count, int tdoaVersion = 2, int heardSecondsAgo = 60)
{
    QJsonArray anchors;
    QJsonArray nodes;
    for (int n = 1; n <= count; ++n) {
        // The names have two digits, so n = 5 gives "A05", and sorting them as text follows the
        // numbers up to 99.
        anchors.append(QJsonObject{{"name", QStringLiteral("A%1").arg(n, 2, 10, QLatin1Char('0'))},
                                   {"area", "Hall"},
                                   {"mac", macOf(n)}});
        // The nodes get no parameters and so no schedule, which is why each of these anchors is
        // listed.
        nodes.append(QJsonObject{{"mac", macOf(n)}, {"heard", heardSecondsAgo}});
    }
    return makeProject(anchors, nodes, tdoaVersion);
}

QTableView *tableOf(const InactiveAnchorsDialog *dialog)
{
    return child<QTableView>(dialog, "table");
}

// The names of the listed anchors, sorted.
QStringList listedNames(const InactiveAnchorsDialog *dialog)
{
    QStringList names;
    const InactiveAnchorsModel *model = dialog->getModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, InactiveAnchorsModel::ColumnName).data().toString());
    // Sorted so that tests compare which anchors are listed, whatever order the rows are in.
    names.sort();
    return names;
}

// The table row showing the anchor of that name.
int rowOf(const InactiveAnchorsDialog *dialog, const QString &name)
{
    // Uses the table's own model and not getModel(), so that the row number fits what the table
    // shows and can be passed to visualRect(). Gives -1 if the anchor is not listed.
    QAbstractItemModel *model = tableOf(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

// Keeps the order of the given list, unlike tableSelection(), because the order of the project's
// selection is part of what the tests check.
QStringList selectedNames(const QList<Anchor *> &anchors)
{
    QStringList names;
    for (const Anchor *anchor : anchors)
        names.append(anchor->getName());
    return names;
}

QStringList tableSelection(const InactiveAnchorsDialog *dialog)
{
    QStringList names;
    // selectedRows() returns the index in column 0 of each row that is selected in full, so data()
    // is the anchor's name.
    for (const QModelIndex &index : tableOf(dialog)->selectionModel()->selectedRows())
        names.append(index.data().toString());
    names.sort();
    return names;
}

// Clicks the name cell of a row. Without a modifier the click replaces the selection; with Ctrl it
// adds the row. The row has to be scrolled into view, since the click goes to its place in the
// viewport.
void clickRow(InactiveAnchorsDialog *dialog, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTableView *table = tableOf(dialog);
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
}
} // namespace

// Run in a child process on a virtual screen where a window manager frames the windows.
class FramedChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture. Twenty anchors of the demo's size that have not
    // reported, over a window as large as the screen: the dialog opens on the screen, its last
    // column whole, and the screen is saved as a picture.
    void lastColumnWholeOnASmallScreen()
    {
        const QDir folder(screenCheckArguments().value(0));
        // A saved layout would be restored and hide what is checked here: the size the dialog
        // gives itself from its contents.
        QSettings().remove(QStringLiteral("InactiveAnchorsDialog"));
        // Ten minutes of silence put "Unresponsive" in the last column, the text that has to fit.
        const auto document = makeAnchors(20, 2, 600);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        // Locals are destroyed in reverse order: first the dock with its child dialog, then this,
        // then the document. So the dialog is gone before the project it shows, also when a check
        // fails and the test returns early.
        CurrentDocumentReset reset;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        Dock dock;
        // Keeps 40 pixels at the top and 20 at the other sides. An available area of 1366 x 768
        // would give a dock of 1326 x 708 at (20, 40).
        dock.setGeometry(available.adjusted(20, 40, -20, -20));
        dock.show();
        // A window manager on a busy machine may take longer than the default to show a window.
        QVERIFY(QTest::qWaitForWindowExposed(&dock, 30000));
        // The dialog deletes itself when closed; QPointer turns null at that moment, which the
        // last check waits for.
        QPointer<InactiveAnchorsDialog> dialog = new InactiveAnchorsDialog(&dock);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, 30000));
        // The frame's top lies above the content's top only after the window manager has added a
        // title bar. Without this wait the next check could pass on a window that has no frame
        // yet.
        QTRY_VERIFY_WITH_TIMEOUT(framedGeometry(dialog).top() < dialog->geometry().top(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(available.contains(framedGeometry(dialog)), 30000);

        const QTableView *table = tableOf(dialog);
        const QHeaderView *header = table->horizontalHeader();
        const int last = InactiveAnchorsModel::ColumnStatus;
        QCOMPARE(table->model()->index(0, last).data().toString(), QStringLiteral("Unresponsive"));
        // QTableView narrows sizeHintForColumn() to protected, while the base class has it public,
        // hence the cast. The call is virtual and still gets the table's own answer.
        QVERIFY(header->sectionSize(last) >= static_cast<const QAbstractItemView *>(table)->sizeHintForColumn(last));
        // The right edge of the last column must lie inside the viewport, so it is seen whole
        // without scrolling.
        QVERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) <= table->viewport()->width());
        // Gives the windows time to finish painting before the picture is taken; window 0 below
        // stands for the whole screen.
        QTest::qWait(500);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        QVERIFY(screen.save(folder.filePath(QStringLiteral("unreplied_anchors.png"))));
        dialog->close();
        QTRY_VERIFY(!dialog);
    }
};

// Entry point of the child process, handed to the main macro at the end of the file. It runs the
// checks that need window frames and returns their result as the exit code.
int runFramedCheck(const QString &arguments)
{
    FramedChecks checks;
    return runScreenChecks(checks, arguments);
}

// The slots run in the order in which they are declared, each between init() and cleanup(), with
// initTestCase() once before them.
class TestInactiveAnchorsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsDescribeTheUnrepliedAnchors();
    void listedAnchors_data();
    void listedAnchors();
    void tableSelectionBecomesTheProjects();
    void projectSelectionSelectsRows();
    void requestSelectedItems_data();
    void requestSelectedItems();
    void requestAllGoesToTheDock();
    void changedReportsTakeRowsOff();
    void anchorReloadClosesItAndItReopensAsLeft();
    void withoutProjectItListsNothing();
    void lastColumnWholeOnASmallScreen();

private:
    // One simulated server serves the whole run. Its request log is shared, so init() has to empty
    // it before each test.
    SimFixture m_sim;
};

void TestInactiveAnchorsDialog::initTestCase()
{
    registerDocumentMetaTypes();
    // If the server does not start, QtTest runs none of the tests, since a failed initTestCase()
    // ends the run.
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
}

void TestInactiveAnchorsDialog::init()
{
    // The dialog saves its size and columns, so the layout left by one test would change the
    // widths found by the next.
    QSettings().remove(QStringLiteral("InactiveAnchorsDialog"));
    // Request counts below are exact, so posts from an earlier test must not be among them.
    m_sim.server().clearRequestLog();
}

// Runs after a failed test too, so no test begins with the current document of the one before.
void TestInactiveAnchorsDialog::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestInactiveAnchorsDialog::rowsDescribeTheUnrepliedAnchors()
{
    // Three anchors for three states: heard 10 seconds ago, which leaves the status empty; heard
    // 121 seconds ago, which makes it "Unresponsive"; and a node with no time at all, which is
    // "Unresponsive" with an empty Last Heard. The area "Nowhere" comes out as an empty cell.
    const auto document = makeProject(
        QJsonArray{QJsonObject{{"name", "Router"}, {"area", "Hall"}, {"mac", macOf(1)}},
                   QJsonObject{{"name", "Quiet"}, {"area", "Annex"}, {"mac", macOf(2)}},
                   QJsonObject{{"name", "Never"}, {"area", "Nowhere"}, {"mac", macOf(3)}}},
        QJsonArray{QJsonObject{{"mac", macOf(1)}, {"heard", 10}, {"params", QJsonObject{{"nwk_cfg", QJsonObject{{"router", true}}}}}},
                   QJsonObject{{"mac", macOf(2)}, {"heard", 121}}, QJsonObject{{"mac", macOf(3)}}});
    DocumentBuilder::anchor(document.get(), "Router")->setType("BRIDGE");
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    Dock dock;
    auto *dialog = new InactiveAnchorsDialog(&dock);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Unreplied anchors"));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));

    const InactiveAnchorsModel *model = dialog->getModel();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers.append(model->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{"Name", "MAC", "Type", "Area", "Router", "Last Heard", "Status"}));

    QHash<QString, QStringList> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        // Keyed by name, so the comparisons below do not depend on the order of the rows.
        rows.insert(cells.first(), cells);
    }
    const DataNode *router = DocumentBuilder::node(document.get(), macOf(1));
    const DataNode *quiet = DocumentBuilder::node(document.get(), macOf(2));
    // The display type and the Last Heard text are asked from the classes that make them, so the
    // test checks that the model passes them on and not how they are worded.
    QCOMPARE(rows.value("Router"), (QStringList{"Router", macOf(1), Anchor::GetDisplayType("BRIDGE"), "Hall", "Yes",
                                                router->getLastHeardString(), ""}));
    QCOMPARE(rows.value("Quiet"), (QStringList{"Quiet", macOf(2), "", "Annex", "", quiet->getLastHeardString(),
                                               "Unresponsive"}));
    QCOMPARE(rows.value("Never"), (QStringList{"Never", macOf(3), "", "", "", "", "Unresponsive"}));
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    // Besides its text, a cell gives its anchor under Qt::UserRole. The lookup by UID is passed
    // the name from column 0, which works because these projects give an anchor the same UID as
    // its name.
    QCOMPARE(IProperties::fromVariant(model->index(0, 3).data(Qt::UserRole)), model->getDocument()
                 ->getNodesModel()->findAnchorByUID(model->index(0, 0).data().toString()));
    delete dialog;
}

void TestInactiveAnchorsDialog::listedAnchors_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("listed");
    // "Told2" holds "tdoa_schedule", "Told1" holds "tdoa_schd".
    QTest::newRow("version 2") << 2 << QStringList{"Silent", "Told1"};
    // The parameter of the other version does not count as an answer, so changing the version
    // swaps the two "Told" anchors.
    QTest::newRow("version 1") << 1 << QStringList{"Silent", "Told2"};
}

void TestInactiveAnchorsDialog::listedAnchors()
{
    QFETCH(int, version);
    QFETCH(QStringList, listed);
    // An empty schedule is still a schedule: having the parameter takes the anchor off the list,
    // whatever it holds.
    const QJsonValue empty{QJsonArray()};
    // "Silent" has a mac but no entry among the nodes and is listed. "NoNode" has no mac and
    // "Gone" is deleted, so neither appears in either version.
    const auto document = makeProject(
        QJsonArray{QJsonObject{{"name", "Silent"}, {"area", "Hall"}, {"mac", macOf(1)}},
                   QJsonObject{{"name", "Told2"}, {"area", "Hall"}, {"mac", macOf(2)}},
                   QJsonObject{{"name", "Told1"}, {"area", "Hall"}, {"mac", macOf(3)}},
                   QJsonObject{{"name", "NoNode"}, {"area", "Hall"}},
                   QJsonObject{{"name", "Gone"}, {"area", "Hall"}, {"mac", macOf(4)}, {"deleted", true}}},
        QJsonArray{QJsonObject{{"mac", macOf(2)}, {"params", QJsonObject{{"tdoa_schedule", empty}}}},
                   QJsonObject{{"mac", macOf(3)}, {"params", QJsonObject{{"tdoa_schd", empty}}}}},
        version);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    Dock dock;
    // Declared after the dock and so destroyed before it. The dialog leaves its parent's list of
    // children when deleted, and the dock does not delete it a second time.
    const std::unique_ptr<InactiveAnchorsDialog> dialog(new InactiveAnchorsDialog(&dock));
    QCOMPARE(listedNames(dialog.get()), listed);
}

void TestInactiveAnchorsDialog::tableSelectionBecomesTheProjects()
{
    const auto document = makeAnchors(4);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    Dock dock;
    auto *dialog = new InactiveAnchorsDialog(&dock);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    NodesModel *nodes = document->getNodesModel();

    // A01, then A03 and A02 added: the current row is A02, the second of the three.
    clickRow(dialog, rowOf(dialog, "A01"));
    clickRow(dialog, rowOf(dialog, "A03"), Qt::ControlModifier);
    clickRow(dialog, rowOf(dialog, "A02"), Qt::ControlModifier);
    // The current anchor comes first in the project's selection, although A02 was clicked last and
    // stands between the other two in the table.
    QCOMPARE(selectedNames(nodes->getSelectedAnchors()), (QStringList{"A02", "A01", "A03"}));
    // The dialog does not answer its own change.
    QCOMPARE(tableSelection(dialog), (QStringList{"A01", "A02", "A03"}));

    // A click without Ctrl replaces the three rows, and the project's selection must shrink with
    // them.
    clickRow(dialog, rowOf(dialog, "A04"));
    QCOMPARE(selectedNames(nodes->getSelectedAnchors()), QStringList{"A04"});
    delete dialog;
}

void TestInactiveAnchorsDialog::projectSelectionSelectsRows()
{
    // Sixty rows do not fit in the table at once, so the scrolling to a selected row can be seen.
    const auto document = makeAnchors(60);
    NodesModel *nodes = document->getNodesModel();
    // Selected before the dialog exists: it has to take over the selection it finds, not just
    // later changes.
    nodes->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(document.get(), "A05")});
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    Dock dock;
    auto *dialog = new InactiveAnchorsDialog(&dock);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTableView *table = tableOf(dialog);
    QCOMPARE(tableSelection(dialog), QStringList{"A05"});

    // Selected on the plan: the rows follow, scrolled to the first of them.
    table->scrollToTop();
    // Fixes the rows: with names ascending, A03 is in row 2 and A58 in row 57, well out of sight
    // from the top.
    table->sortByColumn(0, Qt::AscendingOrder);
    nodes->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(document.get(), "A58"),
                                        DocumentBuilder::anchor(document.get(), "A03")});
    QCOMPARE(tableSelection(dialog), (QStringList{"A03", "A58"}));
    // "First" means first in the project's selection, which is A58, and not the topmost selected
    // row, A03.
    const QRect first = table->visualRect(table->model()->index(rowOf(dialog, "A58"), 0));
    QVERIFY(table->viewport()->rect().contains(first.center()));
    // The project's selection is not handed back.
    QCOMPARE(selectedNames(nodes->getSelectedAnchors()), (QStringList{"A58", "A03"}));

    // An empty selection in the project clears the rows as well.
    nodes->setSelectedAnchors(nullptr, {});
    QVERIFY(tableSelection(dialog).isEmpty());
    delete dialog;
}

void TestInactiveAnchorsDialog::requestSelectedItems_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("asked");
    // Three rows but two nodes: A01 and its copy share macOf(1), which must be asked once.
    QTest::newRow("two rows on one node") << 2 << QStringList{"A01", "Twin", "A02"} << QStringList{macOf(1), macOf(2)};
    // With nothing selected the menu entry sends nothing, even though the menu is opened over a
    // row.
    QTest::newRow("nothing selected") << 2 << QStringList{} << QStringList{};
    QTest::newRow("version 1") << 1 << QStringList{"A02"} << QStringList{macOf(2)};
}

// Selects rows, picks "Request selected items" from the context menu and reads the server's log to
// see which nodes were asked, for which parameters and how often.
void TestInactiveAnchorsDialog::requestSelectedItems()
{
    QFETCH(int, version);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, asked);
    const auto document = makeAnchors(3, version);
    m_sim.bindDocument(document.get());
    // A copy of A01 that carries its node: two anchors, one radio node.
    auto *twin = new Anchor(*DocumentBuilder::anchor(document.get(), "A01"));
    // The copy starts with the UID of A01; it needs one of its own to stand beside A01 in the same
    // project.
    twin->setUID("Twin");
    twin->setName("Twin");
    document->getNodesModel()->insertAnchor(twin, false);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    Dock dock;
    auto *dialog = new InactiveAnchorsDialog(&dock);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // A01 to A03 and the copy.
    QCOMPARE(listedNames(dialog).size(), 4);
    // The first click drops what was selected before and the later ones add to it. For an empty
    // list the loop does nothing and the selection stays empty.
    for (int i = 0; i < rows.size(); ++i)
        clickRow(dialog, rowOf(dialog, rows.at(i)), i == 0 ? Qt::NoModifier : Qt::ControlModifier);

    QTableView *table = tableOf(dialog);
    // Opened over row 0 in each case. That row must not be added to the selection, or the case
    // without selected rows would send a post.
    const QList<MenuEntry> entries = runContextMenu(
        table->viewport(), table->visualRect(table->model()->index(0, 0)).center(), "Request selected items");
    QCOMPARE(entryTexts(entries), (QStringList{"Request all items", "Request selected items"}));

    // What each post has to carry: the schedule parameter of the project's version and "al_bs",
    // both with null in place of a value.
    const QJsonObject fields{{version == 1 ? "tdoa_schd" : "tdoa_schedule", QJsonValue::Null},
                             {"al_bs", QJsonValue::Null}};
    QTRY_COMPARE(m_sim.server().requests("POST", kQueue).size(), asked.size());
    // The line above is satisfied as soon as the expected number is reached, at once if that is 0.
    // The extra wait gives a surplus post time to arrive, and the count is then checked again.
    QTest::qWait(100);
    const QList<SimRequest> posts = m_sim.server().requests("POST", kQueue);
    QCOMPARE(posts.size(), asked.size());
    QStringList macs;
    for (const SimRequest &post : posts) {
        const QJsonObject message = post.json().object().value("message").toObject();
        QCOMPARE(message.value("plist").toObject(), fields);
        macs.append(message.value("mac").toString());
    }
    // The order in which the nodes are asked is not part of the check.
    macs.sort();
    QCOMPARE(macs, asked);
    // Asking for selected rows goes straight to the nodes, past the dock.
    QCOMPARE(dock.requests, 0);
    delete dialog;
}

void TestInactiveAnchorsDialog::requestAllGoesToTheDock()
{
    const auto document = makeAnchors(2);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    Dock dock;
    auto *dialog = new InactiveAnchorsDialog(&dock);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    child<QPushButton>(dialog, "button_request")->click();
    QTableView *table = tableOf(dialog);
    runContextMenu(table->viewport(), table->visualRect(table->model()->index(0, 0)).center(), "Request all items");
    // One from the button and one from the menu entry: both ask the dock, and the dialog sends no
    // post itself.
    QCOMPARE(dock.requests, 2);
    QVERIFY(m_sim.server().requests("POST", kQueue).isEmpty());
    delete dialog;
}

void TestInactiveAnchorsDialog::changedReportsTakeRowsOff()
{
    const auto document = makeAnchors(3);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    Dock dock;
    auto *dialog = new InactiveAnchorsDialog(&dock);
    NodesModel *nodes = document->getNodesModel();
    const QJsonValue empty{QJsonArray()};

    // A02 holds the schedule already, but no report has said so: an unchanged repeat keeps
    // its row, and so does a changed report of another parameter.
    DataNode *second = DocumentBuilder::node(document.get(), macOf(2));
    second->getParameters()->insert("tdoa_schedule", QVariant::fromValue(empty));
    // The value equals the one the node holds, so this is no change and A02 stays listed.
    nodes->onLoaderHandleByNode(second, "tdoa_schedule", empty, false);
    nodes->onLoaderHandleByNode(DocumentBuilder::node(document.get(), macOf(1)), "al_bs", empty, false);
    QCOMPARE(listedNames(dialog), (QStringList{"A01", "A02", "A03"}));

    nodes->onLoaderHandleByNode(DocumentBuilder::node(document.get(), macOf(1)), "tdoa_schedule", empty, false);
    // A01 leaves the list at once. A02 stays although its node holds the schedule, so a report
    // leads to a new check of the anchors on its own node and not of the whole list.
    QCOMPARE(listedNames(dialog), (QStringList{"A02", "A03"}));
    // An anchor losing its value comes back with its next notification.
    DocumentBuilder::node(document.get(), macOf(1))->getParameters()->remove("tdoa_schedule");
    nodes->notifyAnchorEvent(Update, DocumentBuilder::anchor(document.get(), "A01"), false);
    // Again A02 is still there: the notification about A01 had A01 looked at, not the other rows.
    QCOMPARE(listedNames(dialog), (QStringList{"A01", "A02", "A03"}));
    delete dialog;
}

void TestInactiveAnchorsDialog::anchorReloadClosesItAndItReopensAsLeft()
{
    // Not heard for ten minutes: "Unresponsive", the widest text of the last column.
    const auto document = makeAnchors(3, 2, 600);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    // A screen as small as the user's (the test platform's is narrower than the columns).
    WindowGeometry::setScreenAreaForTests(QRect(0, 0, 1366, 728));
    // Takes the test's screen area back when the function ends, also if a check below returns
    // early; otherwise it would apply to the tests that follow.
    const auto screenBack = qScopeGuard([] { WindowGeometry::setScreenAreaForTests(QRect()); });
    Dock dock;
    // A QPointer because the reload below deletes the dialog, and the test has to notice that
    // without touching a dead object.
    QPointer<InactiveAnchorsDialog> dialog = new InactiveAnchorsDialog(&dock);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Never saved: the columns fit their contents, and the dialog opens as wide as they are:
    // the last one shows its text whole, without scrolling.
    QHeaderView *header = tableOf(dialog)->horizontalHeader();
    // One column wider and one narrower than the default, so the widths do come from the contents
    // in both directions.
    QVERIFY(header->sectionSize(InactiveAnchorsModel::ColumnMac) > header->defaultSectionSize());
    QVERIFY(header->sectionSize(InactiveAnchorsModel::ColumnType) < header->defaultSectionSize());
    const QTableView *table = tableOf(dialog);
    // sizeHintForColumn() is public in the base class but protected in QTableView, so it is called
    // through this pointer.
    const QAbstractItemView *view = table;
    const int last = InactiveAnchorsModel::ColumnStatus;
    QCOMPARE(table->model()->index(0, last).data().toString(), QStringLiteral("Unresponsive"));
    QVERIFY(header->sectionSize(last) >= view->sizeHintForColumn(last));
    // Offset 0 means the header is not scrolled, so the next check measures from the left edge of
    // the first column.
    QCOMPARE(header->offset(), 0);
    QVERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) <= table->viewport()->width());
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    // Three marks to find again later: a size, a width for column 1, and the name column moved
    // from the first place to the third.
    dialog->resize(640, 420);
    header->resizeSection(1, 233);
    header->moveSection(0, 2);

    // Reloading the nodes replaces the anchors that the rows point to, so the dialog closes. It
    // deletes itself later from the event loop, which QTRY_VERIFY runs.
    document->getNodesModel()->refresh();
    QTRY_VERIFY(!dialog);

    dialog = new InactiveAnchorsDialog(&dock);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->size(), QSize(640, 420));
    // The old header went with the first dialog, so the pointer has to be fetched again before
    // use.
    header = tableOf(dialog)->horizontalHeader();
    QCOMPARE(header->sectionSize(1), 233);
    // Sections are numbered by their original place: section 0, the name, is shown at position 2,
    // and section 1 above is still the MAC column.
    QCOMPARE(header->visualIndex(0), 2);
    dialog->close();
    QTRY_VERIFY(!dialog);
}

void TestInactiveAnchorsDialog::withoutProjectItListsNothing()
{
    const auto document = makeAnchors(2);
    Dock dock;
    auto *dialog = new InactiveAnchorsDialog(&dock);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // No document was current when the dialog was made, so its model has neither rows nor the name
    // of a schedule parameter.
    QCOMPARE(dialog->getModel()->rowCount(), 0);
    QCOMPARE(dialog->getModel()->getScheduleParameterName(), QString());

    // Nothing it would follow reaches it, and its requests go nowhere.
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    // The same call closes a dialog that has a project; this one must stay open, although the
    // document is the current one by now.
    document->getNodesModel()->refresh();
    QVERIFY(dialog->isVisible());
    child<QPushButton>(dialog, "button_request")->click();
    // Triggers the action directly, as there is no row to open the context menu on.
    dialog->findChild<QAction *>("action_request_selected_items")->trigger();
    // Without a project even the button for all items does not reach the dock.
    QCOMPARE(dock.requests, 0);
    delete dialog;
}

// 1366 x 768 with a window manager, as on a small desktop.
void TestInactiveAnchorsDialog::lastColumnWholeOnASmallScreen()
{
    bool skipped = false;
    // Starts the slot of that name in FramedChecks, so the text must match the slot's name
    // exactly. The result is empty on success and otherwise holds the reason for the failure or
    // the skip.
    const QString failure = runScreenCheck(QSize(1366, 768), QStringLiteral("lastColumnWholeOnASmallScreen"),
                                           shotsFolder(), &skipped, true);
    // Asked first because the text is not empty for a skip either; a machine that cannot run the
    // check then skips it rather than fails.
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestInactiveAnchorsDialog, runFramedCheck)
#include "tst_inactiveanchorsdialog.moc"
