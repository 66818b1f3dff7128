/*
 * Exercises the property bag that document items are built on: its parent and child lists,
 * copying, change and error bits, typed readers, JSON writers and type names. Two structures are
 * tested against each other throughout: the link a child holds to its parent and the list a parent
 * holds of its children, which can differ after a copy or a removeChild. Slots ending in _data
 * supply rows that the slot of the same name fetches, and initTestCase registers the metatypes
 * before the other slots run. Many tests rest on the order in which items are destroyed, so the
 * choice between stack and heap matters.
 */
#include "document/iproperties.h"
#include "document/metatypes.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// A minimal item class, to check the base behaviour seen through a derived type.
class NamedItem : public IProperties
{
public:
    using IProperties::IProperties;
    // The base answers an empty type name, so a non-empty answer shows that the call reached the
    // derived class.
    QString getTypeName() const override { return QStringLiteral("Anchor"); }
};

class TestIProperties : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other test slots; travelsThroughQueuedSignals looks the
    // type up by its name and needs the registration done.
    void initTestCase() { registerDocumentMetaTypes(); }

    void childrenFollowParentLinks()
    {
        // The parent sits on the stack and outlives both children, which are deleted by hand
        // below; a child is free to go first because it takes itself out of the list.
        IProperties parent;
        auto *first = new IProperties(&parent);
        auto *second = new IProperties(&parent);
        QCOMPARE(parent.getChildren(), (QList<IProperties *>{first, second}));
        QCOMPARE(first->parent(), &parent);
        QCOMPARE(parent.getFirstChild(), first);

        first->setParent(&parent); // same parent again: moves to the end
        QCOMPARE(parent.getChildren(), (QList<IProperties *>{second, first}));

        // Detaching clears the link and the list entry but does not delete the item, so the test
        // has to delete second itself at the end.
        second->setParent(nullptr);
        QCOMPARE(parent.getChildren(), (QList<IProperties *>{first}));
        QCOMPARE(second->parent(), nullptr);

        // Destroying a child must drop its entry, otherwise the list would hold a dangling
        // pointer; the first child of an empty list is nullptr.
        delete first;
        QVERIFY(parent.getChildren().isEmpty());
        QCOMPARE(parent.getFirstChild(), nullptr);
        delete second;
    }

    void detachingKeepsTheOrderOfTheOthers_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("how");
        // Five ways of leaving times three places gives 15 rows. Places 0, 2 and 4 are the first,
        // middle and last of the five children made in the test.
        for (const char *how : {"destroy", "no parent", "other parent", "remove", "same parent"}) {
            QTest::addRow("front, %s", how) << 0 << QString::fromLatin1(how);
            QTest::addRow("middle, %s", how) << 2 << QString::fromLatin1(how);
            QTest::addRow("back, %s", how) << 4 << QString::fromLatin1(how);
        }
    }

    void detachingKeepsTheOrderOfTheOthers()
    {
        QFETCH(int, position);
        QFETCH(QString, how);
        IProperties parent;
        IProperties otherParent;
        QList<IProperties *> children;
        for (int i = 0; i < 5; ++i)
            children.append(new IProperties(&parent));
        // Taking the child out here turns the local list into the expected result: for position 2,
        // children 0, 1, 3 and 4 stay in that order.
        IProperties *child = children.takeAt(position);

        if (how == QLatin1String("destroy")) {
            delete child;
            child = nullptr;
        } else if (how == QLatin1String("no parent")) {
            child->setParent(nullptr);
        } else if (how == QLatin1String("other parent")) {
            child->setParent(&otherParent);
            QCOMPARE(otherParent.getChildren(), (QList<IProperties *>{child}));
        } else if (how == QLatin1String("remove")) {
            // removeChild edits only the parent's list. The child's own link stays, so in this row
            // the child is later destroyed while pointing at a parent that no longer lists it.
            parent.removeChild(child);
            QCOMPARE(child->parent(), &parent);
        } else {
            // Attached again: it joins at the end, once.
            child->setParent(&parent);
            // The expected list owns the child again, and clearing the pointer keeps the final
            // delete from destroying it a second time.
            children.append(child);
            child = nullptr;
        }
        QCOMPARE(parent.getChildren(), children);
        QCOMPARE(parent.getFirstChild(), children.first());

        // Destroying the others front to back leaves the rest in order each time.
        while (!children.isEmpty()) {
            // takeFirst shortens the expected list before the delete runs, so both lists should
            // have lost the same front entry when they are compared.
            delete children.takeFirst();
            QCOMPARE(parent.getChildren(), children);
        }
        // Does nothing in the rows that cleared the pointer. In the "other parent" row this is
        // what empties the second parent's list.
        delete child;
        QVERIFY(otherParent.getChildren().isEmpty());
    }

    void childrenListsFollowManyMoves()
    {
        // Random moves between two parents and a copy that carries one parent's list, checked
        // against plain lists after every step. A child leaving a list drops every entry it
        // has there, a carried one included; a carried entry alone does not make a child.
        auto *first = new IProperties;
        // first is on the heap so that it can be destroyed midway, while second and the copy live
        // on to be checked afterwards.
        IProperties second;
        QList<IProperties *> items;
        // Even numbers go to first and odd ones to second, 20 each.
        for (int i = 0; i < 40; ++i)
            items.append(new IProperties(i % 2 ? &second : first));
        // The copy starts with first's 20 entries, but those items still name first as their
        // parent, so the entries are merely carried.
        auto copy = std::make_unique<IProperties>(*first);
        const QList<IProperties *> parents{first, &second, copy.get()};

        // The expected state: lists holds what each parent should list, and attachedTo holds the
        // parent that an item counts as a child of, or nullptr.
        QHash<IProperties *, QList<IProperties *>> lists;
        QHash<IProperties *, IProperties *> attachedTo;
        for (IProperties *parent : parents)
            lists.insert(parent, parent->getChildren());
        for (IProperties *item : qAsConst(items))
            attachedTo.insert(item, item->parent());

        // A fixed seed makes a failing sequence repeat on the next run.
        QRandomGenerator random(50);
        for (int step = 0; step < 600; ++step) {
            IProperties *item = items.at(random.bounded(items.size()));
            // 0 to 2 attach the item to one of the three parents, 3 to 5 remove it from one, and 6
            // detaches it. A choice of 4, for example, gives 4 % 3 = 1, a removal from second.
            const int choice = random.bounded(7);
            IProperties *parent = choice < 6 ? parents.at(choice % 3) : nullptr;
            if (choice < 3 || choice == 6) {
                item->setParent(parent);
                // The old list is cleared before the append, so attaching to the same parent turns
                // [a, b] into [b, a]. removeAll is needed because an item carried by the copy and
                // then attached to it stands there twice.
                if (IProperties *old = attachedTo.value(item))
                    lists[old].removeAll(item);
                if (parent)
                    lists[parent].append(item);
                attachedTo.insert(item, parent);
            } else {
                // The item need not be a child of this parent, or be in its list at all; a removal
                // that finds nothing must change nothing.
                parent->removeChild(item);
                lists[parent].removeAll(item);
                // From here on the item no longer counts as a child of this parent, although its
                // parent() still answers the old address. If it was only carried in this list, its
                // real attachment stays.
                if (attachedTo.value(item) == parent)
                    attachedTo.insert(item, nullptr);
            }
            // A move can touch two lists, so all three are compared at each step and a difference
            // shows at the step that caused it.
            for (IProperties *each : parents)
                QCOMPARE(each->getChildren(), lists.value(each));
        }

        // The address of first is still used below as a key to compare with, but it is not
        // followed. Items taken out earlier with removeChild have no attachment recorded and are
        // left out of the check.
        delete first;
        for (IProperties *item : qAsConst(items)) {
            if (attachedTo.value(item) == first)
                QCOMPARE(item->parent(), nullptr);
        }
        QCOMPARE(second.getChildren(), lists.value(&second));
        QCOMPARE(copy->getChildren(), lists.value(copy.get()));
        // A child destroyed leaves its parent's list with every entry it has there; the
        // entries the copy merely carries stay as they are.
        QList<IProperties *> carriedOnly = lists.value(copy.get());
        for (IProperties *item : qAsConst(items)) {
            if (attachedTo.value(item) == copy.get())
                carriedOnly.removeAll(item);
        }
        // carriedOnly now holds addresses of destroyed items. The comparison below looks at the
        // pointer values alone, and nothing may dereference them.
        qDeleteAll(items);
        QVERIFY(second.getChildren().isEmpty());
        QCOMPARE(copy->getChildren(), carriedOnly);
    }

    void movingToAnotherParentLeavesTheOldList()
    {
        // Both parents are declared before the child, so the child is destroyed first and leaves
        // otherSite's list while that still exists.
        IProperties site;
        IProperties otherSite;
        IProperties area(&site);
        area.setParent(&otherSite);
        QVERIFY(site.getChildren().isEmpty());
        QCOMPARE(otherSite.getChildren(), (QList<IProperties *>{&area}));
    }

    void removeChildKeepsTheChildsLink()
    {
        // Declared before the child, the parent would normally go last; holding it by unique_ptr
        // lets the test destroy it first.
        auto parent = std::make_unique<IProperties>();
        IProperties child(parent.get());
        parent->removeChild(&child);
        QVERIFY(parent->getChildren().isEmpty());
        QCOMPARE(child.parent(), parent.get());
        // The child no longer stands in the list: destroying the parent first must not
        // make the child's destruction touch it.
        parent.reset();
    }

    void destroyingAParentClearsItsChildrensLinks()
    {
        auto *parent = new IProperties;
        IProperties child(parent);
        // The reverse of the usual order: the child outlives its parent, so the parent's
        // destructor has to reset the link of each child still listed.
        delete parent;
        QCOMPARE(child.parent(), nullptr);
        // With no parent the upward walk ends at nullptr, and reaching that end must not count as
        // a match for a null argument.
        QVERIFY(!child.isRelation(nullptr));
    }

    void copyIsNotRegisteredWithTheParent()
    {
        IProperties parent;
        IProperties child(&parent);
        child.insert(QStringLiteral("name"), QStringLiteral("A1"));
        child.setUpdateFlag(true);
        child.addError(IProperties::ErrorMacLength);
        {
            // The copy takes the bag, both sets of bits and the parent link, but adds no entry to
            // the parent's list. A parent therefore sees one child here, not two.
            IProperties copy(child);
            QCOMPARE(copy.parent(), &parent);
            QCOMPARE(copy.getString(QStringLiteral("name")), QStringLiteral("A1"));
            QVERIFY(copy.isChanged());
            QCOMPARE(copy.getErrors(), int(IProperties::ErrorMacLength));
            QCOMPARE(parent.getChildren(), (QList<IProperties *>{&child}));
        }
        // The copy has been destroyed with its link still naming the parent, and that must not
        // take out the entry of the original.
        QCOMPARE(parent.getChildren(), (QList<IProperties *>{&child}));
    }

    void copyOutlivingItsLinkedItemsIsSafe()
    {
        // A record copied into a queued signal may be destroyed after the items it links to.
        auto *site = new IProperties;
        auto *area = new IProperties(site);
        auto *plan = new IProperties(area);
        auto *areaCopy = new IProperties(*area);
        auto *siteCopy = new IProperties(*site);
        // The originals go from the innermost outwards. By then areaCopy still names site as
        // parent and plan as child, and siteCopy still lists area, so the destructor of a copy
        // must not follow those pointers. Nothing is compared: the test passes by getting through
        // the deletes.
        delete plan;
        delete area;
        delete site;
        delete areaCopy;
        delete siteCopy;
    }

    void copyDoesNotReleaseTheSourcesChildren()
    {
        IProperties anchor;
        IProperties node(&anchor);
        {
            IProperties copy(anchor);
            QCOMPARE(copy.getChildren(), (QList<IProperties *>{&node}));
        }
        // The destroyed copy listed node too, but node names the original as its parent, so its
        // link must survive.
        QCOMPARE(node.parent(), &anchor);
    }

    void assignmentKeepsTheTargetsLinks()
    {
        IProperties siteA;
        IProperties siteB;
        IProperties source(&siteA);
        source.insert(QStringLiteral("uid"), QStringLiteral("u1"));
        // Two bits at once, so that the assignment is seen to carry the whole set and not a single
        // flag.
        source.setChangedFlags(IProperties::InsertedFlag | IProperties::DeletedFlag);
        source.addError(IProperties::ErrorNodeIdRange);
        IProperties target(&siteB);
        IProperties grandChild(&target);

        // Unlike the copy constructor, assignment leaves the parent link alone. It moves the bag,
        // change flags and errors over, while target stays under siteB and keeps its own child.
        target = source;
        QCOMPARE(target.getString(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(target.getChangedFlags(), source.getChangedFlags());
        QCOMPARE(target.getErrors(), int(IProperties::ErrorNodeIdRange));
        QCOMPARE(target.parent(), &siteB);
        QCOMPARE(target.getChildren(), (QList<IProperties *>{&grandChild}));
        QCOMPARE(siteA.getChildren(), (QList<IProperties *>{&source}));
        QCOMPARE(siteB.getChildren(), (QList<IProperties *>{&target}));
    }

    void isRelationWalksUpwards()
    {
        IProperties site;
        IProperties area(&site);
        IProperties plan(&area);
        IProperties stranger;
        // The walk starts at the item itself, so an item is related to itself. From plan it goes
        // on to area and site, and it never goes down, so site is not related to plan.
        QVERIFY(plan.isRelation(&plan));
        QVERIFY(plan.isRelation(&site));
        QVERIFY(!site.isRelation(&plan));
        QVERIFY(!plan.isRelation(&stranger));
        QVERIFY(!plan.isRelation(nullptr));
    }

    void changeFlagsAreIndependentBits()
    {
        IProperties item;
        QCOMPARE(item.getChangedFlags(), 0);
        item.setInsertFlag(true);
        item.setDeleteFlag(true);
        QVERIFY(item.isInserted() && item.isDeleted() && !item.isChanged());
        // Clearing one bit must leave the others: inserted and deleted, less inserted, plus
        // updated, gives updated and deleted.
        item.setInsertFlag(false);
        item.setUpdateFlag(true);
        QCOMPARE(item.getChangedFlags(), int(IProperties::UpdatedFlag | IProperties::DeletedFlag));
        // This setter replaces the whole set, whereas the three named setters touch one bit each.
        item.setChangedFlags(0);
        QVERIFY(!item.isInserted() && !item.isChanged() && !item.isDeleted());
    }

    void errorBits()
    {
        IProperties node;
        QVERIFY(!node.hasErrors());
        // addError takes a mask and can raise several bits at once; delError clears just the bits
        // it is given, so the duplicate ID error remains.
        node.addError(IProperties::ErrorMacLength | IProperties::ErrorNodeIdDuplicate);
        node.delError(IProperties::ErrorMacLength);
        QVERIFY(node.hasErrors());
        QCOMPARE(node.getErrors(), int(IProperties::ErrorNodeIdDuplicate));
    }

    void errorToString_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "Wrong MAC address length (should be 12 or 16)";
        QTest::newRow("2") << 2 << "Duplicate MAC address (last 4 symbols)";
        QTest::newRow("4") << 4 << "Duplicate MAC address";
        QTest::newRow("8") << 8 << "Excluding the last 4 symbols (0000, FFFF, FFFD)";
        QTest::newRow("16") << 16 << "Wrong MAC value ......FFFE....... (length 16 symbols)";
        QTest::newRow("32") << 32 << "Wrong symbols (can be 0..9, A..F)";
        QTest::newRow("64") << 64 << "Wrong node ID (can be more 0000 and less FFF0)";
        QTest::newRow("128") << 128 << "Duplicate Node ID";
        // The lookup knows single bits only. No bit, a mix such as 3 (1 and 2 together) and a bit
        // it does not know all give an empty text, so a caller has to split a mask before asking.
        QTest::newRow("none") << 0 << "";
        QTest::newRow("combination") << 3 << "";
        QTest::newRow("unknown bit") << 256 << "";
    }

    void errorToString()
    {
        QFETCH(int, bit);
        QFETCH(QString, text);
        QCOMPARE(IProperties::errorToString(bit), text);
    }

    void typedReaders()
    {
        IProperties item{{QStringLiteral("text"), QStringLiteral("abc")},
                         {QStringLiteral("number"), QStringLiteral("42")},
                         {QStringLiteral("flag"), true},
                         {QStringLiteral("ratio"), 2.5},
                         {QStringLiteral("when"), QStringLiteral("2025-03-03T14:05:00")}};
        // The fallback stands in for a missing key only. A key that is present but cannot be
        // converted gives the zero of the type: "abc" read as a number is 0, not 7.
        QCOMPARE(item.getInt(QStringLiteral("missing"), 7), 7);
        QCOMPARE(item.getInt(QStringLiteral("text"), 7), 0);
        QCOMPARE(item.getInt(QStringLiteral("number"), 7), 42);
        QCOMPARE(item.getInt(QStringLiteral("flag")), 1);
        QCOMPARE(item.getDouble(QStringLiteral("ratio"), 9.0), 2.5);
        QCOMPARE(item.getDouble(QStringLiteral("text"), 9.0), 0.0);
        QCOMPARE(item.getBool(QStringLiteral("missing"), true), true);
        QCOMPARE(item.getBool(QStringLiteral("flag")), true);
        QCOMPARE(item.getString(QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(item.getString(QStringLiteral("number")), QStringLiteral("42"));
        QCOMPARE(item.getDateTime(QStringLiteral("when")), QDateTime(QDate(2025, 3, 3), QTime(14, 5)));
        const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
        QCOMPARE(item.getDateTime(QStringLiteral("missing"), fallback), fallback);
        // The same rule for dates: 2.5 is present but is no date, so the answer is an invalid
        // date-time and the fallback is ignored.
        QVERIFY(!item.getDateTime(QStringLiteral("ratio"), fallback).isValid());
    }

    void initializerListLaterPairWins()
    {
        // A repeated key overwrites instead of adding a second entry, so the size is 1 and the
        // value 2.
        IProperties record{{QStringLiteral("type"), 0}, {QStringLiteral("type"), 2}};
        QCOMPARE(record.size(), 1);
        QCOMPARE(record.getInt(QStringLiteral("type")), 2);
        QCOMPARE(record.parent(), nullptr);
    }

    void keyLookups()
    {
        // The key is stored with an invalid value on purpose: contains asks whether the key
        // exists, not whether it holds anything.
        IProperties item{{QStringLiteral("uid"), QVariant()}};
        QVERIFY(item.contains("uid"));
        QVERIFY(item.contains(QStringLiteral("uid")));
        QVERIFY(!item.contains("name"));
    }

    void jsonWriters_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QJsonValue>("result"); // Undefined: the previous entry stays

        // Marks the rows in which the writer must leave the object as it was.
        const QJsonValue keep(QJsonValue::Undefined);
        QTest::newRow("I number") << "I" << QVariant(12) << true << QJsonValue(12);
        QTest::newRow("I numeric text") << "I" << QVariant("12") << true << QJsonValue(12);
        QTest::newRow("I text") << "I" << QVariant("x") << false << keep;
        QTest::newRow("I absent") << "I" << QVariant() << false << keep;
        // A false return does not mean that the object is untouched: this writer puts null in
        // place of a value it cannot convert, where the plain "I" writer leaves the earlier entry.
        QTest::newRow("IN text") << "IN" << QVariant("x") << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("IN absent") << "IN" << QVariant() << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("IN number") << "IN" << QVariant(5) << true << QJsonValue(5);
        QTest::newRow("F number") << "F" << QVariant(1.25) << true << QJsonValue(1.25);
        QTest::newRow("F text") << "F" << QVariant("x") << false << keep;
        // An empty string counts as a value and is written; only an absent one is skipped.
        QTest::newRow("S empty") << "S" << QVariant(QString("")) << true << QJsonValue(QString());
        QTest::newRow("S number") << "S" << QVariant(7) << true << QJsonValue("7");
        QTest::newRow("S absent") << "S" << QVariant() << false << keep;
        QTest::newRow("B int") << "B" << QVariant(1) << true << QJsonValue(true);
        QTest::newRow("B absent") << "B" << QVariant() << false << keep;
    }

    void jsonWriters()
    {
        QFETCH(QString, writer);
        QFETCH(QVariant, stored);
        QFETCH(bool, written);
        QFETCH(QJsonValue, result);

        IProperties item;
        // An invalid value stands for an absent key, so nothing is inserted in those rows.
        if (stored.isValid())
            item.insert(QStringLiteral("k"), stored);
        // The entry put in beforehand tells a writer that did nothing apart from one that wrote
        // null.
        QJsonObject object{{QStringLiteral("k"), QStringLiteral("previous")}};
        bool wrote = false;
        if (writer == QLatin1String("I"))
            wrote = item.toJsonObjectI(object, QStringLiteral("k"));
        else if (writer == QLatin1String("IN"))
            wrote = item.toJsonObjectIN(object, QStringLiteral("k"));
        else if (writer == QLatin1String("F"))
            wrote = item.toJsonObjectF(object, QStringLiteral("k"));
        else if (writer == QLatin1String("S"))
            wrote = item.toJsonObjectS(object, QStringLiteral("k"));
        else
            wrote = item.toJsonObjectB(object, QStringLiteral("k"));
        QCOMPARE(wrote, written);
        const QJsonValue expected = result.isUndefined() ? QJsonValue(QStringLiteral("previous")) : result;
        QCOMPARE(object.value(QStringLiteral("k")), expected);
    }

    void itemPointersInVariants()
    {
        NamedItem item;
        const QVariant variant = item.toVariant();
        // The pointer travels as a plain void pointer, so the variant neither owns nor copies the
        // item, and the item must outlive it.
        QCOMPARE(variant.userType(), int(QMetaType::VoidStar));
        QCOMPARE(IProperties::fromVariant(variant), &item);
        // The variant's type is checked first, so an integer is refused and not taken for an
        // address.
        QCOMPARE(IProperties::fromVariant(QVariant(1234)), nullptr);
        QCOMPARE(IProperties::fromVariant(QVariant()), nullptr);
    }

    void baseParseAndCollect()
    {
        IProperties item{{QStringLiteral("old"), 1}};
        const QJsonObject json{{QStringLiteral("uid"), QStringLiteral("u")}, {QStringLiteral("x"), 10}};
        // parse replaces the whole bag, which is why the key set before it is gone.
        QVERIFY(item.parse(json));
        QVERIFY(!item.contains("old"));
        // The base writes the same object for the server and for a project file. The empty paths
        // and type name below are what a class gets if it does not override them.
        QCOMPARE(item.collect(IConnector::ServerInsert), json);
        QCOMPARE(item.collect(IConnector::ProjectFile), json);
        QVERIFY(item.getPropertiesDocument().isNull());
        QVERIFY(item.getItemPath().isEmpty() && item.getCollectionPath().isEmpty());
        QVERIFY(item.getUpdatePath().isEmpty() && item.getDeletePath().isEmpty());
        QVERIFY(item.getTypeName().isEmpty());
    }

    void containsOther()
    {
        IProperties bag{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}};
        // The cast picks the overload, since a bare nullptr would also fit a const char pointer. A
        // null or empty argument asks for nothing and is therefore contained.
        QVERIFY(bag.contains(static_cast<const IProperties *>(nullptr)));
        IProperties empty;
        QVERIFY(bag.contains(&empty));
        IProperties subset{{QStringLiteral("b"), QStringLiteral("x")}};
        QVERIFY(bag.contains(&subset));
        IProperties missingKey{{QStringLiteral("c"), 1}};
        QVERIFY(!bag.contains(&missingKey));
        // Both key and value have to match: the bag has "a" as 1, so a request for "a" as 2 fails.
        IProperties differentValue{{QStringLiteral("a"), 2}};
        QVERIFY(!bag.contains(&differentValue));
    }

    void setReplacesOnlyTheBag()
    {
        IProperties parent;
        IProperties item(&parent);
        item.insert(QStringLiteral("old"), 1);
        item.setUpdateFlag(true);
        IProperties other{{QStringLiteral("new"), 2}};
        other.setDeleteFlag(true);
        // Only the bag comes across. The Deleted flag of other stays behind, and item keeps its
        // Updated flag and its parent.
        item.set(&other);
        QVERIFY(!item.contains("old"));
        QCOMPARE(item.getInt(QStringLiteral("new")), 2);
        QCOMPARE(item.getChangedFlags(), int(IProperties::UpdatedFlag));
        QCOMPARE(item.parent(), &parent);
        // A null source is ignored and does not empty the bag.
        item.set(nullptr);
        QCOMPARE(item.getInt(QStringLiteral("new")), 2);
    }

    void changeUidStoresAFreshUid()
    {
        IProperties item{{QStringLiteral("uid"), QStringLiteral("old")}};
        const QString uid = item.changeUID();
        QCOMPARE(item.getString(QStringLiteral("uid")), uid);
        // A 16-byte value in URL-safe base64 without padding takes 22 characters. The first 21
        // hold 126 bits, and the last holds the remaining 2, so it can only be A, Q, g or w.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{21}[AQgw]$")).match(uid).hasMatch());
        // The new uid raises no change flag; a caller that wants the item saved has to set one.
        QCOMPARE(item.getChangedFlags(), 0);
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("display");
        QTest::newRow("Anchor") << "Anchor" << "Anchor";
        QTest::newRow("TDOA parameters") << "TDOA parameters" << "TDOA Parameters";
        QTest::newRow("TDOA schedule item") << "TDOA schedule item" << "TDOA Schedule Item";
        QTest::newRow("Coverage layer") << "Coverage layer" << "Coverage Layer";
        // The lookup is keyed by this misspelt text, so correcting the spelling in the first
        // column would make the row test something else.
        QTest::newRow("misspelt parameter") << "Paramater" << "Parameter";
        QTest::newRow("IT Diagram Item") << "IT Diagram Item" << "IT Diagram Item";
        // Matching is case-sensitive, and a name that is not known comes back unchanged.
        QTest::newRow("other case") << "anchor" << "anchor";
        QTest::newRow("unknown") << "Gadget" << "Gadget";
        QTest::newRow("empty") << "" << "";
    }

    void displayNames()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, display);
        QCOMPARE(getObjectDisplayName(typeName), display);
    }

    void displayTypeNameComesFromTheTypeName()
    {
        NamedItem item;
        // The display name is derived from the overridden getTypeName, so a derived class gets it
        // without further code.
        QCOMPARE(item.getDisplayTypeName(), QStringLiteral("Anchor"));
    }

    void travelsThroughQueuedSignals()
    {
        QVERIFY(QMetaType::type("IProperties") != QMetaType::UnknownType);
        NamedItem item;
        item.insert(QStringLiteral("uid"), QStringLiteral("u"));
        item.setInsertFlag(true);
        // The cast makes the variant store the registered base type; the derived part is cut off
        // in the copy.
        const QVariant carried = QVariant::fromValue(static_cast<const IProperties &>(item));
        const IProperties copy = carried.value<IProperties>();
        QCOMPARE(copy.getString(QStringLiteral("uid")), QStringLiteral("u"));
        QVERIFY(copy.isInserted());
        QVERIFY(copy.getTypeName().isEmpty()); // a plain record, not the item class
    }
};

// The test class is declared in this source file, so its moc output has to be included after it.
MORVANDE_TEST_MAIN(TestIProperties)
#include "tst_iproperties.moc"
