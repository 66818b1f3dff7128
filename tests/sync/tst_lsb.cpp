/*
 * Checks the LSB functions on small documents built from JSON text. anchorEntry describes one
 * anchor and its node, project joins such entries, and serverProject turns the text into a
 * document marked as loaded from the server. calcLsbState is given its document, but findNewSlot
 * and isStarted read the current one from DocumentsManager, so their tests set it first and clear
 * it before the local document is destroyed.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "sync/lsb.h"

#include <QApplication>
#include <QtTest>

namespace {
// A server project of the anchors the JSON text lists, its settings at the given version.
std::unique_ptr<Document> serverProject(const QString &json, int lsbVersion)
{
    auto document = DocumentBuilder::build(json);
    // fileProjectOrNoDocumentIsNotAvailable builds a running master without this call and gets
    // NotAvailable.
    document->setLoadFromServer();
    document->getTDOAModel()->setLSBVersion(lsbVersion);
    return document;
}

// An anchor entry with its own node; role, rate and slot as configured, and what its node
// reports ("sf" following addr, "sync_slot") when given.
QString anchorEntry(const QString &name, int id, int role, int sfd, int slot, const QString &reportedAddr,
                    int reportedSfd, int reportedSlot = -1)
{
    // The id becomes the last two hex digits: 0x12 gives 00AA000000000012. The last four digits,
    // 0012, are the address the nodes report, so a node reporting its own is running as master and
    // one reporting another's follows that anchor.
    const QString mac = QStringLiteral("00AA0000000000%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
    QJsonObject params;
    // An empty address leaves "sf" out, as for a node that has reported nothing. A rate of 0 with
    // an address is a different case: reported, but idle.
    if (!reportedAddr.isEmpty())
        params.insert("sf", QJsonObject{{"sfd", reportedSfd}, {"addr", reportedAddr}});
    // 0 is a valid slot, so absence is marked by -1.
    if (reportedSlot >= 0)
        params.insert("sync_slot", QJsonObject{{"slot", reportedSlot}});
    const QJsonObject node{{"mac", mac}, {"id", id}, {"params", params}};
    // The anchor is tied to its node by carrying the same mac.
    const QJsonObject anchor{{"name", name}, {"area", "Hall"}, {"mac", mac},
                             {"sync_cfg", QJsonObject{{"role", role}, {"sfd", sfd}, {"slot", slot}}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"node", node}, {"anchor", anchor}}).toJson(QJsonDocument::Compact));
}

// Joins anchorEntry texts into a builder text.
QString project(const QStringList &entries, const QJsonArray &extraAnchors = {})
{
    QJsonArray nodes;
    QJsonArray anchors;
    for (const QString &entry : entries) {
        // Each entry is parsed back and split, as the builder wants nodes and anchors in two
        // separate lists.
        const QJsonObject object = QJsonDocument::fromJson(entry.toUtf8()).object();
        nodes.append(object.value("node"));
        anchors.append(object.value("anchor"));
    }
    // These come without a node, for anchors that have no association.
    for (const QJsonValue &anchor : extraAnchors)
        anchors.append(anchor);
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"nodes", nodes}, {"anchors", anchors}}).toJson());
}
}

class TestLsb : public QObject
{
    Q_OBJECT
private slots:
    // Also runs after a failed check, when the test returned before clearing the current document
    // itself.
    void cleanup() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }

    void displayTexts()
    {
        QCOMPARE(LSB::getDisplayRole(LSB::Master), QStringLiteral("Master"));
        // A role outside the enum shows as its number in the long form, while the short form gives
        // an empty text.
        QCOMPARE(LSB::getDisplayRole(LSB::eRole(5)), QStringLiteral("5"));
        QCOMPARE(LSB::getShortDisplayRole(LSB::Distributor), QStringLiteral("D"));
        QCOMPARE(LSB::getShortDisplayRole(LSB::eRole(-1)), QString());
        // The value is a period in milliseconds: 1000 / 250 gives 4 Hz. 300 would be 3.33 Hz and
        // has no text.
        QCOMPARE(LSB::getDisplaySFD(250), QStringLiteral("4 Hz"));
        QCOMPARE(LSB::getDisplaySFD(1000), QStringLiteral("1 Hz"));
        QCOMPARE(LSB::getDisplaySFD(300), QString());
    }

    void stateOfTheService_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("lsbVersion");
        QTest::addColumn<int>("state");
        // running counts the nodes acting as master, whatever their configured role; missing
        // counts the configured masters that are not.
        QTest::addColumn<int>("running");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("message");
        // Role 2 is master. It reports its own address, 0012, at the configured 250, so nothing
        // differs.
        const QString master = anchorEntry("M1", 0x12, 2, 250, 3, "0012", 250);
        QTest::newRow("nothing configured") << project({anchorEntry("C1", 0x13, 0, 0, 255, QString(), 0)}) << 2
                                            << int(LSB::NotAvailable) << 0 << 0 << QString();
        QTest::newRow("master runs at its rate") << project({master}) << 2 << int(LSB::On) << 1 << 0 << QString();
        // M2 is 0x14 but reports 0012, the address of M1: it follows M1, so it counts as missing
        // and the state is Partial.
        QTest::newRow("one runs, one follows another")
            << project({master, anchorEntry("M2", 0x14, 2, 250, 4, "0012", 250)}) << 2 << int(LSB::Partial) << 1 << 1
            << QString();
        QTest::newRow("master not running") << project({anchorEntry("M1", 0x12, 2, 250, 3, QString(), 0)}) << 2
                                            << int(LSB::Off) << 0 << 1 << QString();
        // Without a node the master cannot run at all: this is an Error with a message, not merely
        // Off, and it still counts as missing.
        QTest::newRow("master without a node")
            << project({}, QJsonArray{QJsonObject{{"name", "Lonely"}, {"area", "Hall"},
                                                  {"sync_cfg", QJsonObject{{"role", 2}}}}})
            << 2 << int(LSB::Error) << 0 << 1 << "\nAnchor (name: Lonely) configured as master but has no association";
        // Role 1 is distributor, yet 0015 is its own address, so it counts as running and is
        // reported as an Error.
        QTest::newRow("distributor running as master")
            << project({anchorEntry("D1", 0x15, 1, 250, 3, "0015", 250)}) << 2 << int(LSB::Error) << 1 << 0
            << "\nSynchronization master role (MAC: 00AA000000000015) does not match configuration";
        // Reported 500 reads as 2 Hz, configured 250 as 4 Hz.
        QTest::newRow("rate differs")
            << project({anchorEntry("M1", 0x12, 2, 250, 3, "0012", 500)}) << 2 << int(LSB::Error) << 1 << 0
            << "\nSynchronization master (MAC: 00AA000000000012) has a difference between the actual SFD value "
               "(2 Hz) and the configuration value (4 Hz)";
        // Slots are compared only when the node reports one; the rows above leave it out and get
        // no such message.
        QTest::newRow("slot differs")
            << project({anchorEntry("M1", 0x12, 2, 250, 3, "0012", 250, 7)}) << 2 << int(LSB::Error) << 1 << 0
            << "\nSynchronization master (MAC: 00AA000000000012) has a difference between the actual slot number "
               "(7) and the configuration value (3)";
        // The same entry as in the row above, now without a word about slot 7 against 3. The
        // configured 250 is not used either: the project text sets no rate in its settings, so the
        // expected value shows as empty brackets.
        QTest::newRow("version 1 compares no slot, rate from the settings")
            << project({anchorEntry("M1", 0x12, 2, 250, 3, "0012", 250, 7)}) << 1 << int(LSB::Error) << 1 << 0
            << "\nSynchronization master (MAC: 00AA000000000012) has a difference between the actual SFD value "
               "(4 Hz) and the configuration value ()";
    }

    void stateOfTheService()
    {
        QFETCH(QString, json);
        QFETCH(int, lsbVersion);
        QFETCH(int, state);
        QFETCH(int, running);
        QFETCH(int, missing);
        QFETCH(QString, message);
        auto document = serverProject(json, lsbVersion);
        QString text;
        // Starts at -1, so a count that was never written cannot pass for 0.
        int runningCount = -1;
        int missingCount = -1;
        QCOMPARE(int(LSB::calcLsbState(document.get(), text, &runningCount, &missingCount)), state);
        QCOMPARE(runningCount, running);
        QCOMPARE(missingCount, missing);
        QCOMPARE(text, message);
    }

    void fileProjectOrNoDocumentIsNotAvailable()
    {
        auto document = DocumentBuilder::build(project({anchorEntry("M1", 0x12, 2, 250, 3, "0012", 250)}));
        // Must come through both calls unchanged: NotAvailable adds no message.
        QString text = QStringLiteral("kept");
        int running = -1;
        int missing = -1;
        QCOMPARE(LSB::calcLsbState(document.get(), text, &running, &missing), LSB::NotAvailable);
        QCOMPARE(running, 0);
        QCOMPARE(missing, 0);
        // The missing count is left out here, so a null pointer has to be accepted for it.
        QCOMPARE(LSB::calcLsbState(nullptr, text, &running, nullptr), LSB::NotAvailable);
        QCOMPARE(text, QStringLiteral("kept"));
    }

    void findNewSlot_data()
    {
        QTest::addColumn<QList<int>>("taken");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        // Valid slots are 0 to 254. A valid one is returned as it is, without looking at the
        // others; 255 and -1 both ask for the lowest free slot.
        QTest::newRow("a valid slot stays, even when taken") << QList<int>{7} << 7 << 7;
        QTest::newRow("none taken") << QList<int>{} << 255 << 0;
        QTest::newRow("0, 1 and 3 taken") << QList<int>{0, 1, 3} << 255 << 2;
        QTest::newRow("negative searches too") << QList<int>{0, 1, 3} << -1 << 2;
        // All 255 valid slots, 0 to 254. With none free the search falls back to 0.
        QList<int> all;
        for (int slot = 0; slot < 255; ++slot)
            all.append(slot);
        QTest::newRow("all taken") << all << 255 << 0;
    }

    void findNewSlot()
    {
        QFETCH(QList<int>, taken);
        QFETCH(int, asked);
        QFETCH(int, expected);
        QJsonArray anchors;
        for (int slot : taken)
            anchors.append(QJsonObject{{"name", QString("A%1").arg(slot)}, {"area", "Hall"},
                                       {"sync_cfg", QJsonObject{{"role", 1}, {"slot", slot}}}});
        // A deleted anchor's slot is free again.
        anchors.append(QJsonObject{{"name", "Gone"}, {"area", "Hall"}, {"deleted", true},
                                   {"sync_cfg", QJsonObject{{"slot", 2}}}});
        // If the deleted anchor still held slot 2, the rows with 0, 1 and 3 taken would give 4
        // instead of 2.
        auto document = DocumentBuilder::build(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson()));
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        QCOMPARE(LSB::findNewSlot(asked), expected);
        // The manager must not keep pointing to the document, which is destroyed when this
        // function ends.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }

    void isStartedIgnoresIdleAndDeletedAnchors()
    {
        // With no current document the answer is simply no.
        QVERIFY(!LSB::isStarted());
        // The node names itself as master but reports a rate of 0, which counts as idle.
        auto document = serverProject(project({anchorEntry("M1", 0x12, 2, 250, 3, "0012", 0)}), 2);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        QVERIFY(!LSB::isStarted());
        DocumentsManager::Instance()->setCurrentDocument(nullptr);

        auto running = serverProject(project({anchorEntry("M1", 0x12, 2, 250, 3, "0012", 250)}), 2);
        DocumentsManager::Instance()->setCurrentDocument(running.get());
        QVERIFY(LSB::isStarted());
        // The node still reports 250; the delete flag alone takes the anchor out of the count.
        DocumentBuilder::anchor(running.get(), "M1")->setDeleteFlag(true);
        QVERIFY(!LSB::isStarted());
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
};

MORVANDE_TEST_MAIN(TestLsb)
#include "tst_lsb.moc"
