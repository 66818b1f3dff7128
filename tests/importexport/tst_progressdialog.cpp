#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "common/jobwaitdialog.h"
#include "common/runningjobs.h"
#include "importexport/anchorimport.h"
#include "importexport/importassociationdialog.h"
#include "importexport/importerrorsdialog.h"
#include "importexport/progressdialog.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/fakeimport.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/stderrcapture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/csvimportrun.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

using Row = QHash<QString, QVariant>;
using Rows = QList<Row>;

const QString kHall = QStringLiteral("area-hall");

// A row from "name,mac,x" as the wizard gives it.
Row csvRow(const QString &line)
{
    static const QStringList keys{"name", "mac_address", "type", "loc_x", "loc_y", "loc_z"};
    const QStringList cells = line.split(QLatin1Char(','));
    Row row;
    for (int at = 0; at < keys.size(); ++at)
        row.insert(keys.at(at), cells.value(at));
    return row;
}

Rows csvRows(const QStringList &lines)
{
    Rows rows;
    for (const QString &line : lines)
        rows.append(csvRow(line));
    return rows;
}

// Area "Hall" with the anchor "Hall A" (x 1200) holding node AABBCCDDEEFF, made current.
struct Project
{
    Project()
        : document(DocumentBuilder::build(QStringLiteral(
                  R"({"anchors": [{"name": "Hall A", "area": "Hall", "mac": "AABBCCDDEEFF", "x": 1200}]})")))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    QStringList anchorNames() const
    {
        QStringList names;
        for (Anchor *anchor : document->getNodesModel()->getAnchors())
            names.append(anchor->getName());
        names.sort();
        return names;
    }
    QString hallAx() const { return DocumentBuilder::anchor(document.get(), "Hall A")->value("loc_x").toString(); }

    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
};

// A job on the heap, as the panels make them: the dialog schedules its deletion.
AnchorImport *anchorJob(const QStringList &lines)
{
    auto *job = new AnchorImport(nullptr, kHall, QStringLiteral("anchors.csv"), csvRows(lines));
    job->setRowPauseMs(0);
    return job;
}

// Holds the job at its start until released, so that a test sees the dialog as it opens.
struct StartGate
{
    explicit StartGate(ImportThread *job)
    {
        QObject::connect(
                job, &ImportThread::Start, job, [this] { ++started, held.tryAcquire(1, 30000); },
                Qt::DirectConnection);
    }
    void release() { held.release(); }

    QSemaphore held;
    std::atomic<int> started{0};
};

QStringList visibleButtons(const ProgressDialog *dialog)
{
    QStringList shown;
    for (const char *name : {"button_confirm", "button_abort", "button_continue"}) {
        auto *button = child<QPushButton>(dialog, name);
        if (button->isVisible())
            shown.append(button->text());
    }
    return shown;
}

QStringList headerTexts(const QTableView *table)
{
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts.append(table->model()->headerData(column, Qt::Horizontal).toString());
    return texts;
}

} // namespace

// Runs in a child process on a virtual screen (TestProgressDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void abortAsked()
    {
        const QDir folder(screenCheckArguments().value(0));
        JobScript script;
        script.rows = 4;
        script.gated = true;
        script.letPass(2);
        auto *job = new FakeImport(nullptr, QStringLiteral("anchors.csv"), &script);
        ProgressDialog dialog(nullptr, job);
        QStringList buttons;
        whenShown(&dialog, [&] {
            QTRY_COMPARE(script.rowsDone.load(), 2);
            QTest::mouseClick(child<QPushButton>(&dialog, "button_abort"), Qt::LeftButton);
            QCoreApplication::processEvents();
            buttons = visibleButtons(&dialog);
            QVERIFY(dialog.grab().toImage().save(folder.filePath(QStringLiteral("import_progress_abort.png"))));
            QTest::mouseClick(child<QPushButton>(&dialog, "button_confirm"), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(buttons, (QStringList{"&Confirm", "&Continue"}));
    }

    // Arguments: the folder for the picture. The forecast of a file whose rows repeat names,
    // as the real message box shows it.
    void forecastNotesShown()
    {
        const QDir folder(screenCheckArguments().value(0));
        Project project;
        QStringList lines;
        for (const char *name : {"Dup", "Dup", "Dup", "Hall B", "Hall B", "Gate", "Gate", "Pole 1", "Pole 1",
                                 "Pole 2", "Pole 2", "Pole 3", "Pole 3", "Hall A"})
            lines << QString::fromLatin1(name);
        AnchorImport *job = anchorJob(lines);
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QString text;
        ModalScript modals;
        modals.on<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QVERIFY(box->grab().toImage().save(folder.filePath(QStringLiteral("import_forecast_notes.png"))));
            // The box is wide enough that its text wraps into lines, not a column.
            QVERIFY(box->width() > 300);
            box->button(QMessageBox::Cancel)->click();
        });
        ProgressDialog dialog(&window, job);
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(modals.pending(), 0);
        QVERIFY2(text.contains(QLatin1String("rows repeat the name of an earlier row")), qPrintable(text));
    }
};

class TestProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void forecastDeclined();
    void forecastAccepted();
    void barFollowsTheRows();
    void stopNeedsConfirmation_data();
    void stopNeedsConfirmation();
    void abortStatesItsQuestion();
    void importWaitsForItsQuestion_data();
    void importWaitsForItsQuestion();
    void jobWithoutRows();
    void withoutJob();
    void rowsInError_data();
    void rowsInError();
    void questionCancelledEndToEnd();
    void checkOffTheGuiThread_data();
    void checkOffTheGuiThread();
    void screenshot();
};

void TestProgressDialog::checkOffTheGuiThread_data()
{
    QTest::addColumn<bool>("aborted"); // Abort while the rows are checked, else let the check end
    QTest::newRow("aborted") << true;
    QTest::newRow("ends") << false;
}

// The rows are checked on a thread of their own; a check that lasts shows its progress in a
// window of its own, whose Cancel ends it at once with nothing imported. One that ends goes
// on to the forecast and the import.
void TestProgressDialog::checkOffTheGuiThread()
{
    QFETCH(bool, aborted);
    JobScript script;
    script.rows = 3;
    script.toAdd = 3;
    script.holdCheck = true;
    auto *job = new FakeImport(nullptr, QStringLiteral("anchors.csv"), &script);
    ScriptedPrompts prompts;
    if (!aborted)
        prompts.answerMessage(QMessageBox::Yes);
    CapturedLog log;
    QString title;
    QString label;
    ModalScript modals;
    modals.on<JobWaitDialog>([&](JobWaitDialog *shown) {
        title = shown->windowTitle();
        label = child<QLabel>(shown, "label")->text();
        if (aborted)
            child<QDialogButtonBox>(shown, "buttons")->button(QDialogButtonBox::Cancel)->click();
        else
            script.holdCheck = false;
    });
    ProgressDialog dialog(nullptr, job);
    QCOMPARE(dialog.exec(), aborted ? 0 : 1);
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(title, QStringLiteral("Importing Fakes"));
    QCOMPARE(label, QStringLiteral("Checking the rows…"));
    QVERIFY(!script.checkedOnGuiThread);
    QCOMPARE(script.started.load(), !aborted);
    QCOMPARE(script.rowsDone.load(), aborted ? 0 : 3);
    if (aborted)
        QCOMPARE(log.messages.last(), QStringLiteral("The import was cancelled: nothing was changed."));
}

// Declining the forecast starts nothing, changes nothing, says so in the log, and the job
// still goes.
void TestProgressDialog::forecastDeclined()
{
    Project project;
    QPointer<AnchorImport> job = anchorJob({"Hall A,,,1500", "Hall B", "Hall C"});
    StartGate gate(job);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Cancel);
    CapturedLog log;
    QWidget window;
    window.show();
    {
        ProgressDialog dialog(&window, job);
        QCOMPARE(dialog.exec(), 0);
    }
    QCOMPARE(log.messages.size(), 2);
    QVERIFY2(log.messages.first().startsWith(QStringLiteral("Importing Anchors from CSV")), qPrintable(log.messages.first()));
    QCOMPARE(log.messages.last(), QStringLiteral("The import was cancelled: nothing was changed."));
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &asked = prompts.calls().at(0);
    QCOMPARE(asked.text, QStringLiteral("The import will add 2 anchors and update 1 anchor."));
    QCOMPARE(asked.title, QStringLiteral("Importing Anchors"));
    // Asked before the progress shows: over the window the import started from.
    QCOMPARE(asked.parent, &window);
    QCOMPARE(asked.icon, QMessageBox::Information);
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(asked.buttonTexts, (QMap<QMessageBox::StandardButton, QString>{{QMessageBox::Yes, "Continue"}}));
    QCOMPARE(gate.started.load(), 0);
    QCOMPARE(project.anchorNames(), QStringList{"Hall A"});
    QCOMPARE(project.hallAx(), QStringLiteral("1200"));
    QVERIFY(job);
    QTRY_VERIFY(!job);
}

void TestProgressDialog::forecastAccepted()
{
    Project project;
    AnchorImport *job = anchorJob({"Hall A,,,1500", "Hall B", "Hall C"});
    StartGate gate(job);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    ModalScript modals;
    QString title;
    QString label;
    QStringList buttons;
    QPair<int, int> range;
    modals.on<ProgressDialog>([&](ProgressDialog *dialog) {
        title = dialog->windowTitle();
        label = child<QLabel>(dialog, "label")->text();
        buttons = visibleButtons(dialog);
        auto *bar = child<QProgressBar>(dialog, "progress_bar");
        range = qMakePair(bar->minimum(), bar->maximum());
        gate.release();
    });
    ProgressDialog dialog(nullptr, job);
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(title, QStringLiteral("Importing Anchors"));
    QCOMPARE(label, QStringLiteral("Anchors:"));
    QCOMPARE(buttons, QStringList{"&Abort"});
    QCOMPARE(range, qMakePair(0, 3));
    QCOMPARE(project.anchorNames(), (QStringList{"Hall A", "Hall B", "Hall C"}));
    QCOMPARE(project.hallAx(), QStringLiteral("1500"));
}

// The job applies its rows on this thread, several in one visit, and the bar takes each
// row's step on the way.
void TestProgressDialog::barFollowsTheRows()
{
    Project project;
    AnchorImport *job = anchorJob({"Hall B", "Hall C", "Hall D", "Hall E"});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    ProgressDialog dialog(nullptr, job);
    auto *bar = child<QProgressBar>(&dialog, "progress_bar");
    QList<int> values;
    connect(bar, &QProgressBar::valueChanged, bar, [&values](int value) { values.append(value); });
    QCOMPARE(dialog.exec(), 1);
    // The bar stands at 0 when it opens, so the first row's step moves it nowhere.
    QCOMPARE(values, (QList<int>{1, 2, 3}));
    QCOMPARE(bar->maximum(), 4);
    QCOMPARE(project.anchorNames(), (QStringList{"Hall A", "Hall B", "Hall C", "Hall D", "Hall E"}));
}

void TestProgressDialog::stopNeedsConfirmation_data()
{
    QTest::addColumn<QString>("ask");    // how the stop is asked for
    QTest::addColumn<bool>("confirmed"); // Confirm, else Continue
    QTest::newRow("Escape, then Continue") << "escape" << false;
    QTest::newRow("close button, then Continue") << "close" << false;
    QTest::newRow("Abort, then Continue") << "abort" << false;
    QTest::newRow("Escape, then Confirm") << "escape" << true;
    QTest::newRow("Abort, then Confirm") << "abort" << true;
}

// Four rows; the stop is asked for after two of them.
void TestProgressDialog::stopNeedsConfirmation()
{
    QFETCH(QString, ask);
    QFETCH(bool, confirmed);
    JobScript script;
    script.rows = 4;
    script.gated = true;
    script.letPass(2);
    auto *job = new FakeImport(nullptr, QStringLiteral("anchors.csv"), &script);
    ProgressDialog dialog(nullptr, job);
    auto *bar = child<QProgressBar>(&dialog, "progress_bar");
    ModalScript modals;
    modals.on<ProgressDialog>([&](ProgressDialog *shown) {
        QTRY_COMPARE(script.rowsDone.load(), 2);
        QCOMPARE(bar->value(), 1);
        if (ask == QLatin1String("escape"))
            QTest::keyClick(shown, Qt::Key_Escape);
        else if (ask == QLatin1String("close"))
            shown->close();
        else
            QTest::mouseClick(child<QPushButton>(shown, "button_abort"), Qt::LeftButton);
        QVERIFY(shown->isVisible());
        QCOMPARE(visibleButtons(shown), (QStringList{"&Confirm", "&Continue"}));
        if (confirmed) {
            QTest::mouseClick(child<QPushButton>(shown, "button_confirm"), Qt::LeftButton);
            // A step already on its way no longer moves the bar.
            shown->onStep(2, 4);
            QCOMPARE(bar->value(), 1);
            QCOMPARE(visibleButtons(shown), (QStringList{"&Confirm", "&Continue"}));
        } else {
            QTest::mouseClick(child<QPushButton>(shown, "button_continue"), Qt::LeftButton);
            QCOMPARE(visibleButtons(shown), QStringList{"&Abort"});
            QVERIFY(!job->isBreakRequested());
        }
        script.letPass(2);
    });
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(script.rowsDone.load(), confirmed ? 2 : 4);
    QCOMPARE(bar->value(), confirmed ? 1 : 3);
}

// Abort puts the question above Confirm and Continue; Continue takes it away, Confirm says
// that the import is stopping.
void TestProgressDialog::abortStatesItsQuestion()
{
    JobScript script;
    script.rows = 4;
    script.gated = true;
    script.letPass(1);
    auto *job = new FakeImport(nullptr, QStringLiteral("anchors.csv"), &script);
    ProgressDialog dialog(nullptr, job);
    auto *question = child<QLabel>(&dialog, "label_question");
    QStringList seen;
    ModalScript modals;
    modals.on<ProgressDialog>([&](ProgressDialog *shown) {
        QTRY_COMPARE(script.rowsDone.load(), 1);
        seen << (question->isVisible() ? question->text() : QStringLiteral("-"));
        QTest::mouseClick(child<QPushButton>(shown, "button_abort"), Qt::LeftButton);
        seen << (question->isVisible() ? question->text() : QStringLiteral("-"));
        QTest::mouseClick(child<QPushButton>(shown, "button_continue"), Qt::LeftButton);
        seen << (question->isVisible() ? question->text() : QStringLiteral("-"));
        QTest::keyClick(shown, Qt::Key_Escape);
        QTest::mouseClick(child<QPushButton>(shown, "button_confirm"), Qt::LeftButton);
        seen << (question->isVisible() ? question->text() : QStringLiteral("-"));
        // The question stands above the two buttons.
        QVERIFY(question->geometry().bottom() < child<QPushButton>(shown, "button_confirm")->geometry().top());
        script.letPass(3);
    });
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(seen, (QStringList{"-",
                                "Stop the import after the row at hand? The rows imported so far stay in the project.",
                                "-", "Stopping the import after the row at hand…"}));
}

void TestProgressDialog::importWaitsForItsQuestion_data()
{
    QTest::addColumn<QString>("answer"); // Continue, Confirm, or the project closes meanwhile
    QTest::addColumn<int>("result");
    QTest::newRow("Continue") << "continue" << 1;
    QTest::newRow("Confirm") << "confirm" << 1;
    QTest::newRow("the project closes") << "close" << 0;
}

// While "Stop the import after the row at hand?" is open the import adds no row beyond the
// one at hand; Continue lets it go on to the end, Confirm stops it where it waits, and so
// does closing the project (or the program) while the question is open.
void TestProgressDialog::importWaitsForItsQuestion()
{
    QFETCH(QString, answer);
    QFETCH(int, result);
    Project project;
    QStringList lines;
    for (int row = 0; row < 300; ++row)
        lines << QStringLiteral("Row %1").arg(row);
    AnchorImport *job = anchorJob(lines);
    // The job waits before its fifth row until Abort is clicked, so that the rows cannot all be
    // through before the question, however the threads are scheduled.
    constexpr int kAbortAt = 4;
    QSemaphore aborted;
    QObject::connect(
            job, &ImportThread::Step, job,
            [&aborted](int done, int) {
                if (done == kAbortAt)
                    aborted.tryAcquire(1, 30000);
            },
            Qt::DirectConnection);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    const auto anchorCount = [&project] { return project.document->getNodesModel()->getAnchors().size(); };
    int whenAsked = -1;
    int whileOpen = -1;
    ModalScript modals;
    modals.on<ProgressDialog>([&](ProgressDialog *shown) {
        // Released on every way out, a failed check's included, so that the job never waits on.
        auto release = qScopeGuard([&aborted] { aborted.release(); });
        QTRY_COMPARE(anchorCount(), 1 + kAbortAt);
        QTest::mouseClick(child<QPushButton>(shown, "button_abort"), Qt::LeftButton);
        release.dismiss();
        aborted.release();
        // The row at hand ends; then the import waits.
        QTRY_VERIFY(job->isHeld());
        whenAsked = anchorCount();
        QTest::qWait(200);
        whileOpen = anchorCount();
        QVERIFY(job->isHeld());
        if (answer == QLatin1String("close"))
            RunningJobs::requestStop();
        else
            QTest::mouseClick(child<QPushButton>(shown, answer == QLatin1String("confirm") ? "button_confirm"
                                                                                            : "button_continue"),
                              Qt::LeftButton);
    });
    ProgressDialog dialog(nullptr, job);
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(modals.pending(), 0);
    // The row at hand when Abort was clicked ended, and no other began.
    QCOMPARE(whenAsked, 2 + kAbortAt);
    QCOMPARE(whileOpen, whenAsked);
    QCOMPARE(anchorCount(), answer == QLatin1String("continue") ? 301 : whenAsked);
}

// Without rows there is nothing to forecast: the bar stays busy until the job ends.
void TestProgressDialog::jobWithoutRows()
{
    JobScript script;
    auto *job = new FakeImport(nullptr, QStringLiteral("empty.csv"), &script);
    StartGate gate(job);
    ScriptedPrompts prompts;
    ModalScript modals;
    QPair<int, int> range(-1, -1);
    modals.on<ProgressDialog>([&](ProgressDialog *dialog) {
        auto *bar = child<QProgressBar>(dialog, "progress_bar");
        range = qMakePair(bar->minimum(), bar->maximum());
        gate.release();
    });
    ProgressDialog dialog(nullptr, job);
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(range, qMakePair(0, 0));
    QVERIFY(prompts.calls().isEmpty());
}

void TestProgressDialog::withoutJob()
{
    CapturedLog log;
    ProgressDialog dialog(nullptr, nullptr);
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(log.warnings, QStringList{"ProgressDialog::exec(): m_thread is null"});
}

void TestProgressDialog::rowsInError_data()
{
    QTest::addColumn<bool>("anchors"); // the anchor import, else a fake job
    QTest::addColumn<QString>("title");
    QTest::newRow("anchors") << true << "Importing Anchors";
    QTest::newRow("another job") << false << "Importing Fakes";
}

// One failing row among good ones: only the list of errors shows, nothing is imported.
void TestProgressDialog::rowsInError()
{
    QFETCH(bool, anchors);
    QFETCH(QString, title);
    Project project;
    JobScript script;
    script.errors = 1;
    ImportThread *job = anchors ? static_cast<ImportThread *>(anchorJob({"Hall B", "", "Hall C,,,1500"}))
                                : new FakeImport(nullptr, QStringLiteral("anchors.csv"), &script);
    StartGate gate(job);
    ScriptedPrompts prompts;
    QWidget panel;
    ModalScript modals;
    QStringList shown;
    modals.on<ImportErrorsDialog>([&](ImportErrorsDialog *dialog) {
        auto *table = child<QTableView>(dialog, "table");
        const QAbstractItemModel *model = table->model();
        shown << dialog->windowTitle() << child<QLabel>(dialog, "label")->text() << headerTexts(table)
              << QString::number(model->rowCount()) << model->index(0, 0).data().toString()
              << model->index(0, 1).data().toString();
        QCOMPARE(dialog->parentWidget(), &panel);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ProgressDialog dialog(&panel, job);
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(shown, (QStringList{title,
                                 "Errors have been detected in the CSV file that prevent the data import process "
                                 "from continuing:",
                                 "Line", "Column", "Value", "Description", "1", anchors ? "2" : "1", "Name"}));
    QVERIFY(prompts.calls().isEmpty());
    QCOMPARE(gate.started.load(), 0);
    QCOMPARE(project.anchorNames(), QStringList{"Hall A"});
    QCOMPARE(project.hallAx(), QStringLiteral("1200"));
}

// The panels' run: Cancel at the association question stops after that row; the dialog,
// destroyed right after exec, lets the job's thread end first.
void TestProgressDialog::questionCancelledEndToEnd()
{
    Project project;
    QPointer<AnchorImport> job = anchorJob({"Hall C", "Hall B,AABBCCDDEEFF", "Hall D"});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    QWidget panel;
    ModalScript modals;
    QString asked;
    modals.on<ImportAssociationDialog>([&](ImportAssociationDialog *dialog) {
        asked = dialog->windowTitle();
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    int result = -1;
    QString stderrText;
    {
        StderrCapture capture;
        result = CsvImportRun::runJob(&panel, job, ImportAssociationDialog::ImportAnchors,
                                      project.document->getNodesModel());
        stderrText = capture.text();
    }
    QCOMPARE(result, 1);
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(asked, QStringLiteral("Importing Anchors"));
    QVERIFY2(!stderrText.contains(QLatin1String("QThread: Destroyed")), qPrintable(stderrText));
    QCOMPARE(project.anchorNames(), (QStringList{"Hall A", "Hall B", "Hall C"}));
    QCOMPARE(project.document->getNodesModel()->findNodeByMac("AABBCCDDEEFF")->parent(),
             static_cast<IProperties *>(DocumentBuilder::anchor(project.document.get(), "Hall A")));
    QTRY_VERIFY(!job);
}

void TestProgressDialog::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("abortAsked"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("import_progress_abort.png"))).isNull());
    skipped = false;
    const QString forecastFailure = runScreenCheck(QSize(1280, 800), QStringLiteral("forecastNotesShown"), folder,
                                                   &skipped);
    QVERIFY2(forecastFailure.isEmpty() || skipped, qPrintable(forecastFailure));
    if (!skipped)
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("import_forecast_notes.png"))).isNull());
}

namespace {
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestProgressDialog, runChecks)
#include "tst_progressdialog.moc"
