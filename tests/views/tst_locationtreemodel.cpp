/*
 * Checks what the location tree shows and how edits made through it reach the document. Each test
 * builds a small document from JSON, binds a tree model to it and refreshes it, then finds rows by
 * the object they stand for and compares their text, colours, fonts or row counts. Changes are
 * made either through the model or directly on the document's objects, and most are read back
 * without a further refresh. Tests share no document; the application settings are the one state
 * they have in common, and these are cleared after every test.
 */
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "support/documentbuilder.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"
#include "views/locationtreemodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The tree of a document, built as the workspace builds it.
struct Tree
{
    // An empty JSON string gives the builder's default document: one site with the areas Hall and
    // Annex, each holding one plan.
    explicit Tree(const QString &json = QString())
        : document(DocumentBuilder::build(json))
    {
        // The document has to be bound first, because the refresh builds the rows from whatever
        // document the model holds at that moment.
        model.setDocument(document.get());
        model.refresh();
    }

    // Searches depth first, testing a row before its children, and matches by pointer, so two
    // items of the same name are never confused. An invalid parent means the top level, and an
    // invalid result means the item has no row. Tests call it again after rows change rather than
    // keep an index across the change.
    QModelIndex find(const IProperties *item, const QModelIndex &parent = QModelIndex()) const
    {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (model.getData(index) == item)
                return index;
            const QModelIndex found = find(item, index);
            if (found.isValid())
                return found;
        }
        return QModelIndex();
    }

    // An item without a row gives an empty string, since an invalid index yields no data; a
    // comparison with the expected label then fails without a crash.
    QString text(const IProperties *item) const { return find(item).data(Qt::DisplayRole).toString(); }
    SubLocation *area(const QString &name) const { return DocumentBuilder::area(document.get(), name); }

    // Declared before the model so that it is built first and destroyed last: the model never
    // outlives the document it points to.
    std::unique_ptr<Document> document;
    LocationTreeModel model;
};

// Counts the place model's update announcements.
struct UpdateCounter
{
    explicit UpdateCounter(PlaceModel *places)
    {
        connection = QObject::connect(places, &PlaceModel::NotifyEvent, [this](eNotify code, IProperties *) {
            count += code == Update ? 1 : 0;
        });
    }
    // The lambda captures this and has no receiver object to end the connection, so it must be cut
    // here; a later announcement would otherwise write to a counter that is gone.
    ~UpdateCounter() { QObject::disconnect(connection); }
    int count = 0;
    QMetaObject::Connection connection;
};
}

class TestLocationTreeModel : public QObject
{
    Q_OBJECT
private slots:
    // The settings are a singleton that outlives each test, and this also runs after each data
    // row, so an inactivity timeout set by one row cannot change the counts of the next.
    void cleanup() { VornSetting::getInstance()->clear(); }

    // The label is the area's name followed by its anchors and its trackables in brackets; the
    // brackets are left out when both counts are zero, as for Annex here.
    void areaRowCountsAnchorsAndActiveTrackables_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("inactivitySeconds");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("expected");
        const QString threeAnchors =
            R"({"anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall"}, {"name": "A3", "area": "Hall"}]})";
        QTest::newRow("three anchors, no trackable") << threeAnchors << 0 << "Hall" << "Hall (3, 0)";
        QTest::newRow("neither") << threeAnchors << 0 << "Annex" << "Annex";
        QTest::newRow("deleted anchor not counted")
            << R"({"anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall", "deleted": true}]})" << 0
            << "Hall" << "Hall (1, 0)";
        // With a timeout of 60, T1's node at 3600 is inactive and T2's at 5 is active. T3 has no
        // node and still counts, which gives 2.
        QTest::newRow("trackable with inactive node not counted")
            << R"({"nodes": [{"mac": "00AA000000000001", "heard": 3600}, {"mac": "00AA000000000002", "heard": 5}],
                  "trackables": [{"name": "T1", "area": "Annex", "mac": "00AA000000000001"},
                                 {"name": "T2", "area": "Annex", "mac": "00AA000000000002"},
                                 {"name": "T3", "area": "Annex"}]})"
            << 60 << "Annex" << "Annex (0, 2)";
        QTest::newRow("deleted trackable not counted")
            << R"({"trackables": [{"name": "T1", "area": "Hall", "deleted": true}, {"name": "T2", "area": "Hall"}]})"
            << 0 << "Hall" << "Hall (0, 1)";
    }

    void areaRowCountsAnchorsAndActiveTrackables()
    {
        QFETCH(QString, json);
        QFETCH(int, inactivitySeconds);
        QFETCH(QString, area);
        QFETCH(QString, expected);
        // Set before the tree is built, so that its first refresh already counts with this
        // timeout.
        VornSetting::getInstance()->insert("inactivity_timeout", inactivitySeconds);
        Tree tree(json);
        QCOMPARE(tree.text(tree.area(area)), expected);
    }

    // The labels must follow the nodes model's announcements alone, as nothing here refreshes the
    // tree. Hall starts at (2, 1) and Annex with no counts; moving A2, adding A3 and moving T1
    // leave Hall at (1, 0) and Annex at (2, 1).
    void countsFollowTheNodesModel()
    {
        Tree tree(R"({"anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall"}],
                      "trackables": [{"name": "T1", "area": "Hall"}]})");
        NodesModel *nodes = tree.document->getNodesModel();
        SubLocation *hall = tree.area("Hall");
        SubLocation *annex = tree.area("Annex");

        Anchor *moved = DocumentBuilder::anchor(tree.document.get(), "A2");
        moved->insert("sublocation_uid", annex->getUID());
        nodes->updateAnchor(moved, true);
        QCOMPARE(tree.text(hall), QStringLiteral("Hall (1, 1)"));
        QCOMPARE(tree.text(annex), QStringLiteral("Annex (1, 0)"));

        nodes->insertAnchor(NodeItemFactory::anchor("A3", "A3", annex->getUID()), true);
        QCOMPARE(tree.text(annex), QStringLiteral("Annex (2, 0)"));

        TrackableObject *walker = DocumentBuilder::trackable(tree.document.get(), "T1");
        // The position is edited in a local copy and written back. The test then emits the signal
        // itself, and the labels are read only after that.
        Position position = walker->getPosition();
        position.insert("sl_id", annex->getUID());
        walker->setPosition(position);
        emit nodes->PositionChanged(walker);
        QCOMPARE(tree.text(hall), QStringLiteral("Hall (1, 0)"));
        QCOMPARE(tree.text(annex), QStringLiteral("Annex (2, 1)"));
    }

    void emptyNameReadsUndefined()
    {
        Tree tree(R"({"site": ""})");
        QCOMPARE(tree.text(DocumentBuilder::site(tree.document.get())), QStringLiteral("undefined"));
    }

    // Each flag has its own effect: deleted strikes the text out, updated makes it bold, and the
    // colour comes from one flag only. Inserted together with deleted is therefore blue but still
    // struck out.
    void changeFlagsShowInFontAndColour_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("hasFont");
        QTest::addColumn<bool>("struckOut");
        QTest::addColumn<bool>("bold");
        QTest::newRow("unchanged") << 0 << true << QColor(Qt::black) << false << false << false;
        QTest::newRow("inserted") << int(IProperties::InsertedFlag) << true << QColor(Qt::blue) << true << false
                                  << false;
        QTest::newRow("deleted and updated")
            << int(IProperties::DeletedFlag | IProperties::UpdatedFlag) << true << QColor(Qt::red) << true << true
            << true;
        QTest::newRow("inserted wins over deleted")
            << int(IProperties::DeletedFlag | IProperties::InsertedFlag) << true << QColor(Qt::blue) << true << true
            << false;
        // A plan without image data is black at an alpha of 125 out of 255, so it looks faded, and
        // it needs no font of its own.
        QTest::newRow("no image data") << 0 << false << QColor(0, 0, 0, 125) << false << false << false;
    }

    void changeFlagsShowInFontAndColour()
    {
        QFETCH(int, flags);
        QFETCH(bool, withImage);
        QFETCH(QColor, colour);
        QFETCH(bool, hasFont);
        QFETCH(bool, struckOut);
        QFETCH(bool, bold);
        Tree tree(withImage ? QString() : R"({"plans": {"Hall": [{"name": "Sketch", "image": false}]}})");
        FloorPlan *plan = DocumentBuilder::plan(tree.document.get(), "Hall");
        // The flags change after the tree was built, so the roles have to show them without a
        // refresh.
        plan->setChangedFlags(flags);
        const QModelIndex index = tree.find(plan);
        QVERIFY(index.isValid());

        QCOMPARE(index.data(Qt::ForegroundRole).value<QBrush>().color(), colour);
        // With no flags the role gives an invalid value, which leaves the view's own font in use;
        // only a valid one has attributes to compare.
        const QVariant font = index.data(Qt::FontRole);
        QCOMPARE(font.isValid(), hasFont);
        if (hasFont) {
            QCOMPARE(font.value<QFont>().strikeOut(), struckOut);
            QCOMPARE(font.value<QFont>().bold(), bold);
        }
    }

    // An edit that leaves the name as it was must be refused without an announcement or a changed
    // flag, or merely opening and closing the editor would mark the area as changed. A real rename
    // is announced exactly once, and the index taken before it stays usable.
    void renamingToThePresentNameChangesNothing()
    {
        Tree tree;
        SubLocation *hall = tree.area("Hall");
        UpdateCounter updates(tree.document->getPlaceModel());
        const QModelIndex index = tree.find(hall);

        QVERIFY(!tree.model.setData(index, QStringLiteral("Hall"), Qt::EditRole));
        QCOMPARE(updates.count, 0);
        QCOMPARE(hall->getChangedFlags(), 0);

        QVERIFY(tree.model.setData(index, QStringLiteral("Main hall"), Qt::EditRole));
        QCOMPARE(updates.count, 1);
        QCOMPARE(hall->getName(), QStringLiteral("Main hall"));
        QVERIFY(hall->isChanged());
        QCOMPARE(index.data(Qt::EditRole).toString(), QStringLiteral("Main hall"));
    }

    void plansAreNamedByDisplayName()
    {
        Tree tree;
        FloorPlan *plan = DocumentBuilder::plan(tree.document.get(), "Annex");
        const QModelIndex index = tree.find(plan);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("Annex plan"));
        QVERIFY(tree.model.setData(index, QStringLiteral("Annex east"), Qt::EditRole));
        QCOMPARE(plan->getDisplayName(), QStringLiteral("Annex east"));
    }

    void refreshSortsByNameAndLeavesEmptyPlansOut()
    {
        // Upper before Lower is not alphabetical, so finding Upper first shows that sorting
        // applies to areas and not to plans.
        Tree tree(R"({"plans": {"Hall": [], "Annex": ["Upper", "Lower"]}})");
        const QModelIndex site = tree.model.index(0, 0);
        QCOMPARE(tree.model.rowCount(), 1);
        QCOMPARE(tree.model.rowCount(site), 2);
        QCOMPARE(tree.model.index(0, 0, site).data().toString(), QStringLiteral("Annex"));
        QCOMPARE(tree.model.index(1, 0, site).data().toString(), QStringLiteral("Hall"));
        // Hall has only the empty plan every area gets; Annex's plans keep their order.
        QCOMPARE(tree.model.rowCount(tree.find(tree.area("Hall"))), 0);
        const QModelIndex annex = tree.find(tree.area("Annex"));
        QCOMPARE(tree.model.rowCount(annex), 2);
        QCOMPARE(tree.model.index(0, 0, annex).data().toString(), QStringLiteral("Upper"));
    }

    void currentPlanHasItsOwnIcon()
    {
        Tree tree(R"({"plans": {"Hall": ["Ground", "Upper"]}})");
        SubLocation *hall = tree.area("Hall");
        FloorPlan *upper = hall->getFloorPlans().at(1);
        // Made current after the tree was built, so the icon must follow the area's current plan
        // without a refresh.
        hall->setCurFloorPlan(upper);
        const QImage current = tree.find(upper).data(Qt::DecorationRole).value<QImage>();
        const QImage plain = tree.find(hall->getFloorPlans().at(0)).data(Qt::DecorationRole).value<QImage>();
        QCOMPARE(current.size(), QSize(8, 8));
        QCOMPARE(plain.size(), QSize(8, 8));
        // Both icons have the same size, so this compares their pixels. Areas have no icon at all.
        QVERIFY(current != plain);
        QVERIFY(!tree.find(hall).data(Qt::DecorationRole).isValid());
    }

    // A plan may be deleted while its area has another plan not yet flagged as deleted. Once
    // Ground is flagged, Upper is the last one shown and is refused, while Ground itself is still
    // accepted.
    void lastShownPlanOfAnAreaCannotBeDeleted()
    {
        Tree tree(R"({"plans": {"Hall": ["Ground", "Upper"]}})");
        SubLocation *hall = tree.area("Hall");
        FloorPlan *ground = hall->getFloorPlans().at(0);
        FloorPlan *upper = hall->getFloorPlans().at(1);
        QVERIFY(tree.model.canDelete(tree.find(ground)));
        QVERIFY(tree.model.canDelete(tree.find(upper)));
        QVERIFY(tree.model.canDelete(tree.find(hall)));

        ground->setDeleteFlag(true);
        QVERIFY(!tree.model.canDelete(tree.find(upper)));
        QVERIFY(tree.model.canDelete(tree.find(ground)));

        // Hall could be deleted a moment ago; without a document the same request is refused.
        tree.model.setDocument(nullptr);
        QVERIFY(!tree.model.canDelete(tree.find(hall)));
    }

    void addingPlacesGoesThroughThePlaceModel()
    {
        Tree tree;
        // Checks the model's consistency on each change it signals and reports a breach as a test
        // failure. Declared after the tree, it goes before the model it watches.
        QAbstractItemModelTester tester(&tree.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Location *site = DocumentBuilder::site(tree.document.get());
        const QModelIndex siteIndex = tree.find(site);

        // A site cannot hold a plan directly: the result is an invalid index, and neither area
        // gains a plan by accident.
        QVERIFY(!tree.model.addFloorPlan(siteIndex, nullptr).isValid());
        QCOMPARE(tree.area("Hall")->getFloorPlans().size(), 1);
        QCOMPARE(tree.area("Annex")->getFloorPlans().size(), 1);

        // Given an area's index, the new area becomes its sibling and not its child: its parent is
        // the site, which goes from two areas to three.
        const QModelIndex area = tree.model.addSubLocation(tree.find(tree.area("Hall")));
        QVERIFY(area.isValid());
        QCOMPARE(area.parent(), siteIndex);
        auto *added = dynamic_cast<SubLocation *>(tree.model.getData(area));
        QVERIFY(added);
        QCOMPARE(site->getSubLocations().size(), 3);
        QVERIFY(added->isInserted());
        QCOMPARE(area.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));

        const QModelIndex plan = tree.model.addFloorPlan(area, nullptr);
        QVERIFY(plan.isValid());
        QCOMPARE(plan.parent(), area);
        QVERIFY(added->getFloorPlans().contains(static_cast<FloorPlan *>(tree.model.getData(plan))));

        // An invalid index stands for the top level, where sites live, so the second site becomes
        // a second root row.
        const QModelIndex newSite = tree.model.addLocation(QModelIndex());
        QVERIFY(newSite.isValid());
        QCOMPARE(tree.model.rowCount(), 2);
        QCOMPARE(tree.document->getPlaceModel()->getLocations().size(), 2);
    }

    void modelTesterRunsCleanOverEveryChange()
    {
        Tree tree(R"({"anchors": [{"name": "A1", "area": "Hall"}], "trackables": [{"name": "T1", "area": "Hall"}],
                      "plans": {"Hall": ["Ground", "Upper"]}})");
        QAbstractItemModelTester tester(&tree.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        NodesModel *nodes = tree.document->getNodesModel();
        SubLocation *hall = tree.area("Hall");
        QSignalSpy changed(&tree.model, &QAbstractItemModel::dataChanged);

        nodes->insertAnchor(NodeItemFactory::anchor("A2", "A2", hall->getUID()), true);
        // A refresh announced for no particular item must still reach views as valid index ranges,
        // which the loop below checks for every change recorded so far.
        nodes->notifyTrackEvent(Refresh, nullptr, false);
        QVERIFY(!changed.isEmpty());
        for (const QList<QVariant> &arguments : changed) {
            QVERIFY(arguments.at(0).toModelIndex().isValid());
            QVERIFY(arguments.at(1).toModelIndex().isValid());
        }

        tree.model.update();
        // Only the row goes: the area still lists the plan, so the same pointer can be put back
        // two lines on. The area is taken out and put back in the same way.
        tree.model.deleteItem(tree.find(hall->getFloorPlans().at(1)));
        QCOMPARE(tree.model.rowCount(tree.find(hall)), 1);
        tree.model.insertItem(hall->getFloorPlans().at(1), tree.find(hall));
        QCOMPARE(tree.model.rowCount(tree.find(hall)), 2);
        tree.model.deleteItem(tree.find(hall));
        QVERIFY(!tree.find(hall).isValid());
        tree.model.insertItem(hall, tree.find(DocumentBuilder::site(tree.document.get())));
        // Rebuilds the rows from the document after the manual removals and insertions. A1 and the
        // added A2 with T1 give (2, 1).
        tree.model.refresh();
        QCOMPARE(tree.text(hall), QStringLiteral("Hall (2, 1)"));
        tree.model.setDocument(nullptr);
        tree.model.refresh();
        QCOMPARE(tree.model.rowCount(), 0);
    }

    // Selecting a row sets the place model's current object, and an invalid index clears it to
    // null instead of keeping the last place.
    void currentIndexBecomesTheCurrentPlace()
    {
        Tree tree;
        PlaceModel *places = tree.document->getPlaceModel();
        tree.model.setCurrentIndex(tree.find(tree.area("Annex")));
        QCOMPARE(places->getCurrentObject(), tree.area("Annex"));
        tree.model.setCurrentIndex(QModelIndex());
        QCOMPARE(places->getCurrentObject(), nullptr);
    }
};

MORVANDE_TEST_MAIN(TestLocationTreeModel)
#include "tst_locationtreemodel.moc"
