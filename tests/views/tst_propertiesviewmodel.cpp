/*
 * Exercises the two-column property model directly, without a view: the rows it builds from an
 * item's property document, what each role returns, and what an edit stores and announces. Before
 * each test a fresh document is built; the test takes a place from it, or makes an item of its
 * own, and hands it to a local model with setValue(). Cells are then reached by their display
 * texts, such as "Offset/X". Edits are judged by the value left in the item and by two signals,
 * Qt's dataChanged for views and the model's own DataChanged, which carries key, old value and new
 * value.
 */
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "support/documentbuilder.h"
#include "support/propertyrows.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/locationtreemodel.h"
#include "views/propertiesviewmodel.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// A plain record: its class describes no properties.
IProperties plainRecord()
{
    return IProperties{{"name", QStringLiteral("plain")}};
}
}

// QtTest runs init() before and cleanup() after each test function, and again for each row of its
// _data table, so a value written by one row does not reach the next.
class TestPropertiesViewModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void headerNamesTheColumns();
    void rowsFollowThePropertyDocument();
    void meterRowsShowMetres_data();
    void meterRowsShowMetres();
    void booleanRowIsCheckableNotEditable();
    void groupRowHasADisabledEmptyValue();
    void nameColumnIsNeverEditable();
    void editsConvertToTheRowsType_data();
    void editsConvertToTheRowsType();
    void placeKeepsItsNameWhenItIsEmptied_data();
    void placeKeepsItsNameWhenItIsEmptied();
    void toggledCheckBoxStaysInTheItem_data();
    void toggledCheckBoxStaysInTheItem();
    void noItemOrNoDocumentGivesNoRows();
    void showingTheSameItemAgainKeepsTheRows();
    void indexesLeadBackToTheirParents_data();
    void indexesLeadBackToTheirParents();

private:
    // Owns the places the tests handle as raw pointers. The models are locals of the test
    // functions, so they are gone before cleanup() frees the document.
    std::unique_ptr<Document> m_document;
};

void TestPropertiesViewModel::init()
{
    m_document = DocumentBuilder::build();
}

void TestPropertiesViewModel::cleanup()
{
    m_document.reset();
}

void TestPropertiesViewModel::headerNamesTheColumns()
{
    PropertiesViewModel model;
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Property"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    // The titles exist for the horizontal header and the display role; a vertical header or
    // another role must get an invalid value.
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

void TestPropertiesViewModel::rowsFollowThePropertyDocument()
{
    PropertiesViewModel model;
    SubLocation *hall = DocumentBuilder::area(m_document.get(), "Hall");
    model.setValue(hall);

    QStringList top;
    // Collecting the texts into a list lets one comparison check the number, the order and the
    // wording of the rows.
    for (int row = 0; row < model.rowCount(); ++row)
        top << model.index(row, 0).data().toString();
    QCOMPARE(top, (QStringList{"Name", "Description", "Offset"}));
    // Column 0 is asked for because child rows hang below the first column. Without the argument
    // propertyCell gives the value cell.
    const QModelIndex offset = propertyCell(model, "Offset", 0);
    QStringList inOffset;
    for (int row = 0; row < model.rowCount(offset); ++row)
        inOffset << model.index(row, 0, offset).data().toString();
    QCOMPARE(inOffset, (QStringList{"X", "Y", "Z", "Move content"}));
    QCOMPARE(propertyCell(model, "Name").data().toString(), QStringLiteral("Hall"));
    // The user role gives the key under which the item stores the value, which differs from the
    // row's label "X".
    QCOMPARE(propertyCell(model, "Offset/X").data(Qt::UserRole).toString(), QStringLiteral("offset_x"));
    QCOMPARE(model.getIndexProperties(propertyCell(model, "Offset/X")).getString("editor"), QStringLiteral("MeterEditor"));
    // An invalid index has no row behind it and must yield an empty description.
    QVERIFY(model.getIndexProperties(QModelIndex()).isEmpty());
}

void TestPropertiesViewModel::meterRowsShowMetres_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("shown");
    // Lengths are stored in millimetres and shown in metres: 1500 / 1000 = 1.5. An integer in the
    // item still has to come out as a double.
    QTest::newRow("1500 mm") << QVariant(1500) << 1.5;
    // Nothing is rounded to whole millimetres on the way out: 1500.4 becomes 1.5004.
    QTest::newRow("fraction of a millimetre") << QVariant(1500.4) << 1.5004;
    QTest::newRow("negative") << QVariant(-250.0) << -0.25;
    // Text that cannot be read as a number and a missing key both show as 0.0, so the cell holds a
    // double in every case of this table.
    QTest::newRow("text that is no number") << QVariant(QStringLiteral("abc")) << 0.0;
    QTest::newRow("absent") << QVariant() << 0.0;
}

void TestPropertiesViewModel::meterRowsShowMetres()
{
    QFETCH(QVariant, stored);
    QFETCH(double, shown);
    SubLocation *hall = DocumentBuilder::area(m_document.get(), "Hall");
    // An invalid variant stands for "no such key", so the key is removed and not stored with an
    // empty value.
    if (stored.isValid())
        hall->insert("offset_x", stored);
    else
        hall->remove("offset_x");
    PropertiesViewModel model;
    model.setValue(hall);

    const QModelIndex x = propertyCell(model, "Offset/X");
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole)}) {
        QCOMPARE(x.data(role).userType(), int(QMetaType::Double));
        QCOMPARE(x.data(role).toDouble(), shown);
    }
}

void TestPropertiesViewModel::booleanRowIsCheckableNotEditable()
{
    SubLocation *hall = DocumentBuilder::area(m_document.get(), "Hall");
    PropertiesViewModel model;
    model.setValue(hall);
    const QModelIndex moveContent = propertyCell(model, "Offset/Move content");

    QCOMPARE(moveContent.data().toString(), QStringLiteral("false"));
    QCOMPARE(moveContent.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The editable flag is missing on purpose: the value is changed through its check state, not
    // through an editor.
    QCOMPARE(model.flags(moveContent), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    // The value goes straight into the item, with no setValue() after it, and the index obtained
    // earlier must show it at once.
    hall->insert("move_content", true);
    QCOMPARE(moveContent.data().toString(), QStringLiteral("true"));
    QCOMPARE(moveContent.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Only boolean rows carry a check state.
    QVERIFY(!propertyCell(model, "Offset/X").data(Qt::CheckStateRole).isValid());
    // The name cell of the same row stays without a check box, so the check state belongs to the
    // value column alone.
    QVERIFY(!moveContent.sibling(moveContent.row(), 0).data(Qt::CheckStateRole).isValid());
}

void TestPropertiesViewModel::groupRowHasADisabledEmptyValue()
{
    // A group without "readonly" is as disabled as one with it.
    struct Grouped : IProperties
    {
        // Three cases side by side: a group marked read-only, a group without the mark, and a
        // read-only row that has a value of its own.
        QJsonDocument getPropertiesDocument() const override
        {
            return QJsonDocument::fromJson(R"({"children": [
                {"display": "Flagged", "readonly": true, "children": [{"display": "A", "name": "a"}]},
                {"display": "Unflagged", "children": [{"display": "B", "name": "b"}]},
                {"display": "Fixed", "name": "c", "readonly": true}]})");
        }
    } item;
    // Only "a" and "c" get values; the row for "b" serves as the content of the unflagged group.
    item.insert("a", 1);
    item.insert("c", 3);
    // Declared after the item it shows, so it is destroyed before it.
    PropertiesViewModel model;
    model.setValue(&item);

    for (const QString &group : {QStringLiteral("Flagged"), QStringLiteral("Unflagged")}) {
        const QModelIndex value = propertyCell(model, group);
        QVERIFY(!value.data().isValid());
        QCOMPARE(model.flags(value), Qt::ItemFlags(Qt::ItemIsSelectable));
        // The refusal must come from setData() itself, since a caller can reach it without looking
        // at the flags first.
        QVERIFY(!model.setData(value, 5));
    }
    // A read-only row has the same flags as a group, yet it still displays its value.
    QCOMPARE(model.flags(propertyCell(model, "Fixed")), Qt::ItemFlags(Qt::ItemIsSelectable));
    QCOMPARE(propertyCell(model, "Fixed").data().toInt(), 3);
    // The read-only mark on a group does not pass down: the child "A" below "Flagged" can be
    // edited.
    QCOMPARE(model.flags(propertyCell(model, "Flagged/A")), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
}

void TestPropertiesViewModel::nameColumnIsNeverEditable()
{
    PropertiesViewModel model;
    model.setValue(DocumentBuilder::site(m_document.get()));
    // Covers a plain row, a group and a row inside a group.
    for (const QString &row : {QStringLiteral("Name"), QStringLiteral("Geolocation"), QStringLiteral("Geolocation/Elevation")})
        QCOMPARE(model.flags(propertyCell(model, row, 0)), Qt::ItemFlags(Qt::ItemIsEnabled));
    // An invalid index gets the same flags as a name cell.
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));
}

void TestPropertiesViewModel::editsConvertToTheRowsType_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("entered");
    QTest::addColumn<QVariant>("expected"); // invalid: refused, nothing announced

    // An invalid variant serves as the mark for refusal; the test reads it through isValid().
    const QVariant refused;
    // The row's type decides what is stored, not the type entered: the text "12" must land as the
    // integer 12, even with no earlier value to copy a type from.
    QTest::newRow("int from text") << "Geolocation/Elevation" << "elevation" << QVariant() << QVariant("12")
                                   << QVariant(12);
    // A failed conversion of "abc" yields 0 in Qt, so the model has to notice the failure or the
    // stored 7 would turn into 0.
    QTest::newRow("int refuses letters") << "Geolocation/Elevation" << "elevation" << QVariant(7)
                                         << QVariant("abc") << refused;
    // With nothing stored the same failure must not create the key with a 0.
    QTest::newRow("int refuses letters over nothing") << "Geolocation/Elevation" << "elevation" << QVariant()
                                                      << QVariant("abc") << refused;
    // The comparison with the old value has to come after the conversion: "5" becomes 5, equals
    // what is stored, and counts as no edit.
    QTest::newRow("same value as text") << "Geolocation/Elevation" << "elevation" << QVariant(5) << QVariant("5")
                                        << refused;
    QTest::newRow("same value as double") << "Geolocation/Latitude" << "latitude" << QVariant(48.5)
                                          << QVariant(48.5) << refused;
    QTest::newRow("real from text") << "Geolocation/Latitude" << "latitude" << QVariant(48.5) << QVariant("48.75")
                                    << QVariant(48.75);
    QTest::newRow("real refuses letters") << "Geolocation/Longitude" << "longitude" << QVariant(2.0)
                                          << QVariant("east") << refused;
    QTest::newRow("text as given") << "Name" << "name" << QVariant("Depot") << QVariant("Works")
                                   << QVariant("Works");
    QTest::newRow("invalid value") << "Name" << "name" << QVariant("Depot") << QVariant() << refused;
}

void TestPropertiesViewModel::editsConvertToTheRowsType()
{
    QFETCH(QString, row);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, entered);
    QFETCH(QVariant, expected);
    Location *site = DocumentBuilder::site(m_document.get());
    if (stored.isValid())
        site->insert(key, stored);
    else
        site->remove(key);
    PropertiesViewModel model;
    model.setValue(site);
    // Two signals whose names differ only in the case of the first letter. Both spies are attached
    // after setValue(), so they count the edit alone.
    QSignalSpy announced(&model, &PropertiesViewModel::DataChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const bool accepted = model.setData(propertyCell(model, row), entered, Qt::EditRole);

    QCOMPARE(accepted, expected.isValid());
    if (!expected.isValid()) {
        // For a key that was absent, value() returns an invalid variant, which matches the invalid
        // stored one.
        QCOMPARE(site->value(key), stored);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(changed.count(), 0);
        return;
    }
    // QVariant equality lets numbers of different types match, 12 and 12.0 for example, so the
    // type needs a check of its own.
    QCOMPARE(site->value(key).userType(), expected.userType());
    QCOMPARE(site->value(key), expected);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), key);
    // The old value is announced as it was, which means an invalid variant if the key did not
    // exist.
    QCOMPARE(announced.at(0).at(1), stored);
    QCOMPARE(announced.at(0).at(2).userType(), expected.userType());
    QCOMPARE(announced.at(0).at(2), expected);
    // The model never flags: the document does, when told.
    QCOMPARE(site->getChangedFlags(), 0);
}

void TestPropertiesViewModel::toggledCheckBoxStaysInTheItem_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("checking") << QVariant(false) << QVariant(int(Qt::Checked)) << true << true;
    QTest::newRow("unchecking") << QVariant(true) << QVariant(int(Qt::Unchecked)) << false << true;
    // A missing flag counts as unchecked, so checking it is a real change and stores true.
    QTest::newRow("checking an absent flag") << QVariant() << QVariant(int(Qt::Checked)) << true << true;
    // Setting the state the row already has is refused, just as an equal value is for the other
    // rows.
    QTest::newRow("already checked") << QVariant(true) << QVariant(int(Qt::Checked)) << true << false;
}

void TestPropertiesViewModel::toggledCheckBoxStaysInTheItem()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, state);
    QFETCH(bool, expected);
    QFETCH(bool, accepted);
    SubLocation *hall = DocumentBuilder::area(m_document.get(), "Hall");
    if (stored.isValid())
        hall->insert("move_content", stored);
    PropertiesViewModel model;
    model.setValue(hall);
    QSignalSpy announced(&model, &PropertiesViewModel::DataChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A check box edit arrives under the check state role with a Qt::CheckState number, which the
    // model must turn into a bool before storing it.
    QCOMPARE(model.setData(propertyCell(model, "Offset/Move content"), state, Qt::CheckStateRole), accepted);

    QCOMPARE(hall->value("move_content").toBool(), expected);
    if (accepted)
        QCOMPARE(hall->value("move_content").userType(), int(QMetaType::Bool));
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    // Views are told through dataChanged, but DataChanged stays silent, so a toggle does not mark
    // the place as changed.
    QCOMPARE(announced.count(), 0);
    QCOMPARE(hall->getChangedFlags(), 0);
}

void TestPropertiesViewModel::noItemOrNoDocumentGivesNoRows()
{
    PropertiesViewModel model;
    QCOMPARE(model.rowCount(), 0);
    // With no item even the first row has no index.
    QVERIFY(!model.index(0, 0).isValid());

    model.setValue(DocumentBuilder::site(m_document.get()));
    QVERIFY(model.rowCount() > 0);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setValue(nullptr);
    // Going back to no item is one full reset, which also makes attached views drop their rows.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 1)).isValid());

    // This item is not null and does hold a "name", but rows come from the property document and
    // not from the stored keys.
    IProperties plain = plainRecord();
    model.setValue(&plain);
    QCOMPARE(model.rowCount(), 0);
}

void TestPropertiesViewModel::showingTheSameItemAgainKeepsTheRows()
{
    SubLocation *hall = DocumentBuilder::area(m_document.get(), "Hall");
    PropertiesViewModel model;
    model.setValue(hall);
    // A persistent index outlives updates but becomes invalid on a reset, so it shows whether the
    // tree was rebuilt.
    const QPersistentModelIndex x = propertyCell(model, "Offset/X");
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    hall->insert("offset_x", 2500);
    // Setting the same item again acts as a refresh: the rows stay and dataChanged makes views
    // read the new value, 2500 mm shown as 2.5.
    model.setValue(hall);

    QCOMPARE(reset.count(), 0);
    QVERIFY(x.isValid());
    QCOMPARE(x.data().toDouble(), 2.5);
    QVERIFY(changed.count() > 0);

    // Another item is a new tree.
    model.setValue(DocumentBuilder::area(m_document.get(), "Annex"));
    QCOMPARE(reset.count(), 1);
    QVERIFY(!x.isValid());
}

void TestPropertiesViewModel::indexesLeadBackToTheirParents_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("site") << "site";
    QTest::newRow("area") << "area";
    QTest::newRow("floor plan") << "plan";
}

void TestPropertiesViewModel::indexesLeadBackToTheirParents()
{
    QFETCH(QString, kind);
    // The branches yield pointers to different classes, so the casts give the conditional one
    // common type.
    IProperties *item = kind == "site"   ? static_cast<IProperties *>(DocumentBuilder::site(m_document.get()))
                        : kind == "area" ? static_cast<IProperties *>(DocumentBuilder::area(m_document.get(), "Hall"))
                                         : DocumentBuilder::plan(m_document.get(), "Hall");
    PropertiesViewModel model;
    model.setValue(item);

    int rows = 0;
    // A std::function is used because the lambda calls itself by name for each level of the tree.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            ++rows;
            for (int column = 0; column < model.columnCount(parent); ++column) {
                const QModelIndex index = model.index(row, column, parent);
                QVERIFY(index.isValid());
                // Checked for both columns: a value cell must lead back to the same parent as the
                // name cell beside it.
                QCOMPARE(model.parent(index), parent);
                QCOMPARE(index.row(), row);
            }
            // Descends through column 0, where the children are.
            walk(model.index(row, 0, parent));
        }
        // One row past the end and row -1 must both be turned down, at each level and for rows
        // without children too.
        QVERIFY(!model.index(model.rowCount(parent), 0, parent).isValid());
        QVERIFY(!model.index(-1, 0, parent).isValid());
    };
    walk(QModelIndex());
    // Keeps the test from passing on an empty or nearly empty tree, where the walk would check
    // next to nothing.
    QVERIFY(rows > 4);
}

void TestPropertiesViewModel::placeKeepsItsNameWhenItIsEmptied_data()
{
    QTest::addColumn<bool>("area");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("message");
    // Blanks alone count as empty. The title and the text of the message name the kind of place,
    // area or site.
    QTest::newRow("area, blanks") << true << "  " << "message box 'Area Name': The name of area is empty!";
    QTest::newRow("area, empty") << true << "" << "message box 'Area Name': The name of area is empty!";
    QTest::newRow("site, tab") << false << "\t" << "message box 'Site Name': The name of site is empty!";
    // The empty message marks the accepted case. The name is stored with its surrounding blanks,
    // so trimming serves only to decide whether it is empty.
    QTest::newRow("area, a name") << true << " Annex " << QString();
}

// An emptied name is refused with a message and the old name stays, in the properties panel
// and in the site tree alike.
void TestPropertiesViewModel::placeKeepsItsNameWhenItIsEmptied()
{
    QFETCH(bool, area);
    QFETCH(QString, entered);
    QFETCH(QString, message);
    IProperties *place = area ? static_cast<IProperties *>(DocumentBuilder::area(m_document.get(), "Hall"))
                              : DocumentBuilder::site(m_document.get());
    const QString before = place->getString(QStringLiteral("name"));
    ScriptedPrompts prompts;
    if (!message.isEmpty())
        prompts.answerMessage(QMessageBox::Ok);

    PropertiesViewModel properties;
    properties.setValue(place);
    // Refusal and message go together: setData() succeeds exactly in the row that expects no
    // message.
    QCOMPARE(properties.setData(propertyCell(properties, "Name"), entered, Qt::EditRole), message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(place->getString(QStringLiteral("name")), before);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().describe(), message);

        LocationTreeModel tree;
        tree.setDocument(m_document.get());
        tree.refresh();
        // The search is recursive because an area lies below the top row, and it asks only that
        // the label start with the name, so text after the name does not matter.
        QModelIndexList found = tree.match(tree.index(0, 0), Qt::DisplayRole, before, 1,
                                           Qt::MatchStartsWith | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        // The tree shows a message of its own, so a second answer has to be scripted before the
        // edit.
        prompts.answerMessage(QMessageBox::Ok);
        QVERIFY(!tree.setData(found.first(), entered, Qt::EditRole));
        QCOMPARE(place->getString(QStringLiteral("name")), before);
        // Calls add up over the whole test: one from the panel's model and one from the tree.
        QCOMPARE(prompts.calls().size(), 2);
        QCOMPARE(prompts.calls().last().describe(), message);
    } else {
        QCOMPARE(place->getString(QStringLiteral("name")), entered);
        QVERIFY(prompts.calls().isEmpty());
    }
}

MORVANDE_TEST_MAIN(TestPropertiesViewModel)
#include "tst_propertiesviewmodel.moc"
