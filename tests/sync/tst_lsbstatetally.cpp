/*
 * Checks that LsbStateTally, updated one anchor at a time, gives the same figures as a full count
 * by LSB::calcLsbState. The main test makes 400 pseudo-random edits to a small server project and
 * compares both sides after each, as one string built from state, counters and message. The other
 * tests cover an anchor the tally was not reset with, settings that differ from those of the
 * reset, and a document that was not marked as loaded from a server. Each test calls reset before
 * its first update.
 */
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"
#include "sync/lsb.h"
#include "sync/lsbstatetally.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

namespace {

// Six anchors with nodes 0x21..0x26 and one without a node, all masters to begin with.
std::unique_ptr<Document> project()
{
    QString anchors;
    QString nodes;
    for (int i = 1; i <= 6; ++i) {
        const QString mac = QStringLiteral("00AA0000000000%1").arg(0x20 + i, 2, 16, QLatin1Char('0')).toUpper();
        // The placeholder %1 stands in both name and slot, so one arg(i) fills the two: anchor 3
        // is A3 in slot 3. The same MAC goes into the node entry below.
        anchors += QStringLiteral(R"({"name": "A%1", "mac": "%2", "sync_cfg": {"role": 2, "slot": %1, "sfd": 500}},)")
                       .arg(i)
                       .arg(mac);
        nodes += QStringLiteral(R"({"mac": "%1", "id": %2},)").arg(mac).arg(0x20 + i);
    }
    anchors += QStringLiteral(R"({"name": "Bare", "sync_cfg": {"role": 2, "slot": 9, "sfd": 250}})");
    // JSON allows no comma after the last element. The anchor list needs no such cut, as Bare is
    // appended without one.
    nodes.chop(1);
    auto document = DocumentBuilder::build(QStringLiteral(R"({"anchors": [%1], "nodes": [%2]})").arg(anchors, nodes));
    // Without this mark the tally stays at NotAvailable, as fileProjectIsNotAvailable shows, and
    // the edits would have no counts to change.
    document->setLoadFromServer();
    return document;
}

struct Figures
{
    LSB::eLsbState state;
    int running;
    int missing;
    QString message;
};

Figures fromTally(const LsbStateTally &tally)
{
    return {tally.state(), tally.running(), tally.missing(), tally.message()};
}

Figures recomputed(Document *document, const TDOASettings &settings)
{
    Figures figures;
    figures.state = LSB::calcLsbState(document, settings, figures.message, &figures.running, &figures.missing);
    return figures;
}

QString describe(const Figures &figures)
{
    // The message is filled in last, since a %1 inside its text would be replaced by a later arg.
    return QStringLiteral("state %1, running %2, missing %3, message %4")
        .arg(figures.state)
        .arg(figures.running)
        .arg(figures.missing)
        .arg(figures.message);
}

} // namespace

class TestLsbStateTally : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerDocumentMetaTypes(); }
    void followsEveryChangeAsAFullCount_data();
    void followsEveryChangeAsAFullCount();
    void newAnchorsAndOtherRatesAskForAReset();
    void fileProjectIsNotAvailable();
};

void TestLsbStateTally::followsEveryChangeAsAFullCount_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("rates per master") << 2;
    QTest::newRow("project-wide rate") << 1;
}

void TestLsbStateTally::followsEveryChangeAsAFullCount()
{
    QFETCH(int, version);
    auto document = project();
    TDOASettings settings;
    settings.insert("lsb_version", version);
    settings.setSFD(500);
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();

    LsbStateTally tally;
    tally.reset(document.get(), settings);
    QCOMPARE(describe(fromTally(tally)), describe(recomputed(document.get(), settings)));

    // Reports and edits of one anchor at a time, as the window hears of them: each leaves
    // the tally where a full count over every anchor stands.
    QRandomGenerator random(54);
    const QStringList addresses{"0021", "0022", "0023", "0024", "0025", "0026", "0000", ""};
    const QList<int> rates{0, 250, 500, 1000};
    // The seed is fixed, so a failing step number comes back with the same edits in the next run.
    for (int step = 0; step < 400; ++step) {
        // The list was taken before the loop, so an anchor flagged as deleted can be drawn again
        // and have its flag cleared.
        Anchor *anchor = anchors.at(int(random.bounded(anchors.size())));
        DataNode *node = anchor->getChildNode();
        switch (random.bounded(4)) {
        case 0:
            // Bare has no node, so drawing it here changes nothing, and update must still accept
            // it.
            if (node)
                node->getParameters()->insert(
                    "sf", QVariantHash{{"addr", addresses.at(int(random.bounded(addresses.size())))},
                                       {"sfd", rates.at(int(random.bounded(rates.size())))}});
            break;
        case 1:
            if (node)
                node->getParameters()->insert(
                    "sync_slot", QVariantHash{{"addr", node->getHexNodeID()}, {"slot", int(random.bounded(12))}});
            break;
        case 2: {
            // Starting from the present config keeps keys other than these three. Slots run from 0
            // to 11 for seven anchors, so two anchors may end up in the same slot.
            QHash<QString, QVariant> config = anchor->getSyncConfig();
            config.insert("role", int(random.bounded(3)));
            config.insert("slot", int(random.bounded(12)));
            config.insert("sfd", rates.at(int(random.bounded(rates.size()))));
            anchor->setSyncConfig(config);
            break;
        }
        default:
            // Draws 0 to 3 and flags on 0, so about one draw in four deletes and the rest bring
            // the anchor back.
            anchor->setDeleteFlag(random.bounded(4) == 0);
            break;
        }
        QVERIFY(tally.update(anchor));
        const QString expected = describe(recomputed(document.get(), settings));
        QVERIFY2(describe(fromTally(tally)) == expected,
                 qPrintable(QStringLiteral("step %1: %2 instead of %3").arg(step).arg(describe(fromTally(tally)), expected)));
    }
}

void TestLsbStateTally::newAnchorsAndOtherRatesAskForAReset()
{
    auto document = project();
    TDOASettings settings;
    settings.insert("lsb_version", 1);
    settings.setSFD(500);
    LsbStateTally tally;
    tally.reset(document.get(), settings);
    const int revision = tally.messageRevision();

    Anchor stranger;
    QVERIFY(!tally.update(&stranger));
    QVERIFY(tally.evaluatesAlike(settings));
    TDOASettings faster = settings;
    faster.setSFD(250);
    QVERIFY(!tally.evaluatesAlike(faster));
    TDOASettings perMaster;
    perMaster.insert("lsb_version", 2);
    QVERIFY(!tally.evaluatesAlike(perMaster));

    // An update that changes no line keeps the revision.
    Anchor *first = document->getNodesModel()->getAnchors().first();
    QVERIFY(tally.update(first));
    QCOMPARE(tally.messageRevision(), revision);
    // 0021 is the id of A1's node. The reported rate of 250 differs from the project rate of 500,
    // which has to change the message.
    first->getChildNode()->getParameters()->insert("sf", QVariantHash{{"addr", "0021"}, {"sfd", 250}});
    QVERIFY(tally.update(first));
    QVERIFY(tally.messageRevision() != revision);
}

void TestLsbStateTally::fileProjectIsNotAvailable()
{
    auto document = DocumentBuilder::build(
        R"({"anchors": [{"name": "M", "sync_cfg": {"role": 2, "slot": 1, "sfd": 500}}]})");
    TDOASettings settings;
    settings.insert("lsb_version", 2);
    LsbStateTally tally;
    tally.reset(document.get(), settings);
    QCOMPARE(tally.state(), LSB::NotAvailable);
    QVERIFY(tally.update(document->getNodesModel()->getAnchors().first()));
    QCOMPARE(tally.running() + tally.missing(), 0);
    QVERIFY(tally.message().isEmpty());
    // A null document is accepted and also ends in NotAvailable.
    tally.reset(nullptr, settings);
    QCOMPARE(tally.state(), LSB::NotAvailable);
}

MORVANDE_TEST_MAIN(TestLsbStateTally)
#include "tst_lsbstatetally.moc"
