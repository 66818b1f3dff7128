/*
 * Checks how OTAPageService answers requests for firmware pages, both as returned text and as
 * posts reaching a simulated server. initTestCase starts the server, makes one document current
 * and loads a 1000-byte image into m_record, which the tests hand to their services; the package
 * test builds its own record. Each data row pairs a notification with the expected hex digits and
 * log line: a null page means nothing may be posted, an empty one an answer without image bytes.
 * The server's request log is shared, so init clears it before each test or data row.
 */
#include "common/log.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "ota/firmwarefile.h"
#include "ota/otapageservice.h"
#include "simserver/firmwarebuilder.h"
#include "simserver/simnodes.h"
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {

const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
const QString kMac = QStringLiteral("0011223344AA");

// An image of exactly 1,000 bytes.
QByteArray thousandBytes()
{
    // The builder adds 72 bytes to this body, 928 + 72 = 1000. initTestCase checks the sum, since
    // the expected pages are worked out from it.
    FirmwareBlockImage image;
    image.body = FirmwareBuilder::body(928);
    image.git = 0x00ABCDEF;
    image.hardware = 0x0701;
    image.version = "1.0";
    return FirmwareBuilder::blockImage(image);
}

QJsonObject request(const QJsonValue &plist, const QString &type = QStringLiteral("ota_page_req"))
{
    QJsonObject data{{"type", type}, {"mac", kMac}};
    // An Undefined plist leaves the key out altogether, which the "no plist" row needs.
    if (!plist.isUndefined())
        data.insert("plist", plist);
    return QJsonObject{{"jsonrpc", "2.0"},
                       {"method", "notify"},
                       {"params", QJsonObject{{"subscription", "ota"}, {"data", data}}}};
}

QJsonObject plist(const QJsonValue &size, const QJsonValue &page, const QString &git, const QString &crc)
{
    return QJsonObject{{"page_sz", size}, {"page_n", page}, {"git", git}, {"crc", crc}};
}

QString hex(const QByteArray &bytes)
{
    // Answers carry upper-case digits, so expected bytes are written the same way, two digits to a
    // byte.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString messageOf(const SimRequest &post)
{
    return QJsonDocument::fromJson(post.body).object().value("message").toString();
}

} // namespace

class TestOtaPageService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void answersPageRequests_data();
    void answersPageRequests();
    void lastPageGoesToTheNodeAsCommand16();
    void packageServedPerComponent();

private:
    SimFixture m_sim;
    std::unique_ptr<Document> m_document;
    QByteArray m_image;
    // The loaded file's record; a request has to repeat its GIT and CRC exactly to be served.
    QVariantMap m_record;
};

void TestOtaPageService::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
    m_document = DocumentBuilder::build();
    m_sim.bindDocument(m_document.get());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    Log::setDebug(true);

    m_image = thousandBytes();
    QCOMPARE(m_image.size(), 1000);
    const QString path = TestEnvironment::makeTempDir("pages") + "/image.bin";
    QVERIFY(FirmwareBuilder::write(path, m_image));
    FirmwareFile file;
    QVERIFY(file.loadFile(path));
    m_record = file.record();
}

void TestOtaPageService::cleanupTestCase()
{
    Log::setDebug(false);
    // The manager was given a bare pointer, so it lets go of the document before reset() destroys
    // it.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

void TestOtaPageService::init()
{
    m_sim.server().clearRequestLog();
}

void TestOtaPageService::answersPageRequests_data()
{
    QTest::addColumn<QJsonObject>("notification");
    QTest::addColumn<QString>("page"); // the page's hex digits; null when nothing is sent
    QTest::addColumn<QString>("logged");

    const QString git = m_record.value("GIT").toString();
    const QString crc = m_record.value("CRC").toString();
    const QByteArray image = thousandBytes();
    const QString sent = QStringLiteral("Send OTA page (MAC = 0011223344AA): page = %1 (%2 bytes)");
    const QString outOfRange = QStringLiteral("OTAWindow::onReceiveOta (MAC = 0011223344AA): page out of range, page: %1 (%2 bytes)");
    const QString another = QStringLiteral("OTAWindow::onReceiveOta (MAC = 0011223344AA): Another FW, page: %1 (%2 bytes), crc: %3, git: %4");

    // Pages 0 to 2 lie wholly within the image; page 2 covers bytes 512 to 767.
    for (int page = 0; page < 3; ++page)
        QTest::addRow("page %d", page) << request(plist(256, page, git, crc)) << hex(image.mid(page * 256, 256))
                                       << sent.arg(page).arg(256);
    // Page 3 starts at byte 768 with 232 bytes left, so 24 bytes of FF, 48 digits, fill it up to
    // 256.
    QTest::newRow("last page padded") << request(plist(256, 3, git, crc))
                                      << hex(image.mid(768)) + QString(48, QLatin1Char('F')) << sent.arg(3).arg(256);
    // With size 0 page 7 starts at offset 0; the answer is the header alone, hence an empty but
    // non-null string.
    QTest::newRow("page size 0") << request(plist(0, 7, git, crc)) << QString("") << sent.arg(7).arg(0);
    // The 1000 image bytes leave 65521 - 1000 = 64521 bytes of padding.
    QTest::newRow("largest page") << request(plist(65521, 0, git, crc))
                                  << hex(image) + QString(2 * 64521, QLatin1Char('F')) << sent.arg(0).arg(65521);

    // Page 4 would begin at byte 1024, past the last one at 999.
    QTest::newRow("page after the end") << request(plist(256, 4, git, crc)) << QString() << outOfRange.arg(4).arg(256);
    QTest::newRow("page size 65522") << request(plist(65522, 0, git, crc)) << QString() << outOfRange.arg(0).arg(65522);
    // 65536 no longer fits the four hex digits the header has for the size.
    QTest::newRow("page size 65536") << request(plist(65536, 0, git, crc)) << QString() << outOfRange.arg(0).arg(65536);
    QTest::newRow("negative page") << request(plist(256, -1, git, crc)) << QString() << outOfRange.arg(-1).arg(256);
    // -256 * -1 is 256, an offset inside the image, so looking at the offset alone would not
    // refuse this one.
    QTest::newRow("negative page size") << request(plist(-256, -1, git, crc)) << QString() << outOfRange.arg(-1).arg(-256);
    // 65521 * 65535 is 4293918735, above the signed 32-bit limit of 2147483647; held in a 32-bit
    // int it would turn into -1048561.
    QTest::newRow("offset beyond 32 bits")
        << request(plist(65521, 65535, git, crc)) << QString() << outOfRange.arg(65535).arg(65521);

    // GIT is compared as text, case included.
    QTest::newRow("git in lower case") << request(plist(256, 0, git.toLower(), crc)) << QString()
                                       << another.arg(0).arg(256).arg(crc, git.toLower());
    QTest::newRow("other crc") << request(plist(256, 0, git, "00000000")) << QString()
                               << another.arg(0).arg(256).arg("00000000", git);
    // Missing members read as 0 and as empty text, and the refusal is logged with those.
    QTest::newRow("no plist") << request(QJsonValue::Undefined) << QString() << another.arg(0).arg(0).arg("", "");
    QTest::newRow("unknown type") << request(plist(256, 0, git, crc), "ota_status") << QString()
                                  << "OTAWindow::onReceiveOta: Unknown type (ota_page_req: ota_status)";
}

void TestOtaPageService::answersPageRequests()
{
    QFETCH(QJsonObject, notification);
    QFETCH(QString, page);
    QFETCH(QString, logged);
    OTAPageService service;
    service.setRecord(m_record);

    const OTAPageService::Answer answer = service.answer(notification);
    // isNull() separates the refused rows from "page size 0", whose page is empty yet expected.
    QCOMPARE(answer.outcome == OTAPageService::Outcome::Page, !page.isNull());
    if (!page.isNull()) {
        const QJsonObject asked = notification.value("params").toObject().value("data").toObject().value("plist").toObject();
        // The header is GIT, CRC, then size and page as four hex digits each; size 65521 and page
        // 0 give FFF10000.
        const QString expected = m_record.value("GIT").toString() + m_record.value("CRC").toString()
            + QString("%1%2")
                  .arg(asked.value("page_sz").toInt(), 4, 16, QLatin1Char('0'))
                  .arg(asked.value("page_n").toInt(), 4, 16, QLatin1Char('0'))
                  .toUpper()
            + page;
        QCOMPARE(answer.text, expected);
    }

    CapturedLog log(true);
    service.onReceiveOta(notification);
    const QStringList entries = page.isNull() ? log.debugEntries() : log.messages;
    QVERIFY2(entries.contains(logged), qPrintable(entries.join('\n')));

    // A page that is always sent follows, so that anything sent before it has arrived too.
    service.onReceiveOta(request(plist(256, 1, m_record.value("GIT").toString(), m_record.value("CRC").toString())));
    // One post means only the closing page arrived; two mean the row's own page was sent as well.
    QTRY_COMPARE(m_sim.server().requests("POST", kQueue).size(), page.isNull() ? 1 : 2);
}

void TestOtaPageService::lastPageGoesToTheNodeAsCommand16()
{
    OTAPageService service;
    service.setRecord(m_record);
    service.onReceiveOta(request(plist(256, 3, m_record.value("GIT").toString(), m_record.value("CRC").toString())));
    QTRY_COMPARE(m_sim.server().requests("POST", kQueue).size(), 1);
    const QString message = messageOf(m_sim.server().requests("POST", kQueue).first());
    QCOMPARE(message.left(4), QString("080E"));
    // 0100 is the size 256 and 0003 the page; the node's 12-digit MAC ends the frame, widened to
    // 16 digits by FFFE in its middle.
    QCOMPARE(message.mid(6),
             "010E0010" + m_record.value("GIT").toString() + m_record.value("CRC").toString() + "01000003"
                 + hex(m_image.mid(768)) + QString(48, QLatin1Char('F')) + "001122FFFE3344AA");
}

void TestOtaPageService::packageServedPerComponent()
{
    auto component = [](int sn, const QString &git, const QByteArray &content) {
        return QVariantMap{{"SN", sn}, {"GIT", git}, {"CRC", "0000CAFE"}, {"Content", content}, {"FileType", 1}};
    };
    // Components are kept in SN order; the first of two alike is served.
    const QVariantMap package{{"FileType", 0},
                              {"Components", QVariantList{component(1, "0000000A", "first"), component(2, "0000000A", "second"),
                                                          component(3, "0000000B", "third")}}};
    OTAPageService service;
    service.setRecord(package);
    // Byte 4 of "first" is "t", followed by three bytes of FF; "second" would have given "nd" and
    // two.
    QCOMPARE(service.answer(request(plist(4, 1, "0000000A", "0000CAFE"))).text, QString("0000000A0000CAFE00040001") + hex("t") + "FFFFFF");
    QCOMPARE(service.answer(request(plist(5, 0, "0000000B", "0000CAFE"))).text, QString("0000000B0000CAFE00050000") + hex("third"));
    // The package's own record has no image of its own.
    QCOMPARE(service.answer(request(plist(5, 0, "", ""))).outcome, OTAPageService::Outcome::AnotherFirmware);
    // A new record must also drop the package's components: this same request was answered above.
    service.setRecord(QVariantMap());
    QCOMPARE(service.answer(request(plist(5, 0, "0000000B", "0000CAFE"))).outcome, OTAPageService::Outcome::AnotherFirmware);
}

MORVANDE_TEST_MAIN(TestOtaPageService)
#include "tst_otapageservice.moc"
