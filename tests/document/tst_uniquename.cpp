/*
 * Checks how a name is made unique within a list of items, and that the eNotify codes keep their
 * numbers and can be carried in variants. findUniqueName returns a name, while checkUniqueName
 * also stores it in the item, so the tests look at the returned text for the first and at the item
 * for the second. ItemList supplies most of the lists, and initTestCase registers the meta types
 * before the other slots run.
 */
#include "document/imodel.h"
#include "document/metatypes.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
// A list of items with the given names; "~" at the start of a name marks it deleted.
struct ItemList
{
    // Owns the items, while the list below lends out plain pointers in the same order. The items
    // stay where they are when the vector grows, so those pointers hold as long as the ItemList
    // lives.
    std::vector<std::unique_ptr<IProperties>> storage;
    QList<IProperties *> items;

    explicit ItemList(const QStringList &names)
    {
        for (QString name : names) {
            auto item = std::make_unique<IProperties>();
            if (name.startsWith(QLatin1Char('~'))) {
                item->setDeleteFlag(true);
                name.remove(0, 1);
            }
            item->insert(QStringLiteral("name"), name);
            items.append(item.get());
            storage.push_back(std::move(item));
        }
    }
};

// Gives the wanted name and its counters up to lastCounter: "W" and 3 give W, W (2), W (3).
QStringList takenRange(const QString &wanted, int lastCounter)
{
    QStringList names{wanted};
    for (int counter = 2; counter <= lastCounter; ++counter)
        names << QStringLiteral("%1 (%2)").arg(wanted).arg(counter);
    return names;
}
}

class TestUniqueName : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerDocumentMetaTypes(); }

    void findUniqueName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("skipDeleted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty list") << QStringList{} << "W" << true << "W";
        QTest::newRow("free") << QStringList{"V", "W (2)"} << "W" << true << "W";
        QTest::newRow("taken") << QStringList{"W"} << "W" << true << "W (2)";
        QTest::newRow("taken twice") << QStringList{"W", "W (2)"} << "W" << true << "W (3)";
        // The lowest free counter is taken, not the one after the highest.
        QTest::newRow("gap is reused") << QStringList{"W", "W (3)"} << "W" << true << "W (2)";
        QTest::newRow("case differs") << QStringList{"w"} << "W" << true << "W";
        // A counter already in the wanted name is not parsed; "W (2)" is treated as a whole, so
        // the result is not "W (3)".
        QTest::newRow("counter gets a second one") << QStringList{"W (2)"} << "W (2)" << true << "W (2) (2)";
        QTest::newRow("deleted skipped") << QStringList{"~W"} << "W" << true << "W";
        QTest::newRow("deleted counted") << QStringList{"~W"} << "W" << false << "W (2)";
        QTest::newRow("empty name taken") << QStringList{""} << "" << true << " (2)";
        // Counters are tried from 2 to 1998. If even the last one is taken, as in the next row,
        // the wanted name comes back unchanged although it is a duplicate.
        QTest::newRow("last counter tried") << takenRange("W", 1997) << "W" << true << "W (1998)";
        QTest::newRow("all counters taken") << takenRange("W", 1998) << "W" << true << "W";
    }

    void findUniqueName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, wanted);
        QFETCH(bool, skipDeleted);
        QFETCH(QString, expected);
        ItemList list(existing);
        IProperties newItem;
        // The leading :: is needed because the slot of the same name hides the free function
        // inside this class.
        QCOMPARE(::findUniqueName(list.items, &newItem, QStringLiteral("name"), wanted, skipDeleted), expected);
        // A null item excludes nothing from the search. The result is the same, as newItem is not
        // in the list either.
        QCOMPARE(::findUniqueName(list.items, nullptr, QStringLiteral("name"), wanted, skipDeleted), expected);
    }

    void anItemNeverCollidesWithItself()
    {
        ItemList list({"A", "B"});
        IProperties *b = list.items.at(1);
        // The only holder of "B" is the item being named, so it must be left out of the
        // comparison.
        QCOMPARE(::findUniqueName(list.items, b, QStringLiteral("name"), QStringLiteral("B"), true),
                 QStringLiteral("B"));
        QVERIFY(checkUniqueName(list.items, b, QStringLiteral("name"), true));
        QCOMPARE(b->getString(QStringLiteral("name")), QStringLiteral("B"));
    }

    void successiveInsertsGetCounters()
    {
        ItemList list({});
        std::vector<std::unique_ptr<IProperties>> added;
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            auto item = std::make_unique<IProperties>();
            item->insert(QStringLiteral("name"), QStringLiteral("Zone"));
            QVERIFY(checkUniqueName(list.items, item.get(), QStringLiteral("name"), true));
            names << item->getString(QStringLiteral("name"));
            // Added only after its check, so the next round finds the name taken.
            list.items.append(item.get());
            added.push_back(std::move(item));
        }
        QCOMPARE(names, (QStringList{"Zone", "Zone (2)", "Zone (3)"}));
    }

    void checkUniqueNameWithEmptyNameStoresNothing()
    {
        ItemList list({"A"});
        IProperties item;
        // An item without a name gives false, and the key is not created as a side effect.
        QVERIFY(!checkUniqueName(list.items, &item, QStringLiteral("name"), true));
        QVERIFY(!item.contains("name"));
    }

    void checkUniqueNameWorksOnDerivedLists()
    {
        struct Zone : IProperties {};
        Zone first;
        first.insert(QStringLiteral("name"), QStringLiteral("Hall"));
        Zone second;
        second.insert(QStringLiteral("name"), QStringLiteral("Hall"));
        // A list of Zone pointers is not a list of IProperties pointers, so this also proves that
        // the call compiles for derived types.
        const QList<Zone *> zones{&first, &second};
        QVERIFY(checkUniqueName(zones, &second, QStringLiteral("name"), true));
        QCOMPARE(second.getString(QStringLiteral("name")), QStringLiteral("Hall (2)"));
    }

    void notifyCodes()
    {
        // Pins the numbers: reordering the enumerators or inserting one between them fails here.
        QCOMPARE(int(Select), 0);
        QCOMPARE(int(Insert), 1);
        QCOMPARE(int(Remove), 2);
        QCOMPARE(int(Update), 3);
        QCOMPARE(int(Clear), 4);
        QCOMPARE(int(Refresh), 5);
        QCOMPARE(QMetaType::type("eNotify"), qMetaTypeId<eNotify>());
    }

    void notifyCodesTravelQueued()
    {
        // A model announcing from a worker thread reaches the GUI thread by a queued
        // connection, which needs the registered type.
        struct Sender : IModel {
            using IModel::IModel;
        } model;
        QSignalSpy spy(&model, &IModel::EntityChanged);
        QVERIFY(spy.isValid());
        // Queued, so the signal is emitted only once spy.wait runs the event loop; without that
        // wait the spy would stay empty.
        QMetaObject::invokeMethod(&model, [&model] { emit model.EntityChanged(QStringLiteral("Zone")); },
                                  Qt::QueuedConnection);
        QVERIFY(spy.wait(1000));
        QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("Zone"));

        QVariant code = QVariant::fromValue(Update);
        QCOMPARE(code.value<eNotify>(), Update);
    }
};

MORVANDE_TEST_MAIN(TestUniqueName)
#include "tst_uniquename.moc"
