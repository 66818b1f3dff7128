/*
 * Runs NodeImport on small documents built in memory and compares what it leaves behind. Rows made
 * by csvRow() go into a Run, prepare() checks and normalizes the cells and forecasts the outcome,
 * and start() then applies the rows. The results are read from the nodes, the captured log lines
 * and the counts in the summary box. The job gets no document from the tests, so the document must
 * be made current before a Run is prepared.
 */
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/nodeimport.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/importjobrun.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

using Row = QHash<QString, QVariant>;
using Rows = QList<Row>;

// The job with its checked rows in view and its counters within reach.
class OpenNodeImport : public NodeImport
{
public:
    using NodeImport::NodeImport;
    // Read after prepare() to see what the checks made of a cell: upper-cased, replaced, removed
    // or left alone. The reference points into the job and is valid no longer than the job.
    const Rows &rows() const { return m_rows; }
    // Fills the counters without an import, in the order in which the summary shows them. The list
    // needs six entries, since at() accepts no index past the end.
    void setCounters(const QList<int> &counters)
    {
        m_added = counters.at(0);
        m_updated = counters.at(1);
        m_anchorsDeleted = counters.at(2);
        m_anchorsClosed = counters.at(3);
        m_trackablesDeleted = counters.at(4);
        m_trackablesClosed = counters.at(5);
    }
};

// Binds the shared import runner to the node job, with the MAC as key column. The answers reply to
// the question about a node that has a holder: in the tests below 0 cancels the import, 1 keeps
// the association, 2 closes it and 3 also deletes the holder.
struct Run : ImportJobRun<OpenNodeImport>
{
    explicit Run(const Rows &rows, const QList<int> &answers = {}, const QString &fileName = QStringLiteral("a.csv"))
        : ImportJobRun(rows, answers, QStringLiteral("mac_address"), fileName)
    {
    }
};

// A row from "name,mac,type" as the wizard gives it: the cells the line has, as text.
Row csvRow(const QString &line)
{
    static const QStringList keys{"name", "mac_address", "node_type"};
    // split() keeps empty parts, so "Lift,112233445566," gives three cells with an empty type,
    // while "Door 1" gives a single cell.
    const QStringList cells = line.split(QLatin1Char(','));
    Row row;
    // The first bound leaves the keys of a short line out of the row altogether, which is not the
    // same as an empty cell; the second drops cells beyond the known columns.
    for (int at = 0; at < cells.size() && at < keys.size(); ++at)
        row.insert(keys.at(at), cells.at(at));
    return row;
}

// Flattens each error to "line|column|value|text", so that a whole list can be compared at once
// and a mismatch shows readable text.
QStringList errorTexts(const QList<ImportThread::Error> &errors)
{
    QStringList texts;
    for (const ImportThread::Error &error : errors)
        texts << QStringLiteral("%1|%2|%3|%4").arg(error.line).arg(error.column, error.value, error.description);
    return texts;
}

// Returns the first debug entry with the prefix, or an empty string when there is none, which
// breakAtTheQuestion() uses as proof that a row wrote no line. The row prefixes include the dot
// and the space, so "1. " does not match "11. ".
QString lineOf(const CapturedLog &log, const QString &prefix)
{
    for (const QString &line : log.debugEntries()) {
        if (line.startsWith(prefix))
            return line;
    }
    return QString();
}

// The summary box as the user gets it.
ScriptedPrompts::Call summaryOf(const NodeImport &job)
{
    ScriptedPrompts prompts;
    // The answer has to be queued before the box is asked for, because no user is there to close
    // it.
    prompts.answerMessage(QMessageBox::Ok);
    job.showStatistic(nullptr);
    // value(0) gives a default Call if no box was shown, so the caller's comparison fails instead
    // of reading past the end.
    return prompts.calls().value(0);
}

// The six counts of the summary, in their order: nodes added and updated, anchors deleted
// and closed, trackables deleted and closed.
QList<int> summaryCounts(const NodeImport &job)
{
    // Matches only a bare cell that holds nothing but digits. Label cells carry a style attribute
    // or text and are passed over, so a change to the markup of the number cells must be followed
    // here.
    static const QRegularExpression count(QStringLiteral("<td>(\\d+)</td>"));
    QList<int> counts;
    auto matches = count.globalMatch(summaryOf(job).text);
    while (matches.hasNext())
        counts.append(matches.next().captured(1).toInt());
    return counts;
}

// Anchor "Hall A" holding the WIN node AABBCCDDEEFF; trackable "Tag 1" holding the TO node
// 665544332211; free nodes: 112233445566 ("Forklift", TO), 0A0B0C0D0E01 twice ("Twin one"
// and "Twin two", CP) and 0A0B0C0D0E02 flagged deleted. Made the current document.
struct Project
{
    // Nodes without a "uid" are looked up below with their MAC as UID. The twins share one MAC and
    // therefore need UIDs of their own to be told apart.
    Project()
        : document(DocumentBuilder::build(QStringLiteral(
                  R"({"anchors": [{"name": "Hall A", "area": "Hall", "mac": "AABBCCDDEEFF"}],)"
                  R"( "trackables": [{"name": "Tag 1", "mac": "665544332211"}],)"
                  R"( "nodes": [{"mac": "112233445566"}, {"mac": "0A0B0C0D0E01", "uid": "twin-1"},)"
                  R"( {"mac": "0A0B0C0D0E01", "uid": "twin-2"}, {"mac": "0A0B0C0D0E02"}]})")))
    {
        set("AABBCCDDEEFF", "AABBCCDDEEFF", "WIN");
        set("665544332211", "665544332211", "TO");
        set("112233445566", "Forklift", "TO");
        set("twin-1", "Twin one", "CP");
        set("twin-2", "Twin two", "CP");
        set("0A0B0C0D0E02", "Old", "CP");
        // The node stays in the model despite the flag, so its MAC can occur a second time once an
        // import adds a node for it.
        nodes()->findNodeByUID(QStringLiteral("0A0B0C0D0E02"))->setDeleteFlag(true);
        // This is the link between the project and the job. A second Project built later takes
        // over as the current document, and a Run prepared after that works on the later one.
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    // Has to return void because QVERIFY2 leaves it with a plain return when the UID is unknown.
    // Setting name and type this way leaves the changed flags at 0, which the checks on untouched
    // nodes rely on.
    void set(const QString &uid, const QString &name, const QString &type)
    {
        DataNode *node = nodes()->findNodeByUID(uid);
        QVERIFY2(node, qPrintable(uid));
        node->setName(name);
        node->setType(type);
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    // Looks up by UID, which stays the same when an import or a test changes the name, type or
    // MAC, and which separates the twins.
    DataNode *node(const QString &uid) const { return nodes()->findNodeByUID(uid); }
    // Deleted ones included, in the model's order.
    QList<DataNode *> nodesWithMac(const QString &mac) const
    {
        // Compares the stored text as it is, so the MAC must be given in upper case and in the
        // node's own spelling.
        QList<DataNode *> found;
        for (DataNode *node : nodes()->getAllNodes()) {
            if (node->getMac() == mac)
                found.append(node);
        }
        return found;
    }

    // Must stay declared before reset. Members are destroyed in reverse order, so reset goes while
    // the document still exists; it is also constructed before the constructor body makes the
    // document current.
    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
};

} // namespace

// QtTest calls the private slots as tests. A slot ending in "_data" fills the table for the slot
// of the same name, which then runs once per table row, with init() before and cleanup() after
// each run.
class TestNodeImport : public QObject
{
    Q_OBJECT
private slots:
    // Many tests read the rows' debug lines, which are written only while debug logging is on. A
    // test that needs it off changes the setting itself, after this has run.
    void init() { Log::setDebug(true); }
    // Also undoes a setting made inside a test, so that it does not carry over into the next one.
    void cleanup() { Log::setDebug(false); }

    // A row of the MAC 0A0B0C0D0E09 with one cell under test; the cell afterwards (an
    // invalid variant: removed) and the row's errors as line|column|value|text.
    void rowChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("errors");
        const QString type = QStringLiteral("node_type");
        // "tag" and "undef" are other words for TO and CP. The rows that follow show that case
        // does not matter for the words or for the type names themselves.
        QTest::newRow("type tag") << type << "tag" << QVariant("TO") << QStringList{};
        QTest::newRow("type Tag") << type << "Tag" << QVariant("TO") << QStringList{};
        QTest::newRow("type undef") << type << "undef" << QVariant("CP") << QStringList{};
        QTest::newRow("type win") << type << "win" << QVariant("WIN") << QStringList{};
        QTest::newRow("type to") << type << "to" << QVariant("TO") << QStringList{};
        QTest::newRow("type Cp") << type << "Cp" << QVariant("CP") << QStringList{};
        // Whole numbers are type codes: 1, 4 and 6 become WIN, 2 and 5 become TO.
        for (const char *code : {"1", "4", "6"})
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(code))) << type << code << QVariant("WIN")
                                                                           << QStringList{};
        for (const char *code : {"2", "5"})
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(code))) << type << code << QVariant("TO")
                                                                           << QStringList{};
        // Other whole numbers fall back to CP without an error. 123456789012 is larger than a
        // 32-bit int can hold and must still count as a number, not as an unknown type.
        for (const char *code : {"0", "3", "7", "-1", "123456789012"})
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(code))) << type << code << QVariant("CP")
                                                                           << QStringList{};
        QTest::newRow("type X") << type << "X" << QVariant("X")
                                << QStringList{"1|Type|X|Unknown type, allowed values are: WIN, TO, CP"};
        // Not a whole number, so it is no type code: like "X" it is reported and stays in the row
        // unchanged.
        QTest::newRow("type 1.5") << type << "1.5" << QVariant("1.5")
                                  << QStringList{"1|Type|1.5|Unknown type, allowed values are: WIN, TO, CP"};
        // An empty type is no error. The key is dropped, so an existing node keeps its type and a
        // new one gets the default.
        QTest::newRow("type empty") << type << "" << QVariant() << QStringList{};
        QTest::newRow("name empty") << "name" << "  " << QVariant() << QStringList{};
        QTest::newRow("name simplified") << "name" << " Door  1 " << QVariant("Door 1") << QStringList{};
        // The error shows the trimmed, empty value while the row keeps the blank it came with.
        QTest::newRow("mac empty") << "mac_address" << " " << QVariant(" ") << QStringList{"1|MAC||Empty MAC"};
        // Upper-casing happens in the check, so that a MAC typed in lower case finds the node that
        // stores it in upper case.
        QTest::newRow("mac lower case") << "mac_address" << "0a0b0c0d0e0f" << QVariant("0A0B0C0D0E0F")
                                        << QStringList{};
        QTest::newRow("mac reserved") << "mac_address" << "0A0B0C0DFFFF" << QVariant("0A0B0C0DFFFF")
                                      << QStringList{"1|MAC|0A0B0C0DFFFF|MAC cannot end with '0000', 'FFFF', 'FFFD'"};
    }

    void rowChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, cell);
        QFETCH(QVariant, stored);
        QFETCH(QStringList, errors);
        Project project;
        // Starts from a valid MAC so that any error comes from the cell under test. For the
        // "mac_address" rows, insert() replaces this value.
        Row row{{"mac_address", QStringLiteral("0A0B0C0D0E09")}};
        row.insert(key, cell);
        // Created before the Run so that it catches the warnings written during prepare().
        CapturedLog log;
        Run run({row});
        QCOMPARE(run.prepare(), errors.size());
        QCOMPARE(errorTexts(run.job.getErrors()), errors);
        // value() returns an invalid variant for a missing key, which is how a removed cell
        // matches the QVariant() in the table.
        QCOMPARE(run.job.rows().first().value(key), stored);
        // Each error is also logged as one warning, and a correct cell logs none.
        QCOMPARE(log.warnings.size(), errors.size());
    }

    // A line too short to reach the MAC column is as empty as a blank MAC: an error, and no
    // node without MAC.
    void rowWithoutMacIsAnError()
    {
        Project project;
        const int nodesBefore = project.nodes()->getAllNodes().size();
        // The first row has no MAC key at all, the second has an empty one. The third shows that
        // checking goes on after a bad row and that errors carry the row's own number, counted
        // from 1.
        Run run({csvRow("Door 1"), csvRow("Door 2,,tag"), csvRow("Door 3,0a0b0c0d0e09,x")});
        QCOMPARE(run.prepare(), 3);
        QCOMPARE(errorTexts(run.job.getErrors()),
                 (QStringList{"1|MAC||Empty MAC", "2|MAC||Empty MAC",
                              "3|Type|x|Unknown type, allowed values are: WIN, TO, CP"}));
        // The job is never started here: preparing the rows must not touch the model.
        QCOMPARE(project.nodes()->getAllNodes().size(), nodesBefore);
    }

    void importsNodes()
    {
        Project project;
        CapturedLog log(true);
        Run run({csvRow("Forklift,112233445566,Tag"),   // unchanged
                 csvRow(",0a0b0c0d0e06,6"),             // new, typed by its code
                 csvRow(",0a0b0c0d0e07,"),              // new, without name or type
                 csvRow("Door,0A0B0C0D0E02,1"),         // the deleted node's MAC: new
                 csvRow("Twin,0A0B0C0D0E01,"),          // the first of two nodes sharing a MAC
                 csvRow("Twin,0A0B0C0D0E08,win")});     // new, with a taken name
        QCOMPARE(run.prepare(), 0);
        // Only the twin is an update and four rows are new. "Tag" is normalized to TO, so the
        // Forklift row equals its node and is in neither count: 1 + 4 of the 6 rows.
        QCOMPARE(run.toUpdate, 1);
        QCOMPARE(run.toAdd, 4);
        // The progress range spans all rows, those that will be skipped included.
        QCOMPARE(run.job.getRange(), qMakePair(0, 6));
        QVERIFY(run.start());
        QVERIFY(run.asked.isEmpty());
        // The summary counts as the forecast did: the unchanged Forklift is no update.
        QCOMPARE(run.job.getUpdated(), 1);
        QCOMPARE(run.job.getAdded(), 4);

        DataNode *forklift = project.node("112233445566");
        QCOMPARE(forklift->getChangedFlags(), 0);
        QCOMPARE(lineOf(log, "1. "), QStringLiteral("1. 112233445566 [node skipped]"));

        // New nodes are looked up by MAC because their UID is not known to the test. Code 6 has
        // become WIN, and the missing name has been replaced by the MAC.
        QCOMPARE(project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E06"))->getType(), QStringLiteral("WIN"));
        QCOMPARE(lineOf(log, "2. "), QStringLiteral("2. 0A0B0C0D0E06 Name: 0A0B0C0D0E06, Type: WIN, [node added]"));

        // With both cells empty the node gets its MAC as name, CP as type and a UID of its own.
        DataNode *bare = project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E07"));
        QVERIFY(bare);
        QCOMPARE(bare->getName(), QStringLiteral("0A0B0C0D0E07"));
        QCOMPARE(bare->getType(), QStringLiteral("CP"));
        QVERIFY(bare->isInserted());
        QVERIFY(!bare->getUID().isEmpty());
        QCOMPARE(lineOf(log, "3. "), QStringLiteral("3. 0A0B0C0D0E07 Name: 0A0B0C0D0E07, Type: CP, [node added]"));

        // The deleted node is neither revived nor renamed. A second node with the same MAC is
        // added after it in the model's order.
        const QList<DataNode *> reused = project.nodesWithMac("0A0B0C0D0E02");
        QCOMPARE(reused.size(), 2);
        QCOMPARE(reused.first()->getName(), QStringLiteral("Old"));
        QCOMPARE(reused.last()->getName(), QStringLiteral("Door"));
        QVERIFY(reused.last()->isInserted());

        // The row takes the first twin in the model and leaves the second alone. The empty type
        // cell leaves CP in place.
        QCOMPARE(project.node("twin-1")->getName(), QStringLiteral("Twin"));
        QCOMPARE(project.node("twin-1")->getType(), QStringLiteral("CP"));
        QVERIFY(project.node("twin-1")->isChanged());
        QCOMPARE(project.node("twin-2")->getName(), QStringLiteral("Twin two"));
        QCOMPARE(project.node("twin-2")->getChangedFlags(), 0);
        QCOMPARE(lineOf(log, "5. "), QStringLiteral("5. 0A0B0C0D0E01 Name: Twin one -> Twin, [node updated]"));

        // Depends on the order of the rows: "Twin" was still free in the project, but the fifth
        // row has just given it to twin-1, so the sixth row's node gets a numbered name.
        QCOMPARE(project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E08"))->getName(), QStringLiteral("Twin (2)"));
        QVERIFY(log.debugEntries().contains(QStringLiteral("Node name changed from Twin to Twin (2)")));

        // The unchanged row was forecast as an update but is counted nowhere.
        QCOMPARE(summaryCounts(run.job), (QList<int>{4, 1, 0, 0, 0, 0}));
    }

    // The rows' debug lines are built only while debug logging is on: without it a row still
    // tells an unchanged node from a renamed or retyped one.
    void sameOutcomeWithoutTheDebugLog_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug log") << true;
        QTest::newRow("no debug log") << false;
    }

    void sameOutcomeWithoutTheDebugLog()
    {
        QFETCH(bool, debug);
        // Overrides what init() set and has to come before the Run, so that both prepare() and
        // start() work under the chosen setting.
        Log::setDebug(debug);
        Project project;
        CapturedLog log(true);
        Run run({csvRow("Forklift,112233445566,Tag"), csvRow(",0a0b0c0d0e06,6"), csvRow("Twin,0A0B0C0D0E01,"),
                 csvRow("Twin,0A0B0C0D0E08,win"), csvRow(",0a0b0c0d0e02,win")});
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());

        QCOMPARE(project.node("112233445566")->getChangedFlags(), 0);
        QCOMPARE(project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E06"))->getName(),
                 QStringLiteral("0A0B0C0D0E06"));
        QCOMPARE(project.node("twin-1")->getName(), QStringLiteral("Twin"));
        QVERIFY(project.node("twin-1")->isChanged());
        QCOMPARE(project.node("twin-2")->getChangedFlags(), 0);
        QCOMPARE(project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E08"))->getName(), QStringLiteral("Twin (2)"));
        // Five rows: the Forklift is unchanged, twin-1 is updated, and the MACs ending in 0E06,
        // 0E08 and 0E02 are added, the last because its old node is flagged deleted.
        QCOMPARE(summaryCounts(run.job), (QList<int>{3, 1, 0, 0, 0, 0}));
        // Without debug logging no entry may appear at all, which shows that the checks above
        // passed without the row lines.
        QCOMPARE(log.debugEntries().isEmpty(), !debug);
    }

    // A row finds its node by the MAC the node has now: one whose MAC was changed since the
    // project was read is updated under its new MAC, and its old MAC adds a node; a node
    // flagged deleted since is passed over.
    void findsNodesByTheirPresentMac()
    {
        Project project;
        DataNode *forklift = project.node("112233445566");
        // Changes the MAC but not the UID, so the node can be reached by its former MAC only as a
        // UID. updateNode() then passes the change to the model before the import looks anything
        // up.
        forklift->insert(QStringLiteral("mac_address"), QStringLiteral("1122334455AA"));
        project.nodes()->updateNode(forklift);
        DataNode *twin = project.node("twin-1");
        twin->setDeleteFlag(true);
        project.nodes()->updateNode(twin);
        Run run({csvRow("Lift,1122334455aa,"), csvRow("Old lift,112233445566,"), csvRow("Twin,0A0B0C0D0E01,")});
        QCOMPARE(run.prepare(), 0);
        // The updates are the Forklift under its new MAC and the twin that is left; the addition
        // is the old MAC, which no node has any more.
        QCOMPARE(run.toUpdate, 2);
        QCOMPARE(run.toAdd, 1);
        QVERIFY(run.start());

        QCOMPARE(forklift->getName(), QStringLiteral("Lift"));
        DataNode *oldMac = project.nodes()->findNodeByMac(QStringLiteral("112233445566"));
        // The old MAC must lead to a node, and to another one than the Forklift that used to have
        // it.
        QVERIFY(oldMac && oldMac != forklift);
        QCOMPARE(oldMac->getName(), QStringLiteral("Old lift"));
        // twin-1 is flagged deleted and keeps its name, so the row goes to twin-2, the next node
        // with that MAC.
        QCOMPARE(twin->getName(), QStringLiteral("Twin one"));
        QCOMPARE(project.node("twin-2")->getName(), QStringLiteral("Twin"));
        QCOMPARE(summaryCounts(run.job), (QList<int>{1, 2, 0, 0, 0, 0}));
    }

    // Without a holder a node changes its type without a question; an empty type cell keeps it.
    void freeNodeChangesTypeWithoutQuestion_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("TO made WIN") << "Forklift,112233445566,4" << "WIN"
                                     << "1. 112233445566 Type: TO -> WIN, [node updated]";
        QTest::newRow("empty type") << "Lift,112233445566," << "TO"
                                    << "1. 112233445566 Name: Forklift -> Lift, [node updated]";
        // A type cell with only a blank counts as empty. With nothing left to change, the row is
        // logged as skipped.
        QTest::newRow("empty name and type") << ",112233445566, " << "TO" << "1. 112233445566 [node skipped]";
    }

    void freeNodeChangesTypeWithoutQuestion()
    {
        QFETCH(QString, row);
        QFETCH(QString, type);
        QFETCH(QString, line);
        Project project;
        CapturedLog log(true);
        Run run({csvRow(row)});
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QVERIFY(run.asked.isEmpty());
        QCOMPARE(project.node("112233445566")->getType(), type);
        QCOMPARE(lineOf(log, "1. "), line);
    }

    // The row renames and retypes the node of a holder, then a new node follows.
    void associationAnswers_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("type");         // the node's type afterwards
        QTest::addColumn<bool>("held");            // still held by its holder
        QTest::addColumn<bool>("holderDeleted");
        QTest::addColumn<QString>("tail");         // the end of the row's log line
        QTest::addColumn<QList<int>>("counts");    // as the summary shows them
        const QString anchorNode = QStringLiteral("AABBCCDDEEFF");
        const QString tagNode = QStringLiteral("665544332211");
        // Deleting the holder also closes the association, so both anchor counters go up. The
        // leading 1 is the new node of the second row, the next one the renamed node.
        QTest::newRow("anchor, delete") << anchorNode << 3 << "TO" << false << true
                                        << "Type: WIN -> TO, [association closed][anchor deleted][node updated]"
                                        << QList<int>{1, 1, 1, 1, 0, 0};
        QTest::newRow("anchor, close") << anchorNode << 2 << "TO" << false << false
                                       << "Type: WIN -> TO, [association closed][node updated]"
                                       << QList<int>{1, 1, 0, 1, 0, 0};
        // Keeping the association drops only the change of type. The new name is still applied, so
        // the node counts as updated.
        QTest::newRow("anchor, keep") << anchorNode << 1 << "WIN" << true << false
                                      << "[association skipped][node updated]" << QList<int>{1, 1, 0, 0, 0, 0};
        // 9 is not one of the known answers. It has the effect of keeping the association, but
        // logs a warning in place of the "[association skipped]" mark.
        QTest::newRow("anchor, unknown answer") << anchorNode << 9 << "WIN" << true << false
                                                << "Name: AABBCCDDEEFF -> Renamed, [node updated]"
                                                << QList<int>{1, 1, 0, 0, 0, 0};
        // The same steps for a trackable, counted in the last two places instead of the anchor's.
        QTest::newRow("trackable, delete") << tagNode << 3 << "WIN" << false << true
                                           << "Type: TO -> WIN, [association closed][trackable deleted][node updated]"
                                           << QList<int>{1, 1, 0, 0, 1, 1};
        QTest::newRow("trackable, close") << tagNode << 2 << "WIN" << false << false
                                          << "Type: TO -> WIN, [association closed][node updated]"
                                          << QList<int>{1, 1, 0, 0, 0, 1};
    }

    void associationAnswers()
    {
        QFETCH(QString, mac);
        QFETCH(int, answer);
        QFETCH(QString, type);
        QFETCH(bool, held);
        QFETCH(bool, holderDeleted);
        QFETCH(QString, tail);
        QFETCH(QList<int>, counts);
        Project project;
        const bool anchorHeld = mac == QLatin1String("AABBCCDDEEFF");
        // The two lookups return different pointer types, so one side is cast to the base class to
        // give the conditional expression a common type.
        IProperties *holder = anchorHeld ? static_cast<IProperties *>(DocumentBuilder::anchor(project.document.get(), "Hall A"))
                                         : DocumentBuilder::trackable(project.document.get(), "Tag 1");
        CapturedLog log(true);
        // Asks for the type opposite to the node's own, since a change of type on a held node is
        // what raises the question. The second row shows that the import goes on after the answer.
        Run run({csvRow("Renamed," + mac + "," + (anchorHeld ? "TO" : "WIN")), csvRow(",0A0B0C0D0E07,")}, {answer});
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());

        // One question in all, recorded as row number and MAC; the new node of the second row
        // raises none.
        QCOMPARE(run.asked, QStringList{"1 " + mac});
        DataNode *node = project.node(mac);
        QCOMPARE(node->getName(), QStringLiteral("Renamed"));
        QCOMPARE(node->getType(), type);
        // Closing the association leaves the node without a parent; otherwise it must still be the
        // same holder.
        QCOMPARE(node->parent(), held ? holder : nullptr);
        QCOMPARE(holder->isDeleted(), holderDeleted);
        QVERIFY(node->isChanged());
        QVERIFY2(lineOf(log, "1. ").endsWith(tail), qPrintable(lineOf(log, "1. ")));
        QVERIFY(project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E07")));
        QCOMPARE(summaryCounts(run.job), counts);
        // Compares in both directions: the warning has to appear for 9 and must not appear for any
        // other answer.
        QCOMPARE(log.warnings.contains(QStringLiteral("Unknown Association Action: 9")), answer == 9);
    }

    // Data where the type does not say the holder: a WIN node held by a trackable, deleted
    // on the user's word, goes as the trackable it is.
    void deleteFollowsTheHolderNotTheType()
    {
        Project project;
        // Gives the trackable's node the type that anchor nodes have here, so that type and holder
        // disagree.
        project.set("665544332211", "665544332211", "WIN");
        TrackableObject *tag = DocumentBuilder::trackable(project.document.get(), "Tag 1");
        CapturedLog log(true);
        Run run({csvRow(",665544332211,TO")}, {3});
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QVERIFY(tag->isDeleted());
        QVERIFY(!project.node("665544332211")->parent());
        QCOMPARE(project.node("665544332211")->getType(), QStringLiteral("TO"));
        QVERIFY(!DocumentBuilder::anchor(project.document.get(), "Hall A")->isDeleted());
        // The deletion is counted under trackables, following the holder, although the node was
        // WIN.
        QCOMPARE(summaryCounts(run.job), (QList<int>{0, 1, 0, 0, 1, 1}));

        // Of neither WIN nor TO: the answer leaves everything alone.
        Project other;
        // This project is now the current document, so the next Run works on it and not on the
        // first one.
        other.set("AABBCCDDEEFF", "AABBCCDDEEFF", "CP");
        Run leaveAlone({csvRow(",AABBCCDDEEFF,TO")}, {3});
        QCOMPARE(leaveAlone.prepare(), 0);
        QVERIFY(leaveAlone.start());
        // Even answer 3 has no effect for a held CP node: it stays with its holder, and as the row
        // brings no name either, nothing is counted.
        QCOMPARE(other.node("AABBCCDDEEFF")->getType(), QStringLiteral("CP"));
        QVERIFY(other.node("AABBCCDDEEFF")->parent());
        QCOMPARE(other.node("AABBCCDDEEFF")->getChangedFlags(), 0);
        QCOMPARE(summaryCounts(leaveAlone.job), (QList<int>{0, 0, 0, 0, 0, 0}));
    }

    // Cancelling the question stops after the rows before it; the row's node keeps its name
    // and type and nothing after it runs.
    void breakAtTheQuestion()
    {
        Project project;
        CapturedLog log(true);
        // The answer 0 cancels at the second row, so the first row is finished and the third must
        // never be reached.
        Run run({csvRow("Gate,0a0b0c0d0e07,"), csvRow("Renamed,AABBCCDDEEFF,TO"), csvRow("Late,0a0b0c0d0e08,")}, {0});
        QCOMPARE(run.prepare(), 0);
        // Cancelling is not a failure: start() still returns true, and the stop shows only in
        // isBreakRequested().
        QVERIFY(run.start());
        QVERIFY(run.job.isBreakRequested());
        QVERIFY(project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E07")));
        QVERIFY(!project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E08")));
        DataNode *node = project.node("AABBCCDDEEFF");
        QCOMPARE(node->getName(), QStringLiteral("AABBCCDDEEFF"));
        QCOMPARE(node->getType(), QStringLiteral("WIN"));
        QCOMPARE(node->getChangedFlags(), 0);
        QVERIFY(node->parent());
        // A cancelled row writes no line of its own, only the note about the break checked next.
        QVERIFY(lineOf(log, "2. ").isEmpty());
        QVERIFY(log.debugEntries().contains(QStringLiteral("\nAssociationAction: Break")));
        QCOMPARE(summaryCounts(run.job), (QList<int>{1, 0, 0, 0, 0, 0}));
    }

    // A stop asked for while a row is in hand ends the loop before the next row.
    void stopBetweenRows()
    {
        Project project;
        Run run({csvRow(",AABBCCDDEEFF,TO"), csvRow(",0a0b0c0d0e07,")}, {2});
        // The hook runs while the first row waits for its answer. That row is still completed with
        // answer 2, so its node becomes TO, and the request takes effect before the second row.
        run.onQuestion = [&] { run.job.requestBreak(); };
        QCOMPARE(run.prepare(), 0);
        QVERIFY(run.start());
        QCOMPARE(project.node("AABBCCDDEEFF")->getType(), QStringLiteral("TO"));
        QVERIFY(!project.nodes()->findNodeByMac(QStringLiteral("0A0B0C0D0E07")));
    }

    // A row finds its node by either spelling of the MAC, 12 characters or 16 with "FFFE" in
    // the middle, and updates it instead of adding a second node for the same radio.
    void eitherSpellingFindsTheNode()
    {
        // Builds its own document because it needs a node stored with a 16-character MAC, which
        // Project does not have.
        std::unique_ptr<Document> document(DocumentBuilder::build(
                QStringLiteral(R"({"nodes": [{"mac": "70B3D5FFFE0A0005"}, {"mac": "112233445566"}]})")));
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        NodesModel *nodes = document->getNodesModel();
        // Each row uses the spelling its node does not have: 70B3D5 + 0A0005 must find 70B3D5 +
        // FFFE + 0A0005, and 112233 + FFFE + 445566 must find 112233445566.
        Run run({csvRow("Door,70b3d50a0005,CP"), csvRow("Gate,112233FFFE445566,CP")});
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toUpdate, 2);
        QCOMPARE(run.toAdd, 0);
        QVERIFY(run.start());
        QCOMPARE(nodes->getAllNodes().size(), 2);
        // The nodes keep the spelling they had; the row's spelling serves only to find them.
        QCOMPARE(nodes->findNodeByMac(QStringLiteral("70B3D5FFFE0A0005"))->getName(), QStringLiteral("Door"));
        QCOMPARE(nodes->findNodeByMac(QStringLiteral("112233445566"))->getName(), QStringLiteral("Gate"));
        QCOMPARE(summaryCounts(run.job), (QList<int>{0, 2, 0, 0, 0, 0}));
    }

    // No rows is a valid import: the range is (0, 0), start() succeeds without a question, and the
    // summary shows six zeros.
    void emptyFile()
    {
        Project project;
        Run run({});
        QCOMPARE(run.prepare(), 0);
        QCOMPARE(run.toAdd, 0);
        QCOMPARE(run.toUpdate, 0);
        QCOMPARE(run.job.getRange(), qMakePair(0, 0));
        QVERIFY(run.start());
        QVERIFY(run.asked.isEmpty());
        QCOMPARE(summaryCounts(run.job), (QList<int>{0, 0, 0, 0, 0, 0}));
    }

    void summary_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "a.csv" << "a.csv";
        // The box shows rich text, so a "<" in a file name has to be escaped or it would be read
        // as the start of a tag.
        QTest::newRow("markup in the name") << "a<b.csv" << "a&lt;b.csv";
    }

    void summary()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        // The job has no rows and is never run; the counters alone supply the numbers of the box.
        OpenNodeImport job(nullptr, fileName, {});
        job.setCounters({1, 2, 1, 1, 0, 0});
        const ScriptedPrompts::Call call = summaryOf(job);
        QCOMPARE(call.kind, ScriptedPrompts::Kind::Message);
        QCOMPARE(call.title, QStringLiteral("Importing Nodes"));
        QCOMPARE(call.icon, QMessageBox::Information);
        QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(call.textFormat, Qt::RichText);
        // Compared in full, so every change to the summary's wording, spacing or order has to be
        // made here too. The file name is inserted in its escaped form.
        const QString expected =
                QStringLiteral("<html>"
                               "  <body>"
                               "    <p>Imported data from:&ensp;<i>%1</i>:</p>"
                               "    <table>"
                               "      <tr><td>Nodes:</td></tr>"
                               "      <tr><td style=\"padding-left:2em;\">Added: </td><td>1</td></tr>"
                               "      <tr><td style=\"padding-left:2em;\">Updated: </td><td>2</td></tr>"
                               "      <tr><td>Anchors:</td></tr>"
                               "      <tr><td style=\"padding-left:2em;\">Deleted: </td><td>1</td></tr>"
                               "      <tr><td style=\"padding-left:2em;\">Closed Associations: </td><td>1</td></tr>"
                               "      <tr><td>Trackables:</td></tr>"
                               "      <tr><td style=\"padding-left:2em;\">Deleted: </td><td>0</td></tr>"
                               "      <tr><td style=\"padding-left:2em;\">Closed Associations: </td><td>0</td></tr>"
                               "    </table>"
                               "    <p>More detailed information in the log.</p>"
                               "    <p><b><i>Reminder: To finalize your import, please save the project to the "
                               "server. Use \"File -> Save to Server\" from the main menu.</i></b></p>"
                               "  </body>"
                               "</html>")
                        .arg(shown);
        QCOMPARE(call.text, expected);
    }
};

// The .moc include belongs after the class: the Q_OBJECT class is defined in this source file, so
// its generated code has to be compiled here, where the definition is known.
MORVANDE_TEST_MAIN(TestNodeImport)
#include "tst_nodeimport.moc"
