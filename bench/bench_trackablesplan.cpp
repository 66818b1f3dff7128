// GUI-thread time of the live positions of trackables shown on the floor plan.
//
// For 50 and for 500 trackables of the shown area, each run sends 20 positions to every
// trackable through NodesModel::onReceivePos, once into a project whose nodes model stands
// alone (the floor) and once with the floor-plan scene attached and every marker shown (so
// each position starts a glide and feeds a trace). It prints the time per position update of
// both, measured in the same run. Goals: per update, 500 trackables within 2× of 50 (the
// scene's work per update does not grow with the number of markers), and no move animation
// left once the events have run for 300 ms after the last position.

#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr int kPositionsEach = 20;
constexpr int kRounds = 5;

QString macFor(int index)
{
    return QStringLiteral("00BB%1").arg(index, 12, 16, QLatin1Char('0')).toUpper();
}

std::unique_ptr<Document> makeProject(int trackables)
{
    QJsonArray nodes;
    QJsonArray tracks;
    for (int i = 0; i < trackables; ++i) {
        nodes.append(QJsonObject{{"mac", macFor(i)}, {"heard", 0}});
        tracks.append(QJsonObject{{"name", QStringLiteral("T%1").arg(i)},
                                  {"area", "Hall"},
                                  {"mac", macFor(i)},
                                  {"x", (i % 25) * 1000},
                                  {"y", (i / 25) * 1000}});
    }
    const QJsonObject layout{{"nodes", nodes}, {"trackables", tracks}};
    auto document = DocumentBuilder::build(QString::fromUtf8(QJsonDocument(layout).toJson()));
    for (TrackableObject *trackable : document->getNodesModel()->getAllTracks())
        trackable->insert(QStringLiteral("show"), true);
    return document;
}

// Every trackable's node reports kPositionsEach positions, one round after the other.
QList<QJsonObject> makeMessages(int trackables, int round)
{
    QList<QJsonObject> messages;
    for (int step = 0; step < kPositionsEach; ++step) {
        for (int i = 0; i < trackables; ++i) {
            const QJsonObject data{{"mac", macFor(i)},
                                   {"x", (i % 25) * 1000 + (round * kPositionsEach + step) * 37 % 900},
                                   {"y", (i / 25) * 1000 + step * 53 % 900},
                                   {"z", 1200},
                                   {"sl_id", "area-hall"}};
            messages.append(QJsonObject{{"params", QJsonObject{{"subscription", "pos"}, {"data", data}}}});
        }
    }
    return messages;
}

struct Figures
{
    double modelUs = 0;
    double sceneUs = 0;
    int animationsLeft = 0;
    int markers = 0;
};

Figures measure(int trackables)
{
    Figures figures;
    const int updates = trackables * kPositionsEach;
    QList<QList<QJsonObject>> rounds;
    for (int round = 0; round < kRounds; ++round)
        rounds.append(makeMessages(trackables, round));

    {
        const auto project = makeProject(trackables);
        NodesModel *nodes = project->getNodesModel();
        int round = 0;
        const qint64 ns = bestOfRoundsNs(kRounds, [&] {
            for (const QJsonObject &message : rounds.at(round))
                nodes->onReceivePos(message);
            ++round;
        });
        figures.modelUs = double(ns) / updates / 1000;
    }

    const auto project = makeProject(trackables);
    NodesModel *nodes = project->getNodesModel();
    GraphicsScene scene;
    scene.setDocument(project.get());
    scene.setFloorPlan(DocumentBuilder::plan(project.get(), "Hall"));
    const QList<GraphicsTrackItem *> markers = scene.graphicsTrackableGetAll();
    figures.markers = markers.size();
    // As the grouping would show them: every position becomes a glide.
    for (GraphicsTrackItem *marker : markers)
        marker->setVisible(true);
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QList<QJsonObject> &messages : qAsConst(rounds)) {
        QElapsedTimer timer;
        timer.start();
        for (const QJsonObject &message : messages)
            nodes->onReceivePos(message);
        best = std::min(best, timer.nsecsElapsed());
        // The glides run between the bursts, as they would between stream frames.
        QTest::qWait(20);
    }
    figures.sceneUs = double(best) / updates / 1000;
    QTest::qWait(300);
    for (GraphicsTrackItem *marker : markers)
        figures.animationsLeft += marker->getAnimation() ? 1 : 0;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    const Figures small = measure(50);
    const Figures large = measure(500);
    for (const auto &[count, figures] : {std::make_pair(50, small), std::make_pair(500, large)}) {
        out << count << " trackables (" << figures.markers << " markers): "
            << QString::number(figures.sceneUs, 'f', 2) << " us per update with the scene, nodes model alone (floor) "
            << QString::number(figures.modelUs, 'f', 2) << " us, ratio "
            << QString::number(figures.sceneUs / figures.modelUs, 'f', 2) << ", animations left after 300 ms: "
            << figures.animationsLeft << "\n";
    }
    out << "per update with the scene, 500 against 50: " << QString::number(large.sceneUs / small.sceneUs, 'f', 2)
        << " (goal <= 2.00)\n";
    out << "animations left: " << small.animationsLeft + large.animationsLeft << " (goal 0)\n";
    return 0;
}
