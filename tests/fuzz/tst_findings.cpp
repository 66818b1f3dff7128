#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "support/capturedlog.h"
#include "support/fuzzentries.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

QByteArray keptInput(const QString &relative)
{
    QFile file(TestEnvironment::fixturePath(QStringLiteral("fuzz/") + relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text form a schedule's JSON carries: Base64 under version 1, plain otherwise.
QString scheduleText(const QJsonObject &schedule)
{
    const QString content = schedule.value(QStringLiteral("content")).toString();
    if (schedule.value(QStringLiteral("tdoa_version")).toInt() != 1)
        return content;
    return QString::fromUtf8(QByteArray::fromBase64(content.toLatin1()));
}

bool anyContains(const QStringList &lines, const QStringList &parts)
{
    for (const QString &line : lines) {
        bool all = true;
        for (const QString &part : parts)
            all = all && line.contains(part);
        if (all)
            return true;
    }
    return false;
}

} // namespace

// Inputs that once found a fault, kept under tests/fixtures/fuzz/<target>/ and replayed
// through the same entry points the fuzz targets drive.
class TestFindings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FuzzEntries::prepare(); }

    void everyKeptInputRuns_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        const QDir root(TestEnvironment::fixturePath(QStringLiteral("fuzz")));
        for (const QString &target : FuzzEntries::targetNames()) {
            const QStringList files = QDir(root.filePath(target)).entryList(QDir::Files, QDir::Name);
            for (const QString &file : files)
                QTest::newRow(qPrintable(target + QLatin1Char('/') + file)) << target << target + QLatin1Char('/') + file;
        }
    }

    // Under the sanitizer build this is where a fault that came back would be reported.
    void everyKeptInputRuns()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        const QByteArray input = keptInput(file);
        QVERIFY(!input.isEmpty());
        QVERIFY(FuzzEntries::run(target, input));
    }

    // The readers the newer targets reach, each given what the application or a fixture
    // writes and a broken form of it: under the sanitizer build this is where a fault in
    // one of them shows without a fuzzing run.
    void everyReaderTakesOrdinaryAndBrokenInput_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("input");
        QFile schema(QStringLiteral(":/config/rtls"));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        const QByteArray schemaText = schema.readAll();
        QFile table(TestEnvironment::fixturePath(QStringLiteral("devicetypes/cbids.json")));
        QVERIFY(table.open(QIODevice::ReadOnly));
        const QByteArray tableText = table.readAll();
        QTest::newRow("built-in schema") << "schema" << schemaText;
        QTest::newRow("schema cut short") << "schema" << schemaText.left(schemaText.size() / 2);
        QTest::newRow("device table") << "devicetable" << tableText;
        QTest::newRow("device table cut short") << "devicetable" << tableText.left(tableText.size() / 2);
        QTest::newRow("saved passwords")
            << "recentdata"
            << QByteArray("credentials\n{\"passwords\":[{\"login\":\"a@b.c\",\"site\":\"h\",\"password\":\"p\"}]}");
        QTest::newRow("saved passwords of the wrong shape")
            << "recentdata" << QByteArray("credentials\n{\"passwords\":{\"login\":[]}}");
        QTest::newRow("settings blob that is no binary JSON") << "recentdata" << QByteArray("recent\nqbjs\x01\0\0\0\xff");
        QTest::newRow("download with a broken collection")
            << "serveranswer" << QByteArray("download\n== anchors\n{\"anchors\": [{\"uid\": 7}]\n");
        QTest::newRow("answer to an insert") << "serveranswer" << QByteArray("insert anchors\n{\"uid\": []}");
        QTest::newRow("answer to a delete") << "serveranswer" << QByteArray("delete zones\n[1, 2]");
        QTest::newRow("access to a company") << "serveranswer" << QByteArray("access_company\n{\"data\": 5}");
        QTest::newRow("stream in compare mode")
            << "stream"
            << QByteArray("{\"jsonrpc\":\"2.0\",\"method\":\"notify\",\"params\":{\"subscription\":\"param_p\","
                          "\"data\":{\"mac\":\"00112233BB01\",\"plist\":{\"tdoa_schd\":[{\"dir\":\"S\",\"addr\":\"0\","
                          "\"sl\":0,\"b\":1,\"d\":[2],\"m\":3.25}]}}}}");
    }

    void everyReaderTakesOrdinaryAndBrokenInput()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, input);
        CapturedLog log;
        QVERIFY(FuzzEntries::run(target, input));
    }

    // A version-1 row whose margin in metres is beyond what a millimetre count holds, from
    // a shared file or a server's schedule list: the largest row margin is kept and written.
    void scheduleRowMarginBeyondAnInteger_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("project file") << "projectfile/schedule-row-margin-beyond-int";
        QTest::newRow("server schedule list") << "serveranswer/schedule-row-margin-beyond-int";
    }

    void scheduleRowMarginBeyondAnInteger()
    {
        QFETCH(QString, file);
        CapturedLog log;
        QList<QJsonObject> written;
        QList<int> marginsMm;
        const QByteArray input = keptInput(file);
        if (file.startsWith(QLatin1String("projectfile/"))) {
            FuzzEntries::projectFile(input, [&](Document *document) {
                for (const TDOASchedule *schedule : document->getTDOAModel()->getAllSchedules()) {
                    written << schedule->collect(IConnector::ProjectFile);
                    for (const TDOAScheduleItem *item : schedule->getItems())
                        marginsMm << item->getInt(QStringLiteral("margin"));
                }
            });
        } else {
            FuzzEntries::serverAnswer(input, [&](const QJsonObject &object) { written << object; });
        }
        QCOMPARE(written.size(), 1);
        QCOMPARE(scheduleText(written.first()).split('\n').last(), QStringLiteral("0,,,0,2,0,31.75"));
        if (!marginsMm.isEmpty())
            QCOMPARE(marginsMm, QList<int>{TDOAScheduleItem::MaxMarginMmV1});
        QVERIFY2(anyContains(log.warnings, {"TDOA connector", "margin 7515050 m"}), qPrintable(log.warnings.join('\n')));
    }

    // A coordinate beyond what whole millimetres on the wire hold is written as an absent
    // one (0), with a warning naming the item and the field, read from a member of a file
    // or from a server's list.
    void coordinateBeyondInt64_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QStringList>("warning");
        QTest::newRow("anchor member") << "member/anchor-z-beyond-int64" << QStringList{"position", "z"}
                                       << QStringList{"Anchor", "position z"};
        QTest::newRow("zone member") << "member/zone-vertex-beyond-int64"
                                     << QStringList{"zone_geometry", "positions", "0", "x"}
                                     << QStringList{"Zone \"Zone 1\" (Z1)", "vertex x 1e+123"};
        QTest::newRow("server's area list") << "serveranswer/area-offset-beyond-int64" << QStringList{"offset_x"}
                                            << QStringList{"Area \"Hall\" (L1)", "offset_x 1e+300"};
    }

    void coordinateBeyondInt64()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, path);
        QFETCH(QStringList, warning);
        CapturedLog log;
        QList<QJsonObject> written;
        const auto inspect = [&](const QJsonObject &object) { written << object; };
        if (file.startsWith(QLatin1String("member/")))
            FuzzEntries::member(keptInput(file), inspect);
        else
            FuzzEntries::serverAnswer(keptInput(file), inspect);
        QCOMPARE(written.size(), 1);
        QJsonValue value = written.first();
        for (const QString &step : path)
            value = value.isArray() ? value.toArray().at(step.toInt()) : value.toObject().value(step);
        QCOMPARE(value, QJsonValue(0));
        QVERIFY2(anyContains(log.warnings, warning), qPrintable(log.warnings.join('\n')));
    }

    // Two anchors share a uid: the report of the dropped one collects it, coordinate and all.
    void duplicateAnchorBeyondInt64OnLoad()
    {
        CapturedLog log;
        QList<double> kept;
        FuzzEntries::projectFile(keptInput(QStringLiteral("projectfile/duplicate-anchor-z-beyond-int64")),
                                 [&](Document *document) {
                                     for (const Anchor *anchor : document->getNodesModel()->getAnchors())
                                         kept << anchor->value(QStringLiteral("loc_z")).toDouble();
                                 });
        QCOMPARE(kept, QList<double>{2500});
        QVERIFY2(anyContains(log.warnings, {"Anchor \"Dropped\" (A1)", "position z"}), qPrintable(log.warnings.join('\n')));
    }

    // A live version-1 report with a margin of 1e12 m keeps the largest version-1 margin.
    void liveMarginBeyondAnInteger()
    {
        CapturedLog log;
        QList<int> marginsMm;
        FuzzEntries::streamFrames(keptInput(QStringLiteral("stream/tdoa-schd-margin-1e12")), [&](Document *document) {
            for (const TDOAScheduleItem *item : *document->getTDOAModel()->getScheduleView())
                marginsMm << item->getInt(QStringLiteral("margin"));
        });
        QCOMPARE(marginsMm, QList<int>{TDOAScheduleItem::MaxMarginMmV1});
        QVERIFY2(anyContains(log.warnings, {"anchor-1 -> ", "margin 1e+12 m"}), qPrintable(log.warnings.join('\n')));
    }

    // A connector added after slot 2147483647 takes the largest slot its row carries.
    void connectorAfterTheLargestSlot()
    {
        CapturedLog log;
        QStringList slotTexts;
        QString written;
        FuzzEntries::scheduleText(keptInput(QStringLiteral("schedule/largest-slot-then-insert")),
                                  [&](TDOASchedule *schedule) {
                                      for (const TDOAScheduleItem *item : schedule->getItems())
                                          slotTexts << item->getSlot();
                                      written = schedule->collectCSV();
                                  });
        QCOMPARE(slotTexts, (QStringList{"2147483647", "127", "127"}));
        QCOMPARE(written, QStringLiteral("#version 2\n0,a,b,127,2,0,0\n1,fuzz-a,fuzz-b,127,1,0,3\n2,fuzz-a,fuzz-b,127,2,0,0"));
        QVERIFY2(anyContains(log.warnings, {"slot 2147483647", "slot 127"}), qPrintable(log.warnings.join('\n')));
    }
};

MORVANDE_TEST_MAIN(TestFindings)
#include "tst_findings.moc"
