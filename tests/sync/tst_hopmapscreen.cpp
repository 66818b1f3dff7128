#include "app/mainwindow.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "network/networkmanager.h"
#include "project/homedialog.h"
#include "sync/neighborshandler.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include "simserver/simdemo.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"

#include <QAction>
#include <QDir>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

const QString kPicture = QStringLiteral("hopmap.png");

// The links' dark green, also where the antialiasing blends it half into the plan.
bool isLinkGreen(const QColor &c)
{
    return c.green() - qMax(c.red(), c.blue()) > 40;
}

// Whether anything drawn above the link (an anchor, its label) lies within two pixels of
// that point of the view.
bool coveredAt(const QGraphicsView *view, const QGraphicsItem *link, const QPoint &at)
{
    const QPolygonF around = view->mapToScene(QRect(at - QPoint(2, 2), QSize(5, 5)));
    for (const QGraphicsItem *item : view->scene()->items(around, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (item == link)
            return false;
        if (item->type() != GraphicsCommunicateItem::Type && item->isVisible())
            return true;
    }
    return false;
}

QList<GraphicsCommunicateItem *> linksOf(const QGraphicsScene *scene)
{
    QList<GraphicsCommunicateItem *> links;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == GraphicsCommunicateItem::Type)
            links.append(static_cast<GraphicsCommunicateItem *>(item));
    }
    return links;
}

// The hop count the anchor's node reported, -1 before it has.
int hopOf(Document *document, const char *name)
{
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (anchor->getName() == QLatin1String(name))
            return anchor->getParameter(QStringLiteral("sf_info")).toHash().value(QStringLiteral("sync_hop"), -1).toInt();
    }
    return -1;
}

QString nameOf(const GraphicsAnchorItem *item)
{
    return item ? item->getName() : QStringLiteral("?");
}

// The hop map of the demo project, run on a virtual X screen in a child process.
class HopMapScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
    }

    // Argument: the folder for the picture.
    void hopMapOfTheDemoGroundFloor()
    {
        const QDir folder(screenCheckArguments().value(0));
        SimServer server;
        QVERIFY(server.listen());
        const QString demo = server.seedDemo();
        // The demo's tags stay where the project has them: walking, they cross the links at
        // random while the links are measured.
        server.nodes()->setPositionIntervalMs(3600 * 1000);
        const QString admin = QString::fromLatin1(SimDemo::AdminEmail);
        const IProperties login{{"url", server.baseUrl()},
                                {"login", admin},
                                {"user_token", server.issueToken(admin)},
                                {"access_login", admin},
                                {"access_token", server.issueToken(admin)},
                                {"project_token", demo},
                                {"project", QString::fromLatin1(SimDemo::ProjectName)}};

        ScriptedPrompts prompts;
        MainWindow window;
        CurrentDocumentOwner owner;
        ModalScript script;
        script.on<HomeDialog>([](HomeDialog *home) { home->reject(); });
        window.start();
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.downloadProject(login, false));
        Document *document = DocumentsManager::Instance()->getCurrentDocument();
        QVERIFY(document);

        // The ground floor on the plan, its picture loaded.
        PlaceModel *places = document->getPlaceModel();
        SubLocation *ground = nullptr;
        for (SubLocation *area : places->getSubLocations()) {
            if (area->getName() == QLatin1String("Ground floor"))
                ground = area;
        }
        QVERIFY(ground);
        places->setCurrentObject(ground);
        auto *view = window.findChild<GraphicsView *>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(!places->getCurrentFloorPlan()->getImageData().isEmpty(), 10000);
        GraphicsScene *scene = view->getScene();
        QTRY_COMPARE(scene->graphicsAnchorGetAll().size(), 12);

        // Hop map through its menu entry, as a person picks it under the Neighbors button.
        QAction *hopMap = child<QAction>(&window, "action_neighbors_syncmap");
        QVERIFY(hopMap->isEnabled());
        hopMap->trigger();
        QCOMPARE(NeighborsHandler::GetInstance()->getMode(), NeighborsHandler::HopMap);
        QCOMPARE(GraphicsAnchorItem::GetViewMode(), GraphicsAnchorItem::HOP_MAP);
        // The ribbon page with the button, which now names the mode.
        child<QTabWidget>(&window, "toolbar_tab")->setCurrentWidget(child<QWidget>(&window, "tab_network"));
        auto *button = child<QToolButton>(&window, "button_setup_show_neighbors");
        QVERIFY(button->isVisible() && button->isChecked());
        QCOMPARE(button->text(), QStringLiteral("Neighbors\n(hop map)"));

        // The master and its four distributors: three pairs hear each other both ways, three
        // only one way (the walls' rows do not hear across the diagonals).
        QTRY_COMPARE_WITH_TIMEOUT(linksOf(scene).size(), 6, 15000);
        QStringList solid;
        QStringList dashed;
        for (const GraphicsCommunicateItem *link : linksOf(scene)) {
            QStringList ends{nameOf(link->getNodeItem1()), nameOf(link->getNodeItem2())};
            ends.sort();
            (link->getStyle() == Qt::SolidLine ? solid : dashed).append(ends.join('-'));
        }
        solid.sort();
        dashed.sort();
        QCOMPARE(solid, (QStringList{"A03-A07", "A06-A07", "A06-A10"}));
        QCOMPARE(dashed, (QStringList{"A03-A06", "A06-B01", "A07-A10"}));
        // The hop counts the anchors report.
        QTRY_COMPARE_WITH_TIMEOUT(hopOf(document, "A07"), 2, 15000);

        // Hidden, the tags leave the links to be seen.
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() == GraphicsTrackItem::Type)
                item->setVisible(false);
        }
        scene->update();
        QApplication::processEvents();
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString path = folder.filePath(kPicture);
        QVERIFY(image.save(path));
        qInfo().noquote() << "hop map picture:" << path;

        // Every end in sight on the plan, none under the plan's edges.
        for (const GraphicsAnchorItem *end : scene->graphicsAnchorGetAll()) {
            QVERIFY2(view->viewport()->rect().adjusted(20, 20, -20, -20).contains(view->mapFromScene(end->scenePos())),
                     qPrintable(end->getName()));
        }
        // Along the middle half of each link, pixel by pixel: a solid one is drawn all the
        // way, a dashed one in dashes with short gaps between them.
        for (const GraphicsCommunicateItem *link : linksOf(scene)) {
            QCOMPARE(link->getColor().rgb(), QColor(0, 127, 0).rgb());
            const QPainterPath curve = link->getPath();
            int seen = 0;
            int drawn = 0;
            int gaps = 0;
            int longestGap = 0;
            bool inGap = false;
            int gap = 0;
            for (int step = 0; step <= 200; ++step) {
                const QPointF onScene = link->mapToScene(curve.pointAtPercent(0.25 + step * 0.0025));
                const QPoint inView = view->mapFromScene(onScene);
                if (coveredAt(view, link, inView)) {
                    inGap = false;
                    continue;
                }
                ++seen;
                // A point of the curve falls between pixels: a solid link is drawn there when a
                // pixel beside it is the link's colour (the one under it may be a smoothed edge,
                // whose colour is the background's as much as the link's).
                const QPoint pixel = view->viewport()->mapTo(&window, inView);
                bool green = isLinkGreen(image.pixelColor(pixel));
                for (int dx = -1; !green && link->getStyle() == Qt::SolidLine && dx <= 1; ++dx) {
                    for (int dy = -1; !green && dy <= 1; ++dy)
                        green = image.rect().contains(pixel + QPoint(dx, dy)) && isLinkGreen(image.pixelColor(pixel + QPoint(dx, dy)));
                }
                if (green) {
                    ++drawn;
                    inGap = false;
                    continue;
                }
                gap = inGap ? gap + 1 : 1;
                gaps += inGap ? 0 : 1;
                inGap = true;
                longestGap = qMax(longestGap, gap);
            }
            const QString where = QStringLiteral("%1-%2: %3 of %4 drawn, %5 gaps, the longest %6")
                                      .arg(nameOf(link->getNodeItem1()), nameOf(link->getNodeItem2()))
                                      .arg(drawn)
                                      .arg(seen)
                                      .arg(gaps)
                                      .arg(longestGap);
            QVERIFY2(seen > 120, qPrintable(where));
            if (link->getStyle() == Qt::SolidLine)
                QVERIFY2(gaps == 0, qPrintable(where));
            else
                QVERIFY2(drawn > seen / 2 && gaps >= 10 && longestGap < 12, qPrintable(where));
        }
        window.close();
    }
};

int runChecks(const QString &arguments)
{
    HopMapScreen checks;
    return runScreenChecks(checks, arguments);
}

} // namespace

class TestHopMapScreen : public QObject
{
    Q_OBJECT

private slots:
    void hopMapOnAScreen()
    {
        const QString folder = shotsFolder();
        bool skipped = false;
        const QString failure =
            runScreenCheck(QSize(1920, 1080), QStringLiteral("hopMapOfTheDemoGroundFloor"), folder, &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo().noquote() << "hop map picture:" << QDir(folder).filePath(kPicture);
    }
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestHopMapScreen, runChecks)
#include "tst_hopmapscreen.moc"
