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
//
// Moving tags ("moving"): the simulated server's demo project downloaded with its stream
// open, its "Ground floor" shown fitted in a GraphicsView of 1366 x 768 painting through the
// event loop as a window does, and 1,000 or 10,000 anchors imported into that area through
// the anchors' CSV import (each with a name, a MAC and its own place on the floor, the rows
// of the application's import benchmark), every one labelled with name and MAC. The demo's
// ten tags then move at their own rate (a report each a second, each report a glide of a
// quarter second) while the process is watched for ten seconds: its share of a processor,
// that time per tag update, and the view's repaints (how many, and how much of the view
// each covered on average). Also printed for the plain demo (its twenty anchors). Goal: at
// 10,000 anchors the share and the cost per tag update within 2x of those at 1,000.
//
// Arguments, optional: the rounds to run ("render" for the three above, "moving"); all
// without.

#include "app/startup.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "importexport/anchorimport.h"
#include "network/networkmanager.h"
#include "simserver/simdemo.h"
#include "simserver/simstream.h"
#include "storage/downloadtransfer.h"
#include "support/benchtiming.h"
#include "support/largeproject.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/windowimport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QJsonObject>
#include <QPaintEvent>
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

// The first frame, full frames and update cycles of the large project's plan against the
// floor; false when the plan could not be shown.
bool measureRender(QTextStream &out)
{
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
        return false;
    }
    DocumentsManager::Instance()->setCurrentDocument(&document);
    for (TrackableObject *trackable : document.getNodesModel()->getAllTracks())
        trackable->insert(QStringLiteral("show"), true);
    FloorPlan *floorPlan = document.getPlaceModel()->getFloorPlans().value(0);
    if (!floorPlan) {
        out << "the project has no floor plan\n";
        return false;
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
                    return false;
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
        return false;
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
        return true;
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
            return false;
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
    return true;
}

// ---------------------------------------------------------------------------------------
// Moving tags over a plan of labelled anchors

constexpr int kSettleMs = 3000;
constexpr int kWatchMs = 10000;
const QSize kWindowPlanSize(1366, 768);
const QString kGroundFloor = QStringLiteral("Ground floor");

// Counts the view's repaints and how much of the view they covered.
class RepaintCounter : public QObject
{
public:
    explicit RepaintCounter(QWidget *viewport)
        : m_viewport(viewport)
    {
        viewport->installEventFilter(this);
    }

    void reset()
    {
        paints = 0;
        pixels = 0;
    }
    // The mean share of the view a repaint covered.
    double meanShare() const
    {
        const double view = double(m_viewport->width()) * m_viewport->height();
        return paints ? double(pixels) / paints / view : 0.0;
    }

    int paints = 0;
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(rect.width()) * rect.height();
        }
        return false;
    }

private:
    QWidget *m_viewport;
};

// The demo project as the download wizard leaves it, bound to the server, so that it can
// open its stream.
std::unique_ptr<Document> downloadDemo(SimFixture &sim, const QString &demo)
{
    auto document = std::make_unique<Document>();
    sim.bindDemoDocument(document.get(), demo);
    DownloadTransfer transfer(document.get());
    if (!runTransfer(&transfer).ok)
        return nullptr;
    document->setLoadFromServer();
    return document;
}

// The anchors' CSV import of count new anchors into the area, run to its end.
bool importAnchors(const QString &areaUid, int count)
{
    AnchorImport job(nullptr, areaUid, QStringLiteral("bench.csv"), WindowImport::anchorRows(count));
    job.setRowPauseMs(0);
    int toAdd = 0;
    int toUpdate = 0;
    if (job.prepare(toAdd, toUpdate) != 0)
        return false;
    job.start();
    while (!job.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return job.getAdded() == count;
}

struct Watch
{
    double sharePercent = 0;
    double perUpdateUs = 0;
    int updates = 0;
    int paints = 0;
    double paintedShare = 0;
    int tags = 0; // tag markers shown
};

// The demo with `anchors` more anchors on its ground floor, shown while its tags move.
bool watchMovingTags(SimFixture &sim, const QString &demo, int anchors, Watch *watch, QTextStream &out)
{
    std::unique_ptr<Document> document = downloadDemo(sim, demo);
    if (!document) {
        out << "the demo project did not download\n";
        return false;
    }
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    const SubLocation *area = nullptr;
    for (const SubLocation *candidate : document->getPlaceModel()->getSubLocations()) {
        if (candidate->getName() == kGroundFloor)
            area = candidate;
    }
    FloorPlan *floorPlan = area ? area->getFloorPlans().value(0) : nullptr;
    if (!floorPlan) {
        out << "the demo has no plan of \"" << kGroundFloor << "\"\n";
        return false;
    }
    // Imported before the plan is shown: what is watched is the plan that results.
    if (anchors > 0 && !importAnchors(area->getUID(), anchors)) {
        out << "the import of " << anchors << " anchors did not finish\n";
        return false;
    }
    // Every tag shown on the plan, as the trackables panel's check boxes show them.
    for (TrackableObject *trackable : document->getNodesModel()->getAllTracks())
        trackable->insert(QStringLiteral("show"), true);
    int updates = 0;
    QObject::connect(document->getNodesModel(), &NodesModel::PositionChanged, [&updates] { ++updates; });
    {
        GraphicsView view;
        view.resize(kWindowPlanSize);
        view.setDocument(document.get());
        view.show();
        view.setFloorPlan(floorPlan);
        RepaintCounter repaints(view.viewport());
        // Every round watches the tags on the same stretch of their ways: from their starts.
        SimDemo::startTags(sim.server(), demo);
        if (!document->openWebSocket() || !sim.waitForOwnStream(document.get())) {
            out << "the demo's stream did not open\n";
            return false;
        }
        QTest::qWait(kSettleMs);
        watch->tags = 0;
        for (const GraphicsTrackItem *item : view.getScene()->graphicsTrackableGetAll())
            watch->tags += item->isVisible() ? 1 : 0;
        repaints.reset();
        updates = 0;
        const qint64 cpuNs = processCpuNs();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(kWatchMs);
        const double usedNs = double(processCpuNs() - cpuNs);
        watch->sharePercent = usedNs / double(wall.nsecsElapsed()) * 100.0;
        watch->updates = updates;
        watch->perUpdateUs = updates ? usedNs / updates / 1000.0 : 0.0;
        watch->paints = repaints.paints;
        watch->paintedShare = repaints.meanShare();
    }
    document->closeWebSocket();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    document.reset();
    // The next round's stream must be alone on the server.
    return QTest::qWaitFor([&sim] { return sim.server().stream()->clientCount() == 0; }, 10000);
}

bool measureMovingTags(QTextStream &out)
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    SimFixture sim;
    if (!sim.start()) {
        out << "the simulated server did not start\n";
        return false;
    }
    const QString demo = sim.server().seedDemo();
    out << "moving tags, \"" << kGroundFloor << "\" in a " << kWindowPlanSize.width() << "x"
        << kWindowPlanSize.height() << " view, the demo's tags watched for " << kWatchMs / 1000 << " s:\n";
    Watch thousand;
    // For a profiler: only some of the rounds, e.g. BENCH_MOVING_ANCHORS=10000.
    QList<int> counts{0, 1000, 10000};
    if (qEnvironmentVariableIsSet("BENCH_MOVING_ANCHORS"))
        counts = {qEnvironmentVariableIntValue("BENCH_MOVING_ANCHORS")};
    for (const int anchors : qAsConst(counts)) {
        Watch watch;
        if (!watchMovingTags(sim, demo, anchors, &watch, out))
            return false;
        out << "  " << (anchors ? QString::number(anchors) + QStringLiteral(" anchors more") : QStringLiteral("the plain demo"))
            << ": " << QString::number(watch.sharePercent, 'f', 1) << " % of a processor, "
            << QString::number(watch.perUpdateUs, 'f', 0) << " us per tag update (" << watch.updates << " updates, "
            << watch.tags << " tags shown), "
            << watch.paints << " repaints covering " << QString::number(watch.paintedShare * 100, 'f', 1)
            << " % of the view each";
        if (anchors == 1000)
            thousand = watch;
        if (anchors == 10000 && thousand.sharePercent > 0) {
            const double share = watch.sharePercent / thousand.sharePercent;
            const double perUpdate = watch.perUpdateUs / thousand.perUpdateUs;
            out << "; against 1,000: share " << QString::number(share, 'f', 2) << ", per update "
                << QString::number(perUpdate, 'f', 2)
                << (share <= 2.0 && perUpdate <= 2.0 ? " (goal <= 2)" : " (GOAL MISSED, <= 2)");
        }
        out << "\n";
        out.flush();
    }
    return true;
}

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
    const QStringList chosen = QCoreApplication::arguments().mid(1);
    if ((chosen.isEmpty() || chosen.contains(QStringLiteral("render"))) && !measureRender(out))
        return 1;
    if ((chosen.isEmpty() || chosen.contains(QStringLiteral("moving"))) && !measureMovingTags(out))
        return 1;
    return 0;
}
