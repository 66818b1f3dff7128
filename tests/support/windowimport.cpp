/*
 * Runs the anchors panel's CSV import in a shown main window and times its stages. The constructor
 * makes the project current and waits for the window to settle; importRows then installs wizard
 * and job factories, scripts the prompt answers and calls the panel's command. Direct connections
 * record the job's signals on the thread that emits them, while the report's handler and the code
 * after the command fill in the rest, against one clock started just before the command. The
 * factories are static state of CsvImportRun, so importRows clears both before it returns.
 */
#include "support/windowimport.h"

#include "app/mainwindow.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "importexport/anchorimport.h"
#include "importexport/progressdialog.h"
#include "support/postedeventwaits.h"
#include "support/scriptedprompts.h"
#include "views/anchorsviewwidget.h"
#include "views/csvimportrun.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <atomic>

namespace {

// The first area of that name wins; null when none matches, and the constructor then leaves the
// current object as it is.
SubLocation *areaNamed(const Document *document, const QString &name)
{
    for (SubLocation *area : document->getPlaceModel()->getSubLocations()) {
        if (area->getName() == name)
            return area;
    }
    return nullptr;
}

// The nanoseconds until the event loop runs a zero timer: how soon a window shown now would
// paint.
qint64 eventLoopAnswerNs()
{
    // The loop also delivers whatever else is pending, so a backlog of events on this thread
    // lengthens the result.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    return clock.nsecsElapsed();
}

// Null when there is no such descendant, where child() of widgetlookup.h would stop the test.
template <class Widget>
Widget *named(const QObject *parent, const char *name)
{
    return parent->findChild<Widget *>(QLatin1String(name));
}

} // namespace

// The document is released into a raw pointer because the destructor has to delete it at a set
// moment, after the window.
WindowImport::WindowImport(std::unique_ptr<Document> document, const QString &areaName)
    : m_window(std::make_unique<MainWindow>())
    , m_document(document.release())
{
    m_window->resize(1366, 768);
    m_window->setDefaultDockGeometry();
    m_window->setCurrentDocument(m_document, false);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("WindowImport: the main window was not exposed");
    auto *log = named<QDockWidget>(m_window.get(), "dock_log");
    m_window->addDockWidget(Qt::BottomDockWidgetArea, log);
    log->show();
    if (SubLocation *area = areaNamed(m_document, areaName))
        m_document->getPlaceModel()->setCurrentObject(area);
    // The plan and the tables fill in from the event loop.
    QTest::qWait(200);
}

// The order matters: the project is closed while the window still lives, and the document goes
// last so that the window never outlives it.
WindowImport::~WindowImport()
{
    closeProject();
    m_window.reset();
    delete m_document;
}

// Acts on the manager's current document; when there is none, as after an earlier close, it only
// times the check. A test may thus close the project itself before the destructor does.
qint64 WindowImport::closeProject()
{
    QElapsedTimer clock;
    clock.start();
    if (DocumentsManager::Instance()->getCurrentDocument())
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return clock.nsecsElapsed();
}

void WindowImport::setDebugLog(bool on)
{
    // trigger() flips a checkable action, so it is called only when the state differs; asking for
    // the present state must not toggle it.
    if (auto *debugLog = named<QAction>(m_window.get(), "action_debug_log")) {
        if (debugLog->isChecked() != on)
            debugLog->trigger();
    }
    m_window->setDebugFile(on);
}

// The lambdas below hold references to this call's locals, which works because the panel's command
// runs the whole import before it returns.
WindowImport::Run WindowImport::importRows(const QList<Row> &rows, int pauseMs,
                                           const std::function<void(QProgressBar *, int, int)> &whileRunning)
{
    Run run;
    QElapsedTimer clock;
    // Atomic because the job's thread writes them; -1 stays when the signal never came.
    std::atomic<qint64> startNs{-1};
    std::atomic<qint64> finishNs{-1};
    std::atomic<qint64> finishMarkNs{-1};
    // One slot for each tenth from 0 to 10, allocated up front so that the job's thread only
    // overwrites elements.
    QVector<qint64> tenths(11, -1);
    // Turns null if the job is deleted, which the report's handler checks before asking for the
    // count.
    QPointer<ImportThread> job;
    const int total = rows.size();
    answerWizardWith(rows);
    CsvImportRun::setJobFactory([&](QObject *parent, const QString &areaUid, const QString &path,
                                    const CsvImportRun::Fields &given) {
        auto *made = new AnchorImport(parent, areaUid, path, given);
        if (pauseMs >= 0)
            made->setRowPauseMs(pauseMs);
        job = made;
        // Direct: timed where the job emits them.
        QObject::connect(made, &ImportThread::Start, made, [&] { startNs = clock.nsecsElapsed(); },
                         Qt::DirectConnection);
        QObject::connect(made, &ImportThread::Finish, made, [&] {
                             finishNs = clock.nsecsElapsed();
                             finishMarkNs = PostedEventWaits::nowNs();
                         },
                         Qt::DirectConnection);
        QObject::connect(
                made, &ImportThread::Step, made,
                [&, total](int done, int) {
                    // With 10000 rows, tenth 3 matches done == 3000, and tenth 10 is capped at
                    // 9999, the last index. With 5 rows, tenths 2 and 3 both match row 1, so the
                    // loop goes on after a match. The test for a negative slot keeps the first
                    // time.
                    for (int tenth = 0; tenth <= 10; ++tenth) {
                        if (done == qMin(total - 1, tenth * total / 10) && tenths[tenth] < 0)
                            tenths[tenth] = clock.nsecsElapsed();
                    }
                },
                Qt::DirectConnection);
        if (whileRunning) {
            // Connected once the job runs, after the progress dialog's bar: the caller sees the
            // bar as the step left it.
            QObject::connect(
                    made, &ImportThread::Start, made,
                    [made, this, &whileRunning] {
                        // The window as receiver brings the callback to its thread, and the job
                        // waits until it returns. Such a connection deadlocks if sender and
                        // receiver share a thread, so Step must come from another one while this
                        // thread runs an event loop.
                        QObject::connect(
                                made, &ImportThread::Step, m_window.get(),
                                [&whileRunning](int done, int count) {
                                    // The bar is looked up anew at each step and is null when no
                                    // modal dialog with a progress_bar is active, so whileRunning
                                    // must accept null.
                                    auto *dialog = qApp->activeModalWidget();
                                    QProgressBar *bar = dialog ? dialog->findChild<QProgressBar *>(
                                                                         QStringLiteral("progress_bar"))
                                                               : nullptr;
                                    whileRunning(bar, done, count);
                                },
                                Qt::BlockingQueuedConnection);
                    },
                    Qt::DirectConnection);
        }
        return made;
    });
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    prompts.answerMessage(QMessageBox::Ok, [&](const ScriptedPrompts::Call &) {
        run.reportNs = clock.nsecsElapsed();
        run.reported = true;
        if (job)
            run.added = job->getAdded();
        // The nested loop runs while the report is still being answered; reportMarkNs is read
        // after it and so includes its time.
        run.summaryAnsweredNs = run.reportNs + eventLoopAnswerNs();
        run.reportMarkNs = PostedEventWaits::nowNs();
    });

    auto *panel = named<AnchorsViewWidget>(m_window.get(), "anchors_view");
    // Started after all the setup, so that every time counts from the command; the factory's
    // connections first use the clock inside it.
    clock.start();
    panel->onImportCSV();
    run.returnedNs = clock.nsecsElapsed();
    run.answeredNs = run.returnedNs + eventLoopAnswerNs();

    // The job factory refers to locals of this call and must not stay installed after it.
    CsvImportRun::setWizardFactory({});
    CsvImportRun::setJobFactory({});
    run.startNs = startNs;
    run.finishNs = finishNs;
    run.finishMarkNs = finishMarkNs;
    run.tenthsNs = tenths.toList();
    return run;
}

void WindowImport::answerWizardWith(const QList<Row> &rows)
{
    // rows is captured by value because the factory outlives this call.
    CsvImportRun::setWizardFactory([rows](QWidget *, const CsvImportRun::Fields &) {
        CsvWizardChoice choice;
        choice.result = QDialog::Accepted;
        choice.path = QStringLiteral("/data/anchors.csv");
        choice.rows = rows;
        return choice;
    });
}

QList<WindowImport::Row> WindowImport::anchorRows(int count, const QRect &spread)
{
    QList<Row> rows;
    rows.reserve(count);
    for (int index = 0; index < count; ++index) {
        // Index 250 gives "Imported 251", MAC 0A00000000FB (251 in ten hex digits) and, as a
        // multiple of 50, a BRIDGE. In the default spread it lies at x = 1000 + 50 * 40000 / 100 =
        // 21000 and y = 1000 + 2 * 24000 / 80 = 1600. Places repeat after 8000 rows; names and
        // MACs do not.
        rows.append({{"name", QStringLiteral("Imported %1").arg(index + 1)},
                     {"mac_address", QStringLiteral("0A%1").arg(index + 1, 10, 16, QLatin1Char('0')).toUpper()},
                     {"type", index % 50 ? QStringLiteral("ANCHOR") : QStringLiteral("BRIDGE")},
                     {"loc_x", QString::number(spread.left() + index % 100 * spread.width() / 100)},
                     {"loc_y", QString::number(spread.top() + index / 100 % 80 * spread.height() / 80)},
                     {"loc_z", QStringLiteral("2500")}});
    }
    return rows;
}
