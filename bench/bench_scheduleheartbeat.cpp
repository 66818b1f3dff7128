// How long a stream heartbeat holds the window while the schedule dock shows a large schedule.
//
// A project of 10,000 anchors, each with its radio node, and a schedule of 30,000 connectors
// between them (every anchor the source of three and the destination of three), shown in the
// schedule dock's connector table in a 1366 x 768 window: once as planned, once compared with
// the live schedule, where every anchor's node reports how it hears the three it sends to
// ("al_bs") and the Bias column shows it. A heartbeat of every node arrives in one turn of the
// event loop, as the stream hands over a burst of them (NodesModel::updateHB for each, which
// announces the anchor), then the window repaints.
//
// Printed: that turn and its repaint, the median of several rounds and the longest (the first
// after the table was built, which indexes its rows), beside the same turn in a second such
// project whose table follows no project (the floor, measured in the same run in alternate
// rounds), and their ratio; the processor time the GUI thread spent in the median turn is
// printed too. Goal: the heartbeat holds the window within 100 ms.

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "schedule/scheduleitemtablemodel.h"
#include "schedule/scheduleitemtableview.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int kAnchors = 10000;
constexpr int kConnectorsPerAnchor = 3;
constexpr int kRounds = 7;
constexpr double kGoalMs = 100.0;

QString uidOf(int anchor)
{
    return QStringLiteral("anchor-uid-%1").arg(anchor, 8, 10, QLatin1Char('0'));
}

QString macOf(int anchor)
{
    return QStringLiteral("70B3D5FFFE%1").arg(anchor, 6, 16, QLatin1Char('0')).toUpper();
}

// Anchor i sends to the next three anchors.
int destinationOf(int anchor, int k)
{
    return (anchor + 1 + k) % kAnchors;
}

struct Site
{
    Document document;
    QWidget window;
    ScheduleItemTableView *table = new ScheduleItemTableView(&window);
    std::vector<QJsonObject> heartbeats;

    Site()
    {
        NodesModel *nodes = document.getNodesModel();
        QList<Anchor *> anchors;
        QList<DataNode *> radios;
        for (int i = 0; i < kAnchors; ++i) {
            auto *anchor = new Anchor();
            anchor->setUID(uidOf(i));
            anchor->setName(QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')));
            anchor->insert(QStringLiteral("loc_x"), double((i % 100) * 5000));
            anchor->insert(QStringLiteral("loc_y"), double((i / 100) * 5000));
            anchors.append(anchor);
            auto *node = new DataNode();
            node->setUID(QStringLiteral("node-%1").arg(i));
            node->setMac(macOf(i));
            node->insert(QStringLiteral("node_id"), 0x100 + i);
            radios.append(node);
        }
        nodes->setAnchors(anchors);
        nodes->setNodes(radios);
        for (int i = 0; i < kAnchors; ++i)
            nodes->createAssociation(anchors.at(i), radios.at(i));
        // How each anchor hears the ones it sends to.
        for (int i = 0; i < kAnchors; ++i) {
            QJsonArray heard;
            for (int k = 0; k < kConnectorsPerAnchor; ++k) {
                heard.append(QJsonObject{{QStringLiteral("addr"), radios.at(destinationOf(i, k))->getHexAddress()},
                                         {QStringLiteral("bias"), 1000 + i % 500},
                                         {QStringLiteral("lqi"), 60 + k}});
            }
            radios.at(i)->getParameters()->insert(QStringLiteral("al_bs"), QJsonValue(heard));
            heartbeats.push_back(QJsonObject{
                    {QStringLiteral("action"), QStringLiteral("HB")},
                    {QStringLiteral("mac"), macOf(i)},
                    {QStringLiteral("plist"),
                     QJsonObject{{QStringLiteral("parent"), QString()}, {QStringLiteral("charging"), false}}}});
        }

        TDOAModel *tdoa = document.getTDOAModel();
        auto *schedule = new TDOASchedule;
        schedule->setName(QStringLiteral("Plan"));
        schedule->setTDOAVersion(tdoa->getTDOAVersion());
        for (int i = 0; i < kAnchors; ++i) {
            for (int k = 0; k < kConnectorsPerAnchor; ++k) {
                auto *item = new TDOAScheduleItem(nullptr);
                item->insert(QStringLiteral("src_uid"), uidOf(i));
                item->insert(QStringLiteral("dst_uid"), uidOf(destinationOf(i, k)));
                item->insert(QStringLiteral("dimension"), 2);
                item->insert(QStringLiteral("margin"), 1000);
                item->setSlot(QString::number((i * kConnectorsPerAnchor + k) % 250));
                schedule->appendItem(item);
            }
        }
        tdoa->insertSchedule(schedule);
        tdoa->selectSchedule(schedule);

        // The dock's form.
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        table->setSortingEnabled(true);
        (new QVBoxLayout(&window))->addWidget(table);
        window.resize(1366, 768);
        window.show();
        table->setDocument(&document);
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    struct Burst
    {
        double wallMs;
        double cpuMs;
    };

    // One burst of heartbeats and the repaint after it.
    Burst burst()
    {
        settle();
        NodesModel *nodes = document.getNodesModel();
        const qint64 cpuBefore = threadCpuNs();
        QElapsedTimer timer;
        timer.start();
        for (const QJsonObject &heartbeat : heartbeats)
            nodes->updateHB(heartbeat);
        QCoreApplication::processEvents();
        return {timer.nsecsElapsed() / 1e6, (threadCpuNs() - cpuBefore) / 1e6};
    }

    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    Site site;
    Site floorSite;
    floorSite.table->setDocument(nullptr);
    const int connectors = site.table->getModel()->recordCount();
    out << kAnchors << " anchors, " << connectors << " connectors shown, a heartbeat of every node\n";
    bool goalMet = connectors == kAnchors * kConnectorsPerAnchor;

    const QList<QPair<int, const char *>> modes{{TDOAScheduleView::Planned, "planned schedule"},
                                               {TDOAScheduleView::Compare, "compared with the live one"}};
    for (const auto &mode : modes) {
        site.document.getTDOAModel()->setViewMode(mode.first);
        floorSite.document.getTDOAModel()->setViewMode(mode.first);
        std::vector<double> shown;
        std::vector<double> shownCpu;
        std::vector<double> floor;
        for (int round = 0; round < kRounds; ++round) {
            const Site::Burst burst = site.burst();
            shown.push_back(burst.wallMs);
            shownCpu.push_back(burst.cpuMs);
            floor.push_back(floorSite.burst().wallMs);
        }
        Site::settle();
        const bool valid = site.table->getModel()->recordCount() == connectors
            && (mode.first != TDOAScheduleView::Compare
                || !site.table->getModel()->index(0, ScheduleItemTableModel::ColumnBias).data().toString().isEmpty());
        const double shownMs = median(shown);
        const double floorMs = median(floor);
        const bool met = valid && shownMs <= kGoalMs;
        out << "  " << mode.second << ": heartbeat " << shownMs << " ms (processor " << median(shownCpu)
            << " ms; longest " << *std::max_element(shown.begin(), shown.end()) << " ms), floor (no table) "
            << floorMs << " ms, ratio " << shownMs / std::max(floorMs, 1e-6) << "  result "
            << (valid ? "valid" : "INVALID") << "  goal (within " << kGoalMs << " ms): " << (met ? "met" : "MISSED")
            << '\n';
        out.flush();
        goalMet = goalMet && met;
    }
    return goalMet ? 0 : 1;
}
