/*
 * Checks how a registry files nodes under UID, MAC and short address, and how it binds them to
 * anchors and trackables. Each test builds its own registry, hands it heap nodes, changes keys or
 * associations and then asks the lookups and the carriers what they see. Ownership matters
 * throughout: the registry destroys the nodes it still holds, while a removed node has to be
 * deleted by the test. A key changed on a node reaches the lookups through a later call on the
 * registry, so the order of setter and call is part of each case.
 */
#include "common/ilog.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/datanodes.h"
#include "document/nodeassociation.h"
#include "document/trackableobject.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

#include <memory>

namespace {
// The node has no owner until a registry takes it. A nodeId of 0 and a null name leave those
// properties unset, while an empty but non-null name would still be set.
DataNode *makeNode(const QString &uid, const QString &mac, int nodeId = 0, const QString &name = QString())
{
    auto *node = new DataNode;
    node->setUID(uid);
    node->setMac(mac);
    // Without node_id the short address is the tail of the MAC, so 0011223344AB is found as 44AB.
    // With node_id 0x10 the address is 0010.
    if (nodeId)
        node->insert("node_id", nodeId);
    if (!name.isNull())
        node->setName(name);
    return node;
}

// Keeps warnings and drops the other levels, so a test can count warnings exactly. It has to be
// detached from Log before it goes out of scope.
class WarningSink : public ILog
{
public:
    QStringList warnings;
    void error(const QString &) override {}
    void warning(const QString &text) override { warnings << text; }
    void message(const QString &) override {}
    void debug(const QString &) override {}
};

// Text that is not a JSON object yields an empty object instead of an error, so a typo in a
// literal shows up as a failed comparison.
QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TestDataNodes : public QObject
{
    Q_OBJECT
private slots:
    void lookups()
    {
        DataNodes registry;
        DataNode *node = makeNode("N1", "001122FFFE3344AB");
        registry.append(node);
        QCOMPARE(registry.findNodeByUID("N1"), node);
        // UIDs must match in case, while MACs and addresses are found in either case.
        QVERIFY(!registry.findNodeByUID("n1"));
        QCOMPARE(registry.findNodeByMac("001122fffe3344ab"), node);
        // The 12- and 16-character forms are different keys.
        QVERIFY(!registry.findNodeByMac("0011223344ab"));
        QCOMPARE(registry.findNodeByAddr("44ab"), node);
    }

    // A second node under a key that a registered node holds takes over that key; the
    // first stays registered, owned and listed, so no node goes missing from a saved file.
    void duplicateKeysKeepBothNodes()
    {
        DataNodes registry;
        // The first two nodes claim UID N1, the first and third claim address 0010, and all three
        // MACs differ.
        DataNode *first = makeNode("N1", "0011223344AB", 0x10);
        DataNode *sameUid = makeNode("N1", "0011223344AC", 0x11);
        DataNode *sameAddress = makeNode("N3", "0011223344AD", 0x10);
        WarningSink sink;
        Log::appendLogWidget(&sink);
        registry.setNodes({first, sameUid, sameAddress});
        Log::removeLogWidget(&sink);
        // There are two clashes but one message: the shared UID is reported, the shared address is
        // not.
        QCOMPARE(sink.warnings.size(), 1);
        QVERIFY2(sink.warnings.first().contains("N1"), qPrintable(sink.warnings.first()));

        QCOMPARE(registry.getAllNodes(), (QList<DataNode *>{first, sameUid, sameAddress}));
        QCOMPARE(registry.findNodeByUID("N1"), sameUid);
        QCOMPARE(registry.findNodeByAddr("0010"), sameAddress);
        QCOMPARE(registry.findNodeByMac("0011223344AB"), first);

        // The older node has lost its UID and address entries, yet it must still count as an
        // unsaved change.
        first->setChangedFlags(2);
        QVERIFY(registry.hasChanges());

        // Removing the newer node leaves the older one's entries alone.
        registry.remove(sameUid);
        QCOMPARE(registry.findNodeByMac("0011223344AB"), first);
        // The freed UID is not handed back to the older node, although that node still carries N1.
        QVERIFY(!registry.findNodeByUID("N1"));
        QCOMPARE(registry.getAllNodes(), (QList<DataNode *>{first, sameAddress}));
        delete sameUid;

        // Appending the same node twice registers it once.
        registry.append(first);
        QCOMPARE(registry.getAllNodes().count(first), 1);
    }

    // By the time update() runs, the node no longer holds its old keys, so the registry has to
    // know by itself which entries to drop.
    void updateRefilesChangedKeys()
    {
        DataNodes registry;
        DataNode *node = makeNode("N1", "0011223344AB");
        DataNode *other = makeNode("N2", "0011223355CD");
        registry.setNodes({node, other});
        node->setMac("0011223366EF");
        // node_id takes precedence over the MAC tail: 0x20 is looked up as 0020, padded to four
        // hex digits.
        node->insert("node_id", 0x20);
        registry.update(node);
        QCOMPARE(registry.findNodeByMac("0011223366ef"), node);
        QVERIFY(!registry.findNodeByMac("0011223344AB"));
        QCOMPARE(registry.findNodeByAddr("0020"), node);
        QVERIFY(!registry.findNodeByAddr("44AB"));
        QCOMPARE(registry.findNodeByMac("0011223355CD"), other);

        // Taking over a key another node holds leaves that node's other keys intact.
        node->setMac("0011223355CD");
        registry.update(node);
        QCOMPARE(registry.findNodeByMac("0011223355CD"), node);
        QCOMPARE(registry.findNodeByUID("N2"), other);
        // Both MACs now end in 55CD, but node still has node_id 0x20 and so address 0020. It does
        // not compete for 55CD.
        QCOMPARE(registry.findNodeByAddr("55CD"), other);
    }

    void updateTakesBackAKeyAnotherNodeTook()
    {
        // A node whose short address another node took over gets it back when it is updated,
        // and loses only that entry when its keys change later.
        DataNodes registry;
        // Both MACs end in 0002 and neither node has a node_id, so they compete for that address
        // while their UIDs and full MACs stay distinct. The later one in the list wins.
        DataNode *older = makeNode("N1", "001122330002");
        DataNode *newer = makeNode("N2", "001122440002");
        registry.setNodes({older, newer});
        QCOMPARE(registry.findNodeByAddr("0002"), newer);

        // A name is not a key. The update alone files the node's keys again, which is enough to
        // reclaim 0002.
        older->setName("renamed");
        registry.update(older);
        QCOMPARE(registry.findNodeByAddr("0002"), older);
        QCOMPARE(registry.findNodeByMac("001122440002"), newer);
        QCOMPARE(registry.findNodeByUID("N2"), newer);

        older->setMac("001122330003");
        registry.update(older);
        QCOMPARE(registry.findNodeByAddr("0003"), older);
        // Address 0002 stays vacant after the older node moves to 0003. The newer node gets it
        // back when it is updated itself, further down.
        QVERIFY(!registry.findNodeByAddr("0002"));
        QVERIFY(!registry.findNodeByMac("001122330002"));
        newer->setName("touched");
        registry.update(newer);
        QCOMPARE(registry.findNodeByAddr("0002"), newer);
        QCOMPARE(registry.findNodeByMac("001122330003"), older);
    }

    void reindexMovesOnlyTheUid()
    {
        DataNodes registry;
        DataNode *node = makeNode("local", "0011223344AB");
        registry.append(node);
        node->setUID("server");
        // The node already carries the new UID, so the caller has to pass the old one for its
        // entry to be found and dropped.
        registry.reindex(node, "local");
        QVERIFY(!registry.findNodeByUID("local"));
        QCOMPARE(registry.findNodeByUID("server"), node);
        QCOMPARE(registry.findNodeByMac("0011223344AB"), node);
        QCOMPARE(registry.findNodeByAddr("44AB"), node);
    }

    // A removed node belongs to the caller and must not be found any more, even when its
    // keys changed without an update.
    void removeUnregistersWithoutDestroying()
    {
        DataNodes registry;
        DataNode *node = makeNode("N1", "0011223344AB");
        registry.append(node);
        registry.setSelectedNodes({node, node});
        // The entries are still filed under 0011223344AB and 44AB. A removal that went by the new
        // MAC would leave both pointing at a node the caller is about to delete.
        node->setMac("0011223399EE");
        registry.remove(node);
        QVERIFY(registry.getSelectedNodes().isEmpty());
        QVERIFY(!registry.findNodeByUID("N1"));
        QVERIFY(!registry.findNodeByMac("0011223344AB"));
        QVERIFY(!registry.findNodeByAddr("44AB"));
        QVERIFY(registry.getAllNodes().isEmpty());
        QCOMPARE(node->getUID(), QStringLiteral("N1"));
        delete node;
    }

    void clearDestroysNodesAndFreesCarriers()
    {
        // Declared outside the inner scope so that the anchor outlives the registry and the node
        // destroyed with it.
        Anchor anchor;
        {
            DataNodes registry;
            DataNode *node = makeNode("N1", "0011223344AB");
            registry.append(node);
            registry.createAssociation(&anchor, node);
            QCOMPARE(anchor.getChildNode(), node);
        }
        // Both the direct link and the children list must be empty, or the anchor would keep a
        // pointer to a destroyed node.
        QVERIFY(!anchor.getChildNode());
        QVERIFY(anchor.getChildren().isEmpty());
    }

    void checkNameSkipsDeletedNodes()
    {
        DataNodes registry;
        DataNode *first = makeNode("N1", "0011223344AB", 0, "Tag");
        DataNode *deleted = makeNode("N2", "0011223344AC", 0, "Tag (2)");
        DataNode *second = makeNode("N3", "0011223344AD", 0, "Tag");
        deleted->setDeleteFlag(true);
        registry.setNodes({first, deleted, second});
        // "Tag" is taken by the first node. "Tag (2)" is free because its holder is flagged as
        // deleted, so the search for a suffix stops at 2.
        registry.checkName(second);
        QCOMPARE(second->getName(), QStringLiteral("Tag (2)"));
        // The other "Tag" has just been renamed, so this name is unique by now and stays as it is.
        registry.checkName(first);
        QCOMPARE(first->getName(), QStringLiteral("Tag"));
        QVERIFY(registry.hasChanges());
    }

    // Both rows end with type WIN. The node counts as changed only where its type really had to
    // switch.
    void anchorAssociation_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("nodeUpdated");
        QTest::newRow("tag becomes anchor radio") << "TO" << true;
        QTest::newRow("already anchor radio") << "WIN" << false;
    }
    void anchorAssociation()
    {
        QFETCH(QString, type);
        QFETCH(bool, nodeUpdated);
        DataNodes registry;
        DataNode *node = makeNode("N1", "001122fffe3344ab");
        node->setType(type);
        registry.append(node);
        Anchor anchor;
        anchor.setUID("A1");
        // The 12-digit MAC is not the key of the 16-digit node, so nothing is bound and the anchor
        // stays unmodified.
        QVERIFY(!registry.createAssociation(&anchor, QStringLiteral("0011223344AB")));
        QVERIFY(!anchor.isChanged());

        QCOMPARE(registry.createAssociation(&anchor, QStringLiteral("001122FFFE3344AB")), node);
        QCOMPARE(node->getType(), QStringLiteral("WIN"));
        QCOMPARE(node->isChanged(), nodeUpdated);
        QVERIFY(anchor.isChanged());
        QCOMPARE(anchor.value("mac_address").toString(), QStringLiteral("001122fffe3344ab"));
        QCOMPARE(anchor.getChildNode(), node);
        QCOMPARE(registry.getAssociation(&anchor), node);
        // A node flagged as deleted is no longer reported as the anchor's association.
        node->setDeleteFlag(true);
        QVERIFY(!registry.getAssociation(&anchor));
    }

    void trackableAssociation()
    {
        DataNodes registry;
        DataNode *node = makeNode("N1", "001122FFFE3344AB");
        node->setType("WIN");
        registry.append(node);
        TrackableObject trackable;
        QVERIFY(!registry.createAssociation(&trackable, QStringLiteral("0011223344ab")));
        // Binding to a trackable turns WIN into TO, the reverse of what an anchor does.
        QCOMPARE(registry.createAssociation(&trackable, QStringLiteral("001122fffe3344ab")), node);
        QCOMPARE(node->getType(), QStringLiteral("TO"));
        QVERIFY(node->isChanged());
        QVERIFY(trackable.isChanged());
        QCOMPARE(trackable.value("mac_address").toString(), QStringLiteral("001122fffe3344ab"));
        QCOMPARE(trackable.getChildNode(), node);

        // Moving the node to an anchor takes it out of the trackable.
        Anchor anchor;
        registry.createAssociation(&anchor, node);
        QVERIFY(!trackable.getChildNode());
        // The result tells whether there was anything to release, so the second call on the same
        // node returns false.
        QVERIFY(registry.deleteAssociation(node));
        QVERIFY(!node->hasAssociation());
        QVERIFY(!anchor.getChildNode());
        QVERIFY(!registry.deleteAssociation(node));
        // The type set by the anchor remains after the release.
        QCOMPARE(node->getType(), QStringLiteral("WIN"));
    }

    void associationRecords()
    {
        DataNodes registry;
        DataNode *onAnchor = makeNode("N1", "0011223344AB");
        // Has no carrier, so it must not produce a record: three nodes give two records.
        DataNode *free = makeNode("N2", "0011223344AC");
        DataNode *onTrackable = makeNode("N3", "0011223344AD");
        registry.setNodes({onAnchor, free, onTrackable});
        Anchor anchor;
        anchor.setUID("A1");
        TrackableObject trackable;
        trackable.insert("uid", "T1");
        registry.createAssociation(&anchor, onAnchor);
        registry.createAssociation(&trackable, QStringLiteral("0011223344AD"));

        const QList<NodeAssociation *> records = registry.getAssociations();
        // The caller owns the records. Wrapping them at once frees them even when a failed
        // QCOMPARE returns early.
        std::vector<std::unique_ptr<NodeAssociation>> owned(records.begin(), records.end());
        QCOMPARE(records.size(), 2);
        // The carrier decides the key: win_uid for an anchor, obj_uid for a trackable.
        QCOMPARE(records.at(0)->collect(IConnector::ProjectFile),
                 object(R"({"mac_address":"0011223344AB","win_uid":"A1"})"));
        QCOMPARE(records.at(1)->collect(IConnector::ProjectFile),
                 object(R"({"mac_address":"0011223344AD","obj_uid":"T1"})"));
        // Records are free-standing: a save job in a worker thread never writes to a
        // node's children list.
        QVERIFY(!records.at(0)->parent());
        QCOMPARE(onAnchor->getChildren().size(), 1);
    }

    void recordParse_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("winUid");
        QTest::addColumn<QString>("objUid");
        QTest::addColumn<QString>("mac");
        // The value of trob_uid is read into obj_uid, and the MAC is turned to upper case.
        QTest::newRow("older trackable key") << R"({"trob_uid":"x","mac_address":"ab"})" << true << "" << "x" << "AB";
        QTest::newRow("older key wins") << R"({"trob_uid":"x","obj_uid":"y"})" << true << "" << "x" << "";
        QTest::newRow("anchor") << R"({"win_uid":"a","mac_address":"cd"})" << true << "a" << "" << "CD";
        // Without an anchor or trackable UID the record is refused, and its MAC keeps the lower
        // case it came with.
        QTest::newRow("no item") << R"({"mac_address":"ab"})" << false << "" << "" << "ab";
    }
    void recordParse()
    {
        QFETCH(QString, json);
        QFETCH(bool, accepted);
        QFETCH(QString, winUid);
        QFETCH(QString, objUid);
        QFETCH(QString, mac);
        NodeAssociation record;
        QCOMPARE(record.parse(object(json.toUtf8())), accepted);
        QCOMPARE(record.value("win_uid").toString(), winUid);
        QCOMPARE(record.value("obj_uid").toString(), objUid);
        QCOMPARE(record.value("mac_address").toString(), mac);
        QCOMPARE(record.getTypeName(), QStringLiteral("Association"));
    }

    void recordServerForm()
    {
        NodeAssociation record;
        record.parse(object(R"({"win_uid":"a","obj_uid":"t","mac_address":"ab","extra":1})"));
        // The server form names one carrier. With both UIDs present the anchor wins, and obj_uid
        // and the unknown key are left out.
        QCOMPARE(record.collect(IConnector::ServerInsert), object(R"({"win_uid":"a","mac_address":"AB"})"));
        // An empty win_uid counts as none, so the trackable is sent instead.
        record.insert("win_uid", "");
        QCOMPARE(record.collect(IConnector::ServerUpdate), object(R"({"obj_uid":"t","mac_address":"AB"})"));
        // The project form keeps keys it does not know, so they survive loading and saving.
        QVERIFY(record.collect(IConnector::ProjectFile).contains("extra"));
    }
};

MORVANDE_TEST_MAIN(TestDataNodes)
#include "tst_datanodes.moc"
