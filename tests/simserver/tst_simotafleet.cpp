/*
 * Sends firmware messages to a simulated node and checks what the application's document learns
 * from its answers. One SimFixture serves the whole run; an OtaAutoFixture on top of it builds the
 * node and the firmware record anew for each data row, and cleanup() tears that down again.
 * Messages go straight into the node simulation through post(), while answers are read as
 * NodesModel reports or from the node's parameters. They arrive with a delay, so the tests poll
 * for them.
 */
#include "document/datanode.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "ota/firmwarefile.h"
#include "simserver/firmwarebuilder.h"
#include "simserver/simnodes.h"
#include "simserver/simotafleet.h"
#include "support/otaautofixture.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Twelve digits, which the text frame below splits into halves around "FFFE": 001122 and 330001
// become 001122FFFE330001.
const QString kMac = QStringLiteral("001122330001");

// A value that does not convert to a JSON object gives an empty one, so polling code can read
// fields before the node has reported anything.
QJsonObject objectOf(const QVariant &value)
{
    return NodeParameters::jsonValue(value).toObject();
}

// The record of a firmware file with these bytes, as the firmware window reads it.
QVariantMap recordOf(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnvironment::makeTempDir("fleet") + QLatin1Char('/') + name;
    // An empty record stands for a file that could not be written or loaded, so callers check for
    // it before using the fields.
    if (!FirmwareBuilder::write(path, bytes))
        return {};
    FirmwareFile file;
    return file.loadFile(path) ? file.record() : QVariantMap();
}

// The value written to "ota_fw": the image is named by the git, crc and size of its record, so the
// node's answer can be compared with the same record.
QJsonObject target(const QVariantMap &record, const QString &addr)
{
    return QJsonObject{{"git", record.value("GIT").toString()},
                       {"crc", record.value("CRC").toString()},
                       {"size", record.value("Size").toInt()},
                       {"addr", addr}};
}

} // namespace

// The simulated nodes' side of a firmware update, as the application sees it on the stream.
class TestSimOtaFleet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void writesComeBeforeTheAnswers_data();
    void writesComeBeforeTheAnswers();
    void appliedImageReportsItsVersion_data();
    void appliedImageReportsItsVersion();

private:
    // Looked up at each call, so no node pointer is kept across the fixture's tearDown() and the
    // next build().
    DataNode *node() const { return m_fixture->node(kMac); }
    // Skips the HTTP layer. The argument is a JSON value because a message is either an object
    // with a parameter list or a text frame.
    void post(const QJsonValue &message) { m_sim.server().nodes()->handleQueueMessage(m_sim.project(), message); }

    // Declared before m_fixture, which is built on it, so it is destroyed after it.
    SimFixture m_sim;
    std::unique_ptr<OtaAutoFixture> m_fixture;
};

void TestSimOtaFleet::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_fixture = std::make_unique<OtaAutoFixture>(m_sim);
}

// Qt Test calls this after each data row, also after a failed one, so the next build() starts from
// a torn-down fixture.
void TestSimOtaFleet::cleanup()
{
    m_fixture->tearDown();
}

void TestSimOtaFleet::writesComeBeforeTheAnswers_data()
{
    QTest::addColumn<QJsonObject>("before"); // the node's status before the message

    QTest::newRow("a node with no status yet") << QJsonObject();
    // Starts with the progress of a different image, 2 of 9. If the node answered before it took
    // the new target, this old crc and git would come back and fail the comparison.
    QTest::newRow("a node loading another image")
        << QJsonObject{{"ota_s", QJsonObject{{"crc", "0BADF00D"}, {"git", "00C0FFEE"}, {"p_r", 2}, {"p_t", 9}}}};
}

// Writes a target and asks for the status in one message, then looks at the first "ota_s" report
// the document gets.
void TestSimOtaFleet::writesComeBeforeTheAnswers()
{
    QFETCH(QJsonObject, before);
    const QVariantMap record = OtaAutoFixture::moduleRecord("answers");
    QVERIFY(m_fixture->build({QJsonObject{{"mac", kMac}, {"id", 1}, {"params", before}}}, true, record));
    // Attached after build(), so reports from the setup do not count, and before the message is
    // posted, so the first answer is not missed.
    QSignalSpy reports(m_fixture->document()->getNodesModel(), &NodesModel::ParameterReceived);

    // The automatic update's state command: a target, and the status asked in the same message.
    post(QJsonObject{{"mac", kMac}, {"plist", QJsonObject{{"ota_fw", target(record, "FFFF")}, {"ota_s", QJsonValue()}}}});

    QTRY_VERIFY(!reports.isEmpty());
    QJsonObject firstStatus;
    // The lambda runs anew at each poll and stops at the earliest "ota_s" report. A later one with
    // more progress therefore cannot take its place.
    QTRY_VERIFY([&] {
        for (const QList<QVariant> &report : qAsConst(reports)) {
            if (report.at(1).toString() == QLatin1String("ota_s")) {
                firstStatus = report.at(2).value<QJsonValue>().toObject();
                return true;
            }
        }
        return false;
    }());
    // The status the node answers is the one of the image it was just told about.
    QCOMPARE(firstStatus, (QJsonObject{{"crc", record.value("CRC").toString()},
                                       {"git", record.value("GIT").toString()},
                                       {"p_r", 0},
                                       {"p_t", 4}}));
}

void TestSimOtaFleet::appliedImageReportsItsVersion_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("host");
    QTest::addColumn<QString>("version");

    FirmwareBlockImage module;
    module.body = FirmwareBuilder::body(600);
    // High byte 7 and low byte 1 match the "ver" 7 and "rev" 1 the test gives the node, as do the
    // arguments of the tagged image.
    module.hardware = 0x0701;
    module.git = 0x00A1B2C3;
    module.version = "5.8.0";
    QTest::newRow("image with an information block") << FirmwareBuilder::blockImage(module) << false << "5.8.0";
    QTest::newRow("tagged image") << FirmwareBuilder::taggedImage(7, 1, 0x00D4E5F6, "6.0.1") << false << "6.0.1";
    // Shares the body with the module image and differs in chip id, hardware, git and version.
    FirmwareBlockImage host = module;
    host.chipId = 1;
    host.hardware = 0x00A3;
    host.git = 0x00ABCDEF;
    host.version = "3.1";
    QTest::newRow("host image") << FirmwareBuilder::blockImage(host) << true << "3.1";
}

void TestSimOtaFleet::appliedImageReportsItsVersion()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, host);
    QFETCH(QString, version);
    const QVariantMap record = recordOf("image.bin", image);
    QVERIFY(!record.isEmpty());
    // 5.7.2 is none of the expected versions, so a node that kept its old version cannot pass.
    const QJsonObject running{{"fw_str", "5.7.2"}, {"hw_info", QJsonObject{{"ver", 7}, {"rev", 1}}}};
    QVERIFY(m_fixture->build({QJsonObject{{"mac", kMac}, {"id", 1}, {"params", running}}}, true, record));
    // Before the transfer, the simulation is told by git that this image is a host image; the
    // other rows leave this unset.
    if (host)
        m_sim.server().otaFleet()->setHostImage(record.value("GIT").toString());

    // Filled from the gateway (the fixture's page service answers the page requests), then applied.
    post(QJsonObject{{"mac", kMac}, {"plist", QJsonObject{{"ota_fw", target(record, "0000")}}}});
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            const QJsonObject status = objectOf(node()->getParameters()->value("ota_s"));
            // The test for a total above 0 is needed because two missing fields would compare as
            // equal, and the wait would end before the transfer began.
            return status.value("p_t").toInt() > 0 && status.value("p_r") == status.value("p_t");
        }(),
        15000);
    // Reads as 080E, sequence 01, length 0002, command 0011, then the MAC. The length covers the
    // command's two bytes, as there is no payload.
    post(QStringLiteral("080E0100020011") + kMac.left(6) + QStringLiteral("FFFE") + kMac.right(6));

    // A host image adds an entry to "host_fw" and leaves the node's own version at 5.7.2. Any
    // other image replaces that version and puts its git into "hw_info".
    if (host) {
        QTRY_VERIFY(!NodeParameters::jsonValue(node()->getParameters()->value("host_fw")).toArray().isEmpty());
        const QJsonObject entry =
            NodeParameters::jsonValue(node()->getParameters()->value("host_fw")).toArray().last().toObject();
        QCOMPARE(entry.value("git").toString(), record.value("GIT").toString());
        QCOMPARE(entry.value("fw_str").toString(), version);
        QCOMPARE(node()->getParameters()->swVersion(), QString("5.7.2"));
    } else {
        QTRY_COMPARE(node()->getParameters()->swVersion(), version);
        QCOMPARE(objectOf(node()->getParameters()->value("hw_info")).value("fw").toString(),
                 record.value("GIT").toString());
    }
    // After the image is applied the target goes back to a git of zeros, which is the last step of
    // the update and may arrive later than the version.
    QTRY_COMPARE(objectOf(node()->getParameters()->value("ota_fw")).value("git").toString(), QString("00000000"));
}

MORVANDE_TEST_MAIN(TestSimOtaFleet)
#include "tst_simotafleet.moc"
