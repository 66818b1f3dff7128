#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "project/homedialog.h"
#include "project/transferdialog.h"
#include "support/dialogdriver.h"
#include "support/homescreencloser.h"
#include "support/screenchecks.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "support/xvfbscreen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {
// The only screen there is while it exists, whatever the test platform offers.
class VirtualScreen
{
public:
    explicit VirtualScreen(const QRect &available) { WindowGeometry::setScreenAreaForTests(available); }
    ~VirtualScreen() { WindowGeometry::setScreenAreaForTests(QRect()); }
};

QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The frame as main shows it: shown, then the main window started. A window manager on a busy
// machine may take longer than the default to show it.
bool startShown(MainFrame &frame)
{
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame, 30000))
        return false;
    {
        HomeScreenCloser home;
        frame.getMainWindow()->start();
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

// Every place a window takes once the window manager has framed it, as the window learns it.
class FramedPlaces : public QObject
{
public:
    explicit FramedPlaces(QWidget *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    QStringList places() const { return m_places; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
            const QString place = describe(m_window->geometry());
            if (m_window->frameGeometry() != m_window->geometry() && m_places.value(m_places.size() - 1) != place)
                m_places.append(place);
        }
        return false;
    }

private:
    QWidget *m_window;
    QStringList m_places;
};

// The saved geometry as saved on a screen of that width: QWidget::saveGeometry records
// the screen's width after the geometries, the screen's number and two state flags.
QByteArray savedOnScreenOfWidth(QByteArray saved, int width)
{
    QDataStream stream(&saved, QIODevice::ReadWrite);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame, normal;
    qint32 screen = 0;
    quint8 maximised = 0, fullScreen = 0;
    stream >> magic >> major >> minor >> frame >> normal >> screen >> maximised >> fullScreen;
    if (major < 2)
        return saved;
    stream << qint32(width);
    return saved;
}

// What a window framed by a window manager and maximised on a 1920 x 1080 screen keeps: the
// size behind the maximised one filled that screen, its title bar included.
QByteArray maximisedOnAWideScreen()
{
    QByteArray saved;
    QDataStream stream(&saved, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    const quint32 magic = 0x1D9D0CB;
    stream << magic << quint16(3) << quint16(0) << QRect(0, 0, 1920, 1080) << QRect(1, 20, 1918, 1055)
           << qint32(0) << quint8(1) << quint8(0) << qint32(1920) << QRect(0, 19, 1920, 1061);
    return saved;
}

// The size the main window's form gives it, with the frame's border.
QSize formSizeInFrame(const MainFrame &frame)
{
    MainWindow form;
    const int border = 2 * frame.frameWidth();
    return form.size() + QSize(border, border);
}
}

// Run in a child process on a virtual screen where a window manager frames the windows.
class FramedChecks : public QObject
{
    Q_OBJECT
    // How long a framed window is watched for moves it should not make.
    static constexpr int kStillMs = 1500;

    // Records the first start's geometry in the file, or compares with the one recorded.
    // alsoOnTheWay: a restart's places on its way are checked too; a start placed as a first
    // start (on a screen of another size than the one it was closed on) may take one before
    // its fit, as the first start did.
    static void checkStaysWhereTheFirstStartWas(const MainFrame &frame, const FramedPlaces &places,
                                                const QString &record, bool alsoOnTheWay)
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(frame.frameGeometry().top() < frame.geometry().top(), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(frame.frameGeometry()), qPrintable(describe(frame.frameGeometry())),
                                  30000);
        QFile first(record);
        QString firstGeometry;
        // The first start learns the decoration only once framed, and is fitted then. A restart
        // goes nowhere else on its way: a window framed below its place and fitted back only
        // later shows its status bar cut off meanwhile, or stays so when no fit comes.
        QStringList placesOnTheWay;
        if (first.open(QIODevice::ReadOnly)) {
            firstGeometry = QString::fromUtf8(first.readAll());
            if (alsoOnTheWay)
                placesOnTheWay = places.places();
            else
                QTRY_COMPARE_WITH_TIMEOUT(describe(frame.geometry()), firstGeometry, 30000);
        } else {
            firstGeometry = describe(frame.geometry());
            QVERIFY(first.open(QIODevice::WriteOnly));
            first.write(firstGeometry.toUtf8());
        }
        for (const QString &place : qAsConst(placesOnTheWay))
            QVERIFY2(place == firstGeometry, qPrintable(places.places().join(QStringLiteral(" then "))
                                                        + QStringLiteral(", first start ") + firstGeometry));
        // And there it stays: a window that is put back where it was fitted from (a window
        // manager that reads the place given as the decoration's) would go to and fro.
        QElapsedTimer watching;
        watching.start();
        while (watching.elapsed() < kStillMs) {
            QVERIFY2(describe(frame.geometry()) == firstGeometry,
                     qPrintable(describe(frame.geometry()) + QStringLiteral(", first start ") + firstGeometry));
            QTest::qWait(20);
        }
    }

private slots:
    void init() { QSettings().clear(); }

    // Questions asked one after the other as the program starts (the recovery of several
    // ended sessions): each opens where the first did, centred on the window, so that a second
    // click where No was lands on No again.
    void questionsInARowOpenAtOnePlace()
    {
        MainFrame frame;
        frame.show();
        // The questions are centred on the framed window: ask once the manager has framed it
        // and the window has been fitted to the screen, which moves its middle. A question
        // open while the window is fitted follows it; the place compared is the window's own.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(framedGeometry(&frame).top() < frame.geometry().top()
                                     && available.contains(framedGeometry(&frame)),
                                 30000);
        QList<QRect> places;
        for (int question = 0; question < 3; ++question) {
            ModalScript script;
            script.on<QMessageBox>([&](QMessageBox *box) {
                const auto framed = [box] { return framedGeometry(box); };
                // Waited for here and checked once the question is answered: a failed check
                // leaves no question open.
                const auto waitFor = [](const std::function<bool()> &condition) {
                    return QTest::qWaitFor(condition, 30000);
                };
                if (waitFor([&] { return framed().top() < box->geometry().top(); }))
                    waitFor([&] {
                        if (!places.isEmpty())
                            return framed() == places.first();
                        const QPoint offCentre = framed().center() - framedGeometry(&frame).center();
                        return qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1;
                    });
                places << framed();
                box->button(QMessageBox::No)->click();
            });
            PromptService::getInstance()->message(
                QMessageBox::Warning, frame.getMainWindow(), QStringLiteral("Auto-save"),
                QStringLiteral("%1 sessions ended abnormally; this question is about the one saved on %2.\n\n"
                               "Do you want to view the saved data with the possibility of recovering it later?")
                    .arg(3)
                    .arg(question + 1),
                QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(script.pending(), 0);
            QCOMPARE(places.size(), question + 1);
            if (question == 0) {
                const QPoint offCentre = places.first().center() - framedGeometry(&frame).center();
                QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
                         qPrintable(describe(places.first()) + QStringLiteral(" over ")
                                    + describe(framedGeometry(&frame))));
            } else {
                QCOMPARE(describe(places.last()), describe(places.first()));
            }
        }
        QCOMPARE(places.size(), 3);
    }

    // A progress window opened over a window that stands at a corner of the screen, or in its
    // middle: centred on the window as far as the screen allows, its title bar on the screen.
    void dialogLiesOnTheScreen()
    {
        const QString place = screenCheckArguments().value(0);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.resize(240, 120);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(framedGeometry(&window).top() < window.geometry().top(), 30000);
        QRect outer = framedGeometry(&window);
        const QMargins decoration(window.geometry().left() - outer.left(), window.geometry().top() - outer.top(),
                                  outer.right() - window.geometry().right(),
                                  outer.bottom() - window.geometry().bottom());
        if (place == QLatin1String("top-left"))
            outer.moveTopLeft(available.topLeft());
        else if (place == QLatin1String("bottom-right"))
            outer.moveBottomRight(available.bottomRight());
        else
            outer.moveCenter(available.center());
        window.setGeometry(outer.marginsRemoved(decoration));
        QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), outer, 30000);

        TransferDialog dialog(&window, nullptr);
        dialog.setWindowTitle(QStringLiteral("Saving project: corner.ktv"));
        dialog.show();
        // As the window manager has framed it (the widget learns of the frame only once it moves).
        const auto framed = [&dialog] { return framedGeometry(&dialog); };
        QTRY_VERIFY_WITH_TIMEOUT(framed().top() < dialog.geometry().top(), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(framed()), qPrintable(describe(framed())), 30000);
        // Centred, not a title bar too high as Qt's own placement puts it. On a busy machine the
        // manager's report of the place may come late: the check waits for the place, then
        // watches that the dialog stays in it (a fit made on the place the dialog learns for a
        // moment while it is framed once moved it to the screen's corner).
        const auto centred = [&] {
            QRect wanted(QPoint(), framed().size());
            wanted.moveCenter(outer.center());
            const QPoint offCentre = framed().center() - WindowGeometry::fitInside(wanted, available).center();
            return qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1;
        };
        const auto where = [&] { return describe(framed()) + QStringLiteral(" over ") + describe(outer); };
        QTRY_VERIFY2_WITH_TIMEOUT(centred(), qPrintable(where()), 30000);
        QElapsedTimer watching;
        watching.start();
        while (watching.elapsed() < kStillMs) {
            QVERIFY2(centred(), qPrintable(where()));
            QTest::qWait(20);
        }
    }

    // First start, and a stored geometry that filled the screen without its frame: the frame
    // with its title bar lies on the screen once the window manager has framed it.
    void frameLiesOnTheScreen()
    {
        const QStringList arguments = screenCheckArguments();
        if (arguments.value(0) == QLatin1String("stored")) {
            QWidget probe;
            probe.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
            QSettings().setValue(QStringLiteral("MainFrame/geometry"), probe.saveGeometry());
        }
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        MainFrame frame;
        QVERIFY(startShown(frame));
        QTRY_VERIFY_WITH_TIMEOUT(frame.frameGeometry().top() < frame.geometry().top(), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(frame.frameGeometry()), qPrintable(describe(frame.frameGeometry())),
                                  30000);
        if (arguments.value(0) == QLatin1String("late")) {
            // As a window manager slow to answer puts the window back where it first stood.
            frame.move(frame.frameGeometry().left(), available.top() - 20);
            QTRY_VERIFY_WITH_TIMEOUT(frame.frameGeometry().top() != available.top() - 20, 30000);
            QTRY_VERIFY2_WITH_TIMEOUT(available.contains(frame.frameGeometry()),
                                      qPrintable(describe(frame.frameGeometry())), 30000);
        }
        // As large as the screen allows with the frame: shrunk, not only moved.
        QTRY_COMPARE_WITH_TIMEOUT(frame.frameGeometry().height(), available.height(), 30000);
    }

    // Closed maximised on a wider screen, the window comes back maximised; restored by the user,
    // it fits the screen it is on, its title bar and its bottom on the screen.
    void restoredFromMaximisedFits()
    {
        QSettings().setValue(QStringLiteral("MainFrame/geometry"), maximisedOnAWideScreen());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        MainFrame frame;
        QVERIFY(startShown(frame));
        QTRY_VERIFY_WITH_TIMEOUT(frame.isMaximized(), 30000);
        // Restored by the window manager, as a double click on the title bar does: it gives
        // the window the size it kept behind the maximised one.
        // A window manager takes requests about a window only once it manages it, and one
        // just starting to may drop it: asked again until it acts.
        QTRY_VERIFY_WITH_TIMEOUT(frame.frameGeometry() != frame.geometry(), 30000);
        for (int ask = 0; ask < 15 && frame.isMaximized(); ++ask) {
            QVERIFY(XvfbScreen::restoreByWindowManager(frame.winId()));
            QTest::qWaitFor([&] { return !frame.isMaximized(); }, 2000);
        }
        QVERIFY(!frame.isMaximized());
        QTRY_VERIFY_WITH_TIMEOUT(frame.frameGeometry().top() < frame.geometry().top(), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(frame.frameGeometry()),
                                  qPrintable(describe(frame.frameGeometry()) + QStringLiteral(" on ") + describe(available)),
                                  30000);
    }

    // One start of a run of starts, each a process of its own sharing the settings in the
    // folder given: it comes back where the first start was, the frame and title bar on the
    // screen, stays there while the home screen is up, and is then closed normally. A second
    // argument "placed" checks a start that is placed as a first start, not restored; a third,
    // "asks", that the start first asks whether to take the standard style (the ribbon chosen
    // on a larger screen), and takes it as a first start on this screen does.
    void startKeepsTheGeometry()
    {
        const QDir folder(screenCheckArguments().value(0));
        const bool restored = screenCheckArguments().value(1) != QLatin1String("placed");
        const bool asks = screenCheckArguments().value(2) == QLatin1String("asks");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.absolutePath());
        MainFrame frame;
        const FramedPlaces places(&frame);
        ModalScript script;
        if (asks)
            script.on<QMessageBox>([](QMessageBox *question) { question->button(QMessageBox::Yes)->click(); });
        script.on<HomeDialog>([&](HomeDialog *home) {
            checkStaysWhereTheFirstStartWas(frame, places, folder.filePath(QStringLiteral("first-start")), restored);
            home->reject();
        });
        // As main starts it: shown, and started from the event loop before the window manager
        // has framed it.
        frame.show();
        QTimer::singleShot(0, frame.getMainWindow(), &MainWindow::start);
        QTRY_COMPARE_WITH_TIMEOUT(script.pending(), 0, 60000);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(frame.close());
    }
};

int runFramedCheck(const QString &arguments)
{
    FramedChecks checks;
    return runScreenChecks(checks, arguments);
}

class TestMainFrame : public QObject
{
    Q_OBJECT
private:
    static void storeGeometry(const QByteArray &geometry)
    {
        QSettings settings;
        if (geometry.isEmpty())
            settings.remove(QStringLiteral("MainFrame/geometry"));
        else
            settings.setValue(QStringLiteral("MainFrame/geometry"), geometry);
    }

    static QByteArray geometryAt(const QRect &rect)
    {
        QWidget probe;
        probe.setGeometry(rect);
        return probe.saveGeometry();
    }

private slots:
    // Every start is a first start unless a test stores a geometry.
    void init() { QSettings().clear(); }

    void mirrorsTheMainWindowTitle()
    {
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        QCOMPARE(window->parentWidget(), &frame);
        QVERIFY(!window->isWindow());

        window->setTitle(nullptr);
        QCOMPARE(frame.windowTitle(), QStringLiteral("Morvande 2.8.6"));
        window->setWindowTitle(QStringLiteral("Morvande 2.8.6 | Local file: /p/site.ktv/Depot"));
        QCOMPARE(frame.windowTitle(), window->windowTitle());
    }

    void keepsItsGeometryBetweenRuns()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect saved(screen.left() + 40, screen.top() + 30, 500, 400);
        {
            MainFrame frame;
            QVERIFY(!frame.readSettings());
            frame.setGeometry(saved);
        }
        MainFrame frame;
        QVERIFY(frame.readSettings());
        QCOMPARE(frame.geometry(), saved);
    }

    void ignoresAGeometryOnAScreenThatIsGone()
    {
        const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
        storeGeometry(geometryAt(QRect(screens.right() + 5000, 100, 500, 400)));

        MainFrame frame;
        QVERIFY(QGuiApplication::screenAt(frame.geometry().topLeft()));
    }

    void fitInside_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QRect>("expected");
        // The screen: 1366 x 728 to the right of another one.
        QTest::newRow("inside stays") << QRect(1950, 40, 800, 600) << QRect(1950, 40, 800, 600);
        QTest::newRow("exactly the area") << QRect(1920, 0, 1366, 728) << QRect(1920, 0, 1366, 728);
        QTest::newRow("off the bottom right") << QRect(3000, 500, 800, 600) << QRect(2486, 128, 800, 600);
        QTest::newRow("off the top left") << QRect(1800, -90, 800, 600) << QRect(1920, 0, 800, 600);
        QTest::newRow("larger than the screen") << QRect(1900, -20, 1900, 1100) << QRect(1920, 0, 1366, 728);
        QTest::newRow("wider only") << QRect(2000, 100, 1500, 400) << QRect(1920, 100, 1366, 400);
    }

    void fitInside()
    {
        QFETCH(QRect, geometry);
        QFETCH(QRect, expected);
        QCOMPARE(WindowGeometry::fitInside(geometry, QRect(1920, 0, 1366, 728)), expected);
    }

    void firstWindowFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        // Below a task bar of 40 pixels.
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 728);
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1040);
        QTest::newRow("1366x768 right of another screen") << QRect(1920, 0, 1366, 728);
    }

    // No stored geometry: the form's size as far as the screen allows, centred, and it stays
    // inside when a wide dock opens.
    void firstWindowFitsTheScreen()
    {
        QFETCH(QRect, available);
        VirtualScreen screen(available);
        MainFrame frame;
        QVERIFY(startShown(frame));
        // The platform's decoration (title bar, border) is on the screen too.
        const QSize decoration = frame.frameGeometry().size() - frame.size();
        const QSize expected = (formSizeInFrame(frame) + decoration).boundedTo(available.size()) - decoration;
        QVERIFY2(available.contains(frame.frameGeometry()), qPrintable(describe(frame.frameGeometry())));
        QCOMPARE(frame.size(), expected);
        QVERIFY((frame.frameGeometry().center() - available.center()).manhattanLength() <= 4);

        child<QAction>(frame.getMainWindow(), "action_dock_schedules")->trigger();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(child<QDockWidget>(frame.getMainWindow(), "dock_schedules")->isVisible());
        QVERIFY2(available.contains(frame.frameGeometry()), qPrintable(describe(frame.frameGeometry())));
        QCOMPARE(frame.size(), expected);
    }

    void storedGeometryIsKeptInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        const QRect available(0, 0, 1366, 728);
        QTest::newRow("the whole screen") << available;
        QTest::newRow("larger than the screen") << QRect(-40, -30, 1920, 1080);
        QTest::newRow("hanging off the bottom right") << QRect(900, 400, 700, 500);
    }

    void storedGeometryIsKeptInsideTheScreen()
    {
        QFETCH(QRect, stored);
        const QRect available(0, 0, 1366, 728);
        VirtualScreen screen(available);
        storeGeometry(geometryAt(stored));
        MainFrame frame;
        QVERIFY(startShown(frame));
        QVERIFY2(available.contains(frame.frameGeometry()), qPrintable(describe(frame.frameGeometry())));
        child<QAction>(frame.getMainWindow(), "action_dock_schedules")->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(available.contains(frame.frameGeometry()), qPrintable(describe(frame.frameGeometry())));
    }

    // A geometry saved on a screen of another width gives the size and place of a first start
    // on this one; a maximised window stays maximised.
    void geometryFromAScreenOfAnotherSize_data()
    {
        QTest::addColumn<int>("savedOnWidth");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("restored");
        const int here = QGuiApplication::primaryScreen()->geometry().width();
        QTest::newRow("same width") << here << false << true;
        QTest::newRow("wider screen") << 1920 << false << false;
        QTest::newRow("narrower screen") << here / 2 << false << false;
        QTest::newRow("wider screen, maximised") << 1920 << true << false;
    }

    void geometryFromAScreenOfAnotherSize()
    {
        QFETCH(int, savedOnWidth);
        QFETCH(bool, maximised);
        QFETCH(bool, restored);
        QRect firstStart;
        {
            MainFrame fresh;
            firstStart = fresh.geometry();
        }
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect stored(available.left() + 10, available.top() + 10, 300, 200);
        QVERIFY(stored.size() != firstStart.size());
        QWidget probe;
        probe.setGeometry(stored);
        if (maximised)
            probe.setWindowState(Qt::WindowMaximized);
        storeGeometry(savedOnScreenOfWidth(probe.saveGeometry(), savedOnWidth));

        MainFrame frame;
        QVERIFY(frame.readSettings());
        QCOMPARE(frame.isMaximized(), maximised);
        if (restored)
            QCOMPARE(frame.size(), stored.size());
        else if (!maximised)
            QCOMPARE(frame.geometry(), firstStart);
    }

    void releaseKeepsTheTopEdgeOnScreen_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("expectedTop");
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const int bottom = available.top() + available.height();
        QTest::newRow("above the screen") << available.top() - 50 << available.top();
        QTest::newRow("inside") << available.top() + 100 << available.top() + 100;
        QTest::newRow("exactly at the margin") << bottom - MainFrame::kBottomMarginPx
                                               << bottom - MainFrame::kBottomMarginPx;
        QTest::newRow("too low") << bottom - 10 << bottom - MainFrame::kBottomMarginPx;
    }

    void releaseKeepsTheTopEdgeOnScreen()
    {
        QFETCH(int, top);
        QFETCH(int, expectedTop);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

        MainFrame frame;
        frame.resize(400, 300);
        frame.move(available.left() + 20, top);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // Release the button on a point of the frame's border that lies on the screen.
        const QPoint onScreen(available.left() + 30, qBound(available.top() + 1, top + 150,
                                                            available.bottom() - 1));
        const QPoint local = frame.mapFromGlobal(onScreen);
        QTest::mousePress(&frame, Qt::LeftButton, {}, local);
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, local);

        QCOMPARE(frame.y(), expectedTop);
        QCOMPARE(frame.x(), available.left() + 20);
    }

    void releaseOutsideEveryScreenLeavesTheFrame()
    {
        const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
        MainFrame frame;
        frame.resize(400, 300);
        frame.move(screens.left() + 10, screens.top() - 1000);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QPoint before = frame.pos();

        QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(frame.pos(), before);
    }

    // The confirmation is remembered for the whole process, so this is the only test
    // that closes a frame.
    void closeIsConfirmedOnceAndThenPasses()
    {
        MainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.close());
        QVERIFY(!frame.isVisible());

        frame.show();
        QVERIFY(frame.close());
    }

    void underAWindowManager_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("first start") << "first";
        QTest::newRow("stored geometry of the whole screen") << "stored";
        QTest::newRow("placed off the top after the fit") << "late";
    }

    // 1366 x 768 with openbox: its title bar must not end above the screen's top edge.
    void underAWindowManager()
    {
        QFETCH(QString, start);
        XvfbScreen screen(QSize(1366, 768));
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        if (!screen.startWindowManager())
            QSKIP(qPrintable(screen.error()));
        const XvfbScreen::Run run = screen.runChild(QStringLiteral("frameLiesOnTheScreen ") + start);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }

    void restartsUnderAWindowManager_data()
    {
        QTest::addColumn<QSize>("screenSize");
        // The window fills the small screen; on the large one it stands free.
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    void restartsUnderAWindowManager()
    {
        QFETCH(QSize, screenSize);
        const QString settings = TestEnvironment::makeTempDir(QStringLiteral("restarts"));
        for (int start = 1; start <= 4; ++start) {
            bool skipped = false;
            const QString failure = runScreenCheck(screenSize, QStringLiteral("startKeepsTheGeometry"), settings,
                                                   &skipped, true);
            if (skipped)
                QSKIP(qPrintable(failure));
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("start %1: ").arg(start) + failure));
        }
    }

    void restartsAfterAScreenChange_data()
    {
        QTest::addColumn<QSize>("closedOn");
        QTest::addColumn<QSize>("startedOn");
        QTest::addColumn<QString>("start"); // how the start on the new screen goes
        QTest::newRow("1366x768, then 1920x1080") << QSize(1366, 768) << QSize(1920, 1080) << "placed";
        // The ribbon kept from the large screen: the small one asks for the standard style first.
        QTest::newRow("1920x1080, then 1366x768") << QSize(1920, 1080) << QSize(1366, 768) << "placed asks";
    }

    // Closed on one screen and started on a screen of another size: the window comes back as
    // a first start puts it on that screen, not at the size it had on the other one.
    void restartsAfterAScreenChange()
    {
        QFETCH(QSize, closedOn);
        QFETCH(QSize, startedOn);
        QFETCH(QString, start);
        const QString firstStart = TestEnvironment::makeTempDir(QStringLiteral("first-start"));
        const QString changed = TestEnvironment::makeTempDir(QStringLiteral("screen-change"));
        const auto runStart = [](const QSize &size, const QString &arguments) {
            bool skipped = false;
            const QString failure =
                runScreenCheck(size, QStringLiteral("startKeepsTheGeometry"), arguments, &skipped, true);
            return skipped ? QStringLiteral("skipped: ") + failure : failure;
        };
        // Where a first start puts it on the new screen.
        QString failure = runStart(startedOn, firstStart);
        if (failure.startsWith(QLatin1String("skipped: ")))
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Closed on the other screen...
        failure = runStart(closedOn, changed);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // ... and started on the new one.
        const QString record = QStringLiteral("/first-start");
        QVERIFY(QFile::remove(changed + record));
        QVERIFY(QFile::copy(firstStart + record, changed + record));
        failure = runStart(startedOn, changed + QLatin1Char(' ') + start);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Maximised at 1920 x 1080, restored on 1366 x 768.
    void restoredFromMaximisedOnASmallerScreen()
    {
        bool skipped = false;
        const QString failure =
            runScreenCheck(QSize(1366, 768), QStringLiteral("restoredFromMaximisedFits"), QString(), &skipped, true);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void dialogsUnderAWindowManager_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("window at the top left") << "top-left";
        QTest::newRow("window at the bottom right") << "bottom-right";
        QTest::newRow("window in the middle") << "middle";
    }

    void dialogsUnderAWindowManager()
    {
        QFETCH(QString, place);
        bool skipped = false;
        const QString failure = runScreenCheck(QSize(1366, 768), QStringLiteral("dialogLiesOnTheScreen"), place,
                                               &skipped, true);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void questionsInARowUnderAWindowManager()
    {
        bool skipped = false;
        const QString failure = runScreenCheck(QSize(1366, 768), QStringLiteral("questionsInARowOpenAtOnePlace"),
                                               QString(), &skipped, true);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void savesItsGeometryWhenDestroyed()
    {
        {
            MainFrame frame;
            frame.setGeometry(QRect(60, 70, 640, 480));
        }
        QSettings settings;
        QVERIFY(!settings.value(QStringLiteral("MainFrame/geometry")).toByteArray().isEmpty());
    }
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestMainFrame, runFramedCheck)
#include "tst_mainframe.moc"
