// Cost of the CSV imports (anchors, trackables, radio nodes) as files grow.
//
// Anchors: an area of 5,000 anchors gets 1,000, 5,000 and 10,000 rows, every row with its own
// MAC and a fifth of them sharing one name (so the model renames them).
// Trackables: a project of 5,000 trackables gets the same kind of rows: new names, a fifth of
// them shared, each with its own MAC, a type, an interval with a unit and a default height.
// Nodes: a project of 10,000 free radio nodes gets rows of which half name an existing node
// (renamed and retyped) and half a new MAC; a fifth of the names are shared.
//
// Timed: the check pass (prepare, on the GUI thread) and the run of the job's thread without
// its pause between rows, the GUI thread serving the job's model calls. The floor, measured
// in the same run on a fresh copy of the project, does the same model calls (inserts, updates,
// name checks, node inserts and associations) in a plain loop on the GUI thread.
// Goals: each import within 2x its floor at every size, and its time per row at 10,000 rows
// within 1.5x of that at 1,000.
//
// Application: the anchors panel's "Import CSV" as the application runs it, with the job and
// the progress dialog as the panel makes them (1 ms pause before each row): the simulated
// server's demo project downloaded and open in the main window at 1366 x 768, its "Ground
// floor" shown on the plan, the anchors and nodes docks in their default places and the log
// dock open; 1,000 and then 10,000 new anchors, each with a new MAC, with the debug log (and
// its file) off and on. Timed from the first row's start to the last row's end, with the
// first and the last fifth of the rows apart; also the time from the last row to the import's
// summary, from the summary to the first answer of its event loop, from the command's return
// to the main window's event loop answering, the share of a processor the application takes
// in the two seconds after that, how long after the last row it stops using most of a
// processor, and the time closing the project takes. The hold at the end: from the last row
// on, the wait of events posted to the GUI thread from another thread (as input from the
// window system waits), the longest and the 90th percentile. Goals: the time per row of the
// 10,000 round within 1.5x of the 1,000 round's, its summary painted within a second of its
// last row, and no event waiting over 100 ms from its last row on.
//
// Summary: an import of 200,000 new anchors into the demo project, past the node ids its
// network has left, as the application runs it (see measureSummaryClose). Goal: no event
// waiting over 100 ms from its summary's OK on.
//
// Arguments, optional: the kinds to measure ("anchors", "trackables", "nodes", "application",
// "summary"); all without.

#include "common/log.h"
#include "common/memoryrelease.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/anchorimport.h"
#include "importexport/nodeimport.h"
#include "importexport/trackableimport.h"
#include "network/networkmanager.h"
#include "support/benchtiming.h"
#include "storage/downloadtransfer.h"
#include "support/documentbuilder.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/postedeventwaits.h"
#include "support/transferrun.h"
#include "support/windowimport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int kRounds = 2;
constexpr double kGoalRatio = 2.0;
constexpr double kGoalGrowth = 1.5;
// The longest the summary of a 10,000-row import may take to appear after its last row.
constexpr qint64 kGoalSummaryMs = 1000;
// The longest an event posted to the GUI thread may wait from the import's last row on.
constexpr qint64 kGoalHoldMs = 100;
// How long the application is watched for work once an import is over.
constexpr int kIdleMs = 2000;
// It counts as busy in a step of the watch where it used more than half a processor; the
// watch goes on until it has been quiet this long, or at most kBusyWatchMs.
constexpr int kBusyStepMs = 50;
constexpr int kQuietMs = 500;
constexpr int kBusyWatchMs = 15000;
const QString kArea = QStringLiteral("area-hall");

using Row = QHash<QString, QVariant>;

// One kind of import: its project, its rows, the job's run and the floor's loop.
struct Kind
{
    QString label;    // "anchors"
    int existing = 0; // objects of the kind in the project
    std::function<void()> fillProject;
    std::function<QList<Row>(int count)> makeRows;
    // The check pass and the run; false when the job did not apply every row.
    std::function<bool(const QList<Row> &rows)> runImport;
    std::function<void(const QList<Row> &rows)> runFloor;
};

NodesModel *currentNodes()
{
    return DocumentsManager::Instance()->getCurrentDocument()->getNodesModel();
}

QString rowMac(const char *prefix, int index)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(index + 1, 10, 16, QLatin1Char('0'));
}

QString rowName(int index)
{
    return index % 5 == 0 ? QStringLiteral("Shared") : QStringLiteral("Imported %1").arg(index);
}

// Prepares the job and runs its thread to the end while this thread serves its model calls.
bool prepareAndRun(ImportThread &job)
{
    job.setRowPauseMs(0);
    int toAdd = 0;
    int toUpdate = 0;
    if (job.prepare(toAdd, toUpdate) != 0)
        return false;
    job.start();
    while (!job.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return true;
}

// ---------------------------------------------------------------------------------------
// Anchors

Kind anchorKind()
{
    Kind kind;
    kind.label = QStringLiteral("anchors");
    kind.existing = 5000;
    kind.fillProject = [existing = kind.existing] {
        QList<Anchor *> anchors;
        for (int index = 0; index < existing; ++index) {
            auto *anchor = new Anchor();
            anchor->insert(QStringLiteral("name"), QStringLiteral("Existing %1").arg(index));
            anchor->insert(QStringLiteral("uid"), QStringLiteral("existing-%1").arg(index));
            anchor->insert(QStringLiteral("sublocation_uid"), kArea);
            anchor->insert(QStringLiteral("type"), QStringLiteral("ANCHOR"));
            anchors.append(anchor);
        }
        currentNodes()->setAnchors(anchors);
    };
    kind.makeRows = [](int count) {
        QList<Row> rows;
        for (int index = 0; index < count; ++index) {
            rows.append({{"name", rowName(index)},
                         {"mac_address", rowMac("ab", index)},
                         {"type", index % 3 ? QStringLiteral("anchor") : QStringLiteral("4")},
                         {"loc_x", QString::number(index * 10)},
                         {"loc_y", QString::number(index % 700)},
                         {"loc_z", QStringLiteral("2500")}});
        }
        return rows;
    };
    kind.runImport = [](const QList<Row> &rows) {
        AnchorImport job(nullptr, kArea, QStringLiteral("bench.csv"), rows);
        return prepareAndRun(job) && job.getAdded() == rows.size() && job.getAssociationsOpened() == rows.size();
    };
    kind.runFloor = [](const QList<Row> &rows) {
        NodesModel *model = currentNodes();
        for (const Row &row : rows) {
            auto *anchor = new Anchor();
            anchor->insert(QStringLiteral("name"), row.value("name"));
            anchor->insert(QStringLiteral("sublocation_uid"), kArea);
            for (const char *key : {"type", "loc_x", "loc_y", "loc_z"})
                anchor->insert(QString::fromLatin1(key), row.value(key));
            model->insertAnchor(anchor, true);
            const QString mac = row.value("mac_address").toString().toUpper();
            auto *node = new DataNode();
            node->insert(QStringLiteral("name"), mac);
            node->insert(QStringLiteral("mac_address"), mac);
            node->insert(QStringLiteral("node_type"), QStringLiteral("WIN"));
            model->checkNodeName(node);
            model->insertNode(node, true);
            model->createAssociation(anchor, node);
            model->checkAnchorNameUniqueness(anchor);
        }
    };
    return kind;
}

// ---------------------------------------------------------------------------------------
// Trackables

Kind trackableKind()
{
    Kind kind;
    kind.label = QStringLiteral("trackables");
    kind.existing = 5000;
    kind.fillProject = [existing = kind.existing] {
        QList<TrackableObject *> trackables;
        for (int index = 0; index < existing; ++index) {
            auto *trackable = new TrackableObject();
            trackable->insert(QStringLiteral("name"), QStringLiteral("Existing %1").arg(index));
            trackable->insert(QStringLiteral("uid"), QStringLiteral("existing-%1").arg(index));
            trackables.append(trackable);
        }
        currentNodes()->setTrackableObjects(trackables);
    };
    kind.makeRows = [](int count) {
        static const QStringList types{"mobile", "2", "NAV"};
        static const QStringList intervals{"1.5m", "10", "2 h"};
        QList<Row> rows;
        for (int index = 0; index < count; ++index) {
            rows.append({{"name", rowName(index)},
                         {"type", types.at(index % 3)},
                         {"mac_address", rowMac("ac", index)},
                         {"position_update_interval", intervals.at(index % 3)},
                         {"default_height", QString::number(1000 + index % 900)}});
        }
        return rows;
    };
    kind.runImport = [](const QList<Row> &rows) {
        TrackableImport job(nullptr, QStringLiteral("bench.csv"), rows);
        return prepareAndRun(job) && job.getAdded() == rows.size() && job.getAssociationsOpened() == rows.size();
    };
    kind.runFloor = [](const QList<Row> &rows) {
        NodesModel *model = currentNodes();
        for (const Row &row : rows) {
            auto *trackable = new TrackableObject();
            trackable->insert(QStringLiteral("name"), row.value("name"));
            trackable->insert(QStringLiteral("type"), row.value("type").toString().toUpper());
            trackable->insert(QStringLiteral("default_height"), row.value("default_height"));
            trackable->insert(QStringLiteral("position_update_interval"),
                              row.value("position_update_interval").toString().toDouble());
            model->insertTrack(trackable, true);
            const QString mac = row.value("mac_address").toString().toUpper();
            auto *node = new DataNode();
            node->insert(QStringLiteral("name"), mac);
            node->insert(QStringLiteral("mac_address"), mac);
            node->insert(QStringLiteral("node_type"), QStringLiteral("TO"));
            model->checkNodeName(node);
            model->insertNode(node, true);
            model->createAssociation(trackable, node);
            model->checkTrackableName(trackable);
        }
    };
    return kind;
}

// ---------------------------------------------------------------------------------------
// Radio nodes

Kind nodeKind()
{
    Kind kind;
    kind.label = QStringLiteral("nodes");
    kind.existing = 10000;
    kind.fillProject = [existing = kind.existing] {
        QList<DataNode *> nodes;
        for (int index = 0; index < existing; ++index) {
            auto *node = new DataNode();
            node->insert(QStringLiteral("uid"), QStringLiteral("existing-%1").arg(index));
            node->insert(QStringLiteral("name"), QStringLiteral("Existing %1").arg(index));
            node->insert(QStringLiteral("mac_address"), rowMac("CD", index));
            node->insert(QStringLiteral("node_type"), QStringLiteral("CP"));
            nodes.append(node);
        }
        currentNodes()->setNodes(nodes);
    };
    // Even rows name an existing node, odd rows a new MAC.
    kind.makeRows = [](int count) {
        static const QStringList types{"tag", "1", "win"};
        QList<Row> rows;
        for (int index = 0; index < count; ++index) {
            const QString mac = index % 2 ? rowMac("ef", index) : rowMac("cd", index / 2);
            rows.append({{"name", rowName(index)}, {"mac_address", mac}, {"node_type", types.at(index % 3)}});
        }
        return rows;
    };
    kind.runImport = [](const QList<Row> &rows) {
        NodeImport job(nullptr, QStringLiteral("bench.csv"), rows);
        return prepareAndRun(job) && job.getAdded() + job.getUpdated() == rows.size();
    };
    kind.runFloor = [](const QList<Row> &rows) {
        static const QHash<QString, QString> types{{"tag", "TO"}, {"1", "WIN"}, {"win", "WIN"}};
        NodesModel *model = currentNodes();
        for (const Row &row : rows) {
            const QString mac = row.value("mac_address").toString().toUpper();
            DataNode *node = model->findNodeByMac(mac);
            const bool isNew = !node;
            if (isNew) {
                node = new DataNode();
                node->insert(QStringLiteral("mac_address"), mac);
            }
            node->setName(row.value("name").toString());
            node->setType(types.value(row.value("node_type").toString()));
            if (isNew)
                model->insertNode(node, true);
            else
                model->updateNode(node);
            model->checkNodeName(node);
        }
    };
    return kind;
}

// ---------------------------------------------------------------------------------------
// The application's own path

// The demo project as the download wizard leaves it, less its server address, so that no
// stream runs beside the import (the server runs on this thread).
std::unique_ptr<Document> downloadDemo(SimFixture &sim, const QString &demo)
{
    auto document = std::make_unique<Document>();
    sim.bindDemoDocument(document.get(), demo);
    DownloadTransfer transfer(document.get());
    if (!runTransfer(&transfer).ok)
        return nullptr;
    document->setLoadFromServer();
    IProperties properties = document->getProperties();
    properties.remove(QStringLiteral("url"));
    document->setProperties(properties);
    return document;
}

// Milliseconds between two marks of a run.
QString spanMs(qint64 fromNs, qint64 toNs)
{
    return QString::number(double(toNs - fromNs) / 1e6, 'f', 0);
}

bool measureApplication(QTextStream &out)
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    SimFixture sim;
    if (!sim.start()) {
        out << "the simulated server did not start\n";
        return false;
    }
    const QString demo = sim.server().seedDemo();
    bool met = true;
    for (bool debug : {false, true}) {
        double firstPerRowUs = 0;
        for (int count : {1000, 10000}) {
            std::unique_ptr<Document> document = downloadDemo(sim, demo);
            if (!document) {
                out << "the demo project did not download\n";
                return false;
            }
            WindowImport app(std::move(document), QStringLiteral("Ground floor"));
            app.setDebugLog(debug);
            if (Log::isDebug() != debug) {
                out << "the debug log did not turn " << (debug ? "on" : "off") << "\n";
                return false;
            }
            PostedEventWaits waits;
            waits.start();
            const WindowImport::Run run = app.importRows(WindowImport::anchorRows(count));
            // The application's share of a processor while nothing is left to do, and when it
            // last used most of one.
            const qint64 cpuBeforeNs = processCpuNs();
            QElapsedTimer watched;
            watched.start();
            qint64 busyUntilNs = PostedEventWaits::nowNs();
            double idlePercent = -1;
            while (watched.elapsed() < kBusyWatchMs) {
                const qint64 stepCpuNs = processCpuNs();
                const qint64 stepNs = PostedEventWaits::nowNs();
                QTest::qWait(kBusyStepMs);
                const qint64 nowNs = PostedEventWaits::nowNs();
                if (double(processCpuNs() - stepCpuNs) > 0.5 * double(nowNs - stepNs))
                    busyUntilNs = nowNs;
                if (idlePercent < 0 && watched.elapsed() >= kIdleMs)
                    idlePercent = double(processCpuNs() - cpuBeforeNs) / 1e6 / watched.elapsed() * 100.0;
                if (idlePercent >= 0 && nowNs - busyUntilNs >= qint64(kQuietMs) * 1000000)
                    break;
            }
            waits.stop();
            QApplication::processEvents();
            const QVector<qint64> endWaits = waits.waitsHandledFromNs(run.finishMarkNs);
            const double holdMs = double(PostedEventWaits::percentileOfNs(endWaits, 1.0)) / 1e6;
            const double holdP90Ms = double(PostedEventWaits::percentileOfNs(endWaits, 0.9)) / 1e6;
            app.setDebugLog(false);
            const qint64 closeNs = app.closeProject();
            if (!run.reported || run.added != count) {
                out << "the application's import of " << count << " rows added " << run.added << "\n";
                return false;
            }
            const double perRowUs = double(run.finishNs - run.startNs) / count / 1000.0;
            if (count == 1000)
                firstPerRowUs = perRowUs;
            // The first and the last fifth of the rows.
            const auto fifthUs = [&run, count](int from) {
                return double(run.tenthsNs.at(from + 2) - run.tenthsNs.at(from)) / (count / 5) / 1000.0;
            };
            out << "application, debug log " << (debug ? "on" : "off") << ", " << count
                << " rows: " << QString::number(perRowUs, 'f', 0) << " us per row (first fifth "
                << QString::number(fifthUs(0), 'f', 0) << ", last fifth " << QString::number(fifthUs(8), 'f', 0)
                << "), last row to summary " << spanMs(run.finishNs, run.reportNs) << " ms, summary to its event loop "
                << spanMs(run.reportNs, run.summaryAnsweredNs) << " ms, command's return to the event loop "
                << spanMs(run.returnedNs, run.answeredNs) << " ms, processor afterwards "
                << QString::number(idlePercent, 'f', 0) << " %, busy until "
                << spanMs(run.finishMarkNs, busyUntilNs) << " ms after the last row, closing the project "
                << closeNs / 1000000 << " ms, events waiting from the last row on: longest "
                << QString::number(holdMs, 'f', 1) << " ms, p90 " << QString::number(holdP90Ms, 'f', 1) << " ms";
            if (count != 1000) {
                const double growth = perRowUs / firstPerRowUs;
                // The summary on the screen: asked for, then painted by its event loop.
                const qint64 shownMs = (run.summaryAnsweredNs - run.finishNs) / 1000000;
                met = met && growth <= kGoalGrowth && shownMs <= kGoalSummaryMs && holdMs <= kGoalHoldMs;
                out << ", per row vs 1,000 rows " << QString::number(growth, 'f', 2) << " (goal " << kGoalGrowth
                    << "), last row to the summary painted " << shownMs << " ms (goal " << kGoalSummaryMs
                    << "), longest wait from the last row " << QString::number(holdMs, 'f', 1) << " ms (goal "
                    << kGoalHoldMs << ")";
            }
            out << "\n";
            out.flush();
        }
    }
    return met;
}

// An import past the node ids the network has left, as the application runs it: the demo
// project open at 1366 x 768, the anchors panel's command on rows, more than the free ids, with
// the job's pause between rows off. The forecast is answered Continue; the import stops
// before the first row without an id, and its summary is answered OK. Then the window is
// watched for kSummaryWatchMs (the auto-save of the project comes in that time): the waits of
// events posted to the GUI thread from the summary's OK on, the longest (goal within
// kGoalHoldMs) and the next ones.
constexpr int kSummaryWatchMs = 10000;

bool measureSummaryClose(QTextStream &out, int rowCount)
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    SimFixture sim;
    if (!sim.start()) {
        out << "the simulated server did not start\n";
        return false;
    }
    const QString demo = sim.server().seedDemo();
    std::unique_ptr<Document> document = downloadDemo(sim, demo);
    if (!document) {
        out << "the demo project did not download\n";
        return false;
    }
    const int freeIds = document->getNodesModel()->freeNodeIdCount();
    WindowImport app(std::move(document), QStringLiteral("Ground floor"));
    PostedEventWaits waits;
    waits.start();
    // The panel's own rows, but each MAC's last four digits kept clear of those a MAC may not
    // end in (0000, FFFF, FFFD), however many rows there are.
    QList<WindowImport::Row> rows = WindowImport::anchorRows(rowCount);
    for (int index = 0; index < rows.size(); ++index) {
        rows[index].insert(QStringLiteral("mac_address"), QStringLiteral("0B%1%2")
                                                                  .arg(index / 0xF000, 6, 16, QLatin1Char('0'))
                                                                  .arg(0x100 + index % 0xF000, 4, 16, QLatin1Char('0'))
                                                                  .toUpper());
    }
    const WindowImport::Run run = app.importRows(rows, 0);
    // The bench's own copy of the rows goes beside the window, as the application's do.
    releaseOffThread(std::move(rows));
    QTest::qWait(kSummaryWatchMs);
    waits.stop();
    QApplication::processEvents();
    if (!run.reported) {
        out << "the import of " << rowCount << " rows showed no summary\n";
        return false;
    }
    QVector<qint64> afterOk = waits.waitsHandledFromNs(run.reportMarkNs);
    std::sort(afterOk.begin(), afterOk.end(), std::greater<qint64>());
    QStringList longest;
    for (int at = 0; at < afterOk.size() && at < 5; ++at)
        longest << QString::number(double(afterOk.at(at)) / 1e6, 'f', 1);
    const double holdMs = afterOk.isEmpty() ? 0.0 : double(afterOk.first()) / 1e6;
    out << "past the node ids, " << rowCount << " rows, " << freeIds << " ids free: " << run.added
        << " anchors added in " << spanMs(run.startNs, run.finishNs) << " ms; events waiting from the summary's OK on "
        << "(" << kSummaryWatchMs / 1000 << " s): longest " << longest.join(QStringLiteral(", ")) << " ms (goal "
        << kGoalHoldMs << ")\n";
    out.flush();
    app.closeProject();
    return holdMs <= kGoalHoldMs;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);
    const QStringList chosen = QCoreApplication::arguments().mid(1);
    bool met = true;
    for (const Kind &kind : {anchorKind(), trackableKind(), nodeKind()}) {
        if (!chosen.isEmpty() && !chosen.contains(kind.label))
            continue;
        const auto makeProject = [&kind] {
            std::unique_ptr<Document> document = DocumentBuilder::build();
            DocumentsManager::Instance()->setCurrentDocument(document.get());
            kind.fillProject();
            return document;
        };
        double firstPerRowNs = 0;
        for (int count : {1000, 5000, 10000}) {
            const QList<Row> rows = kind.makeRows(count);
            qint64 importNs = std::numeric_limits<qint64>::max();
            qint64 floorNs = importNs;
            for (int round = 0; round < kRounds; ++round) {
                {
                    std::unique_ptr<Document> project = makeProject();
                    bool imported = false;
                    importNs = std::min(importNs, bestOfRoundsNs(1, [&] { imported = kind.runImport(rows); }));
                    DocumentsManager::Instance()->setCurrentDocument(nullptr);
                    if (!imported) {
                        out << "the " << kind.label << " import did not apply every row\n";
                        return 1;
                    }
                }
                {
                    std::unique_ptr<Document> project = makeProject();
                    floorNs = std::min(floorNs, bestOfRoundsNs(1, [&] { kind.runFloor(rows); }));
                    DocumentsManager::Instance()->setCurrentDocument(nullptr);
                }
            }
            const double perRowNs = double(importNs) / count;
            if (count == 1000)
                firstPerRowNs = perRowNs;
            const double ratio = double(importNs) / double(std::max<qint64>(floorNs, 1));
            const double growth = perRowNs / firstPerRowNs;
            met = met && ratio <= kGoalRatio && growth <= kGoalGrowth;
            out << count << " rows into " << kind.existing << " " << kind.label << ": import " << perRowNs / 1000.0
                << " us per row, floor " << double(floorNs) / count / 1000.0 << " us per row, ratio " << ratio
                << " (goal " << kGoalRatio << "), per row vs 1,000 rows " << growth << " (goal " << kGoalGrowth
                << ")\n";
            out.flush();
        }
    }
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("application")))
        met = measureApplication(out) && met;
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("summary")))
        met = measureSummaryClose(out, 200000) && met;
    out << (met ? "goals met\n" : "goals missed\n");
    return 0;
}
