/*
 * Runs an anchor import job over rows held in memory and checks its effect on a small document,
 * its counters, the questions it asks and the lines it logs. A test first builds a Project, which
 * becomes the current document, then a Run that wraps the job and its rows. Run::prepare() checks
 * the rows and fills the forecast on the calling thread; Run::start() then applies them on the
 * job's own thread while the calling thread handles events. Where the log is checked, the
 * CapturedLog is created before prepare(), and debug lines also need debug logging switched on,
 * which init() does for each test.
 */
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/anchorimport.h"
#include "network/apierror.h"
#include "storage/loadfiletransfer.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "views/importreport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using Row = QHash<QString, QVariant>;
using Rows = QList<Row>;

// Id of the area every job here imports into. New anchors must carry it as their sublocation UID,
// and it has to be the id of the area "Hall" in the built document, or the rows "Hall A" would
// find no anchor to update.
const QString kHall = QStringLiteral("area-hall");

// The job with its checked rows in view.
class CheckedAnchorImport : public AnchorImport
{
public:
    using AnchorImport::AnchorImport;
    // After prepare() these are the normalised cells, for example "aabbccddeeff" stored as
    // "AABBCCDDEEFF" and a blank coordinate removed. The reference points into the job and lives
    // no longer than it.
    const Rows &rows() const { return m_rows; }
};

// A row from "name,mac,type,x,y,z" as the wizard gives it: every cell present, as text.
Row csvRow(const QString &line)
{
    // The order of the keys is the order of the cells in a test line, so changing it changes the
    // meaning of every line in the tests.
    static const QStringList keys{"name", "mac_address", "type", "loc_x", "loc_y", "loc_z"};
    const QStringList cells = line.split(QLatin1Char(','));
    Row row;
    // Both bounds count: a short line leaves the later keys out of the row, and cells past the
    // sixth are dropped. "Hall A,,,1500,," splits into six cells, since empty parts are kept, so
    // loc_x is "1500" and the other cells after the name are present as empty text.
    for (int at = 0; at < cells.size() && at < keys.size(); ++at)
        row.insert(keys.at(at), cells.at(at));
    return row;
}

Rows csvRows(const QStringList &lines)
{
    Rows rows;
    for (const QString &line : lines)
        rows.append(csvRow(line));
    return rows;
}

// Flattens each error into line|column|value|description, so that a whole list can be compared at
// once and a failure prints readable text. The three strings go into one arg() call, so a percent
// sign inside a value is not taken for a placeholder.
QStringList errorTexts(const QList<ImportThread::Error> &errors)
{
    QStringList texts;
    for (const ImportThread::Error &error : errors)
        texts << QStringLiteral("%1|%2|%3|%4").arg(error.line).arg(error.column, error.value, error.description);
    return texts;
}

// Area "Hall" with the anchor "Hall A" (ANCHOR at 1200, 300, 2500) holding node AABBCCDDEEFF,
// made the current document; more anchors and trackables as the JSON lists them.
struct Project
{
    // The text in more is cut at its first '|'. The part before it continues the anchors array and
    // so begins with a comma; the part after it follows the closing bracket and adds other
    // top-level keys. Text without a bar adds anchors only, and text that starts with a bar adds
    // no anchor.
    explicit Project(const QString &more = QString())
        : document(DocumentBuilder::build(
                  QStringLiteral(R"({"anchors": [{"name": "Hall A", "area": "Hall", "mac": "AABBCCDDEEFF",)"
                                 R"( "x": 1200, "y": 300, "z": 2500}%1]%2})")
                          .arg(more.section(QLatin1Char('|'), 0, 0), more.section(QLatin1Char('|'), 1))))
    {
        // The JSON above gives no type, so it is set here; the expected log lines "Type: ANCHOR ->
        // BRIDGE" and the rows that count as unchanged depend on it.
        anchor("Hall A")->insert(QStringLiteral("type"), QStringLiteral("ANCHOR"));
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    // Null when no anchor has that name, which tests use to show that a row was not applied.
    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    // Deleted ones included, in the model's order.
    QList<Anchor *> anchorsNamed(const QString &name) const
    {
        // Can hold two anchors of one name, a deleted one and its replacement; callers that want
        // the live one check isDeleted() themselves.
        QList<Anchor *> found;
        for (Anchor *anchor : nodes()->getAnchors()) {
            if (anchor->getName() == name)
                found.append(anchor);
        }
        return found;
    }

    std::unique_ptr<Document> document;
    // Declared after the document on purpose of order: members are destroyed in reverse, so this
    // one's destructor runs while the document still exists.
    CurrentDocumentReset reset;
};

// Runs the job as the progress dialog does: prepare here, then the thread, answering
// association questions with the given actions in turn (0 once they run out).
struct Run
{
    // The job gets no parent and is a member, so it lives and dies with the Run. The connection
    // below captures this, so a Run has to stay where it was built.
    Run(const Rows &rows, const QList<int> &answers = {})
        : job(nullptr, kHall, QStringLiteral("anchors.csv"), rows)
        , answers(answers)
    {
        job.setRowPauseMs(0);
        // The job emits this signal from its own thread, while the receiver, the job object,
        // belongs to the thread that built it. The blocking connection holds the job until the
        // handler returns, so the action written through the reference is there when the job reads
        // it. It works only while the building thread handles events, as start() does, and would
        // deadlock if the signal came from that same thread.
        QObject::connect(
                &job, &ImportThread::AssociationAction, &job,
                [this](int line, const Row &row, int &action) {
                    // Kept as line number and row name, for example "1 Hall B", so a test can
                    // check both which rows led to a question and that no others did.
                    asked.append(QStringLiteral("%1 %2").arg(line).arg(row.value("name").toString()));
                    // Each question uses up one answer. With none left the answer is 0, which ends
                    // the import, so an unexpected question cannot pass for a "keep".
                    action = this->answers.isEmpty() ? 0 : this->answers.takeFirst();
                    // Runs while the job's thread is still waiting for the answer, so whatever it
                    // changes is in place before the row goes on.
                    if (onQuestion)
                        onQuestion();
                },
                Qt::BlockingQueuedConnection);
    }

    // Must come before start(). It fills toAdd and toUpdate by reference and returns the number of
    // errors; the tests that go on to start() first check that this is 0.
    int prepare()
    {
        errors = job.prepare(toAdd, toUpdate);
        return errors;
    }

    // True when the job ran to its Finish; the GUI thread serves the job's model calls meanwhile.
    bool start()
    {
        // Atomic because the direct connection below runs the handler in whichever thread emits
        // Finish, while this thread reads the count.
        std::atomic<int> finished{0};
        const QMetaObject::Connection connection =
                QObject::connect(&job, &ImportThread::Finish, &job, [&] { ++finished; }, Qt::DirectConnection);
        job.start();
        QElapsedTimer clock;
        clock.start();
        // Handling events here is what lets the job's questions be answered; a plain wait would
        // leave both threads waiting for each other. The loop ends after 10 seconds, so a stuck
        // job gives a failed test and not a hang.
        while (!job.isFinished() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The handler holds a reference to the local counter, so it has to be disconnected before
        // this function returns.
        QObject::disconnect(connection);
        // A timeout, a thread that ended without Finish, and a Finish emitted twice all give
        // false.
        return job.isFinished() && finished == 1;
    }

    CheckedAnchorImport job;
    QList<int> answers;
    QStringList asked;
    // Empty unless a test sets it, hence the check before the call in the handler.
    std::function<void()> onQuestion;
    // The three counts start at -1, a value that no expected count has, so reading one before
    // prepare() fails the comparison.
    int errors = -1;
    int toAdd = -1;
    int toUpdate = -1;
};

// The debug line of the row that begins with prefix.
QString lineOf(const CapturedLog &log, const QString &prefix)
{
    // The first match in log order wins. An empty string means no such line was logged, which some
    // tests check for. The prefix "1. " cannot match the line of row 11, which begins with "11. ".
    for (const QString &line : log.debugEntries()) {
        if (line.startsWith(prefix))
            return line;
    }
    return QString();
}

} // namespace

class TestAnchorImport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function and again for every data row.
    // A test that switches debug logging off therefore does not affect the next one.
    void init() { Log::setDebug(true); }
    void cleanup() { Log::setDebug(false); }

    // One cell under test per row (the row named "Hall X" otherwise); the cell's stored
    // value afterwards (an invalid variant: removed) and its errors as line|column|value|text.
    void rowChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("errors");
        // The two names stand on either side of the limit: 255 characters are accepted and 256 are
        // refused.
        const QString name255(255, QLatin1Char('n'));
        const QString name256(256, QLatin1Char('n'));
        QTest::newRow("name 255") << "name" << name255 << QVariant(name255) << QStringList{};
        QTest::newRow("name 256") << "name" << name256 << QVariant(name256)
                                  << QStringList{"1|Name|" + name256 + "|Long name (max 255)"};
        // Outer spaces go and inner runs shrink to one, so "  Hall   A " becomes "Hall A" and can
        // match the existing anchor.
        QTest::newRow("name simplified") << "name" << "  Hall   A " << QVariant("Hall A") << QStringList{};
        // The error reports the simplified, empty value, while the row keeps the two spaces it was
        // given.
        QTest::newRow("name empty") << "name" << "  " << QVariant("  ") << QStringList{"1|Name||Empty name"};
        QTest::newRow("mac lower case") << "mac_address" << "aabbccddeeff" << QVariant("AABBCCDDEEFF") << QStringList{};
        // Upper case is applied before the length check, so the error shows "AABBCCDDEE" although
        // the cell was written in lower case.
        QTest::newRow("mac short") << "mac_address" << "aabbccddee" << QVariant("AABBCCDDEE")
                                   << QStringList{"1|MAC|AABBCCDDEE|MAC must be 12 or 16 characters long"};
        // Written in groups, as a label or a tool prints it: read without the separators.
        QTest::newRow("mac with colons") << "mac_address" << "70:b3:d5:00:00:01" << QVariant("70B3D5000001")
                                         << QStringList{};
        // Eight groups give 16 characters once the dashes are gone, and these have FFFE in the
        // middle as the longer form requires.
        QTest::newRow("mac with dashes") << "mac_address" << "70-B3-D5-FF-FE-00-00-01" << QVariant("70B3D5FFFE000001")
                                         << QStringList{};
        // Separators are removed only when they are all of one kind. Here the text stays as
        // written, with 17 characters, and fails on its length.
        QTest::newRow("mac with mixed separators") << "mac_address" << "70:B3-D5:00:00:01" << QVariant("70:B3-D5:00:00:01")
                                                   << QStringList{"1|MAC|70:B3-D5:00:00:01|MAC must be 12 or 16 characters long"};
        // Five groups are not a known grouping, so the colons stay in both the stored value and
        // the error.
        QTest::newRow("mac with colons, five groups")
                << "mac_address" << "70:B3:D5:00:00" << QVariant("70:B3:D5:00:00")
                << QStringList{"1|MAC|70:B3:D5:00:00|MAC must be 12 or 16 characters long"};
        // Length is checked before the symbols, and a cell gets one MAC error at most: this one is
        // too short and also has a G, but only the length is reported.
        QTest::newRow("mac short, not hex") << "mac_address" << "AABBCCDDEG" << QVariant("AABBCCDDEG")
                                            << QStringList{"1|MAC|AABBCCDDEG|MAC must be 12 or 16 characters long"};
        QTest::newRow("mac of 16") << "mac_address" << "aabbccfffeddeeff" << QVariant("AABBCCFFFEDDEEFF")
                                   << QStringList{};
        // Characters 7 to 10 are "0000" here. In the accepted row above, AABBCC is followed by
        // FFFE and then DDEEFF.
        QTest::newRow("mac of 16 without FFFE")
                << "mac_address" << "AABBCC0000DDEEFF" << QVariant("AABBCC0000DDEEFF")
                << QStringList{"1|MAC|AABBCC0000DDEEFF|A MAC of 16 characters must have 'FFFE' as its characters 7 to 10"};
        QTest::newRow("mac of 14") << "mac_address" << "AABBCCFFFEDDEE" << QVariant("AABBCCFFFEDDEE")
                                   << QStringList{"1|MAC|AABBCCFFFEDDEE|MAC must be 12 or 16 characters long"};
        // The length and the FFFE in the middle are right, so the check gets as far as the symbols
        // and stops at the two Gs.
        QTest::newRow("mac of 16, not hex") << "mac_address" << "AABBCCFFFEDDEEGG" << QVariant("AABBCCFFFEDDEEGG")
                                            << QStringList{"1|MAC|AABBCCFFFEDDEEGG|Wrong symbols"};
        QTest::newRow("mac not hex") << "mac_address" << "AABBCCDDEEGG" << QVariant("AABBCCDDEEGG")
                                     << QStringList{"1|MAC|AABBCCDDEEGG|Wrong symbols"};
        QTest::newRow("mac reserved end")
                << "mac_address" << "AABBCCDD0000" << QVariant("AABBCCDD0000")
                << QStringList{"1|MAC|AABBCCDD0000|MAC cannot end with '0000', 'FFFF', 'FFFD'"};
        // An empty MAC is no error: the cell is removed and the row simply names no node.
        QTest::newRow("mac empty") << "mac_address" << "" << QVariant() << QStringList{};
        QTest::newRow("x decimal") << "loc_x" << "1200.5" << QVariant("1200.5")
                                   << QStringList{"1|X|1200.5|Incorrect numeric value"};
        // One more than 2147483647, the largest signed 32-bit value, so it is refused and does not
        // wrap round to a negative number.
        QTest::newRow("x beyond 32 bits") << "loc_x" << "2147483648" << QVariant("2147483648")
                                          << QStringList{"1|X|2147483648|Incorrect numeric value"};
        // A blank coordinate is removed from the row, which later means "keep the value" for an
        // existing anchor and 0 for a new one.
        QTest::newRow("x empty") << "loc_x" << " " << QVariant() << QStringList{};
        QTest::newRow("z negative") << "loc_z" << "-40" << QVariant("-40") << QStringList{};
        QTest::newRow("type bridge") << "type" << "bridge" << QVariant("BRIDGE") << QStringList{};
        QTest::newRow("type 4") << "type" << "4" << QVariant("BRIDGE") << QStringList{};
        // The sign shows that the cell is read as a number and not compared as text with "4".
        QTest::newRow("type +4") << "type" << "+4" << QVariant("BRIDGE") << QStringList{};
        QTest::newRow("type 1") << "type" << "1" << QVariant("ANCHOR") << QStringList{};
        // The message depends on how the type was written: a number that is not allowed lists the
        // codes, a word that is not known lists the names, as in the next case.
        QTest::newRow("type 2") << "type" << "2" << QVariant("2")
                                << QStringList{"1|Type|2|Unknown type, allowed values are: 1, 4"};
        QTest::newRow("type Bridges") << "type" << "Bridges" << QVariant("Bridges")
                                      << QStringList{"1|Type|Bridges|Unknown type, allowed values are: ANCHOR, BRIDGE"};
    }

    void rowChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, cell);
        QFETCH(QVariant, stored);
        QFETCH(QStringList, errors);
        Project project;
        // Only the name and the cell under test are present, so any error comes from that cell.
        // When the key is "name" the insert below replaces "Hall X".
        Row row{{"name", QStringLiteral("Hall X")}};
        row.insert(key, cell);
        CapturedLog log;
        Run run({row});
        QCOMPARE(run.prepare(), errors.size());
        QCOMPARE(errorTexts(run.job.getErrors()), errors);
        // A removed cell reads back as an invalid variant, which equals the QVariant() in the data
        // rows.
        QCOMPARE(run.job.rows().first().value(key), stored);
        // Each case gives at most one error, so nothing is summed up and the warnings match the
        // errors one to one.
        QCOMPARE(log.warnings.size(), errors.size());
        if (!errors.isEmpty()) {
            const ImportThread::Error &first = run.job.getErrors().first();
            QCOMPARE(log.warnings.first(), QStringLiteral("    1. %1: '%2' (%3)")
                                                   .arg(first.column, first.value, first.description));
        }
    }

    // An error that many rows share is written once, with how many rows and the first of
    // them; each other kind of error once more. Every error is still listed for the user.
    void repeatedErrorsSummedInTheLog()
    {
        Project project;
        QStringList lines;
        // Each name has more than 300 characters, past the limit of 255, so these rows give 20000
        // errors that share a column and a text but differ in value. The row added after the loop
        // gives the one error of another kind.
        for (int row = 1; row <= 20000; ++row)
            lines.append(QStringLiteral("Tag %1 %2,,,1,1,1").arg(row).arg(QString(300, QLatin1Char('n'))));
        lines.append(QStringLiteral("Hall Z,,,1200.5,1,1"));
        CapturedLog log;
        Run run(csvRows(lines));
        QCOMPARE(run.prepare(), 20001);
        QCOMPARE(run.job.getErrors().size(), 20001);
        const QString longName = QStringLiteral("'Tag %1 ") + QString(300, QLatin1Char('n')) + QLatin1Char('\'');
        // A quoted value is shortened in the log: the number, the opening quote and the name are
        // cut to 79 characters, and an ellipsis makes 80.
        const auto cut = [](const QString &entry) { return entry.left(79) + QChar(0x2026); };
        // Five rows are shown, so the rest is 20000 - 5 = 19995. The numbers go through QLocale
        // because the log groups digits by locale, and a fixed text would fail under another one.
        // The lone error keeps the ordinary form with its row number, 20001.
        QCOMPARE(log.warnings,
                 (QStringList{QStringLiteral("    Name: Long name (max 255), in %1 rows: %2, %3, %4, %5, %6 and %7 more")
                                      .arg(QLocale().toString(20000), cut(QStringLiteral("1. ") + longName.arg(1)),
                                           cut(QStringLiteral("2. ") + longName.arg(2)),
                                           cut(QStringLiteral("3. ") + longName.arg(3)),
                                           cut(QStringLiteral("4. ") + longName.arg(4)),
                                           cut(QStringLiteral("5. ") + longName.arg(5)), QLocale().toString(19995)),
                              QStringLiteral("    20001. X: '1200.5' (Incorrect numeric value)")}));
    }

    // A changed field is logged as the anchor had it, then as the file gives it.
    void logGivesOldValueThenNew_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("changes");
        // Empty cells after the name leave the anchor's values alone and must not appear among the
        // changes.
        QTest::newRow("type") << "Hall A,,bridge,,," << " Type: ANCHOR -> BRIDGE,";
        QTest::newRow("x") << "Hall A,,,15100,," << " X: 1200 -> 15100,";
        QTest::newRow("y") << "Hall A,,,,-40," << " Y: 300 -> -40,";
        QTest::newRow("z") << "Hall A,,,,,0" << " Z: 2500 -> 0,";
        // The order in the log is fixed as Type, X, Y, Z, and each change ends with a comma
        // because the MAC part follows.
        QTest::newRow("all four") << "Hall A,,4,1,2,3" << " Type: ANCHOR -> BRIDGE, X: 1200 -> 1, Y: 300 -> 2, Z: 2500 -> 3,";
    }

    void logGivesOldValueThenNew()
    {
        QFETCH(QString, row);
        QFETCH(QString, changes);
        Project project;
        // Built with true in the tests that read debug lines; those that read only warnings leave
        // the argument out.
        CapturedLog log(true);
        Run run(csvRows({row}));
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QCOMPARE(lineOf(log, "1. "), "1. Hall A [anchor updated]" + changes + " mac = ''[association skipped] (mac is empty)");
    }

    // The question's forecast counts an update as the summary does: a row that matches an
    // anchor and changes one of its values. Hall A stands at 1200, 300, 2500 as an ANCHOR.
    void forecastUpdatesAreRowsThatChange_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("toAdd");
        QTest::addColumn<int>("toUpdate");
        QTest::newRow("same values") << QStringList{"Hall A,,ANCHOR,1200,300,2500"} << 0 << 0;
        // Cells are compared after normalising: "anchor" becomes ANCHOR and " 1200 " equals 1200,
        // while the empty y and z keep 300 and 2500. Nothing changes, so nothing is counted.
        QTest::newRow("same values, written otherwise") << QStringList{"Hall A,,anchor, 1200 ,,"} << 0 << 0;
        QTest::newRow("type code of the same type") << QStringList{"Hall A,,1,,,"} << 0 << 0;
        QTest::newRow("only the name") << QStringList{"Hall A,,,,,"} << 0 << 0;
        QTest::newRow("only the MAC it holds") << QStringList{"Hall A,aabbccddeeff,,,,"} << 0 << 0;
        QTest::newRow("another x") << QStringList{"Hall A,,,1201,,"} << 0 << 1;
        QTest::newRow("another type") << QStringList{"Hall A,,bridge,,,"} << 0 << 1;
        // An anchor is matched by one row only. The first row takes Hall A without changing it, so
        // the second finds none left and counts as an addition, although it carries the new x.
        QTest::newRow("twice, the second one new") << QStringList{"Hall A,,,,,", "Hall A,,,5,,"} << 1 << 0;
        // The same pair in the other order: the first row changes x and is an update, and the
        // second is again an addition.
        QTest::newRow("twice, the first one changes") << QStringList{"Hall A,,,5,,", "Hall A,,,,,"} << 1 << 1;
    }

    void forecastUpdatesAreRowsThatChange()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, toAdd);
        QFETCH(int, toUpdate);
        Project project;
        Run run(csvRows(lines));
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toAdd, toAdd);
        QCOMPARE(run.toUpdate, toUpdate);
        QVERIFY(run.start());
        // The counts after the run are held against the same numbers as the forecast, so the two
        // ways of counting cannot drift apart unnoticed.
        QCOMPARE(run.job.getAdded(), toAdd);
        QCOMPARE(run.job.getUpdated(), toUpdate);
    }

    // An anchor that the model renames to keep names unique is named in the summary, debug
    // log or not; a long list names the first ten and counts the rest.
    void summaryNamesRenamedAnchors_data()
    {
        QTest::addColumn<int>("copies");    // rows named "Hall A" besides the one that matches
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("more");
        QTest::newRow("none") << 0 << QStringList{} << QString();
        QTest::newRow("one") << 1 << QStringList{"Hall A &rarr; Hall A (2)"} << QString();
        QStringList ten;
        // Copies are numbered from 2, because the anchor already there keeps the plain name; ten
        // copies thus end at "Hall A (11)".
        for (int copy = 2; copy <= 11; ++copy)
            ten << QStringLiteral("Hall A &rarr; Hall A (%1)").arg(copy);
        QTest::newRow("ten") << 10 << ten << QString();
        // Twelve renamed anchors, ten of them listed, leave 12 - 10 = 2 for the closing entry.
        QTest::newRow("twelve") << 12 << ten << "and 2 more";
    }

    void summaryNamesRenamedAnchors()
    {
        QFETCH(int, copies);
        QFETCH(QStringList, listed);
        QFETCH(QString, more);
        // Undoes what init() set, to show that the renames are collected without the debug lines.
        Log::setDebug(false);
        Project project;
        QStringList lines;
        // Runs copies + 1 times: the first row matches the existing anchor and each further one
        // adds an anchor that has to be renamed.
        for (int row = 0; row <= copies; ++row)
            lines << QStringLiteral("Hall A,,,,,");
        Run run(csvRows(lines));
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QCOMPARE(run.job.getRenamed().size(), copies);
        const QString summary = run.job.renamedSummary();
        // The summary has to stand directly before the closing paragraph of the report. With no
        // renames it is empty, and this only checks that the paragraph is there.
        QVERIFY(importReportText(&run.job).contains(summary + QStringLiteral("    <p>More detailed")));
        if (copies == 0) {
            QVERIFY(summary.isEmpty());
            return;
        }
        QVERIFY2(summary.startsWith(QStringLiteral("    <p>Renamed, as the name was taken:")), qPrintable(summary));
        // Each entry follows a line break and an indent, so the first piece of the split is the
        // heading, which is dropped.
        QStringList entries = summary.split(QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"));
        entries.removeFirst();
        // The closing paragraph tag sits on the last piece. With a remainder that piece is the
        // "and 2 more" entry, taken off whole; otherwise it is a normal entry and loses the four
        // characters of the tag.
        if (!more.isEmpty())
            QCOMPARE(entries.takeLast(), more + QStringLiteral("</p>"));
        else
            entries.last().chop(4);
        for (QString &entry : entries)
            entry.remove(0, 2); // "- "
        QCOMPARE(entries, listed);
    }

    // Every failing row is listed, one MAC in two rows on both, and the document stays as it was.
    void checksCollectEveryError()
    {
        Project project;
        // Row 1 has one error, row 2 one and row 3 three, which makes five. The list is in row
        // order, with the duplicate MAC last within row 3, and row 1 is listed too although its
        // MAC becomes a duplicate only through row 3.
        Run run(csvRows({"Hall B,112233445566,,,,", ",,,,,", "Hall C,112233445566,2,x,,"}));
        QCOMPARE(run.prepare(), 5);
        QCOMPARE(errorTexts(run.job.getErrors()),
                 (QStringList{"1|MAC|112233445566|The MAC has duplicates in the CSV file", "2|Name||Empty name",
                              "3|Type|2|Unknown type, allowed values are: 1, 4", "3|X|x|Incorrect numeric value",
                              "3|MAC|112233445566|The MAC has duplicates in the CSV file"}));
        QCOMPARE(project.nodes()->getAnchors().size(), 1);
        // prepare() only reads the document: even with errors the existing anchor has no change
        // flag set.
        QCOMPARE(project.anchor("Hall A")->getChangedFlags(), 0);
    }

    // One MAC in both spellings is a MAC twice in the file.
    void bothSpellingsAreDuplicates()
    {
        Project project;
        // The longer form is the shorter one with FFFE put in after the first six characters:
        // 70B3D5 0A0005 and 70B3D5 FFFE 0A0005. Each error shows the MAC in the spelling of its
        // own row.
        Run run(csvRows({"Hall B,70B3D50A0005,,,,", "Hall C,70b3d5fffe0a0005,,,,"}));
        QCOMPARE(run.prepare(), 2);
        QCOMPARE(errorTexts(run.job.getErrors()),
                 (QStringList{"1|MAC|70B3D50A0005|The MAC has duplicates in the CSV file",
                              "2|MAC|70B3D5FFFE0A0005|The MAC has duplicates in the CSV file"}));
    }

    // The anchors table shows and exports a node's MAC as the project holds it, here in 16
    // characters as the server gives them: importing that file back updates every anchor and
    // keeps every association.
    void exportedAnchorsTableComesBack()
    {
        Project project(QStringLiteral(
                R"(, {"name": "Hall B", "area": "Hall", "mac": "70B3D5FFFE0A0005", "x": 0, "y": 0, "z": 0})"
                R"(, {"name": "Hall C", "area": "Hall", "mac": "70B3D5FFFE0A0006", "x": 0, "y": 0, "z": 0})"));
        // Taken before the import, so the check at the end shows that no second node was made for
        // a MAC in the longer form.
        const int nodes = project.nodes()->getAllNodes().size();
        CapturedLog log(true);
        Rows rows;
        for (const QString &name : QStringList{"Hall A", "Hall B", "Hall C"}) {
            Anchor *anchor = project.anchor(name);
            // The x of 4200 differs from what each anchor holds (1200, 0 and 0), so all three rows
            // count as updates even though their MACs stay the same.
            rows.append(Row{{"name", name}, {"mac_address", anchor->getChildNode()->getMac()}, {"type", "ANCHOR"},
                            {"loc_x", "4200"}, {"loc_y", "0"}, {"loc_z", "0"}});
        }
        Run run(rows);
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toUpdate, 3);
        QVERIFY(run.start());
        // A question would mean that a node was taken to belong to another anchor; here each row
        // names the node its own anchor already holds.
        QVERIFY(run.asked.isEmpty());
        for (const QString &name : QStringList{"Hall A", "Hall B", "Hall C"})
            QCOMPARE(project.anchor(name)->value("loc_x").toString(), QStringLiteral("4200"));
        QCOMPARE(run.job.getUpdated(), 3);
        QCOMPARE(run.job.getNodesAdded(), 0);
        QCOMPARE(run.job.getAssociationsOpened(), 0);
        QCOMPARE(project.nodes()->getAllNodes().size(), nodes);
        QVERIFY(lineOf(log, "2. ").endsWith(QStringLiteral("mac = '70B3D5FFFE0A0005' [association skipped] (mac is "
                                                           "not changed)")));
    }

    // A row names a known node's MAC in its other spelling: that node is found, whichever
    // anchor the row is for (the question comes when another anchor holds it, and is answered
    // "keep"); no second node, no second association.
    void eitherSpellingFindsTheNode_data()
    {
        QTest::addColumn<QString>("holder"); // Hall A holds AABBCCDDEEFF, Hall D 70B3D5FFFE0A0005
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("12 for 16, same anchor") << "Hall D" << "Hall D,70b3d50a0005,,,," << QStringList{};
        QTest::newRow("16 for 12, same anchor") << "Hall A" << "Hall A,AABBCCFFFEDDEEFF,,,," << QStringList{};
        // The row for Hall B names the node of Hall D, so the job has to ask. In the two cases
        // above the holder's own row names it, and there is nothing to ask.
        QTest::newRow("12 for 16, another anchor") << "Hall D" << "Hall B,70B3D50A0005,,,," << QStringList{"1 Hall B"};
        QTest::newRow("16 for 12, another anchor") << "Hall A" << "Hall B,aabbccfffeddeeff,,,,"
                                                   << QStringList{"1 Hall B"};
    }

    void eitherSpellingFindsTheNode()
    {
        QFETCH(QString, holder);
        QFETCH(QString, line);
        QFETCH(QStringList, asked);
        Project project(QStringLiteral(R"(, {"name": "Hall D", "area": "Hall", "mac": "70B3D5FFFE0A0005"})"));
        // The pointer is taken before the run, so the later check of its parent speaks of this
        // very node and not of a new one with an equal MAC.
        DataNode *node = project.anchor(holder)->getChildNode();
        QVERIFY(node);
        const int nodes = project.nodes()->getAllNodes().size();
        // The answer 1, "keep", is used only in the cases that ask; in the others it stays unused.
        Run run(csvRows({line}), {1});
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QCOMPARE(run.asked, asked);
        // parent() gives the base type, and QCOMPARE needs both sides to have the same type, hence
        // the cast.
        QCOMPARE(node->parent(), static_cast<IProperties *>(project.anchor(holder)));
        QCOMPARE(project.nodes()->getAllNodes().size(), nodes);
        QCOMPARE(run.job.getNodesAdded(), 0);
        QCOMPARE(run.job.getAssociationsOpened(), 0);
        QCOMPARE(run.job.getAssociationsClosed(), 0);
    }

    void importsIntoTheArea()
    {
        Project project;
        CapturedLog log(true);
        // One row for each path: Hall A changes x and names the node it already holds, Hall B is
        // new without a MAC, and Hall C is new with a MAC no node has yet.
        Run run(csvRows({"Hall A,aabbccddeeff,,1500,,", "Hall B,,bridge,0,0,0", "Hall C,112233445566,4,,,"}));
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toAdd, 2);
        QCOMPARE(run.toUpdate, 1);
        // The progress range runs from 0 to the number of rows.
        QCOMPARE(run.job.getRange(), qMakePair(0, 3));
        QVERIFY(run.start());

        Anchor *hallA = project.anchor("Hall A");
        QCOMPARE(hallA->value("loc_x").toString(), QStringLiteral("1500"));
        // The y cell was empty, so the anchor keeps its 300.
        QCOMPARE(hallA->value("loc_y").toDouble(), 300.0);
        QVERIFY(hallA->isChanged());
        Anchor *hallB = project.anchor("Hall B");
        QVERIFY(hallB);
        QCOMPARE(hallB->getType(), QStringLiteral("BRIDGE"));
        QVERIFY(hallB->isInserted());
        QCOMPARE(hallB->getSubLocationUID(), kHall);
        QVERIFY(!hallB->getChildNode());
        DataNode *node = project.nodes()->findNodeByMac(QStringLiteral("112233445566"));
        QVERIFY(node);
        // The file gives no name for a node, so a new one is named by its MAC.
        QCOMPARE(node->getName(), QStringLiteral("112233445566"));
        QCOMPARE(node->value("node_type").toString(), QStringLiteral("WIN"));
        QVERIFY(node->isInserted());
        QCOMPARE(project.anchor("Hall C")->getChildNode(), node);
        QCOMPARE(project.anchor("Hall C")->getType(), QStringLiteral("BRIDGE"));

        QCOMPARE(run.job.getAdded(), 2);
        QCOMPARE(run.job.getUpdated(), 1);
        QCOMPARE(run.job.getDeleted(), 0);
        QCOMPARE(run.job.getNodesAdded(), 1);
        QCOMPARE(run.job.getAssociationsOpened(), 1);
        QCOMPARE(run.job.getAssociationsClosed(), 0);
        QVERIFY(run.asked.isEmpty());

        // An updated anchor lists only what changed, while the added ones below list all four
        // values, with 0 for coordinates the row left empty.
        QCOMPARE(lineOf(log, "1. "), QStringLiteral("1. Hall A [anchor updated] X: 1200 -> 1500, mac = "
                                                     "'AABBCCDDEEFF' [association skipped] (mac is not changed)"));
        QCOMPARE(lineOf(log, "2. "), QStringLiteral("2. Hall B [anchor added] Type: BRIDGE, X: 0, Y: 0, Z: 0, "
                                                     "mac = ''[association skipped] (mac is empty)"));
        QCOMPARE(lineOf(log, "3. "),
                 QStringLiteral("3. Hall C [anchor added] Type: BRIDGE, X: 0, Y: 0, Z: 0, mac = '112233445566' "
                                "[node inserted] [association opened] (item had no assaciation)"));
    }

    void importedNodesReadBackWithoutAnError_data()
    {
        QTest::addColumn<int>("projectNodeId"); // of the project's node; 0: none
        QTest::addColumn<QList<int>>("importedIds");
        // The new ids follow the project's 0x101 and differ from each other, so the second node
        // must take the first new one into account.
        QTest::newRow("project's nodes carry ids") << 0x101 << QList<int>{0x102, 0x103};
        // Where no node of the project has an id, the new ones get none either, and getNodeID()
        // gives 0.
        QTest::newRow("project's nodes carry none") << 0 << QList<int>{0, 0};
    }

    // Nodes an import adds get what the project's nodes carry: beside nodes with a node id,
    // a free id each, as the server gives them. The project saved to a file reads back with no
    // error about nodes without a node id.
    void importedNodesReadBackWithoutAnError()
    {
        QFETCH(int, projectNodeId);
        QFETCH(QList<int>, importedIds);
        Project project;
        // For 0 the key is left out altogether and not stored as 0.
        if (projectNodeId)
            project.nodes()->findNodeByMac(QStringLiteral("AABBCCDDEEFF"))->insert(QStringLiteral("node_id"), projectNodeId);
        Run run(csvRows({"Hall B,112233445566,,0,0,0", "Hall C,112233445577,,0,0,0"}));
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QList<int> ids;
        // The MACs are in the order of the rows, so the list of ids can be compared with the
        // expected one position by position.
        for (const char *mac : {"112233445566", "112233445577"})
            ids << project.nodes()->findNodeByMac(QString::fromLatin1(mac))->getNodeID();
        QCOMPARE(ids, importedIds);

        const QString path = QDir(TestEnvironment::makeTempDir(QStringLiteral("import-save"))).filePath("site.ktv");
        QVERIFY(saveToFile(project.document.get(), path));
        // Read into a second document, so what is checked comes from the file and not from the
        // model that was saved.
        Document loaded;
        loaded.setFilePath(path);
        LoadFileTransfer load(&loaded);
        const TransferRun read = runTransfer(&load);
        QVERIFY(read.ok);
        QVERIFY2(read.errorsAt(ApiError::Error).isEmpty(), qPrintable(read.errors.join(QLatin1Char('\n'))));
        // The node of Hall A and the two imported ones.
        QCOMPARE(loaded.getNodesModel()->getAllNodes().size(), 3);
    }

    // The rows' debug lines are built only while debug logging is on: without it the import
    // applies, renames, associates and counts the same.
    void sameOutcomeWithoutTheDebugLog_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug log") << true;
        QTest::newRow("no debug log") << false;
    }

    void sameOutcomeWithoutTheDebugLog()
    {
        QFETCH(bool, debug);
        Log::setDebug(debug);
        Project project;
        CapturedLog log(true);
        // The last row repeats the name that row 2 has just added. An anchor made by this run is
        // not matched again, so the row adds "Hall B (2)", which makes three additions and one
        // update.
        Run run(csvRows({"Hall A,aabbccddeeff,,1500,,", "Hall B,,bridge,0,0,0", "Hall C,112233445566,4,,,",
                         "Hall B,,,,,"}));
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());

        QCOMPARE(project.anchor("Hall A")->value("loc_x").toString(), QStringLiteral("1500"));
        QVERIFY(project.anchor("Hall A")->isChanged());
        QCOMPARE(project.anchor("Hall B")->getType(), QStringLiteral("BRIDGE"));
        QCOMPARE(project.anchor("Hall B (2)")->getType(), QStringLiteral("ANCHOR"));
        QCOMPARE(project.anchor("Hall C")->getChildNode(), project.nodes()->findNodeByMac("112233445566"));
        QCOMPARE(run.job.getAdded(), 3);
        QCOMPARE(run.job.getUpdated(), 1);
        QCOMPARE(run.job.getNodesAdded(), 1);
        QCOMPARE(run.job.getAssociationsOpened(), 1);
        // Shows that the switch really had an effect: the log has debug lines in one case and none
        // in the other, while all results above are equal.
        QCOMPARE(log.debugEntries().isEmpty(), !debug);
    }

    // Which anchor a row updates, and what a row of only a name gives a new anchor.
    void matchesByNameInTheArea()
    {
        Project project(QStringLiteral(R"(, {"name": "Annex A", "area": "Annex"}, {"name": "Free", "x": 5})"));
        CapturedLog log(true);
        // The rows in turn: update Hall A; add a second Hall A, as the first is taken; add an
        // Annex A, as the existing one is in another area; update Free, which has no area. With
        // the row "Only" below that makes two updates and three additions.
        Rows rows = csvRows({"Hall A,,,1500,,", "Hall A,,,,,", "Annex A,,,,,", "Free,,,7,,"});
        // This row has no other keys at all, unlike those from csvRow(), where empty cells are
        // present; absent cells must give the same defaults.
        rows.append(Row{{"name", QStringLiteral("Only")}});
        Run run(rows);
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toUpdate, 2);
        QCOMPARE(run.toAdd, 3);
        QVERIFY(run.start());

        QCOMPARE(project.anchor("Hall A")->value("loc_x").toString(), QStringLiteral("1500"));
        Anchor *second = project.anchor("Hall A (2)");
        QVERIFY(second);
        QCOMPARE(second->getSubLocationUID(), kHall);
        QVERIFY(lineOf(log, "Anchor name changed from Hall A to Hall A (2)").size() > 0);
        // The anchor of the other area is left alone; the new one is renamed.
        QCOMPARE(project.anchor("Annex A")->getChangedFlags(), 0);
        QVERIFY(project.anchor("Annex A (2)"));
        QCOMPARE(project.anchor("Annex A (2)")->getSubLocationUID(), kHall);
        // An anchor without area is matched and stays without.
        QCOMPARE(project.anchor("Free")->value("loc_x").toString(), QStringLiteral("7"));
        QVERIFY(project.anchor("Free")->getSubLocationUID().isEmpty());
        QVERIFY(lineOf(log, "5. ").startsWith(QStringLiteral("5. Only [anchor added] Type: ANCHOR, X: 0, Y: 0, Z: 0,")));
        // The default is a number, whereas coordinates taken from the file are stored as text.
        QCOMPARE(project.anchor("Only")->value("loc_x"), QVariant(0));
        QCOMPARE(run.job.getAdded(), 3);
        QCOMPARE(run.job.getUpdated(), 2);
    }

    // The project edited while the forecast is shown: the run matches the rows with the
    // anchors the project holds when it starts, not with those the forecast counted.
    void editBetweenForecastAndRun_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("updated");
        QTest::addColumn<QString>("hallAX");
        QTest::newRow("none") << "" << 1 << 1 << "1500";
        // The name is written straight into the anchor, so matches remembered from the forecast
        // would be stale. Hall A no longer exists by that name, and both rows add.
        QTest::newRow("renamed unannounced") << "rename" << 2 << 0 << "1500";
        QTest::newRow("deleted") << "delete" << 2 << 0 << "1500";
        // Hall B now exists when the run starts, so both rows update and nothing is added,
        // although the forecast promised one addition.
        QTest::newRow("added") << "add" << 0 << 2 << "1500";
    }

    void editBetweenForecastAndRun()
    {
        QFETCH(QString, edit);
        QFETCH(int, added);
        QFETCH(int, updated);
        QFETCH(QString, hallAX);
        Project project;
        Anchor *before = project.anchor("Hall A");
        Run run(csvRows({"Hall A,,,1500,,", "Hall B,,,1600,,"}));
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toUpdate, 1);
        QCOMPARE(run.toAdd, 1);
        if (edit == QLatin1String("rename")) {
            before->insert(QStringLiteral("name"), QStringLiteral("Hall Z"));
        } else if (edit == QLatin1String("delete")) {
            project.nodes()->removeAnchor(before, true);
        } else if (edit == QLatin1String("add")) {
            auto *anchor = new Anchor();
            anchor->insert(QStringLiteral("name"), QStringLiteral("Hall B"));
            anchor->insert(QStringLiteral("sublocation_uid"), kHall);
            project.nodes()->insertAnchor(anchor, true);
        }
        QVERIFY(run.start());
        QCOMPARE(run.job.getAdded(), added);
        QCOMPARE(run.job.getUpdated(), updated);
        Anchor *hallA = nullptr;
        // After the deletion the model holds two anchors named Hall A, the deleted one and the one
        // the row added; the loop picks the live one.
        for (Anchor *anchor : project.anchorsNamed("Hall A")) {
            if (!anchor->isDeleted())
                hallA = anchor;
        }
        QVERIFY(hallA);
        QCOMPARE(hallA->value("loc_x").toString(), hallAX);
        // With no edit, or with Hall B added, the row updates the same object as before. After a
        // rename or a deletion it has to be another one.
        QCOMPARE(hallA == before, edit.isEmpty() || edit == QLatin1String("add"));
        // One Hall B in every case, whether the row or the edit created it.
        QCOMPARE(project.anchorsNamed("Hall B").size(), 1);
        QCOMPARE(project.anchorsNamed("Hall B").first()->value("loc_x").toString(), QStringLiteral("1600"));
        // The renamed anchor keeps its x, as no row names it any more.
        if (edit == QLatin1String("rename"))
            QCOMPARE(before->value("loc_x").toString(), QStringLiteral("1200"));
    }

    void equalRowIsSkipped()
    {
        Project project;
        CapturedLog log(true);
        // Every cell equals what the anchor holds once "anchor" is read as ANCHOR, so the row is
        // neither an update nor an addition.
        Run run(csvRows({"Hall A,AABBCCDDEEFF,anchor,1200,300,2500"}));
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toUpdate, 0);
        QVERIFY(run.start());
        QCOMPARE(lineOf(log, "1. "), QStringLiteral("1. Hall A [anchor skipped] mac = 'AABBCCDDEEFF' "
                                                     "[association skipped] (mac is not changed)"));
        QCOMPARE(run.job.getUpdated(), 0);
        QCOMPARE(run.job.getAdded(), 0);
        QCOMPARE(project.anchor("Hall A")->getChangedFlags(), 0);
    }

    // Row "Hall B" names the MAC that "Hall A" holds; a later row "Hall A" follows.
    void associationAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("holder");   // whose node Hall B's row names
        QTest::addColumn<QString>("nodeOf");    // which anchor holds the node afterwards
        QTest::addColumn<bool>("holderDeleted");
        QTest::addColumn<QList<int>>("counters"); // added, updated, deleted, opened, closed
        QTest::addColumn<QString>("tail");        // the end of Hall B's log line
        // Hall B is always added; the one update is the later row that moves Hall A to x 1300.
        QTest::newRow("keep") << 1 << "Hall A" << "Hall A" << false << QList<int>{1, 1, 0, 0, 0}
                              << " [association skipped] (user choice: keep old item)";
        QTest::newRow("move") << 2 << "Hall A" << "Hall B" << false << QList<int>{1, 1, 0, 1, 1}
                              << " [association closed] [association opened] (user choice: move to new item)";
        // With Hall A deleted, its later row finds no match and adds an anchor: two additions, no
        // update and one deletion.
        QTest::newRow("delete") << 3 << "Hall A" << "Hall B" << true << QList<int>{2, 0, 1, 1, 1}
                                << " [association closed] [association opened] [item deleted] (user choice: "
                                   "delete old item)";
        // An unknown answer leaves the node where it is and the counters as for "keep", but the
        // log line ends after the MAC and a warning names the number.
        QTest::newRow("unknown") << 7 << "Hall A" << "Hall A" << false << QList<int>{1, 1, 0, 0, 0}
                                 << " mac = 'AABBCCDDEEFF'";
        // The holder is a trackable here, so Hall A survives its deletion and its row is an update
        // again.
        QTest::newRow("delete a trackable") << 3 << "Tag 1" << "Hall B" << true << QList<int>{1, 1, 1, 1, 1}
                                            << "(user choice: delete old item)";
    }

    void associationAnswers()
    {
        QFETCH(int, answer);
        QFETCH(QString, holder);
        QFETCH(QString, nodeOf);
        QFETCH(bool, holderDeleted);
        QFETCH(QList<int>, counters);
        QFETCH(QString, tail);
        Project project(QStringLiteral(R"(| , "trackables": [{"name": "Tag 1", "mac": "665544332211"}])"));
        const QString mac = holder == QLatin1String("Tag 1") ? QStringLiteral("665544332211")
                                                             : QStringLiteral("AABBCCDDEEFF");
        CapturedLog log(true);
        Run run(csvRows({"Hall B," + mac + ",,,,", "Hall A,,,1300,,"}), {answer});
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());

        QCOMPARE(run.asked, QStringList{"1 Hall B"});
        DataNode *node = project.nodes()->findNodeByMac(mac);
        // value(0) gives null for an empty list where first() would assert, so a missing anchor
        // shows up as a failed comparison.
        QCOMPARE(node->parent(), static_cast<IProperties *>(project.anchorsNamed(nodeOf).value(0)));
        if (holder == QLatin1String("Tag 1")) {
            TrackableObject *tag = DocumentBuilder::trackable(project.document.get(), holder);
            QCOMPARE(tag->isDeleted(), holderDeleted);
        } else {
            QCOMPARE(project.anchorsNamed(QStringLiteral("Hall A")).first()->isDeleted(), holderDeleted);
        }
        // After a deletion the row "Hall A" adds a new anchor instead of updating the deleted one.
        const QList<Anchor *> hallAs = project.anchorsNamed(QStringLiteral("Hall A"));
        // Deleted anchors stay in the model, so deleting Hall A and adding it again leaves two.
        // The older one comes first, which is why the deletion is checked on first() and the new x
        // on last().
        QCOMPARE(hallAs.size(), holderDeleted && holder == QLatin1String("Hall A") ? 2 : 1);
        QCOMPARE(hallAs.last()->value("loc_x").toString(), QStringLiteral("1300"));
        QCOMPARE((QList<int>{run.job.getAdded(), run.job.getUpdated(), run.job.getDeleted(),
                             run.job.getAssociationsOpened(), run.job.getAssociationsClosed()}),
                 counters);
        QVERIFY2(lineOf(log, "1. Hall B").endsWith(tail), qPrintable(lineOf(log, "1. Hall B")));
        if (answer == 7)
            QVERIFY(log.warnings.contains(QStringLiteral("Unknown Association Action: 7")));
    }

    // Dismissing the question stops after that row; the row's anchor stays, unlogged.
    void breakAtTheQuestion()
    {
        Project project;
        CapturedLog log(true);
        // Three rows with the question in the middle: the one before it is applied in full, the
        // one after it not at all.
        Run run(csvRows({"Hall C,,,,,", "Hall B,AABBCCDDEEFF,,,,", "Hall D,,,,,"}), {0});
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QVERIFY(project.anchor("Hall C"));
        Anchor *hallB = project.anchor("Hall B");
        QVERIFY(hallB);
        // The anchor is inserted before the job asks about the node, so it remains after the
        // break, but without a node.
        QVERIFY(hallB->isInserted());
        QVERIFY(!hallB->getChildNode());
        QVERIFY(!project.anchor("Hall D"));
        QCOMPARE(project.nodes()->findNodeByMac("AABBCCDDEEFF")->parent(),
                 static_cast<IProperties *>(project.anchor("Hall A")));
        // A row's line is written only when the row is finished, and this one was broken off.
        QVERIFY(lineOf(log, "2. ").isEmpty());
        QVERIFY(log.debugEntries().contains(QStringLiteral("\nAssociationAction: Break")));
        // The answer 0 counts as a request to stop, and the job still emits Finish, as start() has
        // checked.
        QVERIFY(run.job.isBreakRequested());
    }

    // A stop asked for while a row is applied ends the loop before the next row.
    void stopBetweenRows()
    {
        Project project;
        Run run(csvRows({"Hall B,AABBCCDDEEFF,,,,", "Hall C,,,,,"}), {1});
        // Called while the job waits for its answer, so the stop is requested in the middle of row
        // 1. That row is still completed with the answer 1, and row 2 is never begun.
        run.onQuestion = [&] { run.job.requestBreak(); };
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QVERIFY(project.anchor("Hall B")->isInserted());
        QVERIFY(!project.anchor("Hall C"));
        QCOMPARE(run.job.getAdded(), 1);
    }

    // The node of the row's MAC is flagged deleted: a new node is made for the anchor.
    void deletedNodeIsReplaced()
    {
        Project project(QStringLiteral(R"(|, "nodes": [{"mac": "112233445566"}])"));
        DataNode *gone = project.nodes()->findNodeByMac(QStringLiteral("112233445566"));
        QVERIFY(gone);
        // The node stays in the model with its flag set, so a lookup by MAC alone could still
        // return it.
        gone->setDeleteFlag(true);
        Run run(csvRows({"Hall B,112233445566,,,,"}));
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        DataNode *node = project.anchor("Hall B")->getChildNode();
        QVERIFY(node);
        // Checked by pointer, since both nodes have the same MAC.
        QVERIFY(node != gone);
        QVERIFY(node->isInserted());
        QCOMPARE(run.job.getNodesAdded(), 1);
    }
};

// The test class with Q_OBJECT is defined in a .cpp, so its moc output is included below, after
// the full class definition that it needs.
MORVANDE_TEST_MAIN(TestAnchorImport)
#include "tst_anchorimport.moc"
