#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QSettings>
#include <QtTest>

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
    void init() { storeGeometry({}); }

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

MORVANDE_TEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
