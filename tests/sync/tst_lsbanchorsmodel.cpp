/*
 * Checks LsbAnchorsModel, the table of anchors and their sync configuration, together with the
 * delegates that edit its role, slot and rate cells. The tests build a document from JSON with
 * load(), which also makes it the current document, then create a model on the stack and call
 * refresh() to fill its rows. From there they read cells by column number, edit through setData()
 * or a delegate, or change an anchor directly and tell the model with updateItem(), insertItem()
 * or removeItem(). The results are compared with the anchor's own configuration and with
 * getMaxNumber() and getMinGap(). Functions ending in _data supply the rows for the test of the
 * same name, and cleanup() drops the document after each run.
 */
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "sync/lsbanchorsmodel.h"
#include "sync/lsbroledelegate.h"
#include "sync/lsbsfddelegate.h"
#include "sync/lsbslotdelegate.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Lets the tests that assemble their anchors in code use the same load() as those with a literal
// JSON text.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The anchor's "sync_cfg" as JSON, or null when it has none.
QJsonValue syncConfig(const Anchor *anchor)
{
    // A null value keeps "no configuration" apart from an empty one, so a test can expect that an
    // edit removed the entry altogether.
    if (!anchor->hasSyncConfig())
        return QJsonValue(QJsonValue::Null);
    return QJsonObject::fromVariantHash(anchor->getSyncConfig());
}

} // namespace

class TestLsbAnchorsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void headersAndRoleColumnByVersion_data();
    void headersAndRoleColumnByVersion();
    void slotNumbersAndTheirArrow_data();
    void slotNumbersAndTheirArrow();
    void sharedSlotsBoldAndOrangeWhenCurrent();
    void patchedRowsKeepRowsAndSlotCounts();
    void editsWriteTheSyncConfiguration_data();
    void editsWriteTheSyncConfiguration();
    void filterListsWhatTheBitsAllow_data();
    void filterListsWhatTheBitsAllow();
    void anchorBecomingMasterWhileHiddenWaitsForRefresh();
    void stateComparesReportsWithConfiguration_data();
    void stateComparesReportsWithConfiguration();
    void modelTesterRunsCleanOverEveryChange();
    void delegatesEditRoleSlotAndRate();

private:
    Document *load(const QString &json);
    // Owns the document of the running test. The pointers handed out by load() and
    // DocumentBuilder::anchor() are borrowed from it and end with cleanup().
    std::unique_ptr<Document> m_document;
};

void TestLsbAnchorsModel::initTestCase()
{
    // Runs once, ahead of the first test, so the registrations are in place for all of them.
    registerDocumentMetaTypes();
}

void TestLsbAnchorsModel::cleanup()
{
    // QtTest calls this after each test function and each data row. The manager has to let go of
    // the document before reset() destroys it, or it would be left with a dangling current
    // document.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

// Each test calls this once, when cleanup() has already emptied m_document. The model tests depend
// on the second step: refresh() takes its anchors from the current document, and with none set the
// model is empty.
Document *TestLsbAnchorsModel::load(const QString &json)
{
    m_document = DocumentBuilder::build(json);
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    return m_document.get();
}

// An invalid QVariant in these columns means that the cell has no data for that role, which is not
// the same as an empty text or a 0.
void TestLsbAnchorsModel::headersAndRoleColumnByVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("roleHeader");
    QTest::addColumn<QVariant>("masterRole");
    QTest::addColumn<QVariant>("clientRole");
    QTest::addColumn<QVariant>("masterCheck");
    QTest::addColumn<int>("roleFlags");

    const int selectable = int(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // With version 1 the role column shows "Yes" or an empty text and can be checked but not
    // edited. With version 2 it returns the role number, has no check state and is editable.
    QTest::newRow("version 1: a Master check box")
        << 1 << "Master" << QVariant("Yes") << QVariant("") << QVariant(int(Qt::Checked))
        << (selectable | Qt::ItemIsUserCheckable);
    QTest::newRow("version 2: the role itself")
        << 2 << "Sync Role" << QVariant(2) << QVariant() << QVariant() << (selectable | Qt::ItemIsEditable);
}

// M has a node, a router flag and a full sync configuration, while C has a bare node and no
// configuration. Each column can thus be read once with a value and once without.
void TestLsbAnchorsModel::headersAndRoleColumnByVersion()
{
    QFETCH(int, version);
    QFETCH(QString, roleHeader);
    QFETCH(QVariant, masterRole);
    QFETCH(QVariant, clientRole);
    QFETCH(QVariant, masterCheck);
    QFETCH(int, roleFlags);

    load(R"({"anchors": [
        {"name": "M", "area": "Annex", "mac": "00AA000000000011", "sync_cfg": {"role": 2, "slot": 0, "sfd": 500}},
        {"name": "C", "area": "Hall", "mac": "00AA000000000012"}],
        "nodes": [{"mac": "00AA000000000011", "params": {"nwk_cfg": {"router": true}}}, {"mac": "00AA000000000012"}]})");
    // The type is set on the loaded anchor, before refresh() builds the rows.
    DocumentBuilder::anchor(m_document.get(), "M")->setType("BRIDGE");
    LsbAnchorsModel model(nullptr, version);
    model.refresh();

    QStringList headers;
    // Joining the headers over columnCount() checks the number of columns and their order in one
    // comparison. The column numbers used throughout the tests, 5 for the role, 6 for the slot, 7
    // for the rate and 8 for the state, follow from this list.
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Name", "MAC", "Type", "Router", "Area", roleHeader, "Sync Slot", "SFD", "State"}));
    // Row headers count from 1, although rows count from 0.
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant(1));

    QCOMPARE(model.rowCount(), 2);
    // Rows are looked up by anchor, so the checks below don't depend on which one comes first.
    const int m = model.findRow(DocumentBuilder::anchor(m_document.get(), "M"));
    const int c = model.findRow(DocumentBuilder::anchor(m_document.get(), "C"));
    QCOMPARE(model.index(m, 0).data().toString(), QStringLiteral("M"));
    QCOMPARE(model.index(m, 1).data().toString(), QStringLiteral("00AA000000000011"));
    QCOMPARE(model.index(m, 2).data().toString(), Anchor::GetDisplayType("BRIDGE"));
    QCOMPARE(model.index(m, 3).data().toString(), QStringLiteral("Yes"));
    // An anchor that is no router gives no data here, not a "No".
    QCOMPARE(model.index(c, 3).data(), QVariant());
    QCOMPARE(model.index(m, 4).data().toString(), QStringLiteral("Annex"));
    QCOMPARE(model.index(c, 4).data().toString(), QStringLiteral("Hall"));
    QCOMPARE(model.index(m, 5).data(), masterRole);
    QCOMPARE(model.index(c, 5).data(), clientRole);
    QCOMPARE(model.index(m, 5).data(Qt::CheckStateRole), masterCheck);
    QCOMPARE(int(model.flags(model.index(m, 5))), roleFlags);
    // Slot 0 is a real slot and has to stay distinct from "no slot", which is the invalid value C
    // returns on the next line.
    QCOMPARE(model.index(m, 6).data(), QVariant(0));
    QCOMPARE(model.index(c, 6).data(), QVariant());
    QCOMPARE(model.index(m, 7).data(), QVariant(500));
    // Columns run from 0 to 8, so 9 is the first one outside the table.
    QCOMPARE(model.index(m, 9).data(), QVariant());
    QCOMPARE(model.flags(model.index(m, 9)), Qt::NoItemFlags);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    // Rows -1 and 2 lie just outside the two listed rows and give a null pointer.
    QVERIFY(model.getAnchor(-1) == nullptr);
    QVERIFY(model.getAnchor(2) == nullptr);
}

// The gap is the lowest unused number below the greatest used one, or -1 when there is none. Used
// slots above the gap carry the arrow.
void TestLsbAnchorsModel::slotNumbersAndTheirArrow_data()
{
    QTest::addColumn<QList<int>>("used");
    QTest::addColumn<int>("maxNumber");
    QTest::addColumn<int>("minGap");
    QTest::addColumn<QList<int>>("arrowed");   // the slots whose cell carries the arrow

    // Both 2 and 4 are unused below 5, and the lower one is the gap. Slots 0 and 1 lie under it
    // and get no arrow, 3 and 5 lie above it and do.
    QTest::newRow("gap at 2") << QList<int>{0, 1, 3, 5} << 5 << 2 << QList<int>{3, 5};
    // Number 3 is free too, but it lies beyond the greatest used slot and so is no gap.
    QTest::newRow("no gap") << QList<int>{0, 1, 2} << 2 << -1 << QList<int>{};
    QTest::newRow("gap at 0") << QList<int>{4} << 4 << 0 << QList<int>{4};
    // Without any slot both numbers are -1, as 0 would claim that slot 0 is in use.
    QTest::newRow("no slots") << QList<int>{} << -1 << -1 << QList<int>{};
}

void TestLsbAnchorsModel::slotNumbersAndTheirArrow()
{
    QFETCH(QList<int>, used);
    QFETCH(int, maxNumber);
    QFETCH(int, minGap);
    QFETCH(QList<int>, arrowed);

    QJsonArray anchors;
    // The slot is part of the name, so the loop at the end can find the anchor for a slot again.
    // Role 1 gets these anchors listed although they have no node.
    for (const int slot : used) {
        anchors.append(QJsonObject{{"name", QStringLiteral("S%1").arg(slot)},
                                   {"sync_cfg", QJsonObject{{"role", 1}, {"slot", slot}}}});
    }
    // Neither a deleted anchor nor a slot outside 0..254 takes a number.
    anchors.append(QJsonObject{{"name", "Gone"}, {"deleted", true}, {"sync_cfg", QJsonObject{{"role", 1}, {"slot", 2}}}});
    // Gone holds slot 2, the gap of the first data row. If it were counted, that gap would move to
    // 4. In the row without slots, the expected -1 for the greatest number shows that neither Gone
    // nor Odd counts.
    anchors.append(QJsonObject{{"name", "Odd"}, {"sync_cfg", QJsonObject{{"role", 1}, {"slot", -3}}}});
    load(jsonText(QJsonObject{{"anchors", anchors}}));
    LsbAnchorsModel model(nullptr, 2);
    model.refresh();

    QCOMPARE(model.getMaxNumber(), maxNumber);
    QCOMPARE(model.getMinGap(), minGap);
    for (const int slot : used) {
        const QModelIndex cell =
            model.index(model.findRow(DocumentBuilder::anchor(m_document.get(), QStringLiteral("S%1").arg(slot))), 6);
        const bool arrow = arrowed.contains(slot);
        // A cell without arrow returns an invalid variant, which can't convert to a QIcon. The
        // check therefore works in both directions.
        QCOMPARE(cell.data(Qt::DecorationRole).canConvert<QIcon>(), arrow);
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(),
                 arrow ? QStringLiteral("First unused number - %1").arg(minGap) : QString());
    }
}

// Bold marks a slot used by more than one anchor, whether or not the others are listed. Orange
// marks the cells that share the slot of the current row, and so needs a current row.
void TestLsbAnchorsModel::sharedSlotsBoldAndOrangeWhenCurrent()
{
    Document *document = load(R"({"anchors": [
        {"name": "A", "area": "Hall", "sync_cfg": {"role": 1, "slot": 4}},
        {"name": "B", "area": "Hall", "sync_cfg": {"role": 2, "slot": 4, "sfd": 500}},
        {"name": "C", "area": "Hall", "sync_cfg": {"role": 1, "slot": 1}},
        {"name": "Twin", "area": "Annex", "sync_cfg": {"role": 1, "slot": 1}}]})");
    LsbAnchorsModel model(nullptr, 2);
    // The twin of C is not listed but still counts.
    model.setFilterPlace({"area-hall"});
    // The place filter is set first because refresh() is what applies it. Of the four anchors,
    // Twin in the Annex drops out.
    model.refresh();
    QCOMPARE(model.rowCount(), 3);
    // The row is looked up again on each call, so no index is kept across a change of the model.
    auto cell = [&](const char *name) { return model.index(model.findRow(DocumentBuilder::anchor(document, name)), 6); };
    auto bold = [&](const char *name) { return qvariant_cast<QFont>(cell(name).data(Qt::FontRole)).bold(); };
    auto orange = [&](const char *name) { return cell(name).data(Qt::BackgroundRole) == QVariant(QColor("orange")); };

    // C is the only listed anchor on slot 1 and is bold just because of Twin.
    QVERIFY(bold("A") && bold("B") && bold("C"));
    QVERIFY(!orange("A") && !orange("B") && !orange("C"));

    // The spy starts after refresh(), so it counts the signals of the row changes alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCurrentRow(cell("A").row());
    QVERIFY(orange("A") && orange("B"));
    QVERIFY(!orange("C"));
    // One signal is enough for both cells, and it starts in the slot column, since nothing else
    // looks different.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().column(), 6);
    model.setCurrentRow(cell("B").row());
    QCOMPARE(changed.size(), 1);   // same slot: nothing to repaint
    // The highlight moves from slot 4 to slot 1. C turns orange although the anchor it shares the
    // slot with has no row.
    model.setCurrentRow(cell("C").row());
    QVERIFY(!orange("A") && !orange("B") && orange("C"));
    // Row -1 means no current row and takes the highlight away.
    model.setCurrentRow(-1);
    QVERIFY(!orange("C"));

    // Moving B off slot 4 leaves A alone on it.
    QVERIFY(model.setData(cell("B"), 9, Qt::EditRole));
    // The edit of B changes how A's cell looks: slot 4 goes from two users to one, and slot 9
    // starts with one. setData() has to update these counts itself, as no updateItem() or
    // refresh() follows.
    QVERIFY(!bold("A"));
    QVERIFY(!bold("B"));
}

// The model keeps a row for each listed anchor and follows the use of each slot. This test changes
// anchors behind its back and checks that the single-item calls bring both up to date without a
// refresh().
void TestLsbAnchorsModel::patchedRowsKeepRowsAndSlotCounts()
{
    Document *document = load(R"({"anchors": [
        {"name": "A", "sync_cfg": {"role": 1, "slot": 4}},
        {"name": "B", "sync_cfg": {"role": 1, "slot": 5}},
        {"name": "C", "sync_cfg": {"role": 1, "slot": 6}},
        {"name": "D", "sync_cfg": {"role": 1, "slot": 7}}]})");
    LsbAnchorsModel model(nullptr, 2);
    model.refresh();
    auto anchor = [&](const char *name) { return DocumentBuilder::anchor(document, name); };
    auto bold = [&](const char *name) {
        return qvariant_cast<QFont>(model.index(model.findRow(anchor(name)), 6).data(Qt::FontRole)).bold();
    };
    QVERIFY(!bold("A") && !bold("C"));

    // Another window moves C onto A's slot and announces the update.
    anchor("C")->setSyncConfig({{"role", 1}, {"slot", 4}});
    // The anchor already holds slot 4 when this is called, so the model has to know by itself that
    // C was counted on slot 6 before.
    model.updateItem(anchor("C"));
    QVERIFY(bold("A") && bold("C"));
    // A report of C's node changes nothing in the counts.
    model.updateItem(anchor("C"));
    QVERIFY(bold("A") && bold("C"));
    // Back to a slot of its own, and C's configuration gone altogether.
    anchor("C")->delSyncConfig();
    model.updateItem(anchor("C"));
    // This also shows that the repeated update above did not count C twice. With A and C, slot 4
    // has two users; a third, wrong count would leave two after C is gone, and A would still be
    // bold.
    QVERIFY(!bold("A"));

    // Rows stay found after one is taken out and another is added.
    model.removeItem(anchor("B"));
    // Taking out row 1 leaves A at 0 and moves C from 2 to 1 and D from 3 to 2. C keeps its row
    // even though its configuration is gone.
    QCOMPARE(model.findRow(anchor("A")), 0);
    QCOMPARE(model.findRow(anchor("B")), -1);
    QCOMPARE(model.findRow(anchor("C")), 1);
    QCOMPARE(model.findRow(anchor("D")), 2);
    model.insertItem(anchor("B"));
    // An inserted anchor goes to the end, not back to its former row 1.
    QCOMPARE(model.findRow(anchor("B")), 3);
    // getAnchor() and findRow() have to stay each other's inverse after the rows have moved.
    QCOMPARE(model.getAnchor(model.findRow(anchor("D"))), anchor("D"));
}

// "before" and "after" are the anchor's configuration around one setData() call, null meaning
// none, and "handled" is what the call returns.
void TestLsbAnchorsModel::editsWriteTheSyncConfiguration_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QJsonValue>("before");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QJsonValue>("after");

    const QJsonValue none(QJsonValue::Null);
    const QJsonObject distributor{{"role", 1}, {"slot", 6}};
    const QJsonObject fastMaster{{"role", 2}, {"slot", 6}, {"sfd", 1000}};
    const int edit = Qt::EditRole;
    const int check = Qt::CheckStateRole;

    // The other anchors of the site use slots 0, 1 and 3: 2 is the lowest free one.
    QTest::newRow("master without slot") << 2 << none << 5 << edit << QVariant(2) << true
                                         << QJsonValue(QJsonObject{{"role", 2}, {"slot", 2}, {"sfd", 500}});
    // Going from master to distributor removes "sfd" and leaves slot 6 alone. A new slot is only
    // looked for when the anchor has none, as in the row above.
    QTest::newRow("distributor keeps the slot, drops the rate") << 2 << QJsonValue(fastMaster) << 5 << edit << QVariant(1)
                                                                << true << QJsonValue(distributor);
    // A client is stored as the absence of a configuration, not as role 0.
    QTest::newRow("client drops the configuration") << 2 << QJsonValue(distributor) << 5 << edit << QVariant(0) << true
                                                    << none;
    // The 500 of the first row is a default for a missing rate. An existing 1000 must survive
    // choosing the role again.
    QTest::newRow("master again keeps 1000") << 2 << QJsonValue(fastMaster) << 5 << edit << QVariant(2) << true
                                             << QJsonValue(fastMaster);
    QTest::newRow("slot 9") << 2 << QJsonValue(distributor) << 6 << edit << QVariant(9) << true
                            << QJsonValue(QJsonObject{{"role", 1}, {"slot", 9}});
    // Slots run from 0 to 254. The values on either side are not stored, yet setData() still
    // returns true and the event is still sent.
    QTest::newRow("slot 255 ignored") << 2 << QJsonValue(distributor) << 6 << edit << QVariant(255) << true
                                      << QJsonValue(distributor);
    QTest::newRow("slot -1 ignored") << 2 << QJsonValue(distributor) << 6 << edit << QVariant(-1) << true
                                     << QJsonValue(distributor);
    QTest::newRow("rate") << 2 << QJsonValue(fastMaster) << 7 << edit << QVariant(250) << true
                          << QJsonValue(QJsonObject{{"role", 2}, {"slot", 6}, {"sfd", 250}});
    // Checking the box in version 1 has the same effect as choosing role 2 in version 2: the
    // lowest free slot and a rate of 500. Unchecking removes the configuration, like role 0.
    QTest::newRow("version 1: checked") << 1 << none << 5 << check << QVariant(int(Qt::Checked)) << true
                                        << QJsonValue(QJsonObject{{"role", 2}, {"slot", 2}, {"sfd", 500}});
    QTest::newRow("version 1: unchecked") << 1 << QJsonValue(fastMaster) << 5 << check << QVariant(int(Qt::Unchecked))
                                          << true << none;
    QTest::newRow("name is not edited") << 2 << QJsonValue(distributor) << 0 << edit << QVariant("X") << false
                                        << QJsonValue(distributor);
    // A check state is accepted in the role column alone, and the other way round a value must
    // come with the edit role, as the last row shows.
    QTest::newRow("check state only on the role") << 1 << QJsonValue(distributor) << 6 << check
                                                  << QVariant(int(Qt::Checked)) << false << QJsonValue(distributor);
    QTest::newRow("display role refused") << 2 << QJsonValue(distributor) << 6 << int(Qt::DisplayRole) << QVariant(9)
                                          << false << QJsonValue(distributor);
}

void TestLsbAnchorsModel::editsWriteTheSyncConfiguration()
{
    QFETCH(int, version);
    QFETCH(QJsonValue, before);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, handled);
    QFETCH(QJsonValue, after);

    QJsonObject edited{{"name", "E"}, {"mac", "00AA0000000000E1"}};
    // The key is left out for a null "before", so that the anchor starts with no configuration at
    // all.
    if (!before.isNull())
        edited.insert("sync_cfg", before);
    QJsonArray anchors{edited};
    for (const int slot : {0, 1, 3})
        anchors.append(QJsonObject{{"name", QStringLiteral("S%1").arg(slot)}, {"sync_cfg", QJsonObject{{"role", 1}, {"slot", slot}}}});
    Document *document = load(jsonText(QJsonObject{{"anchors", anchors}}));
    Anchor *anchor = DocumentBuilder::anchor(document, "E");
    LsbAnchorsModel model(nullptr, version);
    model.refresh();
    // Connected after refresh(), so the list holds just what the setData() call below sets off.
    QList<QPair<eNotify, Anchor *>> events;
    connect(document->getNodesModel(), &NodesModel::NotifyAnchorEvent, this,
            [&events](eNotify code, Anchor *item) { events.append({code, item}); });

    QCOMPARE(model.setData(model.index(model.findRow(anchor), column), value, role), handled);
    QCOMPARE(syncConfig(anchor), after);
    // An edit is announced through the event alone. It leaves the anchor's changed flags and the
    // document's file changes untouched.
    QCOMPARE(anchor->getChangedFlags(), 0);
    QVERIFY(!document->getNodesModel()->hasFileChanges());
    // A handled edit sends exactly one event, with code 3 and the edited anchor; a refused one
    // sends none.
    const QList<QPair<eNotify, Anchor *>> expected{{eNotify(3), anchor}};
    QCOMPARE(events, handled ? expected : decltype(expected)());
    // The other anchors reach up to slot 3, so the greatest number is 3 or the edited slot if that
    // is higher. Slot 9 gives 9, an ignored 255 leaves 6, and a client without configuration falls
    // back to -1 and gives 3.
    if (handled && role == Qt::EditRole && (column == 5 || column == 6)) {
        // The numbers follow role and slot edits.
        QCOMPARE(model.getMaxNumber(), qMax(3, after.toObject().value("slot").toInt(-1)));
    }
}

// Each row names the anchors expected for a set of bits, which are added to the ones that are
// listed regardless.
void TestLsbAnchorsModel::filterListsWhatTheBitsAllow_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QStringList>("areas");
    QTest::addColumn<QStringList>("listed");

    // Always: masters and distributors, with or without node, and nodes that hold a slot.
    const QStringList always{"Boss", "Bridge7", "Far"};
    QTest::newRow("no bits") << 0 << QStringList{} << always;
    QTest::newRow("WIN anchors") << 4 << QStringList{} << always + QStringList{"Router", "Plain", "Echo"};
    // 12 is 4 plus 8. Compared with the row above, the 8 adds Free, the one anchor with neither
    // node nor configuration.
    QTest::newRow("WIN anchors and unassociated") << 12 << QStringList{} << always + QStringList{"Free", "Router", "Plain", "Echo"};
    // Bit 2 by itself picks out Router and leaves the other anchors of the same type hidden.
    QTest::newRow("routers") << 2 << QStringList{} << always + QStringList{"Router"};
    QTest::newRow("bridges") << 1 << QStringList{} << always + QStringList{"Bridge"};
    // The area comes before the other rules: Far is a distributor but lies in the Annex, so it is
    // missing here even with all bits set.
    QTest::newRow("every bit, one area") << 15 << QStringList{"area-hall"}
                                         << QStringList{"Free", "Boss", "Bridge7", "Bridge", "Router", "Plain", "Echo"};
}

// The greatest number is 1 in each data row, from Boss on 0 and Far on 1. Slot 5 of the deleted
// Gone and slot 7, which Bridge7's node merely reports, don't count.
void TestLsbAnchorsModel::filterListsWhatTheBitsAllow()
{
    QFETCH(int, bits);
    QFETCH(QStringList, areas);
    QFETCH(QStringList, listed);

    // Echo's node reports the simulator's default "sync_slot", which is no record.
    Document *document = load(R"({"anchors": [
        {"name": "Free", "area": "Hall"},
        {"name": "Boss", "area": "Hall", "sync_cfg": {"role": 2, "slot": 0, "sfd": 500}},
        {"name": "Bridge7", "area": "Hall", "mac": "00AA0000000000B7"},
        {"name": "Bridge", "area": "Hall", "mac": "00AA0000000000B1"},
        {"name": "Router", "area": "Hall", "mac": "00AA0000000000A1"},
        {"name": "Plain", "area": "Hall", "mac": "00AA0000000000A2"},
        {"name": "Echo", "area": "Hall", "mac": "00AA0000000000A3"},
        {"name": "Far", "area": "Annex", "sync_cfg": {"role": 1, "slot": 1}},
        {"name": "Gone", "area": "Hall", "deleted": true, "sync_cfg": {"role": 2, "slot": 5}}],
        "nodes": [{"mac": "00AA0000000000B7", "params": {"sync_slot": {"addr": "FFFF", "slot": 7}}},
                  {"mac": "00AA0000000000B1", "params": {"sync_slot": {"addr": "FFFF", "slot": 255}}},
                  {"mac": "00AA0000000000A1", "params": {"nwk_cfg": {"router": true}}},
                  {"mac": "00AA0000000000A2"},
                  {"mac": "00AA0000000000A3", "params": {"sync_slot": 0}}]})");
    for (const char *name : {"Free", "Boss", "Router", "Plain", "Echo", "Far", "Gone"})
        DocumentBuilder::anchor(document, name)->setType("ANCHOR");
    for (const char *name : {"Bridge7", "Bridge"})
        DocumentBuilder::anchor(document, name)->setType("BRIDGE");

    LsbAnchorsModel model(nullptr, 2);
    model.setFilterShows(bits);
    // An empty set of areas does not restrict the list, as the rows without areas expect anchors
    // from both Hall and Annex.
    model.setFilterPlace(QSet<QString>(areas.cbegin(), areas.cend()));
    model.refresh();
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    // The expected names are put in the order of the document's anchors, so the comparison checks
    // the row order as well. The order within "listed" doesn't matter.
    QStringList expected;
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (listed.contains(anchor->getName()))
            expected << anchor->getName();
    }
    QCOMPARE(names, expected);
    // The numbers cover the anchors that are not listed as well.
    QCOMPARE(model.getMaxNumber(), 1);
}

// Single-item calls don't add a row for an anchor that the filter left out, even when it would
// pass by now. Only refresh() decides anew which anchors are listed.
void TestLsbAnchorsModel::anchorBecomingMasterWhileHiddenWaitsForRefresh()
{
    Document *document = load(R"({"anchors": [{"name": "A", "mac": "00AA0000000000A1"}, {"name": "B"}]})");
    Anchor *hidden = DocumentBuilder::anchor(document, "B");
    hidden->setType("ANCHOR");
    LsbAnchorsModel model(nullptr, 2);
    model.refresh();
    // B has no node and no configuration, and the default filter hides it.
    QCOMPARE(model.rowCount(), 1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    hidden->setSyncConfig({{"role", 2}, {"slot", 0}, {"sfd", 500}});
    model.updateItem(hidden);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.findRow(hidden), -1);
    QCOMPARE(changed.size(), 0);
    // Removing an anchor that has no row must leave the others alone.
    model.removeItem(hidden);
    QCOMPARE(model.rowCount(), 1);

    model.refresh();
    QCOMPARE(model.rowCount(), 2);
    // As a master B is listed whatever the bits, after A as in the document.
    QCOMPARE(model.findRow(hidden), 1);
}

// The state text joins what the node reports about its slot with what "sf" says about its running.
// A "?" stands for a missing report. Dark red marks a contradiction to the configuration, light
// grey a node without usable reports, and an invalid colour leaves the default.
void TestLsbAnchorsModel::stateComparesReportsWithConfiguration_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QJsonValue>("config");
    QTest::addColumn<QJsonObject>("reports");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QVariant>("colour");

    const QJsonValue none(QJsonValue::Null);
    const QJsonObject master{{"role", 2}, {"slot", 3}, {"sfd", 500}};
    const QJsonObject distributor5{{"role", 1}, {"slot", 5}};
    // The test gives the node the id 0x11, so "0011" is its own address, which means it runs as
    // master. With "0022" it follows another node.
    const QJsonObject runsOwn{{"addr", "0011"}, {"sfd", 500}};
    const QJsonObject followsOther{{"addr", "0022"}, {"sfd", 500}};
    const QVariant red = QColor(Qt::darkRed);
    const QVariant grey = QColor(Qt::lightGray);

    // The "?" is for the absent slot report. What is known fits a master, so there is no colour.
    QTest::newRow("v2 running master without slot report")
        << 2 << QJsonValue(master) << QJsonObject{{"sf", runsOwn}} << "? [started]" << QVariant();
    // A slot report that matches the configuration adds no text, which leaves just the part from
    // "sf" with its leading space.
    QTest::newRow("v2 master as configured")
        << 2 << QJsonValue(master) << QJsonObject{{"sf", runsOwn}, {"sync_slot", QJsonObject{{"addr", "0011"}, {"slot", 3}}}}
        << " [started]" << QVariant();
    // The slot number agrees, but the slot report carries the node's own address, which makes it a
    // master where a distributor is configured.
    QTest::newRow("v2 distributor running as master on its slot")
        << 2 << QJsonValue(QJsonObject{{"role", 1}, {"slot", 3}})
        << QJsonObject{{"sf", runsOwn}, {"sync_slot", QJsonObject{{"addr", "0011"}, {"slot", 3}}}}
        << "Master: 3 [started]" << red;
    // Here the slot report agrees and "sf" is the missing one, which gives the "?".
    QTest::newRow("v2 distributor taking its slot, no sf")
        << 2 << QJsonValue(distributor5) << QJsonObject{{"sync_slot", QJsonObject{{"addr", "0022"}, {"slot", 5}}}} << "?"
        << QVariant();
    // Address "FFFF" with a real slot reads as a distributor, while the same address with 255 in
    // the next row means no slot and fits a client.
    QTest::newRow("v2 client on a distributor's slot")
        << 2 << none << QJsonObject{{"sf", followsOther}, {"sync_slot", QJsonObject{{"addr", "FFFF"}, {"slot", 7}}}}
        << "Distributor: 7" << red;
    QTest::newRow("v2 client as configured")
        << 2 << none << QJsonObject{{"sf", followsOther}, {"sync_slot", QJsonObject{{"addr", "FFFF"}, {"slot", 255}}}}
        << "" << QVariant();
    QTest::newRow("v2 master reporting no slot")
        << 2 << QJsonValue(master) << QJsonObject{{"sf", runsOwn}, {"sync_slot", QJsonObject{{"addr", "FFFF"}, {"slot", 255}}}}
        << "Client [started]" << red;
    QTest::newRow("v2 no reports") << 2 << QJsonValue(master) << QJsonObject{} << "?" << grey;
    // Version 1 has no slot part in its text. A master that follows 0022 shows as synchronised and
    // contradicts its role.
    QTest::newRow("v1 master following another") << 1 << QJsonValue(master) << QJsonObject{{"sf", followsOther}}
                                                 << " [sync]" << red;
    QTest::newRow("v1 client running as master") << 1 << none << QJsonObject{{"sf", runsOwn}} << " [started]" << red;
    QTest::newRow("v1 master on the unassigned address is stopped")
        << 1 << QJsonValue(master) << QJsonObject{{"sf", QJsonObject{{"addr", "0000"}, {"sfd", 500}}}} << " [stopped]"
        << QVariant();
    // A rate of 0 counts as stopped even on the node's own address. That is what a client should
    // be, so it gets neither text nor colour.
    QTest::newRow("v1 client stopped") << 1 << none << QJsonObject{{"sf", QJsonObject{{"addr", "0011"}, {"sfd", 0}}}}
                                       << "" << QVariant();
    QTest::newRow("v1 no reports") << 1 << QJsonValue(master) << QJsonObject{} << "?" << grey;
    // Reports in a shape no node sends.
    QTest::newRow("sf a text, sync_slot a list")
        << 2 << QJsonValue(master) << QJsonObject{{"sf", "running"}, {"sync_slot", QJsonArray{3}}} << "?" << grey;
    // An unreadable address is neither the node's own nor the unassigned "0000", so it ends up
    // like the address of another node.
    QTest::newRow("address not hex")
        << 2 << QJsonValue(master) << QJsonObject{{"sf", QJsonObject{{"addr", "zz"}, {"sfd", 500}}}} << "? [sync]" << red;
    // A rate that is no number reads as 0, and so as stopped.
    QTest::newRow("rate not a number")
        << 2 << QJsonValue(master) << QJsonObject{{"sf", QJsonObject{{"addr", "0011"}, {"sfd", "fast"}}}}
        << "? [stopped]" << QVariant();
    // The text "five" reads as slot 0, which differs from the configured 5 and gives the red. The
    // "?" at the end is for the missing "sf".
    QTest::newRow("sync_slot fields of the wrong kind")
        << 2 << QJsonValue(distributor5) << QJsonObject{{"sync_slot", QJsonObject{{"addr", 17}, {"slot", "five"}}}}
        << "Distributor: 0?" << red;
}

void TestLsbAnchorsModel::stateComparesReportsWithConfiguration()
{
    QFETCH(int, version);
    QFETCH(QJsonValue, config);
    QFETCH(QJsonObject, reports);
    QFETCH(QString, state);
    QFETCH(QVariant, colour);

    QJsonObject anchorA{{"name", "A"}, {"mac", "00AA000000000011"}};
    if (!config.isNull())
        anchorA.insert("sync_cfg", config);
    // Bare has a configuration but no "mac", so no node belongs to it. The id 0x11 is what the
    // addresses in the reports are compared with.
    Document *document = load(jsonText(QJsonObject{
        {"anchors", QJsonArray{anchorA, QJsonObject{{"name", "Bare"}, {"sync_cfg", QJsonObject{{"role", 2}, {"slot", 4}}}}}},
        {"nodes", QJsonArray{QJsonObject{{"mac", "00AA000000000011"}, {"id", 0x11}, {"params", reports}}}}}));
    Anchor *anchor = DocumentBuilder::anchor(document, "A");
    const QJsonValue configBefore = syncConfig(anchor);
    LsbAnchorsModel model(nullptr, version);
    // All bits are set so that the data rows without configuration get a row in the model too.
    model.setFilterShows(15);
    model.refresh();
    const int row = model.findRow(anchor);
    QVERIFY(row >= 0);
    QCOMPARE(model.index(row, 8).data().toString(), state);
    QCOMPARE(model.index(row, 8).data(Qt::ForegroundRole), colour);

    // An anchor without node has no state at all.
    const int bare = model.findRow(DocumentBuilder::anchor(document, "Bare"));
    // The text is empty but valid, whereas the colour below has no value at all.
    QCOMPARE(model.index(bare, 8).data(), QVariant(QString()));
    QCOMPARE(model.index(bare, 8).data(Qt::ForegroundRole), QVariant());

    // Reading every cell leaves the anchor as it was.
    for (int column = 0; column < model.columnCount(); ++column) {
        // Covers the roles a view asks for while painting. For the data rows without configuration
        // it also shows that looking up role, slot or rate doesn't create one.
        for (const int role : {Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole, Qt::ToolTipRole, Qt::FontRole,
                               Qt::BackgroundRole, Qt::ForegroundRole, Qt::CheckStateRole})
            model.index(row, column).data(role);
    }
    QCOMPARE(syncConfig(anchor), configBefore);
    QCOMPARE(anchor->getChangedFlags(), 0);
}

void TestLsbAnchorsModel::modelTesterRunsCleanOverEveryChange()
{
    Document *document = load(R"({"anchors": [
        {"name": "A", "area": "Hall", "mac": "00AA0000000000A1", "sync_cfg": {"role": 2, "slot": 0, "sfd": 500}},
        {"name": "B", "area": "Hall", "mac": "00AA0000000000A2", "sync_cfg": {"role": 1, "slot": 0}},
        {"name": "C", "area": "Annex", "mac": "00AA0000000000A3"}]})");
    NodesModel *nodes = document->getNodesModel();
    LsbAnchorsModel model(nullptr, 2);
    // The tester checks the model's consistency whenever it signals a change, and in this mode a
    // violation fails the test. It is attached before the first refresh(), so that is covered as
    // well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFilterShows(15);
    model.refresh();
    QCOMPARE(model.rowCount(), 3);

    auto *added = new Anchor();
    added->setUID("D");
    added->insert("name", "D");
    added->setSyncConfig({{"role", 1}, {"slot", 7}});
    // The anchor joins the document first and the model is told afterwards, since the model only
    // mirrors what the document holds.
    nodes->insertAnchor(added, false);
    model.insertItem(added);
    QCOMPARE(model.rowCount(), 4);
    // A and B share slot 0 and D holds 7, so the greatest is 7 and the lowest unused number below
    // it is 1.
    QCOMPARE(model.getMaxNumber(), 7);
    QCOMPARE(model.getMinGap(), 1);

    QVERIFY(model.setData(model.index(model.findRow(added), 6), 1, Qt::EditRole));
    model.updateItem(added);
    // D has moved from 7 to 1. The updateItem() after the edit repeats what setData() has already
    // done, and the old 7 must not linger.
    QCOMPARE(model.getMaxNumber(), 1);
    QVERIFY(model.setData(model.index(0, 5), 0, Qt::EditRole));
    model.updateItem(model.getAnchor(0));
    model.setCurrentRow(1);
    // Nothing is compared after these calls. They are made for the tester, which watches the
    // signals they send.
    model.changeSlot(0, 2);

    Anchor *removed = DocumentBuilder::anchor(document, "B");
    nodes->removeAnchor(removed, true);
    model.removeItem(removed);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.findRow(removed), -1);
    // Only C lies in the Annex: A is in the Hall and D has no area.
    model.setFilterPlace({"area-annex"});
    model.refresh();
    QCOMPARE(model.rowCount(), 1);

    // Without a current document refresh() has to clear the rows and the numbers left from the
    // previous one.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.getMaxNumber(), -1);
    QCOMPARE(model.getMinGap(), -1);
}

// Takes each delegate through a whole edit: create the editor, load it from the cell, change it
// and write it back through the model into the anchor's configuration.
void TestLsbAnchorsModel::delegatesEditRoleSlotAndRate()
{
    Document *document = load(R"({"anchors": [
        {"name": "M", "sync_cfg": {"role": 2, "slot": 3, "sfd": 1000}},
        {"name": "C", "mac": "00AA0000000000A1"}]})");
    LsbAnchorsModel model(nullptr, 2);
    model.setFilterShows(15);
    model.refresh();
    const int m = model.findRow(DocumentBuilder::anchor(document, "M"));
    const int c = model.findRow(DocumentBuilder::anchor(document, "C"));
    // Declared before the editors, so it is destroyed after them. Each editor is deleted by its
    // scoped pointer and has left the parent by then.
    QWidget parent;
    const QStyleOptionViewItem option;
    // Joins the text and data of each entry, as in "Master=2", so that one comparison covers the
    // labels, the stored values and their order.
    auto comboTexts = [](QComboBox *combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
        return out;
    };

    // No slot, no rate: no editor.
    LsbSlotDelegate slotsDelegate;
    // C has no configuration, so its slot and rate cells are empty, and a null editor keeps them
    // from being edited.
    QScopedPointer<QWidget> noSlotEditor(slotsDelegate.createEditor(&parent, option, model.index(c, 6)));
    QVERIFY(noSlotEditor.isNull());
    LsbSfdDelegate rates;
    QScopedPointer<QWidget> noRateEditor(rates.createEditor(&parent, option, model.index(c, 7)));
    QVERIFY(noRateEditor.isNull());

    LsbRoleDelegate roles;
    QScopedPointer<QWidget> roleEditor(roles.createEditor(&parent, option, model.index(m, 5)));
    auto *roleCombo = qobject_cast<QComboBox *>(roleEditor.data());
    QVERIFY(roleCombo);
    QCOMPARE(comboTexts(roleCombo), (QStringList{"Client=0", "Distributor=1", "Master=2"}));
    roles.setEditorData(roleCombo, model.index(m, 5));
    QCOMPARE(roleCombo->currentIndex(), 2);
    // C's role cell is empty, and the editor shows that as the first entry, Client.
    roles.setEditorData(roleCombo, model.index(c, 5));
    QCOMPARE(roleCombo->currentIndex(), 0);
    // A client stays blank in the table, whether its role is absent or 0, although the combo box
    // has a label for it.
    QCOMPARE(roles.displayText(QVariant(), QLocale()), QString());
    QCOMPARE(roles.displayText(0, QLocale()), QString());
    QCOMPARE(roles.displayText(1, QLocale()), QStringLiteral("Distributor"));
    roleCombo->setCurrentIndex(1);
    roles.setModelData(roleCombo, &model, model.index(c, 5));
    // C had no slot, so it gets the lowest free one. M is on 3, which leaves 0. A distributor gets
    // no rate.
    QCOMPARE(syncConfig(DocumentBuilder::anchor(document, "C")), QJsonValue(QJsonObject{{"role", 1}, {"slot", 0}}));

    QScopedPointer<QWidget> slotEditor(slotsDelegate.createEditor(&parent, option, model.index(m, 6)));
    auto *spin = qobject_cast<QSpinBox *>(slotEditor.data());
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 0);
    // The same range as the model accepts, so the spin box can't offer a value that setData()
    // would ignore.
    QCOMPARE(spin->maximum(), 254);
    slotsDelegate.setEditorData(spin, model.index(m, 6));
    QCOMPARE(spin->value(), 3);
    spin->setValue(12);
    slotsDelegate.setModelData(spin, &model, model.index(m, 6));
    QCOMPARE(syncConfig(DocumentBuilder::anchor(document, "M")).toObject().value("slot").toInt(), 12);

    QScopedPointer<QWidget> rateEditor(rates.createEditor(&parent, option, model.index(m, 7)));
    auto *rateCombo = qobject_cast<QComboBox *>(rateEditor.data());
    QVERIFY(rateCombo);
    QCOMPARE(comboTexts(rateCombo), (QStringList{"1 Hz=1000", "2 Hz=500", "4 Hz=250"}));
    rates.setEditorData(rateCombo, model.index(m, 7));
    // 1000 is found by its data and selects "1 Hz", the first entry. Index 2 below is "4 Hz",
    // which is stored as 250.
    QCOMPARE(rateCombo->currentIndex(), 0);
    rateCombo->setCurrentIndex(2);
    rates.setModelData(rateCombo, &model, model.index(m, 7));
    QCOMPARE(syncConfig(DocumentBuilder::anchor(document, "M")).toObject().value("sfd").toInt(), 250);
    QCOMPARE(rates.displayText(500, QLocale()), QStringLiteral("2 Hz"));
    // The label is looked up, not calculated, so a value outside the three entries gives an empty
    // text.
    QCOMPARE(rates.displayText(300, QLocale()), QString());
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code is included here,
// after the definition it refers to.
MORVANDE_TEST_MAIN(TestLsbAnchorsModel)
#include "tst_lsbanchorsmodel.moc"
