// The anchors panel's "Import CSV" as a person runs it in the main window: the window shown
// with its plan, docks and log, the job and the progress dialog as the panel makes them.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "common/logtexteditwidget.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "importexport/importassociationdialog.h"
#include "support/benchtiming.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/windowimport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

// The project's live anchors.
int anchorCount(const Document *document)
{
    int count = 0;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (!anchor->isDeleted())
            ++count;
    }
    return count;
}

QPushButton *button(const char *name)
{
    QWidget *dialog = QApplication::activeModalWidget();
    return dialog ? dialog->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

// A click that reaches the button through the event queue, as a person's click does.
void postClick(QWidget *target)
{
    const QPoint centre = target->rect().center();
    const QPoint global = target->mapToGlobal(centre);
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

} // namespace

class TestImportInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }

    void largeImportLeavesTheWindowAnswering();
    void confirmStopsAtTheRowAtHand_data();
    void confirmStopsAtTheRowAtHand();
    void stepReachesABlockingQueuedReceiver_data();
    void stepReachesABlockingQueuedReceiver();
};

// 10,000 new anchors with the debug log on, as the walk that found the freeze ran: the import's
// summary comes soon after the last row and is painted at once, the window answers once it is
// closed, the application has nothing left to do afterwards, and the project closes in moments.
// Rows are applied without the pause between them, which the window's state after the last row
// does not depend on.
void TestImportInWindow::largeImportLeavesTheWindowAnswering()
{
    // The sanitizers make every allocation many times slower: they check a sample.
    const bool sample = TestEnvironment::underSanitizer();
    const int kRows = sample ? 1000 : 10000;
    // The bounds tell a window that freezes (for tens of seconds, as it once did) from one that
    // answers; how soon it answers is the benchmark's to measure, on a machine that may be busy.
    const qint64 answerBoundNs = (sample ? 8 : 3) * qint64(1000000000);
    WindowImport app(DocumentBuilder::build(), QStringLiteral("Hall"));
    app.setDebugLog(true);
    const int before = anchorCount(app.document());

    // Spread over the part of the plan the window shows, as a site's anchors are.
    const WindowImport::Run run = app.importRows(WindowImport::anchorRows(kRows, QRect(-800, -250, 1600, 500)), 0);
    app.setDebugLog(false);
    QVERIFY(run.reported);
    QCOMPARE(run.added, kRows);
    QCOMPARE(anchorCount(app.document()), before + kRows);
    // What comes between the last row and the summary (the views and the plan taking the new
    // anchors) is timed by the benchmark; here it is only held to a few seconds.
    QVERIFY2(run.reportNs - run.finishNs < 3 * answerBoundNs,
             qPrintable(QStringLiteral("the summary came %1 ms after the last row")
                                .arg((run.reportNs - run.finishNs) / 1000000)));
    QVERIFY2(run.summaryAnsweredNs - run.reportNs < answerBoundNs,
             qPrintable(QStringLiteral("the summary's event loop answered after %1 ms")
                                .arg((run.summaryAnsweredNs - run.reportNs) / 1000000)));
    QVERIFY2(run.answeredNs - run.returnedNs < answerBoundNs,
             qPrintable(QStringLiteral("the window's event loop answered %1 ms after the import")
                                .arg((run.answeredNs - run.returnedNs) / 1000000)));

    // Idle once the log dock has shown the import's lines: the window repaints what it shows
    // now and then, and does nothing else.
    auto *log = app.window().findChild<LogTextEditWidget *>();
    QVERIFY(log);
    QTRY_VERIFY_WITH_TIMEOUT(log->pendingLines() == 0, 60000);
    // What the import left to finish may trail on a busy machine: the application has to settle
    // within a few watches, and a window that keeps a core busy never does.
    constexpr int kWatchMs = 2000;
    constexpr int kWatches = 8;
    double share = 1.0;
    for (int watch = 0; watch < kWatches && share >= 0.10; ++watch) {
        const qint64 startNs = processCpuNs();
        QTest::qWait(kWatchMs);
        share = double(processCpuNs() - startNs) / 1e6 / kWatchMs;
    }
    QVERIFY2(share < 0.10, qPrintable(QStringLiteral("%1 % of a processor while idle").arg(share * 100.0, 0, 'f', 0)));

    // Closing the project refreshes every marker once more before they go: it once read the
    // whole scene for each marker's tool tip, for over a minute.
    const qint64 closingNs = app.closeProject();
    QVERIFY2(closingNs < 3 * answerBoundNs,
             qPrintable(QStringLiteral("closing the project took %1 ms").arg(closingNs / 1000000)));
}

void TestImportInWindow::confirmStopsAtTheRowAtHand_data()
{
    // How the stop is asked for at row kStopAt: the button or key, and whether it reaches the
    // dialog through the event queue, as a person's click does, or at once.
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("queued");
    QTest::newRow("Abort and Confirm clicked at once") << false << false;
    QTest::newRow("Abort and Confirm clicked through the queue") << false << true;
    QTest::newRow("Escape and Confirm through the queue") << true << true;
}

// The bar shows the row at hand, the question comes within a row of the click, and Confirm
// stops the import at the row at hand: no row is added after it. A click that comes through the
// queue finds the row at hand begun: that row ends, and the import then waits for the answer
// without beginning another however long the question stays open.
void TestImportInWindow::confirmStopsAtTheRowAtHand()
{
    QFETCH(bool, escape);
    QFETCH(bool, queued);
    constexpr int kRows = 300;
    constexpr int kStopAt = 100;
    // How long the question stays open with the import waiting before it is confirmed.
    constexpr int kOpenMs = 300;
    WindowImport app(DocumentBuilder::build(), QStringLiteral("Hall"));
    const int before = anchorCount(app.document());
    QStringList faults;
    int lastStep = -1;
    int confirmedAt = -1;
    int abortedAt = -1;
    // Watches the question once it is asked through the queue, and confirms it once the row at
    // hand has ended and nothing more came for a while.
    QTimer watch;
    watch.setInterval(20);
    QElapsedTimer heldFor;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QPushButton *confirm = button("button_confirm");
        const int applied = anchorCount(app.document()) - before;
        if (applied > kStopAt + 1) {
            faults << QStringLiteral("%1 rows applied while the question was open").arg(applied);
            watch.stop();
            return;
        }
        if (!confirm || !confirm->isVisible() || applied != kStopAt + 1)
            return;
        if (abortedAt < 0)
            abortedAt = kStopAt;
        if (!heldFor.isValid())
            heldFor.start();
        if (heldFor.elapsed() < kOpenMs)
            return;
        watch.stop();
        postClick(confirm);
        confirmedAt = applied;
    });
    const auto atStep = [&](QProgressBar *bar, int done, int total) {
        lastStep = done;
        QCOMPARE(total, kRows);
        if (!bar || bar->value() != done)
            faults << QStringLiteral("row %1: the bar shows %2").arg(done).arg(bar ? bar->value() : -1);
        // The job waits here before the row: the rows before it are all applied.
        if (anchorCount(app.document()) != before + done)
            faults << QStringLiteral("row %1: %2 rows applied").arg(done).arg(anchorCount(app.document()) - before);
        QPushButton *confirm = button("button_confirm");
        QVERIFY(confirm);
        if (done == kStopAt) {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!queued) {
                QTest::mouseClick(button("button_abort"), Qt::LeftButton);
                QVERIFY(confirm->isVisible());
                abortedAt = done;
                QTest::mouseClick(confirm, Qt::LeftButton);
                confirmedAt = done;
            } else {
                if (escape)
                    QCoreApplication::postEvent(dialog,
                                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                else
                    postClick(button("button_abort"));
                watch.start();
            }
        } else if (done > kStopAt) {
            faults << QStringLiteral("row %1 begun after the stop was asked for").arg(done);
        }
    };

    const WindowImport::Run run = app.importRows(WindowImport::anchorRows(kRows), -1, atStep);
    watch.stop();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QCOMPARE(abortedAt, kStopAt);
    QVERIFY(confirmedAt >= kStopAt);
    QVERIFY(run.reported);
    // Every row begun before the stop was applied; none after it.
    QCOMPARE(lastStep, kStopAt);
    QCOMPARE(run.added, confirmedAt);
    QCOMPARE(anchorCount(app.document()), before + confirmedAt);
}

void TestImportInWindow::stepReachesABlockingQueuedReceiver_data()
{
    QTest::addColumn<bool>("ask");
    QTest::newRow("after the forecast's Continue") << false;
    QTest::newRow("around an association question") << true;
}

// A receiver on the GUI thread connected to Step with a blocking queued connection gets every
// step, in order, while the job waits before the row; the import ends as without it.
void TestImportInWindow::stepReachesABlockingQueuedReceiver()
{
    QFETCH(bool, ask);
    constexpr int kRows = 20;
    constexpr int kAskedRow = 7;
    WindowImport app(DocumentBuilder::build(R"({"anchors": [{"name": "Held", "area": "Hall", "mac": "AABBCC00A002"}]})"),
                     QStringLiteral("Hall"));
    QList<WindowImport::Row> rows = WindowImport::anchorRows(kRows);
    if (ask)
        rows[kAskedRow - 1].insert(QStringLiteral("mac_address"), QStringLiteral("AABBCC00A002"));
    ModalScript modals;
    if (ask) {
        // Keep the node with the anchor that holds it.
        modals.on<ImportAssociationDialog>([](ImportAssociationDialog *dialog) {
            dialog->findChild<QAbstractButton *>(QStringLiteral("rb_keep"))->click();
            dialog->accept();
        });
    }
    const int before = anchorCount(app.document());
    QList<int> steps;
    QStringList faults;
    const auto atStep = [&](QProgressBar *, int done, int total) {
        if (QThread::currentThread() != qApp->thread())
            faults << QStringLiteral("step %1 off the GUI thread").arg(done);
        if (total != kRows || anchorCount(app.document()) != before + done)
            faults << QStringLiteral("step %1 of %2 with %3 rows applied")
                              .arg(done)
                              .arg(total)
                              .arg(anchorCount(app.document()) - before);
        steps << done;
    };
    const WindowImport::Run run = app.importRows(rows, -1, atStep);

    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QList<int> expected;
    for (int done = 0; done < kRows; ++done)
        expected << done;
    QCOMPARE(steps, expected);
    QVERIFY(run.reported);
    QCOMPARE(run.added, kRows);
    QCOMPARE(modals.pending(), 0);
}

MORVANDE_TEST_MAIN(TestImportInWindow)
#include "tst_importinwindow.moc"
