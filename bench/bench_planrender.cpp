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
// open, its "Ground floor" shown fitted in the main window of 1366 x 768 as the user has it
// (the panels where the default layout puts them), and 1,000 or 10,000 anchors imported into
// that area through the anchors' CSV import (each with a name, a MAC and its own place on the
// floor, the rows of the application's import benchmark), every one labelled with name and
// MAC. The demo's ten tags then move at their own rate (a report each a second, each report a
// glide of a quarter second) while the process is watched for ten seconds and three turns of
// the scene's timed repaint at least: its share of a processor, that time per tag update, and
// the view's repaints (how many, and how much of the view each covered on average). Also
// printed for the plain demo (its twenty anchors). Goal: at 10,000 anchors the share and the
// cost per tag update within 2x of those at 1,000, and no event waiting more than 100 ms.
// After the watch the whole view is repainted 15 times a few frames apart, tags moving: the
// median against the plain demo's. Goal at 10,000 anchors: 30 ms at a device pixel ratio of
// 1, 60 ms at 2.
// The window's answer while the tags move, at each count: how long an event posted to the GUI
// thread waits there (every few milliseconds from a thread of the benchmark's own; the longest
// wait and the 90th percentile), and a drag of an anchor of the plan's top row by the pointer,
// fitted, among the markers, 60 moves a display frame apart posted the same way, after the
// watch with the tags still moving: how many of the moves moved the anchor, and the longest
// wait of a move. Goal at 10,000 anchors: the 90th percentile at most 100 ms and within 2x of
// that at 1,000, and every move of the drag moving the anchor. The 10,000 anchors are watched
// again after a tag was picked in the trackables list and dropped, and the plain demo, the
// 1,000 and 10,000 at device pixel ratios of 2, 1.5 and 1.25 (QT_SCALE_FACTOR, each in a
// process of its own against its own 1,000), with the same goals.
//
// The user's hand ("hand"), in the same window with 10,000 anchors imported and the tags
// moving: 40 wheel notches in under the pointer from the fit and 40 out again, the anchors
// spread over the ground floor (the pointer on the view's middle) or within 20 m of a corner
// of a plan that two more anchors make reach 5 km (the pointer on them), each notch timed
// from the event to the end of what it brings; the Help menu opened and closed 30 times 150 ms
// apart, what each cycle costs the GUI thread beyond the same time without the menu; and a
// floor plan added by "New Floorplan" (a picture of 2400 x 1600), the time from its file's
// reading (the chooser's answer, the read itself included) to the end of the repaint that shows
// it. Goals: every notch within 50 ms and memory within 200 MB of before, a menu cycle within
// 30 ms, the new plan within 100 ms.
//
// Zoom ("zoom"): 1,000 and 10,000 labelled anchors, each with a name and a MAC, spread over a
// plan of 60 m or clustered within 20 m at a corner of a plan of 5 km, the plan fitted in a
// view of 1366 x 700. Steps: 40 wheel notches out from the fit, "Fit" back, and the plan's
// export image; each step timed from the event to the end of the repaint it brings (the
// export alone is drawn into its image). The floor is the same plan whose markers ignore the
// view's transformations instead of being scaled against the zoom, which keeps a marker's
// size on the screen at no cost for a zoom. The best of three alternating rounds per step.
// Goal: the plan's slowest step within 2x of the floor's time for that step.
// On the plan of 5 km the round also zooms in 40 notches under the pointer, held on the middle
// of the anchors, from the fit: each step against the floor's, the most the process holds in
// RAM over the round beyond what it held before, and how far the plan's point under the pointer
// strays from it. Goals: each step within 2x of the floor's, memory within 200 MB of before,
// the point within 2 px of the pointer.
//
// Arguments, optional: the rounds to run ("render" for the three above, "moving", "hand", "zoom");
// all without; "moving-large" runs the moving round's 1,000 and 10,000 alone, at the device
// pixel ratio of the process; "hand-cluster" the user's hand on the 5 km cluster alone
// (BENCH_NOTCHES=1 prints each notch's time and memory); "hand-plan" the floor plan added alone,
// among the 10,000 anchors spread. BENCH_PLAN_SHOTS=folder saves what
// the moving round's window shows after its watch, fitted and zoomed in, as PNG files there.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "graphics/imagemanager.h"
#include "network/networkmanager.h"
#include "simserver/simdemo.h"
#include "simserver/simstream.h"
#include "storage/downloadtransfer.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/imagechecks.h"
#include "support/largeproject.h"
#include "support/postedeventwaits.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/windowimport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <time.h>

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
    static QImage image;
    if (image.size() != view.viewport()->size())
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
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
// A watch lasts three turns of the timed repaint at least, however far apart they come, but
// never longer than this.
constexpr int kLongestWatchMs = 180000;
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

struct Watch
{
    double sharePercent = 0;
    double perUpdateUs = 0;
    int updates = 0;
    int paints = 0;
    double paintedShare = 0;
    int tags = 0; // tag markers shown
    // How long events posted to the GUI thread waited during the watch.
    double waitP90Ms = 0;
    double waitMedianMs = 0;
    double waitLongestMs = 0;
    int waits = 0;
    // The drag: its moves, those that moved the anchor, and the longest wait of a move.
    int dragMoves = 0;
    int dragMovesFollowed = 0;
    double dragLongestWaitMs = 0;
    // How long the watch lasted, the timed repaint's turns in it and its spacing at the end.
    qint64 watchedMs = 0;
    int timerTurns = 0;
    int timerIntervalMs = 0;
    // Whole repaints of the view after the watch, tags moving (ms).
    double wholeMedianMs = 0;
    double wholeLongestMs = 0;
    // What the view's repaints during the watch took (ms).
    double paintMedianMs = 0;
    double paintLongestMs = 0;
};

// A pointer event stamped with the moment it was posted.
class StampedMouseEvent : public QMouseEvent
{
public:
    StampedMouseEvent(QEvent::Type type, const QPointF &local, const QPointF &global, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
        : QMouseEvent(type, local, local, global, button, buttons, Qt::NoModifier)
    {
    }
    qint64 postedNs = 0;
};

// Notes when each stamped pointer move reaches the viewport.
class MoveWaits : public QObject
{
public:
    explicit MoveWaits(QWidget *viewport)
    {
        viewport->installEventFilter(this);
    }
    QVector<qint64> waitsNs;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            if (const auto *move = dynamic_cast<StampedMouseEvent *>(event))
                waitsNs.append(PostedEventWaits::nowNs() - move->postedNs);
        }
        return false;
    }
};

// Drags an anchor marker of the top row of the imported ones (of the plan's where none are),
// the plan fitted as it opens, by 60 pointer moves a display frame apart, posted from a thread
// of their own as the window system hands them over, and notes how many of them moved the
// marker and how long they waited. The marker is the one nearest the middle of the row that a
// press there takes (a marker of the top row has no label of another above it).
void dragAnAnchor(GraphicsView &view, Watch *watch)
{
    constexpr int kMoves = 60;
    constexpr int kFrameUs = 16667;
    QWidget *viewport = view.viewport();
    QList<GraphicsAnchorItem *> row;
    double top = std::numeric_limits<double>::max();
    // Among the imported markers where there are (the demo's own stand apart above them).
    const QList<GraphicsAnchorItem *> all = view.getScene()->graphicsAnchorGetAll();
    const bool imported = std::any_of(all.cbegin(), all.cend(), [](const GraphicsAnchorItem *marker) {
        return marker->getName().startsWith(QLatin1String("Imported "));
    });
    for (GraphicsAnchorItem *candidate : all) {
        if (!candidate->isVisible() || !(candidate->flags() & QGraphicsItem::ItemIsMovable)
            || !viewport->rect().contains(view.mapFromScene(candidate->scenePos()))
            || (imported && !candidate->getName().startsWith(QLatin1String("Imported "))))
            continue;
        const double y = candidate->scenePos().y();
        if (y < top - 1e-6) {
            top = y;
            row.clear();
        }
        if (std::abs(y - top) <= 1e-6)
            row.append(candidate);
    }
    const double middle = viewport->width() / 2.0;
    std::sort(row.begin(), row.end(), [&](const GraphicsAnchorItem *a, const GraphicsAnchorItem *b) {
        return std::abs(view.mapFromScene(a->scenePos()).x() - middle) < std::abs(view.mapFromScene(b->scenePos()).x() - middle);
    });
    GraphicsAnchorItem *marker = nullptr;
    QPoint start;
    for (GraphicsAnchorItem *candidate : qAsConst(row)) {
        const QPoint at = view.mapFromScene(candidate->scenePos());
        if (view.items(at).value(0) == candidate) {
            marker = candidate;
            start = at;
            break;
        }
    }
    if (!marker)
        return;
    int followed = 0;
    const QMetaObject::Connection counting =
        QObject::connect(marker, &GraphicsNodeBaseItem::positionChanged, [&followed] { ++followed; });
    MoveWaits waits(viewport);
    std::vector<StampedMouseEvent *> events;
    const auto event = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        events.push_back(new StampedMouseEvent(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons));
    };
    // Down and to the right, into the plan: the marker stays in the view.
    event(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int move = 1; move <= kMoves; ++move)
        event(QEvent::MouseMove, start + QPoint(2 * move, move), Qt::LeftButton);
    event(QEvent::MouseButtonRelease, start + QPoint(2 * kMoves, kMoves), Qt::NoButton);
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        for (StampedMouseEvent *stamped : events) {
            std::this_thread::sleep_for(std::chrono::microseconds(kFrameUs));
            stamped->postedNs = PostedEventWaits::nowNs();
            QCoreApplication::postEvent(viewport, stamped);
        }
        posted = true;
    });
    // Moves that never arrive show as moves that did not move the marker.
    (void)QTest::qWaitFor([&] { return posted && waits.waitsNs.size() == kMoves; }, 60000);
    poster.join();
    QApplication::processEvents();
    QObject::disconnect(counting);
    watch->dragMoves = kMoves;
    watch->dragMovesFollowed = followed;
    for (const qint64 wait : qAsConst(waits.waitsNs))
        watch->dragLongestWaitMs = qMax(watch->dragLongestWaitMs, wait / 1e6);
}

// The processor time the calling thread has used so far, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times each paint of a widget from its delivery to its end.
class PaintTimes : public QObject
{
public:
    explicit PaintTimes(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    struct Paint
    {
        qint64 startNs = 0; // PostedEventWaits::nowNs()
        qint64 tookNs = 0;
    };
    QVector<Paint> paints;

    // What the paints begun at or after fromNs took together.
    qint64 tookFromNs(qint64 fromNs) const
    {
        qint64 took = 0;
        for (const Paint &paint : paints)
            took += paint.startNs >= fromNs ? paint.tookNs : 0;
        return took;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::Paint || m_inside)
            return false;
        // Delivered here, past this filter, so that its end is seen.
        m_inside = true;
        Paint paint;
        paint.startNs = PostedEventWaits::nowNs();
        QCoreApplication::sendEvent(watched, event);
        paint.tookNs = PostedEventWaits::nowNs() - paint.startNs;
        paints.append(paint);
        m_inside = false;
        return true;
    }

private:
    QWidget *m_widget;
    bool m_inside = false;
};

// What the user did on the plan before the watch.
enum class Before { Nothing, TagSelectedAndDeselected };

// The demo with the rows' anchors more on its ground floor, shown in the main window as the user
// has it (1366 x 768, the panels where the default layout puts them, the plan fitted) with its
// stream open and its tags moving from their starts: body runs then, and the stream closes once
// it returns. False (with what failed said) where the plan could not be shown or body failed.
bool withMovingDemo(SimFixture &sim, const QString &demo, const QList<WindowImport::Row> &rows, QTextStream &out,
                    const std::function<bool(WindowImport &app, GraphicsView &view, Document *document)> &body)
{
    std::unique_ptr<Document> document = downloadDemo(sim, demo);
    if (!document) {
        out << "the demo project did not download\n";
        return false;
    }
    const SubLocation *area = nullptr;
    for (const SubLocation *candidate : document->getPlaceModel()->getSubLocations()) {
        if (candidate->getName() == kGroundFloor)
            area = candidate;
    }
    if (!area || area->getFloorPlans().isEmpty()) {
        out << "the demo has no plan of \"" << kGroundFloor << "\"\n";
        return false;
    }
    // Every tag shown on the plan, as the trackables panel's check boxes show them.
    for (TrackableObject *trackable : document->getNodesModel()->getAllTracks())
        trackable->insert(QStringLiteral("show"), true);
    Document *shown = document.get();
    bool done = false;
    {
        WindowImport app(std::move(document), kGroundFloor);
        auto *plan = app.window().findChild<GraphicsView *>();
        if (!plan || !plan->getScene()) {
            out << "the main window shows no plan\n";
            return false;
        }
        GraphicsView &view = *plan;
        // Imported by the anchors panel's "Import CSV" in the window that shows the project (a
        // project stops being current only as it closes, which empties its places); the plan's
        // markers made at once then.
        if (!rows.isEmpty()) {
            const WindowImport::Run run = app.importRows(rows, 0);
            if (!run.reported || run.added != rows.size()) {
                out << "the import of " << rows.size() << " anchors did not finish (" << run.added << " added)\n";
                return false;
            }
        }
        view.getScene()->finishPendingMarkers();
        QApplication::processEvents();
        if (view.getScene()->graphicsAnchorGetAll().size() < rows.size()) {
            out << "only " << view.getScene()->graphicsAnchorGetAll().size() << " anchors are on the plan\n";
            return false;
        }
        view.onFit();
        // Every round watches the tags on the same stretch of their ways: from their starts.
        SimDemo::startTags(sim.server(), demo);
        if (!shown->openWebSocket() || !sim.waitForOwnStream(shown)) {
            out << "the demo's stream did not open\n";
            return false;
        }
        QTest::qWait(kSettleMs);
        done = body(app, view, shown);
        shown->closeWebSocket();
    }
    // The next round's stream must be alone on the server.
    return QTest::qWaitFor([&sim] { return sim.server().stream()->clientCount() == 0; }, 10000) && done;
}

// The scene's timed repaint of states that age.
QTimer *repaintTimerOf(GraphicsView &view)
{
    return view.getScene()->findChild<QTimer *>(QStringLiteral("repaintTimer"));
}

// Whole repaints of the view, a few display frames apart while the tags move, each timed (ms).
std::vector<double> wholeRepaintsMs(GraphicsView &view, int count)
{
    std::vector<double> took;
    for (int i = 0; i < count; ++i) {
        QTest::qWait(60);
        QElapsedTimer timer;
        timer.start();
        view.viewport()->repaint();
        took.push_back(timer.nsecsElapsed() / 1e6);
    }
    return took;
}

// The demo with `anchors` more anchors on its ground floor while its tags move: watched for at
// least kWatchMs and three turns of the scene's timed repaint, then a drag and whole repaints.
bool watchMovingTags(SimFixture &sim, const QString &demo, int anchors, Before before, Watch *watch, QTextStream &out)
{
    const QList<WindowImport::Row> rows = anchors > 0 ? WindowImport::anchorRows(anchors) : QList<WindowImport::Row>();
    return withMovingDemo(sim, demo, rows, out, [&](WindowImport &, GraphicsView &view, Document *shown) {
        // For a profiler: whole repaints only, once the plan is shown (BENCH_PLAN_ONLY=whole).
        if (qgetenv("BENCH_PLAN_ONLY") == "whole") {
            fprintf(stderr, "repainting whole\n");
            fflush(stderr);
            const std::vector<double> took = wholeRepaintsMs(view, 400);
            fprintf(stderr, "%d anchors: whole repaint %.2f ms at the median\n", anchors, median(took));
            return true;
        }
        int updates = 0;
        QObject::connect(shown->getNodesModel(), &NodesModel::PositionChanged, &view, [&updates] { ++updates; });
        RepaintCounter repaints(view.viewport());
        if (before == Before::TagSelectedAndDeselected) {
            // Picked in the trackables list and dropped again, as a person looks one up.
            NodesModel *nodes = shown->getNodesModel();
            TrackableObject *looked = nodes->getAllTracks().value(0);
            nodes->setSelectedTrackables(nullptr, {looked});
            const bool picked = QTest::qWaitFor([&] {
                const GraphicsTrackItem *marker = view.getScene()->graphicsTrackableGet(looked->getUID());
                return marker && marker->isSelected();
            }, 5000);
            nodes->setSelectedTrackables(nullptr, {});
            if (!picked) {
                out << "the tag picked in the list was not selected on the plan\n";
                return false;
            }
            QTest::qWait(500);
        }
        watch->tags = 0;
        for (const GraphicsTrackItem *item : view.getScene()->graphicsTrackableGetAll())
            watch->tags += item->isVisible() ? 1 : 0;
        // The timed repaint's turns are counted: the watch sees three of them at least, however
        // far apart the repaint's cost spaces them.
        QTimer *timer = repaintTimerOf(view);
        int turns = 0;
        const QMetaObject::Connection turning =
            timer ? QObject::connect(timer, &QTimer::timeout, &view, [&turns] { ++turns; }) : QMetaObject::Connection();
        repaints.reset();
        updates = 0;
        PaintTimes paintTimes(view.viewport());
        // For a profiler, where the watch begins.
        if (qgetenv("BENCH_PLAN_ONLY") == "watch") {
            fprintf(stderr, "watching\n");
            fflush(stderr);
        }
        PostedEventWaits waits;
        waits.start();
        const qint64 cpuNs = processCpuNs();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(kWatchMs);
        while (timer && turns < 3 && wall.elapsed() < kLongestWatchMs)
            QTest::qWait(100);
        const double usedNs = double(processCpuNs() - cpuNs);
        waits.stop();
        QObject::disconnect(turning);
        watch->watchedMs = wall.elapsed();
        watch->timerTurns = turns;
        watch->timerIntervalMs = timer ? timer->interval() : 0;
        watch->sharePercent = usedNs / double(wall.nsecsElapsed()) * 100.0;
        watch->updates = updates;
        watch->perUpdateUs = updates ? usedNs / updates / 1000.0 : 0.0;
        watch->paints = repaints.paints;
        watch->paintedShare = repaints.meanShare();
        std::vector<double> paintMs;
        for (const PaintTimes::Paint &paint : qAsConst(paintTimes.paints))
            paintMs.push_back(paint.tookNs / 1e6);
        if (!paintMs.empty()) {
            watch->paintMedianMs = median(paintMs);
            watch->paintLongestMs = *std::max_element(paintMs.begin(), paintMs.end());
        }
        QApplication::processEvents();
        watch->waits = waits.waitsNs().size();
        watch->waitP90Ms = waits.percentileNs(0.9) / 1e6;
        watch->waitMedianMs = waits.percentileNs(0.5) / 1e6;
        watch->waitLongestMs = waits.longestNs() / 1e6;
        // The whole view repainted with the tags still moving, as a menu or a dialog closing
        // over it or the timed repaint has it.
        const std::vector<double> whole = wholeRepaintsMs(view, 15);
        watch->wholeMedianMs = median(whole);
        watch->wholeLongestMs = *std::max_element(whole.begin(), whole.end());
        // The tags still move.
        dragAnAnchor(view, watch);
        // For a look at the plan: what the window shows, fitted and zoomed in four times.
        const QString shots = qEnvironmentVariable("BENCH_PLAN_SHOTS");
        if (!shots.isEmpty()) {
            const auto shoot = [&](const QString &name) {
                QTest::qWait(100);
                // The main window's pixels where the plan is.
                QWidget *window = view.window();
                const double ratio = window->devicePixelRatioF();
                const QRect place(view.mapTo(window, QPoint()) * ratio, view.size() * ratio);
                shownImage(*window).copy(place).save(
                    QDir(shots).absoluteFilePath(QStringLiteral("plan-%1-%2.png").arg(anchors).arg(name)));
            };
            view.onFit();
            shoot(QStringLiteral("fitted"));
            view.scaleView(4 * view.getScene()->scale());
            shoot(QStringLiteral("zoomed"));
        }
        return true;
    });
}

// The device pixel ratio the process paints at (QT_SCALE_FACTOR), as a figure's label.
QString ratioLabel()
{
    const double ratio = qApp->devicePixelRatio();
    return ratio == 1.0 ? QString() : QStringLiteral(", device pixel ratio %1").arg(ratio);
}

bool measureMovingTags(QTextStream &out, bool onlyLarge)
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    SimFixture sim;
    if (!sim.start()) {
        out << "the simulated server did not start\n";
        return false;
    }
    const QString demo = sim.server().seedDemo();
    out << "moving tags, \"" << kGroundFloor << "\" fitted in the main window of " << kWindowPlanSize.width() << "x"
        << kWindowPlanSize.height() << ratioLabel() << ", the demo's tags watched for " << kWatchMs / 1000
        << " s and three turns of the timed repaint at least:\n";
    Watch thousand;
    struct Round
    {
        int anchors;
        Before before;
    };
    QList<Round> rounds{{0, Before::Nothing}, {1000, Before::Nothing}, {10000, Before::Nothing},
                        {10000, Before::TagSelectedAndDeselected}};
    if (onlyLarge)
        rounds = {{0, Before::Nothing}, {1000, Before::Nothing}, {10000, Before::Nothing}};
    double plainWholeMs = 0;
    // For a profiler: only some of the rounds, e.g. BENCH_MOVING_ANCHORS=10000.
    if (qEnvironmentVariableIsSet("BENCH_MOVING_ANCHORS"))
        rounds = {{qEnvironmentVariableIntValue("BENCH_MOVING_ANCHORS"), Before::Nothing}};
    for (const Round &round : qAsConst(rounds)) {
        const int anchors = round.anchors;
        Watch watch;
        if (!watchMovingTags(sim, demo, anchors, round.before, &watch, out))
            return false;
        out << "  " << (anchors ? QString::number(anchors) + QStringLiteral(" anchors more") : QStringLiteral("the plain demo"))
            << (round.before == Before::TagSelectedAndDeselected ? ", a tag selected and deselected first" : "")
            << ": " << QString::number(watch.sharePercent, 'f', 1) << " % of a processor, "
            << QString::number(watch.perUpdateUs, 'f', 0) << " us per tag update (" << watch.updates << " updates, "
            << watch.tags << " tags shown), "
            << watch.paints << " repaints covering " << QString::number(watch.paintedShare * 100, 'f', 1)
            << " % of the view each, taking " << QString::number(watch.paintMedianMs, 'f', 1) << " ms at the median, "
            << QString::number(watch.paintLongestMs, 'f', 1) << " ms at most";
        if (anchors == 1000)
            thousand = watch;
        if (anchors == 10000 && thousand.sharePercent > 0) {
            const double share = watch.sharePercent / thousand.sharePercent;
            const double perUpdate = watch.perUpdateUs / thousand.perUpdateUs;
            out << "; against 1,000: share " << QString::number(share, 'f', 2) << ", per update "
                << QString::number(perUpdate, 'f', 2)
                << (share <= 2.0 && perUpdate <= 2.0 ? " (goal <= 2)" : " (GOAL MISSED, <= 2)");
        }
        out << "\n    the window's answer: an event posted to the GUI thread waited "
            << QString::number(watch.waitP90Ms, 'f', 1) << " ms at the 90th percentile, "
            << QString::number(watch.waitMedianMs, 'f', 1) << " ms at the median, "
            << QString::number(watch.waitLongestMs, 'f', 1) << " ms at most (" << watch.waits
            << " events); a drag of a top-row anchor, fitted, moved it at " << watch.dragMovesFollowed << " of "
            << watch.dragMoves << " pointer moves, a move waiting " << QString::number(watch.dragLongestWaitMs, 'f', 1)
            << " ms at most";
        if (anchors == 10000 && thousand.waits > 0) {
            const double ratio = watch.waitP90Ms / qMax(thousand.waitP90Ms, 1e-3);
            const bool met = watch.waitP90Ms <= 100 && ratio <= 2.0 && watch.dragMoves > 0
                             && watch.dragMovesFollowed == watch.dragMoves;
            out << "; 90th percentile against 1,000: " << QString::number(ratio, 'f', 2)
                << (met ? " (goal: <= 100 ms, <= 2, every move)" : " (GOAL MISSED: <= 100 ms, <= 2, every move)");
        }
        out << "\n    watched " << QString::number(watch.watchedMs / 1000.0, 'f', 1) << " s, " << watch.timerTurns
            << " turns of the timed repaint (every " << watch.timerIntervalMs << " ms at the end); the longest wait "
            << QString::number(watch.waitLongestMs, 'f', 1) << " ms";
        if (anchors == 10000)
            out << (watch.waitLongestMs <= 100 && watch.timerTurns >= 3 ? " (goal <= 100 ms over three turns)"
                                                                        : " (GOAL MISSED, <= 100 ms over three turns)");
        // The floor of a whole repaint: the plain demo's in the same process.
        if (anchors == 0)
            plainWholeMs = watch.wholeMedianMs;
        const double ratio = qApp->devicePixelRatio();
        out << "\n    a whole repaint of the view, tags moving: " << QString::number(watch.wholeMedianMs, 'f', 1)
            << " ms at the median, " << QString::number(watch.wholeLongestMs, 'f', 1) << " ms at most";
        if (plainWholeMs > 0 && anchors > 0)
            out << ", the plain demo's " << QString::number(plainWholeMs, 'f', 1) << " ms (ratio "
                << QString::number(watch.wholeMedianMs / plainWholeMs, 'f', 1) << ")";
        if (anchors == 10000 && (ratio == 1.0 || ratio == 2.0)) {
            const double goal = ratio == 1.0 ? 30 : 60;
            out << (watch.wholeMedianMs <= goal ? " (goal <= " : " (GOAL MISSED, <= ") << goal << " ms)";
        }
        out << "\n";
        out.flush();
    }
    return true;
}

// The moving round of 1,000 and 10,000 anchors again in a process of its own painting at each
// other device pixel ratio, as laptops and office screens run; its lines as it prints them.
bool measureMovingTagsAtRatios(QTextStream &out)
{
    for (const char *factor : {"2", "1.5", "1.25"}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
        environment.remove(QStringLiteral("BENCH_MOVING_ANCHORS"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("moving-large")});
        if (!child.waitForStarted()) {
            out << "the round at a scale factor of " << factor << " did not start\n";
            return false;
        }
        while (child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(1000);
            out << QString::fromUtf8(child.readAllStandardOutput());
            out.flush();
        }
        out << QString::fromUtf8(child.readAllStandardOutput());
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            out << "the round at a scale factor of " << factor << " failed\n";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The user's hand on the plan of 10,000 anchors while the tags move: wheel notches, a menu, a
// new floor plan

// Wheel notches under a pointer that stays put, each timed from the event to the end of what it
// brings (the scene's hand-over of its changes and the repaint), tags moving in between; the
// most the process held in RAM meanwhile beyond what it held before (bytes).
std::vector<double> wheelNotchesMs(GraphicsView &view, const QPointF &pointer, int notches, int delta, qint64 before,
                                   qint64 *grewBytes)
{
    std::vector<double> took;
    for (int notch = 0; notch < notches; ++notch) {
        QTest::qWait(80);
        QElapsedTimer timer;
        timer.start();
        QWheelEvent wheel(pointer, view.viewport()->mapToGlobal(pointer.toPoint()), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QApplication::processEvents();
        took.push_back(timer.nsecsElapsed() / 1e6);
        *grewBytes = std::max(*grewBytes, processResidentBytes() - before);
        if (qEnvironmentVariableIsSet("BENCH_NOTCHES"))
            fprintf(stderr, "notch %d (%+d): %.1f ms, rss %+.0f MB, scale %g\n", notch + 1, delta, took.back(),
                    (processResidentBytes() - before) / 1e6, view.transform().m11());
    }
    return took;
}

// Notches in on the point under the pointer and out again, fitted first: the slowest of each
// way, printed against the goal.
void zoomUnderPointer(GraphicsView &view, const QPointF &pointer, const QString &what, QTextStream &out)
{
    constexpr int kNotches = 40;
    view.onFit();
    QTest::qWait(300);
    const qint64 before = processResidentBytes();
    qint64 grew = 0;
    const std::vector<double> in = wheelNotchesMs(view, pointer, kNotches, 120, before, &grew);
    const std::vector<double> outward = wheelNotchesMs(view, pointer, kNotches, -120, before, &grew);
    const auto slowest = [](const std::vector<double> &steps) {
        return std::max_element(steps.begin(), steps.end()) - steps.begin();
    };
    const double worst = std::max(in[size_t(slowest(in))], outward[size_t(slowest(outward))]);
    const double grewMb = grew / 1e6;
    out << "  " << what << ": " << kNotches << " notches in, slowest notch " << slowest(in) + 1 << " "
        << QString::number(in[size_t(slowest(in))], 'f', 1) << " ms, median " << QString::number(median(in), 'f', 1)
        << " ms; " << kNotches << " out, slowest notch " << slowest(outward) + 1 << " "
        << QString::number(outward[size_t(slowest(outward))], 'f', 1) << " ms, median "
        << QString::number(median(outward), 'f', 1) << " ms"
        << (worst <= 50 ? " (goal <= 50 ms)" : " (GOAL MISSED, <= 50 ms)") << "; memory "
        << (grew >= 0 ? "+" : "") << QString::number(grewMb, 'f', 0) << " MB at most"
        << (grewMb <= 200 ? " (goal <= 200)" : " (GOAL MISSED, <= 200)") << "\n";
    out.flush();
}

// The Help menu of the menu bar opened and closed 30 times 150 ms apart: what each open and
// close costs the GUI thread beyond the same time without the menu, and the plan's repaints.
void menuOpenedAndClosed(WindowImport &app, GraphicsView &view, QTextStream &out)
{
    constexpr int kCycles = 30;
    constexpr int kApartMs = 150;
    QMenuBar *bar = app.window().menuBar();
    QAction *helpEntry = nullptr;
    for (QAction *entry : bar->actions()) {
        if (entry->menu() && QString(entry->text()).remove(QLatin1Char('&')) == QLatin1String("Help"))
            helpEntry = entry;
    }
    if (!helpEntry || !bar->isVisible()) {
        out << "  the menu bar shows no Help menu\n";
        return;
    }
    QMenu *help = helpEntry->menu();
    const QPoint at = bar->mapToGlobal(bar->actionGeometry(helpEntry).bottomLeft());
    PaintTimes paints(view.viewport());
    // The same time without the menu: what the moving tags cost meanwhile.
    qint64 idleCpu = threadCpuNs();
    const qint64 idleFrom = PostedEventWaits::nowNs();
    QTest::qWait(2 * kCycles * kApartMs);
    idleCpu = threadCpuNs() - idleCpu;
    const qint64 idlePaints = paints.tookFromNs(idleFrom);
    PostedEventWaits waits;
    waits.start();
    const qint64 menuFrom = PostedEventWaits::nowNs();
    qint64 menuCpu = threadCpuNs();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        help->popup(at);
        QTest::qWait(kApartMs);
        help->hide();
        QTest::qWait(kApartMs);
    }
    menuCpu = threadCpuNs() - menuCpu;
    waits.stop();
    const qint64 menuPaints = paints.tookFromNs(menuFrom);
    const double perCycleMs = (menuCpu - idleCpu) / 1e6 / kCycles;
    out << "  the Help menu opened and closed " << kCycles << " times " << kApartMs
        << " ms apart: the GUI thread worked " << QString::number(perCycleMs, 'f', 1)
        << " ms more per open and close than without the menu"
        << (perCycleMs <= 30 ? " (goal <= 30 ms)" : " (GOAL MISSED, <= 30 ms)") << ", the plan's repaints "
        << QString::number((menuPaints - idlePaints) / 1e6 / kCycles, 'f', 1)
        << " ms more per cycle; an event waited " << QString::number(waits.percentileNs(0.9) / 1e6, 'f', 1)
        << " ms at the 90th percentile, " << QString::number(waits.longestNs() / 1e6, 'f', 1) << " ms at most\n";
    out.flush();
}

// "New Floorplan" on the area shown, its file chosen: how soon the plan shows its picture once
// the file is read, and how long an event waited meanwhile.
void floorPlanAdded(WindowImport &app, GraphicsView &view, QTextStream &out)
{
    // A scanned hall's plan: a picture of 2400 x 1600 pixels.
    const QDir dir(TestEnvironment::makeTempDir(QStringLiteral("planrender-picture")));
    const QString path = dir.absoluteFilePath(QStringLiteral("Second floor.png"));
    QImage picture(2400, 1600, QImage::Format_RGB32);
    picture.fill(QColor(250, 246, 236));
    {
        QPainter lines(&picture);
        lines.setPen(QPen(QColor(60, 60, 60), 6));
        for (int x = 100; x < picture.width(); x += 300)
            lines.drawLine(x, 100, x, picture.height() - 100);
        for (int y = 100; y < picture.height(); y += 300)
            lines.drawLine(100, y, picture.width() - 100, y);
    }
    if (!picture.save(path)) {
        out << "  the floor plan's picture could not be written\n";
        return;
    }
    QAction *add = app.window().findChild<QAction *>(QStringLiteral("action_append_floorplan"));
    if (!add || !add->isEnabled()) {
        out << "  \"New Floorplan\" is not offered\n";
        return;
    }
    // The picture shows once an item of the plan's picture holds it and a repaint followed.
    qint64 readyNs = -1;
    const QMetaObject::Connection ready = QObject::connect(
        ImageManager::getInstance(), &ImageManager::imageReady, &view,
        [&readyNs](const QString &, ImageManager::ImageType type, const QImage &image, const QSize &) {
            if (type == ImageManager::FullImage && !image.isNull() && image.width() == 2400)
                readyNs = PostedEventWaits::nowNs();
        });
    PaintTimes paints(view.viewport());
    ScriptedPrompts prompts;
    // The clock starts as the chooser hands the file over: the read follows at once, and
    // whatever the command does after it holds the window as much as the decoding does.
    qint64 readNs = -1;
    prompts.answerOpenFile(path, [&readNs](const ScriptedPrompts::Call &) { readNs = PostedEventWaits::nowNs(); });
    PostedEventWaits waits;
    waits.start();
    add->trigger();
    const qint64 commandEndNs = PostedEventWaits::nowNs();
    const bool shown = QTest::qWaitFor([&] {
        if (readyNs < 0)
            return false;
        for (const PaintTimes::Paint &paint : qAsConst(paints.paints)) {
            if (paint.startNs >= readyNs)
                return true;
        }
        return false;
    }, 30000);
    QTest::qWait(200);
    waits.stop();
    QObject::disconnect(ready);
    if (!shown) {
        out << "  the new floor plan's picture never showed\n";
        return;
    }
    qint64 shownNs = -1;
    for (const PaintTimes::Paint &paint : qAsConst(paints.paints)) {
        if (paint.startNs >= readyNs && shownNs < 0)
            shownNs = paint.startNs + paint.tookNs;
    }
    const double fromReadMs = (shownNs - readNs) / 1e6;
    // The floor: the same file decoded alone on a worker thread, as the image store decodes it,
    // with nothing else to do.
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    qint64 decodeNs = -1;
    std::thread worker([&bytes, &decodeNs] {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const qint64 from = PostedEventWaits::nowNs();
        const QImage decoded = QImageReader(&buffer).read();
        if (!decoded.isNull())
            decodeNs = PostedEventWaits::nowNs() - from;
    });
    worker.join();
    out << "  a floor plan added (" << picture.width() << "x" << picture.height() << " PNG): shown "
        << QString::number(fromReadMs, 'f', 1) << " ms after its file was read"
        << (fromReadMs <= 100 ? " (goal <= 100 ms)" : " (GOAL MISSED, <= 100 ms)") << ", the command itself "
        << QString::number((commandEndNs - readNs) / 1e6, 'f', 1) << " ms, the picture ready after "
        << QString::number((readyNs - readNs) / 1e6, 'f', 1) << " ms; an event waited "
        << QString::number(waits.longestNs() / 1e6, 'f', 1) << " ms at most meanwhile; the file decoded alone on "
        << "a worker took " << QString::number(decodeNs / 1e6, 'f', 1) << " ms (shown at "
        << QString::number(decodeNs > 0 ? (shownNs - readNs) / double(decodeNs) : 0.0, 'f', 2)
        << " times that)\n";
    out.flush();
}

// The anchors' rows of a plan that reaches 5 km: `count` within 20 m of a corner of the demo's
// ground floor, and two more 5 km away on either side.
QList<WindowImport::Row> clusterRows(int count)
{
    QList<WindowImport::Row> rows = WindowImport::anchorRows(count, QRect(1000, 1000, 20000, 20000));
    for (int side = 0; side < 2; ++side) {
        WindowImport::Row row = rows.constFirst();
        row.insert(QStringLiteral("name"), QStringLiteral("Far %1").arg(side + 1));
        row.insert(QStringLiteral("mac_address"), QStringLiteral("0AFA0000000%1").arg(side + 1));
        row.insert(QStringLiteral("loc_x"), QString::number(side ? 5000000 : -5000000));
        rows.append(row);
    }
    return rows;
}

// The user's hand alone ("hand-cluster": the 5 km cluster only; "hand-plan": the new floor plan
// only, on the 10,000 anchors spread).
enum class HandRounds { All, ClusterOnly, PlanOnly };

bool measureUserHand(QTextStream &out, HandRounds rounds)
{
    const bool clusterOnly = rounds == HandRounds::ClusterOnly;
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    SimFixture sim;
    if (!sim.start()) {
        out << "the simulated server did not start\n";
        return false;
    }
    const QString demo = sim.server().seedDemo();
    out << "the user's hand, \"" << kGroundFloor << "\" fitted in the main window of " << kWindowPlanSize.width()
        << "x" << kWindowPlanSize.height() << ratioLabel() << ", the demo's tags moving:\n";
    const bool spread = clusterOnly || withMovingDemo(sim, demo, WindowImport::anchorRows(10000), out,
                                       [&](WindowImport &app, GraphicsView &view, Document *) {
        if (rounds == HandRounds::All) {
            zoomUnderPointer(view, view.viewport()->rect().center(), QStringLiteral("10,000 anchors spread, wheel on the middle"), out);
            view.onFit();
            QTest::qWait(500);
            menuOpenedAndClosed(app, view, out);
        }
        floorPlanAdded(app, view, out);
        return true;
    });
    if (!spread || rounds == HandRounds::PlanOnly)
        return spread;
    return withMovingDemo(sim, demo, clusterRows(10000), out, [&](WindowImport &, GraphicsView &view, Document *) {
        // The pointer on the middle of the cluster, as the plan shows it fitted.
        QPointF middle;
        int counted = 0;
        for (const GraphicsAnchorItem *marker : view.getScene()->graphicsAnchorGetAll()) {
            if (marker->getName().startsWith(QLatin1String("Far ")))
                continue;
            middle += marker->scenePos();
            ++counted;
        }
        view.onFit();
        const QPointF pointer = view.viewportTransform().map(middle / qMax(1, counted));
        zoomUnderPointer(view, pointer, QStringLiteral("10,000 anchors within 20 m of a plan of 5 km, wheel on them"), out);
        return true;
    });
}


// ---------------------------------------------------------------------------------------
// Zoom steps over a plan of labelled anchors

const QSize kZoomViewSize(1366, 700);
constexpr int kZoomNotches = 40;
constexpr int kZoomRounds = 3;
// The plan picture DocumentBuilder gives every area, in pixels.
constexpr double kPictureWidth = 64;
constexpr double kPictureHeight = 48;

struct ZoomPlan
{
    int anchors;
    bool clustered;
};

// The hall's picture spans 60 m (spread) or 5 km (clustered) across; the anchors stand on a
// square grid over most of the picture, or within 20 m at its top left corner.
std::unique_ptr<Document> zoomProject(const ZoomPlan &layout)
{
    const double acrossMm = layout.clustered ? 5000000.0 : 60000.0;
    const double downMm = acrossMm * kPictureHeight / kPictureWidth;
    const int side = int(std::ceil(std::sqrt(double(layout.anchors))));
    const double spanX = layout.clustered ? 20000.0 : 0.9 * acrossMm;
    const double spanY = layout.clustered ? 20000.0 : 0.9 * downMm;
    const double left = layout.clustered ? -acrossMm / 2 : -spanX / 2;
    const double top = layout.clustered ? downMm / 2 : spanY / 2;
    QJsonArray anchors;
    for (int i = 0; i < layout.anchors; ++i) {
        anchors.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i + 1)},
                                   {"area", "Hall"},
                                   {"mac", QStringLiteral("00AA%1").arg(i + 1, 12, 16, QLatin1Char('0')).toUpper()},
                                   {"x", left + (i % side) * spanX / side},
                                   {"y", top - (i / side) * spanY / side}});
    }
    auto document = DocumentBuilder::build(QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson()));
    DocumentBuilder::plan(document.get(), QStringLiteral("Hall"))->insert("image_scale", acrossMm / kPictureWidth / 100);
    return document;
}

// The plan fitted in its view; with floor, its markers ignore the view's transformations
// instead of being scaled against the zoom.
class ZoomView
{
public:
    ZoomView(const ZoomPlan &layout, bool floor)
        : m_document(zoomProject(layout))
    {
        m_view.setFrameShape(QFrame::NoFrame);
        m_view.resize(kZoomViewSize);
        m_view.setAttribute(Qt::WA_DontShowOnScreen);
        m_view.setDocument(m_document.get());
        m_view.show();
        QApplication::processEvents();
        m_view.setFloorPlan(DocumentBuilder::plan(m_document.get(), QStringLiteral("Hall")));
        if (floor) {
            for (QGraphicsItem *item : m_view.getScene()->items()) {
                if (!item->parentItem() && dynamic_cast<GraphicsNodeBaseItem *>(item)) {
                    item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
                    item->setTransform(QTransform());
                }
            }
        }
        QApplication::processEvents();
    }

    int markers() const
    {
        int count = 0;
        for (QGraphicsItem *item : m_view.getScene()->items())
            count += item->type() == AnchorItemType ? 1 : 0;
        return count;
    }

    // Every step of a round, in milliseconds: the notches, the fit, the export.
    std::vector<double> round()
    {
        m_view.onFit();
        QApplication::processEvents();
        paint(m_view);
        std::vector<double> steps;
        const QPointF centre = m_view.viewport()->rect().center();
        for (int notch = 0; notch < kZoomNotches; ++notch) {
            steps.push_back(stepMs([&] {
                QWheelEvent wheel(centre, m_view.viewport()->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(m_view.viewport(), &wheel);
            }));
        }
        steps.push_back(stepMs([&] { m_view.onFit(); }));
        steps.push_back(stepMs([&] { m_exported = m_view.getScene()->renderExportImage(); }));
        return steps;
    }

    // Every step of a zoom in under the pointer, in milliseconds: fitted, the pointer on the
    // middle of the anchors, then notch after notch in. Also the farthest the plan's point
    // under the pointer strayed from it (in pixels) and the most the process held in RAM over
    // the round beyond what it held at its start (in bytes).
    std::vector<double> zoomInRound(double *strayPx, qint64 *grewBytes)
    {
        m_view.onFit();
        QApplication::processEvents();
        paint(m_view);
        QPointF middle;
        const QList<GraphicsAnchorItem *> markers = m_view.getScene()->graphicsAnchorGetAll();
        for (const GraphicsAnchorItem *marker : markers)
            middle += marker->scenePos() / markers.size();
        const QPointF pointer = m_view.viewportTransform().map(middle);
        const QPointF underPointer = m_view.viewportTransform().inverted().map(pointer);
        const qint64 before = processResidentBytes();
        *strayPx = 0;
        *grewBytes = 0;
        std::vector<double> steps;
        for (int notch = 0; notch < kZoomNotches; ++notch) {
            steps.push_back(stepMs([&] {
                QWheelEvent wheel(pointer, m_view.viewport()->mapToGlobal(pointer.toPoint()), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(m_view.viewport(), &wheel);
            }));
            *strayPx = std::max(*strayPx, QLineF(m_view.viewportTransform().map(underPointer), pointer).length());
            *grewBytes = std::max(*grewBytes, processResidentBytes() - before);
        }
        return steps;
    }

    bool exported() const { return !m_exported.isNull(); }
    GraphicsView &view() { return m_view; }

private:
    double stepMs(const std::function<void()> &step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        QApplication::processEvents();
        paint(m_view);
        return timer.nsecsElapsed() / 1e6;
    }

    std::unique_ptr<Document> m_document;
    GraphicsView m_view;
    QImage m_exported;
};

QString zoomStepName(size_t step)
{
    if (step < size_t(kZoomNotches))
        return QStringLiteral("notch %1").arg(step + 1);
    return step == size_t(kZoomNotches) ? QStringLiteral("Fit") : QStringLiteral("export");
}

// The zoom in under the pointer onto the anchors of the large plan: each step against the
// floor's, the memory it takes and where the point under the pointer went.
bool measureZoomIn(ZoomView &plan, ZoomView &floor, QTextStream &out)
{
    std::vector<double> planBest;
    std::vector<double> floorBest;
    double stray = 0;
    qint64 grew = 0;
    for (int round = 0; round < kZoomRounds; ++round) {
        double roundStray = 0;
        qint64 roundGrew = 0;
        const std::vector<double> planSteps = plan.zoomInRound(&roundStray, &roundGrew);
        stray = std::max(stray, roundStray);
        grew = std::max(grew, roundGrew);
        const std::vector<double> floorSteps = floor.zoomInRound(&roundStray, &roundGrew);
        if (planBest.empty()) {
            planBest = planSteps;
            floorBest = floorSteps;
        }
        for (size_t i = 0; i < planSteps.size() && i < floorSteps.size(); ++i) {
            planBest[i] = std::min(planBest[i], planSteps[i]);
            floorBest[i] = std::min(floorBest[i], floorSteps[i]);
        }
    }
    if (planBest.empty() || planBest.size() != floorBest.size()) {
        out << "the zoom in took no steps\n";
        return false;
    }
    size_t worst = 0;
    size_t slowest = 0;
    for (size_t i = 0; i < planBest.size(); ++i) {
        if (planBest[i] / floorBest[i] > planBest[worst] / floorBest[worst])
            worst = i;
        if (planBest[i] > planBest[slowest])
            slowest = i;
    }
    const double ratio = planBest[worst] / floorBest[worst];
    const double grewMb = grew / 1e6;
    out << "    " << kZoomNotches << " notches in under the pointer on the anchors: the highest ratio of a step "
        << QString::number(ratio, 'f', 2) << " (notch " << worst + 1 << ", " << QString::number(planBest[worst], 'f', 1)
        << " / " << QString::number(floorBest[worst], 'f', 1) << " ms)"
        << (ratio <= 2.0 ? " (goal <= 2)" : " (GOAL MISSED, <= 2)") << "; slowest step notch " << slowest + 1 << " "
        << QString::number(planBest[slowest], 'f', 1) << " / " << QString::number(floorBest[slowest], 'f', 1)
        << " ms; memory " << (grew >= 0 ? "+" : "") << QString::number(grewMb, 'f', 0) << " MB at most"
        << (grewMb <= 200 ? " (goal <= 200)" : " (GOAL MISSED, <= 200)") << "; the point under the pointer "
        << QString::number(stray, 'f', 2) << " px away at most" << (stray <= 2 ? " (goal <= 2)" : " (GOAL MISSED, <= 2)")
        << "\n";
    out.flush();
    return true;
}

bool measureZoom(QTextStream &out)
{
    out << "zoom, " << kZoomNotches << " notches out from the fit, \"Fit\" back and the export, in a "
        << kZoomViewSize.width() << "x" << kZoomViewSize.height() << " view, best of " << kZoomRounds
        << " alternating rounds:\n";
    const QList<ZoomPlan> layouts{{1000, false}, {10000, false}, {1000, true}, {10000, true}};
    for (const ZoomPlan &layout : layouts) {
        ZoomView plan(layout, false);
        ZoomView floor(layout, true);
        if (plan.markers() != layout.anchors || floor.markers() != layout.anchors) {
            out << "only " << plan.markers() << " of " << layout.anchors << " anchors are on the plan\n";
            return false;
        }
        std::vector<double> planBest;
        std::vector<double> floorBest;
        const auto keepBest = [](std::vector<double> &best, const std::vector<double> &round) {
            if (best.empty())
                best = round;
            for (size_t i = 0; i < round.size(); ++i)
                best[i] = std::min(best[i], round[i]);
        };
        for (int round = 0; round < kZoomRounds; ++round) {
            keepBest(planBest, plan.round());
            keepBest(floorBest, floor.round());
        }
        if (!plan.exported() || !floor.exported()) {
            out << "the plan could not be exported\n";
            return false;
        }
        const size_t slowest = size_t(std::max_element(planBest.begin(), planBest.end()) - planBest.begin());
        size_t worst = 0;
        for (size_t i = 0; i < planBest.size(); ++i) {
            if (planBest[i] / floorBest[i] > planBest[worst] / floorBest[worst])
                worst = i;
        }
        const double ratio = planBest[slowest] / floorBest[slowest];
        double planTotal = 0;
        double floorTotal = 0;
        for (size_t i = 0; i < planBest.size(); ++i) {
            planTotal += planBest[i];
            floorTotal += floorBest[i];
        }
        out << "  " << layout.anchors << " anchors " << (layout.clustered ? "within 20 m of a 5 km plan" : "over 60 m")
            << ": slowest step " << zoomStepName(slowest) << " " << QString::number(planBest[slowest], 'f', 1)
            << " ms, floor " << QString::number(floorBest[slowest], 'f', 1) << " ms, ratio "
            << QString::number(ratio, 'f', 2) << (ratio <= 2.0 ? " (goal <= 2)" : " (GOAL MISSED, <= 2)")
            << "; Fit " << QString::number(planBest[size_t(kZoomNotches)], 'f', 1) << " / "
            << QString::number(floorBest[size_t(kZoomNotches)], 'f', 1) << " ms, export "
            << QString::number(planBest.back(), 'f', 1) << " / " << QString::number(floorBest.back(), 'f', 1)
            << " ms, all steps " << QString::number(planTotal, 'f', 0) << " / " << QString::number(floorTotal, 'f', 0)
            << " ms; the highest ratio of a step " << QString::number(planBest[worst] / floorBest[worst], 'f', 2)
            << " (" << zoomStepName(worst) << ")\n";
        out.flush();
        if (layout.clustered && !measureZoomIn(plan, floor, out))
            return false;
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
    if ((chosen.isEmpty() || chosen.contains(QStringLiteral("moving")))
        && (!measureMovingTags(out, false) || !measureMovingTagsAtRatios(out)))
        return 1;
    if (chosen.contains(QStringLiteral("moving-large")) && !measureMovingTags(out, true))
        return 1;
    if ((chosen.isEmpty() || chosen.contains(QStringLiteral("hand"))) && !measureUserHand(out, HandRounds::All))
        return 1;
    if (chosen.contains(QStringLiteral("hand-cluster")) && !measureUserHand(out, HandRounds::ClusterOnly))
        return 1;
    if (chosen.contains(QStringLiteral("hand-plan")) && !measureUserHand(out, HandRounds::PlanOnly))
        return 1;
    if ((chosen.isEmpty() || chosen.contains(QStringLiteral("zoom"))) && !measureZoom(out))
        return 1;
    return 0;
}
