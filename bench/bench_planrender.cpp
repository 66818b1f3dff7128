// Cost of showing a busy floor plan, against what any view of as many plain items pays.
//
// The generated large project laid out on one area: 1,000 anchors and 3,000 trackables, each
// tag on a cell of a grid that spans the view so that no two markers group, every marker shown
// with its label, in a GraphicsView of 1600 x 1000 on the offscreen platform. The floor is a
// plain QGraphicsScene in a QGraphicsView of the same size holding one antialiased ellipse and
// one simple text item per marker, at the same screen points.
//
// Three figures, each in alternating rounds of plan and floor and compared by medians:
//   first frame  - the first paint of a freshly opened view of the plan;
//   full frame   - a later paint of the whole view;
//   update cycle - every tag given a new position (a step of a few pixels down its cell and
//                  back by turns) through the live-stream path of the nodes model (the reports
//                  built beforehand, as the stream's parser hands them over), then one paint;
//                  the floor moves its tag items. No two tags come within the grouping's
//                  reach at any point of their glides: a group marker, once formed, keeps two
//                  neighbours of a cell's width hidden.
// Goals: full frame and update cycle within 2x of the floor, first frame within 3x. The
// cycle's own time is printed beside its ratio: ten repaints a second need it under 100 ms.

#include "app/startup.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "support/largeproject.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kAnchors = 1000;
constexpr int kTrackables = 3000;
const int kRounds = qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 7;
// The tag grid: 80 x 38 cells of 20 x 26 pixels, wider apart than the grouping's reach.
constexpr int kColumns = 80;
constexpr int kRows = 38;
const QSize kViewSize(1600, 1000);

QPoint cellPoint(int cell)
{
    cell %= kColumns * kRows;
    return QPoint(10 + (cell % kColumns) * 20, 13 + (cell / kColumns) * 26);
}

// Where a tag stands after a number of steps.
QPoint tagPoint(int tag, int step)
{
    return cellPoint(tag) + (step % 2 == 0 ? QPoint(0, 0) : QPoint(0, 4));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One paint of the whole viewport through its paint event, into an image.
void paint(QGraphicsView &view)
{
    static QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.viewport()->render(&image);
}

double paintMs(QGraphicsView &view)
{
    QElapsedTimer timer;
    timer.start();
    paint(view);
    return timer.nsecsElapsed() / 1e6;
}

void prepareView(QGraphicsView &view)
{
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(kViewSize);
    // Shown and laid out, but painted only when the benchmark asks.
    view.setAttribute(Qt::WA_DontShowOnScreen);
}

// The plain scene: an ellipse with a two-line text under it per marker.
class Floor
{
public:
    Floor(const QList<QPoint> &anchorPoints, int shift)
    {
        prepareView(m_view);
        m_view.setScene(&m_scene);
        m_view.setRenderHint(QPainter::Antialiasing);
        m_scene.setSceneRect(QRectF(QPointF(0, 0), kViewSize));
        for (int i = 0; i < anchorPoints.size(); ++i)
            addMarker(anchorPoints.at(i), QStringLiteral("A%1\n001122FFFE%2").arg(i + 1).arg(i, 6, 10, QLatin1Char('0')));
        for (int i = 0; i < kTrackables; ++i)
            m_tags.push_back(addMarker(tagPoint(i, shift), QStringLiteral("T%1\n001122FFFE%2").arg(i + 1).arg(i, 6, 10, QLatin1Char('0'))));
        m_view.show();
        QApplication::processEvents();
    }

    QGraphicsView &view() { return m_view; }

    void moveTags(int shift)
    {
        for (int i = 0; i < kTrackables; ++i)
            m_tags.at(size_t(i))->setPos(tagPoint(i, shift));
    }

private:
    QGraphicsEllipseItem *addMarker(const QPoint &at, const QString &text)
    {
        auto *ellipse = new QGraphicsEllipseItem(-10, -10, 20, 20);
        ellipse->setPos(at);
        ellipse->setBrush(QColor(0xA0, 0x60, 0x20));
        ellipse->setPen(QPen(Qt::black, 1));
        auto *label = new QGraphicsSimpleTextItem(text, ellipse);
        label->setPos(-label->boundingRect().width() / 2, 20);
        m_scene.addItem(ellipse);
        return ellipse;
    }

    QGraphicsScene m_scene;
    QGraphicsView m_view;
    std::vector<QGraphicsEllipseItem *> m_tags;
};

// The project's plan in the application's view.
class Plan
{
public:
    Plan(Document *document, FloorPlan *plan)
        : m_document(document)
    {
        prepareView(m_view);
        m_view.setDocument(document);
        m_view.show();
        QApplication::processEvents();
        m_view.setFloorPlan(plan);
        QApplication::processEvents();
    }

    GraphicsView &view() { return m_view; }
    GraphicsScene *scene() const { return m_view.getScene(); }

    // Every tag's report of where it stands after a number of steps, as the stream hands it
    // over once parsed.
    std::vector<QJsonObject> positionMessages(int shift) const
    {
        std::vector<QJsonObject> messages;
        messages.reserve(kTrackables);
        for (int i = 0; i < kTrackables; ++i) {
            const QPointF model = scene()->mapToModel(m_view.mapToScene(tagPoint(i, shift)));
            const QJsonObject data{{"mac", LargeProject::nodeMac(kAnchors + i)},
                                   {"x", model.x()},
                                   {"y", model.y()},
                                   {"z", 1200},
                                   {"sl_id", LargeProject::areaUid(0)}};
            messages.push_back(QJsonObject{{"params", QJsonObject{{"subscription", "pos"}, {"data", data}}}});
        }
        return messages;
    }

    void sendPositions(const std::vector<QJsonObject> &messages)
    {
        NodesModel *nodes = m_document->getNodesModel();
        for (const QJsonObject &message : messages)
            nodes->onReceivePos(message);
    }

    void sendPositions(int shift) { sendPositions(positionMessages(shift)); }

    int shownTags() const
    {
        int shown = 0;
        for (const GraphicsTrackItem *item : scene()->graphicsTrackableGetAll())
            shown += item->isVisible() && !item->getAnimation() ? 1 : 0;
        return shown;
    }

    // The glides of the last positions end and the grouping settles.
    bool settle() const
    {
        return QTest::qWaitFor([this] { return shownTags() == kTrackables; }, 20000);
    }

    QList<QPoint> anchorPoints() const
    {
        QList<QPoint> points;
        for (QGraphicsItem *item : scene()->items()) {
            if (item->type() == AnchorItemType)
                points << m_view.mapFromScene(item->pos());
        }
        return points;
    }

private:
    Document *m_document;
    GraphicsView m_view;
};

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    StartUp::registerMetaTypes();
    QTextStream out(stdout);

    LargeProject::Size size;
    size.sites = 1;
    size.areas = 1;
    size.anchors = kAnchors;
    size.trackables = kTrackables;
    size.nodes = kAnchors + kTrackables;
    size.zones = 0;
    size.schedules = 0;
    size.imageBytes = 1024;
    const QDir dir(TestEnvironment::makeTempDir(QStringLiteral("planrender")));
    const QString path = dir.absoluteFilePath(QStringLiteral("busy.ktv"));
    Document document;
    QString error;
    if (!LargeProject(size).writeFile(path) || !LargeProject::load(&document, path, &error)) {
        out << "cannot open the project: " << error << "\n";
        return 1;
    }
    DocumentsManager::Instance()->setCurrentDocument(&document);
    for (TrackableObject *trackable : document.getNodesModel()->getAllTracks())
        trackable->insert(QStringLiteral("show"), true);
    FloorPlan *floorPlan = document.getPlaceModel()->getFloorPlans().value(0);
    if (!floorPlan) {
        out << "the project has no floor plan\n";
        return 1;
    }

    std::vector<double> planFirst, floorFirst, planFull, floorFull, planCycle, floorCycle, planPositions;
    int shift = 0;
    QList<QPoint> anchorPoints;
    for (int round = 0; round < kRounds; ++round) {
        {
            Plan plan(&document, floorPlan);
            if (round == 0)
                plan.sendPositions(shift);
            {
                if (!plan.settle()) {
                    out << "only " << plan.shownTags() << " of " << kTrackables << " tags are shown\n";
                    return 1;
                }
                if (round == 0)
                    anchorPoints = plan.anchorPoints();
            }
            planFirst.push_back(paintMs(plan.view()));
        }
        {
            Floor floor(anchorPoints, shift);
            floorFirst.push_back(paintMs(floor.view()));
        }
    }
    if (anchorPoints.size() != kAnchors) {
        out << "only " << anchorPoints.size() << " of " << kAnchors << " anchors are on the plan\n";
        return 1;
    }

    Plan plan(&document, floorPlan);
    plan.sendPositions(shift);
    plan.settle();
    Floor floor(anchorPoints, shift);
    paintMs(plan.view());
    paintMs(floor.view());
    // For a profiler: only the plan's full frames, or only its update cycles.
    const QByteArray only = qgetenv("BENCH_PLAN_ONLY");
    if (only == "full" || only == "cycle") {
        for (int round = 0; round < 30; ++round) {
            if (only == "cycle") {
                plan.sendPositions(++shift);
                paint(plan.view());
                plan.settle();
            } else {
                paint(plan.view());
            }
        }
        return 0;
    }
    for (int round = 0; round < kRounds; ++round) {
        planFull.push_back(paintMs(plan.view()));
        floorFull.push_back(paintMs(floor.view()));
    }
    for (int round = 0; round < kRounds; ++round) {
        ++shift;
        const std::vector<QJsonObject> messages = plan.positionMessages(shift);
        QElapsedTimer timer;
        timer.start();
        plan.sendPositions(messages);
        planPositions.push_back(timer.nsecsElapsed() / 1e6);
        paint(plan.view());
        planCycle.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        floor.moveTags(shift);
        paint(floor.view());
        floorCycle.push_back(timer.nsecsElapsed() / 1e6);
        if (!plan.settle()) {
            out << "the tags did not settle after round " << round << "\n";
            return 1;
        }
    }

    const auto line = [&out](const char *what, double planMs, double floorMs, double goal) {
        out << "  " << what << ": " << QString::number(planMs, 'f', 1) << " ms, floor "
            << QString::number(floorMs, 'f', 1) << " ms, ratio " << QString::number(planMs / floorMs, 'f', 2)
            << (planMs / floorMs <= goal ? " (goal <= " : " (GOAL MISSED, <= ") << goal << ")\n";
    };
    out << kAnchors << " anchors and " << kTrackables << " tags, " << kViewSize.width() << "x"
        << kViewSize.height() << ", medians of " << kRounds << " alternating rounds:\n";
    line("first frame", median(planFirst), median(floorFirst), 3.0);
    line("full frame", median(planFull), median(floorFull), 2.0);
    line("update cycle", median(planCycle), median(floorCycle), 2.0);
    out << "  update cycle of the plan: " << QString::number(median(planCycle), 'f', 1)
        << " ms (ten a second need under 100 ms), of which the positions "
        << QString::number(median(planPositions), 'f', 1) << " ms\n";
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return 0;
}
