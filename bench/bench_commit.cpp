// Client cost per inserted anchor of a commit to the location server, in a small and in a
// large project.
//
// Each round adds 1,000 new anchors to the first area of a project and commits them with
// CommitTransfer to the in-process simulated server on loopback. Two projects are run:
//   empty - one site, one area and its floor plan, nothing else;
//   large - the generated project of tests/support/largeproject.h (5,000 anchors, 10,000
//           nodes, 5,000 trackables, 500 zones, 20 schedules of 500 connectors, 5,000 IT
//           diagram items, ...).
// The simulator runs on this (GUI) thread: the time from its receipt of each request to its
// answer is summed and taken out, which leaves the client's share (the job, its REST client,
// the model work on the GUI thread, the network stack). The same is done for a commit of the
// project with nothing to insert, and the difference is divided by the number of inserts.
//
// The commit with nothing to send is also compared whole, project against project. It asks
// the server the same three things whatever the project (the project list, the associations,
// the settings write), and it looks at every item of the project once (its change flags, and
// an anchor's or a diagram item's area, which may have gone): that look grows with the
// project, and is what the figure weighs. The goal is said as a user meets it: a commit with
// nothing to send on a project of 10,000 items takes at most twice an empty project's (a few
// milliseconds: nothing anybody waits for). The large project's time is brought to 10,000
// items in proportion to what it holds beyond the empty one, CPU time, simulator included.
// Both projects stay open for it and their commits alternate, so that a busy spell of the
// machine falls on both; medians are compared.
//
// Two figures are printed per insert: wall time, and CPU time of the whole process. Each
// POST waits on loopback for the delayed acknowledgement of its request head (the HTTP
// stack writes head and body apart), which puts tens of milliseconds of idle time into the
// wall figure whatever the project; the CPU figure is the client's work. The goal is that
// the large project's CPU time per insert stays within 2x of the empty one's.

#include "common/utils.h"
#include "document/anchor.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/tdoamodel.h"
#include "document/zonemodel.h"
#include "network/networkmanager.h"
#include "storage/committransfer.h"
#include "support/benchtiming.h"
#include "support/largeproject.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kInserts = 1000;
constexpr int kRounds = 2;
// A commit with nothing to insert takes milliseconds: more rounds steady its best one.
constexpr int kIdleRounds = 10;
// Alternating rounds of the two projects' commits with nothing to insert.
constexpr int kCompareRounds = 21;

// Sums the simulator's own handling time: from the receipt of a request to its answer.
class SimulatorClock
{
public:
    explicit SimulatorClock(SimServer &server)
    {
        QObject::connect(&server, &SimServer::requestReceived, [this](const SimRequest &) { m_timer.start(); });
        QObject::connect(&server, &SimServer::requestAnswered, [this](const SimRequest &) {
            if (m_timer.isValid())
                m_totalNs += m_timer.nsecsElapsed();
            m_timer.invalidate();
        });
    }
    void reset() { m_totalNs = 0; }
    qint64 totalNs() const { return m_totalNs; }

private:
    QElapsedTimer m_timer;
    qint64 m_totalNs = 0;
};

// The best round of one kind of commit, by client CPU time.
struct Figures {
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
    qint64 simulatorNs = 0;
    bool measured = false;
    qint64 clientWallNs() const { return wallNs - simulatorNs; }
    qint64 clientCpuNs() const { return cpuNs - simulatorNs; }
};

QList<Anchor *> addNewAnchors(Document *document, int count)
{
    QList<Anchor *> added;
    NodesModel *model = document->getNodesModel();
    for (int i = 0; i < count; ++i) {
        auto *anchor = new Anchor(nullptr);
        anchor->parse(QJsonObject{{"uid", createNewUID()},
                                  {"name", QStringLiteral("New %1").arg(i + 1)},
                                  {"position", QJsonObject{{"x", 1000 + i * 100},
                                                           {"y", 2000},
                                                           {"z", 3000},
                                                           {"sl_uid", LargeProject::areaUid(0)}}}});
        model->insertAnchor(anchor, true);
        added << anchor;
    }
    return added;
}

bool commit(Document *document, SimulatorClock &clock, Figures *figures, QString *error)
{
    clock.reset();
    CommitTransfer job(document);
    QSignalSpy finished(&job, &ITransfer::Finished);
    QStringList problems;
    QObject::connect(&job, &ITransfer::Error, [&problems](const ApiError &record) {
        if (record.getLevel() >= ApiError::Error)
            problems << record.getName() + QStringLiteral(": ") + record.getMessage();
    });
    QElapsedTimer timer;
    const qint64 cpuStartNs = processCpuNs();
    timer.start();
    job.start();
    const bool done = finished.wait(600000);
    const qint64 wallNs = timer.nsecsElapsed();
    const qint64 cpuNs = processCpuNs() - cpuStartNs;
    // The job still releases its REST client after Finished; that needs this thread.
    const bool ended = QTest::qWaitFor([&job] { return job.isFinished(); }, 60000);
    if (!done || !ended || !finished.first().first().toBool() || !problems.isEmpty()) {
        *error = problems.isEmpty() ? QStringLiteral("the commit failed") : problems.join(QStringLiteral("; "));
        return false;
    }
    if (!figures->measured || cpuNs - clock.totalNs() < figures->clientCpuNs()) {
        figures->wallNs = wallNs;
        figures->cpuNs = cpuNs;
        figures->simulatorNs = clock.totalNs();
        figures->measured = true;
    }
    return true;
}

// Best rounds of a commit with nothing to insert and of one with kInserts new anchors.
bool measure(Document *document, SimulatorClock &clock, Figures *idle, Figures *inserts, QString *error)
{
    for (int round = 0; round < kRounds; ++round) {
        if (!commit(document, clock, idle, error))
            return false;
        const QList<Anchor *> added = addNewAnchors(document, kInserts);
        if (!commit(document, clock, inserts, error))
            return false;
        // Keep the project's size the same for the next round.
        for (Anchor *anchor : added)
            document->getNodesModel()->deleteAnchor(anchor);
    }
    for (int round = kRounds; round < kIdleRounds; ++round) {
        if (!commit(document, clock, idle, error))
            return false;
    }
    return true;
}

// The items a commit looks at: those of every model.
int itemCount(Document *document)
{
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();
    return places->getLocations().size() + places->getSubLocations().size() + places->getFloorPlans().size()
           + nodes->getAnchors().size() + nodes->getAllTracks().size() + nodes->getAllNodes().size()
           + document->getZoneModel()->getZones().size() + document->getTDOAModel()->getAllSchedules().size()
           + document->getCoverageModel()->getAllLayers().size() + document->getITDiagramModel()->getAllItems().size();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

QString micros(double ns)
{
    return QString::number(ns / 1000.0, 'f', 1) + QStringLiteral(" us");
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    // The network access point lives on the thread that first asks for it; as in the
    // application, that is this one, not a job's.
    NetworkManager::GetInstance();
    SimFixture sim;
    if (!sim.start()) {
        out << "cannot start the simulated server\n";
        return 1;
    }
    // The log would keep every request of the run.
    sim.server().setRequestLogLimit(100);
    SimulatorClock clock(sim.server());

    LargeProject::Size emptySize;
    emptySize.sites = 1;
    emptySize.areas = 1;
    emptySize.anchors = emptySize.nodes = emptySize.trackables = 0;
    emptySize.zones = emptySize.schedules = 0;
    emptySize.imageBytes = 1024;
    LargeProject::Size largeSize;
    largeSize.itDiagramItems = 5000;
    const struct {
        const char *name;
        LargeProject project;
    } projects[] = {{"empty", LargeProject(emptySize)}, {"large", LargeProject(largeSize)}};

    const QDir dir(TestEnvironment::makeTempDir(QStringLiteral("commit")));
    double cpuPerInsertNs[2] = {0, 0};
    std::unique_ptr<Document> documents[2];
    // For a profiler: only commits of the large project with nothing to insert.
    const bool idleOnly = qEnvironmentVariableIsSet("BENCH_COMMIT_IDLE_ONLY");
    for (int p = idleOnly ? 1 : 0; p < 2; ++p) {
        const QString path = dir.absoluteFilePath(QString::fromLatin1(projects[p].name) + QStringLiteral(".ktv"));
        documents[p] = std::make_unique<Document>();
        Document &document = *documents[p];
        QString error;
        if (!projects[p].project.writeFile(path) || !LargeProject::load(&document, path, &error)) {
            out << projects[p].name << ": cannot open the project: " << error << "\n";
            return 1;
        }
        document.setLoadFromServer();
        sim.bindDocument(&document);

        Figures idle;
        Figures inserts;
        if (idleOnly) {
            for (int round = 0; round < 200; ++round) {
                if (!commit(&document, clock, &idle, &error))
                    return 1;
            }
            out << "idle commit of the large project: CPU " << idle.cpuNs / 1e6 << " ms\n";
            return 0;
        }
        if (!measure(&document, clock, &idle, &inserts, &error)) {
            out << projects[p].name << ": " << error << "\n";
            return 1;
        }
        cpuPerInsertNs[p] = double(inserts.clientCpuNs() - idle.clientCpuNs()) / kInserts;
        const double wallPerInsertNs = double(inserts.clientWallNs() - idle.clientWallNs()) / kInserts;
        out << projects[p].name << " project, " << document.getNodesModel()->getAnchors().size()
            << " anchors and " << document.getITDiagramModel()->getAllItems().size()
            << " IT diagram items before the inserts:\n";
        for (const auto &row : {qMakePair(QStringLiteral("with %1 inserts").arg(kInserts), inserts),
                                qMakePair(QStringLiteral("with nothing to insert"), idle)}) {
            out << "  commit " << row.first << ": wall " << row.second.wallNs / 1000000 << " ms, CPU "
                << row.second.cpuNs / 1000000 << " ms, of which simulator " << row.second.simulatorNs / 1000000
                << " ms\n";
        }
        out << "  client time per insert: wall " << micros(wallPerInsertNs) << ", CPU "
            << micros(cpuPerInsertNs[p]) << "\n";
        out.flush();
    }
    // Commits with nothing to insert, the two projects in turn; the first of each only sends
    // what the insert rounds left (their anchors' removal).
    std::vector<double> idleCpuNs[2];
    for (int round = -1; round < kCompareRounds; ++round) {
        for (int p = 0; p < 2; ++p) {
            Figures idle;
            QString error;
            if (!commit(documents[p].get(), clock, &idle, &error)) {
                out << projects[p].name << ": " << error << "\n";
                return 1;
            }
            if (round >= 0)
                idleCpuNs[p].push_back(double(idle.cpuNs));
        }
    }
    const double idleEmptyNs = median(idleCpuNs[0]);
    const double idleLargeNs = median(idleCpuNs[1]);
    const int emptyItems = itemCount(documents[0].get());
    const int largeItems = itemCount(documents[1].get());
    // The large project's commit with nothing to send, brought to 10,000 items.
    const double perTenThousandNs =
        idleEmptyNs + (idleLargeNs - idleEmptyNs) * 10000.0 / std::max(largeItems - emptyItems, 1);
    out << "ratio large/empty of CPU time per insert: "
        << QString::number(cpuPerInsertNs[1] / std::max(cpuPerInsertNs[0], 1.0), 'f', 2) << " (goal <= 2.00)\n";
    out << "commit with nothing to send, medians of " << kCompareRounds << " alternating rounds: large project ("
        << largeItems << " items) " << idleLargeNs / 1e6 << " ms, empty project (" << emptyItems << " items) "
        << idleEmptyNs / 1e6 << " ms of CPU\n";
    out << "ratio of a 10,000-item project's commit with nothing to send to an empty project's: "
        << QString::number(perTenThousandNs / std::max(idleEmptyNs, 1.0), 'f', 2) << " (" << perTenThousandNs / 1e6
        << " ms against " << idleEmptyNs / 1e6 << " ms; goal <= 2.00)\n";
    return 0;
}
