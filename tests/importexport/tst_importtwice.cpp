// A file imported twice, as people do when they are not sure the first import went through:
// the second finds what the first made, names repeated in the file included, and changes
// nothing. And a file of more new radio nodes than the network has node ids left: the
// forecast says how many rows fit before anything is added, and the run stops there.

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/anchorimport.h"
#include "importexport/nodeimport.h"
#include "importexport/progressdialog.h"
#include "importexport/trackableimport.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/importjobrun.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/importreport.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using Row = QHash<QString, QVariant>;
using Rows = QList<Row>;

// The anchor imports here, through HallAnchorImport or made directly in questionCarriesTheNotes,
// go to this one area, so an anchor of another area is never the target of a row.
const QString kHall = QStringLiteral("area-hall");

// The anchor import into the area "Hall", made as the other jobs are.
class HallAnchorImport : public AnchorImport
{
public:
    HallAnchorImport(QObject *parent, const QString &fileName, const Rows &rows)
        : AnchorImport(parent, kHall, fileName, rows)
    {
    }
};

// A row from "name,mac,value" as the wizard gives it, for the kind: the value is an anchor's X,
// a trackable's default height or a node's type. Cells left empty are left out.
Row csvRow(const QString &kind, const QString &line)
{
    // Any kind other than "anchors" or "trackables" counts as nodes, here as in importRows, so a
    // misspelt kind gives node rows and no error.
    const QString valueKey = kind == QLatin1String("anchors")      ? QStringLiteral("loc_x")
                             : kind == QLatin1String("trackables") ? QStringLiteral("default_height")
                                                                   : QStringLiteral("node_type");
    const QStringList keys{QStringLiteral("name"), QStringLiteral("mac_address"), valueKey};
    // Empty parts are kept by split: "Dup,,1" gives three cells, and the value stays in the third
    // place, where valueKey expects it. There is no quoting, so a cell cannot hold a comma.
    const QStringList cells = line.split(QLatin1Char(','));
    Row row;
    // A line with fewer cells leaves the last keys out, and cells past the third are dropped.
    for (int at = 0; at < cells.size() && at < keys.size(); ++at) {
        if (!cells.at(at).isEmpty())
            row.insert(keys.at(at), cells.at(at));
    }
    return row;
}

// The order of the lines is kept: the row numbers in the expected notes and summaries count these
// lines from 1.
Rows csvRows(const QString &kind, const QStringList &lines)
{
    Rows rows;
    for (const QString &line : lines)
        rows.append(csvRow(kind, line));
    return rows;
}

// What one import did, as its forecast and its summary tell it.
struct Outcome
{
    // The defaults are values that a completed run does not report. A check such as added == 0
    // therefore fails if the run never started, instead of passing by chance.
    int errors = -1;
    int toAdd = -1;
    int toUpdate = -1;
    // Here -1 is a real answer, that all rows fit, so the value for "not asked" is -2.
    int rowsThatFit = -2;
    QStringList notes;
    bool finished = false;
    int added = -1;
    int updated = -1;
    int nodesAdded = -1;
    int opened = -1;
    QList<QPair<QString, QString>> renamed;
    QString summary;
};

// Forecasts and runs one job of the given type. The job lives only as long as this call, so all
// that the tests look at is copied into the outcome.
template <class Job>
Outcome runImport(const Rows &rows)
{
    ImportJobRun<Job> run(rows);
    Outcome outcome;
    // The forecast comes from prepare, so the counts, the fit and the notes are read after it and
    // before start, while the document is still as the forecast saw it.
    outcome.errors = run.prepare();
    outcome.toAdd = run.toAdd;
    outcome.toUpdate = run.toUpdate;
    outcome.rowsThatFit = run.job.rowsThatFit();
    outcome.notes = run.job.forecastNotes();
    // Rows with errors are not imported: finished stays false and the counts of the run stay -1.
    if (outcome.errors != 0)
        return outcome;
    outcome.finished = run.start();
    outcome.added = run.job.getAdded();
    outcome.updated = run.job.getUpdated();
    outcome.nodesAdded = run.job.getNodesAdded();
    outcome.opened = run.job.getAssociationsOpened();
    outcome.renamed = run.job.getRenamed();
    // The text is made inside this call, so it follows the default locale in force at this moment;
    // summaryGroupsDigits relies on that.
    outcome.summary = importReportText(&run.job);
    return outcome;
}

// Makes a new job on each call, so two calls with the same rows are two separate imports. No
// document is passed, so the tests set the current document first.
Outcome importRows(const QString &kind, const Rows &rows)
{
    if (kind == QLatin1String("anchors"))
        return runImport<HallAnchorImport>(rows);
    if (kind == QLatin1String("trackables"))
        return runImport<TrackableImport>(rows);
    return runImport<NodeImport>(rows);
}

// Every live item of the kind as a person sees it in its panel, with the flags a save would
// send, sorted: "name|value|node MAC|flags". For nodes the value is the type, and the node id
// follows.
QStringList itemsOf(const QString &kind, const Document *document)
{
    NodesModel *model = document->getNodesModel();
    QStringList items;
    // An anchor or trackable without a radio node gets an empty MAC field, so gaining or losing a
    // node changes its text.
    const auto macOf = [](const DataNode *node) { return node ? node->getMac() : QString(); };
    // An anchor's text also has the uid of its area, between the MAC and the flags, so an anchor
    // moved to another area would show as changed. The flags go in by a second arg call, which
    // fills the lowest marker left.
    if (kind == QLatin1String("anchors")) {
        for (const Anchor *anchor : model->getAnchors()) {
            if (!anchor->isDeleted())
                items << QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(anchor->getName(), anchor->value("loc_x").toString(),
                                      macOf(anchor->getChildNode()), anchor->getSubLocationUID())
                                 .arg(anchor->getChangedFlags());
        }
    } else if (kind == QLatin1String("trackables")) {
        for (const TrackableObject *trackable : model->getAllTracks()) {
            if (!trackable->isDeleted())
                items << QStringLiteral("%1|%2|%3|%4")
                                 .arg(trackable->getName(), trackable->value("default_height").toString(),
                                      macOf(trackable->getChildNode()))
                                 .arg(trackable->getChangedFlags());
        }
    }
    // The nodes are listed for every kind, because importing anchors or trackables can add nodes
    // too. The mark "node " in front tells them from the items of the kind itself.
    for (const DataNode *node : model->getAllNodes()) {
        if (!node->isDeleted())
            items << QStringLiteral("node %1|%2|%3|%4|%5")
                             .arg(node->getName(), node->getType(), node->getMac())
                             .arg(node->getNodeID())
                             .arg(node->getChangedFlags());
    }
    // Sorted, so that comparing two lists does not depend on the order in which the model holds
    // its items.
    items.sort();
    return items;
}

// The names of the kind's live items, sorted.
QStringList namesOf(const QString &kind, const Document *document)
{
    const QLatin1String nodeMark("node ");
    QStringList names;
    for (const QString &item : itemsOf(kind, document)) {
        // The mark is the only thing that tells a node from an anchor or trackable here, so no
        // anchor or trackable in these tests may have a name that starts with "node ".
        const bool node = item.startsWith(nodeMark);
        // Keeps the nodes for the kind "nodes" and the other items for the other kinds. "node
        // Dup|WIN|..." is cut at the first bar to "node Dup", and then the five characters of the
        // mark are dropped.
        if (node == (kind == QLatin1String("nodes")))
            names << item.section(QLatin1Char('|'), 0, 0).mid(node ? nodeMark.size() : 0);
    }
    // The order of itemsOf does not do for bare names: a space sorts before a bar, so "Dup (2)|"
    // comes before "Dup|" there, while "Dup" comes before "Dup (2)" here.
    names.sort();
    return names;
}

// A project of nodes holding every node id of 1 to 0xFFFE but those in free, each with a MAC
// of its own ("CD" and the id); the project's other nodes keep theirs.
void fillNodeIds(NodesModel *model, const QList<int> &free)
{
    // That makes 65534 ids. The test that compares freeNodeIdCount with the free list right after
    // filling would fail if the model counted another range.
    constexpr int kLastNodeId = 0xFFFE;
    QList<DataNode *> nodes;
    nodes.reserve(kLastNodeId);
    for (int id = 1; id <= kLastNodeId; ++id) {
        // A plain search of the list is enough, as the tests leave at most four ids free.
        if (free.contains(id))
            continue;
        auto *node = new DataNode();
        // Five hex digits after seven fixed characters make the twelve of a MAC: id 7 gives
        // CD0000000007, and 0xFFFE gives CD000000FFFE. The hex digits come out in lower case,
        // hence toUpper.
        const QString mac = QStringLiteral("CD00000%1").arg(id, 5, 16, QLatin1Char('0')).toUpper();
        node->insert(QStringLiteral("uid"), QStringLiteral("id-%1").arg(id));
        node->insert(QStringLiteral("mac_address"), mac);
        node->insert(QStringLiteral("name"), mac);
        node->insert(QStringLiteral("node_type"), QStringLiteral("CP"));
        node->insert(QStringLiteral("node_id"), id);
        nodes.append(node);
    }
    model->setNodes(nodes);
}

} // namespace

// Each slot ending in _data fills the table for the test of the same name, which Qt Test then runs
// once per row. Every run builds a document of its own, so no row sees what another imported.
class TestImportTwice : public QObject
{
    Q_OBJECT
private slots:
    void secondImportChangesNothing_data();
    void secondImportChangesNothing();
    void forecastNamesRepeatedNames();
    void forecastPastTheFreeNodeIds_data();
    void forecastPastTheFreeNodeIds();
    void questionCarriesTheNotes_data();
    void questionCarriesTheNotes();
    void summaryGroupsDigits();
};

void TestImportTwice::secondImportChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("before"); // the project, as DocumentBuilder reads it
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("names"); // of the kind's items after the first import
    QTest::addColumn<QString>("untouched"); // an item of the project the imports leave alone

    const QStringList dup{"Dup,AA0000000001,100", "Dup,AA0000000002,200", "Dup,AA0000000003,300",
                          "A02,AA0000000004,400"};
    // The same names and MACs as dup, with a node type in place of the number, since the third
    // cell of a node row is its type.
    const QStringList dupNodes{"Dup,AA0000000001,WIN", "Dup,AA0000000002,TO", "Dup,AA0000000003,CP",
                               "A02,AA0000000004,WIN"};
    const QStringList dupNames{"A02", "Dup", "Dup (2)", "Dup (3)"};
    for (const char *kind : {"anchors", "trackables"}) {
        QTest::addRow("%s: three rows Dup and one A02", kind) << kind << "" << dup << dupNames << "";
        // With no MAC in the rows, the second import has to find the items by other means. The
        // numbering counts the rows named Dup only: Solo between them does not make a gap.
        QTest::addRow("%s: repeated names without MACs", kind)
                << kind << "" << QStringList{"Dup,,1", "Dup,,2", "Solo,,3", "Dup,,4"}
                << QStringList{"Dup", "Dup (2)", "Dup (3)", "Solo"} << "";
        // Rows alike in every cell still make two items, and the second import has to find both.
        QTest::addRow("%s: the same values on repeated rows", kind)
                << kind << "" << QStringList{"Dup,,5", "Dup,,5"} << QStringList{"Dup", "Dup (2)"} << "";
    }
    // The Dup of the same area is one of the four names expected, so a row takes it over and no
    // fourth Dup appears. It is not listed as untouched for that reason.
    QTest::addRow("anchors: the project holds Dup already")
            << "anchors" << R"json({"anchors": [{"name": "Dup", "area": "Hall", "x": 7}]})json" << dup << dupNames << "";
    // The Dup of the other area stays as it is but keeps its name taken for the whole project, so
    // the three rows become "Dup (2)" to "Dup (4)".
    QTest::addRow("anchors: Dup is an anchor of another area")
            << "anchors" << R"json({"anchors": [{"name": "Dup", "area": "Annex", "x": 7}]})json" << dup
            << QStringList{"A02", "Dup", "Dup (2)", "Dup (3)", "Dup (4)"} << "Dup";
    // "Dup (2)" here was not made by an import of a repeated name, so the row "Dup" must add an
    // anchor and not take this one over.
    QTest::addRow("anchors: the project holds a numbered name of its own")
            << "anchors" << R"json({"anchors": [{"name": "Dup (2)", "area": "Hall", "x": 7}]})json"
            << QStringList{"Dup,,100"} << QStringList{"Dup", "Dup (2)"} << "Dup (2)";
    QTest::addRow("trackables: the project holds Dup already")
            << "trackables" << R"json({"trackables": [{"name": "Dup"}]})json" << dup << dupNames << "";
    QTest::addRow("nodes: three rows Dup and one A02") << "nodes" << "" << dupNodes << dupNames << "";
    // The JSON gives only the MAC; the test itself names this node Dup. Its MAC is in none of the
    // rows, so it is left alone and the rows are numbered from 2.
    QTest::addRow("nodes: the project holds a node named Dup")
            << "nodes" << R"json({"nodes": [{"mac": "BB0000000001"}]})json" << dupNodes
            << QStringList{"A02", "Dup", "Dup (2)", "Dup (3)", "Dup (4)"} << "Dup";
}

// The second import forecasts nothing, adds, updates and renames nothing, and leaves every
// item and every flag a save would send as the first import left them.
void TestImportTwice::secondImportChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, before);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, names);
    QFETCH(QString, untouched);
    std::unique_ptr<Document> document = DocumentBuilder::build(before);
    // Declared after the document, so it is destroyed before it, also when a failed check returns
    // early.
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // The node has to be named before untouchedBefore is taken, as the name and the flags are part
    // of the text compared. Only one row of the table gets here; another project of nodes would
    // need this MAC or its own step.
    if (kind == QLatin1String("nodes") && !before.isEmpty()) {
        DataNode *named = DocumentBuilder::node(document.get(), "BB0000000001");
        named->setName(QStringLiteral("Dup"));
        document->getNodesModel()->updateNode(named);
    }
    // The bar at the end keeps "Dup" from matching "Dup (2)", and the escape is needed for the
    // parentheses of a name like "Dup (2)".
    const QStringList untouchedBefore = itemsOf(kind, document.get())
                                                .filter(QRegularExpression(QStringLiteral("^(node )?%1\\|")
                                                                                   .arg(QRegularExpression::escape(untouched))));
    const Rows rows = csvRows(kind, lines);

    const Outcome first = importRows(kind, rows);
    QCOMPARE(first.errors, 0);
    QVERIFY(first.finished);
    QCOMPARE(namesOf(kind, document.get()), names);
    // Taken between the two imports: it holds the flags, node MACs and node ids too, so a second
    // import that rewrote equal values and raised a flag would be noticed.
    const QStringList afterFirst = itemsOf(kind, document.get());

    const Outcome second = importRows(kind, rows);
    QCOMPARE(second.errors, 0);
    QCOMPARE(second.toAdd, 0);
    QCOMPARE(second.toUpdate, 0);
    QVERIFY(second.finished);
    QCOMPARE(second.added, 0);
    QCOMPARE(second.updated, 0);
    QCOMPARE(second.nodesAdded, 0);
    QCOMPARE(second.opened, 0);
    QCOMPARE(second.renamed, (QList<QPair<QString, QString>>{}));
    QCOMPARE(itemsOf(kind, document.get()), afterFirst);
    if (!untouched.isEmpty()) {
        // Without this check an empty list would let the loop below pass with nothing compared.
        QVERIFY(!untouchedBefore.isEmpty());
        // Comparing with the state after the first import is enough, since the check above found
        // the state after the second to be the same.
        for (const QString &item : untouchedBefore)
            QVERIFY2(afterFirst.contains(item), qPrintable(item));
    }
}

// The rows that repeat a name are named before anything is added, the names in the order the
// file first gives them.
void TestImportTwice::forecastNamesRepeatedNames()
{
    std::unique_ptr<Document> document = DocumentBuilder::build();
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // Of the 15 rows, Dup has 3 and Hall, B, C, D and E have 2 each. First uses do not count as
    // repeats, so 2 + 5 = 7 rows repeat a name. The note spells out five names, and E is the "1
    // more name".
    const QStringList lines{"Dup,,1", "Hall,,2", "Dup,,3", "A,,4", "Hall,,5", "Dup,,6", "B,,7", "B,,8",
                            "C,,9", "C,,1", "D,,2", "D,,3", "E,,4", "E,,5", "F,,6"};
    const Outcome outcome = importRows(QStringLiteral("anchors"), csvRows(QStringLiteral("anchors"), lines));
    QCOMPARE(outcome.toAdd, 15);
    QCOMPARE(outcome.notes,
             QStringList{"7 rows repeat the name of an earlier row: \"Dup\" in 3 rows, \"Hall\" in 2 rows, \"B\" in 2 "
                         "rows, \"C\" in 2 rows, \"D\" in 2 rows and 1 more name. A name is given once in the "
                         "project: a repeated one is numbered, as \"Dup (2)\", \"Dup (3)\" and so on."});
    QCOMPARE(outcome.rowsThatFit, -1);

    // This runs in the same document, after the 15 anchors were added: the note is about names
    // repeated within the file, and a file of one row has none.
    const Outcome single = importRows(QStringLiteral("anchors"), csvRows(QStringLiteral("anchors"), {"New,,1"}));
    QCOMPARE(single.notes, QStringList{});
}

void TestImportTwice::forecastPastTheFreeNodeIds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("free");    // the node ids no node holds
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("fit");            // rows that fit; -1 all
    QTest::addColumn<QList<int>>("given");   // the ids the new nodes get, in row order
    QTest::addColumn<QString>("note");

    const QStringList four{"N1,AA0000000001,1", "N2,AA0000000002,2", "N3,AA0000000003,3", "N4,AA0000000004,4"};
    // Rows are counted from 1: with two ids free, rows 1 and 2 fit and row 3 is the first that
    // does not.
    const QString twoOfFour = "Only the first 2 of the 4 rows fit: the network has node ids for 2 more radio "
                              "nodes, and row 3 would add one more. The import stops before row 3.";
    for (const char *kind : {"anchors", "trackables", "nodes"}) {
        const QStringList rows = QString::fromLatin1(kind) == QLatin1String("nodes")
                                         ? QStringList{"N1,AA0000000001,WIN", "N2,AA0000000002,WIN",
                                                       "N3,AA0000000003,WIN", "N4,AA0000000004,WIN"}
                                         : four;
        // The top of the range: 0xFFFE itself must still be given, and nothing past it.
        QTest::addRow("%s: the two highest ids free", kind)
                << kind << QList<int>{0xFFFD, 0xFFFE} << rows << 2 << QList<int>{0xFFFD, 0xFFFE} << twoOfFour;
        // Every id above 20 is taken, so the import has to find the gaps and cannot just count on
        // from the highest id.
        QTest::addRow("%s: two ids free among the lowest", kind)
                << kind << QList<int>{10, 20} << rows << 2 << QList<int>{10, 20} << twoOfFour;
        // A fit of 0 is not the same as -1: nothing can be added, and the note has a wording of
        // its own.
        QTest::addRow("%s: none free", kind) << kind << QList<int>{} << rows << 0 << QList<int>{}
                                             << "No row fits: the network has no node id left for the radio "
                                                "node that row 1 would add.";
        // The limit case: the fourth row takes the last id, so all rows fit and there must be no
        // note.
        QTest::addRow("%s: as many free as rows", kind)
                << kind << QList<int>{1, 2, 3, 4} << rows << -1 << QList<int>{1, 2, 3, 4} << "";
    }
    // Rows whose node is there already, or that name none, take no id.
    QTest::addRow("anchors: rows without a new node")
            << "anchors" << QList<int>{5, 6}
            << QStringList{"N1,CD0000000007,1", "N2,,2", "N3,AA0000000003,3", "N4,AA0000000004,4",
                           "N5,AA0000000005,5"}
            << 4 << QList<int>{5, 6}
            << "Only the first 4 of the 5 rows fit: the network has node ids for 2 more radio nodes, and row 5 "
               "would add one more. The import stops before row 5.";
}

// The forecast says how many rows fit before anything is added; the run adds those and stops
// before the first that does not, and its summary says why. No id is given twice.
void TestImportTwice::forecastPastTheFreeNodeIds()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, free);
    QFETCH(QStringList, lines);
    QFETCH(int, fit);
    QFETCH(QList<int>, given);
    QFETCH(QString, note);
    std::unique_ptr<Document> document = DocumentBuilder::build();
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    NodesModel *model = document->getNodesModel();
    fillNodeIds(model, free);
    // Makes sure that the filling left exactly the ids of the table free, before anything rests on
    // it.
    QCOMPARE(model->freeNodeIdCount(), free.size());

    const Outcome outcome = importRows(kind, csvRows(kind, lines));
    QCOMPARE(outcome.errors, 0);
    QCOMPARE(outcome.rowsThatFit, fit);
    QCOMPARE(outcome.notes, note.isEmpty() ? QStringList{} : QStringList{note});
    // With a fit of -1 all rows are applied, 4 of 4; with a fit of 2 only the first two. The
    // forecast's toAdd is already cut to this number.
    const int applied = fit < 0 ? lines.size() : fit;
    QCOMPARE(outcome.toAdd, applied);
    // Stopping for want of node ids still counts as a finished run; it is the summary that tells
    // of the rows left out.
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.added, applied);
    // Checked both ways: the sentence must be there when rows were left out, also at a fit of 0,
    // and must be missing when all were applied.
    QCOMPARE(outcome.summary.contains(QLatin1String("The import stopped before row")), fit >= 0);
    if (fit >= 0) {
        QVERIFY2(outcome.summary.contains(QStringLiteral("The import stopped before row %1 of %2: the network has "
                                                         "no node id left for its radio node.")
                                                  .arg(fit + 1)
                                                  .arg(lines.size())),
                 qPrintable(outcome.summary));
    }

    QList<int> ids;
    QSet<int> held;
    for (const DataNode *node : model->getAllNodes()) {
        // Fails at the second node that holds an id, and names that node by its MAC.
        QVERIFY2(!held.contains(node->getNodeID()), qPrintable(node->getMac()));
        held.insert(node->getNodeID());
        // Only nodes made from the rows have MACs starting with AA; those of fillNodeIds start
        // with CD. A row that names CD0000000007 therefore adds nothing to this list.
        if (node->getMac().startsWith(QLatin1String("AA")))
            ids << node->getNodeID();
    }
    // The order counts in this comparison, so getAllNodes has to list the new nodes in the order
    // of the rows.
    QCOMPARE(ids, given);
    QCOMPARE(model->freeNodeIdCount(), free.size() - given.size());
}

void TestImportTwice::questionCarriesTheNotes_data()
{
    QTest::addColumn<int>("freeIds"); // -1: node ids enough
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("continues"); // the question offers Continue
    QTest::addColumn<QStringList>("added");

    // Three rows are named Dup but only two repeat it, which is why the text has both numbers.
    QTest::newRow("names repeated")
            << -1 << QStringList{"Dup,AA0000000001,1", "Dup,AA0000000002,2", "Dup,AA0000000003,3"}
            << int(QMessageBox::Information)
            << "The import will add 3 anchors and update 0 anchors.\n\n2 rows repeat the name of an earlier row: "
               "\"Dup\" in 3 rows. A name is given once in the project: a repeated one is numbered, as \"Dup "
               "(2)\", \"Dup (3)\" and so on."
            << true << QStringList{"Dup", "Dup (2)", "Dup (3)"};
    QTest::newRow("two of four rows fit")
            << 2 << QStringList{"N1,AA0000000001,1", "N2,AA0000000002,2", "N3,AA0000000003,3", "N4,AA0000000004,4"}
            << int(QMessageBox::Warning)
            << "The import will add 2 anchors and update 0 anchors.\n\nOnly the first 2 of the 4 rows fit: the "
               "network has node ids for 2 more radio nodes, and row 3 would add one more. The import stops "
               "before row 3."
            << true << QStringList{"N1", "N2"};
    QTest::newRow("no row fits") << 0 << QStringList{"N1,AA0000000001,1"} << int(QMessageBox::Warning)
                                 << "The import will add 0 anchors and update 0 anchors.\n\nNo row fits: the "
                                    "network has no node id left for the radio node that row 1 would add."
                                 << false << QStringList{};
}

// The progress dialog asks the forecast with the job's notes, as a warning when rows do not
// fit; when none fits there is nothing to continue with.
void TestImportTwice::questionCarriesTheNotes()
{
    QFETCH(int, freeIds);
    QFETCH(QStringList, lines);
    QFETCH(int, icon);
    QFETCH(QString, text);
    QFETCH(bool, continues);
    QFETCH(QStringList, added);
    std::unique_ptr<Document> document = DocumentBuilder::build();
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // At -1 the document keeps the ids it has. At 0 the list stays empty and every id is taken; at
    // 2 only the ids 1 and 2 are free.
    if (freeIds >= 0) {
        QList<int> free;
        for (int id = 1; id <= freeIds; ++id)
            free << id;
        fillNodeIds(document->getNodesModel(), free);
    }
    auto *job = new AnchorImport(nullptr, kHall, QStringLiteral("anchors.csv"), csvRows("anchors", lines));
    job->setRowPauseMs(0);
    ScriptedPrompts prompts;
    // The answer has to be in place before exec, which does not return until the dialog is done.
    // When no row fits, OK is the only button there is to press.
    prompts.answerMessage(continues ? QMessageBox::Yes : QMessageBox::Ok);
    // Neither result expected below is -1, so the check cannot pass on a value that exec did not
    // return.
    int result = -1;
    {
        ProgressDialog dialog(nullptr, job);
        result = dialog.exec();
    }
    // One question and no further message, whether the import ran or not.
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &asked = prompts.calls().first();
    QCOMPARE(int(asked.icon), icon);
    QCOMPARE(asked.text, text);
    QCOMPARE(asked.buttons, continues ? QMessageBox::Yes | QMessageBox::Cancel : QMessageBox::Ok);
    // These are the values of QDialog::Accepted and QDialog::Rejected.
    QCOMPARE(result, continues ? 1 : 0);
    QCOMPARE(namesOf(QStringLiteral("anchors"), document.get()), added);
}

// The summary's counts read as the forecast's do: 65,818, not 65818.
void TestImportTwice::summaryGroupsDigits()
{
    // A QLocale made without arguments is the current default, kept here to be put back later.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::unique_ptr<Document> document = DocumentBuilder::build();
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    Rows rows;
    // The names A0 to A1233 are all different and the rows have no MAC, so neither numbering nor
    // node ids come into play; 1234 is large enough to need a separator.
    for (int index = 0; index < 1234; ++index)
        rows.append(csvRow(QStringLiteral("anchors"), QStringLiteral("A%1,,1").arg(index)));
    const Outcome outcome = importRows(QStringLiteral("anchors"), rows);
    // Put back before the checks: a failed QCOMPARE or QVERIFY2 returns at once, and the tests run
    // afterwards would be left with the changed locale.
    QLocale::setDefault(before);
    QCOMPARE(outcome.added, 1234);
    QVERIFY2(outcome.summary.contains(QLatin1String("- Added: </td><td>1,234</td>")), qPrintable(outcome.summary));
}

MORVANDE_TEST_MAIN(TestImportTwice)
#include "tst_importtwice.moc"
