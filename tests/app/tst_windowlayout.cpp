/*
 * Checks how the main window arranges itself: default and restored docks, ribbon or menu bar,
 * forgotten geometries and the room left for the plan. TestWindowLayout runs in the normal test
 * process, while checks that depend on the screen's size are slots of ScreenChecks. For those a
 * test calls runScreenCheck() with a size and the check's name and arguments, a child process runs
 * the slot through runChecks(), and an empty text comes back when it passed. Windows store their
 * layout and style in QSettings when they are destroyed and read them at start(), so init() clears
 * the settings and several tests destroy one window before starting the next.
 */
#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "document/document.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicsview.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/homescreencloser.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/splitter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Title and text of the question about the toolbar style. The checks compare the title to be sure
// that the prompt they answered was this one.
const char kLowResolutionTitle[] = "Low display resolution";
const char kLowResolutionText[] = "We recommend the standard toolbar view for your display resolution. Would you "
                                  "like to switch to the standard toolbar view?";

// Counts docks by isVisible(), so the window has to be shown first. The names are sorted because
// findChildren() follows the object tree, whose order means nothing to the tests.
QStringList openDocks(const MainWindow &window)
{
    QStringList names;
    for (const QDockWidget *dock : window.findChildren<QDockWidget *>()) {
        if (dock->isVisible())
            names.append(dock->objectName());
    }
    names.sort();
    return names;
}

// Sorted so that the result can be compared with an expected list that was sorted the same way.
QStringList sortedKeys()
{
    QStringList keys = QSettings().allKeys();
    keys.sort();
    return keys;
}

// The layout a window leaves behind when it is destroyed with these docks open.
void storeLayoutWithOpenDocks(const QStringList &docks)
{
    // start() is not called, so no default arrangement is made and the named docks are the open
    // ones. The destructor at the end of the function writes the layout.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QString &name : docks)
        child<QDockWidget>(&window, qPrintable(name))->show();
}

// Reads the command's check mark and not the visibility of the bar, so the answer does not depend
// on the window being shown.
bool isRibbonStyle(const MainWindow &window)
{
    return child<QAction>(&window, "action_style_ribbon")->isChecked();
}

// What a person sees of the style: the ribbon or the menu bar, never both, and the chosen
// style's command cannot be chosen again.
void verifyStyleShown(const MainWindow &window, bool ribbon)
{
    // Needs a shown window, since isVisible() is false for every child of a hidden one.
    QCOMPARE(child<QToolBar>(&window, "toolbar_ribbon")->isVisible(), ribbon);
    QCOMPARE(child<QMenuBar>(&window, "menuBar")->isVisible(), !ribbon);
    const QAction *ribbonStyle = child<QAction>(&window, "action_style_ribbon");
    const QAction *standardStyle = child<QAction>(&window, "action_style_standard");
    QCOMPARE(ribbonStyle->isChecked(), ribbon);
    QCOMPARE(standardStyle->isChecked(), !ribbon);
    QCOMPARE(ribbonStyle->isEnabled(), !ribbon);
    QCOMPARE(standardStyle->isEnabled(), ribbon);
}

void verifyDefaultArrangement(MainWindow &window)
{
    // The docks take their places when the window lays itself out.
    QCoreApplication::sendPostedEvents();
    // Events posted by the layout were delivered just before; this handles what they caused, so
    // the positions read below are final.
    QCoreApplication::processEvents();
    QCOMPARE(openDocks(window), QStringList({"dock_anchors", "dock_nodes"}));
    auto *anchors = child<QDockWidget>(&window, "dock_anchors");
    auto *nodes = child<QDockWidget>(&window, "dock_nodes");
    QCOMPARE(window.dockWidgetArea(anchors), Qt::RightDockWidgetArea);
    QCOMPARE(window.dockWidgetArea(nodes), Qt::RightDockWidgetArea);
    QVERIFY(!anchors->isFloating() && !nodes->isFloating());
    // The anchors lie above the nodes without overlapping, and the equal x below shows that both
    // stand in one column.
    QVERIFY(anchors->geometry().bottom() < nodes->geometry().top());
    QCOMPARE(anchors->x(), nodes->x());
    // Equal shares of the height, give or take the rounding of the split.
    QVERIFY2(qAbs(anchors->height() - nodes->height()) <= 2,
             qPrintable(QStringLiteral("%1 / %2").arg(anchors->height()).arg(nodes->height())));
}

// Starts the window as main does, then shows it; false when it never appeared.
bool startShown(MainWindow &window)
{
    {
        // Closes the home screen that start() brings up. Its block ends before the window is
        // shown, so it has no hold on anything opened later.
        HomeScreenCloser home;
        window.start();
    }
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// The arguments of a check run on a virtual screen, after the check's name.
QString screenArgument(int index)
{
    // value() gives an empty string for an argument that was not passed, where at() would stop the
    // program.
    return screenCheckArguments().value(index);
}
}

// Checks that need a screen of a given size; each runs in a child process on its own
// virtual screen (TestWindowLayout::styleFollowsTheScreen and screenshots start them).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // The child process has settings to clear as well, since a stored style or layout would decide
    // the start that the check is about.
    void init()
    {
        QSettings().clear();
    }

    // The self-localisation mode entered with the node parameters dock open: the mode's
    // docks take the place of the others within the window, which stays inside the screen;
    // leaving the mode gives the window back its size. Argument: the pictures' folder.
    void winlocModeKeepsTheWindow()
    {
        const QDir pictures(screenArgument(0));
        ScriptedPrompts prompts;
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        std::unique_ptr<Document> document = DocumentBuilder::build(
            R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500}, {"name": "A2", "area": "Hall", "x": 4500}]})");
        CurrentDocumentReset reset;
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
        window->setCurrentDocument(document.get(), false);
        window->setDefaultDockGeometry();
        // Opened after the default arrangement, which closes this dock. The dock is the one the
        // mode has to hide and later bring back.
        child<QDockWidget>(window, "dock_params")->show();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Gives the frame and its docks time to reach their final size before the geometry is
        // taken as the one to return to.
        QTest::qWait(200);
        const QRect available = frame.screen()->availableGeometry();
        const QRect before = frame.geometry();
        // A starting point that has to hold: if the window were already larger than the screen,
        // the checks inside the mode would say nothing about the mode.
        QVERIFY2(available.contains(before), qPrintable(QStringLiteral("%1x%2").arg(before.width()).arg(before.height())));

        child<QAction>(window, "action_winloc_main")->trigger();
        QTest::qWait(200);
        QVERIFY(child<QAction>(window, "action_winloc_main")->isChecked());
        QVERIFY(child<QDockWidget>(window, "dock_clusters")->isVisible());
        QVERIFY(!child<QDockWidget>(window, "dock_params")->isVisible());
        const QRect inMode = frame.geometry();
        // Inside the mode only the size is compared with the screen, not the position. The exact
        // geometry matters again after leaving.
        QVERIFY2(inMode.height() <= available.height() && inMode.width() <= available.width(),
                 qPrintable(QStringLiteral("%1x%2").arg(inMode.width()).arg(inMode.height())));
        QVERIFY(frame.grab().save(pictures.filePath(QStringLiteral("winloc_mode.png"))));

        child<QAction>(window, "action_winloc_exit")->trigger();
        QTest::qWait(200);
        QVERIFY(!child<QAction>(window, "action_winloc_main")->isChecked());
        QVERIFY(child<QDockWidget>(window, "dock_params")->isVisible());
        // Position and size both have to match, so a window that grew for the mode's docks has to
        // shrink again.
        QCOMPARE(frame.geometry(), before);
    }

    // The window started as main starts it, a project shown on its plan, the window then given
    // the size (the first argument, "1000x650", or "screen" for the whole screen): the plan view
    // keeps the larger part of the window's width and its X,Y readout shows whole. The second
    // argument is the pictures' folder.
    void smallWindowShowsAUsablePlan()
    {
        // "1000x650" splits into two parts, 1000 and 650, while "screen" stays one part. The
        // number of parts then decides between a resize and the whole screen.
        const QStringList size = screenArgument(0).split(QLatin1Char('x'));
        const QDir pictures(screenArgument(1));
        ScriptedPrompts prompts;
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        // As main does: the window shown, then started (the home screen closed).
        frame.show();
        // The frame has to be on the screen before it is resized, as the size is meant for a
        // window already in use.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        if (size.size() == 2)
            frame.resize(size.at(0).toInt(), size.at(1).toInt());
        else
            frame.setGeometry(frame.screen()->availableGeometry());
        QTest::qWait(100);
        {
            HomeScreenCloser home;
            window->start();
        }
        QTest::qWait(300);
        // The project is opened in the window as it is.
        std::unique_ptr<Document> document = DocumentBuilder::build(
            R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500}, {"name": "A2", "area": "Hall", "x": 4500}]})");
        CurrentDocumentReset reset;
        window->setCurrentDocument(document.get(), false);
        // The area is chosen when the window already has the document, so the window has to follow
        // the change and show the plan.
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
        QTest::qWait(300);

        auto *view = child<GraphicsView>(window, "view_sublocation");
        QVERIFY(view->isVisible());
        // Worked out only for the message, which then gives the window's size together with the
        // size and place of the plan view.
        const QPoint viewAt = view->mapTo(&frame, QPoint(0, 0));
        const QString sizes = QStringLiteral("window %1x%2, plan view %3x%4 at %5,%6")
                                  .arg(frame.width()).arg(frame.height())
                                  .arg(view->width()).arg(view->height())
                                  .arg(viewAt.x()).arg(viewAt.y());
        // Saved before the size is checked, so a failing run leaves its picture as well.
        QVERIFY(frame.grab().save(pictures.filePath(QStringLiteral("small_window.png"))));
        // At least half of the window in both directions: a window of 1000 x 650 needs a plan view
        // of 500 x 325 or more.
        QVERIFY2(view->width() >= frame.width() / 2 && view->height() >= frame.height() / 2, qPrintable(sizes));

        // The readout shows a long position whole, inside the view.
        view->putoutCursorPosition(QPointF(-123456.789, 98765.432));
        auto *readout = child<QFrame>(view, "frameCursorPosition");
        auto *value = child<QLabel>(view, "labelCursorPosition");
        // The readout's layout takes the longer text at its next pass.
        QTRY_VERIFY2_WITH_TIMEOUT(value->width() >= value->sizeHint().width(),
                                  qPrintable(QStringLiteral("%1: the readout is %2 wide for %3")
                                                 .arg(sizes).arg(value->width()).arg(value->sizeHint().width())),
                                  10000);
        // The readout's rectangle is moved into the view's coordinates first, because its own
        // position is relative to its parent.
        QVERIFY2(view->rect().contains(QRect(readout->mapTo(view, QPoint(0, 0)), readout->size())),
                 qPrintable(sizes));
    }

    // Argument: "ribbon" or "standard", the style expected without a stored one.
    void firstStart()
    {
        const bool ribbon = screenArgument(0) == QLatin1String("ribbon");
        ScriptedPrompts prompts;
        MainWindow window;
        QVERIFY(startShown(window));
        // On a first start the style follows the screen alone: the standard style on a small one
        // and the ribbon otherwise, and no question is asked about it.
        QCOMPARE(window.isLowResulitionScreen(), !ribbon);
        verifyStyleShown(window, ribbon);
        QVERIFY(prompts.calls().isEmpty());
    }

    // Argument: "asks" when choosing the ribbon asks first, "silent" when it does not.
    void choosingTheRibbon()
    {
        const bool asks = screenArgument(0) == QLatin1String("asks");
        // With the standard style stored, the start asks nothing, so each prompt counted later
        // comes from the command.
        QSettings().setValue(QStringLiteral("MainWindow/style"), false);
        ScriptedPrompts prompts;
        MainWindow window;
        QVERIFY(startShown(window));
        verifyStyleShown(window, false);
        QVERIFY(prompts.calls().isEmpty());

        QAction *ribbonStyle = child<QAction>(&window, "action_style_ribbon");
        // Yes takes the standard style the question recommends.
        if (asks)
            prompts.answerMessage(QMessageBox::Yes);
        ribbonStyle->trigger();
        // On a screen that is large enough the ribbon is taken at once, and the part about the
        // question does not apply.
        if (!asks) {
            QVERIFY(prompts.calls().isEmpty());
            verifyStyleShown(window, true);
            return;
        }
        // The answer Yes follows the recommendation, so the window ends up in the style it already
        // had although the ribbon was chosen.
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call &question = prompts.calls().first();
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.title, QString::fromUtf8(kLowResolutionTitle));
        QCOMPARE(question.text, QString::fromUtf8(kLowResolutionText));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::NoButton);
        verifyStyleShown(window, false);

        // No refuses the recommendation and keeps the ribbon. The list of calls keeps growing, so
        // the second question makes it 2.
        prompts.answerMessage(QMessageBox::No);
        ribbonStyle->trigger();
        QCOMPARE(prompts.calls().size(), 2);
        verifyStyleShown(window, true);
    }

    // The standard style on a small screen, where a person then chooses the ribbon under
    // "View", "Style" and answers No to "Low display resolution", keeping the ribbon: the
    // framed window stays inside the screen with its status bar, without its contents
    // scrolling as a whole, and a person can still make it the size of the screen. Argument:
    // the pictures' folder.
    void ribbonChosenOnASmallScreen()
    {
        const QDir pictures(screenArgument(0));
        // Starts in the standard style, so the change to the ribbon happens in a window that is
        // already open and already has its size.
        QSettings().setValue(QStringLiteral("MainWindow/style"), false);
        ScriptedPrompts prompts;
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        {
            // start() runs on a visible frame here, unlike startShown(), which shows the window
            // only afterwards.
            HomeScreenCloser home;
            window->start();
        }
        QTest::qWait(300);
        // A project shown on its plan, as a person has it open.
        std::unique_ptr<Document> document = DocumentBuilder::build(
            R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500}, {"name": "A2", "area": "Hall", "x": 4500}]})");
        CurrentDocumentReset reset;
        window->setCurrentDocument(document.get(), false);
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
        QTest::qWait(300);
        verifyStyleShown(*window, false);
        const QRect available = frame.screen()->availableGeometry();
        // Puts the checked rectangle, the screen and the window into one line, so a failure on a
        // virtual screen can be understood without seeing it.
        const auto describe = [&frame, &available](const QString &what, const QRect &rect) {
            return QStringLiteral("%1 %2,%3 %4x%5 on %6x%7 (window %8x%9)")
                .arg(what)
                .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                .arg(available.width()).arg(available.height())
                .arg(frame.width()).arg(frame.height());
        };
        // Compares the geometry including the frame, since a title bar outside the screen would be
        // out of reach. It keeps trying for up to ten seconds because moves and resizes of a
        // framed window take effect later than the call.
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(framedGeometry(&frame)),
                                  qPrintable(describe(QStringLiteral("standard"), framedGeometry(&frame))), 10000);

        // Has to be registered before the trigger; No is the answer that keeps the ribbon on a
        // small screen.
        prompts.answerMessage(QMessageBox::No);
        child<QAction>(window, "action_style_ribbon")->trigger();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QString::fromUtf8(kLowResolutionTitle));
        verifyStyleShown(*window, true);
        // Gives a late growth of the window time to happen; the check below could otherwise pass
        // on the size from before the ribbon was laid out.
        QTest::qWait(500);
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(framedGeometry(&frame)),
                                  qPrintable(describe(QStringLiteral("ribbon"), framedGeometry(&frame))), 10000);
        QStatusBar *status = window->statusBar();
        QVERIFY(status->isVisible());
        // In screen coordinates, to be comparable with the available geometry. The status bar is
        // the lowest part of the window and so the first to go when the contents are too tall.
        const QRect statusShown(status->mapToGlobal(QPoint(0, 0)), status->size());
        QVERIFY2(available.contains(statusShown), qPrintable(describe(QStringLiteral("status bar"), statusShown)));
        // The window must fit by itself. A scroll area of this name around the contents would also
        // fit them in, but then they would scroll as a whole.
        QVERIFY(!frame.findChild<QScrollArea *>(QStringLiteral("scrolled_window")));
        QVERIFY(frame.grab().save(pictures.filePath(QStringLiteral("ribbon_on_a_small_screen.png"))));

        // Its least size leaves room for the screen's own size.
        frame.setGeometry(available);
        QTest::qWait(300);
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(framedGeometry(&frame)),
                                  qPrintable(describe(QStringLiteral("screen-sized"), framedGeometry(&frame))), 10000);
    }

    // A stored ribbon on a small screen leads to the question during start(). Yes changes to the
    // standard style, and the end of the inner block destroys the window and so stores that
    // choice.
    void storedRibbonAsksAtStart()
    {
        QSettings().setValue(QStringLiteral("MainWindow/style"), true);
        {
            // Declared before the window and given its answer before start(), because the question
            // comes up within start().
            ScriptedPrompts prompts;
            prompts.answerMessage(QMessageBox::Yes);
            MainWindow window;
            QVERIFY(startShown(window));
            QCOMPARE(prompts.calls().size(), 1);
            QCOMPARE(prompts.calls().first().title, QString::fromUtf8(kLowResolutionTitle));
            verifyStyleShown(window, false);
        }
        // Read only after the window is gone, since the style is written at its destruction. The
        // stored true must have become false.
        QCOMPARE(QSettings().value(QStringLiteral("MainWindow/style")), QVariant(false));
    }

    // Arguments: the folder for the pictures. The ribbon on a large screen with a project
    // open: the Setup and Network pages whole, group frames drawn, a checked button lit.
    void ribbonPictures()
    {
        const QDir folder(screenArgument(0));
        ScriptedPrompts prompts;
        // Declared before the window, so it is destroyed after it and the window has a living
        // document to the end.
        std::unique_ptr<Document> project = DocumentBuilder::build();
        MainWindow window;
        CurrentDocumentReset reset;
        QVERIFY(startShown(window));
        verifyStyleShown(window, true);
        auto *tabs = child<QTabWidget>(&window, "toolbar_tab");
        // Warm means clearly more red than blue, with a good deal of green. A colour of
        // 255,200,120 counts, as red leads blue by 135 and green is above 120; an even grey does
        // not, since its red and blue are equal.
        auto warm = [](const QColor &c) { return c.red() - c.blue() > 40 && c.green() > 120; };
        const QWidget *locked = child<QToolButton>(&window, "button_network_lock_schedule_edges");

        // Without a project "Lock connectors" is checked but disabled: it reads as disabled,
        // without the warm gradient of a checked command.
        tabs->setCurrentWidget(child<QWidget>(&window, "tab_network"));
        QCoreApplication::processEvents();
        QVERIFY(!locked->isEnabled());
        QVERIFY(qobject_cast<const QToolButton *>(locked)->isChecked());
        // Two pixels are cut off each side so that the button's border does not count. The share
        // has to stay under 5 percent here, while the same button must exceed 50 percent once it
        // is enabled.
        QVERIFY(pixelShare(window.grab().toImage(), rectIn(locked, &window).adjusted(2, 2, -2, -2), warm) < 0.05);

        window.setCurrentDocument(project.get(), false);

        // The order matters: the network page comes last and so is still the current one when the
        // picture after the loop is taken.
        for (const char *pageName : {"tab_setup", "tab_network"}) {
            QWidget *page = child<QWidget>(&window, pageName);
            tabs->setCurrentWidget(page);
            QCoreApplication::processEvents();
            // The whole window is grabbed, so rectangles in the window's coordinates can be used
            // directly as places in the picture.
            const QImage shot = window.grab().toImage();
            QVERIFY(shot.save(folder.filePath(QLatin1String(pageName) + QStringLiteral(".png"))));

            const QList<QFrame *> groups = page->findChildren<QFrame *>(QRegularExpression(QStringLiteral("^frame_")));
            // With no frame found the loop below would check nothing and pass.
            QVERIFY(!groups.isEmpty());
            for (const QFrame *group : groups) {
                // The whole page fits: every group lies inside the window, its border drawn.
                const QRect rect = rectIn(group, &window);
                QVERIFY2(group->isVisible() && window.rect().contains(rect), qPrintable(group->objectName()));
                // Takes one pixel from the left edge at half height, where only the border line
                // should be.
                const QColor border(shot.pixel(rect.left(), rect.center().y()));
                // Red may be 105 to 151 and blue 137 to 183, a margin of 23 around 0x80 and 0xa0.
                // Green is not compared, and the failure text gives the colour found.
                QVERIFY2(qAbs(border.red() - 0x80) < 24 && qAbs(border.blue() - 0xa0) < 24,
                         qPrintable(group->objectName() + QLatin1Char(' ') + border.name()));
            }
        }

        // Network page: "Lock connectors" starts checked and shows the warm gradient,
        // "New schedule" next to it does not; the plus icon is drawn in green.
        const QImage shot = window.grab().toImage();
        const QWidget *plain = child<QToolButton>(&window, "button_network_append_schedule");
        // The two buttons are measured in the same picture, so the gradient has to come from the
        // checked state and not from the style of the whole page.
        QVERIFY(pixelShare(shot, rectIn(locked, &window).adjusted(2, 2, -2, -2), warm) > 0.5);
        QVERIFY(pixelShare(shot, rectIn(plain, &window).adjusted(2, 2, -2, -2), warm) < 0.05);
        // Green must lead red by more than 50 and blue by more than 40, so 40,160,60 counts and a
        // grey or yellow does not. An icon covers little of its button, hence the low limit of 2
        // percent.
        auto green = [](const QColor &c) { return c.green() > c.red() + 50 && c.green() > c.blue() + 40; };
        QVERIFY(pixelShare(shot, rectIn(plain, &window), green) > 0.02);
    }

    // Arguments: the folder for the picture. The standard style on a smaller screen: the
    // menu bar at the top with its titles, no ribbon.
    void standardPicture()
    {
        const QDir folder(screenArgument(0));
        ScriptedPrompts prompts;
        MainWindow window;
        QVERIFY(startShown(window));
        // Makes sure the screen really led to the standard style before anything is measured in
        // the picture.
        verifyStyleShown(window, false);
        const QImage shot = window.grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("standard.png"))));

        const auto *menuBar = child<QMenuBar>(&window, "menuBar");
        const QRect bar = rectIn(menuBar, &window);
        QCOMPARE(bar.top(), 0);
        // A menu bar squeezed to a few pixels would still count as visible, so its height is
        // checked as well.
        QVERIFY(bar.height() > 10);
        // Lightness runs from 0 to 255; below 100 stands for the letters of a title against the
        // lighter bar.
        auto dark = [](const QColor &c) { return c.lightness() < 100; };
        // actionGeometry() is relative to the menu bar, so the rectangle is moved by the bar's own
        // position before it is looked up in the picture.
        const QRect fileTitle = menuBar->actionGeometry(child<QMenu>(&window, "menu_File")->menuAction());
        QVERIFY(pixelShare(shot, fileTitle.translated(bar.topLeft()), dark) > 0.02);
        QVERIFY(!child<QToolButton>(&window, "button_setup_append_location")->isVisible());
    }
};

// Tests that do not depend on the screen run directly in this class. The others hold only the
// table of screens and the call that starts the matching slot of ScreenChecks.
class TestWindowLayout : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QSettings().clear();
    }

    void defaultArrangement()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Every dock open, one floating and a splitter pane closed: the default layout has to undo
        // all three.
        for (QDockWidget *dock : window.findChildren<QDockWidget *>())
            dock->show();
        child<QDockWidget>(&window, "dock_tracks")->setFloating(true);
        auto *splitter = child<Splitter>(&window, "splitter_1");
        // The first pane gets no width at all, which is what the splitter looks like after a user
        // has pushed it shut.
        splitter->setSizes({0, 500});

        window.setDefaultDockGeometry();
        // The splitter may take its sizes only after the window has laid itself out, so the check
        // is repeated until no pane is 0.
        QTRY_VERIFY(!splitter->sizes().contains(0));
        // The self-localisation docks keep their own state.
        QCOMPARE(openDocks(window), QStringList({"dock_anchors", "dock_clusters", "dock_nodes", "dock_ranges"}));
        // Closes dock_clusters and dock_ranges, which the default layout left open, so that only
        // the two default docks remain for the check below.
        window.updateWinloc(false);
        verifyDefaultArrangement(window);

        auto *anchors = child<QDockWidget>(&window, "dock_anchors");
        auto *nodes = child<QDockWidget>(&window, "dock_nodes");
        // These docks are closed at this point, yet they already belong to the tab group of the
        // anchors. That decides where each one appears when it is opened.
        for (const char *name : {"dock_tracks", "dock_zones", "dock_serial", "dock_websocket", "dock_api"})
            QVERIFY2(window.tabifiedDockWidgets(anchors).contains(child<QDockWidget>(&window, name)), name);
        for (const char *name : {"dock_schedules", "dock_log"})
            QVERIFY2(window.tabifiedDockWidgets(nodes).contains(child<QDockWidget>(&window, name)), name);

        auto *tracks = child<QDockWidget>(&window, "dock_tracks");
        tracks->show();
        // This dock was floating before the default layout, so opening it shows whether its old
        // state was really dropped.
        QVERIFY(!tracks->isFloating());
        QCOMPARE(window.dockWidgetArea(tracks), Qt::RightDockWidgetArea);
        // The zones open as the tab next to the trackables.
        child<QDockWidget>(&window, "dock_zones")->show();
        QCoreApplication::processEvents();
        QStringList tabs;
        // QMainWindow creates the tab bars of its docks itself and gives no access to them, so the
        // right one is recognised by the text of a tab.
        for (const QTabBar *bar : window.findChildren<QTabBar *>()) {
            QStringList texts;
            for (int index = 0; index < bar->count(); ++index)
                texts << bar->tabText(index);
            if (texts.contains(QStringLiteral("Trackables")))
                tabs = texts;
        }
        // Takes the trackables tab and the one after it. If no bar had such a tab, the list is
        // empty and the comparison fails.
        QCOMPARE(tabs.mid(tabs.indexOf(QStringLiteral("Trackables")), 2), QStringList({"Trackables", "Zones"}));
        // The parameters open docked below the plan.
        auto *params = child<QDockWidget>(&window, "dock_params");
        params->show();
        QVERIFY(!params->isFloating());
        QCOMPARE(window.dockWidgetArea(params), Qt::BottomDockWidgetArea);
        QVERIFY(params->isVisible());
    }

    // Six step lists, each run with the plan fitted and with it zoomed and panned, which makes
    // twelve rows.
    void resizeAndItsInverseKeepTheLayout_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("panned");
        // Each row: the window's width changed by these steps in turn, which add up to nothing.
        for (const bool panned : {false, true}) {
            const char *plan = panned ? "plan zoomed and panned" : "plan fitted";
            QTest::addRow("1 px wider and back, %s", plan) << QList<int>{1, -1} << panned;
            QTest::addRow("1 px narrower and back, %s", plan) << QList<int>{-1, 1} << panned;
            QTest::addRow("120 px narrower and back, %s", plan) << QList<int>{-120, 120} << panned;
            QTest::addRow("120 px wider and back, %s", plan) << QList<int>{120, -120} << panned;
            // Goes past the starting width on both sides: from 1200 to 1202, down to 1198 and back
            // to 1200. An error of rounding in either direction would add up here.
            QTest::addRow("a pixel at a time, %s", plan) << QList<int>{1, 1, -1, -1, -1, -1, 1, 1} << panned;
            // Leaves in three steps of 7, 50 and 3 and returns in one of 60, so the way back does
            // not pass the same widths.
            QTest::addRow("narrower by steps, wider at once, %s", plan) << QList<int>{-7, -50, -3, 60} << panned;
        }
    }

    // A project's plan in the window with the docks at their default places: the window made
    // wider or narrower and given its width back leaves every dock and the plan where they
    // were, to the pixel.
    void resizeAndItsInverseKeepTheLayout()
    {
        QFETCH(QList<int>, widths);
        QFETCH(bool, panned);
        ScriptedPrompts prompts;
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Leaves the steps room in both directions, since the largest of them is 120 pixels.
        frame.resize(1200, 700);
        {
            HomeScreenCloser home;
            window->start();
        }
        std::unique_ptr<Document> document = DocumentBuilder::build(
            R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500}, {"name": "A2", "area": "Hall", "x": 4500}]})");
        CurrentDocumentReset reset;
        window->setCurrentDocument(document.get(), false);
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
        window->setDefaultDockGeometry();
        QTest::qWait(200);
        auto *view = child<GraphicsView>(window, "view_sublocation");
        QVERIFY(view->isVisible());
        if (panned) {
            view->scaleView(view->transform().m11() * 3.3);
            // Uneven offsets bring the plan away from its fitted position, so a resize that fitted
            // or centred it again would be noticed.
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 37);
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 11);
        }
        QTest::qWait(50);

        // Describes everything that has to stay in place as lines of text, with all positions
        // relative to the window. The comparison at the end then shows which dock or point has
        // moved.
        const auto layout = [&] {
            QStringList parts;
            for (const QDockWidget *dock : window->findChildren<QDockWidget *>()) {
                if (dock->isVisible()) {
                    const QRect at(dock->mapTo(window, QPoint(0, 0)), dock->size());
                    parts << QStringLiteral("%1 %2,%3 %4x%5").arg(dock->objectName()).arg(at.x()).arg(at.y())
                                 .arg(at.width()).arg(at.height());
                }
            }
            // Only the docks are sorted, whose order is not certain. The lines about the plan
            // follow afterwards and so keep their place at the end.
            parts.sort();
            const QRect viewAt(view->mapTo(window, QPoint(0, 0)), view->size());
            parts << QStringLiteral("plan view %1,%2 %3x%4").arg(viewAt.x()).arg(viewAt.y()).arg(viewAt.width())
                         .arg(viewAt.height());
            // Where the plan's origin and a point a metre away show in the window.
            for (const QPointF &point : {QPointF(0, 0), QPointF(1000, 1000)}) {
                // Maps the point from the plan to the viewport and adds the viewport's place in
                // the window. This catches a plan that shifts inside a view that itself stays put.
                const QPointF shown = view->viewportTransform().map(point) + view->viewport()->mapTo(window, QPoint(0, 0));
                parts << QStringLiteral("plan point %1,%2 at %3,%4").arg(point.x()).arg(point.y()).arg(shown.x())
                             .arg(shown.y());
            }
            return parts;
        };
        // The window's own layout settles first (the splitters take their default sizes).
        QStringList before = layout();
        // Wants three readings in a row equal to the one before, 100 ms apart, and any change sets
        // the count back to 0. With readings A, B, B, B, B it ends at the fifth and keeps B.
        for (int still = 0; still < 3;) {
            QTest::qWait(100);
            const QStringList now = layout();
            still = now == before ? still + 1 : 0;
            before = now;
        }
        for (const int step : widths) {
            // Each step is taken from the current width and laid out before the next one follows.
            // Without the pause several resizes could be merged, and the widths between would go
            // untested.
            frame.resize(frame.width() + step, frame.height());
            // The docks take their widths when the window lays itself out.
            QTest::qWait(20);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // Compared with the last settled reading and to the pixel, since the steps add up to the
        // starting width.
        QCOMPARE(layout(), before);
    }

    // The same keys should go in both cases, on the command for the default layout and when the
    // window is told of a screen.
    void savedGeometriesAreForgotten_data()
    {
        QTest::addColumn<bool>("defaultLayout");
        QTest::newRow("default layout") << true;
        QTest::newRow("screens changed") << false;
    }

    void savedGeometriesAreForgotten()
    {
        QFETCH(bool, defaultLayout);
        // Created before the keys are written, so it cannot read them, and destroyed after the
        // comparison, so what it stores at its end does not appear among them.
        MainWindow window;
        QSettings settings;
        // What goes is a key inside a group whose last part is exactly "geometry", however deep
        // the group is.
        const QStringList forgotten = {"MainWindow/geometry", "MainFrame/geometry", "OptionsDialogClass/geometry",
                                       "floor_plans/area-hall/geometry"};
        // Near misses that have to stay: "geometry" without a group, a capital letter, a longer
        // name, and "geometry" as a group instead of the last part. The window's state and style
        // stay too.
        const QStringList kept = {"MainWindow/state", "MainWindow/style", "geometry", "Dialog/Geometry",
                                  "Dialog/geometry2", "Dialog/geometry/size", "language"};
        for (const QString &key : forgotten + kept)
            settings.setValue(key, QByteArray("saved"));
        // Writes the keys out before the window, which works with its own QSettings object, looks
        // for them.
        settings.sync();

        if (defaultLayout)
            window.setDefaultDockGeometry();
        else
            window.onHandleScreen(QGuiApplication::primaryScreen());
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(sortedKeys(), expected);
    }

    // init() has emptied the settings, so start() finds no layout and has to make the default one.
    void startWithoutAStoredLayoutArrangesTheDocks()
    {
        MainWindow window;
        QVERIFY(startShown(window));
        verifyDefaultArrangement(window);
    }

    void startRestoresTheStoredLayoutWithoutTheWinDocks()
    {
        // The destructor of the helper's window has stored the layout by the time this returns.
        storeLayoutWithOpenDocks({"dock_clusters", "dock_ranges", "dock_log", "dock_api"});
        // Makes sure a layout was really stored, as a start without one would arrange the default
        // docks and test something else.
        QVERIFY(!QSettings().value(QStringLiteral("MainWindow/state")).toByteArray().isEmpty());

        MainWindow window;
        QVERIFY(startShown(window));
        // The two docks of the self-localisation mode were stored as open but stay closed, because
        // a start is outside that mode. The default docks stay closed too, since the stored layout
        // did not have them open.
        QCOMPARE(openDocks(window), QStringList({"dock_api", "dock_log"}));
        QVERIFY(!child<QAction>(&window, "action_dock_clusters")->isChecked());
        QVERIFY(child<QAction>(&window, "action_dock_log")->isChecked());
    }

    // The last column says what start() makes of the stored values. If either is missing or empty
    // it arranges the default docks; if both hold something it tries to restore them, and
    // unreadable values then leave no dock open.
    void brokenStoredLayout_data()
    {
        QTest::addColumn<QVariant>("geometry");
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<bool>("arranged");
        // An invalid QVariant stands for a key that is not written at all, which differs from the
        // row with an empty byte array.
        const QVariant absent;
        const QVariant garbage(QByteArray("\x01\x02not a layout\xff", 15));
        QTest::newRow("garbage state alone") << absent << garbage << true;
        QTest::newRow("garbage geometry alone") << garbage << absent << true;
        QTest::newRow("empty state") << garbage << QVariant(QByteArray()) << true;
        QTest::newRow("both garbage") << garbage << garbage << false;
        QTest::newRow("text for both") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("y")) << false;
    }

    void brokenStoredLayout()
    {
        QFETCH(QVariant, geometry);
        QFETCH(QVariant, state);
        QFETCH(bool, arranged);
        QSettings settings;
        // Only valid values are stored, so a row can leave one of the two keys out.
        if (geometry.isValid())
            settings.setValue(QStringLiteral("MainWindow/geometry"), geometry);
        if (state.isValid())
            settings.setValue(QStringLiteral("MainWindow/state"), state);

        MainWindow window;
        QVERIFY(startShown(window));
        if (arranged)
            verifyDefaultArrangement(window);
        else
            QCOMPARE(openDocks(window), QStringList());

        // Whatever the broken values led to, the command for the default layout has to bring the
        // window back to order.
        window.setDefaultDockGeometry();
        verifyDefaultArrangement(window);
    }

    void styleSwitchShowsOneBar()
    {
        // Off every screen of the test platform, the window's screen does not count as small.
        ScriptedPrompts prompts;
        MainWindow window;
        QVERIFY(startShown(window));
        // The rest relies on this: on a small screen choosing the ribbon would bring up a
        // question.
        QVERIFY(!window.isLowResulitionScreen());
        verifyStyleShown(window, true);

        child<QAction>(&window, "action_style_standard")->trigger();
        verifyStyleShown(window, false);
        // The ribbon's own style buttons follow their commands.
        QVERIFY(child<QToolButton>(&window, "button_style_standard")->isChecked());
        // The style in use cannot be chosen again, so its button is checked and disabled like its
        // command.
        QVERIFY(!child<QToolButton>(&window, "button_style_standard")->isEnabled());

        child<QAction>(&window, "action_style_ribbon")->trigger();
        verifyStyleShown(window, true);
        // Neither the start nor the two changes of style may have asked anything.
        QVERIFY(prompts.calls().isEmpty());
    }

    void styleIsStoredAtExitAndReadAtStart()
    {
        {
            MainWindow window;
            QVERIFY(startShown(window));
            QVERIFY(isRibbonStyle(window));
            child<QAction>(&window, "action_style_standard")->trigger();
            // The change of style is not written at once; only the window's destructor at the end
            // of this block stores it.
            QVERIFY(!QSettings().contains(QStringLiteral("MainWindow/style")));
        }
        QCOMPARE(QSettings().value(QStringLiteral("MainWindow/style")), QVariant(false));
        // A second window in the same process reads what the first one left, just as the next
        // start of the program would.
        MainWindow window;
        QVERIFY(startShown(window));
        QVERIFY(!isRibbonStyle(window));
    }

    // The rows sit on the limits: 1700 x 700 does not count as small, while 1699 in width or 699
    // in height is enough to do so. The text holds the slot of ScreenChecks to run, followed by
    // its arguments, so "firstStart ribbon" runs firstStart() with "ribbon" as argument 0.
    void styleFollowsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("check");
        QTest::newRow("1920x1080 first start") << QSize(1920, 1080) << "firstStart ribbon";
        QTest::newRow("1680x1050 first start") << QSize(1680, 1050) << "firstStart standard";
        QTest::newRow("1700x700 first start") << QSize(1700, 700) << "firstStart ribbon";
        QTest::newRow("1699x900 choosing the ribbon") << QSize(1699, 900) << "choosingTheRibbon asks";
        QTest::newRow("1920x699 choosing the ribbon") << QSize(1920, 699) << "choosingTheRibbon asks";
        QTest::newRow("1700x700 choosing the ribbon") << QSize(1700, 700) << "choosingTheRibbon silent";
        QTest::newRow("1600x900 stored ribbon") << QSize(1600, 900) << "storedRibbonAsksAtStart";
    }

    void styleFollowsTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QString, check);
        bool skipped = false;
        // The text returned serves two purposes: with skipped set it is the reason why the check
        // could not run, otherwise it describes the failure and is empty on success.
        const QString failure = runScreenCheck(size, check, QString(), &skipped);
        // Asked before the text is checked, as a skipped check also returns a text and would
        // otherwise be reported as failed.
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The screen is given in device pixels. With a ratio above 1 the window has fewer logical
    // pixels to use, so a large screen becomes a small one.
    void ribbonChosenOnASmallScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QByteArray>("scale"); // the device pixel ratio (QT_SCALE_FACTOR)
        QTest::newRow("1024x600") << QSize(1024, 600) << QByteArray("1");
        QTest::newRow("800x600") << QSize(800, 600) << QByteArray("1");
        QTest::newRow("1366x768") << QSize(1366, 768) << QByteArray("1");
        // 819 x 480, 910 x 512 and 960 x 540 logical pixels.
        QTest::newRow("1024x600 at 1.25") << QSize(1024, 600) << QByteArray("1.25");
        QTest::newRow("1366x768 at 1.5") << QSize(1366, 768) << QByteArray("1.5");
        QTest::newRow("1920x1080 at 2") << QSize(1920, 1080) << QByteArray("2");
    }

    void ribbonChosenOnASmallScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, scale);
        // The check's own program inherits the ratio.
        const QByteArray before = qgetenv("QT_SCALE_FACTOR");
        // The variable is set in this process because the child copies its environment at the
        // start. Setting it later would not reach the child.
        qputenv("QT_SCALE_FACTOR", scale);
        bool skipped = false;
        const QString failure =
            runScreenCheck(screen, QStringLiteral("ribbonChosenOnASmallScreen"), shotsFolder(), &skipped, true);
        // A null value means the variable was not set before, which is not the same as set to
        // nothing, so it is removed again. This has to happen before the skip and the check below,
        // as both can leave the function.
        if (before.isNull())
            qunsetenv("QT_SCALE_FACTOR");
        else
            qputenv("QT_SCALE_FACTOR", before);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The window column becomes the first argument of the check, either a size or the word
    // "screen" for a window that fills the screen.
    void smallWindowShowsAUsablePlan_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("window");
        QTest::newRow("1000x650 window on 1366x768") << QSize(1366, 768) << "1000x650";
        QTest::newRow("whole 1024x600 screen") << QSize(1024, 600) << "screen";
        QTest::newRow("whole 1366x768 screen") << QSize(1366, 768) << "screen";
        QTest::newRow("whole 1920x1080 screen") << QSize(1920, 1080) << "screen";
    }

    void smallWindowShowsAUsablePlan()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, window);
        bool skipped = false;
        // The window's size is joined to the name and the folder is passed separately, so the
        // check finds the size as argument 0 and the folder as argument 1.
        const QString failure = runScreenCheck(screen, QStringLiteral("smallWindowShowsAUsablePlan ") + window,
                                               shotsFolder(), &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void winlocModeOnASmallScreen()
    {
        bool skipped = false;
        const QString folder = shotsFolder();
        // No argument follows the name here, so the check reads the folder as argument 0.
        const QString failure = runScreenCheck(QSize(1366, 768), QStringLiteral("winlocModeKeepsTheWindow"), folder,
                                               &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Loads the picture again, which fails for a missing or damaged file. The name has to
        // match the one that winlocModeKeepsTheWindow() saves under.
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("winloc_mode.png"))).isNull());
    }

    // Lists the files each check has to leave behind. The names for the ribbon come from the
    // object names of the two pages, to which ribbonPictures() adds ".png".
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("ribbon at 1920x1080") << QSize(1920, 1080) << "ribbonPictures"
                                             << QStringList{"tab_setup.png", "tab_network.png"};
        QTest::newRow("standard at 1680x1050") << QSize(1680, 1050) << "standardPicture"
                                               << QStringList{"standard.png"};
    }

    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(QString, check);
        QFETCH(QStringList, pictures);
        // One folder for both sides: the child saves into it and the loop below reads from it.
        const QString folder = shotsFolder();
        bool skipped = false;
        const QString failure = runScreenCheck(size, check, folder, &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The check passing is not enough; each listed picture also has to be there and readable.
        for (const QString &picture : pictures)
            QVERIFY2(!QImage(QDir(folder).filePath(picture)).isNull(), qPrintable(picture));
    }
};

namespace {
// Child process: runs one check of ScreenChecks.
int runChecks(const QString &arguments)
{
    // Entered only in the child process, where the arguments name the slot to run. The result
    // becomes the outcome that the waiting test sees.
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
}

// Gives the program two roles: started normally it runs TestWindowLayout, and started by
// runScreenCheck() it hands over to runChecks().
MORVANDE_TEST_MAIN_WITH_CHILD(TestWindowLayout, runChecks)
#include "tst_windowlayout.moc"
