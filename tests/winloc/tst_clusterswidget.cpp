/*
 * Builds small cluster trees in memory and checks how the localization module's cluster list
 * shows, edits, ticks, selects and refreshes them. A test fills a Tree, hands its root to the
 * WinLocModule singleton, and then either calls refresh() on a bare ClustersViewModel or lets a
 * ClustersWidget fill itself from a NotifyClustersEvent. The view works on proxy indexes while the
 * tests look up items in the source model, so positions are mapped between the two. The module,
 * VornSetting and QSettings are shared by the whole process, so init() and cleanup() reset them
 * around each test. A second test class draws the dock in a child process and saves a picture of
 * it.
 */
#include "support/contextmenu.h"
#include "support/documentbuilder.h"
#include "support/recordingpaintdevice.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "app/vornsetting.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "winloc/clusteritem.h"
#include "winloc/clustersviewmodel.h"
#include "winloc/clusterswidget.h"
#include "winloc/winloccalculatorbase.h"
#include "winloc/winlocdelegate.h"
#include "winloc/winlocmodule.h"
#include "winloc/winlocproxymodel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QColor>
#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <initializer_list>
#include <memory>

// Lets a signal argument recorded by QSignalSpy be unpacked with value<ClusterItem *>(), as
// flagsAndEdits() does. The run-time registration is separate and is made in initTestCase() and in
// the child process's check.
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

using Keys = std::initializer_list<QPair<QString, QVariant>>;

// Passing the parent to the constructor is what links the item into the tree; the keys are added
// afterwards, straight on the item and not through the model.
ClusterItem *treeItem(int type, IProperties *parent, Keys keys)
{
    auto *item = new ClusterItem(type, parent);
    for (const auto &key : keys)
        item->insert(key.first, key.second);
    return item;
}

// An open area as the module holds it:
//   cluster 1: a1, a2, a3 and the ranges a1-a2, a2-a3
//   cluster 2: b1, b2 and the range b1-b2
//   cluster 3: only a range (no anchor to show)
//   outside clusters: u1
struct Tree
{
    // Member initialisers run in declaration order, so root and each cluster must stay above the
    // items that name them as parent. Moving one below its children would pass them an
    // uninitialised pointer.
    ClusterItem *root = new ClusterItem(ClusterItem::Root);
    ClusterItem *cluster1 = treeItem(ClusterItem::Cluster, root, {{"item_id", 1}, {"item_uid", "c1"}});
    // Positions and ranges are in millimetres and agree with each other: A1 to A2 is 5000 - 1000 =
    // 4000, A2 to A3 is 3000 - 0 = 3000, and B1 to B2 is 4000.
    ClusterItem *a1 = anchor(cluster1, "A1", 1000, 0);
    ClusterItem *a2 = anchor(cluster1, "A2", 5000, 0);
    ClusterItem *a3 = anchor(cluster1, "A3", 5000, 3000);
    ClusterItem *r12 = range(cluster1, "A1", "A2", 4000);
    ClusterItem *r23 = range(cluster1, "A2", "A3", 3000);
    ClusterItem *cluster2 = treeItem(ClusterItem::Cluster, root, {{"item_id", 2}, {"item_uid", "c2"}});
    ClusterItem *b1 = anchor(cluster2, "B1", -3000, 0);
    ClusterItem *b2 = anchor(cluster2, "B2", -3000, 4000);
    ClusterItem *rb = range(cluster2, "B1", "B2", 4000);
    ClusterItem *cluster3 = treeItem(ClusterItem::Cluster, root, {{"item_id", 3}, {"item_uid", "c3"}});
    ClusterItem *r3 = range(cluster3, "X1", "X2", 1000);
    ClusterItem *u1 = treeItem(ClusterItem::UnusedAnchor, root, {{"item_uid", "u1"}, {"item_name", "U1"}, {"mac", "MU1"}});

    // For "A1" this gives the uid "a1" and the mac "MA1". Both coordinate pairs, x1/y1 and x2/y2,
    // start out equal, and x3/y3 are left out, so an anchor has no estimated position until a test
    // adds one.
    static ClusterItem *anchor(ClusterItem *cluster, const QString &name, int x, int y)
    {
        return treeItem(ClusterItem::ClusterAnchor, cluster,
                        {{"item_uid", name.toLower()}, {"item_name", name}, {"mac", "M" + name}, {"x1", x},
                         {"y1", y}, {"x2", x}, {"y2", y}, {"z", 2500}, {"type", "ANCHOR"}});
    }
    // The ends are named by mac with the same "M" prefix that anchor() uses, which is how a range
    // and its anchors match. X1 and X2 in cluster 3 name anchors that the tree does not hold.
    static ClusterItem *range(ClusterItem *cluster, const QString &a, const QString &b, int mm)
    {
        return treeItem(ClusterItem::Range, cluster,
                        {{"mac_a", "M" + a}, {"mac_b", "M" + b}, {"range", mm}, {"std", 20}, {"range_a", mm}});
    }
};

// A calculator that fails with two errors.
class FailingCalculator : public WinLocCalculatorBase
{
public:
    // Two errors are queued so that errorsAndRefresh() can tell that the prompt takes the first
    // one and appears once, not once per error.
    bool solve() override
    {
        appendError(NotEnoughRanges, QStringLiteral("A1"));
        appendError(LocalizationFailed);
        return false;
    }
};

// Usable only after WinLocModule::InitInstance(), which init() calls before each test and the
// child process calls for itself.
WinLocModule *module()
{
    return WinLocModule::GetInstance();
}

// Flattens column 0 depth first, with the children's texts in brackets after their parent: a
// cluster with two anchors becomes "Cluster # 2 [B1 B2]". A row without children gets no brackets,
// so one string list compares both order and nesting.
QStringList rowTexts(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QString text = index.data().toString();
        const QStringList below = rowTexts(model, index);
        if (!below.isEmpty())
            text += " [" + below.join(' ') + "]";
        texts.append(text);
    }
    return texts;
}

} // namespace

// Runs in a child process on a virtual screen (TestClustersWidget::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void dockWithTwoClusters()
    {
        const QDir folder(screenCheckArguments().value(0));
        // The child is a process of its own, so the type registration, the settings reset and the
        // module set-up done by initTestCase() and init() have to be repeated here.
        registerDocumentMetaTypes();
        qRegisterMetaType<ClusterItem *>();
        QSettings().remove(QStringLiteral("ClustersWidget"));
        WinLocModule::InitInstance(nullptr);
        Tree tree;
        // One cluster is hidden before the tree is shown, so the picture holds the toggle in both
        // states.
        tree.cluster2->setHidden(true);
        module()->setCurrentRoot(tree.root);

        QMainWindow window;
        window.resize(1100, 420);
        auto *dock = new QDockWidget(QStringLiteral("Clusters (localization)"), &window);
        dock->setObjectName(QStringLiteral("dock_clusters"));
        auto *clusters = new ClustersWidget(dock);
        dock->setWidget(clusters);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.setCentralWidget(new QWidget(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The rows come with this notification, so it has to precede the expanding below;
        // findIndex() has nothing to find in an empty model.
        emit module()->NotifyClustersEvent(module(), Refresh, nullptr);
        QTreeView *view = clusters->getView();
        for (const ClusterItem *cluster : {tree.cluster1, tree.cluster2}) {
            // findIndex() answers in the source model, but the view knows only the proxy's
            // indexes, so the index is mapped before it is expanded.
            const QModelIndex source = clusters->getModel()->findIndex(cluster);
            view->expand(clusters->getProxy()->mapFromSource(source));
        }
        // Lets the layout and repaint caused by the expanding finish before the window is grabbed.
        QCoreApplication::processEvents();
        QVERIFY(window.grab().toImage().save(folder.filePath(QStringLiteral("clusters_window.png"))));
        module()->clear();
    }
};

class TestClustersWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modelStaysConsistent();
    void baseRowsAndRoles();
    void insertedItemWithoutParentRowGoesOnTop();
    void metresToMillimetres_data();
    void metresToMillimetres();
    void coordinateTexts();
    void typedCoordinates_data();
    void typedCoordinates();
    void columnsAndHeader();
    void headerSettings();
    void cells_data();
    void cells();
    void lockImageAndColours();
    void flagsAndEdits();
    void ticking();
    void selectionBothWays();
    void refreshKeepsExpandedClusters();
    void resetKeepsExpandedClusters();
    void hiddenButton();
    void clusterNameLeftOfTheToggle_data();
    void clusterNameLeftOfTheToggle();
    void errorsAndRefresh();
    void contextMenu();
    void screenshot();

private:
    std::unique_ptr<ClustersWidget> makeWidget(Tree &tree);
    // Gives the index to use with the view, not with the model returned by getModel().
    QModelIndex viewIndex(ClustersWidget &widget, const ClusterItem *item, int column = 0) const;
    // Used by position: 0 requests ranges, 1 locks, 2 unlocks, 3 estimates coordinates.
    QList<QAction *> m_actions;
    // Owns the document while DocumentsManager is given only a raw pointer to it; cleanup() ends
    // both.
    std::unique_ptr<Document> m_document;
};

void TestClustersWidget::initTestCase()
{
    registerDocumentMetaTypes();
    qRegisterMetaType<ClusterItem *>();
    // The actions come back in the order of the names, the first list before the second, and the
    // positions used below rely on it. The texts set here are the ones contextMenu() expects in
    // the menu.
    m_actions = registerSharedActions(this, {"action_winloc_ranges"},
                                      {"action_winloc_lock", "action_winloc_unlock", "action_winloc_calc_potentials"});
    m_actions.at(0)->setText("Request ranges");
    m_actions.at(1)->setText("Lock");
    m_actions.at(2)->setText("Unlock");
    m_actions.at(3)->setText("Estimated coordinates");
}

// Removing the "ClustersWidget" settings matters because a widget saves its header there. Without
// it, the 177 pixel column or the garbage from headerSettings() would reach the tests that count
// on default widths.
void TestClustersWidget::init()
{
    resetSharedActions(m_actions);
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
    QSettings().remove("ClustersWidget");
}

void TestClustersWidget::cleanup()
{
    module()->clear();
    // The manager lets go of the document before it is destroyed; the other way round it would
    // hold a dangling pointer for a moment.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

// The root is set before the widget exists and the Refresh is sent after, so the widget is there
// to receive it and finds the tree in place. Offsets or keys that a test wants in the first fill
// must be set before this call.
std::unique_ptr<ClustersWidget> TestClustersWidget::makeWidget(Tree &tree)
{
    module()->setCurrentRoot(tree.root);
    auto widget = std::make_unique<ClustersWidget>();
    widget->resize(900, 500);
    emit module()->NotifyClustersEvent(module(), Refresh, nullptr);
    return widget;
}

// Finds the item's row in the source model, moves along it to the wanted column and maps the
// result to the proxy. An item without a row yields an invalid index. The tests ask again each
// time instead of keeping the result, since a refresh may make old indexes stale.
QModelIndex TestClustersWidget::viewIndex(ClustersWidget &widget, const ClusterItem *item, int column) const
{
    const QModelIndex source = widget.getModel()->findIndex(item);
    return widget.getProxy()->mapFromSource(source.sibling(source.row(), column));
}

void TestClustersWidget::modelStaysConsistent()
{
    Tree tree;
    module()->setCurrentRoot(tree.root);
    ClustersViewModel model;
    // Attached while the model is still empty, so that the very first fill is checked too: the
    // tester listens to the model's signals and reports a broken row count, parent or index as a
    // failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.refresh();
    QCOMPARE(rowTexts(&model), (QStringList{"Cluster # 1 [A1 A2 A3]", "Cluster # 2 [B1 B2]"}));
    QVERIFY(model.setData(model.findIndex(tree.a1), Qt::Checked, Qt::CheckStateRole));
    tree.cluster2->setHidden(true);
    model.updateItem(tree.cluster2);
    // A range inserted and removed: never shown, nothing changes.
    ClusterItem *extra = Tree::range(tree.cluster1, "A1", "A3", 4500);
    model.behaviorItem(extra);
    model.removeItem(extra);
    // Deleted only after removeItem(), so that the model is told while the pointer is still valid.
    // The same order is kept for the anchor below.
    delete extra;
    // An anchor inserted and removed.
    ClusterItem *a4 = Tree::anchor(tree.cluster2, "A4", 0, 0);
    model.insertItem(a4);
    // Three rows are B1, B2 and the new A4; the range b1-b2 is a child of the cluster as well but
    // does not count.
    QCOMPARE(model.rowCount(model.findIndex(tree.cluster2)), 3);
    model.removeItem(a4);
    delete a4;
    // Clearing empties the model and leaves the module's tree alone, so the next refresh() brings
    // both clusters back.
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    model.refresh();
    QCOMPARE(model.rowCount(), 2);
}

void TestClustersWidget::baseRowsAndRoles()
{
    // Before any root is handed over, a refresh has to give an empty model and not fail.
    ClustersViewModel model;
    model.refresh();
    QCOMPARE(model.rowCount(), 0);

    Tree tree;
    module()->setCurrentRoot(tree.root);
    model.refresh();
    // Cluster 3 (a range only) and the unused anchor (no rows below it) are not listed.
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(!model.findIndex(tree.u1).isValid());
    QVERIFY(!model.findIndex(tree.cluster3).isValid());
    const QModelIndex a2 = model.findIndex(tree.a2);
    for (int column = 0; column < model.columnCount(); ++column) {
        const QModelIndex cell = a2.sibling(a2.row(), column);
        // The same height of 22 is reported in every column, so no cell can make its row taller
        // than the others.
        QCOMPARE(cell.data(Qt::SizeHintRole).toSize(), QSize(0, 22));
        // The item travels in the variant as its IProperties base, so the expected pointer is cast
        // to that base before the two are compared.
        QCOMPARE(IProperties::fromVariant(cell.data(Qt::UserRole)), static_cast<IProperties *>(tree.a2));
        QVERIFY(!cell.data(Qt::TextAlignmentRole).isValid());
    }
    QCOMPARE(model.getItemType(a2), int(ClusterItem::ClusterAnchor));
    // An invalid index has no item behind it and has to give type 0.
    QCOMPARE(model.getItemType(QModelIndex()), 0);
    // The model has 2 rows and columns 0 to 8, so row 5 and column 9 lie outside and must give
    // invalid indexes.
    QVERIFY(!model.index(5, 0).isValid() && !model.index(0, 9).isValid());
}

void TestClustersWidget::insertedItemWithoutParentRowGoesOnTop()
{
    Tree tree;
    module()->setCurrentRoot(tree.root);
    ClustersViewModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.refresh();
    // Cluster 3 has no row; its new anchor comes in at the top level.
    ClusterItem *x1 = Tree::anchor(tree.cluster3, "X1", 0, 0);
    model.behaviorItem(x1);
    const QModelIndex found = model.findIndex(x1);
    QVERIFY(found.isValid());
    QVERIFY(!found.parent().isValid());
    // The two clusters with anchors plus X1; cluster 3 itself still gets no row.
    QCOMPARE(model.rowCount(), 3);
}

void TestClustersWidget::metresToMillimetres_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<int>("mm");
    QTest::newRow("-0.0025") << -0.0025 << -2;
    QTest::newRow("0.0025") << 0.0025 << 3;
    QTest::newRow("-0.0005") << -0.0005 << 0;
    QTest::newRow("-0.0125") << -0.0125 << -12;
    QTest::newRow("1.5") << 1.5 << 1500;
    QTest::newRow("-2.2506") << -2.2506 << -2251;
}

void TestClustersWidget::metresToMillimetres()
{
    QFETCH(double, metres);
    QFETCH(int, mm);
    ClustersViewModel model;
    QCOMPARE(model.m2mm(metres), mm);
}

void TestClustersWidget::coordinateTexts()
{
    ClustersViewModel model;
    ClusterItem item(ClusterItem::ClusterAnchor);
    // A missing key gives an invalid variant, which leaves the cell blank instead of showing a
    // zero.
    QVERIFY(!model.dataDisplayCoord(&item, "z", 0).isValid());
    item.insert("z", 12345);
    // The offset is taken off before the change to metres: 12345 - 1000 = 11345 mm, shown with one
    // decimal as 11.3.
    QCOMPARE(model.dataDisplayCoord(&item, "z", 1000).toString(), QStringLiteral("11.3"));
    QCOMPARE(model.dataDisplayCoord(&item, "z", 0).toString(), QStringLiteral("12.3"));
    module()->setCurrentAreaOffsets(1000, 2000, 0);
    item.insert("x2", 3500);
    // A pair needs both halves; with x2 set and y2 missing nothing is shown.
    QVERIFY(!model.dataDisplayCoords(&item, "x2", "y2", 1).isValid());
    item.insert("y2", -250);
    // With offsets 1000 and 2000: 3500 - 1000 = 2500 gives 2.500, and -250 - 2000 = -2250 gives
    // -2.250. The last argument is the number of decimals.
    QCOMPARE(model.dataDisplayCoords(&item, "x2", "y2", 3).toString(), QStringLiteral("2.500, -2.250"));
}

// The empty middle of "1.5,,2" counts as a part, so the text has three and is refused. 3e6 m is a
// good number but makes 3,000,000,000 mm, more than a 32-bit int holds. Qt parses "nan" and "inf"
// as numbers, so a successful parse alone is not enough to accept a text.
void TestClustersWidget::typedCoordinates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");
    QTest::newRow("two numbers") << "1.5, -2.25" << true;
    QTest::newRow("white space") << "  1.5 ,-2.25 " << true;
    QTest::newRow("one part") << "1.5" << false;
    QTest::newRow("three parts") << "1.5,,2" << false;
    QTest::newRow("not a number") << "a,1" << false;
    QTest::newRow("too large") << "1e400, 0" << false;
    QTest::newRow("beyond any plan") << "3e6, 0" << false;
    QTest::newRow("nan") << "nan, 0" << false;
    QTest::newRow("inf") << "0, inf" << false;
}

void TestClustersWidget::typedCoordinates()
{
    QFETCH(QString, text);
    QFETCH(bool, stored);
    module()->setCurrentAreaOffsets(1000, 2000, 0);
    ClustersViewModel model;
    ClusterItem item(ClusterItem::ClusterAnchor);
    // Known values are there beforehand, so a refused text can be seen to have written nothing.
    // "0, inf" has a good first half, and x2 must still stay 7: both halves are checked before
    // either is stored.
    item.insert("x2", 7);
    item.insert("y2", 8);
    QCOMPARE(model.setDataCoords(&item, "x2", "y2", text), stored);
    if (stored) {
        // Typed metres go back to stored millimetres with the offset added: 1.5 gives 1500 + 1000
        // = 2500, and -2.25 gives -2250 + 2000 = -250.
        QCOMPARE(item.value("x2"), QVariant(2500));
        QCOMPARE(item.value("y2"), QVariant(-250));
    } else {
        QCOMPARE(item.value("x2"), QVariant(7));
        QCOMPARE(item.value("y2"), QVariant(8));
    }
}

void TestClustersWidget::columnsAndHeader()
{
    Tree tree;
    auto widget = makeWidget(tree);
    const ClustersViewModel *model = widget->getModel();
    QStringList titles;
    for (int section = 0; section < model->columnCount(); ++section) {
        titles.append(model->headerData(section, Qt::Horizontal).toString());
        QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    // The order of these titles is the column numbering 0 to 8 that cells_data() and
    // flagsAndEdits() use as bare numbers.
    QCOMPARE(titles, (QStringList{"Name", "MAC", "Type", "Z", "Org.Pos", "Position", "Estimated", "Bias", "Ranges"}));
    QVERIFY(!model->headerData(9, Qt::Horizontal).isValid());
    QTreeView *view = widget->getView();
    QList<int> widths;
    // The original position is left out because Qt reports a width of 0 for a hidden column; the
    // expected list therefore has eight widths for nine columns.
    for (int column = 0; column < 9; ++column) {
        if (column != ClustersViewModel::ColumnOriginal)
            widths.append(view->columnWidth(column));
    }
    QCOMPARE(widths, (QList<int>{280, 100, 100, 50, 130, 130, 70, 70}));
    QVERIFY(view->isColumnHidden(ClustersViewModel::ColumnOriginal));
    QCOMPARE(view->objectName(), QStringLiteral("view"));
    QVERIFY(widget->findChild<QWidget *>("search_box"));
}

void TestClustersWidget::headerSettings()
{
    Tree tree;
    {
        auto widget = makeWidget(tree);
        QTreeView *view = widget->getView();
        // The changes are made inside a scope so that the widget is destroyed before the settings
        // are read, and whatever it writes on closing is included. The width is meant to survive,
        // the three visibility changes are not.
        view->setColumnWidth(ClustersViewModel::ColumnMac, 177);
        view->setColumnHidden(ClustersViewModel::ColumnZ, true);
        view->setColumnHidden(ClustersViewModel::ColumnEstimated, true);
        view->setColumnHidden(ClustersViewModel::ColumnOriginal, false);
    }
    QSettings settings;
    QVERIFY(!settings.value("ClustersWidget/header_state").toByteArray().isEmpty());
    QVERIFY(!settings.value("ClustersWidget/header_geometry").toByteArray().isEmpty());
    {
        auto widget = makeWidget(tree);
        QTreeView *view = widget->getView();
        // The restored width proves that the saved state was read, so the column visibility
        // checked next is set by the widget after restoring and is not just a default.
        QCOMPARE(view->columnWidth(ClustersViewModel::ColumnMac), 177);
        // Whatever was saved, these are shown and the original position hidden.
        QVERIFY(!view->isColumnHidden(ClustersViewModel::ColumnZ));
        QVERIFY(!view->isColumnHidden(ClustersViewModel::ColumnEstimated));
        QVERIFY(view->isColumnHidden(ClustersViewModel::ColumnOriginal));
    }
    // Garbage restores nothing, and the widths the view had stay.
    settings.setValue("ClustersWidget/header_state", QByteArray("\x01\x02garbage", 9));
    // The byte arrays are given explicit lengths, so their content does not depend on where a
    // terminator falls.
    settings.setValue("ClustersWidget/header_geometry", QByteArray("\xff\xfe", 2));
    auto widget = makeWidget(tree);
    QTreeView *view = widget->getView();
    QVERIFY(view->columnWidth(ClustersViewModel::ColumnMac) > 0);
    QVERIFY(view->isColumnHidden(ClustersViewModel::ColumnOriginal));
    // A header that cannot be restored must not stop the rows from being filled.
    QCOMPARE(widget->getModel()->rowCount(), 2);
}

void TestClustersWidget::cells_data()
{
    QTest::addColumn<QVariantMap>("keys");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("toolTip");
    // The arguments are errors, total, dismissed and neighbours. The cell adds the dismissed
    // ranges to the total for its third number: counts(1, 10, 2, 5) reads 1/10 (12/5), with 10 + 2
    // = 12.
    const auto counts = [](int e, int t, int d, int n) {
        return QVariantMap{{"ranges_error_count", e}, {"ranges_total_count", t}, {"ranges_dismiss_count", d},
                           {"neighbors_count", n}};
    };
    // Millimetres shown in metres with one decimal, halves again going up: 1.25 becomes 1.3, but
    // -1.25 becomes -1.2.
    QTest::newRow("bias up") << QVariantMap{{"ranges_average_bias", 1250}} << 7 << "1.3" << "";
    QTest::newRow("bias negative half") << QVariantMap{{"ranges_average_bias", -1250}} << 7 << "-1.2" << "";
    QTest::newRow("no bias") << QVariantMap{} << 7 << "" << "";
    QTest::newRow("ranges") << counts(1, 10, 2, 5) << 8 << "1/10 (12/5)" << "wrong:1/used:10 (total:12/neighbors:5)";
    QTest::newRow("no ranges") << counts(0, 0, 0, 0) << 8 << "" << "";
    // cells() sets the height offset to 300, so 2750 - 300 = 2450 mm: 2.5 in the cell and 2.45 in
    // the tool tip.
    QTest::newRow("height") << QVariantMap{{"z", 2750}} << 3 << "2.5" << "2.45";
    // With offsets 1000 and 2000: 1234 - 1000 = 234 and -50 - 2000 = -2050. The cell rounds -2.05
    // up to -2.0, while the tool tip keeps three decimals.
    QTest::newRow("position") << QVariantMap{{"x2", 1234}, {"y2", -50}} << 5 << "0.2, -2.0" << "0.234, -2.050";
    QTest::newRow("estimated") << QVariantMap{{"x3", 4000}, {"y3", 2000}} << 6 << "3.0, 0.0" << "3.000, 0.000";
    QTest::newRow("no estimate") << QVariantMap{{"x3", 4000}} << 6 << "" << "";
    QTest::newRow("type") << QVariantMap{{"type", "ANCHOR"}} << 2 << "" << "";
}

void TestClustersWidget::cells()
{
    QFETCH(QVariantMap, keys);
    QFETCH(int, column);
    QFETCH(QString, display);
    QFETCH(QString, toolTip);
    Tree tree;
    module()->setCurrentAreaOffsets(1000, 2000, 300);
    ClusterItem *a1 = tree.a1;
    // Tree::anchor() already fills z, x2 and y2. They are removed so that the cell shows nothing
    // but the keys of the data row, which the "no estimate" case depends on.
    for (const char *key : {"z", "x2", "y2", "x3", "y3"})
        a1->remove(key);
    for (auto it = keys.begin(); it != keys.end(); ++it)
        a1->insert(it.key(), it.value());
    module()->setCurrentRoot(tree.root);
    ClustersViewModel model;
    model.refresh();
    const QModelIndex row = model.findIndex(a1);
    const QModelIndex cell = row.sibling(row.row(), column);
    // For the type column it is enough that some text is shown, so this row's empty display and
    // toolTip values are never compared.
    if (QTest::currentDataTag() == QLatin1String("type")) {
        QVERIFY(!cell.data().toString().isEmpty());
        return;
    }
    QCOMPARE(cell.data().toString(), display);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), toolTip);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Cluster # 1"));
    // The tool tip belongs to the anchor: the cluster row above has none in the same column.
    QVERIFY(!model.index(0, column).data(Qt::ToolTipRole).isValid());
}

void TestClustersWidget::lockImageAndColours()
{
    Tree tree;
    tree.a1->insert("item_locked", true);
    // An anchor's lock is a plain yes or no, while a cluster's is a level: 1 for partly locked and
    // 2 for wholly locked. Level 1 must give a picture other than the plain lock, level 2 the lock
    // itself.
    tree.cluster1->insert("item_locked", 1);
    tree.cluster2->insert("item_locked", 2);
    // The text colour follows the share of wrong ranges: 9 of 10 gives red, 5 of 10 a darker red,
    // and A1 without counts stays dark blue.
    tree.a2->insert("ranges_total_count", 10);
    tree.a2->insert("ranges_error_count", 5);
    tree.a3->insert("ranges_total_count", 10);
    tree.a3->insert("ranges_error_count", 9);
    // A checked anchor, with value 2, is drawn bold; B2 is unchecked and supplies no font at all.
    tree.b1->insert("item_checked", 2);
    module()->setCurrentRoot(tree.root);
    ClustersViewModel model;
    model.refresh();
    const auto image = [&](const ClusterItem *item) { return model.findIndex(item).data(Qt::DecorationRole).value<QImage>(); };
    // Scaled to the same size with the same modes as the expected decoration, because the images
    // are compared pixel by pixel.
    const QImage lock = WinLocViewModelBase::getLockImage().scaled(12, 12, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(image(tree.a1).size(), QSize(12, 12));
    QCOMPARE(image(tree.a1), lock);
    QVERIFY(image(tree.a2) != lock);
    QVERIFY(image(tree.cluster1) != lock);
    QCOMPARE(image(tree.cluster2), lock);
    const auto colour = [&](const ClusterItem *item, int column) {
        const QModelIndex row = model.findIndex(item);
        return row.sibling(row.row(), column).data(Qt::ForegroundRole).value<QColor>();
    };
    QCOMPARE(colour(tree.a3, 4), QColor(Qt::red));
    QCOMPARE(colour(tree.a2, 7), QColor(Qt::red).darker(200));
    QCOMPARE(colour(tree.a1, 0), QColor(Qt::darkBlue));
    QVERIFY(model.findIndex(tree.b1).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model.findIndex(tree.b2).data(Qt::FontRole).isValid());
}

void TestClustersWidget::flagsAndEdits()
{
    Tree tree;
    tree.a2->insert("item_locked", true);
    module()->setCurrentAreaOffsets(0, 0, 300);
    auto widget = makeWidget(tree);
    ClustersViewModel *model = widget->getModel();
    const auto flags = [&](const ClusterItem *item, int column) {
        const QModelIndex row = model->findIndex(item);
        return int(model->flags(row.sibling(row.row(), column)));
    };
    // The sums are Qt::ItemFlag values: selectable 1, editable 2, checkable 16, enabled 32,
    // auto-tristate 64. A cluster's name is 1 + 16 + 32 + 64 = 113 and an anchor's 49. An editable
    // cell is 35 and a read-only one 33, which is why locked A2 has 33 where A1 has 35.
    QCOMPARE(flags(tree.cluster1, 0), 113);
    QCOMPARE(flags(tree.cluster1, 3), 33);
    QCOMPARE(flags(tree.a1, 0), 49);
    QCOMPARE(flags(tree.a1, 3), 35);
    QCOMPARE(flags(tree.a1, 5), 35);
    QCOMPARE(flags(tree.a1, 6), 33);
    QCOMPARE(flags(tree.a2, 3), 33);
    QCOMPARE(flags(tree.a2, 5), 33);
    QCOMPARE(int(model->flags(QModelIndex())), 0);

    // Created after makeWidget(), so it counts only what the edits below cause: one signal for an
    // accepted edit, carrying the anchor's cluster and not the anchor.
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);
    const QModelIndex row = model->findIndex(tree.a1);
    QVERIFY(model->setData(row.sibling(row.row(), 3), 1.5, Qt::EditRole));
    // 1.5 m is 1500 mm, and the height offset of 300 is added back: 1800.
    QCOMPARE(tree.a1->value("z"), QVariant(1800));
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(refreshed.first().first().value<ClusterItem *>(), tree.cluster1);
    // The recalculation gave the anchor its counts and the range its bias.
    QVERIFY(tree.a1->contains("ranges_total_count"));
    QVERIFY(tree.r12->contains("bias"));
    QVERIFY(model->setData(row.sibling(row.row(), 5), "2.5, 1", Qt::EditRole));
    QCOMPARE(tree.a1->getPosition2(), QPointF(2500, 1000));
    QCOMPARE(refreshed.size(), 2);
    // Refused edits change nothing.
    QVERIFY(!model->setData(row.sibling(row.row(), 3), "high", Qt::EditRole));
    // 1e300 is a finite number but far too large for an int in millimetres, so it has to be
    // refused before the conversion.
    QVERIFY(!model->setData(row.sibling(row.row(), 3), 1e300, Qt::EditRole));
    QVERIFY(!model->setData(row.sibling(row.row(), 5), "2.5", Qt::EditRole));
    // Column 1, the MAC, takes no edits whatever the text.
    QVERIFY(!model->setData(row.sibling(row.row(), 1), "xx", Qt::EditRole));
    QCOMPARE(tree.a1->value("z"), QVariant(1800));
    QCOMPARE(tree.a1->getPosition2(), QPointF(2500, 1000));
    QCOMPARE(refreshed.size(), 2);
}

void TestClustersWidget::ticking()
{
    Tree tree;
    auto widget = makeWidget(tree);
    ClustersViewModel *model = widget->getModel();
    QTreeView *view = widget->getView();
    view->expandAll();
    // QVERIFY returns from the lambda, not from the test, so after a failed tick the following
    // checks still run and may fail as well.
    const auto tick = [&](const ClusterItem *item, Qt::CheckState state) {
        QVERIFY(model->setData(model->findIndex(item), state, Qt::CheckStateRole));
    };
    // A1 and A2 selected; A3 ticked outside the selection changes alone.
    view->selectionModel()->select(QItemSelection(viewIndex(*widget, tree.a1), viewIndex(*widget, tree.a2)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    tick(tree.a3, Qt::Checked);
    // item_checked uses the numbers of Qt::CheckState: 0 unchecked, 1 partly, 2 checked. One
    // ticked anchor of three leaves the cluster at 1.
    QCOMPARE(tree.a3->getInt("item_checked"), 2);
    QCOMPARE(tree.a1->getInt("item_checked"), 0);
    QCOMPARE(tree.cluster1->getInt("item_checked"), 1);
    QVERIFY(!notified.isEmpty());
    // The rows follow the module's code 3.
    QCOMPARE(model->findIndex(tree.cluster1).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    // Ticked inside the selection: every selected row.
    tick(tree.a1, Qt::Checked);
    QCOMPARE(tree.a1->getInt("item_checked"), 2);
    QCOMPARE(tree.a2->getInt("item_checked"), 2);
    // Unticking spreads over the selection like ticking. A3 lies outside it and stays at 2, which
    // keeps the cluster at 1 for the next step.
    tick(tree.a2, Qt::Unchecked);
    QCOMPARE(tree.a1->getInt("item_checked"), 0);
    QCOMPARE(tree.a2->getInt("item_checked"), 0);
    QCOMPARE(tree.a3->getInt("item_checked"), 2);
    // The partly checked cluster ticked: checked, with every anchor.
    QCOMPARE(tree.cluster1->getInt("item_checked"), 1);
    // With no selection left, the tick on the cluster reaches its anchors because they are its
    // children and not because they are selected. B1, in the other cluster, must stay unticked.
    view->clearSelection();
    tick(tree.cluster1, Qt::Checked);
    QCOMPARE(tree.cluster1->getInt("item_checked"), 2);
    for (const ClusterItem *anchor : {tree.a1, tree.a2, tree.a3})
        QCOMPARE(anchor->getInt("item_checked"), 2);
    QCOMPARE(tree.b1->getInt("item_checked"), 0);
}

void TestClustersWidget::selectionBothWays()
{
    Tree tree;
    auto widget = makeWidget(tree);
    QTreeView *view = widget->getView();
    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    // The canvas selects: rows selected and expanded, nothing sent back.
    module()->setSelection(this, {tree.b2, tree.a1});
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster2)));
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster1)));
    QVERIFY(view->selectionModel()->isRowSelected(viewIndex(*widget, tree.b2).row(), viewIndex(*widget, tree.b2).parent()));
    QVERIFY(view->selectionModel()->isRowSelected(viewIndex(*widget, tree.a1).row(), viewIndex(*widget, tree.a1).parent()));
    QCOMPARE(view->currentIndex(), viewIndex(*widget, tree.b2));
    // The single notification is the module's own. A second would mean that the widget had
    // answered the selection it was just given, which could go back and forth without end.
    QCOMPARE(notified.size(), 1);
    QCOMPARE(module()->getSelection(), (QList<ClusterItem *>{tree.b2, tree.a1}));

    // Selected here: sent with the window as sender, the current row first.
    notified.clear();
    view->selectionModel()->select(viewIndex(*widget, tree.a1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Select without clearing adds A3 to A1 and makes it current, so the module gets {A3, A1}
    // although A1 was selected first.
    view->selectionModel()->setCurrentIndex(viewIndex(*widget, tree.a3),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(module()->getSelection(), (QList<ClusterItem *>{tree.a3, tree.a1}));
    QVERIFY(!notified.isEmpty());
    // Only the last notification is looked at, since the two selection steps above may each send
    // one.
    QCOMPARE(notified.last().at(0).value<QObject *>(), static_cast<QObject *>(widget.get()));
}

void TestClustersWidget::refreshKeepsExpandedClusters()
{
    Tree tree;
    auto widget = makeWidget(tree);
    QTreeView *view = widget->getView();
    view->expand(viewIndex(*widget, tree.cluster2));
    QAbstractItemModelTester tester(widget->getModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A Refresh with the same tree has to keep the open state by cluster: cluster 2 stays open and
    // cluster 1 closed. The Clear further down empties the model although the module still has its
    // root.
    emit module()->NotifyClustersEvent(module(), Refresh, nullptr);
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster2)));
    QVERIFY(!view->isExpanded(viewIndex(*widget, tree.cluster1)));
    emit module()->NotifyClustersEvent(module(), Clear, nullptr);
    QCOMPARE(widget->getModel()->rowCount(), 0);
}

// Reset clears the tree and rebuilds it from the same clusters: the rows opened before open again.
void TestClustersWidget::resetKeepsExpandedClusters()
{
    Tree tree;
    auto widget = makeWidget(tree);
    QTreeView *view = widget->getView();
    view->expand(viewIndex(*widget, tree.cluster2));
    VornSetting::getInstance()->insert("do_not_show_reset", true);
    // No answer is scripted here, so the reset has to run through without asking.
    module()->onActionReset();
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster2)));
    QVERIFY(!view->isExpanded(viewIndex(*widget, tree.cluster1)));
    // A tree built afresh after a clear (another area, the mode opened again) opens closed.
    emit module()->NotifyClustersEvent(module(), Clear, nullptr);
    // The same items come back, so it is the separate Clear before this Refresh, not a change of
    // items, that makes the clusters open closed.
    emit module()->NotifyClustersEvent(module(), Refresh, tree.root);
    QVERIFY(!view->isExpanded(viewIndex(*widget, tree.cluster2)));
}

// Whatever the column's width, the name and its check box are drawn left of the "Hidden"
// toggle; at the default width the whole name shows.
void TestClustersWidget::clusterNameLeftOfTheToggle_data()
{
    QTest::addColumn<int>("width"); // 0: the default
    QTest::addColumn<bool>("whole");
    QTest::newRow("default width") << 0 << true;
    QTest::newRow("narrowed by the user") << 150 << false;
}

void TestClustersWidget::clusterNameLeftOfTheToggle()
{
    QFETCH(int, width);
    QFETCH(bool, whole);
    Tree tree;
    auto widget = makeWidget(tree);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QTreeView *view = widget->getView();
    if (width > 0)
        view->setColumnWidth(ClustersViewModel::ColumnName, width);
    QWidget *port = view->viewport();
    // Records the texts with their baseline and font, so positions can be checked without
    // comparing pixels. It has the viewport's size, and its coordinates are those of visualRect().
    RecordingPaintDevice device(port->size());
    port->render(&device);
    for (const ClusterItem *cluster : {tree.cluster1, tree.cluster2}) {
        const QString name = QStringLiteral("Cluster # %1").arg(cluster->getItemID());
        const QRect cell = view->visualRect(viewIndex(*widget, cluster));
        const QRect button = WinLocDelegate::buttonRect(cell);
        bool drawn = false;
        for (const RecordingPaintDevice::Text &text : device.texts()) {
            // Keeps the texts that start inside this cell and left of the toggle; other cells and
            // the toggle's own caption drop out.
            if (!QRectF(cell).contains(text.baseline) || text.baseline.x() >= button.left() || text.text.isEmpty())
                continue;
            drawn = true;
            // The right edge is the start of the baseline plus the advance width in the font
            // actually drawn with, so a name that runs into the toggle is caught even though it
            // begins left of it.
            const qreal end = text.baseline.x() + QFontMetricsF(text.font).horizontalAdvance(text.text);
            QVERIFY2(end <= button.left(), qPrintable(QStringLiteral("'%1' ends at %2, the toggle begins at %3")
                                                          .arg(text.text).arg(end).arg(button.left())));
            if (whole)
                QCOMPARE(text.text, name);
        }
        // In a narrowed column the name may be shortened or missing, but at the default width it
        // has to be drawn.
        QVERIFY(drawn || !whole);
    }
}

void TestClustersWidget::hiddenButton()
{
    Tree tree;
    auto widget = makeWidget(tree);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QTreeView *view = widget->getView();
    // Cell rectangles and mouse clicks need a laid-out view, hence the wait for the window above.
    const QRect cell = view->visualRect(viewIndex(*widget, tree.cluster1));
    const QRect button = WinLocDelegate::buttonRect(cell);
    QCOMPARE(button.width(), WinLocDelegate::ButtonWidth);
    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
    QVERIFY(tree.cluster1->isHidden());
    QCOMPARE(notified.size(), 2); // the row's selection, then the cluster's update
    QCOMPARE(notified.last().at(1).value<eNotify>(), Update);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
    // Showing the cluster again removes the key instead of storing false, so a test for the key is
    // enough.
    QVERIFY(!tree.cluster1->contains("item_hidden"));
    // Elsewhere in the cell: a plain click that selects, nothing hidden.
    view->clearSelection();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 40, cell.center().y()));
    QVERIFY(!tree.cluster1->contains("item_hidden"));
    QCOMPARE(module()->getSelection(), QList<ClusterItem *>{tree.cluster1});
}

void TestClustersWidget::errorsAndRefresh()
{
    Tree tree;
    auto widget = makeWidget(tree);
    {
        ScriptedPrompts prompts;
        // The answer is queued before the signal is sent, because a message box waits for its user
        // and would stop the test.
        prompts.answerMessage(QMessageBox::Ok);
        emit module()->ShowErrors();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Positioning errors"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("\tNo errors!\t\t"));
        QCOMPARE(prompts.calls().first().icon, QMessageBox::Information);
    }
    // A failed calculation: the first error's text, as a warning.
    for (ClusterItem *anchor : {tree.a1, tree.a2, tree.a3})
        anchor->insert("item_checked", 2);
    VornSetting::getInstance()->insert("do_not_show_calc", true);
    module()->setCalculatorFactory([] { return new FailingCalculator; });
    {
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        module()->setSelection(this, {tree.a1});
        module()->calculate();
        // Two errors were queued, yet one prompt is shown, with the text of the first.
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().icon, QMessageBox::Warning);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Positioning errors"));
        QVERIFY(!module()->getLastErrors().isEmpty());
        QCOMPARE(prompts.calls().first().text, module()->getLastErrors().first()->getString("error_text"));
    }
    // F5 and "&Refresh" decide dismissals anew in every cluster.
    tree.r12->setDismissed(true);
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);
    widget->getView()->setFocus();
    QTest::keyClick(widget->getView(), Qt::Key_F5);
    // One signal for each cluster, including cluster 3, which has no row in the view.
    QCOMPARE(refreshed.size(), 3);
    QVERIFY(!tree.r12->isDismissed());
    refreshed.clear();
    // The context menu stays empty without a current document, as contextMenu() checks, so one is
    // built before "&Refresh" is looked for. The assignment comes first and the raw pointer is
    // taken from m_document, which keeps the ownership.
    DocumentsManager::Instance()->setCurrentDocument((m_document = DocumentBuilder::build()).get());
    runContextMenu(widget->getView()->viewport(), QPoint(5, 5), "&Refresh");
    QCOMPARE(refreshed.size(), 3);
}

void TestClustersWidget::contextMenu()
{
    Tree tree;
    tree.a1->insert("item_locked", true);
    auto widget = makeWidget(tree);
    QWidget *viewport = widget->getView()->viewport();
    // Without a current document there is no menu, even over a row.
    QVERIFY(runContextMenu(viewport, QPoint(5, 5)).isEmpty());

    m_document = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    module()->setSelection(this, {tree.a1});
    // Right-clicked where the selected row is, as a person would.
    const auto at = [&](const ClusterItem *item) { return widget->getView()->visualRect(viewIndex(*widget, item)).center(); };
    const QList<MenuEntry> entries = runContextMenu(viewport, at(tree.a1));
    QStringList texts;
    for (const MenuEntry &entry : entries)
        texts.append(entry.text);
    // Ten entries are expected, but those at positions 6 and 7 are not compared by name: the
    // checks below cover the first six and the last two.
    QVERIFY2(texts.size() == 10, qPrintable(texts.join(" | ")));
    QCOMPARE(texts.mid(0, 6), (QStringList{"Lock", "Unlock", "-", "Estimated coordinates", "Request ranges", "-"}));
    QCOMPARE(texts.mid(8), (QStringList{"-", "&Refresh"}));
    // A locked anchor: unlocking and estimating, no locking.
    // (The range request keeps whatever state the module gave it.)
    QCOMPARE(enabledEntries(entries).mid(0, 2), (QStringList{"Unlock", "Estimated coordinates"}));
    // Compared with the action's own state and not a fixed value, so the menu is only required to
    // show what the shared action says.
    QCOMPARE(enabledEntries(entries).contains("Request ranges"), m_actions.at(0)->isEnabled());
    // A partly locked cluster: both; estimating needs an anchor.
    module()->setSelection(this, {tree.cluster1});
    // The level is set after the selection was made, so the menu has to work out what is enabled
    // when it opens and not when the selection changes.
    tree.cluster1->insert("item_locked", 1);
    const QStringList enabled = enabledEntries(runContextMenu(viewport, at(tree.cluster1)));
    QCOMPARE(enabled.mid(0, 2), (QStringList{"Lock", "Unlock"}));
    QVERIFY(!enabled.contains("Estimated coordinates"));
    QCOMPARE(module()->getSelection(), QList<ClusterItem *>{tree.cluster1});
}

// Saves a picture of the dock with two clusters for a person to look at.
void TestClustersWidget::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The returned text is empty on success. Otherwise it says what went wrong or, when skipped is
    // set, why the check could not run, and it serves as the message in both cases.
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("dockWithTwoClusters"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Loads the file again, so a missing or unreadable picture fails here even if the child
    // reported success.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("clusters_window.png"))).isNull());
}

namespace {
// Entry point of the child process: it runs the slots of ScreenChecks with the arguments passed on
// by the parent, and its result goes back as the return value.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// One executable serves both purposes: the normal test run and the child started by screenshot().
// The .moc file is included after it because both Q_OBJECT classes are defined in this .cpp and
// not in a header.
MORVANDE_TEST_MAIN_WITH_CHILD(TestClustersWidget, runChecks)
#include "tst_clusterswidget.moc"
