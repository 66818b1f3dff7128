/*
 * Drives the main window through drawing a zone by hand and follows the result through each place
 * it should reach. Synthetic mouse events place four corners on the plan's viewport, and a
 * scripted handler answers the modal zone dialog that the closing double click opens. One data row
 * accepts the dialog, and the zone is then looked for in the model, the dock's table and the saved
 * file. The other row rejects it and expects no trace. The steps build on each other: the current
 * area, the visible dock and view, and the menu's action must be in place before the first corner
 * is clicked.
 */
#include "app/mainwindow.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/zoneeditdialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// The pointer moving over the plan to a point of the view, as a person moves it.
void moveTo(QWidget *viewport, const QPoint &at)
{
    // No button is held, so this is a hover and not a drag. sendEvent() delivers it before
    // returning, so the scene has seen the pointer at this point by the time the caller clicks
    // there.
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// A double click as the system delivers it: a click, then the second press as a double click.
void doubleClick(QWidget *viewport, const QPoint &at)
{
    const QPoint global = viewport->mapToGlobal(at);
    // Each pair holds the event and the buttons still down after it, as Qt reports them: the left
    // button for a press or double click, none for a release. The button that caused the event is
    // passed separately below and is the left one throughout.
    const QList<QPair<QEvent::Type, Qt::MouseButtons>> events = {{QEvent::MouseButtonPress, Qt::LeftButton},
                                                                 {QEvent::MouseButtonRelease, Qt::NoButton},
                                                                 {QEvent::MouseButtonDblClick, Qt::LeftButton},
                                                                 {QEvent::MouseButtonRelease, Qt::NoButton}};
    for (const auto &event : events) {
        QMouseEvent mouse(event.first, at, global, Qt::LeftButton, event.second, Qt::NoModifier);
        QApplication::sendEvent(viewport, &mouse);
    }
}

// Reads the display text through the table's model, so the rows come in the order of that model
// whether or not the view has painted them.
QStringList columnTexts(const QTableView *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

// Reads the names back from the saved file and not from the document in memory, so a zone that was
// never written shows up as a missing name. An absent or malformed member gives an empty list,
// because Qt's JSON conversions fall back to empty values.
QStringList zoneNamesInFile(const QString &path)
{
    FileConnector file(path, FileConnector::eRead);
    const QJsonDocument zones = file.getJsonDocument(FileActions::ZonesMember);
    QStringList names;
    const QJsonArray items = zones.object().value(QStringLiteral("zones")).toArray();
    for (const QJsonValue &item : items)
        names << item.toObject().value(QStringLiteral("name")).toString();
    return names;
}

} // namespace

class TestZoneDrawing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
    }

    void init()
    {
        // Runs before each data row, so settings stored by the first row's window cannot shape the
        // second row's.
        QSettings().clear();
    }

    // A zone drawn on the plan from its context menu: corners by clicks, closed by a double
    // click, named in the zone dialog; then listed in the Zones dock, held by the model and
    // written to the project file.
    void zoneDrawnOnThePlanReachesDockModelAndFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("dialog accepted") << true;
        QTest::newRow("dialog cancelled") << false;
    }

    void zoneDrawnOnThePlanReachesDockModelAndFile()
    {
        QFETCH(bool, accept);
        ScriptedPrompts prompts;
        MainWindow window;
        // Declared after the window and therefore destroyed before it. Keep this order when adding
        // locals here.
        CurrentDocumentOwner owner;
        window.resize(1400, 900);
        window.setDefaultDockGeometry();
        // release() gives up the builder's smart pointer, so nothing in this function deletes the
        // document.
        Document *document = DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall"}]})").release();
        document->setProjectName(QStringLiteral("Zones"));
        window.setCurrentDocument(document, false);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        SubLocation *hall = DocumentBuilder::area(document, QStringLiteral("Hall"));
        // Makes the area the current object before drawing; the finished zone is later expected to
        // carry this area's UID.
        document->getPlaceModel()->setCurrentObject(hall);

        child<QAction>(&window, "action_dock_zones")->trigger();
        auto *dock = child<QDockWidget>(&window, "dock_zones");
        QTRY_VERIFY(dock->isVisible());
        auto *table = dock->findChild<QTableView *>(QStringLiteral("tableView"));
        QVERIFY(table);
        // The empty table is the baseline: a row found later must come from the zone drawn here.
        QCOMPARE(table->model()->rowCount(), 0);

        auto *view = child<GraphicsView>(&window, "view_sublocation");
        QTRY_VERIFY(view->isVisible());
        GraphicsScene *scene = view->getScene();
        QWidget *viewport = view->viewport();
        const QPoint centre = viewport->rect().center();
        // A rectangle of 240 x 160 pixels around the middle of the view, listed clockwise from the
        // top left. With the centre at (400, 300) the corners are (280, 220), (520, 220), (520,
        // 380) and (280, 380).
        const QList<QPoint> corners = {centre + QPoint(-120, -80), centre + QPoint(120, -80),
                                       centre + QPoint(120, 80), centre + QPoint(-120, 80)};

        QList<QGraphicsItem *> selected;
        QList<QGraphicsItem *> under = view->items(corners.first());
        // The menu is built directly and never executed, so no nested event loop blocks the test.
        // It gets the first corner in scene coordinates, an empty selection and the items under
        // that point.
        std::unique_ptr<QMenu> menu(scene->initContextMenu(view->mapToScene(corners.first()), selected, under));
        QAction *newZone = nullptr;
        for (QAction *entry : menu->actions()) {
            if (entry->text() == QStringLiteral("New zone"))
                newZone = entry;
        }
        QVERIFY(newZone);
        newZone->trigger();
        // Released only after the trigger, since the action may belong to the menu and die with
        // it.
        menu.reset();

        // Three corners are plain clicks; the fourth is left for the double click that closes the
        // outline. The model must still be empty in between, as an unfinished outline is not a
        // zone.
        for (int index = 0; index < 3; ++index) {
            moveTo(viewport, corners.at(index));
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, corners.at(index));
        }
        QCOMPARE(document->getZoneModel()->getZones().size(), 0);
        {
            // Set up before the double click, because the dialog opens while that event is being
            // handled and has to be answered from inside its own loop.
            ModalScript script;
            script.on<ZoneEditDialog>([accept](ZoneEditDialog *dialog) {
                if (!accept) {
                    dialog->reject();
                    return;
                }
                dialog->findChild<QLineEdit *>(QStringLiteral("field_name"))->setText(QStringLiteral("Loading bay"));
                dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            });
            moveTo(viewport, corners.at(3));
            doubleClick(viewport, corners.at(3));
        }
        // Nothing is left being drawn: the next click is an ordinary one.
        QCOMPARE(scene->getNewObjectType(), NoItemType);

        const QList<Zone *> zones = document->getZoneModel()->getZones();
        // Cancelling must leave the model and the dock empty and must not have raised a message
        // either. There is nothing to save, so this row ends here.
        if (!accept) {
            QVERIFY(zones.isEmpty());
            QCOMPARE(table->model()->rowCount(), 0);
            QVERIFY(prompts.calls().isEmpty());
            return;
        }
        QCOMPARE(zones.size(), 1);
        Zone *zone = zones.first();
        QCOMPARE(zone->getName(), QStringLiteral("Loading bay"));
        QCOMPARE(zone->getSubLocationUID(), hall->getUID());
        // The four corners, where they were clicked.
        const QList<QPointF> points = zone->getPoints();
        QCOMPARE(points.size(), 4);
        // Compares corner by corner, so the order of the points counts as well as their place.
        // Each clicked pixel is taken from view to scene to model coordinates, and a distance
        // below one model unit is accepted as rounding.
        for (int index = 0; index < 4; ++index) {
            const QPointF expected = scene->mapToModel(view->mapToScene(corners.at(index)));
            QVERIFY2(QLineF(points.at(index), expected).length() < 1.0,
                     qPrintable(QStringLiteral("corner %1").arg(index)));
        }
        QTRY_COMPARE(columnTexts(table, 0), QStringList({"Loading bay"}));
        const QString shots = qEnvironmentVariable("MORVANDE_SHOT_DIR");
        if (!shots.isEmpty())
            window.grab().save(QDir(shots).filePath(QStringLiteral("zones-dock.png")));

        // The answer is queued before the save, which asks for a path while it runs.
        const QString path = TestEnvironment::makeTempDir(QStringLiteral("zones")) + QStringLiteral("/zones.ktv");
        prompts.answerSaveFile(path);
        QVERIFY(window.saveProject(false));
        QCOMPARE(zoneNamesInFile(path), QStringList({"Loading bay"}));
    }
};

MORVANDE_TEST_MAIN(TestZoneDrawing)
#include "tst_zonedrawing.moc"
