#include "app/aboutdialog.h"
#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "app/euladialog.h"
#include "app/gridproperties.h"
#include "app/messagedialog.h"
#include "app/optionsdialog.h"
#include "autoschedule/autoschedulereport.h"
#include "common/windowgeometry.h"
#include "console/apiendpointsdialog.h"
#include "console/testdialog.h"
#include "coverage/coveragedialog.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "importexport/analyticsdialog.h"
#include "importexport/importerrorsdialog.h"
#include "itdiagram/itdiagramverifydialog.h"
#include "ota/otaautoform.h"
#include "ota/otawindow.h"
#include "project/waitdialog.h"
#include "schedule/inactiveanchorsdialog.h"
#include "sync/autosyncdialog.h"
#include "sync/syncslotsdialog.h"
#include "project/dochistory.h"
#include "project/homedialog.h"
#include "project/newprojectwizard.h"
#include "project/projectpropertiesdialog.h"
#include "project/projecttokendialog.h"
#include "project/projecttokenwizard.h"
#include "schedule/mergeschedulesdialog.h"
#include "schedule/savescheduledialog.h"
#include "sniffer/serialportdialog.h"
#include "support/currentdocumentreset.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "sync/lsbdialog.h"
#include "sync/neighborsdatadialog.h"
#include "views/renamedialog.h"
#include "views/searchdialog.h"
#include "views/verifynodesdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QJsonDocument>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>
#include <QPointer>
#include <QSettings>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
using WindowFactory = std::function<QWidget *(Document *)>;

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

// A screen of so many device pixels, in the logical pixels windows are laid out in: at a
// device pixel ratio of 2 (QT_SCALE_FACTOR=2) a 1024 x 600 screen holds 512 x 300 of them.
QRect screenOf(const QSize &devicePixels)
{
    const qreal ratio = qApp->devicePixelRatio();
    return QRect(0, 0, qFloor(devicePixels.width() / ratio), qFloor(devicePixels.height() / ratio));
}

QSize logical(const QSize &devicePixels)
{
    return screenOf(devicePixels).size();
}

// Gives a widget a larger least width once it is shown.
class WidensWhenShown : public QObject
{
public:
    WidensWhenShown(QWidget *widget, int leastWidth)
        : m_leastWidth(leastWidth)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            static_cast<QWidget *>(watched)->setMinimumWidth(m_leastWidth);
        return false;
    }

private:
    int m_leastWidth;
};

// The buttons a person cannot reach: shown, outside any scroll area, and not wholly inside
// the window.
QStringList buttonsCutOff(const QWidget *window)
{
    QStringList cut;
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window))
            continue;
        bool scrolled = false;
        for (const QWidget *up = button->parentWidget(); up && up != window && !scrolled; up = up->parentWidget())
            scrolled = qobject_cast<const QAbstractScrollArea *>(up) != nullptr;
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        if (!scrolled && !window->rect().contains(at))
            cut.append(QStringLiteral("%1 \"%2\" at %3").arg(button->objectName(), button->text(), describe(at)));
    }
    return cut;
}

const QSize kSmall(1024, 600);
const QSize kLaptop(1366, 768);
const QSize kLarge(1920, 1080);
} // namespace

Q_DECLARE_METATYPE(WindowFactory)

// Runs in a child process on a virtual screen with a window manager
// (TestWindowPlacement::framedOnASmallRealScreen starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the pictures. Each window, framed by the window manager, lies
    // on the screen's available area with its buttons in view, and is saved as it shows there.
    void windowsFitTheScreen()
    {
        WindowGeometry::fitEveryWindow();
        QSettings().clear();
        const QDir folder(screenCheckArguments().value(0));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        static DocHistory history;
        Document document;
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(&document);
        const QList<QPair<QString, WindowFactory>> windows{
            {QStringLiteral("firmware_update"), [](Document *) { return new OTAWindow(nullptr); }},
            {QStringLiteral("home"), [](Document *) { return new HomeDialog(nullptr, history); }},
            {QStringLiteral("rename"), [](Document *) { return new RenameDialog({}, nullptr); }},
            {QStringLiteral("download_project"),
             [](Document *document) {
                 return new ProjectTokenWizard(nullptr, ProjectTokenWizard::Download, document, true);
             }},
        };
        const QString ratio = QString::number(qRound(qApp->devicePixelRatio() * 100));
        for (const auto &window : windows) {
            QPointer<QWidget> shown = window.second(&document);
            shown->show();
            // A window manager on a busy machine may take longer than the default to show a window.
            QVERIFY(QTest::qWaitForWindowExposed(shown, 30000));
            QTRY_VERIFY_WITH_TIMEOUT(framedGeometry(shown).top() < shown->geometry().top(), 30000);
            QTRY_VERIFY2_WITH_TIMEOUT(available.contains(framedGeometry(shown)),
                                      qPrintable(window.first + ": " + describe(framedGeometry(shown)) + " on "
                                                 + describe(available)),
                                      30000);
            QVERIFY2(buttonsCutOff(shown).isEmpty(), qPrintable(buttonsCutOff(shown).join(QStringLiteral(", "))));
            QVERIFY(shown->grab().save(folder.filePath(window.first + "_" + ratio + ".png")));
            delete shown.data();
        }
    }
};

// The application's windows and dialogs open inside the screen they open on, a small one
// included, with their size and place kept where the screen is large enough.
class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        WindowGeometry::fitEveryWindow();
    }

    void init() { QSettings().clear(); }

    void everyWindowOpensInsideItsScreen_data()
    {
        QTest::addColumn<WindowFactory>("open");
        QTest::addColumn<QSize>("devicePixels");
        static DocHistory history;
        const QList<QPair<const char *, WindowFactory>> windows{
            {"Firmware Update", [](Document *) { return new OTAWindow(nullptr); }},
            {"Home", [](Document *) { return new HomeDialog(nullptr, history); }},
            {"Log in again",
             [](Document *document) {
                 auto *dialog = new ProjectTokenDialog(nullptr, document, true);
                 dialog->init();
                 return dialog;
             }},
            {"Download Project",
             [](Document *document) { return new ProjectTokenWizard(nullptr, ProjectTokenWizard::Download, document, true); }},
            {"New project", [](Document *document) { return new NewProjectWizard(nullptr, document); }},
            {"Project properties", [](Document *document) { return new ProjectPropertiesDialog(nullptr, document); }},
            {"Options", [](Document *) { return new OptionsDialog(nullptr); }},
            {"About", [](Document *document) { return new AboutDialog(nullptr, document); }},
            {"Grid properties", [](Document *) { return new GridProperties(nullptr); }},
            {"Message", [](Document *) { return new MessageDialog(nullptr, QStringLiteral("Title"), QStringLiteral("Text")); }},
            {"Location service", [](Document *document) { return new LsbDialog(nullptr, document); }},
            {"Neighbours download", [](Document *) { return new NeighborsDataDialog(nullptr); }},
            {"Testing", [](Document *document) { return new TestDialog(nullptr, document); }},
            {"API end points", [](Document *) { return new ApiEndPointsDialog(nullptr); }},
            {"Serial port", [](Document *) { return new SerialPortDialog(nullptr, false, QString(), QString()); }},
            {"Verification report", [](Document *) { return new AutoScheduleReport(nullptr); }},
            {"Import errors", [](Document *) { return new ImportErrorsDialog(nullptr, {}); }},
            {"Coverage", [](Document *) { return new CoverageDialog(nullptr); }},
            {"IT network check", [](Document *) { return new ITDiagramVerifyDialog(nullptr); }},
            {"Bill of materials", [](Document *) { return new AnalyticsDialog(nullptr, Analytics::eAnalyticsWay(0)); }},
            {"Merge schedules", [](Document *) { return new MergeSchedulesDialog(nullptr); }},
            {"Save schedule", [](Document *) { return new SaveScheduleDialog(nullptr); }},
            {"Search", [](Document *) { return new SearchDialog(nullptr, QString()); }},
            {"Rename", [](Document *) { return new RenameDialog({}, nullptr); }},
            {"Verify nodes", [](Document *document) { return new VerifyNodesDialog(nullptr, document); }},
            {"Licence agreement", [](Document *) { return new EulaDialog(nullptr); }},
            {"Inactive anchors", [](Document *) { return new InactiveAnchorsDialog(nullptr); }},
            {"Automatic firmware update", [](Document *) { return new OTAAutoForm(nullptr, QList<DataNode *>(), QVariantMap()); }},
            {"Automatic sync", [](Document *) { return new AutoSyncDialog(QJsonDocument(), QJsonDocument(), nullptr); }},
            {"Sync slots", [](Document *) { return new SyncSlotsDialog(nullptr, QList<Anchor *>()); }},
            {"Wait", [](Document *) { return new WaitDialog(nullptr); }},
        };
        for (const auto &window : windows) {
            for (const QSize &screen : {kSmall, kLaptop}) {
                QTest::addRow("%s, %dx%d at %g", window.first, screen.width(), screen.height(),
                              qApp->devicePixelRatio())
                    << window.second << screen;
            }
        }
    }

    void everyWindowOpensInsideItsScreen()
    {
        QFETCH(WindowFactory, open);
        QFETCH(QSize, devicePixels);
        const QRect screen = screenOf(devicePixels);
        Document document;
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(&document);

        // Where the window would be on a large screen: no smaller than there on this one
        // unless this one is too small for it.
        QSize large;
        {
            VirtualScreen virtualScreen(screenOf(kLarge));
            QPointer<QWidget> window = open(&document);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            large = window->frameGeometry().size();
            delete window.data();
        }
        VirtualScreen virtualScreen(screen);
        QPointer<QWidget> window = open(&document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect shown = window->frameGeometry();
        QVERIFY2(screen.contains(shown), qPrintable(describe(shown) + " on " + describe(screen)));
        QVERIFY2(buttonsCutOff(window).isEmpty(), qPrintable(buttonsCutOff(window).join(QStringLiteral(", "))));
        QCOMPARE(shown.size(), large.boundedTo(screen.size()).expandedTo(window->minimumSize()));
        delete window.data();
    }

    // Windows whose contents can shrink fit a small screen at any device pixel ratio without
    // scrolling as a whole: the rename preview's panes narrow, the login wizard's pages lower
    // the least size its form gives where the screen has less room.
    void shrinksToTheScreenWithoutScrolling_data()
    {
        QTest::addColumn<WindowFactory>("open");
        QTest::addColumn<QSize>("devicePixels");
        const QList<QPair<const char *, WindowFactory>> windows{
            {"Rename", [](Document *) { return new RenameDialog({}, nullptr); }},
            {"Download Project",
             [](Document *document) { return new ProjectTokenWizard(nullptr, ProjectTokenWizard::Download, document, true); }},
        };
        for (const auto &window : windows) {
            for (const QSize &screen : {kSmall, kLaptop})
                QTest::addRow("%s, %dx%d", window.first, screen.width(), screen.height()) << window.second << screen;
        }
    }

    void shrinksToTheScreenWithoutScrolling()
    {
        QFETCH(WindowFactory, open);
        QFETCH(QSize, devicePixels);
        const QRect screen = screenOf(devicePixels);
        Document document;
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(&document);
        VirtualScreen virtualScreen(screen);
        const std::unique_ptr<QWidget> window(open(&document));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(describe(window->frameGeometry())));
        QVERIFY(!window->findChild<QScrollArea *>(QStringLiteral("scrolled_window")));
        QVERIFY2(buttonsCutOff(window.get()).isEmpty(), qPrintable(buttonsCutOff(window.get()).join(QStringLiteral(", "))));
    }

    // The main window with the ribbon on a laptop's screen, at device pixel ratios up to 1.5
    // (where 1366 x 768 holds 910 x 512 logical pixels): it fits without its contents
    // scrolling as a whole, its status bar inside it. The ribbon's pages scroll on their own.
    void mainWindowWithTheRibbonFitsWithoutScrolling()
    {
        if (qApp->devicePixelRatio() > 1.5)
            QSKIP("a laptop's screen at a higher ratio is left to the standard tool bar");
        const QRect screen = screenOf(kLaptop);
        VirtualScreen virtualScreen(screen);
        ScriptedPrompts prompts;
        MainFrame frame;
        MainWindow *window = frame.getMainWindow();
        // Kept when the screen counts as small: No to "Low display resolution".
        if (window->isLowResulitionScreen())
            prompts.answerMessage(QMessageBox::No);
        window->findChild<QAction *>(QStringLiteral("action_style_ribbon"))->trigger();
        QVERIFY(window->findChild<QToolBar *>(QStringLiteral("toolbar_ribbon"))->isVisibleTo(window));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY2(screen.contains(frame.frameGeometry()),
                 qPrintable(describe(frame.frameGeometry()) + " on " + describe(screen) + ", least "
                            + QStringLiteral("%1x%2").arg(frame.minimumWidth()).arg(frame.minimumHeight())));
        QVERIFY(!frame.findChild<QScrollArea *>(QStringLiteral("scrolled_window")));
        const QStatusBar *status = window->statusBar();
        QVERIFY(status->isVisible());
        QVERIFY2(frame.rect().contains(rectIn(status, &frame)), qPrintable(describe(rectIn(status, &frame))));
        QCOMPARE(prompts.pendingAnswers(), 0);
    }

    // A dialog whose least size grows as its contents show (a pane that lays itself out then,
    // as a table's header does) is wider than the screen: its contents scroll and it fits.
    void leastSizeSettledAsItShowsIsCounted()
    {
        const QRect screen = screenOf(kSmall);
        VirtualScreen virtualScreen(screen);
        QDialog dialog;
        auto *pane = new QWidget;
        pane->setMinimumWidth(screen.width() / 2);
        WidensWhenShown widens(pane, screen.width() * 3 / 2);
        (new QVBoxLayout(&dialog))->addWidget(pane);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(pane->minimumWidth(), screen.width() * 3 / 2);
        QVERIFY2(screen.contains(dialog.frameGeometry()),
                 qPrintable(describe(dialog.frameGeometry()) + " on " + describe(screen)));
        QVERIFY(dialog.findChild<QScrollArea *>(QStringLiteral("scrolled_window")));
    }

    // A window made larger on a large screen and opened on a small one fits there, and has
    // its size back on the large screen; the user's own size on the small screen is kept.
    void storedSizeComesBackOnALargerScreen_data()
    {
        QTest::addColumn<WindowFactory>("open");
        QTest::addColumn<bool>("resizedOnTheSmallScreen");
        const WindowFactory firmware = [](Document *) { return new OTAWindow(nullptr); };
        static DocHistory history;
        const WindowFactory home = [](Document *) { return new HomeDialog(nullptr, history); };
        QTest::newRow("Firmware Update") << firmware << false;
        QTest::newRow("Firmware Update, resized on the small screen") << firmware << true;
        QTest::newRow("Home") << home << false;
        QTest::newRow("Home, resized on the small screen") << home << true;
    }

    void storedSizeComesBackOnALargerScreen()
    {
        QFETCH(WindowFactory, open);
        QFETCH(bool, resizedOnTheSmallScreen);
        Document document;
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(&document);
        const QSize chosen = logical(QSize(1500, 900));
        const QSize smallChosen = logical(QSize(700, 500));
        struct Opened
        {
            QRect shown;      // its frame as it opened
            QSize inside;     // its size as it opened
            QSize resized;    // its size once the user resized it, as the window took it
        };
        const auto run = [&](const QSize &devicePixels, const QSize &resizeTo) {
            VirtualScreen virtualScreen(screenOf(devicePixels));
            Opened opened;
            QPointer<QWidget> window = open(&document);
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                return opened;
            opened.shown = window->frameGeometry();
            opened.inside = window->size();
            if (resizeTo.isValid())
                window->resize(resizeTo);
            opened.resized = window->size();
            // Closed as a person closes it: the window stores its size and place.
            window->close();
            delete window.data();
            return opened;
        };
        const QSize onLarge = run(kLarge, chosen).resized;
        const Opened onSmall = run(kSmall, resizedOnTheSmallScreen ? smallChosen : QSize());
        QVERIFY2(screenOf(kSmall).contains(onSmall.shown), qPrintable(describe(onSmall.shown)));
        QCOMPARE(run(kLarge, QSize()).inside, resizedOnTheSmallScreen ? onSmall.resized : onLarge);
    }

    // On a real 1024 x 600 screen under a window manager, frame and title bar included.
    void framedOnASmallRealScreen()
    {
        bool skipped = false;
        const QString failure = runScreenCheck(QSize(1024, 600), QStringLiteral("windowsFitTheScreen"),
                                               shotsFolder(), &skipped, true);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

namespace {
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestWindowPlacement, runChecks)
#include "tst_windowplacement.moc"
