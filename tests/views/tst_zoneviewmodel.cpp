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

#include <cmath>

namespace {

struct ZoneSpec
{
    QString name;
    QString area;
    QString type = QStringLiteral("keep_in");
    QVariant level = 1;
    bool active = false;
    bool dynamic = false;
    bool deleted = false;
};

// The builder's project with these zones, loaded silently as from a file.
std::unique_ptr<Document> projectWithZones(const QList<ZoneSpec> &specs)
{
    auto document = DocumentBuilder::build();
    QHash<QString, Zone *> zones;
    for (const ZoneSpec &spec : specs) {
        auto *zone = new Zone;
        zone->insert("uid", spec.name);
        zone->insert("name", spec.name);
        zone->insert("sublocation_uid", spec.area);
        zone->insert("zone_type_name", spec.type);
        zone->insert("zone_alarm_level", spec.level);
        zone->insert("active", spec.active);
        if (spec.dynamic)
            zone->insert("dynamic", true);
        zone->setDeleteFlag(spec.deleted);
        zones.insert(spec.name, zone);
    }
    document->getZoneModel()->setZones(zones);
    return document;
}

QStringList names(const ZoneViewModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.index(row, ZoneViewModel::ColumnName).data().toString());
    return result;
}

Zone *zoneNamed(const Document *document, const QString &name)
{
    for (Zone *zone : document->getZoneModel()->getZones()) {
        if (zone->getName() == name)
            return zone;
    }
    return nullptr;
}

int rowOf(const ZoneViewModel &model, const QString &name)
{
    return names(model).indexOf(name);
}

const QList<ZoneSpec> kZones{
    {"Z1", "area-hall"},
    {"Z2", "area-annex", "keep_out", 3, true},
    {"Z3", ""},
    {"Z4", "area-hall", "keep_in", 1, false, true},
    {"Z5", "area-hall", "keep_in", 1, false, false, true},
    {"Z6", "area-hall", "information", 0, true},
};

} // namespace

class TestZoneViewModel : public QObject
{
    Q_OBJECT

private slots:
    void noPlaceNoRows()
    {
        auto document = projectWithZones(kZones);
        ZoneViewModel model;
        model.setDocument(document.get());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        model.setPlace(DocumentBuilder::site(document.get()));
        QVERIFY(model.rowCount() > 0);
        model.setDocument(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void rowsOfEachPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("site") << "" << QStringList{"Z1", "Z2", "Z3", "Z6"};
        QTest::newRow("hall") << "Hall" << QStringList{"Z1", "Z3", "Z6"};
        QTest::newRow("annex") << "Annex" << QStringList{"Z2", "Z3"};
    }

    void rowsOfEachPlace()
    {
        QFETCH(QString, place);
        QFETCH(QStringList, expected);
        auto document = projectWithZones(kZones);
        document->getPlaceModel()->setCurrentObject(place.isEmpty() ? static_cast<IProperties *>(
                                                        DocumentBuilder::site(document.get()))
                                                                    : DocumentBuilder::area(document.get(), place));
        ZoneViewModel model;
        model.setDocument(document.get());
        QCOMPARE(names(model), expected);
        const int z3 = rowOf(model, "Z3");
        QCOMPARE(model.index(z3, ZoneViewModel::ColumnArea).data().toString(), QString());
        QCOMPARE(model.index(z3, ZoneViewModel::ColumnArea).data(Qt::EditRole).toString(), QString());
    }

    void cells()
    {
        auto document = projectWithZones(kZones);
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::site(document.get()));

        const int z2 = rowOf(model, "Z2");
        const int z6 = rowOf(model, "Z6");
        const int z1 = rowOf(model, "Z1");
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnType).data().toString(), QStringLiteral("keep_out"));
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnLevel).data().toInt(), 3);
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnActive).data().toString(), QStringLiteral("True"));
        QCOMPARE(model.index(z1, ZoneViewModel::ColumnActive).data().toString(), QStringLiteral("False"));
        QCOMPARE(model.index(z1, ZoneViewModel::ColumnActive).data(Qt::EditRole), QVariant(false));
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnArea).data().toString(), QStringLiteral("Annex"));
        QCOMPARE(model.index(z2, ZoneViewModel::ColumnArea).data(Qt::EditRole).toString(),
                 QStringLiteral("area-annex"));

        QCOMPARE(model.index(z6, ZoneViewModel::ColumnLevel).data().toString(), QStringLiteral("-"));
        QVERIFY(!(model.flags(model.index(z6, ZoneViewModel::ColumnLevel)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(z6, ZoneViewModel::ColumnLevel)) & Qt::ItemIsSelectable);
        QVERIFY(!model.setData(model.index(z6, ZoneViewModel::ColumnLevel), 3));
        QCOMPARE(zoneNamed(document.get(), "Z6")->getInt("zone_alarm_level"), 0);
        for (int column = 0; column < ZoneViewModel::ColumnCount; ++column)
            QVERIFY(model.flags(model.index(z2, column)) & Qt::ItemIsEditable);

        QCOMPARE(IProperties::fromVariant(model.index(z2, 0).data(Qt::UserRole)),
                 static_cast<IProperties *>(zoneNamed(document.get(), "Z2")));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Severity"));
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        QVERIFY(!model.index(z2, 5).data().isValid());
    }

    void changeFlagsShow()
    {
        auto document = projectWithZones(kZones);
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::area(document.get(), "Annex"));
        QVERIFY(!model.index(0, 0).data(Qt::FontRole).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());

        auto *fresh = new Zone;
        fresh->insert("name", "Fresh");
        fresh->insert("sublocation_uid", "area-annex");
        document->getZoneModel()->insertZone(fresh);
        document->getZoneModel()->updateZone(zoneNamed(document.get(), "Z2"));
        model.refresh();
        QCOMPARE(model.index(rowOf(model, "Fresh"), 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QVERIFY(!model.index(rowOf(model, "Fresh"), 1).data(Qt::FontRole).isValid());
        QVERIFY(model.index(rowOf(model, "Z2"), 3).data(Qt::FontRole).value<QFont>().bold());
    }

    void edits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QVariantMap>("after");

        QTest::newRow("keep in to keep out") << int(ZoneViewModel::ColumnType) << QVariant("keep_out") << true
                                             << QVariantMap{{"zone_type_name", "keep_out"}, {"zone_alarm_level", 1}};
        QTest::newRow("to information") << int(ZoneViewModel::ColumnType) << QVariant("information") << true
                                        << QVariantMap{{"zone_type_name", "information"}, {"zone_alarm_level", 0}};
        QTest::newRow("same type") << int(ZoneViewModel::ColumnType) << QVariant("keep_in") << false
                                   << QVariantMap{{"zone_type_name", "keep_in"}, {"zone_alarm_level", 4}};
        QTest::newRow("level") << int(ZoneViewModel::ColumnLevel) << QVariant(2) << true
                               << QVariantMap{{"zone_alarm_level", 2}};
        QTest::newRow("same level as a number of another type") << int(ZoneViewModel::ColumnLevel) << QVariant(4.0)
                                                                << false << QVariantMap{{"zone_alarm_level", 4}};
        QTest::newRow("name") << int(ZoneViewModel::ColumnName) << QVariant("Gate") << true
                              << QVariantMap{{"name", "Gate"}};
        QTest::newRow("same name") << int(ZoneViewModel::ColumnName) << QVariant("Z1") << false
                                   << QVariantMap{{"name", "Z1"}};
        QTest::newRow("active") << int(ZoneViewModel::ColumnActive) << QVariant(true) << true
                                << QVariantMap{{"active", true}};
        QTest::newRow("area") << int(ZoneViewModel::ColumnArea) << QVariant("area-annex") << true
                              << QVariantMap{{"sublocation_uid", "area-annex"}};
    }

    void edits()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(bool, written);
        QFETCH(QVariantMap, after);

        auto document = projectWithZones({{"Z1", "area-hall", "keep_in", 4}});
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::area(document.get(), "Hall"));
        QSignalSpy announced(document->getZoneModel(), &ZoneModel::NotifyEvent);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        QCOMPARE(model.setData(model.index(0, column), value), written);
        Zone *zone = zoneNamed(document.get(), after.value("name", "Z1").toString());
        QVERIFY(zone);
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QCOMPARE(zone->value(it.key()), it.value());
        QCOMPARE(announced.size(), written ? 1 : 0);
        if (written) {
            QCOMPARE(announced.at(0).at(0).value<eNotify>(), Update);
            QVERIFY(zone->isChanged());
        } else {
            QVERIFY(!zone->isChanged());
        }
        QCOMPARE(names(model).size(), 1);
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
        QTest::newRow("active false first") << int(ZoneViewModel::ColumnActive) << int(Qt::AscendingOrder)
                                            << QStringList{"B", "A", "C"};
        QTest::newRow("active descending") << int(ZoneViewModel::ColumnActive) << int(Qt::DescendingOrder)
                                           << QStringList{"A", "C", "B"};
        QTest::newRow("name descending") << int(ZoneViewModel::ColumnName) << int(Qt::DescendingOrder)
                                         << QStringList{"C", "B", "A"};
        QTest::newRow("type by key") << int(ZoneViewModel::ColumnType) << int(Qt::AscendingOrder)
                                     << QStringList{"C", "A", "B"};
    }

    void sorting()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        auto document = projectWithZones({{"A", "area-hall", "keep_in", 1, true},
                                          {"B", "area-annex", "keep_out", 1, false},
                                          {"C", "", "information", 0, true}});
        DocumentBuilder::area(document.get(), "Annex")->insert("name", "Zeta");
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::site(document.get()));
        // Rows of equal values keep the order they had (names here).
        model.sort(ZoneViewModel::ColumnName, Qt::AscendingOrder);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(names(model), expected);
        if (column != ZoneViewModel::ColumnActive) {
            // A refresh sorts again the same way.
            model.refresh();
            QCOMPARE(names(model), expected);
        }
    }

    void mixedValuesKeepEveryRow()
    {
        QList<ZoneSpec> specs;
        const QVariantList levels{1, 2.5, QStringLiteral("x"), QVariant(), 3, std::nan(""), QStringLiteral("10"), 0};
        for (int i = 0; i < 400; ++i)
            specs.append({QStringLiteral("Z%1").arg(i), "", "keep_in", levels.at(i % levels.size())});
        auto document = projectWithZones(specs);
        ZoneViewModel model;
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::site(document.get()));
        for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
            model.sort(ZoneViewModel::ColumnLevel, Qt::SortOrder(order));
            QStringList sorted = names(model);
            QCOMPARE(sorted.size(), specs.size());
            sorted.removeDuplicates();
            QCOMPARE(sorted.size(), specs.size());
        }
    }
};

MORVANDE_TEST_MAIN(TestZoneViewModel)
#include "tst_zoneviewmodel.moc"
