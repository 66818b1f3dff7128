/*
 * Checks the ranges window, its tree model and its two filters against a small hand-made tree
 * whose geometry is known. The widget tests put a RangesTree into the module singleton, let it
 * calculate the biases, build the widget and send a Refresh event to fill the model; the text
 * tests use a bare model and refresh it themselves. Changes then come as module events, check box
 * clicks or edits of the items, and results are read from the model or the view. The view sits
 * behind a proxy, so its indexes must be translated. Pixel checks run in a child process.
 */
#include "support/contextmenu.h"
#include "support/screenchecks.h"
#include "support/documentbuilder.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "support/winloctree.h"
#include "app/vornsetting.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "winloc/clusteritem.h"
#include "winloc/rangesviewmodel.h"
#include "winloc/rangeswidget.h"
#include "winloc/winlocmodule.h"
#include "winloc/winlocproxymodel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

// Lets ClusterItem pointers travel in a QVariant, which QSignalSpy needs to record the arguments
// of signals that carry them.
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

// Two clusters of anchors on a plan (millimetres):
//   cluster 1: a1 (M1) at 0,0, a2 (M2) at 10 m,0, a3 (M3) at 0,5 m
//              r12 measured 10.0/10.1 m (bias 50), r13 5 m (no bias), r23 13 m (wrong: 1.82 m too long)
//   cluster 2: b1 (N1), b2 (N2), b3 (N3) on a line 3 m apart; rb12 and rb13 right
struct RangesTree
{
    // Members are initialised in the order they stand here, so the root, a cluster and its anchors
    // must come before the ranges that read the anchors' MACs and names.
    ClusterItem *root = new ClusterItem(ClusterItem::Root);
    ClusterItem *cluster1 = treeItem(ClusterItem::Cluster, root, {{"item_id", 1}});
    ClusterItem *a1 = anchor(cluster1, "A1", "M1", 0, 0);
    ClusterItem *a2 = anchor(cluster1, "A2", "M2", 10000, 0);
    ClusterItem *a3 = anchor(cluster1, "A3", "M3", 0, 5000);
    // The bias is the mean of the two directions less the distance on the plan: (10000 + 10100) /
    // 2 - 10000 = 50 mm.
    ClusterItem *r12 = range(cluster1, a1, a2, 10000, 10100);
    ClusterItem *r13 = range(cluster1, a1, a3, 5000, 5000);
    // The plan distance is the square root of 10000 * 10000 + 5000 * 5000, about 11180 mm, so
    // 13000 is some 1820 mm too long.
    ClusterItem *r23 = range(cluster1, a2, a3, 13000, 13000);
    ClusterItem *cluster2 = treeItem(ClusterItem::Cluster, root, {{"item_id", 2}});
    ClusterItem *b1 = anchor(cluster2, "B1", "N1", 0, -5000);
    ClusterItem *b2 = anchor(cluster2, "B2", "N2", 3000, -5000);
    ClusterItem *b3 = anchor(cluster2, "B3", "N3", 6000, -5000);
    // b2 and b3 have no range between them, which leaves room for the one that
    // modelStaysConsistent adds and removes.
    ClusterItem *rb12 = range(cluster2, b1, b2, 3000, 3000);
    ClusterItem *rb13 = range(cluster2, b1, b3, 6000, 6000);

    static ClusterItem *anchor(ClusterItem *cluster, const QString &name, const QString &mac, int x, int y)
    {
        // The uid is the name in lower case; x2 and y2 are the plan position that the bias
        // calculation measures from.
        return treeItem(ClusterItem::ClusterAnchor, cluster,
                        {{"item_uid", name.toLower()}, {"item_name", name}, {"mac", mac}, {"x2", x}, {"y2", y}});
    }
    // A range stores copies of its ends' MACs and names, not pointers to the anchors. mmA and mmB
    // are the two directions in millimetres, each with a spread of 10 mm.
    static ClusterItem *range(ClusterItem *cluster, const ClusterItem *a, const ClusterItem *b, int mmA, int mmB)
    {
        return treeItem(ClusterItem::Range, cluster,
                        {{"mac_a", a->getMac()}, {"name_a", a->getItemName()}, {"mac_b", b->getMac()},
                         {"name_b", b->getItemName()}, {"range_a", mmA}, {"std_a", 10}, {"range_b", mmB},
                         {"std_b", 10}});
    }
};

// Fetched anew on each call, so no test holds on to an instance across the InitInstance call in
// init.
WinLocModule *module()
{
    return WinLocModule::GetInstance();
}

// Walks the model depth first over column 0 and puts the texts of children in brackets after their
// parent, so a whole tree compares as one list. A range appears by its anchor A, so r12 and r13
// both read "A1 (M1)".
QStringList rowTexts(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QString text = index.data().toString();
        const QStringList below = rowTexts(model, index);
        if (!below.isEmpty())
            text += " [" + below.join(", ") + "]";
        texts.append(text);
    }
    return texts;
}

} // namespace

// Runs in a child process on a virtual screen (TestRangesWidget::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void dockWithOneClusterOpen()
    {
        // A child process starts with nothing set up, so the registration, the settings reset and
        // the module creation of the main test class are repeated here.
        const QDir folder(screenCheckArguments().value(0));
        registerDocumentMetaTypes();
        qRegisterMetaType<ClusterItem *>();
        QSettings().remove(QStringLiteral("RangesWidget"));
        WinLocModule::InitInstance(nullptr);
        RangesTree tree;
        module()->setCurrentRoot(tree.root);
        module()->updateClusterItems(true);
        // Dismissed after the calculation, because a calculation with true decides dismissals
        // again and could undo this.
        tree.r13->insert("dismissed", true);

        QMainWindow window;
        window.resize(1000, 500);
        auto *dock = new QDockWidget(QStringLiteral("Ranges (localization)"), &window);
        dock->setObjectName(QStringLiteral("dock_ranges"));
        auto *ranges = new RangesWidget(dock);
        ranges->setObjectName(QStringLiteral("ranges_view"));
        dock->setWidget(ranges);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.setCentralWidget(new QWidget(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The model reads the tree on Refresh, so the event has to come after the widget exists.
        emit module()->NotifyClustersEvent(module(), Refresh, nullptr);
        QTreeView *view = ranges->getView();
        // Goes from the model's index to the one the view knows; expand and visualRect below take
        // view indexes.
        const auto at = [&](const ClusterItem *item) {
            const QModelIndex source = ranges->getModel()->findIndex(item);
            return ranges->getProxy()->mapFromSource(source);
        };
        view->expand(at(tree.cluster1));
        // Gives the expanded rows a chance to be laid out before the window is grabbed.
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("ranges_window.png"))));

        // The wrong range's row is written in red, the others are not.
        const auto rowRect = [&](const ClusterItem *item) {
            // visualRect covers the cell of the first column. It is widened to the right edge of
            // the viewport and moved into window coordinates, because the picture is of the whole
            // window.
            QRect rect = view->visualRect(at(item));
            rect.setRight(view->viewport()->width() - 1);
            return rect.translated(view->viewport()->mapTo(&window, QPoint(0, 0)));
        };
        // The limits are loose because the edges of letters blend with the background. Qt::gray
        // has 160 in red but also 160 in green, so a dismissed row does not pass as red.
        const auto red = [](const QColor &c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
        // Letters cover a small part of a row, so half a percent of red pixels is enough for the
        // wrong range. r12 has the normal colour and r13 is dismissed, so neither may contain a
        // single one.
        QVERIFY(pixelShare(shot, rowRect(tree.r23), red) > 0.005);
        QCOMPARE(pixelShare(shot, rowRect(tree.r12), red), 0.0);
        QCOMPARE(pixelShare(shot, rowRect(tree.r13), red), 0.0);
        module()->clear();
    }
};

class TestRangesWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modelStaysConsistent();
    void columnsAndHeader();
    void texts_data();
    void texts();
    void biasShowsWholeInItsToolTip();
    void lastUpdated();
    void coloursAndFlags();
    void dismissing();
    void memberFilter();
    void wrongFilterFollowsUpdates();
    void selectionBothWays();
    void requestAndRefresh();
    void contextMenu();
    void screenshot();

private:
    // Returns a widget whose model is already filled from the tree, with biases calculated.
    std::unique_ptr<RangesWidget> makeWidget(RangesTree &tree);
    // Index as the view knows it, for use with selection, expansion and the current row; the
    // model's own calls take the result of findIndex instead.
    QModelIndex viewIndex(RangesWidget &widget, const ClusterItem *item, int column = 0) const;
    QCheckBox *checkBox(RangesWidget &widget, const char *name) const;
    // Registered once for the whole run and set back before each test; at(0) is
    // action_winloc_ranges.
    QList<QAction *> m_actions;
    // Filled by contextMenu alone. It is a member so that cleanup frees the document even when a
    // check in that test returns early.
    std::unique_ptr<Document> m_document;
};

void TestRangesWidget::initTestCase()
{
    registerDocumentMetaTypes();
    qRegisterMetaType<ClusterItem *>();
    m_actions = registerSharedActions(this, {"action_winloc_ranges"});
    // The context menu shows this text, and contextMenu finds the entry by it.
    m_actions.at(0)->setText("Request ranges");
}

void TestRangesWidget::init()
{
    resetSharedActions(m_actions);
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
    // The widget stores its header in this group when it is destroyed; without the removal a test
    // would start with the columns the one before left behind.
    QSettings().remove("RangesWidget");
}

void TestRangesWidget::cleanup()
{
    module()->clear();
    // The manager's pointer is cleared before the document is freed, so it is not left dangling.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

std::unique_ptr<RangesWidget> TestRangesWidget::makeWidget(RangesTree &tree)
{
    // The calculation runs first so that the biases exist when the model reads the tree. The
    // Refresh event comes last, as it has to reach a widget that already listens.
    module()->setCurrentRoot(tree.root);
    module()->updateClusterItems(true);
    auto widget = std::make_unique<RangesWidget>();
    widget->resize(900, 500);
    emit module()->NotifyClustersEvent(module(), Refresh, nullptr);
    return widget;
}

QModelIndex TestRangesWidget::viewIndex(RangesWidget &widget, const ClusterItem *item, int column) const
{
    // findIndex gives the item's index in the source model; the column is chosen there, before the
    // proxy translates the row for the view.
    const QModelIndex source = widget.getModel()->findIndex(item);
    return widget.getProxy()->mapFromSource(source.sibling(source.row(), column));
}

QCheckBox *TestRangesWidget::checkBox(RangesWidget &widget, const char *name) const
{
    auto *box = widget.findChild<QCheckBox *>(QString::fromLatin1(name));
    // QVERIFY cannot be used in a function that returns a value. Stopping the run here names the
    // missing box, where a null pointer would just crash in the caller.
    if (!box)
        qFatal("no check box %s", name);
    return box;
}

void TestRangesWidget::modelStaysConsistent()
{
    RangesTree tree;
    auto widget = makeWidget(tree);
    RangesViewModel *model = widget->getModel();
    // The tester checks the model's structure and signals on every change from here on, so the
    // steps below are tests even where nothing is compared.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(rowTexts(model), (QStringList{"Cluster # 1 [A1 (M1), A1 (M1), A2 (M2)]", "Cluster # 2 [B1 (N1), B1 (N1)]"}));

    QVERIFY(model->setData(model->findIndex(tree.r13), Qt::Unchecked, Qt::CheckStateRole));
    // The selection filter has no members yet and so lists nothing.
    checkBox(*widget, "cb_selected")->click();
    QCOMPARE(model->rowCount(), 0);
    // b3 is an end of rb13 alone, so cluster 2 keeps one range and cluster 1 drops out. rb13
    // matches the plan, so the wrong filter on top leaves nothing: a range has to pass both
    // filters.
    module()->setSelection(this, {tree.b3});
    QCOMPARE(rowTexts(model), QStringList{"Cluster # 2 [B1 (N1)]"});
    checkBox(*widget, "cb_wrong")->click();
    QCOMPARE(model->rowCount(), 0);
    // Both filters go off again, as the range added next is not wrong and would stay hidden.
    checkBox(*widget, "cb_selected")->click();
    checkBox(*widget, "cb_wrong")->click();

    // A collection brings a range and takes it away again.
    ClusterItem *extra = RangesTree::range(tree.cluster2, tree.b2, tree.b3, 3000, 3000);
    // The item is already in the tree when Insert tells the model about it. On the way out Remove
    // comes before delete, because the model hands out item pointers and must not keep one to
    // freed memory.
    emit module()->NotifyClustersEvent(module(), Insert, extra);
    QVERIFY(model->findIndex(extra).isValid());
    emit module()->NotifyClustersEvent(module(), Remove, extra);
    QVERIFY(!model->findIndex(extra).isValid());
    delete extra;

    // Clear empties the model but not the tree, so the Refresh after it finds both clusters again.
    emit module()->NotifyClustersEvent(module(), Clear, nullptr);
    QCOMPARE(model->rowCount(), 0);
    emit module()->NotifyClustersEvent(module(), Refresh, nullptr);
    QCOMPARE(model->rowCount(), 2);
}

void TestRangesWidget::columnsAndHeader()
{
    RangesTree tree;
    {
        // The inner block ends this widget's life, which is when it writes its header to the
        // settings read further down.
        auto widget = makeWidget(tree);
        RangesViewModel *model = widget->getModel();
        const QStringList titles{"Name / Anchor A (MAC)", "Anchor B (MAC)", "Range: A -> B", "Range: A <- B", "Range",
                                 "Delta", "Bias", "Last updated A", "Last updated B", "Last updated"};
        for (int column = 0; column < titles.size(); ++column) {
            QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), titles.at(column));
            QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        }
        // There are ten columns, 0 to 9, so 10 is the first one out of range.
        QVERIFY(!model->headerData(10, Qt::Horizontal).isValid());
        QCOMPARE(model->columnCount(model->index(0, 0)), 10);

        QTreeView *view = widget->getView();
        // The -1 marks Delta, whose width is not checked. The widths of hidden columns are not
        // compared either.
        const QList<int> widths{150, 150, 100, 100, 100, -1, 50, 100, 100, 100};
        for (int column = 0; column < widths.size(); ++column) {
            const bool hidden = column == 2 || column == 3 || column == 7 || column == 8;
            QCOMPARE(view->isColumnHidden(column), hidden);
            if (!hidden && widths.at(column) > 0)
                QCOMPARE(view->columnWidth(column), widths.at(column));
        }
        // The installer shows a hidden column and widens another: kept at closing.
        view->setColumnHidden(2, false);
        view->setColumnWidth(0, 222);
    }
    QSettings settings;
    QVERIFY(!settings.value("RangesWidget/header_state").toByteArray().isEmpty());
    QVERIFY(!settings.value("RangesWidget/header_geometry").toByteArray().isEmpty());
    // A second widget starts from the stored header, so the 222 set on the first one comes back.
    auto widget = std::make_unique<RangesWidget>();
    QCOMPARE(widget->getView()->columnWidth(0), 222);
    // The per-direction columns are hidden whatever the settings held.
    QVERIFY(widget->getView()->isColumnHidden(2));
}

void TestRangesWidget::texts_data()
{
    // Each data row puts its keys on an otherwise empty range. Lengths are stored in millimetres
    // and shown in metres with three decimals, so 12345 reads 12.345.
    QTest::addColumn<QVariantMap>("keys");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    const QVariantMap named{{"name_a", "Anchor 7"}, {"mac_a", "A1B2C3D4E5F6"}, {"name_b", "Anchor 8"}};
    QTest::newRow("name and MAC") << named << 0 << "Anchor 7 (A1B2C3D4E5F6)";
    // There is no mac_b among the keys, so the brackets are left out altogether.
    QTest::newRow("name without MAC") << named << 1 << "Anchor 8";
    // A spread of 15 mm follows the range as 0.015; a spread of 0, as in the next row, is not
    // shown.
    QTest::newRow("range with spread") << QVariantMap{{"range", 12345}, {"std", 15}} << 4 << QString::fromUtf8("12.345 (\u00b10.015)");
    QTest::newRow("range without spread") << QVariantMap{{"range_a", 12345}, {"std_a", 0}} << 2 << "12.345";
    // A missing direction gives an empty cell, not 0.000.
    QTest::newRow("no range B") << QVariantMap{{"range_a", 12345}} << 3 << "";
    // 10100 - 10000 = 100 mm, shown as 0.100. Delta needs both directions, so a missing one and a
    // zero one both leave the cell empty, as the next two rows show.
    QTest::newRow("delta") << QVariantMap{{"range_a", 10000}, {"range_b", 10100}} << 5 << "0.100 (1.0%)";
    QTest::newRow("delta without range B") << QVariantMap{{"range_a", 10000}} << 5 << "";
    QTest::newRow("delta with a zero direction") << QVariantMap{{"range_a", 10000}, {"range_b", 0}} << 5 << "";
    // 250 of 10000 is 2.5%. In the negative case the sign stays on the length alone, and with a
    // range of 0 the percentage is dropped, since it would divide by zero.
    QTest::newRow("bias") << QVariantMap{{"bias", 250}, {"range", 10000}} << 6 << "0.250 (2.5%)";
    QTest::newRow("negative bias") << QVariantMap{{"bias", -250}, {"range", 10000}} << 6 << "-0.250 (2.5%)";
    QTest::newRow("bias without range") << QVariantMap{{"bias", 250}, {"range", 0}} << 6 << "0.250";
    // A bias of exactly 0 leaves the cell empty, unlike the -0.4 below, which is not zero and
    // still shows a rounded text.
    QTest::newRow("zero bias") << QVariantMap{{"bias", 0}, {"range", 10000}} << 6 << "";
    // Less than half a millimetre below zero reads as zero, without a sign.
    QTest::newRow("bias just below zero") << QVariantMap{{"bias", -0.4}, {"range", 0}} << 6 << "0.000";
    // -0.6 mm rounds to -1 mm, so here the sign is kept.
    QTest::newRow("bias of half a millimetre below zero")
            << QVariantMap{{"bias", -0.6}, {"range", 0}} << 6 << "-0.001";
    QTest::newRow("range just below zero") << QVariantMap{{"range", -0.3}} << 4 << "0.000";
    QTest::newRow("no times") << QVariantMap{} << 9 << "";
}

void TestRangesWidget::texts()
{
    QFETCH(QVariantMap, keys);
    QFETCH(int, column);
    QFETCH(QString, text);
    RangesTree tree;
    // The range starts without keys and updateClusterItems is not called, so the model shows what
    // the data row gave and no calculated bias takes its place.
    ClusterItem *range = treeItem(ClusterItem::Range, tree.cluster1, {});
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        range->insert(it.key(), it.value());
    module()->setCurrentRoot(tree.root);
    RangesViewModel model;
    model.refresh();
    const QModelIndex index = model.findIndex(range);
    QVERIFY(index.isValid());
    QCOMPARE(index.sibling(index.row(), column).data().toString(), text);
    // A cluster has its text in the first column and no value in a range column such as 4.
    // cluster1 is the first child of the root, hence row 0 in the next line.
    QCOMPARE(model.findIndex(tree.cluster1).data().toString(), QStringLiteral("Cluster # 1"));
    QVERIFY(!model.findIndex(tree.cluster1).sibling(0, 4).data().isValid());
}

// The Bias column is narrow: a bias text it cuts shows whole in the cell's tool tip.
void TestRangesWidget::biasShowsWholeInItsToolTip()
{
    RangesTree tree;
    // 1250 of 10000 is 12.5%, and the tool tip repeats the cell's text with the sign on the
    // length.
    ClusterItem *range = treeItem(ClusterItem::Range, tree.cluster1, {{"bias", -1250}, {"range", 10000}});
    // A zero bias has an empty cell, so its tool tip must be missing too and not an empty string.
    ClusterItem *none = treeItem(ClusterItem::Range, tree.cluster1, {{"bias", 0}, {"range", 10000}});
    module()->setCurrentRoot(tree.root);
    RangesViewModel model;
    model.refresh();
    const QModelIndex index = model.findIndex(range);
    QCOMPARE(index.sibling(index.row(), 6).data(Qt::ToolTipRole).toString(), QStringLiteral("-1.250 (12.5%)"));
    // Delta, one column to the left, gives no tool tip.
    QVERIFY(!index.sibling(index.row(), 5).data(Qt::ToolTipRole).isValid());
    const QModelIndex zero = model.findIndex(none);
    QVERIFY(!zero.sibling(zero.row(), 6).data(Qt::ToolTipRole).isValid());
}

void TestRangesWidget::lastUpdated()
{
    RangesTree tree;
    const QDateTime older(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
    const QDateTime newer(QDate(2026, 3, 2), QTime(9, 45), Qt::UTC);
    // Times are given in UTC and shown in local time in the system's short format. Building the
    // expected text the same way makes the test independent of time zone and language.
    const auto shortText = [](const QDateTime &time) {
        return QLocale::system().toString(time.toLocalTime(), QLocale::ShortFormat);
    };
    // The three ranges cover the cases: r12 has a time for both directions, r13 for one and r23
    // for none.
    tree.r12->insert("ts_a", newer);
    tree.r12->insert("ts_b", older);
    tree.r13->insert("ts_b", newer);
    module()->setCurrentRoot(tree.root);
    RangesViewModel model;
    model.refresh();
    const auto cell = [&](const ClusterItem *item, int column) {
        const QModelIndex index = model.findIndex(item);
        return index.sibling(index.row(), column).data().toString();
    };
    // With two times the common column shows the older one, although direction A was updated
    // later. With one time it shows that one, and with none it stays empty.
    QCOMPARE(cell(tree.r12, 9), shortText(older));
    QCOMPARE(cell(tree.r12, 7), shortText(newer));
    QCOMPARE(cell(tree.r13, 9), shortText(newer));
    QCOMPARE(cell(tree.r23, 9), QString());
}

void TestRangesWidget::coloursAndFlags()
{
    RangesTree tree;
    // Marks cluster 1 as checked, which the font check further down expects to see as bold;
    // cluster 2 has no such key.
    tree.cluster1->insert("item_checked", 1);
    auto widget = makeWidget(tree);
    RangesViewModel *model = widget->getModel();
    // Asks the model anew on each call. The edits below send no event, so the colours must be
    // worked out from the item at the moment they are read.
    const auto colour = [&](const ClusterItem *item, int column) {
        const QModelIndex index = model->findIndex(item);
        return index.sibling(index.row(), column).data(Qt::ForegroundRole).value<QColor>();
    };
    const QColor normal = colour(tree.cluster1, 0);
    QCOMPARE(normal, QColor(Qt::darkBlue));
    QCOMPARE(colour(tree.r12, 3), normal);
    // r23 is about 1820 mm too long and the limit is 1000.
    QCOMPARE(colour(tree.r23, 5), QColor(Qt::red));
    // Gray wins over red: the bias is as wrong as before, but the range is now dismissed.
    tree.r23->insert("dismissed", true);
    QCOMPARE(colour(tree.r23, 0), QColor(Qt::gray));

    // Wrong after rounding: 1001 is, 1000.4 is not.
    tree.r13->insert("bias", 1000.4);
    QCOMPARE(colour(tree.r13, 0), normal);
    // The size of the bias counts, not its sign.
    tree.r13->insert("bias", -1001);
    QCOMPARE(colour(tree.r13, 0), QColor(Qt::red));

    QVERIFY(model->findIndex(tree.cluster1).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model->findIndex(tree.cluster2).data(Qt::FontRole).value<QFont>().bold());

    const QModelIndex r12 = model->findIndex(tree.r12);
    // 49 is selectable (1), user checkable (16) and enabled (32).
    QCOMPARE(int(model->flags(r12)), 49);
    // The tick is the opposite of dismissed: r12 is in use and ticked, while r23 was dismissed
    // above and is not.
    QCOMPARE(r12.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->findIndex(tree.r23).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // 33 is selectable and enabled without the tick: the box of a range sits in column 0 alone,
    // and a cluster has none.
    for (int column = 1; column < 10; ++column)
        QCOMPARE(int(model->flags(r12.sibling(r12.row(), column))), 33);
    QCOMPARE(int(model->flags(model->findIndex(tree.cluster1))), 33);
    QVERIFY(!model->findIndex(tree.cluster1).data(Qt::CheckStateRole).isValid());
    QCOMPARE(int(model->flags(QModelIndex())), 0);
    QVERIFY(!model->setData(r12, "x", Qt::EditRole));
}

void TestRangesWidget::dismissing()
{
    RangesTree tree;
    auto widget = makeWidget(tree);
    RangesViewModel *model = widget->getModel();
    QTreeView *view = widget->getView();
    view->expandAll();
    const QList<ClusterItem *> ranges{tree.r12, tree.r13, tree.r23, tree.rb12, tree.rb13};
    // The selection belongs to the view and takes proxy indexes, while setData further down is
    // called on the source model with its own.
    QItemSelection selection;
    for (const ClusterItem *range : ranges)
        selection.select(viewIndex(*widget, range), viewIndex(*widget, range));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // The anchors moved since the last calculation: the tick recalculates every cluster.
    tree.a2->insert("x2", 11000);
    tree.b3->insert("x2", 7000);
    // The spies are attached after the setup, so they count what the tick itself causes.
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // r13 is part of the selection, so unticking it dismisses the five selected ranges together.
    QVERIFY(model->setData(model->findIndex(tree.r13), Qt::Unchecked, Qt::CheckStateRole));
    for (const ClusterItem *range : ranges) {
        QCOMPARE(range->value("dismissed"), QVariant(true));
        QCOMPARE(model->findIndex(range).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    }
    // One recalculation for each of the two clusters, not one for each of the five ranges.
    QCOMPARE(refreshed.size(), 2);
    // a1 is an end of r12 and r13, and both are now dismissed.
    QCOMPARE(tree.a1->getInt("ranges_dismiss_count"), 2);
    // The mean of 10050 mm less the new distance of 11000 mm gives -950, so a dismissed range
    // still gets a fresh bias.
    QCOMPARE(tree.r12->getInt("bias"), 50 - 1000);
    // Every row told, so the view repaints the ranges it did not tick.
    QSet<const ClusterItem *> told;
    // Just the first index of each signal is looked at, so a range counts as told when a signal
    // starts at its row.
    for (const QList<QVariant> &call : changed)
        told.insert(model->getItemData(call.at(0).toModelIndex()));
    for (const ClusterItem *range : ranges)
        QVERIFY(told.contains(range));

    // Ticked again outside the selection: that range alone, stored as false.
    view->selectionModel()->select(viewIndex(*widget, tree.r12), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(model->setData(model->findIndex(tree.rb12), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(tree.rb12->value("dismissed"), QVariant(false));
    QVERIFY(tree.r12->isDismissed() && tree.rb13->isDismissed());
    // A recalculation that keeps dismissals keeps the installer's choice even for a good range.
    module()->updateClusterItems(false);
    // r13 measures exactly its plan distance of 5 m, so nothing but the kept choice explains that
    // it is still dismissed.
    QVERIFY(tree.r13->isDismissed());
}

void TestRangesWidget::memberFilter()
{
    RangesTree tree;
    auto widget = makeWidget(tree);
    RangesViewModel *model = widget->getModel();
    QTreeView *view = widget->getView();
    checkBox(*widget, "cb_selected")->click();
    // An empty member list lets nothing through; it does not mean that the filter is off.
    QCOMPARE(model->rowCount(), 0);

    // An anchor selected on the canvas: its ranges at either end, expanded.
    module()->setSelection(this, {tree.a2});
    // a2 is end B of r12 and end A of r23. r13 runs from a1 to a3 and drops out.
    QCOMPARE(rowTexts(model), QStringList{"Cluster # 1 [A1 (M1), A2 (M2)]"});
    // r12 and r13 both read "A1 (M1)", so the texts cannot prove which one is listed. The items
    // are compared as sets, which leaves their order open.
    QCOMPARE(QSet<ClusterItem *>({model->getItemData(model->index(0, 0, model->index(0, 0))),
                                  model->getItemData(model->index(1, 0, model->index(0, 0)))}),
             QSet<ClusterItem *>({tree.r12, tree.r23}));
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster1)));

    // Off and on again keeps the expanded clusters and the members.
    checkBox(*widget, "cb_selected")->click();
    QCOMPARE(model->rowCount(), 2);
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster1)));
    // Cluster 2 was filtered out when cluster 1 was expanded, and it comes back collapsed.
    QVERIFY(!view->isExpanded(viewIndex(*widget, tree.cluster2)));
    checkBox(*widget, "cb_selected")->click();
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster1)));

    // A selection without anchors leaves the members; a refresh forgets them.
    module()->setSelection(this, {tree.cluster2});
    // A cluster is not an anchor, so a2 remains the member and cluster 1 stays listed.
    QCOMPARE(model->rowCount(), 1);
    emit module()->NotifyClustersEvent(module(), Refresh, nullptr);
    QCOMPARE(model->rowCount(), 0);
}

void TestRangesWidget::wrongFilterFollowsUpdates()
{
    RangesTree tree;
    auto widget = makeWidget(tree);
    RangesViewModel *model = widget->getModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView *view = widget->getView();
    // Expanded before the filter goes on, to see that rebuilding the rows does not collapse the
    // cluster.
    view->expand(viewIndex(*widget, tree.cluster1));
    checkBox(*widget, "cb_wrong")->click();
    // r23 is the one range that is more than 1000 mm off; r12 has 50 mm and the others fit the
    // plan.
    QCOMPARE(rowTexts(model), QStringList{"Cluster # 1 [A2 (M2)]"});
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster1)));

    // r12 becomes wrong: listed under its listed cluster.
    tree.r12->insert("bias", 1500);
    // insert changes the key alone; the Update event makes the model decide again whether the
    // range is listed. No recalculation runs, so the bias set by hand stays.
    emit module()->NotifyClustersEvent(module(), Update, tree.r12);
    QCOMPARE(model->findIndex(tree.r12).parent(), model->findIndex(tree.cluster1));
    // r23 falls to exactly a metre: gone.
    tree.r23->insert("bias", 1000);
    emit module()->NotifyClustersEvent(module(), Update, tree.r23);
    QVERIFY(!model->findIndex(tree.r23).isValid());
    // A wrong range of an unlisted cluster comes in at the top level.
    tree.rb13->insert("bias", -2000);
    emit module()->NotifyClustersEvent(module(), Update, tree.rb13);
    QVERIFY(model->findIndex(tree.rb13).isValid());
    QVERIFY(!model->findIndex(tree.rb13).parent().isValid());
    // Updates of other items change nothing.
    emit module()->NotifyClustersEvent(module(), Update, tree.a1);
    // The two top rows are cluster 1 and rb13; a1 is an anchor and gets no row.
    QCOMPARE(model->rowCount(), 2);
}

void TestRangesWidget::selectionBothWays()
{
    RangesTree tree;
    auto widget = makeWidget(tree);
    QTreeView *view = widget->getView();
    // Counts notifications from the module, whoever causes them, to catch a selection that is sent
    // back.
    QSignalSpy notified(module(), &WinLocModule::NotifyClustersEvent);
    // The canvas selects two ranges: selected and expanded, nothing sent back.
    module()->setSelection(this, {tree.rb13, tree.r23});
    // This one is setSelection's own. A second would mean that the widget answered a selection it
    // had just received, which could go back and forth between windows.
    QCOMPARE(notified.size(), 1);
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster1)));
    QVERIFY(view->isExpanded(viewIndex(*widget, tree.cluster2)));
    QCOMPARE(view->selectionModel()->selectedRows(0).size(), 2);
    // The first item of the list becomes the current row, and the module keeps the order it was
    // given.
    QCOMPARE(view->currentIndex(), viewIndex(*widget, tree.rb13));
    QCOMPARE(module()->getSelection(), (QList<ClusterItem *>{tree.rb13, tree.r23}));

    // Selected here: sent with the window as sender, the current row first.
    view->selectionModel()->select(viewIndex(*widget, tree.r12), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Select without a clear adds r13 to r12. r12 was chosen first, but r13 is the current row and
    // so leads the list.
    view->selectionModel()->setCurrentIndex(viewIndex(*widget, tree.r13), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(module()->getSelection(), (QList<ClusterItem *>{tree.r13, tree.r12}));
    // Argument 0 is the sender. It has to be the widget, so that listeners can tell where the
    // selection came from.
    QCOMPARE(notified.last().at(0).value<QObject *>(), static_cast<QObject *>(widget.get()));
    // An empty selection from elsewhere clears the rows.
    module()->setSelection(this, {});
    QVERIFY(view->selectionModel()->selectedRows(0).isEmpty());
}

void TestRangesWidget::requestAndRefresh()
{
    RangesTree tree;
    auto widget = makeWidget(tree);
    QAction *request = m_actions.at(0);
    QSignalSpy toggled(request, &QAction::toggled);
    auto *button = widget->findChild<QToolButton *>("button_request");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Update"));
    // A click asks for ranges and does not switch the request off again, so the second click
    // changes nothing and two clicks give one toggled signal.
    button->click();
    QVERIFY(request->isChecked());
    button->click();
    QVERIFY(request->isChecked());
    QCOMPARE(toggled.size(), 1);

    // F5 recalculates every cluster, deciding dismissals again.
    tree.r12->insert("dismissed", true);
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);
    widget->show();
    // The window is shown and the view focused before the key is sent, so that F5 arrives as it
    // would from a keyboard.
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->getView()->setFocus();
    QTest::keyClick(widget->getView(), Qt::Key_F5);
    QCOMPARE(refreshed.size(), 2);
    // r12 is 50 mm off, well within the limit, so deciding again lifts the dismissal set by hand.
    QVERIFY(!tree.r12->isDismissed());
}

void TestRangesWidget::contextMenu()
{
    RangesTree tree;
    auto widget = makeWidget(tree);
    QWidget *viewport = widget->getView()->viewport();
    // No document is current yet, and without one the menu has no entries.
    QVERIFY(runContextMenu(viewport, QPoint(5, 5)).isEmpty());

    m_document = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    // Disabled on purpose: the entry must stay in its place in the menu but not be offered.
    m_actions.at(0)->setEnabled(false);
    QList<MenuEntry> entries = runContextMenu(viewport, QPoint(5, 5));
    QStringList texts;
    for (const MenuEntry &entry : entries)
        texts.append(entry.text);
    // Request, separator, two entries that are just counted here, separator and refresh. A
    // separator is reported as "-", and a wrong count prints the texts found.
    QVERIFY2(texts.size() == 6, qPrintable(texts.join(" | ")));
    QCOMPARE(texts.at(0), QStringLiteral("Request ranges"));
    QCOMPARE(texts.at(1), QStringLiteral("-"));
    QCOMPARE(texts.mid(4), (QStringList{"-", "&Refresh"}));
    QVERIFY(!enabledEntries(entries).contains("Request ranges"));

    // The request entry works like the button.
    m_actions.at(0)->setEnabled(true);
    // Given a text, the helper chooses that entry. The action is enabled first, because a disabled
    // one does not trigger.
    runContextMenu(viewport, QPoint(5, 5), "Request ranges");
    QVERIFY(m_actions.at(0)->isChecked());
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);
    runContextMenu(viewport, QPoint(5, 5), "&Refresh");
    // The menu entry does the same as F5: one recalculation for each of the two clusters.
    QCOMPARE(refreshed.size(), 2);
}

void TestRangesWidget::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The text is empty when the check passed and otherwise holds the reason. A skip fills it as
    // well, so the flag is looked at first.
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("dockWithOneClusterOpen"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Reading the file back shows that the child process left a picture that loads in the folder.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("ranges_window.png"))).isNull());
}

namespace {
// Runs in the child process: the arguments passed on here name the check to run and the folder
// that dockWithOneClusterOpen reads.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// Gives the program two ways to start: the tests themselves, or runChecks when screenshot starts
// it again as a child.
MORVANDE_TEST_MAIN_WITH_CHILD(TestRangesWidget, runChecks)
#include "tst_rangeswidget.moc"
