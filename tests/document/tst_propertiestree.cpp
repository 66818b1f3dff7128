/*
 * Pins down the property trees that document objects publish as JSON: labels, keys, nesting and
 * row order. Each tree is flattened into indented text lines, so the expected tree can be written
 * in the test table as it reads and a mismatch points at one line. Two further tests cover that
 * the tree describes fields without their values, and that a zone returns no document.
 */
#include "document/floorplan.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// One line per row, depth-first: indentation, label, then the row's other keys.
void flatten(const QJsonArray &rows, int depth, QStringList &lines)
{
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        QStringList parts{QString(depth * 2, ' ') + row.value("display").toString()};
        // A key that is absent leaves no trace, while one that is present but empty prints as
        // "name=" with nothing after it, so the two cases stay apart in the comparison.
        for (const char *key : {"name", "type", "editor", "tooltip"}) {
            if (row.contains(key))
                parts << QString("%1=%2").arg(key, row.value(key).toString());
        }
        // Printed for false as well, so a row that states readonly as false differs from one that
        // leaves it out.
        if (row.contains("readonly"))
            parts << QString("readonly=%1").arg(row.value("readonly").toBool() ? "true" : "false");
        lines << parts.join(" | ");
        // A row without children yields an empty array, which ends the recursion. Latitude, one
        // level below Geolocation, gets depth 1 and so two leading spaces.
        flatten(row.value("children").toArray(), depth + 1, lines);
    }
}

QStringList rowsOf(const IProperties &item)
{
    const QJsonObject root = item.getPropertiesDocument().object();
    QStringList lines{QString("root %1 %2").arg(root.value("name").toString(), root.value("type").toString())};
    flatten(root.value("children").toArray(), 0, lines);
    return lines;
}
}

// Lets the shared pointer be a column type: the test table stores its cells as metatype values.
Q_DECLARE_METATYPE(QSharedPointer<IProperties>)

class TestPropertiesTree : public QObject
{
    Q_OBJECT
private slots:
    void trees_data()
    {
        QTest::addColumn<QSharedPointer<IProperties>>("item");
        QTest::addColumn<QStringList>("rows");

        // The shared pointer owns the new object, so the table frees it and the test function
        // needs no clean-up.
        QTest::newRow("site") << QSharedPointer<IProperties>(new Location()) << QStringList{
            "root Site root",
            "Name | name=name | type=text",
            "Description | name=description | type=text",
            "Geolocation | readonly=true",
            "  Latitude | name=latitude | type=real",
            "  Longitude | name=longitude | type=real",
            "  Elevation | name=elevation | type=int",
            "Address: | readonly=true",
            "  Street 1 | name=street_address | type=text",
            "  Street 2 | name=street_address2 | type=text",
            "  City | name=city | type=text",
            "  State | name=state | type=text",
            "  ZIP Code | name=zip | type=int",
            "  ZIP + 4 | name=zip4 | type=int",
            "Model Name | name=model_name | type=text",
            "RPL Prefix | name=rpl_prefix | type=text",
        };
        QTest::newRow("area") << QSharedPointer<IProperties>(new SubLocation()) << QStringList{
            "root Area root",
            "Name | name=name | type=text",
            "Description | name=description | type=text",
            "Offset | tooltip=Objects offset in this area | readonly=true",
            "  X | name=offset_x | type=real | editor=MeterEditor",
            "  Y | name=offset_y | type=real | editor=MeterEditor",
            "  Z | name=offset_z | type=real | editor=MeterEditor",
            "  Move content | name=move_content | type=bool",
        };
        QTest::newRow("floor plan") << QSharedPointer<IProperties>(new FloorPlan()) << QStringList{
            "root Floorplan root",
            "Display name | name=display_name | type=text",
            "File | name=filename | type=text",
            "Scale | name=image_scale | type=real | editor=ScaleEditor",
            "Image: | readonly=true",
            "  Offset X (pixels) | name=image_offset_x | type=real",
            "  Offset Y (pixels) | name=image_offset_y | type=real",
            "  Rotation (degrees) | name=image_rotation | type=real",
        };
    }

    void trees()
    {
        QFETCH(QSharedPointer<IProperties>, item);
        QFETCH(QStringList, rows);
        QCOMPARE(rowsOf(*item), rows);
    }

    // Both areas must give the same document after one of them is edited, so a reader has to take
    // the values from the object and not from the tree.
    void documentHoldsNoValues()
    {
        SubLocation hall;
        SubLocation yard;
        const QJsonDocument before = hall.getPropertiesDocument();
        yard.insert("name", "Yard");
        yard.insert("offset_x", 2500);
        QCOMPARE(yard.getPropertiesDocument(), before);
        QCOMPARE(hall.getPropertiesDocument(), before);
    }

    void zonesHaveNoTree()
    {
        // A null document differs from one holding an empty object: there is not even a root here.
        QVERIFY(Zone().getPropertiesDocument().isNull());
    }
};

MORVANDE_TEST_MAIN(TestPropertiesTree)
#include "tst_propertiestree.moc"
