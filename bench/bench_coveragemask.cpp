// Time of painting the coverage mask of one area (CoverageManager::updateMask), which runs
// after every change of the layers while coverage is shown.
//
// 100, 300 and 1,000 layers spread over 8,000 x 8,000 scene units (scale 0.1): half of them
// 40-vertex polygons, the rest exclusions, circles and ribbons in turn. The floor, measured
// in the same run, is painting the same shapes with their brushes and pens into a pixmap of
// the mask's size, one path after the other, without cutting exclusions and circles out of
// the polygons. The ratio is the figure to watch: at most 3x the floor at every size, and
// the time growing about linearly with the layers.

#include "app/actionmanager.h"
#include "coverage/coveragemanager.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "graphics/graphicscoverage0ditem.h"
#include "graphics/graphicscoverage1ditem.h"
#include "graphics/graphicscoverage2ditem.h"
#include "graphics/graphicsscene.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTextStream>

#include <cmath>

namespace {

constexpr double kGoalRatio = 3.0;
constexpr int kRounds = 3;
// 8,000 scene units at 10 mm each.
constexpr int kSpanMm = 80000;

QList<QPoint> ring(QPoint centre, int radiusMm, int count)
{
    QList<QPoint> points;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        // A little unevenness, as drawn by hand.
        const double r = radiusMm * (i % 2 ? 0.85 : 1.0);
        points.append(centre + QPoint(int(std::lround(r * std::cos(angle))), int(std::lround(r * std::sin(angle)))));
    }
    return points;
}

// The layers of one run, placed by a fixed seed; the first and last corners of the span
// are always taken, so every run paints a mask of the full size.
QList<CoverageLayer *> makeLayers(int count)
{
    QRandomGenerator random(4711);
    const auto place = [&random](int margin) {
        return QPoint(margin + int(random.bounded(kSpanMm - 2 * margin)),
                      margin + int(random.bounded(kSpanMm - 2 * margin)));
    };
    QList<CoverageLayer *> layers;
    for (int i = 0; i < count; ++i) {
        auto *layer = new CoverageLayer();
        layer->insert(QStringLiteral("sublocation_uid"), QStringLiteral("area-hall"));
        if (i == 0 || i == 1) {
            layer->insert(QStringLiteral("type"), QStringLiteral("2D"));
            layer->setPositions(ring(i == 0 ? QPoint(3000, 3000) : QPoint(kSpanMm - 3000, kSpanMm - 3000), 3000, 40));
        } else if (i % 2 == 0) {
            layer->insert(QStringLiteral("type"), QStringLiteral("2D"));
            layer->setPositions(ring(place(6000), 2000 + int(random.bounded(4000)), 40));
        } else if (i % 6 == 1) {
            layer->insert(QStringLiteral("type"), QStringLiteral("2D"));
            layer->setExclusion(true);
            layer->setPositions(ring(place(2000), 1000 + int(random.bounded(1000)), 8));
        } else if (i % 6 == 3) {
            layer->insert(QStringLiteral("type"), QStringLiteral("0D"));
            layer->setRadius(1000 + int(random.bounded(3000)));
            layer->setPositions({place(4000)});
        } else {
            const QPoint a = place(6000);
            layer->insert(QStringLiteral("type"), QStringLiteral("1D"));
            layer->setMargin(1000);
            layer->setPositions({a, a + QPoint(5000, 0), a + QPoint(5000, 1500), a + QPoint(0, 1500)});
        }
        layers.append(layer);
    }
    return layers;
}

// The same shapes as plain paths, in scene coordinates, with what each is painted with.
struct PaintedShape
{
    QPainterPath path;
    QBrush brush;
    QPen pen;
};

QList<PaintedShape> plainShapes(const QList<CoverageLayer *> &layers, const GraphicsSceneMap &map)
{
    QList<PaintedShape> shapes;
    for (const CoverageLayer *layer : layers) {
        QList<QPointF> points;
        for (const QPoint &p : layer->getPositions())
            points.append(GraphicsCoverageItem::toScene(map, p));
        const QString type = layer->getType();
        if (type == QLatin1String("0D"))
            shapes.append({GraphicsCoverage0DItem::GetShape(points.first(), map.toSceneLength(layer->getRadius())),
                           GraphicsCoverageItem::GetShapeBrush0D(false, false),
                           GraphicsCoverageItem::GetShapePen0D(false, false)});
        else if (type == QLatin1String("1D"))
            shapes.append({GraphicsCoverage1DItem::GetBodyShape(points),
                           GraphicsCoverageItem::GetShapeBrush1D(false, false),
                           GraphicsCoverageItem::GetShapePen1D(false, false)});
        else
            shapes.append({GraphicsCoverage2DItem::GetShape(points),
                           GraphicsCoverageItem::GetShapeBrush2D(layer->getExclusion(), false),
                           GraphicsCoverageItem::GetShapePen2D(layer->getExclusion(), false)});
    }
    return shapes;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QAction show;
    show.setObjectName(QStringLiteral("action_show_coverage"));
    show.setCheckable(true);
    show.setChecked(true);
    ActionManager::getInstance()->bindButton(nullptr, &show);

    bool goalMet = true;
    double previousMs = 0;
    int previousCount = 0;
    for (const int count : {100, 300, 1000}) {
        auto document = DocumentBuilder::build();
        FloorPlan *plan = DocumentBuilder::plan(document.get(), "Hall");
        plan->insert(QStringLiteral("image_scale"), 0.1);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        const QList<CoverageLayer *> layers = makeLayers(count);
        for (CoverageLayer *layer : layers)
            document->getCoverageModel()->insertLayer(nullptr, layer, false);

        GraphicsScene scene;
        scene.setDocument(document.get());
        scene.setFloorPlan(plan);
        auto *coverage = scene.findChild<CoverageManager *>();

        const qint64 maskNs = bestOfRoundsNs(kRounds, [&] { coverage->updateMask(); });
        const QPixmap *mask = coverage->getPixmap();
        const QSize size = mask ? mask->size() : QSize();
        const QPointF origin = coverage->getPixmapPos();

        const QList<PaintedShape> shapes = plainShapes(layers, scene);
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            QPixmap pixmap(size);
            QColor tint(Qt::blue);
            tint.setAlpha(20);
            pixmap.fill(tint);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(-origin);
            for (const PaintedShape &shape : shapes) {
                painter.setBrush(shape.brush);
                painter.setPen(shape.pen);
                painter.drawPath(shape.path);
            }
        });

        const double maskMs = maskNs / 1e6;
        const double floorMs = floorNs / 1e6;
        const double ratio = maskMs / std::max(floorMs, 1e-9);
        out << "layers: " << count << ", mask " << size.width() << " x " << size.height() << " pixels"
            << (mask ? "" : "  (NO MASK)") << '\n';
        out << "  updateMask: " << maskMs << " ms, floor (plain painting): " << floorMs << " ms, ratio " << ratio
            << "  goal (within " << kGoalRatio << "x): " << (ratio <= kGoalRatio ? "met" : "MISSED") << '\n';
        if (previousMs > 0)
            out << "  growth: " << maskMs / previousMs << "x for " << double(count) / previousCount
                << "x the layers\n";
        out.flush();
        previousMs = maskMs;
        previousCount = count;
        goalMet = goalMet && mask && ratio <= kGoalRatio;

        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
    return goalMet ? 0 : 1;
}
