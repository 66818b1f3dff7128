// Cost of comparing the planned schedule with the one the anchors report.
//
// For 100, 1,000 and 2,000 anchors whose nodes report 10 "tdoa_schedule" entries each,
// against a planned schedule of those connectors in which a tenth run in another slot on
// the nodes (so that a planned connector and a live one stand apart for each of them):
//
// - compare: TDOAModel::setViewMode to compare mode (which rebuilds the schedule view from
//   the planned schedule and every node's report) and a refresh of the connector table.
// - floor: converting the same entries into live properties with
//   TDOAScheduleView::object2map, which any comparison has to do.
//
// Goal: at most 3x the floor at every size, i.e. matching the reports with the planned
// connectors grows with them, not with their square. Both are timed in turns over several
// rounds and their medians compared; the best of each is printed beside them.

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
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr double kGoal = 3.0;
constexpr int kEntriesPerAnchor = 10;

const QString kScheduleParameter = QStringLiteral("tdoa_schedule");

QString uidOf(int anchor)
{
    return QStringLiteral("anchor-%1").arg(anchor);
}

// Node ids from 1: the short addresses are their four hex digits.
QString addressOf(int anchor)
{
    return QStringLiteral("%1").arg(anchor + 1, 4, 16, QLatin1Char('0')).toUpper();
}

struct Site
{
    Document document;
    QTableView view;
    ScheduleItemTableModel *model = new ScheduleItemTableModel(&view);
    // Per anchor: its uid, its node's MAC and what the node reports.
    struct Report
    {
        QString uid;
        QString mac;
        QJsonArray entries;
    };
    QList<Report> reports;

    explicit Site(int anchors)
    {
        view.setModel(model);
        NodesModel *nodes = document.getNodesModel();
        for (int i = 0; i < anchors; ++i) {
            auto *anchor = new Anchor(nullptr);
            anchor->setUID(uidOf(i));
            anchor->insert(QStringLiteral("name"), QStringLiteral("A%1").arg(i));
            anchor->insert(QStringLiteral("sublocation_uid"), QStringLiteral("area"));
            anchor->insert(QStringLiteral("loc_x"), 10000.0 * (i % 40));
            anchor->insert(QStringLiteral("loc_y"), 10000.0 * (i / 40));
            nodes->insertAnchor(anchor, false);
            auto *node = new DataNode(nullptr);
            node->setMac(QStringLiteral("00BB0000%1").arg(i, 8, 16, QLatin1Char('0')).toUpper());
            node->insert(QStringLiteral("node_id"), i + 1);
            nodes->insertNode(node, false);
            nodes->createAssociation(anchor, node);
        }

        auto *schedule = new TDOASchedule;
        schedule->setName(QStringLiteral("Planned"));
        schedule->insert(QStringLiteral("tdoa_version"), 2);
        const QList<Anchor *> all = nodes->getAnchors();
        for (int i = 0; i < anchors; ++i) {
            Report report{uidOf(i), all.at(i)->getChildNode()->getMac(), QJsonArray()};
            for (int k = 0; k < kEntriesPerAnchor; ++k) {
                const int destination = (i + k + 1) % anchors;
                const int connector = i * kEntriesPerAnchor + k;
                const int slot = 1 + connector % 250;
                report.entries.append(QJsonObject{{"slot", slot},
                                                  {"sect", 0},
                                                  {"dim", 2},
                                                  {"et", 0},
                                                  {"margin", 0},
                                                  {"addr", addressOf(destination)},
                                                  {"x", 10000 * (destination % 40)},
                                                  {"y", 10000 * (destination / 40)},
                                                  {"z", 0}});
                auto *item = new TDOAScheduleItem(nullptr);
                item->insert(QStringLiteral("src_uid"), uidOf(i));
                item->insert(QStringLiteral("dst_uid"), uidOf(destination));
                item->insert(QStringLiteral("dimension"), 2);
                item->insert(QStringLiteral("edge_type"), 0);
                item->insert(QStringLiteral("margin"), 0);
                // A tenth is planned in another slot than the one it runs in.
                item->setSlotNumber(connector % 10 == 3 ? slot + 1 : slot);
                schedule->appendItem(item);
            }
            all.at(i)->getChildNode()->getParameters()->insert(kScheduleParameter,
                                                               QVariant::fromValue(QJsonValue(report.entries)));
            reports.append(report);
        }
        TDOAModel *tdoa = document.getTDOAModel();
        tdoa->setSchedules({schedule});
        tdoa->convertSchedules();
        model->setDocument(&document);
        tdoa->selectSchedule(schedule);
    }
};

// The middle of the samples (the upper middle of an even count).
qint64 medianNs(std::vector<qint64> samples)
{
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

qint64 elapsedNs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // Sizes given on the command line (e.g. "2000" while profiling) replace the usual ones.
    QList<int> sizes;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.toInt() > 0)
            sizes.append(argument.toInt());
    }
    if (sizes.isEmpty())
        sizes = {100, 1000, 2000};

    bool goalsMet = true;
    for (const int anchors : qAsConst(sizes)) {
        Site site(anchors);
        TDOAModel *tdoa = site.document.getTDOAModel();
        const TDOAScheduleView *view = tdoa->getScheduleView();
        const int rounds = anchors >= 1000 ? 15 : 31;

        // Floor and measured pass take turns, so that a busy spell on a shared machine weighs
        // on both rather than on one of them.
        std::vector<qint64> floors;
        std::vector<qint64> compares;
        std::vector<qint64> viewParts;
        std::vector<qint64> tableParts;
        int converted = 0;
        for (int round = 0; round < rounds; ++round) {
            floors.push_back(elapsedNs([&] {
                for (const Site::Report &report : qAsConst(site.reports)) {
                    for (const QJsonValue &entry : report.entries)
                        converted += view->object2map(entry.toObject(), report.uid, report.mac).size();
                }
            }));
            tdoa->setViewMode(TDOAScheduleView::Planned);
            site.model->refresh();
            const qint64 viewNs = elapsedNs([&] { tdoa->setViewMode(TDOAScheduleView::Compare); });
            const qint64 tableNs = elapsedNs([&] { site.model->refresh(); });
            viewParts.push_back(viewNs);
            tableParts.push_back(tableNs);
            compares.push_back(viewNs + tableNs);
        }
        const qint64 floorNs = medianNs(floors);
        const qint64 compareNs = medianNs(compares);
        const double ratio = double(compareNs) / double(floorNs);
        const double bestRatio = double(*std::min_element(compares.begin(), compares.end()))
                                 / double(*std::min_element(floors.begin(), floors.end()));

        // What the comparison found: planned and running, planned only, running only.
        int both = 0;
        int plannedOnly = 0;
        int liveOnly = 0;
        for (const TDOAScheduleItem *item : *view) {
            const int kind = item->value(QStringLiteral("item_kind")).toInt();
            both += kind == 3;
            plannedOnly += kind == 1;
            liveOnly += kind == 2;
        }
        const bool met = ratio <= kGoal;
        goalsMet &= met;
        out << anchors << " anchors, " << site.reports.size() * kEntriesPerAnchor << " entries (" << both
            << " matched, " << plannedOnly << " planned only, " << liveOnly << " live only, " << site.model->rowCount()
            << " rows), medians of " << rounds << " rounds: compare " << compareNs / 1000 << " us (view "
            << medianNs(viewParts) / 1000 << ", table " << medianNs(tableParts) / 1000 << "), floor "
            << floorNs / 1000 << " us, ratio " << QString::number(ratio, 'f', 2) << " (best of each "
            << QString::number(bestRatio, 'f', 2) << "; goal <= " << kGoal << ") "
            << (met ? "GOAL MET" : "GOAL MISSED") << "\n";
        out.flush();
        if (converted < 0)
            out << converted;
    }
    out << (goalsMet ? "all goals met\n" : "a goal was missed\n");
    return goalsMet ? 0 : 1;
}
