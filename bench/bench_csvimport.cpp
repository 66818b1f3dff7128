// Cost of the CSV anchor import as files grow.
//
// An area of 5,000 anchors gets 1,000, 5,000 and 10,000 rows, every row with its own MAC and
// a fifth of them sharing one name (so the model renames them). Timed: the check pass
// (prepare, on the GUI thread) and the run of the job's thread without its pause between
// rows, the GUI thread serving the job's model calls. The floor, measured in the same run on
// a fresh copy of the project, does the same inserts, name checks, node inserts and
// associations in a plain loop on the GUI thread.
// Goals: the import within 2x the floor at every size, and its time per row at 10,000 rows
// within 1.5x of that at 1,000.

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "importexport/anchorimport.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr int kExisting = 5000;
constexpr int kRounds = 2;
constexpr double kGoalRatio = 2.0;
constexpr double kGoalGrowth = 1.5;
const QString kArea = QStringLiteral("area-hall");

using Row = QHash<QString, QVariant>;

// The project with the area's anchors, made current.
std::unique_ptr<Document> makeProject()
{
    std::unique_ptr<Document> document = DocumentBuilder::build();
    QList<Anchor *> anchors;
    for (int index = 0; index < kExisting; ++index) {
        auto *anchor = new Anchor();
        anchor->insert(QStringLiteral("name"), QStringLiteral("Existing %1").arg(index));
        anchor->insert(QStringLiteral("uid"), QStringLiteral("existing-%1").arg(index));
        anchor->insert(QStringLiteral("sublocation_uid"), kArea);
        anchor->insert(QStringLiteral("type"), QStringLiteral("ANCHOR"));
        anchors.append(anchor);
    }
    document->getNodesModel()->setAnchors(anchors);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    return document;
}

QList<Row> makeRows(int count)
{
    QList<Row> rows;
    for (int index = 0; index < count; ++index) {
        const QString name = index % 5 == 0 ? QStringLiteral("Shared") : QStringLiteral("Imported %1").arg(index);
        rows.append({{"name", name},
                     {"mac_address", QStringLiteral("ab%1").arg(index + 1, 10, 16, QLatin1Char('0'))},
                     {"type", index % 3 ? QStringLiteral("anchor") : QStringLiteral("4")},
                     {"loc_x", QString::number(index * 10)},
                     {"loc_y", QString::number(index % 700)},
                     {"loc_z", QStringLiteral("2500")}});
    }
    return rows;
}

// The check pass and the run; false when the job did not import every row.
bool runImport(const QList<Row> &rows)
{
    AnchorImport job(nullptr, kArea, QStringLiteral("bench.csv"), rows);
    job.setRowPauseMs(0);
    int toAdd = 0;
    int toUpdate = 0;
    if (job.prepare(toAdd, toUpdate) != 0)
        return false;
    job.start();
    while (!job.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return job.getAdded() == rows.size() && job.getAssociationsOpened() == rows.size();
}

void runFloor(const QList<Row> &rows)
{
    NodesModel *model = DocumentsManager::Instance()->getCurrentDocument()->getNodesModel();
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
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    double firstPerRowNs = 0;
    bool met = true;
    for (int count : {1000, 5000, 10000}) {
        const QList<Row> rows = makeRows(count);
        qint64 importNs = std::numeric_limits<qint64>::max();
        qint64 floorNs = importNs;
        for (int round = 0; round < kRounds; ++round) {
            {
                std::unique_ptr<Document> project = makeProject();
                bool imported = false;
                importNs = std::min(importNs, bestOfRoundsNs(1, [&] { imported = runImport(rows); }));
                DocumentsManager::Instance()->setCurrentDocument(nullptr);
                if (!imported) {
                    out << "the import did not apply every row\n";
                    return 1;
                }
            }
            {
                std::unique_ptr<Document> project = makeProject();
                floorNs = std::min(floorNs, bestOfRoundsNs(1, [&] { runFloor(rows); }));
                DocumentsManager::Instance()->setCurrentDocument(nullptr);
            }
        }
        const double perRowNs = double(importNs) / count;
        if (count == 1000)
            firstPerRowNs = perRowNs;
        const double ratio = double(importNs) / double(std::max<qint64>(floorNs, 1));
        const double growth = perRowNs / firstPerRowNs;
        met = met && ratio <= kGoalRatio && growth <= kGoalGrowth;
        out << count << " rows into " << kExisting << " anchors: import " << perRowNs / 1000.0
            << " us per row, floor " << double(floorNs) / count / 1000.0 << " us per row, ratio " << ratio
            << " (goal " << kGoalRatio << "), per row vs 1,000 rows " << growth << " (goal " << kGoalGrowth
            << ")\n";
        out.flush();
    }
    out << (met ? "goals met\n" : "goals missed\n");
    return 0;
}
