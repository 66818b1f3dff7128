#include "app/aboutdialog.h"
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
#include "ota/otawindow.h"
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
#include "support/testenvironment.h"
#include "sync/lsbdialog.h"
#include "sync/neighborsdatadialog.h"
#include "views/renamedialog.h"
#include "views/searchdialog.h"
#include "views/verifynodesdialog.h"

#include <QCloseEvent>
#include <QPointer>
#include <QSettings>
#include <QtTest>

#include <functional>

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

const QRect kSmall(0, 0, 1024, 600);
const QRect kLaptop(0, 0, 1366, 768);
const QRect kLarge(0, 0, 1920, 1080);
} // namespace

Q_DECLARE_METATYPE(WindowFactory)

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
        QTest::addColumn<QRect>("screen");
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
        };
        for (const auto &window : windows) {
            for (const QRect &screen : {kSmall, kLaptop}) {
                QTest::addRow("%s, %dx%d", window.first, screen.width(), screen.height())
                    << window.second << screen;
            }
        }
    }

    void everyWindowOpensInsideItsScreen()
    {
        QFETCH(WindowFactory, open);
        QFETCH(QRect, screen);
        Document document;
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(&document);

        // Where the window would be on a large screen: no smaller than there on this one
        // unless this one is too small for it.
        QSize large;
        {
            VirtualScreen virtualScreen(kLarge);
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
        QCOMPARE(shown.size(), large.boundedTo(screen.size()).expandedTo(window->minimumSize()));
        delete window.data();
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
        const QSize chosen(1500, 900);
        const QSize smallChosen(700, 500);
        const auto run = [&](const QRect &screen, const QSize &resizeTo) {
            VirtualScreen virtualScreen(screen);
            QPointer<QWidget> window = open(&document);
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                return qMakePair(QRect(), QSize());
            const QRect shown = window->frameGeometry();
            const QSize inside = window->size();
            if (resizeTo.isValid())
                window->resize(resizeTo);
            // Closed as a person closes it: the window stores its size and place.
            window->close();
            delete window.data();
            return qMakePair(shown, inside);
        };
        run(kLarge, chosen);
        const QRect onSmall = run(kSmall, resizedOnTheSmallScreen ? smallChosen : QSize()).first;
        QVERIFY2(kSmall.contains(onSmall), qPrintable(describe(onSmall)));
        QCOMPARE(run(kLarge, QSize()).second, resizedOnTheSmallScreen ? smallChosen : chosen);
    }
};

MORVANDE_TEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
