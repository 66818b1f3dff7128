// Cost of painting the floor plan's anchor markers, against what any view of as many round
// items pays.
//
// A 1920 x 1080 view of 1,000 anchors of a server project (location service 2) in the
// neighbours view: every anchor has a radio node reporting its router flag, superframe, sync
// slot and hop count, a configured sync role and slot, neighbour data with both link sides
// and an angle, and sniffer debug data; a tenth are bridges, some of them wrong, and a tenth
// are inactive. The floor is the same view of 1,000 plain antialiased ellipse items of the
// markers' size. Both are rendered whole into an image; the median time per frame of each
// (after a first frame, also printed) is printed with their ratio. Goal: under 100 ms per
// frame in a release build.

#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscenemap.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kAnchors = 1000;
constexpr int kColumns = 40;
constexpr int kFrames = 15;
constexpr double kGoalMs = 100.0;
const QSize kViewSize(1920, 1080);

QPointF gridPoint(int i)
{
    const double dx = double(kViewSize.width()) / kColumns;
    const double dy = double(kViewSize.height()) / (kAnchors / kColumns);
    return QPointF((i % kColumns + 0.5) * dx, (i / kColumns + 0.5) * dy);
}

struct Plan
{
    Document document;
    GraphicsSceneMap map;
    QGraphicsScene markers;
    QGraphicsScene floor;
    std::vector<std::unique_ptr<Anchor>> anchors;
    std::vector<std::unique_ptr<DataNode>> nodes;

    Plan()
    {
        document.setLoadFromServer();
        document.getTDOAModel()->setLSBVersion(2);
        DocumentsManager::Instance()->setCurrentDocument(&document);
        markers.setSceneRect(QRectF(QPointF(0, 0), kViewSize));
        floor.setSceneRect(markers.sceneRect());
        const qint64 now = Clock::currentMSecsSinceEpoch();
        for (int i = 0; i < kAnchors; ++i) {
            auto *anchor = new Anchor();
            anchors.emplace_back(anchor);
            anchor->setUID(QStringLiteral("a%1").arg(i));
            anchor->setName(QStringLiteral("A%1").arg(i));
            anchor->setType(i % 10 == 0 ? QStringLiteral("BRIDGE") : QStringLiteral("ANCHOR"));
            anchor->setSyncConfig(QVariantHash{{"role", i % 3}, {"slot", i % 140}});
            anchor->insert("neighbor", QVariantMap{{"rx", QVariantMap{{"lqi", i % 100}, {"ts", now - 2000}}},
                                                   {"tx", QVariantMap{{"lqi", (i * 7) % 100}}},
                                                   {"angle", (i * 37) % 360}});
            anchor->insert("debug_info", QVariantMap{{"ts", now - 1000 * (i % 20)}, {"lqi", (i * 3) % 100}});
            if (i % 10 == 5)
                anchor->insert("node", QVariantHash{{"responsive", false}});

            auto *node = new DataNode();
            nodes.emplace_back(node);
            node->setMac(QStringLiteral("70B3D5FFFE%1").arg(i, 6, 16, QLatin1Char('0')).toUpper());
            node->insert("node_id", 0x100 + i);
            if (i % 20 == 0)
                node->insert("parent_mac_address", QStringLiteral("70B3D5FFFE000000"));
            NodeParameters *parameters = node->getParameters();
            const QString address = node->getHexAddress();
            parameters->insert("nwk_cfg", QJsonValue(QJsonObject{{"router", i % 4 == 0}}));
            parameters->insert("sf", QJsonValue(QJsonObject{{"sfd", 1}, {"addr", address}, {"bcs", 100}}));
            parameters->insert("sync_slot", QJsonValue(QJsonObject{{"slot", i % 140}, {"addr", address}}));
            parameters->insert("sf_info", QJsonValue(QJsonObject{{"sync_hop", i % 5}}));
            node->setParent(anchor);

            auto *item = new GraphicsAnchorItem(&map, anchor);
            item->setPos(gridPoint(i));
            markers.addItem(item);
            item->setSelected(i % 50 == 0);

            auto *ellipse = new QGraphicsEllipseItem(-10, -10, 20, 20);
            ellipse->setPos(gridPoint(i));
            ellipse->setBrush(QColor(0, 159, 0));
            ellipse->setPen(QPen(Qt::black, 1));
            floor.addItem(ellipse);
        }
    }

    ~Plan()
    {
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        markers.clear();
        nodes.clear();
    }
};

// Time of one whole render of the scene, in milliseconds.
double frameMs(QGraphicsScene &scene)
{
    static QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGray);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), kViewSize), scene.sceneRect());
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

double medianFrameMs(QGraphicsScene &scene)
{
    std::vector<double> times;
    for (int frame = 0; frame < kFrames; ++frame)
        times.push_back(frameMs(scene));
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);
    Plan plan;
    // The first frame loads fonts, glyphs and images and draws every marker's underlay image.
    QElapsedTimer first;
    first.start();
    frameMs(plan.markers);
    const double firstMs = first.nsecsElapsed() / 1e6;
    const double markersMs = medianFrameMs(plan.markers);
    const double floorMs = medianFrameMs(plan.floor);
    out << kAnchors << " anchor markers, neighbours view, " << kViewSize.width() << "x" << kViewSize.height()
        << ": " << markersMs << " ms per frame, floor (plain ellipses) " << floorMs << " ms, ratio "
        << markersMs / floorMs << "; first frame " << firstMs << " ms\n";
    out << (markersMs < kGoalMs ? "goal met" : "goal missed") << " (under " << kGoalMs << " ms per frame)\n";
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
    return 0;
}
