/*
 * Checks the table model that lists a project's trackables, with no view attached: cell texts and
 * export values, sorting, check boxes, edits and dropped nodes. Each test builds a project from
 * JSON, wires the nodes model's notifications to the table model, and then calls the model as a
 * view would. Rows are looked up by trackable name, because sorts and refreshes move them. Results
 * are read back both from the cells and from the trackables, so a test sees what the user is shown
 * as well as what the project stores. The settings object is shared by the whole process and is
 * therefore cleared after every test.
 */
#include "app/vornsetting.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/nodesviewmodel.h"
#include "views/tracksviewmodel.h"

#include <QColor>
#include <QFont>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Columns = TracksViewModel;

namespace {

// The panel's relay of the nodes model's trackable notifications.
void relayNotifications(NodesModel *nodes, TracksViewModel *model)
{
    // The model is passed as the context object, so Qt drops the connection when the model is
    // destroyed. That matters because the lambda holds a bare pointer to the model while the nodes
    // model lives longer.
    QObject::connect(nodes, &NodesModel::NotifyTrackEvent, model, [model](eNotify code, TrackableObject *trackable) {
        forwardNotify(model, code, trackable);
    });
}

// A project together with a model that shows it, ready to query once constructed. The document is
// declared before the model, so the model is destroyed first and never outlives the data it points
// to.
struct Table
{
    explicit Table(const QString &json)
        : document(DocumentBuilder::build(json))
    {
        // The relay is connected before the document is set, so a notification sent from then on
        // already reaches the model.
        relayNotifications(document->getNodesModel(), &model);
        model.setDocument(document.get());
        // Sorting by name gives a known row order. Tests can then compare names() with a fixed
        // list, whatever order the JSON has.
        model.sort(Columns::ColumnName, Qt::AscendingOrder);
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    TrackableObject *trackable(const QString &name) const { return DocumentBuilder::trackable(document.get(), name); }
    // Finds the row afresh on each call, so the index is right after a sort or refresh. A
    // trackable that is not listed gives an invalid findData() result, whose row is -1, and so no
    // usable cell.
    QModelIndex cell(const QString &name, int column) const
    {
        return model.index(model.findData(trackable(name)).row(), column);
    }
    // Reads the names from the trackables behind the rows, not from the Name cells, so it shows
    // which objects are listed and in which order.
    QStringList names() const
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.append(model.trackableAt(row)->getName());
        return names;
    }
    // The names whose "show" is true, in row order.
    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.trackableAt(row)->isShowInGraph())
                names.append(model.trackableAt(row)->getName());
        }
        return names;
    }

    std::unique_ptr<Document> document;
    TracksViewModel model;
};

// Packs bytes in the node drag format: entries of the form MAC,kind separated by semicolons, such
// as "00AA0000000000C1,TO;00AA0000000000C2,TO". The caller owns the result; the tests hold it in a
// unique_ptr.
QMimeData *nodePayload(const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(NodesViewModel::NodeObjectMimeType, bytes);
    return data;
}

// Gives an empty string when the trackable has no node, so tests can compare the result without a
// null check of their own.
QString associatedMac(const TrackableObject *trackable)
{
    const DataNode *node = trackable->getChildNode();
    return node ? node->getMac() : QString();
}

// "A" and "B" with tags, "Free" without; "Gone" deleted. "A" lies in the Annex
// ("offset_x" 1000), "B" in the Hall.
const char *const kTracks = R"({
    "nodes": [{"mac": "00AA00000000000A", "heard": 5}, {"mac": "00AA00000000000B", "heard": 5},
              {"mac": "00AA0000000000C1"}, {"mac": "00AA0000000000C2"}, {"mac": "00AA0000000000D1"}],
    "trackables": [
        {"name": "A", "area": "Annex", "mac": "00AA00000000000A", "x": 3456, "y": 1204},
        {"name": "B", "area": "Hall", "mac": "00AA00000000000B", "x": 1000},
        {"name": "Free"},
        {"name": "Gone", "deleted": true}]})";

} // namespace

// Each slot builds its own Table, so no project data passes from one test to the next. A slot
// whose name ends in _data supplies the rows for the slot of the same name without that ending.
class TestTracksViewModel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row. Without it the inactivity
    // timeout set by one test would still filter the rows of those that follow.
    void cleanup() { VornSetting::getInstance()->clear(); }
    void headers();
    void cells_data();
    void cells();
    void positionsInMetresExportInMillimetres();
    void sortByColumn_data();
    void sortByColumn();
    void inactiveNodesAreNotListed();
    void trackableWithoutNodeHasNoCheckBox();
    void showAllAndPartialChoice();
    void checkBoxOfOtherColumnsChangesNothing();
    void edits_data();
    void edits();
    void badgeIcon();
    void followsRelayedChanges();
    void canDrop_data();
    void canDrop();
    void dropAssociatesFirstTagNode_data();
    void dropAssociatesFirstTagNode();
    void dropRefused_data();
    void dropRefused();
    void dropAsksBeforeReplacing_data();
    void dropAsksBeforeReplacing();
};

void TestTracksViewModel::headers()
{
    // A bare model without a document: the headers and the column count must be there before any
    // project is loaded.
    TracksViewModel model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 14);
    const QStringList titles{"Show", "Name", "Type", "Category", "Stationary", "Interval", "X", "Y", "Z", "Area",
                             "Def.Height", "HW MAC", "SW Version", "HW Version"};
    // The position of a title in the list is its column number, so moving a column in the model
    // breaks this check.
    for (int column = 0; column < titles.size(); ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles.at(column));
    QCOMPARE(model.headerData(11, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("MAC of associeted node"));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QString("Show trackable in graphics view"));
    QVERIFY(!model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(model.headerData(13, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Harware version"));
    // Row headers count from one: section 1 reads 2.
    QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 2);

    // Interval maps to the key it is stored under. Category has no key of its own to write to and
    // gives an empty string; the edits test shows that such a column refuses a value.
    QCOMPARE(TracksViewModel::column2key(Columns::ColumnInterval), QString("position_update_interval"));
    QCOMPARE(TracksViewModel::column2key(Columns::ColumnCategory), QString());
    // Checked is the state before any choice is made, so a newly loaded project starts with its
    // tagged trackables shown.
    QCOMPARE(model.getShowAllState(), Qt::Checked);
}

void TestTracksViewModel::cells_data()
{
    QTest::addColumn<QVariantHash>("properties");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QVariant>("exported");

    // The stationary flag sits inside the nested "tag_config" hash, not at the top level of the
    // trackable.
    const QVariantHash stationary{{"tag_config", QVariantHash{{"stationary", true}}}};
    // An asset has no interval to show: the stored 2.0 is ignored, the cell reads "--" and the
    // export gives the number 0. A stationary trackable behaves the same way.
    QTest::newRow("asset interval") << QVariantHash{{"type", "ASSET"}, {"position_update_interval", 2.0}}
                                    << int(Columns::ColumnInterval) << QVariant("--") << QVariant(0.0);
    QTest::newRow("stationary interval") << stationary << int(Columns::ColumnInterval) << QVariant("--")
                                         << QVariant(0.0);
    QTest::newRow("interval 3 s") << QVariantHash{{"position_update_interval", 3.0}} << int(Columns::ColumnInterval)
                                  << QVariant("3s") << QVariant("3s");
    // A tiny interval is still displayed as stored, 0.00001 as "1e-05s", but exported as the
    // number 0. An ordinary one such as 3.0 exports the same text as it displays, "3s".
    QTest::newRow("interval below the floor")
        << QVariantHash{{"position_update_interval", 0.00001}} << int(Columns::ColumnInterval) << QVariant("1e-05s")
        << QVariant(0.0);
    QTest::newRow("category") << QVariantHash{{"category", "VEHICLE"}} << int(Columns::ColumnCategory)
                              << QVariant("Vehicle") << QVariant("VEHICLE");
    // A category the model does not know shows as empty text, while the export keeps the stored
    // word, so nothing is lost on the way out.
    QTest::newRow("unknown category") << QVariantHash{{"category", "BOAT"}} << int(Columns::ColumnCategory)
                                      << QVariant("") << QVariant("BOAT");
    QTest::newRow("stationary yes") << stationary << int(Columns::ColumnStationary) << QVariant("Yes")
                                    << QVariant(true);
    QTest::newRow("stationary no") << QVariantHash{} << int(Columns::ColumnStationary) << QVariant("No")
                                   << QVariant(false);
    // Heights are stored in millimetres and shown in metres: 1235 reads 1.235, and the export
    // keeps 1235.
    QTest::newRow("height") << QVariantHash{{"default_height", 1235}} << int(Columns::ColumnHeight)
                            << QVariant(1.235) << QVariant(1235);
    QTest::newRow("type as stored") << QVariantHash{{"type", "MOBILE"}} << int(Columns::ColumnType)
                                    << QVariant("MOBILE") << QVariant("MOBILE");
    // The Show column has no text, since its state is drawn as a check box. The export still needs
    // a value and gives the flag itself.
    QTest::newRow("shown") << QVariantHash{{"show", true}} << int(Columns::ColumnShow) << QVariant()
                           << QVariant(true);
}

void TestTracksViewModel::cells()
{
    QFETCH(QVariantHash, properties);
    QFETCH(int, column);
    QFETCH(QVariant, display);
    QFETCH(QVariant, exported);

    Table t(R"({"trackables": [{"name": "T"}]})");
    TrackableObject *trackable = t.trackable("T");
    // The properties go into the trackable after the model has listed it, and the test calls no
    // refresh. The cells must therefore read the trackable when asked rather than keep a copy from
    // loading.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        trackable->insert(it.key(), it.value());
    const QModelIndex cell = t.cell("T", column);
    QCOMPARE(cell.data(), display);
    QCOMPARE(cell.data(Columns::ExportRole), exported);
    // Only the interval column sets an alignment. The other columns may return an invalid variant
    // here, which toInt() turns into 0.
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), column == Columns::ColumnInterval ? 130 : 0);
}

void TestTracksViewModel::positionsInMetresExportInMillimetres()
{
    Table t(R"({"trackables": [
        {"name": "A", "area": "Annex", "x": 3456, "y": 1204},
        {"name": "Lost", "area": "Nowhere", "x": 2500, "y": -700},
        {"name": "Unplaced"}]})");
    // The shown position is relative to the area. The Annex starts at 1000 mm in x, so (3456 -
    // 1000) / 1000 gives 2.456; y has no offset here, so 1204 gives 1.204.
    QCOMPARE(t.cell("A", Columns::ColumnX).data().toDouble(), 2.456);
    QCOMPARE(t.cell("A", Columns::ColumnY).data().toDouble(), 1.204);
    QCOMPARE(t.cell("A", Columns::ColumnArea).data().toString(), QString("Annex"));
    // The export keeps the plan's own millimetres, without the area's offset: 3456, not 2456.
    QCOMPARE(t.cell("A", Columns::ColumnX).data(Columns::ExportRole), QVariant(3456));
    // A coordinate missing from the position gives no value at all, neither shown nor exported. It
    // must not turn into 0, which would be a real place.
    QVERIFY(!t.cell("A", Columns::ColumnZ).data().isValid());
    QVERIFY(!t.cell("A", Columns::ColumnZ).data(Columns::ExportRole).isValid());

    // An area that does not exist: the raw millimetres, no offset, no area name.
    QCOMPARE(t.cell("Lost", Columns::ColumnX).data().toDouble(), 2.5);
    QCOMPARE(t.cell("Lost", Columns::ColumnY).data().toDouble(), -0.7);
    QVERIFY(!t.cell("Lost", Columns::ColumnArea).data().isValid());

    QVERIFY(!t.cell("Unplaced", Columns::ColumnX).data().isValid());
    QVERIFY(!t.cell("Unplaced", Columns::ColumnArea).data().isValid());

    // Fractions of a millimetre round to the nearest, halves upward.
    Position position = t.trackable("A")->getPosition();
    // Worked through: 1500.5 rounds up to 1501 for the export, and the cell shows (1501 - 1000) /
    // 1000 = 0.501. The position is copied out, changed and set back as a whole.
    position.insert("x", 1500.5);
    t.trackable("A")->setPosition(position);
    QCOMPARE(t.cell("A", Columns::ColumnX).data(Columns::ExportRole), QVariant(1501));
    QCOMPARE(t.cell("A", Columns::ColumnX).data().toDouble(), 0.501);
}

void TestTracksViewModel::sortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    // "P" lies at 1500 mm in the Annex (0.5 m), "Q" at 1000 mm in the Hall (1.0 m): the shown
    // metres order them the other way round from the stored millimetres.
    QTest::newRow("x ascending") << int(Columns::ColumnX) << int(Qt::AscendingOrder) << QStringList{"P", "Q", "R"};
    // The reversed list also pins "R", which lies at 9000 mm in the Hall and so reads 9.0 m, the
    // largest of the three.
    QTest::newRow("x descending") << int(Columns::ColumnX) << int(Qt::DescendingOrder) << QStringList{"R", "Q", "P"};
    // Sorted by number, the seconds give Q (2), R (5), P (10). Sorted by their texts the order
    // would be P, Q, R.
    QTest::newRow("interval by seconds") << int(Columns::ColumnInterval) << int(Qt::AscendingOrder)
                                         << QStringList{"Q", "R", "P"};
    QTest::newRow("name descending") << int(Columns::ColumnName) << int(Qt::DescendingOrder)
                                     << QStringList{"R", "Q", "P"};
}

void TestTracksViewModel::sortByColumn()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    Table t(R"({"trackables": [
        {"name": "Q", "area": "Hall", "x": 1000},
        {"name": "P", "area": "Annex", "x": 1500},
        {"name": "R", "area": "Hall", "x": 9000}]})");
    // 10 s, 2 s and 5 s: as text "10s" would sort first.
    t.trackable("P")->insert("position_update_interval", 10.0);
    t.trackable("Q")->insert("position_update_interval", 2.0);
    t.trackable("R")->insert("position_update_interval", 5.0);
    // Replaces the sort by name that the Table constructor made, so the expected order comes from
    // the column under test alone.
    t.model.sort(column, Qt::SortOrder(order));
    QCOMPARE(t.names(), expected);
    // A refresh sorts again by the same column.
    t.model.refresh();
    QCOMPARE(t.names(), expected);
}

// A trackable drops out of the list when its node has been silent for longer than the timeout. One
// without a node has nothing to be silent and stays; a deleted one is never listed.
void TestTracksViewModel::inactiveNodesAreNotListed()
{
    Table t(R"({"nodes": [{"mac": "00AA000000000001", "heard": 30}, {"mac": "00AA000000000002", "heard": 600}],
                "trackables": [{"name": "Fresh", "mac": "00AA000000000001"},
                               {"name": "Stale", "mac": "00AA000000000002"},
                               {"name": "No tag"}, {"name": "Gone", "deleted": true}]})");
    // No timeout has been set yet, so "Stale" is listed although its node was last heard 600 ago.
    QCOMPARE(t.names(), QStringList({"Fresh", "No tag", "Stale"}));
    VornSetting::getInstance()->insert("inactivity_timeout", 300);
    // Storing the setting does not rebuild the rows by itself here; the refresh applies it. With a
    // limit of 300, 600 falls out and 30 stays.
    t.model.refresh();
    QCOMPARE(t.names(), QStringList({"Fresh", "No tag"}));
}

void TestTracksViewModel::trackableWithoutNodeHasNoCheckBox()
{
    Table t(kTracks);
    const QModelIndex free = t.cell("Free", Columns::ColumnShow);
    QVERIFY(!free.data(Qt::CheckStateRole).isValid());
    // Without a node the Show cell is disabled but can still be selected, so the row remains
    // usable for commands that work on the selection.
    QVERIFY(!(t.model.flags(free) & Qt::ItemIsEnabled));
    QVERIFY(t.model.flags(free) & Qt::ItemIsSelectable);
    // The refusal must leave no trace. A "show" key written here, even as false, would give the
    // trackable a choice its user never made.
    QVERIFY(!t.model.setData(free, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!t.trackable("Free")->contains("show"));

    const QModelIndex tagged = t.cell("A", Columns::ColumnShow);
    QCOMPARE(tagged.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(t.model.flags(tagged), Qt::ItemIsDropEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                                        | Qt::ItemIsEnabled);
    // No cell is editable, the stationary box included.
    for (int column = 0; column < Columns::ColumnCount; ++column)
        QVERIFY(!(t.model.flags(t.cell("A", column)) & Qt::ItemIsEditable));
    QVERIFY(t.model.flags(t.cell("A", Columns::ColumnStationary)) & Qt::ItemIsUserCheckable);
    // The project lists three rows, so row 9 does not exist and its index has no flags.
    QCOMPARE(t.model.flags(t.model.index(9, 0)), Qt::NoItemFlags);
}

void TestTracksViewModel::showAllAndPartialChoice()
{
    Table t(R"({"trackables": [
        {"name": "A", "mac": "00AA000000000001"}, {"name": "B", "mac": "00AA000000000002"},
        {"name": "C", "mac": "00AA000000000003"}, {"name": "Free"}]})");
    // Plants a flag on a trackable without a node. Setting the overall state has to remove it
    // rather than leave it or count it.
    t.trackable("Free")->insert("show", true);
    t.model.setShowAllState(Qt::Checked);
    QCOMPARE(t.shown(), QStringList({"A", "B", "C"}));
    QVERIFY(!t.trackable("Free")->contains("show"));
    // Both start at -1 so that the comparisons prove the call wrote them. "Free" is left out of
    // the count, which gives 3 of 3.
    int shown = -1, count = -1;
    QCOMPARE(t.model.getCurrentShowState(&shown, &count), Qt::Checked);
    QCOMPARE(shown, 3);
    QCOMPARE(count, 3);

    // Unchecking one leaves the others; the state becomes partial and announces the change.
    QList<TrackableObject *> updates;
    QObject::connect(t.nodes(), &NodesModel::NotifyTrackEvent,
                     [&updates](eNotify, TrackableObject *trackable) { updates.append(trackable); });
    // One click on a box must produce one notification, for that trackable alone.
    QVERIFY(t.model.setData(t.cell("B", Columns::ColumnShow), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(updates, QList<TrackableObject *>{t.trackable("B")});
    // Showing or hiding is a matter of view and does not mark the trackable as edited, unlike the
    // accepted changes in the edits test.
    QVERIFY(!t.trackable("B")->isChanged());
    QCOMPARE(t.model.getShowAllState(), Qt::PartiallyChecked);
    QCOMPARE(t.shown(), QStringList({"A", "C"}));

    // A rebuild keeps the choice, even when something else changed the flags meanwhile.
    t.trackable("B")->insert("show", true);
    // The flags now say "A" and "B", while the choice made through the boxes was "A" and "C".
    // After the refresh the model's remembered choice wins and the flags are written back from it.
    t.trackable("C")->remove("show");
    t.model.refresh();
    QCOMPARE(t.model.getShowAllState(), Qt::PartiallyChecked);
    QCOMPARE(t.shown(), QStringList({"A", "C"}));

    // Checking all again shows every trackable with a node.
    t.model.setShowAllState(Qt::Checked);
    QCOMPARE(t.shown(), QStringList({"A", "B", "C"}));
    t.model.setShowAllState(Qt::Unchecked);
    QCOMPARE(t.shown(), QStringList());
    // Hiding stores an explicit false. That differs from a trackable without a node, which has no
    // "show" key at all.
    QCOMPARE(t.trackable("A")->value("show"), QVariant(false));
    QCOMPARE(t.model.getCurrentShowState(&shown, &count), Qt::Unchecked);
    QCOMPARE(shown, 0);

    // Showing the last hidden one from the boxes makes the state checked.
    for (const char *name : {"A", "B", "C"})
        t.model.setData(t.cell(name, Columns::ColumnShow), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(t.model.getShowAllState(), Qt::Checked);

    // Without a document there are no rows, and the state stays.
    t.model.setShowAllState(Qt::PartiallyChecked);
    t.model.setDocument(nullptr);
    QCOMPARE(t.model.rowCount(), 0);
    QCOMPARE(t.model.getShowAllState(), Qt::PartiallyChecked);
}

// The Stationary cell is drawn with a check box, yet only the Show column accepts a new check
// state. A refused click returns false, changes nothing and sends no notification.
void TestTracksViewModel::checkBoxOfOtherColumnsChangesNothing()
{
    Table t(kTracks);
    int updates = 0;
    QObject::connect(t.nodes(), &NodesModel::NotifyTrackEvent, [&updates] { ++updates; });
    QVERIFY(!t.model.setData(t.cell("A", Columns::ColumnStationary), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!t.model.setData(t.cell("A", Columns::ColumnName), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!t.trackable("A")->isStationary());
    QCOMPARE(updates, 0);
}

void TestTracksViewModel::edits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");
    // A new name is trimmed before it is stored. If another trackable has it, a number is added,
    // so "B" becomes "B (2)"; a blank name is refused.
    QTest::newRow("name") << int(Columns::ColumnName) << QVariant("  Alpha ") << true << QVariant("Alpha");
    QTest::newRow("name taken") << int(Columns::ColumnName) << QVariant("B") << true << QVariant("B (2)");
    QTest::newRow("name blank") << int(Columns::ColumnName) << QVariant("   ") << false << QVariant("A");
    // Writing the value that is already there counts as refused, so it raises no signal and does
    // not mark the trackable as changed.
    QTest::newRow("name unchanged") << int(Columns::ColumnName) << QVariant("A") << false << QVariant("A");
    QTest::newRow("type") << int(Columns::ColumnType) << QVariant("ASSET") << true << QVariant("ASSET");
    QTest::newRow("type unknown") << int(Columns::ColumnType) << QVariant("BOAT") << false << QVariant("NAV");
    QTest::newRow("interval") << int(Columns::ColumnInterval) << QVariant(0.5) << true << QVariant(0.5);
    QTest::newRow("interval not a number") << int(Columns::ColumnInterval) << QVariant("soon") << false
                                           << QVariant(1.0);
    // Heights are stored in whole millimetres, so 1234.5 becomes 1235; a negative height is
    // refused and the old 1000 stays.
    QTest::newRow("height") << int(Columns::ColumnHeight) << QVariant(1234.5) << true << QVariant(1235);
    QTest::newRow("height negative") << int(Columns::ColumnHeight) << QVariant(-5) << false << QVariant(1000);
    // The MAC belongs to the associated node, so it changes through an association, for example by
    // dropping a node, and not by editing the cell.
    QTest::newRow("mac, the association's") << int(Columns::ColumnMac) << QVariant("00AA0000000000C1") << false
                                            << QVariant("00AA00000000000A");
    QTest::newRow("computed column") << int(Columns::ColumnCategory) << QVariant("ASSET") << false
                                     << QVariant();
}

void TestTracksViewModel::edits()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);

    Table t(kTracks);
    TrackableObject *trackable = t.trackable("A");
    // The two spies watch both ends of an edit: the table model's own signal, and the nodes model
    // telling the rest of the program that an entity changed.
    QSignalSpy changed(&t.model, &TracksViewModel::DataChanged);
    QSignalSpy entities(t.nodes(), &IModel::EntityChanged);
    const QModelIndex cell = t.cell("A", column);
    // An accepted edit sends each signal once and marks the trackable as changed; a refused one
    // does neither.
    QCOMPARE(t.model.setData(cell, value, Qt::EditRole), accepted);
    QCOMPARE(changed.size(), accepted ? 1 : 0);
    QCOMPARE(trackable->isChanged(), accepted);
    QCOMPARE(entities.size(), accepted ? 1 : 0);
    // The row number from before the edit is used again on purpose. "A" renamed to "B (2)" is
    // still found in the first row, so an edit does not sort the table anew.
    if (stored.isValid())
        QCOMPARE(t.model.index(cell.row(), column).data(Qt::EditRole), stored);
    else
        QVERIFY(!cell.data(Qt::EditRole).isValid());
    // Bold type is how a row shows that it has changes.
    if (accepted)
        QCOMPARE(t.model.index(cell.row(), column).data(Qt::FontRole).value<QFont>().weight(), int(QFont::Bold));
}

// The badge picture belongs to a single trackable and appears in its Show cell only, not in its
// other columns or in other rows.
void TestTracksViewModel::badgeIcon()
{
    Table t(kTracks);
    QVERIFY(!t.cell("B", Columns::ColumnShow).data(Qt::DecorationRole).isValid());
    t.nodes()->setUserBadge(t.trackable("B"));
    const QVariant icon = t.cell("B", Columns::ColumnShow).data(Qt::DecorationRole);
    QCOMPARE(qvariant_cast<QPixmap>(icon).size(), QSize(16, 16));
    QVERIFY(!qvariant_cast<QPixmap>(icon).isNull());
    QVERIFY(!t.cell("A", Columns::ColumnShow).data(Qt::DecorationRole).isValid());
    QVERIFY(!t.cell("B", Columns::ColumnName).data(Qt::DecorationRole).isValid());
}

void TestTracksViewModel::followsRelayedChanges()
{
    Table t(kTracks);
    QCOMPARE(t.names(), QStringList({"A", "B", "Free"}));

    auto *created = new TrackableObject();
    created->insert("name", "New");
    // The test never touches the table model here: the new row has to arrive through the relayed
    // notification, in its sorted place.
    t.nodes()->insertTrack(created, true);
    QCOMPARE(t.names(), QStringList({"A", "B", "Free", "New"}));
    QCOMPARE(t.cell("New", Columns::ColumnName).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QCOMPARE(t.model.findData(created).column(), 0);
    // Row 3 is "New", the last by name. The user role hands out the trackable itself, the object
    // that was inserted and not a copy.
    QCOMPARE(IProperties::fromVariant(t.model.index(3, 0).data(Qt::UserRole)), created);

    QSignalSpy positions(&t.model, &QAbstractItemModel::dataChanged);
    // A moved tag is announced as one change covering X to Area, so a view repaints those cells
    // and the rows stay in place.
    t.model.updatePos(t.trackable("B"));
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions.at(0).at(0).toModelIndex().column(), int(Columns::ColumnX));
    QCOMPARE(positions.at(0).at(1).toModelIndex().column(), int(Columns::ColumnArea));

    t.nodes()->removeTrack(t.trackable("B"), true);
    QCOMPARE(t.names(), QStringList({"A", "Free", "New"}));
    // The removed trackable can still be looked up in the project, since removal marks it as
    // deleted; the table model no longer has a row for it.
    QVERIFY(!t.model.findData(t.trackable("B")).isValid());
    t.model.clear();
    QCOMPARE(t.model.rowCount(), 0);
    // clear() empties the rows but does not forget the document, so a relayed refresh fills them
    // again.
    t.nodes()->refreshTrackables();
    QCOMPARE(t.names(), QStringList({"A", "Free", "New"}));
}

// A drop is acceptable when at least one entry names a node of the project with the kind TO or CP.
// WIN alone does not count, the kinds are case-sensitive, and an entry without a MAC is ignored.
void TestTracksViewModel::canDrop_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("tag") << QByteArray("00AA0000000000C1,TO") << true;
    QTest::newRow("radio") << QByteArray("00AA0000000000C1,CP") << true;
    QTest::newRow("WIN only") << QByteArray("00AA0000000000C1,WIN;00AA0000000000C2,WIN") << false;
    QTest::newRow("WIN then CP") << QByteArray("00AA0000000000C1,WIN;00AA0000000000C2,CP") << true;
    QTest::newRow("lower case") << QByteArray("00AA0000000000C1,to") << false;
    QTest::newRow("unknown MAC") << QByteArray("00AA0000000000FF,TO") << false;
    QTest::newRow("malformed") << QByteArray("TO") << false;
}

void TestTracksViewModel::canDrop()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);
    Table t(kTracks);
    std::unique_ptr<QMimeData> data(nodePayload(payload));
    // Row and column -1 are Qt's way of saying that the drop lies on the item itself and not
    // between rows.
    QCOMPARE(t.model.canDropMimeData(data.get(), Qt::LinkAction, -1, -1, t.cell("Free", 0)), accepted);
    QCOMPARE(t.model.mimeTypes(), QStringList{"text/node-object"});
    QMimeData plain;
    plain.setText(QString::fromLatin1(payload));
    // The same bytes as plain text are refused: the drag must carry the node format, whatever its
    // text looks like.
    QVERIFY(!t.model.canDropMimeData(&plain, Qt::LinkAction, -1, -1, t.cell("Free", 0)));
}

void TestTracksViewModel::dropAssociatesFirstTagNode_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two tags") << QByteArray("00AA0000000000C1,TO;00AA0000000000C2,TO") << "00AA0000000000C1";
    // The first usable entry wins, not the first in the payload: the WIN node is passed over and
    // the CP node after it is taken.
    QTest::newRow("WIN first") << QByteArray("00AA0000000000D1,WIN;00AA0000000000C2,CP") << "00AA0000000000C2";
    QTest::newRow("unknown first") << QByteArray("00AA0000000000FF,TO;00AA0000000000C2,TO") << "00AA0000000000C2";
}

void TestTracksViewModel::dropAssociatesFirstTagNode()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, expected);
    Table t(kTracks);
    std::unique_ptr<QMimeData> data(nodePayload(payload));
    QVERIFY(t.model.dropMimeData(data.get(), Qt::LinkAction, -1, -1, t.cell("Free", Columns::ColumnName)));
    QCOMPARE(associatedMac(t.trackable("Free")), expected);
    // The association is recorded twice, as the node attached to the trackable and as the stored
    // MAC; both have to agree.
    QCOMPARE(t.trackable("Free")->value("mac_address").toString(), expected);
    // The node's type reads TO after the drop, also in the data row that dropped it as CP.
    QCOMPARE(DocumentBuilder::node(t.document.get(), expected)->getType(), QString("TO"));
    // The row now has a node, so its box can be ticked.
    QVERIFY(t.model.flags(t.cell("Free", Columns::ColumnShow)) & Qt::ItemIsEnabled);
}

void TestTracksViewModel::dropRefused_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("onItem");
    // A row of 1 means a gap between rows, which names no trackable to associate with, even if a
    // parent index comes along.
    QTest::newRow("gap between rows") << QByteArray("00AA0000000000C1,TO") << 1 << false;
    QTest::newRow("gap with a parent row") << QByteArray("00AA0000000000C1,TO") << 1 << true;
    QTest::newRow("WIN only") << QByteArray("00AA0000000000D1,WIN") << -1 << true;
    QTest::newRow("unknown MAC") << QByteArray("00AA0000000000FF,TO") << -1 << true;
}

void TestTracksViewModel::dropRefused()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, row);
    QFETCH(bool, onItem);
    Table t(kTracks);
    ScriptedPrompts prompts;
    QSignalSpy entities(t.nodes(), &IModel::EntityChanged);
    std::unique_ptr<QMimeData> data(nodePayload(payload));
    const QModelIndex parent = onItem ? t.cell("A", Columns::ColumnName) : QModelIndex();
    QVERIFY(!t.model.dropMimeData(data.get(), Qt::LinkAction, row, -1, parent));
    QCOMPARE(associatedMac(t.trackable("A")), QString("00AA00000000000A"));
    QCOMPARE(entities.size(), 0);
    // "A" already has a node, so a drop that got past the checks would ask about replacing it. An
    // unsuitable payload has to be refused before any question.
    QVERIFY(prompts.calls().isEmpty());
}

void TestTracksViewModel::dropAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("yes") << int(QMessageBox::Yes) << "00AA0000000000C1";
    QTest::newRow("no") << int(QMessageBox::No) << "00AA00000000000A";
}

void TestTracksViewModel::dropAsksBeforeReplacing()
{
    QFETCH(int, answer);
    QFETCH(QString, expected);
    Table t(kTracks);
    // The name contains markup to show that the question displays it literally; with rich text it
    // would appear as a bold A.
    t.trackable("A")->insert("name", "<b>A</b>");
    ScriptedPrompts prompts;
    // The answer is prepared before the drop, because the question is asked and answered inside
    // dropMimeData().
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    std::unique_ptr<QMimeData> data(nodePayload("00AA0000000000C1,TO"));
    // The return value tells whether the association was made, so answering No reports the drop as
    // not done and keeps the old node.
    QCOMPARE(t.model.dropMimeData(data.get(), Qt::LinkAction, -1, -1, t.cell("<b>A</b>", Columns::ColumnMac)),
             answer == QMessageBox::Yes);
    QCOMPARE(associatedMac(t.trackable("<b>A</b>")), expected);

    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().at(0);
    QCOMPARE(call.title, QString("Association..."));
    QCOMPARE(call.text, QString("The selected trackable ('<b>A</b>') already has association with node "
                                "('00AA00000000000A').\nDo you want to change association?"));
    QCOMPARE(call.textFormat, Qt::PlainText);
    QCOMPARE(call.icon, QMessageBox::Warning);
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(call.defaultButton, QMessageBox::No);
    QVERIFY(!call.parent);
}

// The class is declared in a source file, so the generated meta-object code has to be included
// after it; without that include the test would not link.
MORVANDE_TEST_MAIN(TestTracksViewModel)
#include "tst_tracksviewmodel.moc"
