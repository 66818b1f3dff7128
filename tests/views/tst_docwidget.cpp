/*
 * Tests the workspace widget that holds the tree column, the site overview and the plan view. The
 * tests show a real widget of a known size and check its splitter sizes, which view is visible,
 * and the icon, tooltip and check state of the location-service action. That action, its button
 * and the action that adds an area are registered once and shared by all tests, whereas documents
 * and workspaces are made anew in each. Layout passes from one workspace to the next through
 * QSettings, so the stored group is removed before every test, and a workspace has to be destroyed
 * before its sizes can be expected there.
 */
#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsview.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "sync/lsbdialog.h"
#include "views/docwidget.h"
#include "views/locationtreeview.h"
#include "views/locationview.h"
#include "views/splitter.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QSplitterHandle>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Kept in alphabetical order, because the test sorts the stored keys before comparing the lists.
const QStringList kSettingsKeys{"geometry",        "header_geometry",    "header_state",     "splitter1_geometry",
                                "splitter1_state", "splitter2_geometry", "splitter2_state"};

// The panes' proportion as a person sees it: sizes of a laid-out splitter are whole pixels.
bool inProportion(const QList<int> &sizes, int first, int second)
{
    // Compares by cross-multiplying, which avoids division. For 100:600 in 706 pixels, sizes 101
    // and 605 give 60500 - 60600 = -100, well within 2 * 600. One pixel moved between the panes
    // changes the difference by 700, so widths from 100 to 102 pass. A folded first pane is ruled
    // out by the test for more than zero.
    return sizes.size() == 2 && sizes.at(0) > 0 && qAbs(sizes.at(1) * first - sizes.at(0) * second) <= 2 * second;
}

// The handle between the two panes has index 1; QSplitter keeps handle 0 hidden. The arrow is
// recognised as a QLabel inside the handle, so any other label put there would count as one too.
bool hasArrow(const Splitter *splitter)
{
    return !splitter->handle(1)->findChildren<QLabel *>().isEmpty();
}

// Images in different pixel formats do not compare as equal, so both sides of a comparison are
// brought to the same one.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The expected flag drawn the way the window draws its own: through an icon's pixmap, whose
// premultiplied round trip rounds differently from one processor to the next.
QImage resourceImage(const QString &path)
{
    return imageOf(QIcon(path));
}

// A shown workspace of a fixed size: by default 706 pixels of panes beside a 6-pixel handle,
// and tall enough for the properties panel's least height (101 pixels) to fit in a quarter.
struct Workspace
{
    // The document may be null, which gives the empty workspace that the layout tests start from.
    explicit Workspace(Document *document = nullptr, int width = 712)
        : widget(new DocWidget(nullptr, document))
    {
        // The unique_ptr owns the widget; if closing it deleted it as well, it would be freed
        // twice.
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
        // 412 less a 6-pixel handle leaves 406, and a quarter of that is 101.5, just enough for
        // the 101 pixels of the properties panel.
        widget->resize(width, 412);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    }

    // The children are found by object name, so renaming one in the widget has to be matched here.
    Splitter *splitter1() const { return child<Splitter>(widget.get(), "splitter_1"); }
    Splitter *splitter2() const { return child<Splitter>(widget.get(), "splitter_2"); }
    GraphicsView *planView() const { return child<GraphicsView>(widget.get(), "view_sublocation"); }
    LocationView *overview() const { return child<LocationView>(widget.get(), "view_location"); }
    LocationTreeView *tree() const { return child<LocationTreeView>(widget.get(), "locationsTree"); }

    // Destroying the widget is what the tests rely on to store its layout, so a block around a
    // Workspace decides when that happens.
    std::unique_ptr<DocWidget> widget;
};

// The new action belongs to owner. The button is optional; where one is given, it is bound to the
// action and its icon and tooltip can be checked as well.
QAction *registeredAction(QObject *owner, const QString &name, QAbstractButton *button = nullptr)
{
    auto *action = new QAction(name, owner);
    action->setObjectName(name);
    action->setCheckable(true);
    ActionManager::getInstance()->bindButton(button, action);
    return action;
}

// A server project whose anchor "M1" is configured as master at 4 Hz on slot 3, on the node
// with short address 0012.
std::unique_ptr<Document> masterProject()
{
    // The pieces have to agree: id 18 is hexadecimal 12, the end of the mac and the short address,
    // and sfd 250 goes with 4 Hz as 1000 / 250.
    auto document = DocumentBuilder::build(R"({
        "nodes": [{"mac": "00AA000000000012", "id": 18}],
        "anchors": [{"name": "M1", "area": "Hall", "mac": "00AA000000000012",
                     "sync_cfg": {"role": 2, "sfd": 250, "slot": 3}}]})");
    document->setLoadFromServer();
    // Rates per anchor; the settings as saved list the master, so that the location-service
    // window opens without unsaved changes.
    document->getTDOAModel()->setLSBVersion(2);
    document->getTDOAModel()->getSettings().anchorsToDevices(document->getNodesModel()->getAnchors());
    return document;
}
}

class TestDocWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Registered before the first workspace exists and kept for all tests, so a test that
        // depends on the check state has to set it itself.
        m_lsbButton = new QToolButton;
        m_lsb = registeredAction(&m_actions, "action_lsb", m_lsbButton);
        m_addArea = registeredAction(&m_actions, "action_append_sublocation");
        // Adding an area is a one-off command, so triggering it must not toggle a state.
        m_addArea->setCheckable(false);
    }

    // The button has no parent and must be deleted by hand; the actions go with m_actions.
    void cleanupTestCase() { delete m_lsbButton; }

    // Runs before every test and data row. Without it, the sizes stored by the previous workspace
    // would replace the default layout that most tests start from.
    void init() { QSettings().remove("DocWidget"); }

    void firstStartLaysOutPanesAndNextStartRestoresThem()
    {
        // Declared outside the block, as the sizes are needed after the first workspace is gone.
        QList<int> leftRight;
        {
            Workspace workspace;
            QVERIFY(inProportion(workspace.splitter1()->sizes(), 100, 600));
            QVERIFY(inProportion(workspace.splitter2()->sizes(), 300, 100));
            QVERIFY(!hasArrow(workspace.splitter1()));
            QVERIFY(!hasArrow(workspace.splitter2()));
            QVERIFY(workspace.overview()->isVisible());
            QVERIFY(workspace.planView()->isHidden());
            QCOMPARE(workspace.widget->objectName(), QStringLiteral("DocWidget"));

            // 250 and 456 add up to the 706 pixels there are, so the splitter need not scale them;
            // they are read back all the same, because it may still adjust a size to a pane's
            // limits.
            workspace.splitter1()->setSizes({250, 456});
            leftRight = workspace.splitter1()->sizes();
        }
        QSettings settings;
        settings.beginGroup("DocWidget");
        QStringList keys = settings.allKeys();
        keys.sort();
        QCOMPARE(keys, kSettingsKeys);

        // Built only after the first workspace has been destroyed and has left its sizes in the
        // settings.
        Workspace next;
        QCOMPARE(next.splitter1()->sizes(), leftRight);
    }

    // The tree's default width shows the names of the project's sites and areas whole, up to
    // half the workspace; a width the user chose, or a stored one, stays.
    void defaultWidthShowsTheNamesWhole_data()
    {
        QTest::addColumn<QString>("areaName");
        QTest::addColumn<QString>("layout"); // "default", "moved by the user", "stored"
        QTest::newRow("default") << "Ground floor of the north wing" << "default";
        QTest::newRow("short names") << "Hall" << "default";
        QTest::newRow("longer than half") << QString(60, QLatin1Char('W')) << "default";
        QTest::newRow("moved by the user") << "Ground floor of the north wing" << "moved by the user";
        QTest::newRow("stored") << "Ground floor of the north wing" << "stored";
    }

    void defaultWidthShowsTheNamesWhole()
    {
        QFETCH(QString, areaName);
        QFETCH(QString, layout);
        auto document = DocumentBuilder::build(R"({"site": "Harbour depot"})");
        DocumentBuilder::area(document.get(), "Hall")->insert("name", areaName);
        // The earlier workspace lives only for this block; on leaving it, 120 and 586 (706
        // together) are stored for the next one to pick up.
        if (layout == QLatin1String("stored")) {
            Workspace earlier;
            earlier.splitter1()->setSizes({120, 586});
        }
        Workspace workspace;
        // Measured while no document is set, so no names have widened the column yet. In the
        // "stored" row this is the stored 120 rather than a default width.
        const QList<int> before = workspace.splitter1()->sizes();
        if (layout == QLatin1String("moved by the user")) {
            // The handle dragged 20 pixels to the right.
            QSplitterHandle *handle = workspace.splitter1()->handle(1);
            const QPoint middle = handle->rect().center();
            const auto send = [handle](QEvent::Type type, const QPoint &at, Qt::MouseButtons held) {
                // The last but one argument is the set of buttons still held down: the left one
                // for press and move, none for the release.
                QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
                QApplication::sendEvent(handle, &event);
            };
            send(QEvent::MouseButtonPress, middle, Qt::LeftButton);
            send(QEvent::MouseMove, middle + QPoint(20, 0), Qt::LeftButton);
            send(QEvent::MouseButtonRelease, middle + QPoint(20, 0), Qt::NoButton);
        }
        const QList<int> chosen = workspace.splitter1()->sizes();
        // Guards the drag itself: had the handle not moved, the row would pass without showing
        // that a user's width is kept.
        QVERIFY(layout != QLatin1String("moved by the user") || chosen != before);
        // The names arrive only with the document, so this is the moment at which the default
        // width may grow.
        workspace.widget->setDocument(document.get());

        LocationTreeView *tree = workspace.tree();
        const QList<int> sizes = workspace.splitter1()->sizes();
        const int total = sizes.at(0) + sizes.at(1);
        // A chosen or stored width survives the document being set; only the explicit request for
        // the default layout gives it up.
        if (layout != QLatin1String("default")) {
            QCOMPARE(sizes, chosen);
            // The default layout, asked for again, fits the names.
            workspace.widget->setDefaultLayout();
        }
        // The row with 60 letters has to need more than half the width, or it would not reach the
        // upper limit.
        QVERIFY(areaName.size() < 60 || tree->namesWidth() > total / 2);
        // Half of 706 is 353. From a starting width of 101, names that need 180 pixels give 180,
        // names that need 40 leave 101, and names that need 500 give 353.
        QCOMPARE(workspace.splitter1()->sizes().at(0), qBound(before.at(0), tree->namesWidth(), total / 2));
        // Checks the tree itself, since a wide enough column does not prove that the tree inside
        // it got the space.
        QVERIFY(tree->width() >= qMin(tree->namesWidth(), total / 2));
    }

    void addingAnAreaReopensTheFoldedColumn()
    {
        auto document = DocumentBuilder::build();
        // Wide enough for a tenth to be more than the tree column's least width.
        Workspace workspace(document.get(), 1106);
        // Size 0 folds the tree column. setSizes does not emit splitterMoved, so the handle is
        // told to update itself next.
        workspace.splitter1()->setSizes({0, 1100});
        workspace.splitter1()->updateHandle();
        QVERIFY(hasArrow(workspace.splitter1()));

        workspace.tree()->setCurrentItem(DocumentBuilder::area(document.get(), "Hall"));
        m_addArea->trigger();
        // The hall, the annex and the new area.
        QCOMPARE(DocumentBuilder::site(document.get())->getSubLocations().size(), 3);
        // The 1106 pixels less the handle leave 1100, so the reopened column gets about 100 and
        // the rest 1000.
        QVERIFY(inProportion(workspace.splitter1()->sizes(), 100, 1000));
        QVERIFY(!hasArrow(workspace.splitter1()));
        // Besides losing its arrow, the handle must have its ordinary width again.
        QCOMPARE(workspace.splitter1()->handleWidth(), Splitter::HandleWidth);
    }

    void currentPlaceChoosesOverviewOrPlan()
    {
        auto document = DocumentBuilder::build(R"({"plans": {"Annex": ["Ground", "Upper"]}})");
        Workspace workspace(document.get());
        PlaceModel *places = document->getPlaceModel();
        SubLocation *annex = DocumentBuilder::area(document.get(), "Annex");

        places->setCurrentObject(annex);
        QVERIFY(workspace.planView()->isVisible());
        QVERIFY(workspace.overview()->isHidden());
        // No plan of the annex has been chosen yet, so its first one is shown.
        QCOMPARE(workspace.planView()->getFloorPlan(), annex->getFloorPlans().first());
        QCOMPARE(workspace.tree()->getCurrentItem(), annex);

        places->setCurrentObject(DocumentBuilder::site(document.get()));
        QVERIFY(workspace.overview()->isVisible());
        QVERIFY(workspace.planView()->isHidden());
        // The hidden plan view must let go of its plan too, not merely disappear.
        QCOMPARE(workspace.planView()->getFloorPlan(), nullptr);
        QCOMPARE(workspace.tree()->getCurrentItem(), DocumentBuilder::site(document.get()));

        // The plan is switched while the site is current, so the view can learn of it only when
        // the annex is selected again.
        annex->setCurFloorPlan(annex->getFloorPlans().at(1));
        places->setCurrentObject(annex);
        QCOMPARE(workspace.planView()->getFloorPlan(), annex->getFloorPlans().at(1));
    }

    void editingAnotherAreaKeepsThePlanOnShow()
    {
        auto document = DocumentBuilder::build();
        Workspace workspace(document.get());
        PlaceModel *places = document->getPlaceModel();
        SubLocation *hall = DocumentBuilder::area(document.get(), "Hall");
        SubLocation *annex = DocumentBuilder::area(document.get(), "Annex");
        places->setCurrentObject(hall);
        QCOMPARE(workspace.planView()->getFloorPlan(), DocumentBuilder::plan(document.get(), "Hall"));

        annex->getCurFloorPlanOrFirst();
        // Reports a change to an area that is not on show; a view that followed every such report
        // would jump to the annex's plan.
        places->updateSubLocation(annex);
        QCOMPARE(workspace.planView()->getFloorPlan(), DocumentBuilder::plan(document.get(), "Hall"));

        // The area on show switching its plan does show the new one.
        FloorPlan *second = places->insertFloorPlan(hall, true);
        QCOMPARE(workspace.planView()->getFloorPlan(), second);
    }

    void withoutDocumentTheLocationServiceIsOff()
    {
        auto document = masterProject();
        Workspace workspace(document.get());
        QVERIFY(m_lsb->isEnabled());
        QCOMPARE(workspace.widget->windowTitle(), document->getShortTitle());
        // Sets a state and a tooltip first, so that the checks after the document is removed have
        // something to see cleared.
        DocWidget::updateLsbAction(LSB::On, QStringLiteral("running"));
        QCOMPARE(m_lsbButton->toolTip(), QStringLiteral("running"));

        workspace.widget->setDocument(nullptr);
        QVERIFY(!m_lsb->isEnabled());
        QVERIFY(workspace.widget->windowTitle().isEmpty());
        const QImage clear = resourceImage(":/images/flag_clear_24.png");
        // The icons are compared by their pixels, on both the action and its button.
        QCOMPARE(imageOf(m_lsb->icon()), clear);
        QCOMPARE(imageOf(m_lsbButton->icon()), clear);
        // QAction::toolTip() falls back to the action's text when no tooltip is set, so a cleared
        // one may read as either. The button has no such fallback.
        QVERIFY(m_lsb->toolTip().isEmpty() || m_lsb->toolTip() == m_lsb->text());
        QVERIFY(m_lsbButton->toolTip().isEmpty());
    }

    void onlyTheSfParameterRecomputesTheFlag_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("flag");
        QTest::newRow("sf") << "sf" << ":/images/flag_green_24.png";
        QTest::newRow("sf_info") << "sf_info" << ":/images/flag_clear_24.png";
        QTest::newRow("upper case") << "SF" << ":/images/flag_clear_24.png";
    }

    // The flag starts clear, and only the exact key "sf" may change it; "sf_info" and "SF" show
    // that neither a prefix nor another case is enough.
    void onlyTheSfParameterRecomputesTheFlag()
    {
        QFETCH(QString, key);
        QFETCH(QString, flag);
        auto document = masterProject();
        Workspace workspace(document.get());
        DataNode *node = DocumentBuilder::node(document.get(), "00AA000000000012");
        QCOMPARE(imageOf(m_lsb->icon()), resourceImage(":/images/flag_clear_24.png"));

        // The node runs as its own superframe master at the configured 4 Hz.
        document->getNodesModel()->onLoaderHandleByNode(node, key, QJsonObject{{"sfd", 250}, {"addr", "0012"}},
                                                        false);
        // The reply matches the project: its sfd is the configured 250, and its addr 0012 is the
        // node's own. If the key were accepted the flag would thus turn green, so a clear one
        // means that the reply was passed over.
        QCOMPARE(imageOf(m_lsb->icon()), resourceImage(flag));
        QCOMPARE(imageOf(m_lsbButton->icon()), resourceImage(flag));
    }

    void locationServiceActionOpensOneWindow()
    {
        auto document = masterProject();
        Workspace workspace(document.get());
        // The action is shared and checkable, so its state is set before the triggers that toggle
        // it.
        m_lsb->setChecked(false);
        m_lsb->trigger();
        // The second trigger toggles the action off, yet the window stays the only one and the
        // action has to end up checked.
        m_lsb->trigger();
        QCOMPARE(workspace.widget->findChildren<LsbDialog *>("LsbDialog").size(), 1);
        QVERIFY(m_lsb->isChecked());

        auto *dialog = workspace.widget->findChild<LsbDialog *>("LsbDialog");
        QVERIFY(dialog->isVisible());
        // Opened again, it stays a window beside the workspace.
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        dialog->close();
        // The window may be freed only by a later event, so the check runs the event loop until it
        // is gone or the time runs out.
        QTRY_VERIFY(!workspace.widget->findChild<LsbDialog *>("LsbDialog"));
        QVERIFY(!m_lsb->isChecked());

        // Binding another document closes the window.
        m_lsb->trigger();
        QVERIFY(workspace.widget->findChild<LsbDialog *>("LsbDialog"));
        workspace.widget->setDocument(nullptr);
        QTRY_VERIFY(!workspace.widget->findChild<LsbDialog *>("LsbDialog"));
        QVERIFY(!m_lsb->isChecked());
    }

    void winlocModeHidesTheTreeColumn()
    {
        Workspace workspace;
        workspace.widget->setMode(eWinlocMode);
        QVERIFY(workspace.splitter2()->isHidden());
        QCOMPARE(workspace.planView()->getMode(), eWinlocMode);
        // Asking for the default layout must not bring the tree column back while this mode lasts.
        workspace.widget->setDefaultLayout();
        QVERIFY(workspace.splitter2()->isHidden());
        // Leaving the mode is what shows the column again.
        workspace.widget->setMode(eNormalMode);
        QVERIFY(workspace.splitter2()->isVisible());
        QCOMPARE(workspace.widget->getMode(), eNormalMode);
    }

private:
    // Parent of the registered actions, which therefore live as long as the test object.
    QObject m_actions;
    QToolButton *m_lsbButton = nullptr;
    QAction *m_lsb = nullptr;
    QAction *m_addArea = nullptr;
};

MORVANDE_TEST_MAIN(TestDocWidget)
#include "tst_docwidget.moc"
