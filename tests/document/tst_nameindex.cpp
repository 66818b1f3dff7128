/*
 * Compares the answers of NameIndex with those of slower reference code: scanNamed below for
 * lookups and findUniqueName for proposed names. An index is filled from a list by reset and
 * afterwards has to be told of each change through append, refile or remove. The tests cover a
 * table of naming cases, a long random series of changes reported to the index, and changes
 * deliberately not reported, which isStale must reveal.
 */
#include "document/iproperties.h"
#include "document/nameindex.h"
#include "document/uniquename.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString kName = QStringLiteral("name");

// The items of a list, owned, in list order.
struct Items
{
    // Items stay alive here until the test ends, even after they are taken out of the list, so
    // pointers to removed items never dangle.
    std::vector<std::unique_ptr<IProperties>> owned;
    QList<IProperties *> list;

    // Changes only the list; the caller still has to pass the returned item to the index's append
    // or call reset.
    IProperties *add(const QString &name)
    {
        owned.push_back(std::make_unique<IProperties>());
        owned.back()->insert(kName, name);
        list.append(owned.back().get());
        return list.last();
    }
};

// The names of the items, in order, for a readable failure.
QStringList namesOf(const QList<IProperties *> &items)
{
    QStringList names;
    for (const IProperties *item : items)
        names << item->value(kName).toString();
    return names;
}

// What the full scan of the list answers: the items named name, not deleted, in list order.
QList<IProperties *> scanNamed(const QList<IProperties *> &items, const QString &name)
{
    QList<IProperties *> found;
    for (IProperties *item : items) {
        // A deleted item stays in the list but no longer holds its name.
        if (!item->isDeleted() && item->value(kName).toString() == name)
            found << item;
    }
    return found;
}

} // namespace

// The name index of a model list against the full scan of the list that it replaces.
class TestNameIndex : public QObject
{
    Q_OBJECT
private slots:
    void uniqueNameAsTheRule_data();
    void uniqueNameAsTheRule();
    void answersAsTheScanThroughChanges();
    void unseenChangesShowAsStale();
};

void TestNameIndex::uniqueNameAsTheRule_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{"Yard"} << "Hall" << "Hall" << "Hall";
    QTest::newRow("taken") << QStringList{"Hall"} << "x" << "Hall" << "Hall (2)";
    // The first free counter wins: 2 is taken and 3 is free, so 4 plays no part.
    QTest::newRow("gap among counters") << QStringList{"Hall", "Hall (2)", "Hall (4)"} << "x" << "Hall"
                                        << "Hall (3)";
    QTest::newRow("own counter is free for the item")
            << QStringList{"Hall", "Hall (3)"} << "Hall (2)" << "Hall" << "Hall (2)";
    // The item's own "Hall (2)" would be free for it, but another item holds the same name, so the
    // next counter is 3.
    QTest::newRow("own counter held twice") << QStringList{"Hall", "Hall (2)"} << "Hall (2)" << "Hall"
                                            << "Hall (3)";
    // "Hall (02)" is an ordinary name and doesn't occupy counter 2.
    QTest::newRow("leading zero is no counter") << QStringList{"Hall", "Hall (02)"} << "x" << "Hall"
                                                << "Hall (2)";
    // A wanted name that already ends in a counter is kept whole and gets a second one; it isn't
    // counted up to "Hall (3)".
    QTest::newRow("counter of a counted name")
            << QStringList{"Hall (2)", "Hall (2) (2)"} << "x" << "Hall (2)" << "Hall (2) (3)";
    QTest::newRow("empty and taken") << QStringList{""} << "x" << "" << " (2)";
    QStringList full{"Hall"};
    for (int counter = 2; counter <= 1998; ++counter)
        full << QStringLiteral("Hall (%1)").arg(counter);
    // With 2 to 1998 all in use no further counter is tried, and the wanted name comes back
    // unchanged although it is taken.
    QTest::newRow("every counter taken") << full << "x" << "Hall" << "Hall";
    // Entry 0 is "Hall" and entry i has counter i + 1, so entry 1000 is "Hall (1001)". The two
    // mid() calls leave out just that one, which the item itself holds.
    QTest::newRow("every counter taken but the own")
            << QStringList(full.mid(0, 1000) + full.mid(1001)) << full.at(1000) << "Hall" << full.at(1000);
}

void TestNameIndex::uniqueNameAsTheRule()
{
    QFETCH(QStringList, others);
    QFETCH(QString, own);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    Items items;
    for (const QString &name : others)
        items.add(name);
    // The asking item is part of the list too, so the index has to disregard it when it judges
    // which names are taken.
    IProperties *self = items.add(own);
    NameIndex index;
    index.reset(items.list);

    QCOMPARE(index.uniqueName(self, wanted), expected);
    // Checks that the reference function agrees with the table as well, because the random test
    // below relies on it alone.
    QCOMPARE(index.uniqueName(self, wanted), findUniqueName(items.list, self, kName, wanted, true));
}

void TestNameIndex::answersAsTheScanThroughChanges()
{
    // Renames, deletions and their undoing, new items and removed ones, each told to the index
    // as a model tells it; after each, every answer is the full scan's.
    const QStringList pool{"A", "A (2)", "A (3)", "A (5)", "B", "", " (2)", "A (2) (2)"};
    // The fixed seed repeats the same series on each run, so the step number in a failure message
    // can be reproduced.
    QRandomGenerator random(124);
    Items items;
    NameIndex index;
    for (int i = 0; i < 6; ++i)
        items.add(pool.at(i % pool.size()));
    index.reset(items.list);

    for (int step = 0; step < 400; ++step) {
        const int action = random.bounded(5);
        IProperties *item = items.list.isEmpty() ? nullptr : items.list.at(random.bounded(items.list.size()));
        // An emptied list leads to an append whatever action was drawn, so the other branches have
        // an item to work on.
        if (action == 0 || !item) {
            index.append(items.add(pool.at(random.bounded(pool.size()))));
        } else if (action == 1) {
            item->insert(kName, pool.at(random.bounded(pool.size())));
            // The item is changed first and filed again afterwards, because the index has to pick
            // up the new name.
            index.refile(item);
        } else if (action == 2) {
            // Flips the flag, so an item deleted in an earlier step can come back and claim its
            // name again.
            item->setDeleteFlag(!item->isDeleted());
            index.refile(item);
        } else if (action == 3) {
            index.remove(item);
            items.list.removeOne(item);
        } else {
            // An item taking the name the index proposes, as a name check stores it.
            item->insert(kName, index.uniqueName(item, pool.at(random.bounded(pool.size()))));
            index.refile(item);
        }

        QList<IProperties *> selves = items.list;
        // A null item asks on behalf of something not yet in the list, so no holder is
        // disregarded.
        selves << nullptr;
        for (const QString &wanted : pool) {
            // The names come first because they read better in a failure; the comparison of
            // pointers that follows also catches a wrong item with the right name, or a wrong
            // order.
            QCOMPARE(namesOf(index.itemsNamed(wanted)), namesOf(scanNamed(items.list, wanted)));
            QCOMPARE(index.itemsNamed(wanted), scanNamed(items.list, wanted));
            for (IProperties *self : qAsConst(selves)) {
                const QString expected = findUniqueName(items.list, self, kName, wanted, true);
                // A plain comparison with QFAIL allows a message with the step, the wanted name
                // and the whole list, put together only on failure.
                if (index.uniqueName(self, wanted) != expected)
                    QFAIL(qPrintable(QStringLiteral("step %1: \"%2\" for \"%3\" among [%4] gave \"%5\", not \"%6\"")
                                             .arg(step)
                                             .arg(wanted, self ? self->value(kName).toString() : "-",
                                                  namesOf(items.list).join(", "), index.uniqueName(self, wanted),
                                                  expected)));
                // The comparison on the right counts as 1 if the item itself holds the name and as
                // 0 if not. With a single "A" in the list, its holder gets 1 > 1, not taken, and
                // others get 1 > 0, taken. A deleted item isn't in the scan, so nothing is
                // deducted for it.
                const bool taken = scanNamed(items.list, wanted).size() > (self && !self->isDeleted()
                                                                             && self->value(kName) == wanted);
                QCOMPARE(index.isTaken(wanted, self), taken);
            }
        }
    }
}

void TestNameIndex::unseenChangesShowAsStale()
{
    Items items;
    IProperties *hall = items.add("Hall");
    IProperties *yard = items.add("Yard");
    NameIndex index;
    index.reset(items.list);
    QVERIFY(!index.isStale(hall));

    // Renamed without the index being told: the item shows it, its neighbour does not.
    hall->insert(kName, "Dock");
    QVERIFY(index.isStale(hall));
    QVERIFY(!index.isStale(yard));
    // Deletion changes who holds a name just as renaming does, so it makes the filed entry stale
    // as well.
    yard->setDeleteFlag(true);
    QVERIFY(index.isStale(yard));

    index.reset(items.list);
    QVERIFY(!index.isStale(hall));
    QCOMPARE(index.itemsNamed("Dock"), QList<IProperties *>{hall});
    // "Yard" is free again because its only holder is deleted, while "Dock" is held by the renamed
    // item and gets a counter.
    QCOMPARE(index.uniqueName(nullptr, "Yard"), QStringLiteral("Yard"));
    QCOMPARE(index.uniqueName(nullptr, "Dock"), QStringLiteral("Dock (2)"));
    // An item that is not filed is never stale.
    IProperties stranger;
    QVERIFY(!index.isStale(&stranger));
}

MORVANDE_TEST_MAIN(TestNameIndex)
#include "tst_nameindex.moc"
