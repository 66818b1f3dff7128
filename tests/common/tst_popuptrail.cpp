#include "common/popuptrail.h"
#include "support/testenvironment.h"
#include "support/xvfbscreen.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QtTest>

class TestPopupTrail : public QObject
{
    Q_OBJECT

private slots:
    void menuEntryWorksWithTheMenuGoneFromTheScreen_data();
    void menuEntryWorksWithTheMenuGoneFromTheScreen();
};

void TestPopupTrail::menuEntryWorksWithTheMenuGoneFromTheScreen_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("entry clicked") << false;
    QTest::newRow("entry chosen with Return") << true;
}

// An entry chosen in a menu over a window starts its work (which may hold the program for
// seconds) with the menu gone from the screen: where it was, the screen shows the window
// again, not the menu's picture the window system leaves until the window is shown there anew.
void TestPopupTrail::menuEntryWorksWithTheMenuGoneFromTheScreen()
{
    QFETCH(bool, byKey);
    if (!qEnvironmentVariableIsSet("MORVANDE_TEST_CHILD")) {
        XvfbScreen screen(QSize(800, 600));
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        const XvfbScreen::Run run = screen.runChild(QStringLiteral("menuEntryWorksWithTheMenuGoneFromTheScreen:")
                                                    + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        return;
    }
    PopupTrail::repaintUnderClosedPopups();
    const QColor green(0, 160, 0);
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, green);
    window.setPalette(palette);
    window.setGeometry(50, 50, 500, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    QMenu menu;
    for (int i = 0; i < 8; ++i)
        menu.addAction(QStringLiteral("Entry %1").arg(i));
    QAction *work = menu.addAction(QStringLiteral("Work"));
    QImage screenAtWork;
    QObject::connect(work, &QAction::triggered, [&] {
        // What the screen shows as the work starts, before the program answers any event.
        screenAtWork = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    });
    menu.popup(window.mapToGlobal(QPoint(60, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(200);
    const QRect covered = menu.frameGeometry();
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QVERIFY(shown.pixelColor(covered.center()) != green);
    if (byKey) {
        menu.setActiveAction(work);
        QTest::keyClick(&menu, Qt::Key_Return);
    } else {
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(work).center());
    }
    QVERIFY(!screenAtWork.isNull());
    int stale = 0;
    for (int y = covered.top() + 2; y < covered.bottom() - 2; y += 7) {
        for (int x = covered.left() + 2; x < covered.right() - 2; x += 7) {
            if (screenAtWork.pixelColor(x, y) != green)
                ++stale;
        }
    }
    QVERIFY2(stale == 0, qPrintable(QStringLiteral("%1 points of the menu's place still show it").arg(stale)));
}

namespace {

// On the virtual screen: the same program with only the function named in arguments.
int runOnScreen(const QString &arguments)
{
    TestPopupTrail test;
    return QTest::qExec(&test, QStringList{QCoreApplication::applicationFilePath(), arguments});
}

} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestPopupTrail, runOnScreen)

#include "tst_popuptrail.moc"
