/*
 * Checks the model behind the zones table without a view: the rows a place yields, the cell values
 * per role, the effect of edits and the sort order. The tests build a document from JSON and give
 * it to a model with setDocument(); the place comes from setPlace() or from the document's own
 * PlaceModel, and without one there are no rows. Rows are mostly found by name, since their
 * numbers change with content and order. Edits are checked on the zone in the document and through
 * the zone model's NotifyEvent signal, not just in the cells.
 */
#include "document/document.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "views/zoneviewmodel.h"

#include <QColor>
#include <QFont>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Lists the names in row order, so a comparison checks both which zones are shown and how they are
// sorted.
QStringList names(const ZoneViewModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.index(row, ZoneViewModel::ColumnName).data().toString());
    return result;
}

// Gives -1 for a name that isn't shown. The index built from it is invalid and reads as an empty
// value, so make sure of the row before comparing with an empty string.
int rowOf(const ZoneViewModel &model, const QString &name)
{
    return names(model).indexOf(name);
}

// Z1 on the hall, Z2 an active keep-out zone of level 3 on the annex, Z3 on no area, Z4
// dynamic, Z5 deleted, Z6 an information zone.
const char *const kZones = R"({"zones": [
    {"name": "Z1", "area": "Hall"},
    {"name": "Z2", "area": "Annex", "type": "keep_out", "level": 3, "active": true},
    {"name": "Z3"},
    {"name": "Z4", "area": "Hall", "dynamic": true},
    {"name": "Z5", "area": "Hall", "deleted": true},
    {"name": "Z6", "area": "Hall", "type": "information", "level": 0, "active": true}]})";

} // namespace

class TestZoneViewModel : public QObject
{
    Q_OBJECT

private slots:
    void noPlaceNoRows()
    {
        auto document = DocumentBuilder::build(kZones);
        ZoneViewModel model;
        model.setDocument(document.get());
        // The document has no current place yet, so there are no rows, but the five columns are
        // there regardless.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        model.setPlace(DocumentBuilder::site(document.get()));
        QVERIFY(model.rowCount() > 0);
        // Taking the document away empties the model even though a place had been set.
        model.setDocument(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void rowsOfEachPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("expected");
        // The site takes zones of both areas and those without one. Z4 is dynamic and Z5 deleted,
        // so neither is in any of the three lists.
        QTest::newRow("site") << "" << QStringList{"Z1", "Z2", "Z3", "Z6"};
        QTest::newRow("hall") << "Hall" << QStringList{"Z1", "Z3", "Z6"};
        QTest::newRow("annex") << "Annex" << QStringList{"Z2", "Z3"};
    }

    void rowsOfEachPlace()
    {
        QFETCH(QString, place);
        QFETCH(QStringList, expected);
        auto document = DocumentBuilder::build(kZones);
        // The place is made current before the model gets the document, and setPlace() isn't
        // called: setDocument() has to adopt the place it finds. The cast gives both branches of
        // the conditional a common pointer type.
        document->getPlaceModel()->setCurrentObject(place.isEmpty() ? static_cast<IProperties *>(
                                                        DocumentBuilder::site(document.get()))
                                                                    : DocumentBuilder::area(document.get(), place));
        ZoneViewModel model;
        model.setDocument(document.get());
        QCOMPARE(names(model), expected);
        // Z3 is in each expected list, so the row can't be -1 once the comparison above has
        // passed. That matters because a missing row would read as an empty area too.
        const int z3 = rowOf(model, "Z3");
        QCOMPARE(model.index(z3, ZoneViewModel::ColumnArea).data().toString(), QString());
        QCOMPARE(model.index(z3, ZoneViewModel::ColumnArea).data(Qt::EditRole).toString(), QString());
    }

    void cells()
    {
        auto document = DocumentBuilder::build(kZones);
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::site(document.get()));

        const int z2 = rowOf(model, "Z2");
        const int z6 = rowOf(model, "Z6");
        const int z1 = rowOf(model, "Z1");
        // The display role gives the stored key; turning it into a readable name is left to the
        // view's delegate.
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnType).data().toString(), QStringLiteral("keep_out"));
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnLevel).data().toInt(), 3);
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnActive).data().toString(), QStringLiteral("True"));
        QCOMPARE(model.index(z1, ZoneViewModel::ColumnActive).data().toString(), QStringLiteral("False"));
        // Display gives the text "False", while the edit role gives a real bool, which an editor
        // can use without parsing.
        QCOMPARE(model.index(z1, ZoneViewModel::ColumnActive).data(Qt::EditRole), QVariant(false));
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnArea).data().toString(), QStringLiteral("Annex"));
        // The cell shows the area's name but edits its uid, the value that the zone stores as
        // sublocation_uid.
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnArea).data(Qt::EditRole).toString(),
                 QStringLiteral("area-annex"));

        // An information zone shows a dash in place of its stored level 0. The cell can't be
        // edited but stays selectable like the others.
        QCOMPARE(model.index(z6, ZoneViewModel::ColumnLevel).data().toString(), QStringLiteral("-"));
        QVERIFY(!(model.flags(model.index(z6, ZoneViewModel::ColumnLevel)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(z6, ZoneViewModel::ColumnLevel)) & Qt::ItemIsSelectable);
        // The flags only guide views, so setData() must refuse by itself when it is called
        // directly; the level then stays 0.
        QVERIFY(!model.setData(model.index(z6, ZoneViewModel::ColumnLevel), 3));
        QCOMPARE(DocumentBuilder::zone(document.get(), "Z6")->getInt("zone_alarm_level"), 0);
        for (int column = 0; column < ZoneViewModel::ColumnCount; ++column)
            QVERIFY(model.flags(model.index(z2, column)) & Qt::ItemIsEditable);

        // The user role carries the zone itself as an IProperties pointer; the cast brings the
        // expected zone to that same type for the comparison.
        QCOMPARE(IProperties::fromVariant(model.index(z2, 0).data(Qt::UserRole)),
                 static_cast<IProperties *>(DocumentBuilder::zone(document.get(), "Z2")));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Severity"));
        // Columns run from 0 to 4, so 5 is the first one out of range; header and cell both answer
        // with an invalid variant.
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        QVERIFY(!model.index(z2, 5).data().isValid());
    }

    void changeFlagsShow()
    {
        auto document = DocumentBuilder::build(kZones);
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::area(document.get(), "Annex"));
        // Row 0 is Z2, as the annex lists Z2 and then Z3. A zone loaded with the document has no
        // special font or colour.
        QVERIFY(!model.index(0, 0).data(Qt::FontRole).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());

        auto *fresh = new Zone;
        fresh->insert("name", "Fresh");
        fresh->insert("sublocation_uid", "area-annex");
        document->getZoneModel()->insertZone(fresh);
        // No value is changed here: announcing the zone as updated is enough to mark it as
        // changed.
        document->getZoneModel()->updateZone(DocumentBuilder::zone(document.get(), "Z2"));
        model.refresh();
        // New and changed zones look different: Fresh is blue without a font of its own, while Z2
        // turns bold. Columns 1 and 3 are probed to show that the marking isn't limited to the
        // name.
        QCOMPARE(model.index(rowOf(model, "Fresh"), 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QVERIFY(!model.index(rowOf(model, "Fresh"), 1).data(Qt::FontRole).isValid());
        QVERIFY(model.index(rowOf(model, "Z2"), 3).data(Qt::FontRole).value<QFont>().bold());
    }

    void edits_data()
    {
        QTest::addColumn<int>("column");
        // "written" is the result expected from setData(). "after" names just the properties to
        // compare afterwards, not the whole zone.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QVariantMap>("after");

        // A change of type also resets the level. Z1 starts as keep_in with level 4; keep_out
        // takes it to 1, and information in the next case takes it to 0.
        QTest::newRow("keep in to keep out") << int(ZoneViewModel::ColumnType) << QVariant("keep_out") << true
                                             << QVariantMap{{"zone_type_name", "keep_out"}, {"zone_alarm_level", 1}};
        QTest::newRow("to information") << int(ZoneViewModel::ColumnType) << QVariant("information") << true
                                        << QVariantMap{{"zone_type_name", "information"}, {"zone_alarm_level", 0}};
        // Choosing the type the zone already has is no edit, so the reset doesn't run and level 4
        // survives.
        QTest::newRow("same type") << int(ZoneViewModel::ColumnType) << QVariant("keep_in") << false
                                   << QVariantMap{{"zone_type_name", "keep_in"}, {"zone_alarm_level", 4}};
        QTest::newRow("level") << int(ZoneViewModel::ColumnLevel) << QVariant(2) << true
                               << QVariantMap{{"zone_alarm_level", 2}};
        // The double 4.0 equals the stored level 4 by value, so nothing is written although the
        // variant types may differ.
        QTest::newRow("same level as a number of another type") << int(ZoneViewModel::ColumnLevel) << QVariant(4.0)
                                                                << false << QVariantMap{{"zone_alarm_level", 4}};
        QTest::newRow("name") << int(ZoneViewModel::ColumnName) << QVariant("Gate") << true
                              << QVariantMap{{"name", "Gate"}};
        QTest::newRow("same name") << int(ZoneViewModel::ColumnName) << QVariant("Z1") << false
                                   << QVariantMap{{"name", "Z1"}};
        QTest::newRow("active") << int(ZoneViewModel::ColumnActive) << QVariant(true) << true
                                << QVariantMap{{"active", true}};
        // The value is a uid, as the edit role of this column gives it. The edit moves the zone
        // out of the hall, the place on show.
        QTest::newRow("area") << int(ZoneViewModel::ColumnArea) << QVariant("area-annex") << true
                              << QVariantMap{{"sublocation_uid", "area-annex"}};
    }

    void edits()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(bool, written);
        QFETCH(QVariantMap, after);

        auto document = DocumentBuilder::build(R"({"zones": [{"name": "Z1", "area": "Hall", "level": 4}]})");
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::area(document.get(), "Hall"));
        // The spy is attached after the setup, so it counts just what the edit below announces.
        QSignalSpy announced(document->getZoneModel(), &ZoneModel::NotifyEvent);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        QCOMPARE(model.setData(model.index(0, column), value), written);
        // In the rename case the zone is found under its new name, "Gate"; the cases without a
        // name in "after" fall back to "Z1".
        Zone *zone = DocumentBuilder::zone(document.get(), after.value("name", "Z1").toString());
        QVERIFY(zone);
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QCOMPARE(zone->value(it.key()), it.value());
        // One edit gives exactly one announcement, even when type and level change together, and a
        // refused edit gives none.
        QCOMPARE(announced.size(), written ? 1 : 0);
        if (written) {
            QCOMPARE(announced.at(0).at(0).value<eNotify>(), Update);
            QVERIFY(zone->isChanged());
        } else {
            // A value equal to the old one must not mark the zone as changed.
            QVERIFY(!zone->isChanged());
        }
        // The row stays after each edit. In the area case the zone now belongs to the annex, yet
        // the list for the hall isn't filtered again at this point.
        QCOMPARE(names(model).size(), 1);
        // The same write under the display role is refused, whatever the column.
        QVERIFY(!model.setData(model.index(0, column), value, Qt::DisplayRole));
    }

    void sorting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Area uids: "" < "area-annex" ("Zeta") < "area-hall" ("Hall").
        QTest::newRow("area by uid") << int(ZoneViewModel::ColumnArea) << int(Qt::AscendingOrder)
                                     << QStringList{"C", "B", "A"};
        // B has no "active" value and counts as false, so it comes first. A and C are both true
        // and keep their name order.
        QTest::newRow("active false first") << int(ZoneViewModel::ColumnActive) << int(Qt::AscendingOrder)
                                            << QStringList{"B", "A", "C"};
        // Descending puts the true rows first but doesn't reverse equal ones: A stays before C.
        // Turning the ascending result round would give C, A, B instead.
        QTest::newRow("active descending") << int(ZoneViewModel::ColumnActive) << int(Qt::DescendingOrder)
                                           << QStringList{"A", "C", "B"};
        QTest::newRow("name descending") << int(ZoneViewModel::ColumnName) << int(Qt::DescendingOrder)
                                         << QStringList{"C", "B", "A"};
        // The keys order as information, keep_in, keep_out. A is given no type and counts as
        // keep_in, which puts it between C and B.
        QTest::newRow("type by key") << int(ZoneViewModel::ColumnType) << int(Qt::AscendingOrder)
                                     << QStringList{"C", "A", "B"};
    }

    void sorting()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        auto document = DocumentBuilder::build(R"({"zones": [
            {"name": "A", "area": "Hall", "active": true},
            {"name": "B", "area": "Annex", "type": "keep_out"},
            {"name": "C", "type": "information", "level": 0, "active": true}]})");
        // Renaming the annex makes the two possible orders differ: by shown name the result would
        // be C, A, B, by uid it is C, B, A.
        DocumentBuilder::area(document.get(), "Annex")->insert("name", "Zeta");
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::site(document.get()));
        // Rows of equal values keep the order they had (names here).
        model.sort(ZoneViewModel::ColumnName, Qt::AscendingOrder);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(names(model), expected);
        // Of the columns tried, Active is the one with equal values, where the result depends on
        // the order before the sort. Names, areas and types differ from row to row, so their order
        // is fully determined.
        if (column != ZoneViewModel::ColumnActive) {
            // A refresh sorts again the same way.
            model.refresh();
            QCOMPARE(names(model), expected);
        }
    }

    void mixedValuesKeepEveryRow()
    {
        // Integers, a fraction, texts, null and a bool have no obvious common order. A comparison
        // that contradicts itself on such a mix breaks what sorting algorithms rely on and may
        // lose or repeat rows.
        const QStringList levels{"1", "2.5", "\"x\"", "null", "3", "true", "\"10\"", "0"};
        QStringList zones;
        // The eight levels repeat in turn, 50 zones each: for i = 10, 10 % 8 is 2, so Z10 gets the
        // text "x". The names are unique, which the duplicate check below depends on.
        for (int i = 0; i < 400; ++i)
            zones.append(QStringLiteral(R"({"name": "Z%1", "level": %2})").arg(i).arg(levels.at(i % levels.size())));
        auto document = DocumentBuilder::build(QStringLiteral(R"({"zones": [%1]})").arg(zones.join(',')));
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::site(document.get()));
        // The second pass starts from the result of the first, so the descending sort meets rows
        // that are already ordered. No particular order is expected in either direction.
        for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
            model.sort(ZoneViewModel::ColumnLevel, Qt::SortOrder(order));
            QStringList sorted = names(model);
            QCOMPARE(sorted.size(), 400);
            // The count alone would miss one row lost and another doubled. With 400 names left
            // after removing duplicates, each zone is present exactly once.
            sorted.removeDuplicates();
            QCOMPARE(sorted.size(), 400);
        }
    }
};

MORVANDE_TEST_MAIN(TestZoneViewModel)
#include "tst_zoneviewmodel.moc"
