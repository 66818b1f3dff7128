/*
 * Tests the anchors table model on small documents built from JSON strings. Most tests use one
 * fixture that joins a document to a model and passes the nodes model's anchor notifications on to
 * it, so changes made on either side reach the table. When an area is shown, the table ends in an
 * additional entry row for creating anchors, and the row counts below include it. Signal spies are
 * set up after the fixture, so they count only what the tested step causes. Dropped nodes travel
 * as "MAC,type;" pairs in a mime payload, and the questions a drop may raise are answered by
 * scripted prompts.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/anchorsviewmodel.h"
#include "views/nodesviewmodel.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QMimeData>
#include <QPixmap>
#include <QtTest>

#include <memory>

using Columns = AnchorsViewModel;

namespace {

// The anchors panel's relay of the nodes model's anchor notifications, which the table
// model relies on to follow inserts, removals and changes.
void relayNotifications(NodesModel *nodes, AnchorsViewModel *model)
{
    // The model is also the context object of the connection, so Qt drops the connection when the
    // model is destroyed and the captured pointer is not used after that.
    QObject::connect(nodes, &NodesModel::NotifyAnchorEvent, model, [model](eNotify code, Anchor *anchor) {
        forwardNotify(model, code, anchor);
    });
}

// A document with its nodes relayed to a model that shows one of its places.
struct Table
{
    explicit Table(const QString &json, const QString &areaName = QStringLiteral("Annex"))
        : document(DocumentBuilder::build(json))
    {
        relayNotifications(document->getNodesModel(), &model);
        model.setDocument(document.get());
        show(areaName);
    }

    // An area by name, or the site for an empty name.
    void show(const QString &areaName)
    {
        // The choice decides more than the list: an area shows coordinates relative to its offset
        // and has an entry row, the site shows stored positions and has none.
        if (areaName.isEmpty())
            model.setPlace(DocumentBuilder::site(document.get()));
        else
            model.setPlace(DocumentBuilder::area(document.get(), areaName));
    }

    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    // Looked up anew at each call, so that a cell still means the same anchor after a sort, an
    // insert or a removal has moved its row.
    int row(const QString &name) const { return model.findData(anchor(name)).row(); }
    QModelIndex cell(const QString &name, int column) const { return model.index(row(name), column); }
    // The last row is the entry row only while an area is shown. With the site shown it is an
    // ordinary anchor.
    QModelIndex entryCell(int column) const { return model.index(model.rowCount() - 1, column); }

    // The names of the anchor rows in row order.
    QStringList names() const
    {
        QStringList names;
        // The entry row has no anchor, so anchorAt gives null for it and it is left out of the
        // names.
        for (int row = 0; row < model.rowCount(); ++row) {
            if (const Anchor *anchor = model.anchorAt(row))
                names.append(anchor->getName());
        }
        return names;
    }

    // Declared before the model: members are destroyed in reverse order, so the model goes first
    // and the document is still there while it does.
    std::unique_ptr<Document> document;
    AnchorsViewModel model;
};

// The result has no parent, so the caller owns it. The tests put it in a unique_ptr.
QMimeData *nodePayload(const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(NodesViewModel::NodeObjectMimeType, bytes);
    return data;
}

// Asks the node that hangs below the anchor, not the anchor's own "mac_address" value. A free
// anchor gives a null string.
QString associatedMac(Anchor *anchor)
{
    const DataNode *node = anchor->getChildNode();
    return node ? node->getMac() : QString();
}

// Icons are compared as images, because QImage compares by content and QPixmap has no such
// comparison. A variant without a pixmap gives a null image.
QImage imageOf(const QVariant &decoration)
{
    return qvariant_cast<QPixmap>(decoration).toImage();
}

// Anchors "A" (Annex, x 3456 mm), "B" (Annex) and "Gone" (Annex, deleted), all free.
const char *const kTwoAnchors = R"({"anchors": [
    {"name": "A", "area": "Annex", "x": 3456, "y": 1204, "z": 2000},
    {"name": "B", "area": "Annex", "x": 5000},
    {"name": "Gone", "area": "Annex", "deleted": true}]})";

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in "_data" is not a test itself:
// it fills the table of rows for the slot of the same name, which then runs once per row with a
// fresh fixture.
class TestAnchorsViewModel : public QObject
{
    Q_OBJECT
private slots:
    void noDocumentNoRows();
    void areaShowsRelativeMetres();
    void siteShowsEveryAnchorAbsolute();
    void edits_data();
    void edits();
    void entryRowCreatesAnchor();
    void entryRowCreatesNothingElse_data();
    void entryRowCreatesNothingElse();
    void flagsFollowLockAndServer();
    void checkBoxOnlyReports();
    void lockIconAndChangeMarks();
    void bridgeWarning_data();
    void bridgeWarning();
    void syncColumn_data();
    void syncColumn();
    void nodeColumns();
    void followsRelayedChanges();
    void sortKeepsEntryRowLast();
    void showStateCounts();
    void canDrop_data();
    void canDrop();
    void dropAssociatesFirstAnchorNode();
    void dropRefused_data();
    void dropRefused();
    void dropAsksBeforeReplacing_data();
    void dropAsksBeforeReplacing();
};

void TestAnchorsViewModel::noDocumentNoRows()
{
    AnchorsViewModel model;
    // Without a document there is not even an entry row, yet the columns and their headers are
    // already there.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 11);
    const QStringList headers{"Name", "Type", "X", "Y", "Z", "Area", "HW MAC", "SW Version", "HW Version",
                              "Sync", "Router"};
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
    // The 11 columns are numbered 0 to 10, so 11 is the first one beyond the end.
    QVERIFY(!model.headerData(11, Qt::Horizontal).isValid());

    QCOMPARE(AnchorsViewModel::column2key(AnchorsViewModel::ColumnArea), QString("sublocation_uid"));
    // Has to stand before the call that prints the warning. Qt Test also fails the test if the
    // announced message does not come, so the warning itself is checked here.
    QTest::ignoreMessage(QtWarningMsg, "Unknown key for column 9");
    QCOMPARE(AnchorsViewModel::column2key(AnchorsViewModel::ColumnSync), QString());

    // A document whose current place is an area shows it at once; taking the document
    // away empties the table, entry row included.
    auto document = DocumentBuilder::build(kTwoAnchors);
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Annex"));
    model.setDocument(document.get());
    // "A", "B" and the entry row. "Gone" is in the same area but marked as deleted, so it has no
    // row.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.getArea(), DocumentBuilder::area(document.get(), "Annex"));
    model.setDocument(nullptr);
    QCOMPARE(model.rowCount(), 0);
    // The anchor is real and belongs to the area shown before, but a model without a document
    // takes no rows.
    model.insert(DocumentBuilder::anchor(document.get(), "A"));
    QCOMPARE(model.rowCount(), 0);

    // A document gone while shown leaves no row behind.
    model.setDocument(document.get());
    // No place is set by hand this time either: the model takes up the document's current place
    // again.
    QCOMPARE(model.rowCount(), 3);
    // Destroys the document without telling the model first. The calls that follow must not reach
    // into the deleted anchors.
    document.reset();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).data().isValid());
}

void TestAnchorsViewModel::areaShowsRelativeMetres()
{
    Table t(kTwoAnchors);
    QCOMPARE(t.names(), QStringList({"A", "B"}));
    QCOMPARE(t.model.rowCount(), 3);
    // Row headers count from 1, so row 1 reads "2", while the entry row at row 2 reads "*" instead
    // of "3".
    QCOMPARE(t.model.headerData(2, Qt::Vertical).toString(), QString("*"));
    QCOMPARE(t.model.headerData(1, Qt::Vertical).toString(), QString("2"));

    // "offset_x" 1000: 3456 mm shows 2.46 m; y and z have no offset.
    QCOMPARE(t.cell("A", Columns::ColumnX).data().toDouble(), 2.46);
    // The editor starts from the rounded value too. Committing it unchanged therefore stores 3460
    // instead of 3456, a case that the edit table covers.
    QCOMPARE(t.cell("A", Columns::ColumnX).data(Qt::EditRole).toDouble(), 2.46);
    // 1204 mm is 1.204 m, rounded to two decimals.
    QCOMPARE(t.cell("A", Columns::ColumnY).data().toDouble(), 1.2);
    QCOMPARE(t.cell("A", Columns::ColumnZ).data().toDouble(), 2.0);
    QCOMPARE(t.cell("A", Columns::ColumnArea).data().toString(), QString("Annex"));
    // The display role gives the area's name, the edit role its UID, which is the form setData
    // expects for this column.
    QCOMPARE(t.cell("A", Columns::ColumnArea).data(Qt::EditRole).toString(), QString("area-annex"));

    // The export writes the stored millimetres, the other columns as shown.
    const QVariant exported = t.cell("A", Columns::ColumnX).data(AnchorsViewModel::ExportRole);
    // The stored variant comes out with its own type, here the int from the JSON, neither rounded
    // nor made relative to the area.
    QCOMPARE(exported.userType(), int(QMetaType::Int));
    QCOMPARE(exported.toInt(), 3456);
    QCOMPARE(t.cell("A", Columns::ColumnName).data(AnchorsViewModel::ExportRole).toString(), QString("A"));
    QCOMPARE(t.cell("A", Columns::ColumnArea).data(261).toString(), QString("Annex"));

    // 2.5 m is 2500 mm, and the area's offset of 1000 is added back before storing. An edited
    // coordinate is stored as a double, even where an int was loaded.
    QVERIFY(t.model.setData(t.cell("A", Columns::ColumnX), 2.5));
    const QVariant stored = t.anchor("A")->value("loc_x");
    QCOMPARE(stored.userType(), int(QMetaType::Double));
    QCOMPARE(stored.toDouble(), 3500.0);
    QVERIFY(t.anchor("A")->isChanged());

    // The pointer role hands out the anchor; the entry row has nothing at all.
    QCOMPARE(IProperties::fromVariant(t.cell("A", 3).data(Qt::UserRole)), t.anchor("A"));
    // The entry row has no anchor behind it, so a caller has to expect an invalid variant even for
    // the pointer role.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::CheckStateRole), int(Qt::UserRole)})
        QVERIFY(!t.entryCell(Columns::ColumnName).data(role).isValid());
}

void TestAnchorsViewModel::siteShowsEveryAnchorAbsolute()
{
    Table t(R"({"anchors": [
        {"name": "InHall", "area": "Hall", "x": 1500},
        {"name": "InAnnex", "area": "Annex", "x": 3456},
        {"name": "Nowhere", "area": ""},
        {"name": "Elsewhere", "area": "area-of-another-site"},
        {"name": "Gone", "area": "Hall", "deleted": true}]})",
            QString());
    QCOMPARE(t.model.getSite(), DocumentBuilder::site(t.document.get()));
    QVERIFY(!t.model.getArea());
    // "Gone" is deleted and the area of "Elsewhere" is not one of this site's, so both are left
    // out. An anchor without an area stays in, and no entry row is added.
    QCOMPARE(t.model.rowCount(), 3);
    QVERIFY(t.model.headerData(2, Qt::Vertical).toString() != "*");
    // The JSON names "InHall" first, so the rows come in name order and not in document order.
    QCOMPARE(t.names(), QStringList({"InAnnex", "InHall", "Nowhere"}));
    // The stored 3456 mm without the Annex offset of 1000, which would have given 2.46.
    QCOMPARE(t.cell("InAnnex", Columns::ColumnX).data().toDouble(), 3.46);
    QCOMPARE(t.cell("InHall", Columns::ColumnArea).data().toString(), QString("Hall"));
    QCOMPARE(t.cell("Nowhere", Columns::ColumnArea).data().toString(), QString());

    // Without an entry row nothing can be created.
    QVERIFY(!t.model.setData(t.model.index(3, 0), "New"));
    // The nodes model still holds all five, including the deleted anchor and the one from
    // elsewhere. The table merely filters them.
    QCOMPARE(t.document->getNodesModel()->getAnchors().size(), 5);

    // An area lists its own anchors and those without area.
    t.show("Hall");
    QCOMPARE(t.names(), QStringList({"InHall", "Nowhere"}));
}

// "key" names the anchor property to look at after the edit and "stored" the value it must then
// hold. For a refused edit that is the value from the JSON, or an invalid variant where the anchor
// has no such key.
void TestAnchorsViewModel::edits_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");

    // Anchor "A" stands at x 3456 in the Annex ("offset_x" 1000); "B" and a deleted
    // "Gone" are its neighbours.
    QTest::newRow("blank name") << false << false << 0 << QVariant("   ") << false << "name" << QVariant("A");
    // An edit that changes nothing is refused, so the anchor is not marked as changed.
    QTest::newRow("same name") << false << false << 0 << QVariant("A") << false << "name" << QVariant("A");
    QTest::newRow("new name, kept as typed")
        << false << false << 0 << QVariant(" C ") << true << "name" << QVariant(" C ");
    // A taken name is not refused but made unique with a number.
    QTest::newRow("name of another anchor")
        << false << false << 0 << QVariant("B") << true << "name" << QVariant("B (2)");
    // Deleted anchors do not reserve their names, so no number is added.
    QTest::newRow("name of a deleted anchor")
        << false << false << 0 << QVariant("Gone") << true << "name" << QVariant("Gone");
    QTest::newRow("type") << false << false << 1 << QVariant("BRIDGE") << true << "type" << QVariant("BRIDGE");
    // 2.4567 m is 2456.7 mm, rounded to 2457. With the offset of 1000 that makes 3457.
    QTest::newRow("x to the millimetre")
        << false << false << 2 << QVariant(2.4567) << true << "loc_x" << QVariant(3457.0);
    // The cell shows 2.46 for 3456. Typed back, it becomes 2460 + 1000 = 3460, which differs from
    // the stored value and counts as an edit.
    QTest::newRow("x as shown is a change")
        << false << false << 2 << QVariant(2.46) << true << "loc_x" << QVariant(3460.0);
    // 2456 + 1000 is exactly the stored 3456, so nothing changes and the edit is refused.
    QTest::newRow("x as stored") << false << false << 2 << QVariant(2.456) << false << "loc_x" << QVariant(3456);
    QTest::newRow("x as text") << false << false << 2 << QVariant("1.5") << true << "loc_x" << QVariant(2500.0);
    QTest::newRow("x not a number") << false << false << 2 << QVariant("abc") << false << "loc_x" << QVariant(3456);
    // Negative values are accepted. The area has no z offset, so -0.5 m is stored as -500.
    QTest::newRow("z") << false << false << 4 << QVariant(-0.5) << true << "loc_z" << QVariant(-500.0);
    // The lock holds the position only: x and y are refused here, while name and type can still be
    // changed below.
    QTest::newRow("locked x") << true << false << 2 << QVariant(2.5) << false << "loc_x" << QVariant(3456);
    QTest::newRow("locked y") << true << false << 3 << QVariant(2.5) << false << "loc_y" << QVariant(1204);
    QTest::newRow("locked name") << true << false << 0 << QVariant("C") << true << "name" << QVariant("C");
    QTest::newRow("locked type") << true << false << 1 << QVariant("BRIDGE") << true << "type" << QVariant("BRIDGE");
    // An anchor may change its area only while it carries the inserted flag, as in the next row.
    // The flag is the only difference between the two.
    QTest::newRow("area on the server")
        << false << false << 5 << QVariant("area-hall") << false << "sublocation_uid" << QVariant("area-annex");
    QTest::newRow("area not yet uploaded")
        << false << true << 5 << QVariant("area-hall") << true << "sublocation_uid" << QVariant("area-hall");
    // This column and the sync column show data that cannot be typed in, so the edit is refused
    // and the anchor does not even gain the key.
    QTest::newRow("mac") << false << false << 6 << QVariant("AABB") << false << "mac_address" << QVariant();
    QTest::newRow("sync") << false << false << 9 << QVariant("M: 1") << false << "sync_cfg" << QVariant();
}

void TestAnchorsViewModel::edits()
{
    QFETCH(bool, locked);
    QFETCH(bool, inserted);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);

    Table t(kTwoAnchors);
    Anchor *anchor = t.anchor("A");
    if (locked)
        anchor->insert("locked", true);
    if (inserted)
        anchor->setChangedFlags(IProperties::InsertedFlag);
    // Taken after the preparation above, which may itself have set the inserted flag. A refused
    // edit has to leave exactly this state.
    const int flagsBefore = anchor->getChangedFlags();
    QSignalSpy entities(t.document->getNodesModel(), &IModel::EntityChanged);
    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);

    QCOMPARE(t.model.setData(t.cell("A", column), value, Qt::EditRole), accepted);
    QCOMPARE(anchor->value(key), stored);
    // One edit must give one notification and one dataChanged. The relay brings the nodes model's
    // notification back to the table, so a model that also reported the edit by itself could make
    // it two.
    if (accepted) {
        QVERIFY(anchor->isChanged());
        QCOMPARE(entities.size(), 1);
        QCOMPARE(changed.size(), 1);
    } else {
        QCOMPARE(anchor->getChangedFlags(), flagsBefore);
        QCOMPARE(entities.size(), 0);
    }
    // Only the edit role edits.
    QVERIFY(!t.model.setData(t.cell("A", Columns::ColumnName), "Z", Qt::DisplayRole));
    QVERIFY(anchor->getName() != "Z");
}

void TestAnchorsViewModel::entryRowCreatesAnchor()
{
    Table t(kTwoAnchors);
    QSignalSpy inserted(&t.model, &QAbstractItemModel::rowsInserted);
    // "A" is already taken, so this creates the anchor under a numbered name instead of failing.
    QVERIFY(t.model.setData(t.entryCell(Columns::ColumnName), "A"));

    QCOMPARE(inserted.size(), 1);
    QCOMPARE(t.model.rowCount(), 4);
    QCOMPARE(t.model.headerData(3, Qt::Vertical).toString(), QString("*"));
    // The new anchor takes row 2, where the entry row was, and the entry row moves down to row 3.
    Anchor *created = t.model.anchorAt(2);
    QVERIFY(created);
    QCOMPARE(created->getName(), QString("A (2)"));
    QCOMPARE(created->getType(), QString("ANCHOR"));
    QVERIFY(!created->getUID().isEmpty());
    QCOMPARE(created->getSubLocationUID(), QString("area-annex"));
    // A new anchor starts at the area's own origin: x is the offset of 1000, which the cell shows
    // as 0.0. The y offset is zero, so y is stored as 0.
    QCOMPARE(created->value("loc_x"), QVariant(1000.0));
    QCOMPARE(created->value("loc_y"), QVariant(0.0));
    QCOMPARE(t.model.index(2, Columns::ColumnX).data().toDouble(), 0.0);
    QVERIFY(created->isInserted());
    // Blue marks an inserted anchor across the whole row. "B" was loaded with the document and
    // gets no colour of its own.
    for (int column = 0; column < Columns::ColumnCount; ++column)
        QCOMPARE(t.model.index(2, column).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QVERIFY(!t.cell("B", 0).data(Qt::ForegroundRole).isValid());
    // "A", "B", the deleted "Gone" and the new anchor.
    QCOMPARE(t.document->getNodesModel()->getAnchors().size(), 4);
}

// Only a name that is not blank creates an anchor. The values for the other columns would be well
// formed for a real anchor, so it is the entry row that refuses them.
void TestAnchorsViewModel::entryRowCreatesNothingElse_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("blank name") << 0 << QVariant("  ");
    QTest::newRow("x") << 2 << QVariant(1.0);
    QTest::newRow("type") << 1 << QVariant("ANCHOR");
    QTest::newRow("area") << 5 << QVariant("area-hall");
}

void TestAnchorsViewModel::entryRowCreatesNothingElse()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    Table t(kTwoAnchors);
    QSignalSpy entities(t.document->getNodesModel(), &IModel::EntityChanged);
    QVERIFY(!t.model.setData(t.entryCell(column), value));
    QCOMPARE(entities.size(), 0);
    // Three anchors counting the deleted "Gone", and below three rows counting the entry row: the
    // same number for different reasons.
    QCOMPARE(t.document->getNodesModel()->getAnchors().size(), 3);
    QCOMPARE(t.model.rowCount(), 3);
}

void TestAnchorsViewModel::flagsFollowLockAndServer()
{
    Table t(kTwoAnchors);
    // Each cell of an anchor row accepts drops, so a node can be dropped on any column and still
    // reach the anchor.
    const Qt::ItemFlags view = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    const Qt::ItemFlags edit = view | Qt::ItemIsEditable;
    QCOMPARE(t.model.flags(t.cell("A", Columns::ColumnName)), edit | Qt::ItemIsUserCheckable);
    QCOMPARE(t.model.flags(t.cell("A", Columns::ColumnType)), edit);
    QCOMPARE(t.model.flags(t.cell("A", Columns::ColumnX)), edit);
    // Not editable, because this anchor came with the document and does not carry the inserted
    // flag.
    QCOMPARE(t.model.flags(t.cell("A", Columns::ColumnArea)), view);
    for (int column = Columns::ColumnMac; column < Columns::ColumnCount; ++column)
        QCOMPARE(t.model.flags(t.cell("A", column)), view);
    QCOMPARE(t.model.flags(t.model.index(0, 11)), Qt::NoItemFlags);

    // No notification follows, so the flags asked for next must be worked out from the anchor at
    // each call.
    t.anchor("A")->insert("locked", true);
    for (int column : {Columns::ColumnX, Columns::ColumnY, Columns::ColumnZ})
        QCOMPARE(t.model.flags(t.cell("A", column)), view);
    // The anchor is still locked here. The inserted flag opens the area column regardless of the
    // lock.
    t.anchor("A")->setInsertFlag(true);
    QCOMPARE(t.model.flags(t.cell("A", Columns::ColumnArea)), edit);

    // No drop flag: the entry row has no anchor that a node could be tied to.
    QCOMPARE(t.model.flags(t.entryCell(Columns::ColumnName)),
             Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // Without any flags these cells cannot be selected or entered, which leaves the name as the
    // only way to create an anchor.
    for (int column = 1; column < Columns::ColumnCount; ++column)
        QCOMPARE(t.model.flags(t.entryCell(column)), Qt::NoItemFlags);
}

void TestAnchorsViewModel::checkBoxOnlyReports()
{
    Table t(kTwoAnchors);
    QCOMPARE(t.cell("A", 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!t.cell("A", 1).data(Qt::CheckStateRole).isValid());
    // The check box mirrors the anchor's show state, which is 'on' unless something turns it off,
    // as "A" shows above.
    t.anchor("B")->setShowInGraph(false);
    QCOMPARE(t.cell("B", 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    QSignalSpy checked(&t.model, &AnchorsViewModel::DataChecked);
    // Returns false although the click was taken: the model stored nothing and only emits
    // DataChecked. A caller must not read the result as a failed click.
    QVERIFY(!t.model.setData(t.cell("A", 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!t.model.setData(t.cell("B", 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(checked.size(), 2);
    // The signal carries the clicked cell and the wanted state as a bool.
    QCOMPARE(checked.at(0).at(0).toModelIndex(), t.cell("A", 0));
    QCOMPARE(checked.at(0).at(1).toBool(), false);
    QCOMPARE(checked.at(1).at(1).toBool(), true);
    // The panel applies the change; the model stored nothing.
    QVERIFY(t.anchor("A")->isShowInGraph());
    QVERIFY(!t.anchor("B")->isShowInGraph());
    QCOMPARE(t.anchor("A")->getChangedFlags(), 0);
}

void TestAnchorsViewModel::lockIconAndChangeMarks()
{
    Table t(kTwoAnchors);
    t.anchor("A")->insert("locked", true);
    const QImage lock = imageOf(t.cell("A", 0).data(Qt::DecorationRole));
    const QImage blank = imageOf(t.cell("B", 0).data(Qt::DecorationRole));
    QCOMPARE(lock.size(), QSize(12, 12));
    // An unlocked anchor gets an empty picture of the same size instead of none, so names with and
    // without a lock keep the same indent.
    QCOMPARE(blank.size(), QSize(12, 12));
    QVERIFY(lock != blank);
    // Looks at one pixel in the middle: alpha 0 means that nothing is drawn there.
    QCOMPARE(qAlpha(blank.pixel(6, 6)), 0);
    QVERIFY(!t.cell("A", Columns::ColumnX).data(Qt::DecorationRole).isValid());

    // Being locked is no change, so the row is not bold yet. The update flag set next makes it
    // bold in all columns.
    QVERIFY(!t.cell("A", 3).data(Qt::FontRole).isValid());
    t.anchor("A")->setUpdateFlag(true);
    for (int column = 0; column < Columns::ColumnCount; ++column)
        QVERIFY(t.cell("A", column).data(Qt::FontRole).value<QFont>().bold());
    // An update shows in the font alone. The blue text belongs to inserted anchors.
    QVERIFY(!t.cell("A", 3).data(Qt::ForegroundRole).isValid());
}

// The warning needs all of these: a server project, the exact type "BRIDGE", a node, and a parent
// address that is not the node's own. The rows after the first three each take one condition away.
void TestAnchorsViewModel::bridgeWarning_data()
{
    QTest::addColumn<bool>("serverProject");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withNode");
    QTest::addColumn<QString>("parentMac");
    QTest::addColumn<bool>("warning");
    QTest::newRow("bridge under another root") << true << "BRIDGE" << true << "00AA000000000009" << true;
    // The null string keeps the test from setting a parent at all, and a bridge whose node has no
    // parent is warned about too.
    QTest::newRow("bridge without parent") << true << "BRIDGE" << true << QString() << true;
    // The parent is the node's own address in lower case, so the addresses are compared without
    // regard to case. The type is not: "bridge" below raises no warning.
    QTest::newRow("bridge is its own root") << true << "BRIDGE" << true << "00aa000000000001" << false;
    QTest::newRow("file project") << false << "BRIDGE" << true << "00AA000000000009" << false;
    QTest::newRow("anchor") << true << "ANCHOR" << true << "00AA000000000009" << false;
    QTest::newRow("type in lower case") << true << "bridge" << true << "00AA000000000009" << false;
    QTest::newRow("no node") << true << "BRIDGE" << false << QString() << false;
}

void TestAnchorsViewModel::bridgeWarning()
{
    QFETCH(bool, serverProject);
    QFETCH(QString, type);
    QFETCH(bool, withNode);
    QFETCH(QString, parentMac);
    QFETCH(bool, warning);

    // The JSON names the node only through the anchor's "mac". The test relies on the builder to
    // provide a node with that address.
    Table t(withNode ? R"({"anchors": [{"name": "A", "area": "Annex", "mac": "00AA000000000001"}]})"
                     : R"({"anchors": [{"name": "A", "area": "Annex"}]})");
    if (serverProject)
        t.document->setLoadFromServer();
    t.anchor("A")->setType(type);
    if (withNode && !parentMac.isNull())
        DocumentBuilder::node(t.document.get(), "00AA000000000001")->insert("parent_mac_address", parentMac);

    // The public check and the cell's icon have to agree, so both are compared with the same
    // expected value.
    QCOMPARE(t.model.isTypeWarning(t.anchor("A")), warning);
    const QVariant icon = t.cell("A", Columns::ColumnType).data(Qt::DecorationRole);
    QCOMPARE(icon.isValid(), warning);
    if (warning)
        QCOMPARE(imageOf(icon), QPixmap(":/images/hexagon_16.png").toImage());
}

// The cell compares what the node reports with what the anchor's "sync_cfg" plans: one text if
// both agree, otherwise "live / planned". The planned role 2 shows as M, 1 as D, and 0 or no plan
// as S, followed by the slot if there is one. A live part of "-" means that the node tells
// nothing.
void TestAnchorsViewModel::syncColumn_data()
{
    QTest::addColumn<QString>("syncConfig");
    QTest::addColumn<QString>("nodeParams"); // empty: no node
    QTest::addColumn<QString>("shown");

    // The node's short address is its id, 001A.
    const QString master = R"({"sf": {"sfd": 100, "addr": "001A"}, "sync_slot": {"slot": 3}})";
    // The superframe address 001A is the node's own, which makes it a live M, and its slot 3
    // matches the plan, so one text is enough.
    QTest::newRow("master as planned") << R"({"role": 2, "slot": 3})" << master << "M: 3";
    QTest::newRow("master, no node") << R"({"role": 2, "slot": 3})" << QString() << "- / M: 3";
    QTest::newRow("nothing planned, no node") << QString() << QString() << "- / S";
    // The address 0002 belongs to another node and there is no sync slot, so the live part is S.
    // The plan is D in slot 5, and the two are shown side by side.
    QTest::newRow("distributor, live without sync slot")
        << R"({"role": 1, "slot": 5})" << R"({"sf": {"sfd": 100, "addr": "0002"}})" << "S / D: 5";
    QTest::newRow("distributor as planned")
        << R"({"role": 1, "slot": 5})" << R"({"sf": {"sfd": 100, "addr": "0002"}, "sync_slot": {"slot": 5}})"
        << "D: 5";
    // The node's own address makes it M, but without a sync slot no number follows. The planned
    // role 0 gives S.
    QTest::newRow("planned client, runs as master")
        << R"({"role": 0})" << R"({"sf": {"sfd": 100, "addr": "001A"}})" << "M / S";
    QTest::newRow("slot 254 is a slot") << R"({"role": 2, "slot": 254})" << QString() << "- / M: 254";
    // 255 stands for no slot and drops the number, while 254 in the row above is still shown as
    // one.
    QTest::newRow("slot 255 is none") << R"({"role": 2, "slot": 255})" << QString() << "- / M";
    // With "sfd" 0 the node counts as having no live state, just as if there were no node.
    QTest::newRow("node without superframe") << R"({"role": 1, "slot": 5})" << R"({"sf": {"sfd": 0}})"
                                             << "- / D: 5";
}

void TestAnchorsViewModel::syncColumn()
{
    QFETCH(QString, syncConfig);
    QFETCH(QString, nodeParams);
    QFETCH(QString, shown);

    // The object is left open on purpose, so that the optional keys can be appended. The closing
    // brace comes where the whole document is put together.
    QString anchor = R"({"name": "A", "area": "Annex")";
    if (!syncConfig.isEmpty())
        anchor += R"(, "sync_cfg": )" + syncConfig;
    QString nodes;
    if (!nodeParams.isEmpty()) {
        anchor += R"(, "mac": "00AA000000000001")";
        // The id 26 is 1A in hexadecimal, so the node's short address is the 001A used in the test
        // rows. The text starts with a comma because it follows the anchors array.
        nodes = R"(, "nodes": [{"mac": "00AA000000000001", "id": 26, "params": )" + nodeParams + "}]";
    }
    Table t(R"({"anchors": [)" + anchor + "}]" + nodes + "}");
    QCOMPARE(t.cell("A", Columns::ColumnSync).data().toString(), shown);
    QVERIFY(!t.cell("A", Columns::ColumnSync).data(Qt::EditRole).isValid());
}

void TestAnchorsViewModel::nodeColumns()
{
    Table t(R"({"anchors": [{"name": "A", "area": "Annex", "mac": "00AA000000000001"}, {"name": "B", "area": "Annex"}],
               "nodes": [{"mac": "00AA000000000001", "params": {
                   "fw_str": "4.2.1", "hw_info": {"ver": 3, "rev": 1}, "nwk_cfg": {"router": true}}}]})");
    QCOMPARE(t.cell("A", Columns::ColumnMac).data().toString(), QString("00AA000000000001"));
    QCOMPARE(t.cell("A", Columns::ColumnSwVersion).data().toString(), QString("4.2.1"));
    // Built from "ver" 3 and "rev" 1, joined by a dot.
    QCOMPARE(t.cell("A", Columns::ColumnHwVersion).data().toString(), QString("3.1"));
    QCOMPARE(t.cell("A", Columns::ColumnRouter).data().toString(), QString("Yes"));
    // Without a node these cells give an invalid variant, not an empty string.
    for (int column = Columns::ColumnMac; column <= Columns::ColumnHwVersion; ++column)
        QVERIFY(!t.cell("B", column).data().isValid());
    QVERIFY(!t.cell("B", Columns::ColumnRouter).data().isValid());
    // The type belongs to the anchor and not to a node. It is invalid here because the JSON gives
    // "B" no type.
    QVERIFY(!t.cell("B", Columns::ColumnType).data().isValid());
}

void TestAnchorsViewModel::followsRelayedChanges()
{
    Table t(kTwoAnchors);
    NodesModel *nodes = t.document->getNodesModel();

    // An anchor created in another area has no row in this one.
    auto *elsewhere = new Anchor();
    elsewhere->insert("name", "H");
    elsewhere->setSubLocationUID("area-hall");
    nodes->insertAnchor(elsewhere, true);
    // The notification for "H" reached the table as well, but its area is the Hall, so no row may
    // appear.
    QCOMPARE(t.names(), QStringList({"A", "B"}));
    auto *here = new Anchor();
    here->insert("name", "C");
    here->setSubLocationUID("area-annex");
    nodes->insertAnchor(here, true);
    QCOMPARE(t.names(), QStringList({"A", "B", "C"}));
    QCOMPARE(t.model.headerData(3, Qt::Vertical).toString(), QString("*"));

    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);
    nodes->updateAnchor(t.anchor("B"), false);
    QCOMPARE(changed.size(), 1);
    // The range runs from column 0 to 10, so a single change to an anchor repaints its whole row.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), t.cell("B", 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), t.cell("B", 10));
    // This anchor has no row here, so its update must pass without a signal and the count stays at
    // 1.
    nodes->updateAnchor(elsewhere, false);
    QCOMPARE(changed.size(), 1);
    t.model.update();
    // update() reports down to row 3, the entry row below "A", "B" and "C".
    QCOMPARE(changed.at(1).at(1).toModelIndex(), t.model.index(3, 10));

    nodes->removeAnchor(t.anchor("A"), true);
    QCOMPARE(t.names(), QStringList({"B", "C"}));
    // A reload of the list must not bring the removed anchor back.
    nodes->refreshAnchors();
    QCOMPARE(t.names(), QStringList({"B", "C"}));
    t.model.clear();
    // Clearing drops the anchors but keeps the place, so the entry row of the area remains.
    QCOMPARE(t.model.rowCount(), 1);
    QCOMPARE(t.model.getArea(), DocumentBuilder::area(t.document.get(), "Annex"));
}

void TestAnchorsViewModel::sortKeepsEntryRowLast()
{
    Table t(R"({"anchors": [
        {"name": "A10", "area": "Annex", "x": 1000},
        {"name": "A9", "area": "Annex", "x": 30000},
        {"name": "B", "area": "Annex", "x": 9000},
        {"name": "A2", "area": "Annex", "x": 9000}]})");
    // Only the first and last rows are checked, since "B" and "A2" tie at 9000. "A9" shows 29 m
    // and the tied ones 8 m: compared as text the 8 would come first, so the order has to be
    // numeric.
    t.model.sort(Columns::ColumnX, Qt::DescendingOrder);
    QCOMPARE(t.names().first(), QString("A9"));
    QCOMPARE(t.names().last(), QString("A10"));
    // The entry row is not sorted with the others and stays last even in descending order.
    QCOMPARE(t.model.headerData(4, Qt::Vertical).toString(), QString("*"));

    // Names compare as text; the order survives reloads and place changes.
    t.model.sort(Columns::ColumnName, Qt::AscendingOrder);
    // "A10" comes before "A2" because the character 1 sorts before 2. The numbers in names are not
    // compared by value.
    QCOMPARE(t.names(), QStringList({"A10", "A2", "A9", "B"}));
    t.model.refresh();
    QCOMPARE(t.names(), QStringList({"A10", "A2", "A9", "B"}));
    t.model.sort(Columns::ColumnName, Qt::DescendingOrder);
    // The change to the site loads the rows anew, and the descending order asked for above has to
    // be applied to them without another sort call.
    t.show(QString());
    QCOMPARE(t.names(), QStringList({"B", "A9", "A2", "A10"}));
    t.show("Annex");
    QCOMPARE(t.names(), QStringList({"B", "A9", "A2", "A10"}));
    // Row 4 is the entry row, which has no anchor.
    QVERIFY(!t.model.anchorAt(4));
}

void TestAnchorsViewModel::showStateCounts()
{
    Table t(kTwoAnchors);
    // Starting from -1 shows that the call really sets both counts, including a 0.
    int shown = -1;
    int hidden = -1;
    t.anchor("B")->setShowInGraph(false);
    t.model.getCheckedCounts(shown, hidden);
    QCOMPARE(shown, 1);
    QCOMPARE(hidden, 1);

    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);
    // Acts on the anchors that have a row. "Gone" shares the area but is deleted and has no row,
    // so it keeps its state.
    t.model.setShowState(false);
    t.model.getCheckedCounts(shown, hidden);
    QCOMPARE(shown, 0);
    QCOMPARE(hidden, 2);
    // No dataChanged is emitted, so whoever calls setShowState has to repaint the view. The show
    // state is no edit either: the anchor's change flags stay at 0.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(t.anchor("A")->getChangedFlags(), 0);
    // Anchors of other places stay as they were.
    QVERIFY(t.anchor("Gone")->isShowInGraph());
}

// The payload is a list of "MAC,type;" pairs. One pair that names a known node of a usable type is
// enough, whatever stands beside it, and "TO" is not such a type.
void TestAnchorsViewModel::canDrop_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("radio node") << QByteArray("00AA000000000002,WIN;") << true;
    QTest::newRow("CP node") << QByteArray("00AA000000000003,CP;") << true;
    QTest::newRow("tags only") << QByteArray("00AA000000000004,TO;00AA000000000004,TO;") << false;
    QTest::newRow("tag and radio") << QByteArray("00AA000000000004,TO;00AA000000000002,WIN;") << true;
    // The pair is well formed, but the document has no node with this address, so the type alone
    // does not open the way.
    QTest::newRow("unknown MAC") << QByteArray("00AA0000000000FF,WIN;") << false;
    QTest::newRow("no pair") << QByteArray("WIN;") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestAnchorsViewModel::canDrop()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);
    Table t(R"({"anchors": [{"name": "A", "area": "Annex"}], "nodes": [
        {"mac": "00AA000000000002"}, {"mac": "00AA000000000003"}, {"mac": "00AA000000000004"}]})");
    std::unique_ptr<QMimeData> data(nodePayload(payload));
    // Row and column -1 with a valid parent is how Qt describes a drop directly on an item.
    QCOMPARE(t.model.canDropMimeData(data.get(), Qt::CopyAction, -1, -1, t.cell("A", 0)), accepted);

    QMimeData text;
    // The same bytes under the plain text type are refused: the mime type decides, not the
    // content.
    text.setText(QString::fromUtf8(payload));
    QVERIFY(!t.model.canDropMimeData(&text, Qt::CopyAction, -1, -1, t.cell("A", 0)));
    QCOMPARE(t.model.mimeTypes(), QStringList({"text/node-object"}));
}

void TestAnchorsViewModel::dropAssociatesFirstAnchorNode()
{
    Table t(R"({"anchors": [{"name": "A", "area": "Annex"}], "nodes": [
        {"mac": "00AA000000000002"}, {"mac": "00AA000000000003"}, {"mac": "00AA000000000004"}]})");
    ScriptedPrompts prompts;
    // The first pair is skipped because of its type, the second is taken, and the third is left
    // alone although it would fit, since an anchor takes one node.
    std::unique_ptr<QMimeData> data(nodePayload("00AA000000000004,TO;00AA000000000002,WIN;00AA000000000003,WIN;"));
    // Dropped on the sync column, to show that the column does not matter.
    QVERIFY(t.model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, t.cell("A", Columns::ColumnSync)));
    QCOMPARE(associatedMac(t.anchor("A")), QString("00AA000000000002"));
    QCOMPARE(t.cell("A", Columns::ColumnMac).data().toString(), QString("00AA000000000002"));
    // A node without a parent is still free, so only the chosen one was tied to the anchor.
    QVERIFY(!DocumentBuilder::node(t.document.get(), "00AA000000000003")->parent());
    QVERIFY(!DocumentBuilder::node(t.document.get(), "00AA000000000004")->parent());
    // The anchor had no node before, so there was nothing to ask.
    QVERIFY(prompts.calls().isEmpty());
}

void TestAnchorsViewModel::dropRefused_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("parentRow"); // -1: no parent; 2: the entry row
    QTest::newRow("between rows") << QByteArray("00AA000000000002,WIN;") << 1 << -1;
    // The parent is valid, but a row other than -1 means a place among its children and not the
    // item itself, so this is refused as well.
    QTest::newRow("on a row, with a row") << QByteArray("00AA000000000002,WIN;") << 0 << 0;
    QTest::newRow("entry row") << QByteArray("00AA000000000002,WIN;") << -1 << 2;
    QTest::newRow("tags only") << QByteArray("00AA000000000004,TO;") << -1 << 0;
    // The separators are in the wrong places, so no pair with a known address and a type comes
    // out, although the text starts with a known address.
    QTest::newRow("malformed") << QByteArray("00AA000000000002;WIN,,;;,") << -1 << 0;
    QTest::newRow("unknown MAC") << QByteArray("00AA0000000000FF,WIN;") << -1 << 0;
    QTest::newRow("empty") << QByteArray() << -1 << 0;
}

void TestAnchorsViewModel::dropRefused()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, row);
    QFETCH(int, parentRow);
    // "A" holds node 01 and is row 0; "B" is row 1.
    Table t(R"({"anchors": [{"name": "A", "area": "Annex", "mac": "00AA000000000001"}, {"name": "B", "area": "Annex"}],
               "nodes": [{"mac": "00AA000000000001"}, {"mac": "00AA000000000002"}, {"mac": "00AA000000000004"}]})");
    ScriptedPrompts prompts; // no question may come
    // Catches a change that would be made and then undone, which the final state alone would not
    // show.
    QSignalSpy associations(t.document->getNodesModel(), &IModel::EntityChanged);
    std::unique_ptr<QMimeData> data(nodePayload(payload));
    const QModelIndex parent = parentRow < 0 ? QModelIndex() : t.model.index(parentRow, 0);
    QVERIFY(!t.model.dropMimeData(data.get(), Qt::CopyAction, row, -1, parent));
    QCOMPARE(associatedMac(t.anchor("A")), QString("00AA000000000001"));
    // The tie is kept in two places, the child node and the anchor's own value, and a refused drop
    // must leave both as they were.
    QCOMPARE(t.anchor("A")->value("mac_address").toString(), QString("00AA000000000001"));
    QVERIFY(!DocumentBuilder::node(t.document.get(), "00AA000000000002")->parent());
    QCOMPARE(associations.size(), 0);
    QVERIFY(prompts.calls().isEmpty());
}

void TestAnchorsViewModel::dropAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("associated");
    QTest::newRow("yes") << int(QMessageBox::Yes) << "00AA000000000002";
    QTest::newRow("no") << int(QMessageBox::No) << "00AA000000000001";
    // Cancel is not among the buttons offered. It shows that any answer other than Yes keeps the
    // old node.
    QTest::newRow("closed") << int(QMessageBox::Cancel) << "00AA000000000001";
}

void TestAnchorsViewModel::dropAsksBeforeReplacing()
{
    QFETCH(int, answer);
    QFETCH(QString, associated);
    Table t(R"({"anchors": [{"name": "A", "area": "Annex", "mac": "00AA000000000001"}],
               "nodes": [{"mac": "00AA000000000001"}, {"mac": "00AA000000000002"}]})");
    ScriptedPrompts prompts;
    // The answer has to be laid down before the drop, because the question comes up inside
    // dropMimeData.
    prompts.answerMessage(static_cast<QMessageBox::StandardButton>(answer));
    std::unique_ptr<QMimeData> data(nodePayload("00AA000000000002,WIN;"));
    // A declined question makes the drop itself report false, as if it had been refused.
    QCOMPARE(t.model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, t.cell("A", 0)),
             answer == QMessageBox::Yes);

    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.icon, QMessageBox::Warning);
    QVERIFY(!call.parent);
    QCOMPARE(call.title, QString("Association..."));
    QCOMPARE(call.text, QString("The selected anchor ('A') already has association with node "
                                "('00AA000000000001').\nDo you want to change association?"));
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
    // With No as the default, pressing Enter without reading keeps the existing association.
    QCOMPARE(call.defaultButton, QMessageBox::No);
    QCOMPARE(associatedMac(t.anchor("A")), associated);
}

MORVANDE_TEST_MAIN(TestAnchorsViewModel)
#include "tst_anchorsviewmodel.moc"
