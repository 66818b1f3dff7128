// Time of one drag step of a vertex of a finished coverage polygon, as the coverage editor
// runs it on the GUI thread: the vertex handle moves, the polygon writes all its vertices
// into its layer and reports it, the coverage model takes the update and announces it, and
// the polygon rebuilds its handles from the layer.
//
// Polygons of 50, 200 and 1,000 vertices on a circle, selected (handles shown) on a plan
// view's scene. The floor, measured in the same run, is writing the same points into the
// layer with setPositions, which every step has to do once. The ratio is the figure to
// watch: at most 5x the floor at every size, and the step time growing linearly with the
// vertices.

#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "graphics/graphicscoverage2ditem.h"
#include "graphics/graphicscoveragevertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QTextStream>

#include <cmath>

namespace {

constexpr double kGoalRatio = 5.0;
constexpr int kStepsPerRound = 20;
constexpr int kRounds = 7;

QList<QPoint> circle(int count)
{
    QList<QPoint> points;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        points.append(QPoint(int(std::lround(50000 * std::cos(angle))), int(std::lround(50000 * std::sin(angle)))));
    }
    return points;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    qRegisterMetaType<CoverageLayer *>("CoverageLayer*");
    QTextStream out(stdout);

    bool goalMet = true;
    double previousMs = 0;
    int previousCount = 0;
    for (const int count : {50, 200, 1000}) {
        GraphicsView view;
        CoverageModel model;
        auto *layer = new CoverageLayer(nullptr);
        layer->insert(QStringLiteral("type"), QStringLiteral("2D"));
        layer->setPositions(circle(count));
        model.insertLayer(nullptr, layer, false);

        auto *polygon = new GraphicsCoverage2DItem(layer, view.getScene());
        view.getScene()->addItem(polygon);
        polygon->updateItem(layer);
        polygon->setSelected(true);
        polygon->updateSelection();
        // The editor's round trip: the item's report goes to the model, the model's
        // announcement rebuilds the item.
        QObject::connect(polygon, &GraphicsCoverageItem::UpdateData, &model, &CoverageModel::onNotifyCoverageEvent);
        int rebuilds = 0;
        QObject::connect(&model, &CoverageModel::NotifyCoverageEvent, polygon,
                         [&](QObject *, eNotify code, CoverageLayer *changed) {
                             if (code == eNotify::Update) {
                                 polygon->updateItem(changed);
                                 ++rebuilds;
                             }
                         });

        GraphicsCoverageVertexItem *dragged = polygon->getVertices().at(count / 3);
        int step = 0;
        const qint64 stepNs = bestOfRoundsNs(kRounds, [&] {
            for (int i = 0; i < kStepsPerRound; ++i, ++step)
                dragged->setPos(dragged->pos() + QPointF(step % 2 ? -3.0 : 3.0, 1.5));
        }) / kStepsPerRound;

        const QList<QPoint> points = layer->getPositions();
        CoverageLayer target;
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            for (int i = 0; i < kStepsPerRound; ++i)
                target.setPositions(points);
        }) / kStepsPerRound;

        const bool consistent = rebuilds == step && layer->getPositions().size() == count
                             && polygon->getVertices().size() == count;
        const double stepMs = stepNs / 1e6;
        const double floorMs = floorNs / 1e6;
        const double ratio = stepMs / std::max(floorMs, 1e-9);
        out << "vertices: " << count << (consistent ? "" : "  (the layer or the handles went WRONG)") << '\n';
        out << "  drag step: " << stepMs << " ms, floor (setPositions): " << floorMs << " ms, ratio " << ratio
            << "  goal (within " << kGoalRatio << "x): " << (ratio <= kGoalRatio ? "met" : "MISSED") << '\n';
        if (previousMs > 0)
            out << "  growth: " << stepMs / previousMs << "x for " << double(count) / previousCount
                << "x the vertices\n";
        previousMs = stepMs;
        previousCount = count;
        goalMet = goalMet && consistent && ratio <= kGoalRatio;
        out.flush();
    }
    return goalMet ? 0 : 1;
}
