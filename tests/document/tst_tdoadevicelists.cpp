/*
 * Tests how the TDOA settings keep lists of anchors with a sync role, and how those lists and the
 * anchors' own sync configuration are turned into each other. anchorsToDevices() builds the lists
 * from the anchors, and anchorsFromDevices() sets the anchors up from the lists. With lsb_version
 * 1 there is one list of master MACs; with version 2 there are masters and distributors named by
 * anchor uid. The remaining tests cover the repair of duplicate entries, the messages about
 * missing anchors and the treatment of deleted ones.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A few anchors, some with a radio node, owned for the length of a test.
class Site
{
public:
    // Nodes go before the anchors they were attached to, so no node outlives its anchor.
    ~Site()
    {
        for (DataNode *node : m_nodes)
            delete node;
        for (Anchor *anchor : m_anchors)
            delete anchor;
    }

    // Without a MAC the anchor gets no node, which stands for an anchor with no radio device
    // associated. The uid is not checked for uniqueness, and one test relies on adding the same
    // uid twice. The name is derived from the uid because the expected messages quote it.
    Anchor *anchor(const QString &uid, const QString &mac = QString())
    {
        auto *anchor = new Anchor(nullptr);
        anchor->setUID(uid);
        anchor->insert("name", QStringLiteral("Name-") + uid);
        m_anchors.append(anchor);
        if (!mac.isEmpty()) {
            auto *node = new DataNode(anchor);
            node->setMac(mac);
            m_nodes.append(node);
        }
        return anchor;
    }

    const QList<Anchor *> &anchors() const { return m_anchors; }

private:
    QList<Anchor *> m_anchors;
    QList<DataNode *> m_nodes;
};

QHash<QString, QVariant> config(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QHash<QString, QVariant> hash;
    for (const auto &value : values)
        hash.insert(value.first, value.second);
    return hash;
}

// The version is set after parsing, so it wins over whatever the text contains. With the default
// text both kinds of list are absent.
TDOASettings settingsFor(int lsbVersion, const char *lists = "{}")
{
    TDOASettings settings;
    settings.parse(QJsonDocument::fromJson(lists).object());
    settings.insert("lsb_version", lsbVersion);
    return settings;
}

} // namespace

class TestTDOADeviceLists : public QObject
{
    Q_OBJECT
private slots:
    // Follows the version 1 list in both directions. A master is stored by the MAC of its node
    // alone, so what has no place in that entry is lost on the way back.
    void version1MastersTravelByMac()
    {
        Site site;
        Anchor *master = site.anchor("A", "00112233AABB");
        Anchor *orphan = site.anchor("B");
        Anchor *client = site.anchor("C", "00112233CCDD");
        master->setSyncConfig(config({{"role", 2}, {"slot", 4}, {"sfd", 250}}));
        // This anchor has the master role but no node, hence no MAC to be listed by.
        orphan->setSyncConfig(config({{"role", 2}}));
        client->setSyncConfig(config({{"role", 0}}));

        TDOASettings settings = settingsFor(1);
        settings.anchorsToDevices(site.anchors());
        QCOMPARE(settings.value("autostart_devices").toList(),
                 (QVariantList{QVariantMap{{"mac", "00112233AABB"}}}));

        // The list now decides. The master returns with its role but without slot 4 and sfd 250,
        // and the two anchors that are not listed lose their configuration altogether.
        settings.anchorsFromDevices(site.anchors());
        QCOMPARE(master->getSyncConfig(), config({{"role", 2}}));
        QVERIFY(!orphan->hasSyncConfig());
        QVERIFY(!client->hasSyncConfig());
        QCOMPARE(settings.getRole(master), LSB::Master);
        // The role can be asked for by anchor or by its node, with the same answer.
        QCOMPARE(settings.getRole(master->getChildNode()), LSB::Master);
        QCOMPARE(settings.getRole(client), LSB::Client);
        QCOMPARE(settings.findMasters(site.anchors()), QList<Anchor *>{master});
    }

    void version1LowerCaseMac()
    {
        Site site;
        Anchor *anchor = site.anchor("A", "00112233AABB");
        // The second entry has no mac, which must produce a message with an empty MAC and not stop
        // the others from being read.
        TDOASettings settings = settingsFor(1, R"({"autostart_devices":[{"mac":"00112233aabb"},{}]})");
        settings.anchorsFromDevices(site.anchors());
        QCOMPARE(anchor->getSyncConfig(), config({{"role", 2}}));
        // Applying the list found the anchor in spite of the lower case, but the role lookup and
        // the check compare the text exactly. So the anchor is configured as a master while
        // getRole() answers Client. This also shows that getRole() goes by the list and not by the
        // anchor's configuration.
        QCOMPARE(settings.getRole(anchor), LSB::Client);
        QCOMPARE(settings.checkAutoStartDevices(site.anchors()),
                 (QStringList{"The anchor (MAC: ) does not exist", "The anchor (MAC: 00112233aabb) does not exist"}));
    }

    void version2ListsByAnchorUid()
    {
        Site site;
        Anchor *master = site.anchor("M", "0000000000AA");
        Anchor *distributor = site.anchor("D", "0000000000BB");
        Anchor *follower = site.anchor("F");
        master->setSyncConfig(config({{"role", 2}, {"slot", 1}}));
        distributor->setSyncConfig(config({{"role", 1}, {"slot", 3}, {"master", "M"}}));
        // A distributor with neither slot nor a named master: it is written with slot 0 and a null
        // master_uid.
        follower->setSyncConfig(config({{"role", 1}, {"master", ""}}));

        TDOASettings settings = settingsFor(2);
        settings.anchorsToDevices(site.anchors());
        const QJsonObject values = settings.collect(IConnector::ProjectFile).value("values").toObject();
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "masters":[{"anchor_uid":"M","slot":1,"sfd":500}],
            "distributors":[{"anchor_uid":"D","slot":3,"master_uid":"M"},
                            {"anchor_uid":"F","slot":0,"master_uid":null}]})").object();
        // The master had no sfd, so the entry gets 500. The two lists are compared separately,
        // which leaves other members of the values object free to change.
        QCOMPARE(values.value("masters"), expected.value("masters"));
        QCOMPARE(values.value("distributors"), expected.value("distributors"));

        settings.anchorsFromDevices(site.anchors());
        QCOMPARE(master->getSyncConfig(), config({{"role", 2}, {"slot", 1}, {"sfd", 500}}));
        QCOMPARE(distributor->getSyncConfig().value("master").toString(), QStringLiteral("M"));
        // The null master_uid comes back as a key that is present but empty, so a distributor
        // without a master survives the round trip.
        QVERIFY(follower->getSyncConfig().contains("master"));
        QVERIFY(follower->getSyncConfig().value("master").toString().isEmpty());

        QCOMPARE(settings.getRole(master), LSB::Master);
        QCOMPARE(settings.getRole(distributor->getChildNode()), LSB::Distributor);
        QCOMPARE(settings.findDistributors(site.anchors()), (QList<Anchor *>{distributor, follower}));
        QCOMPARE(settings.getMasterMacs(site.anchors()), QSet<QString>{"0000000000AA"});

        // The settings read back from a file configure the anchors the same way.
        TDOASettings reread;
        // Equality covers the content, and haveToRestart() has to agree with it: settings that
        // were merely saved and loaded again must not ask for a restart.
        reread.parse(settings.collect(IConnector::ProjectFile));
        QVERIFY(reread.isEqual(settings));
        QVERIFY(!reread.haveToRestart(settings));
    }

    void nodeOfATrackableIsAClient()
    {
        TrackableObject trackable(nullptr);
        auto *node = new DataNode(&trackable);
        node->setMac("0000000000AA");
        // The master entry has an empty anchor uid on purpose. A node that sits on a trackable has
        // no anchor, and that must not be taken for a match with the empty uid.
        const TDOASettings settings = settingsFor(2, R"({"masters":[{"anchor_uid":"","slot":0,"sfd":500}]})");
        QCOMPARE(settings.getRole(static_cast<const DataNode *>(node)), LSB::Client);
        delete node;
    }

    void masterWinsOverDistributor()
    {
        Site site;
        Anchor *both = site.anchor("X", "0000000000AA");
        TDOASettings settings = settingsFor(2, R"({"masters":[{"anchor_uid":"X","slot":1,"sfd":250}],
            "distributors":[{"anchor_uid":"X","slot":2,"master_uid":null}]})");
        settings.anchorsFromDevices(site.anchors());
        // Applying the lists gives role 2 although X is also listed as a distributor, so the
        // outcome does not depend on the cross link being repaired first.
        QCOMPARE(both->getSyncConfig().value("role").toInt(), 2);

        QCOMPARE(settings.fixCrossLinks(site.anchors()),
                 QStringList{"Anchor (name: Name-X) is used as master and destributor"});
        // The repair keeps the master entry and drops the distributor entry, in line with the role
        // chosen above.
        QVERIFY(settings.getDistributorsVariant().isEmpty());
        QCOMPARE(settings.getMastersVariant().size(), 1);
    }

    void fixCrossLinks_data()
    {
        QTest::addColumn<QByteArray>("lists");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("masters");
        QTest::addColumn<int>("distributors");
        // Three entries for A give two messages, one for each entry removed, and leave one.
        QTest::newRow("master listed twice")
                << QByteArray(R"({"masters":[{"anchor_uid":"A","sfd":1},{"anchor_uid":"A","sfd":2},{"anchor_uid":"A"}]})")
                << QStringList{"Anchor (name: Name-A) is reused as the master",
                               "Anchor (name: Name-A) is reused as the master"}
                << 1 << 0;
        QTest::newRow("distributor listed twice")
                << QByteArray(R"({"distributors":[{"anchor_uid":"B"},{"anchor_uid":"B"}]})")
                << QStringList{"Anchor (name: Name-B) is reused as the destributor"} << 0 << 1;
        // Duplicates are looked for by way of live anchors. An entry whose anchor is missing or
        // deleted is neither reported nor removed, so both copies remain.
        QTest::newRow("duplicate of a missing anchor is left as it is")
                << QByteArray(R"({"masters":[{"anchor_uid":"gone"},{"anchor_uid":"gone"}]})") << QStringList{} << 2 << 0;
        QTest::newRow("duplicate of a deleted anchor is left as it is")
                << QByteArray(R"({"masters":[{"anchor_uid":"Z"},{"anchor_uid":"Z"}]})") << QStringList{} << 2 << 0;
    }

    void fixCrossLinks()
    {
        QFETCH(QByteArray, lists);
        Site site;
        site.anchor("A");
        site.anchor("B");
        site.anchor("Z")->setDeleteFlag(true);
        TDOASettings settings = settingsFor(2, lists.constData());
        // QTEST compares with the named column of the current row, so these columns need no fetch.
        QTEST(settings.fixCrossLinks(site.anchors()), "messages");
        QTEST(settings.value("masters").toList().size(), "masters");
        QTEST(settings.value("distributors").toList().size(), "distributors");
    }

    void checksReportMissingAndUnassociatedAnchors_data()
    {
        QTest::addColumn<QByteArray>("lists");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("all present") << QByteArray(R"({"masters":[{"anchor_uid":"A"}]})") << QStringList{};
        // Missing anchors are summed up in one message per list, with separate wording for exactly
        // one.
        QTest::newRow("three missing masters")
                << QByteArray(R"({"masters":[{"anchor_uid":"x"},{"anchor_uid":"y"},{"anchor_uid":"z"}]})")
                << QStringList{"3 anchors from the list of masters not found"};
        QTest::newRow("one missing master") << QByteArray(R"({"masters":[{"anchor_uid":"A"},{"anchor_uid":"x"}]})")
                                            << QStringList{"One anchor from the list of masters was not found"};
        QTest::newRow("distributor without node")
                << QByteArray(R"({"distributors":[{"anchor_uid":"B"}]})")
                << QStringList{"The anchor ('Name-B') from the list of distributors does not have association"};
        // The checks count a deleted anchor as present, unlike fixCrossLinks() and the lookups. Z
        // has a node, so nothing is reported about its association either.
        QTest::newRow("deleted anchors take part") << QByteArray(R"({"masters":[{"anchor_uid":"Z"}]})") << QStringList{};
    }

    void checksReportMissingAndUnassociatedAnchors()
    {
        QFETCH(QByteArray, lists);
        Site site;
        site.anchor("A", "0000000000AA");
        site.anchor("B");
        site.anchor("Z", "0000000000FF")->setDeleteFlag(true);
        const TDOASettings settings = settingsFor(2, lists.constData());
        QTEST(settings.checkMasters(site.anchors()) + settings.checkDistributors(site.anchors()), "messages");
    }

    void lookupsSkipDeletedAnchors()
    {
        Site site;
        Anchor *deleted = site.anchor("A", "0000000000AA");
        deleted->setSyncConfig(config({{"role", 2}}));
        deleted->setDeleteFlag(true);
        // Shares its uid with the deleted anchor and comes later in the list, so the search has to
        // pass over the first match.
        Anchor *live = site.anchor("A", "0000000000BB");
        const TDOASettings settings = settingsFor(1);
        QCOMPARE(settings.findAnchorByUID(site.anchors(), "A"), live);
        // The deleted anchor's own role 2 must not show up. By the empty list the live anchor is a
        // client, and the deleted one is missing from that result too.
        QVERIFY(settings.findAnchorsByRole(site.anchors(), LSB::Master).isEmpty());
        QCOMPARE(settings.findAnchorsByRole(site.anchors(), LSB::Client), QList<Anchor *>{live});
        QCOMPARE(settings.findAnchorsByMac(site.anchors(), {"0000000000AA", "0000000000BB"}), QList<Anchor *>{live});
    }
};

MORVANDE_TEST_MAIN(TestTDOADeviceLists)
#include "tst_tdoadevicelists.moc"
