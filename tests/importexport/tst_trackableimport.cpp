/*
 * Feeds rows of CSV text to the trackable import and checks what it makes of them. Project builds
 * a small document and makes it the current one; that must happen before a Run is made, for the
 * job works on the current document. prepare() then checks and converts the rows and returns the
 * number of errors, and start() applies them. The tests read the outcome from the job's rows,
 * errors and counters, from the trackables in the document, and from the log lines that
 * CapturedLog collects while it lives.
 */
#include "common/log.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/trackableimport.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/importjobrun.h"
#include "support/testenvironment.h"

#include <QtTest>

#include <memory>

namespace {

using Row = QHash<QString, QVariant>;
using Rows = QList<Row>;

// The job with its checked rows in view.
class CheckedTrackableImport : public TrackableImport
{
public:
    using TrackableImport::TrackableImport;
    // The reference is to the job's own list, so after prepare() it shows the converted cells, and
    // it is valid no longer than the job.
    const Rows &rows() const { return m_rows; }
};

using Run = ImportJobRun<CheckedTrackableImport>;

// A row from "name,type,mac,interval,height" as the wizard gives it: every cell present, as text.
Row csvRow(const QString &line)
{
    // The order gives each cell its meaning by position: "Tag 2,,,90,1500" sets the interval to 90
    // and the height to 1500, with type and MAC as empty texts.
    static const QStringList keys{"name", "type", "mac_address", "position_update_interval", "default_height"};
    // split() keeps empty parts, so a cell left out between commas arrives as an empty text and
    // not as a missing key. A cell cannot hold a comma here, so rowChecks() inserts the interval
    // "1,5" directly.
    const QStringList cells = line.split(QLatin1Char(','));
    Row row;
    // Stops at the shorter of the two lists: surplus cells are dropped and keys without a cell
    // stay out of the row.
    for (int at = 0; at < cells.size() && at < keys.size(); ++at)
        row.insert(keys.at(at), cells.at(at));
    return row;
}

// Flattens each error to one text, so that one comparison covers the number, the order and every
// part of the errors.
QStringList errorTexts(const QList<ImportThread::Error> &errors)
{
    QStringList texts;
    // The line number goes in through an arg() of its own; the three texts share one call, so a
    // "%1" inside a cell's value is not taken for a place marker.
    for (const ImportThread::Error &error : errors)
        texts << QStringLiteral("%1|%2|%3|%4").arg(error.line).arg(error.column, error.value, error.description);
    return texts;
}

// The debug line of the row that begins with prefix.
QString lineOf(const CapturedLog &log, const QString &prefix)
{
    // The first match wins. Prefixes such as "1. " include the point and the blank, so row 1 is
    // not mixed up with row 10.
    for (const QString &line : log.debugEntries()) {
        if (line.startsWith(prefix))
            return line;
    }
    // No match gives an empty text, which fails the callers' startsWith() and isEmpty() checks.
    return QString();
}

// "Tag 1" in the hall and "Tag 2" in the annex (both as the constructor makes them), "Pallet"
// of type ASSET without interval and "Gone" flagged deleted; made the current document.
struct Project
{
    Project()
        : document(DocumentBuilder::build(QStringLiteral(
                  R"({"trackables": [{"name": "Tag 1", "area": "Hall"}, {"name": "Tag 2", "area": "Annex"},)"
                  R"( {"name": "Pallet"}, {"name": "Gone", "deleted": true}]})")))
    {
        // Pallet starts as a NAV trackable with an interval, like the others. Both are changed by
        // hand here; otherwise the row "Pallet,ASSET" would count as an update and not as a
        // skipped row.
        TrackableObject *pallet = trackable("Pallet");
        pallet->setType(QStringLiteral("ASSET"));
        pallet->remove(QStringLiteral("position_update_interval"));
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    TrackableObject *trackable(const QString &name) const
    {
        return DocumentBuilder::trackable(document.get(), name);
    }
    // Deleted ones included, in the model's order.
    QList<TrackableObject *> trackablesNamed(const QString &name) const
    {
        QList<TrackableObject *> found;
        for (TrackableObject *trackable : nodes()->getAllTracks()) {
            if (trackable->getName() == name)
                found.append(trackable);
        }
        return found;
    }

    std::unique_ptr<Document> document;
    // Members are destroyed in reverse order, so this one goes first, while the document still
    // exists. Keep it declared after the document.
    CurrentDocumentReset reset;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so the
// debug switch is set anew for every case.
class TestTrackableImport : public QObject
{
    Q_OBJECT
private slots:
    // The tests that use lineOf() need the debug lines of the import, which name each row and what
    // became of it.
    void init() { Log::setDebug(true); }
    void cleanup() { Log::setDebug(false); }

    // One cell under test in a row named "Tag X"; the cell's stored value afterwards (an
    // invalid variant: removed) and its errors as line|column|value|text.
    void rowChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("errors");
        const QString interval = QStringLiteral("position_update_interval");
        // A good interval is stored as a number of seconds: 1.5m is 1.5 * 60 = 90, 2 h is 2 * 3600
        // = 7200 and 1D is 86400. Without a unit the number counts as seconds; zero and negative
        // values pass too.
        QTest::newRow("interval plain") << interval << "90" << QVariant(90.0) << QStringList{};
        QTest::newRow("interval minutes") << interval << "1.5m" << QVariant(90.0) << QStringList{};
        QTest::newRow("interval hours, blank") << interval << "2 h" << QVariant(7200.0) << QStringList{};
        QTest::newRow("interval days, capital") << interval << "1D" << QVariant(86400.0) << QStringList{};
        QTest::newRow("interval leading point") << interval << ".5s" << QVariant(0.5) << QStringList{};
        QTest::newRow("interval negative") << interval << "-5" << QVariant(-5.0) << QStringList{};
        QTest::newRow("interval zero") << interval << " 0 " << QVariant(0.0) << QStringList{};
        QTest::newRow("interval empty") << interval << "  " << QVariant() << QStringList{};
        // Blanks around the number and before the unit are ignored, and a plus sign and a capital
        // unit are accepted: 2.25 * 60 = 135.
        QTest::newRow("interval signed, spaced") << interval << "\t+2.25  M " << QVariant(135.0) << QStringList{};
        // A no-break space, as text from other programs may hold, counts as a blank: 3 * 3600 =
        // 10800.
        QTest::newRow("interval no-break space") << interval << QString::fromUtf8("3\u00a0h") << QVariant(10800.0)
                                                 << QStringList{};
        // Sign, missing leading digit and unit together: -0.75 * 86400 = -64800.
        QTest::newRow("interval point only then digits") << interval << "-.75 d" << QVariant(-64800.0) << QStringList{};
        // Each of these breaks the form "sign, digits, one known unit letter" in one place: no
        // digit after the point, an exponent, a longer or unknown unit, a comma, a blank inside
        // the number, a doubled sign or unit, a character outside ASCII. The cell keeps its text
        // and the error quotes it.
        for (const char *bad : {"5.", "1e3", "10 min", "2w", "m", "1,5", "+", ".", "1.2.3", "1 .5", "5 s s", "--5",
                                "\xd9\xa3"}) {
            QTest::newRow(qPrintable(QStringLiteral("interval %1").arg(bad)))
                    << interval << bad << QVariant(bad)
                    << QStringList{QStringLiteral("1|Interval|%1|Invalid interval format").arg(bad)};
        }
        // Type names match in any case and with blanks around them, and are stored in capitals;
        // the numbers 5 and 2 become NAV and MOBILE.
        QTest::newRow("type asset") << "type" << "asset" << QVariant("ASSET") << QStringList{};
        QTest::newRow("type Mobile") << "type" << " Mobile " << QVariant("MOBILE") << QStringList{};
        QTest::newRow("type 5") << "type" << "5" << QVariant("NAV") << QStringList{};
        QTest::newRow("type 2") << "type" << "2" << QVariant("MOBILE") << QStringList{};
        // A number that is no known type is answered with the allowed numbers, any other text with
        // the allowed names. The cell is left as it was.
        QTest::newRow("type 3") << "type" << "3" << QVariant("3")
                                << QStringList{"1|Type|3|Unknown type, allowed values are: 2, 5"};
        // The text is read as a number before it is reported: the error shows 3 while the cell
        // keeps "+03".
        QTest::newRow("type +03") << "type" << "+03" << QVariant("+03")
                                  << QStringList{"1|Type|3|Unknown type, allowed values are: 2, 5"};
        QTest::newRow("type Car") << "type" << "Car" << QVariant("Car")
                                  << QStringList{"1|Type|Car|Unknown type, allowed values are: MOBILE, NAV, ASSET"};
        QTest::newRow("type empty") << "type" << "" << QVariant() << QStringList{};
        QTest::newRow("height decimal") << "default_height" << "1.2" << QVariant("1.2")
                                        << QStringList{"1|Def.Height|1.2|Incorrect numeric value"};
        // A good height stays text, unlike the interval, which becomes a number; "1.2" fails
        // because whole numbers are wanted.
        QTest::newRow("height") << "default_height" << "1500" << QVariant("1500") << QStringList{};
        QTest::newRow("mac empty") << "mac_address" << "" << QVariant() << QStringList{};
        // The MAC is put in capitals before its length is checked, so the stored cell and the
        // error both show AABB.
        QTest::newRow("mac short") << "mac_address" << "aabb" << QVariant("AABB")
                                   << QStringList{"1|MAC|AABB|MAC must be 12 or 16 characters long"};
    }

    void rowChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, cell);
        QFETCH(QVariant, stored);
        QFETCH(QStringList, errors);
        Project project;
        // The name is valid, so any error comes from the cell under test.
        Row row{{"name", QStringLiteral("Tag X")}};
        row.insert(key, cell);
        // Made after the project, so the warnings counted below are those of the check and not of
        // building the document.
        CapturedLog log;
        Run run({row});
        QCOMPARE(run.prepare(), errors.size());
        QCOMPARE(errorTexts(run.job.getErrors()), errors);
        // value() gives an invalid variant for an absent key, which is how the data rows write an
        // empty cell that was taken out.
        QCOMPARE(run.job.rows().first().value(key), stored);
        // Each error is also logged as one warning.
        QCOMPARE(log.warnings.size(), errors.size());
    }

    // Every failing cell of every row is listed in order; nothing is applied.
    void checksCollectEveryError()
    {
        Project project;
        // Row 1 has four bad cells, row 2 one, and rows 3 and 4 hold the same MAC in different
        // case, which is reported on both: 4 + 1 + 2 = 7. The empty cells give no error except in
        // the name.
        Run run({csvRow(",car,,10 min,1.2"), csvRow("Tag 1,3,,,"), csvRow("Tag 3,,aabbccddeeff,,"),
                 csvRow("Tag 4,,AABBCCDDEEFF,,")});
        QCOMPARE(run.prepare(), 7);
        QCOMPARE(errorTexts(run.job.getErrors()),
                 (QStringList{"1|Name||Empty name", "1|Type|car|Unknown type, allowed values are: MOBILE, NAV, ASSET",
                              "1|Interval|10 min|Invalid interval format", "1|Def.Height|1.2|Incorrect numeric value",
                              "2|Type|3|Unknown type, allowed values are: 2, 5",
                              "3|MAC|AABBCCDDEEFF|The MAC has duplicates in the CSV file",
                              "4|MAC|AABBCCDDEEFF|The MAC has duplicates in the CSV file"}));
        QCOMPARE(project.trackable("Tag 1")->getChangedFlags(), 0);
        // Hall, annex, Pallet and the deleted Gone: nothing was added.
        QCOMPARE(project.nodes()->getAllTracks().size(), 4);
    }

    void importsTrackables()
    {
        Project project;
        CapturedLog log(true);
        // The first row holds no key but the name, while csvRow() gives the others empty texts for
        // the cells left out; both forms must mean "not given".
        Run run({Row{{"name", QStringLiteral("Solo")}}, csvRow("Runner,mobile,,,"), csvRow("Tag 1,asset,,,"),
                 csvRow("Pallet,ASSET,,,"), csvRow("Tag 2,,,90,1500"), csvRow("Gone,,,,"),
                 csvRow("Tagged,,112233445566,2 h,")});
        QCOMPARE(run.prepare(), 0);
        // Solo, Runner, Gone and Tagged are new; Tag 1 and Tag 2 are updates. Pallet would not
        // change and counts as neither, though the range still covers all seven rows.
        QCOMPARE(run.toAdd, 4);
        QCOMPARE(run.toUpdate, 2);
        QCOMPARE(run.job.getRange(), qMakePair(0, 7));
        QVERIFY(run.start());

        // A row of only a name gives the constructor's values, and says nothing about them.
        TrackableObject *solo = project.trackable("Solo");
        QVERIFY(solo);
        QVERIFY(solo->isInserted());
        QCOMPARE(solo->getType(), QStringLiteral("NAV"));
        QCOMPARE(solo->value("default_height"), QVariant(1000));
        QCOMPARE(solo->value("position_update_interval"), QVariant(1.0));
        QCOMPARE(solo->getCategory(), QStringLiteral("UNSPECIFIED"));
        QVERIFY(!solo->getUID().isEmpty());
        QVERIFY2(lineOf(log, "1. ").startsWith("1. Solo [trackable added] mac = ''"), qPrintable(lineOf(log, "1. ")));

        // A new trackable's change text shows the constructor's values as the previous ones.
        QCOMPARE(project.trackable("Runner")->getType(), QStringLiteral("MOBILE"));
        QVERIFY2(lineOf(log, "2. ").startsWith("2. Runner [trackable added] Type: NAV -> MOBILE, mac = "),
                 qPrintable(lineOf(log, "2. ")));

        // Made an asset: the interval goes.
        TrackableObject *tag1 = project.trackable("Tag 1");
        QCOMPARE(tag1->getType(), QStringLiteral("ASSET"));
        QVERIFY(!tag1->contains("position_update_interval"));
        QVERIFY(tag1->isChanged());
        QVERIFY2(lineOf(log, "3. ").startsWith("3. Tag 1 [trackable updated] Type: NAV -> ASSET, mac = "),
                 qPrintable(lineOf(log, "3. ")));

        // Already an asset, nothing else given: skipped, untouched.
        QCOMPARE(project.trackable("Pallet")->getChangedFlags(), 0);
        QVERIFY(!project.trackable("Pallet")->contains("position_update_interval"));
        QVERIFY(lineOf(log, "4. ").startsWith("4. Pallet [trackable skipped] mac = "));

        // Matched by name although it lies in another area.
        TrackableObject *tag2 = project.trackable("Tag 2");
        QCOMPARE(project.trackablesNamed("Tag 2").size(), 1);
        QCOMPARE(tag2->value("position_update_interval").toDouble(), 90.0);
        QCOMPARE(tag2->value("default_height").toInt(), 1500);
        QVERIFY(tag2->isChanged());
        // Each changed value is listed as old -> new, and the unchanged type is not mentioned.
        QVERIFY2(lineOf(log, "5. ").startsWith("5. Tag 2 [trackable updated] Def.Height: 1000 -> 1500, "
                                               "Interval: 1 -> 90, mac = "),
                 qPrintable(lineOf(log, "5. ")));

        // A deleted trackable is not matched: its name is free for a new one.
        const QList<TrackableObject *> gone = project.trackablesNamed("Gone");
        // The deleted one keeps its place in the model and the new one comes after it, so first()
        // and last() tell them apart.
        QCOMPARE(gone.size(), 2);
        QVERIFY(gone.first()->isDeleted());
        QVERIFY(gone.last()->isInserted());

        // The node the import makes for a trackable is a tag.
        TrackableObject *tagged = project.trackable("Tagged");
        DataNode *node = project.nodes()->findNodeByMac(QStringLiteral("112233445566"));
        QVERIFY(node);
        QCOMPARE(tagged->getChildNode(), node);
        QCOMPARE(node->getType(), QStringLiteral("TO"));
        QVERIFY(node->isInserted());
        QCOMPARE(tagged->value("position_update_interval").toDouble(), 7200.0);

        // The counters after the run agree with those prepare() gave. The one node and the one
        // association come from Tagged, the only row with a MAC.
        QCOMPARE(run.job.getAdded(), 4);
        QCOMPARE(run.job.getUpdated(), 2);
        QCOMPARE(run.job.getNodesAdded(), 1);
        QCOMPARE(run.job.getAssociationsOpened(), 1);
        QVERIFY(run.asked.isEmpty());
    }

    // A second row of a taken name adds a trackable that the model renames.
    void repeatedNameIsMadeUnique()
    {
        Project project;
        CapturedLog log(true);
        // The first row takes the existing Tag 1; a trackable once matched is not matched again,
        // so the second row becomes an addition.
        Run run({csvRow("Tag 1,,,5,"), csvRow("Tag 1,,,6,")});
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toUpdate, 1);
        QCOMPARE(run.toAdd, 1);
        QVERIFY(run.start());
        // The values show which row went where: 5 to the existing trackable, 6 to the renamed one.
        QCOMPARE(project.trackable("Tag 1")->value("position_update_interval").toDouble(), 5.0);
        QVERIFY(project.trackable("Tag 1 (2)"));
        QCOMPARE(project.trackable("Tag 1 (2)")->value("position_update_interval").toDouble(), 6.0);
        QVERIFY(!lineOf(log, "Trackable name changed from Tag 1 to Tag 1 (2)").isEmpty());
    }
};

MORVANDE_TEST_MAIN(TestTrackableImport)
#include "tst_trackableimport.moc"
