/*
 * Runs TransferDialog's own exec() against jobs scripted by each test, and checks the labels,
 * bars, counters, questions and result it ends with. A test gives a TestJob a body that runs in
 * the job's thread and emits the job's signals, while the GUI side acts from callbacks: one that
 * runDialog() fires once the dialog's loop turns, and others that ScriptedPrompts calls when a
 * question is asked. The two threads meet in the atomic flags of TestJob, mainly through hold()
 * and released. Answers have to be queued before the dialog can ask. The last two tests run a real
 * DownloadTransfer against a simulated server instead.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "network/networkmanager.h"
#include "project/transferdialog.h"
#include "storage/downloadtransfer.h"
#include "storage/itransfer.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "simserver/simdemo.h"
#include "simserver/simfault.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {
// A job whose run() is written by the test. hold() keeps it running until the test
// releases it or the dialog stops it.
class TestJob : public ITransfer
{
public:
    TestJob(Document *document, std::function<void(TestJob &)> run)
        : ITransfer(document)
        , body(std::move(run))
    {
    }
    // The dialog is expected to take its window title from this text, so startsIdle() compares
    // against the same string.
    QString getTitle() const override { return QStringLiteral("Test job: host/project"); }

    void hold()
    {
        // Both conditions are needed: released is the test's way on, isBreak() the dialog's. A
        // confirmed break never sets released, so without the second check the job would spin on
        // and the dialog would wait for it forever.
        while (!released.load() && !isBreak())
            QThread::msleep(2);
    }
    using ITransfer::runOnDocumentThread;

    // Runs in the job's thread, so the bodies capture their data by value and share state with the
    // test only through the atomics below.
    std::function<void(TestJob &)> body;
    std::atomic<bool> released{false};
    // Raised by the body just before it calls runOnDocumentThread() and lowered after, so that the
    // GUI thread can tell when the job is waiting for it.
    std::atomic<bool> inDocumentCall{false};
    // Set as the last statement of a body; together with isFinished() it proves that the work
    // after Finished was really carried out.
    std::atomic<bool> workDone{false};

protected:
    void run() override
    {
        // startsIdle() passes an empty function, and calling an empty std::function throws
        // std::bad_function_call.
        if (body)
            body(*this);
    }
};

// Takes the level as a plain int so that data rows can hold numbers. The text "failed" is what a
// question about an aborted job has to name.
ApiError record(int level, const QString &name = QStringLiteral("Read Sites"))
{
    return ApiError(QStringLiteral("failed"), QStringLiteral("Site"), name, ApiError::eLevel(level), ApiError::Read);
}

// The dialog's widgets by their object names.
struct Form
{
    // findChild() returns null when no child has both that type and that name, so a renamed or
    // retyped widget shows up as a null pointer here.
    explicit Form(TransferDialog &dialog)
    {
        label1 = dialog.findChild<QLabel *>(QStringLiteral("label_state_1"));
        label2 = dialog.findChild<QLabel *>(QStringLiteral("label_state_2"));
        progress1 = dialog.findChild<QProgressBar *>(QStringLiteral("progress_state_1"));
        progress2 = dialog.findChild<QProgressBar *>(QStringLiteral("progress_state_2"));
        errors = dialog.findChild<QLabel *>(QStringLiteral("label_errors"));
        warnings = dialog.findChild<QLabel *>(QStringLiteral("label_warnings"));
        details = dialog.findChild<QToolButton *>(QStringLiteral("button_details"));
        detailsWidget = dialog.findChild<QWidget *>(QStringLiteral("widget_details"));
        finish = dialog.findChild<QPushButton *>(QStringLiteral("button_finish"));
        cancel = dialog.findChild<QPushButton *>(QStringLiteral("button_cancel"));
        table = dialog.findChild<QTableWidget *>(QStringLiteral("table"));
        text = dialog.findChild<QTextEdit *>(QStringLiteral("details"));
    }
    // Checked once, in startsIdle(); the other tests use the pointers without asking, so a widget
    // added to Form belongs in this condition too.
    bool complete() const
    {
        return label1 && label2 && progress1 && progress2 && errors && warnings && details && detailsWidget
               && finish && cancel && table && text;
    }

    // The widgets belong to the dialog, so a Form must not be used once its dialog is destroyed.
    QLabel *label1, *label2, *errors, *warnings;
    QProgressBar *progress1, *progress2;
    QToolButton *details;
    QWidget *detailsWidget;
    QPushButton *finish, *cancel;
    QTableWidget *table;
    QTextEdit *text;
};

// exec() with whileOpen run once the dialog is up; a dialog that stays open for half a
// minute is closed with -1 instead of hanging the test.
int runDialog(TransferDialog &dialog, const std::function<void()> &whileOpen = {})
{
    // Queued before exec() and therefore run by the dialog's own event loop. With the dialog as
    // context object, the call is dropped if the dialog goes first.
    if (whileOpen)
        QTimer::singleShot(0, &dialog, whileOpen);
    // Being local, the timer dies on return and cannot close a dialog that has already ended.
    QTimer guard;
    guard.setSingleShot(true);
    // QDialog::Rejected is 0 and Accepted is 1, so -1 matches no result that a test expects and
    // the comparison fails.
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    guard.start(30000);
    return dialog.exec();
}

// These are globals because a Qt message handler is a plain function pointer and cannot capture
// the test's state.
QStringList warningsSeen;
QtMessageHandler previousHandler = nullptr;
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Keeps warnings, critical and fatal messages; only the debug and info levels are left out.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warningsSeen << message;
    // Passes every message on, so recording does not hide it from the handler that was there
    // before.
    previousHandler(type, context, message);
}

// A download of the demo project as its company administrator, as the login screens leave it.
void bindToDemo(SimFixture &sim, const QString &projectUid, Document *document)
{
    const QString email = QString::fromLatin1(SimDemo::AdminEmail);
    // One token serves as both user and access token and goes into the header as well; the
    // simulated server has to have issued it to this user.
    const QString token = sim.server().issueToken(email);
    // Starts from the properties the document already has, so those not named below are passed
    // back along with the new ones.
    IProperties properties = document->getProperties();
    properties.insert(QStringLiteral("url"), sim.url());
    properties.insert(QStringLiteral("login"), email);
    properties.insert(QStringLiteral("password"), QString::fromLatin1(SimDemo::Password));
    properties.insert(QStringLiteral("user_token"), token);
    properties.insert(QStringLiteral("access_login"), email);
    properties.insert(QStringLiteral("access_token"), token);
    properties.insert(QStringLiteral("project_token"), projectUid);
    properties.insert(QStringLiteral("project"), QString::fromLatin1(SimDemo::ProjectName));
    // The user is dereferenced without a check, so the demo data must be seeded first; both
    // callers run seedDemo() before this.
    properties.insert(QStringLiteral("company_uid"), sim.server().state().user(email)->companyUid);
    document->setProperties(properties);
    // The headers repeat the login, token and project from the properties, so the two sets have to
    // be changed together.
    document->appendHeader(QStringLiteral("X-User-Email"), email);
    document->appendHeader(QStringLiteral("X-User-Token"), token);
    document->appendHeader(QStringLiteral("X-User-Project"), projectUid);
}
} // namespace

// QtTest runs init() and cleanup() around each test and each data row, so no row sees the prompts,
// document or dialog of another. A slot ending in _data supplies the rows for the slot of the same
// name.
class TestTransferDialog : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<TransferDialog> m_dialog;
    TestJob *m_job = nullptr; // owned by the dialog

    // The dialog of a test job whose run() is body.
    TransferDialog &dialogFor(std::function<void(TestJob &)> body)
    {
        // The job is handed to the dialog at once and keeps a pointer to m_document, which
        // therefore has to outlive both. m_job is only a view of it for the tests.
        m_job = new TestJob(m_document.get(), std::move(body));
        m_dialog = std::make_unique<TransferDialog>(nullptr, m_job);
        return *m_dialog;
    }

private slots:
    void initTestCase()
    {
        // Signals from a job's thread reach the dialog through the event queue, and Qt can queue
        // only arguments whose types its meta-type system knows, so this comes before the first
        // job.
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
    }

    void init()
    {
        // A fresh object starts with no recorded calls, which lets the tests compare calls() with
        // exact counts.
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_document = std::make_unique<Document>();
    }

    void cleanup()
    {
        // The dialog goes first: it owns the job, which points to the document, and destroying it
        // waits for a job that still runs. The prompts go last so that they are still in place
        // during that wait.
        m_dialog.reset();
        m_job = nullptr;
        m_document.reset();
        m_prompts.reset();
    }

    // The dialog is built but never executed, so this checks what its constructor alone sets up,
    // with a job that never starts.
    void startsIdle()
    {
        TransferDialog &dialog = dialogFor({});
        Form form(dialog);
        QVERIFY(form.complete());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Test job: host/project"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(form.errors->text(), QStringLiteral("0"));
        QCOMPARE(form.warnings->text(), QStringLiteral("0"));
        QCOMPARE(form.progress1->value(), 0);
        QCOMPARE(form.progress2->value(), 0);
        QVERIFY(!form.finish->isEnabled());
        QVERIFY(form.finish->isDefault());
        QVERIFY(form.cancel->isEnabled());
        QVERIFY(!form.details->isChecked());
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
        // every child here, since the dialog is not shown.
        QVERIFY(form.detailsWidget->isHidden());
    }

    void showsProgressAndClosesAfterACleanRun()
    {
        TransferDialog &dialog = dialogFor([](TestJob &self) {
            // Message2 feeds the second line and bar, Message1 the first, each with text, value
            // and maximum. Message2 is sent first because the test waits only for the text of
            // Message1 and then reads both lines.
            emit self.Message2(QStringLiteral("Step"), 2, 5);
            emit self.Message1(QStringLiteral("x"), 3, 10);
            self.hold();
            emit self.Finished(true);
        });
        Form form(dialog);
        QString whileRunning;
        const int result = runDialog(dialog, [&] {
            // A timeout here leaves only this lambda, so released stays false and the guard in
            // runDialog() has to end the dialog.
            QTRY_COMPARE(form.label1->text(), QStringLiteral("x"));
            whileRunning = QStringLiteral("%1 %2..%3 %4 | %5 %6..%7 %8")
                               .arg(form.label2->text())
                               .arg(form.progress2->minimum())
                               .arg(form.progress2->maximum())
                               .arg(form.progress2->value())
                               .arg(form.label1->text())
                               .arg(form.progress1->minimum())
                               .arg(form.progress1->maximum())
                               .arg(form.progress1->value());
            m_job->released = true;
        });

        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(whileRunning, QStringLiteral("Step 0..5 2 | x 0..10 3"));
        QCOMPARE(form.label2->text(), QStringLiteral("Complete"));
        // The last Message2 said 2 of 5, so a full bar shows that success fills it whatever the
        // job last reported.
        QCOMPARE(form.progress2->value(), form.progress2->maximum());
        QCOMPARE(form.errors->text(), QStringLiteral("0"));
        QCOMPARE(form.warnings->text(), QStringLiteral("0"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Test job: host/project"));
        QVERIFY(m_prompts->calls().isEmpty());
    }

    void asksAboutRecordsAfterSuccess_data()
    {
        // The levels are emitted in order, one record each. In the result column 1 is
        // QDialog::Accepted and 0 is Rejected, so choosing Cancel after a look at the details
        // rejects even a job that succeeded.
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("answer"); // NoButton: no question expected
        QTest::addColumn<QString>("then"); // after Yes: "finish" or "cancel"
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("warnings");
        QTest::addColumn<int>("result");
        QTest::newRow("a warning, No") << QList<int>{1} << int(QMessageBox::No) << "" << "0" << "1" << 1;
        QTest::newRow("a warning, Yes then Cancel") << QList<int>{1} << int(QMessageBox::Yes) << "cancel" << "0" << "1" << 0;
        QTest::newRow("a warning, Yes then Finish") << QList<int>{1} << int(QMessageBox::Yes) << "finish" << "0" << "1" << 1;
        QTest::newRow("critical counts as an error") << QList<int>{3} << int(QMessageBox::No) << "" << "1" << "0" << 1;
        // Levels 2 and 3 count as errors and level 1 as a warning, so 2, 1, 3, 1 gives two of
        // each.
        QTest::newRow("errors and warnings") << QList<int>{2, 1, 3, 1} << int(QMessageBox::No) << "" << "2" << "2" << 1;
        // The record still gets its row in the table, since the row count is compared with the
        // number of levels, but both counters stay at 0 and no question follows.
        QTest::newRow("level 0 counts nothing") << QList<int>{0} << int(QMessageBox::NoButton) << "" << "0" << "0" << 1;
    }

    void asksAboutRecordsAfterSuccess()
    {
        QFETCH(QList<int>, levels);
        QFETCH(int, answer);
        QFETCH(QString, then);
        QFETCH(QString, errors);
        QFETCH(QString, warnings);
        QFETCH(int, result);

        TransferDialog &dialog = dialogFor([levels](TestJob &self) {
            for (int level : levels)
                emit self.Error(record(level));
            emit self.Finished(true);
        });
        Form form(dialog);
        QString afterYes;
        if (answer != QMessageBox::NoButton) {
            // The callback runs while the question is being asked. Its references stay valid
            // because runDialog() below does not return until the dialog has ended.
            m_prompts->answerMessage(QMessageBox::StandardButton(answer), [&](const ScriptedPrompts::Call &) {
                if (then.isEmpty())
                    return;
                // Once the question is answered, the user looks and ends the dialog.
                QTimer::singleShot(0, &dialog, [&] {
                    // Booleans print as 1 or 0, so a dialog that opened its details and enabled
                    // Finish gives "details 1 1, finish 1".
                    afterYes = QStringLiteral("details %1 %2, finish %3")
                                   .arg(form.details->isChecked())
                                   .arg(form.detailsWidget->isVisible())
                                   .arg(form.finish->isEnabled());
                    if (then == QLatin1String("finish")) {
                        // The details button hides the details again and the window shrinks.
                        const int tall = dialog.height();
                        // The answer Yes has left the button checked, so this click switches the
                        // details off, and the height is compared with the one taken just before.
                        QTest::mouseClick(form.details, Qt::LeftButton);
                        afterYes += QStringLiteral(", hidden %1 %2")
                                        .arg(form.detailsWidget->isHidden())
                                        .arg(dialog.height() < tall);
                        QTest::mouseClick(form.finish, Qt::LeftButton);
                    } else {
                        QTest::mouseClick(form.cancel, Qt::LeftButton);
                    }
                });
            });
        }

        QCOMPARE(runDialog(dialog), result);
        QCOMPARE(form.errors->text(), errors);
        QCOMPARE(form.warnings->text(), warnings);
        QCOMPARE(form.table->rowCount(), levels.size());
        QCOMPARE(form.label2->text(), QStringLiteral("Complete"));
        if (answer == QMessageBox::NoButton) {
            QVERIFY(m_prompts->calls().isEmpty());
            // No answer was queued for this row, so there is no recorded question to look at
            // below.
            return;
        }
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call question = m_prompts->calls().first();
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.parent, &dialog);
        QCOMPARE(question.title, dialog.windowTitle());
        QCOMPARE(question.text, QStringLiteral("Some errors or warnings occurred during the process.\n"
                                               "Do you want to see the details?"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default after a success, whereas the question after a failure has no default
        // button; asksAboutAFailure() checks that side.
        QCOMPARE(question.defaultButton, QMessageBox::No);
        // The rows answered with No leave afterYes empty, and nothing is compared for them.
        if (then == QLatin1String("finish"))
            QCOMPARE(afterYes, QStringLiteral("details 1 1, finish 1, hidden 1 1"));
        else if (then == QLatin1String("cancel"))
            QCOMPARE(afterYes, QStringLiteral("details 1 1, finish 1"));
    }

    // Of the failures a job reports before it aborts, the question names the one that
    // stopped it: the last critical one, else the last error; warnings never.
    void namesTheFailureThatStoppedTheJob_data()
    {
        QTest::addColumn<QList<int>>("levels"); // of records "r0", "r1", ... in order
        QTest::addColumn<QString>("named");
        QTest::newRow("errors") << QList<int>{ApiError::Error, ApiError::Error} << "r1";
        // The records are r0 error, r1 critical and r2 error: r1 is named although r2 came later,
        // because a critical one outranks any plain error.
        QTest::newRow("critical, then an error")
            << QList<int>{ApiError::Error, ApiError::Critical, ApiError::Error} << "r1";
        // The last record, r1, is only a warning, so the name falls back to r0.
        QTest::newRow("error, then a warning") << QList<int>{ApiError::Error, ApiError::Warning} << "r0";
        // With no error to name, the expected question leaves out the whole line, not just its
        // text.
        QTest::newRow("warnings only") << QList<int>{ApiError::Warning} << QString();
    }

    void namesTheFailureThatStoppedTheJob()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QString, named);
        TransferDialog &dialog = dialogFor([levels](TestJob &self) {
            for (int i = 0; i < levels.size(); ++i)
                emit self.Error(ApiError(QStringLiteral("r%1").arg(i), QStringLiteral("Site"), QStringLiteral("Read Sites"),
                                         ApiError::eLevel(levels.at(i)), ApiError::Read));
            emit self.Finished(false);
        });
        m_prompts->answerMessage(QMessageBox::No);
        QCOMPARE(runDialog(dialog), int(QDialog::Rejected));
        QCOMPARE(m_prompts->calls().size(), 1);
        // For r1 the full text is the heading, "r1" and the question on three lines; with an empty
        // name the newline after it is dropped too, which leaves two.
        const QString heading = QStringLiteral("Process aborted due to a critical error!\n");
        const QString question = QStringLiteral("Do you want to see the details?");
        QCOMPARE(m_prompts->calls().first().text,
                 heading + (named.isEmpty() ? QString() : named + QLatin1Char('\n')) + question);
    }

    // A step reports a line per item, thousands at a time: while the job runs the first line
    // catches up with the last item, and a failure right after a burst leaves the burst's
    // last line on show, not an earlier one.
    void aBurstOfItemLinesEndsOnTheLastOne()
    {
        // The hold splits the burst in two. Items 1 to 3000 are followed by a pause in which the
        // dialog can catch up; 3001 to 5000 are followed at once by the failure, which leaves no
        // such pause.
        TransferDialog &dialog = dialogFor([](TestJob &self) {
            for (int i = 1; i <= 3000; ++i)
                emit self.Message1(QStringLiteral("Skip: item %1").arg(i), i, 5000);
            self.hold();
            for (int i = 3001; i <= 5000; ++i)
                emit self.Message1(QStringLiteral("Skip: item %1").arg(i), i, 5000);
            emit self.Finished(false);
        });
        Form form(dialog);
        m_prompts->answerMessage(QMessageBox::No);
        QString whileHeld;
        const int result = runDialog(dialog, [&] {
            // Waits instead of comparing at once, because the label may lag behind the signals;
            // what counts is that it reaches item 3000 while the job is held.
            QTRY_COMPARE(form.label1->text(), QStringLiteral("Skip: item 3000"));
            whileHeld = QStringLiteral("%1/%2").arg(form.progress1->value()).arg(form.progress1->maximum());
            m_job->released = true;
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(whileHeld, QStringLiteral("3000/5000"));
        // Had a line still waiting to be shown been dropped when the job failed, an earlier item
        // would stand here.
        QCOMPARE(form.label1->text(), QStringLiteral("Skip: item 5000"));
        QCOMPARE(form.label2->text(), QStringLiteral("Process aborted..."));
    }

    void asksAboutAFailure_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No closes") << int(QMessageBox::No);
        QTest::newRow("Yes shows the details, then Cancel") << int(QMessageBox::Yes);
    }

    void asksAboutAFailure()
    {
        QFETCH(int, answer);
        TransferDialog &dialog = dialogFor([](TestJob &self) {
            emit self.Message2(QStringLiteral("Downloading Sites..."), 1, 13);
            // Value 0 with maximum 0 is how a step says it is busy without a known length; a
            // QProgressBar with the range 0 to 0 shows a moving indicator.
            emit self.Message1(QStringLiteral("Downloading Sites..."), 0, 0);
            emit self.Error(record(ApiError::Critical));
            emit self.Finished(false);
        });
        Form form(dialog);
        QString afterYes;
        m_prompts->answerMessage(QMessageBox::StandardButton(answer), [&](const ScriptedPrompts::Call &) {
            if (answer != QMessageBox::Yes)
                return;
            // Deferred by a zero timer so that it runs after the answer has been returned and the
            // dialog has acted on it, not while the question is still open.
            QTimer::singleShot(0, &dialog, [&] {
                afterYes = QStringLiteral("details %1 %2, finish %3, open %4")
                               .arg(form.details->isChecked())
                               .arg(form.detailsWidget->isVisible())
                               .arg(form.finish->isEnabled())
                               .arg(dialog.isVisible());
                // The job is over: Finish closes the dialog, and the outcome is the failure.
                QTest::mouseClick(form.finish, Qt::LeftButton);
            });
        });

        // Both rows expect Rejected, also the one that ends with a click on Finish: the button
        // closes the dialog but does not turn a failure into a success.
        QCOMPARE(runDialog(dialog), int(QDialog::Rejected));
        QCOMPARE(form.label2->text(), QStringLiteral("Process aborted..."));
        QCOMPARE(form.label1->text(), QStringLiteral("Downloading Sites..."));
        // The step was still busy: an empty bar, without a percentage.
        QCOMPARE(form.progress1->maximum(), 1);
        // The busy range 0 to 0 has become 0 to 1 with value 0, which stops the moving indicator.
        // The job's own bar keeps the 1 it had from 1 of 13.
        QCOMPARE(form.progress1->value(), 0);
        QVERIFY(!form.progress1->isTextVisible());
        QCOMPARE(form.progress2->value(), 1);
        QCOMPARE(form.errors->text(), QStringLiteral("1"));
        QVERIFY(form.finish->isEnabled());
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call question = m_prompts->calls().first();
        QCOMPARE(question.icon, QMessageBox::Critical);
        QCOMPARE(question.parent, &dialog);
        QCOMPARE(question.title, dialog.windowTitle());
        // The failure the job reported is named in the question.
        QCOMPARE(question.text,
                 QStringLiteral("Process aborted due to a critical error!\nfailed\nDo you want to see the details?"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes)
            QCOMPARE(afterYes, QStringLiteral("details 1 1, finish 1, open 1"));
    }

    // A job that fails after a step completed: the step's line keeps its text over its bar as
    // it stood, never a completed step at 0 %, and the job's bar shows how far it got.
    void aFailureLeavesTheLinesWhereTheJobStopped()
    {
        TransferDialog &dialog = dialogFor([](TestJob &self) {
            // The job stands at 12 of 13 and its step at 20 of 20, so the two bars must end
            // differently: the step's full, the job's short of its end.
            emit self.Message2(QStringLiteral("Uploading Anchors..."), 12, 13);
            emit self.Message1(QStringLiteral("Uploading Anchors... completed"), 20, 20);
            emit self.Error(record(ApiError::Critical));
            emit self.Finished(false);
        });
        Form form(dialog);
        m_prompts->answerMessage(QMessageBox::No);
        QCOMPARE(runDialog(dialog), int(QDialog::Rejected));
        QCOMPARE(form.label1->text(), QStringLiteral("Uploading Anchors... completed"));
        QCOMPARE(form.progress1->value(), form.progress1->maximum());
        // A step with a known length keeps its percentage, unlike the busy step in
        // asksAboutAFailure(), whose text is hidden.
        QVERIFY(form.progress1->isTextVisible());
        QCOMPARE(form.label2->text(), QStringLiteral("Process aborted..."));
        QCOMPARE(form.progress2->value(), 12);
        QCOMPARE(form.progress2->maximum(), 13);
    }

    // Escape, the window's close button and Cancel ask before breaking the job; once the
    // break is confirmed nothing the job still sends changes the dialog or asks anything.
    void breaksTheJobOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "close";
        QTest::newRow("Cancel") << "cancel";
    }

    void breaksTheJobOnlyWhenConfirmed()
    {
        QFETCH(QString, how);
        TransferDialog &dialog = dialogFor([](TestJob &self) {
            emit self.Message2(QStringLiteral("Working"), 1, 3);
            // Nothing in this test sets released, so only the confirmed break lets the job go on.
            // All it emits after this is therefore late and must leave no trace in the dialog.
            self.hold();
            emit self.Error(record(ApiError::Critical));
            emit self.Message2(QStringLiteral("late"), 2, 3);
            emit self.Finished(false);
        });
        Form form(dialog);
        // The same lambda serves both attempts, so the refused and the confirmed one take the same
        // route into the dialog.
        const auto attempt = [&] {
            if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                dialog.close();
            else
                QTest::mouseClick(form.cancel, Qt::LeftButton);
        };
        QString afterNo;
        const int result = runDialog(dialog, [&] {
            QTRY_COMPARE(form.label2->text(), QStringLiteral("Working"));
            m_prompts->answerMessage(QMessageBox::No);
            attempt();
            // Serves events for a moment, so that a dialog or job wrongly ended by the answer No
            // has time to show it before the state is read.
            QTest::qWait(20);
            afterNo = QStringLiteral("running %1, open %2").arg(m_job->isRunning()).arg(dialog.isVisible());
            // Queued only now, after the first answer has been used up; each attempt takes one
            // answer, which makes the two calls counted below.
            m_prompts->answerMessage(QMessageBox::Yes);
            attempt();
        });

        QCOMPARE(afterNo, QStringLiteral("running 1, open 1"));
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(m_job->isFinished());
        QCOMPARE(m_prompts->calls().size(), 2);
        for (const ScriptedPrompts::Call &question : m_prompts->calls()) {
            QCOMPARE(question.icon, QMessageBox::Warning);
            // The break question has no parent widget, unlike the questions about the outcome,
            // which have the dialog as theirs.
            QCOMPARE(question.parent, nullptr);
            QCOMPARE(question.title, QStringLiteral("Transferring..."));
            QCOMPARE(question.text, QStringLiteral("Do you want to break this process?"));
            QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
        QCoreApplication::processEvents(); // whatever the job sent last
        // Neither "late" nor the critical record got through: the label, the error counter and the
        // table are as they were before the break.
        QCOMPARE(form.label2->text(), QStringLiteral("Working"));
        QCOMPARE(form.errors->text(), QStringLiteral("0"));
        QCOMPARE(form.table->rowCount(), 0);
        QCOMPARE(m_prompts->calls().size(), 2);
    }

    // The job hands work to the GUI thread and waits for it; the dialog must serve that
    // call while it waits for the job to end.
    void breakEndsAJobWaitingOnTheGuiThread()
    {
        TransferDialog &dialog = dialogFor([](TestJob &self) {
            emit self.Message2(QStringLiteral("Working"), 1, 3);
            while (!self.isBreak()) {
                // The flag goes up just before the blocking call, so seeing it true means that the
                // job is about to wait or is waiting already.
                self.inDocumentCall = true;
                self.runOnDocumentThread([] {});
                self.inDocumentCall = false;
            }
            emit self.Finished(false);
        });
        Form form(dialog);
        m_prompts->answerMessage(QMessageBox::Yes, [this](const ScriptedPrompts::Call &) {
            // This thread serves no events now, so the job is stuck in its call.
            while (!m_job->inDocumentCall)
                QThread::msleep(1);
            // Covers the short gap between raising the flag and entering the call. When the answer
            // returns, the job can reach its isBreak() check only after this thread has served
            // that call, so a plain blocking wait would deadlock.
            QThread::msleep(20);
        });
        const int result = runDialog(dialog, [&] {
            QTRY_COMPARE(form.label2->text(), QStringLiteral("Working"));
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(m_job->isFinished());
        QCOMPARE(m_prompts->calls().size(), 1);
    }

    // A job may still work after it reported its end: the dialog decides only once the
    // job's thread has ended, and can be destroyed right after.
    void closesOnlyOnceTheJobsThreadHasEnded_data()
    {
        QTest::addColumn<bool>("withWarning");
        QTest::newRow("clean") << false;
        QTest::newRow("with a warning") << true;
    }

    void closesOnlyOnceTheJobsThreadHasEnded()
    {
        QFETCH(bool, withWarning);
        // The list is global and keeps what the previous row recorded.
        warningsSeen.clear();
        previousHandler = qInstallMessageHandler(recordWarnings);
        TransferDialog &dialog = dialogFor([withWarning](TestJob &self) {
            if (withWarning)
                emit self.Error(record(ApiError::Warning));
            emit self.Finished(true);
            // Opens a gap between the reported end and the end of the thread. A dialog that closed
            // or asked on Finished alone would be caught with workDone still false.
            QThread::msleep(200);
            // Work after the end is reported, on the GUI thread as a save does it.
            self.runOnDocumentThread([] {});
            self.workDone = true;
        });
        TestJob *job = m_job;
        QPointer<ITransfer> watched(job);
        bool endedAtQuestion = false;
        if (withWarning) {
            m_prompts->answerMessage(QMessageBox::No, [&](const ScriptedPrompts::Call &) {
                // Read inside the question, because by the time runDialog() returns the job has
                // ended in any case and the order could no longer be seen.
                endedAtQuestion = job->isFinished() && job->workDone;
            });
        }
        const int result = runDialog(dialog);
        // Has to be read before the dialog is reset, since the job goes with it.
        const bool endedAtReturn = job->isFinished() && job->workDone;
        m_dialog.reset();
        // Waits with events being served, as the job object may be deleted a little after the
        // dialog. The QPointer turns null when that happens.
        QTRY_VERIFY(watched.isNull());
        qInstallMessageHandler(previousHandler);

        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(endedAtReturn);
        // Without a warning no question is asked and the flag keeps its initial false, so both
        // rows can be compared with withWarning.
        QCOMPARE(endedAtQuestion, withWarning);
        // Qt's own complaints about a thread destroyed too early contain the class name QThread,
        // so none of the recorded messages may mention it.
        QVERIFY2(warningsSeen.filter(QStringLiteral("QThread")).isEmpty(), qPrintable(warningsSeen.join('\n')));
    }

    // A dialog destroyed while its job still runs waits for it, serving the job's calls
    // onto the GUI thread, and asks nothing about what the job reports meanwhile.
    void destroyingTheDialogWaitsForItsJob()
    {
        dialogFor([](TestJob &self) {
            self.hold();
            self.runOnDocumentThread([] {});
            emit self.Error(record(ApiError::Critical));
            emit self.Finished(false);
            self.workDone = true;
        });
        TestJob *job = m_job;
        QPointer<ITransfer> watched(job);
        // exec() is never called here, so the test starts the thread itself.
        job->start();
        QTimer::singleShot(50, [job] { job->released = true; });
        // The body still has a call to make onto this thread, so the destructor must serve it
        // while it waits; otherwise each thread would wait for the other.
        m_dialog.reset();
        // These reads rely on the job object outliving the dialog until events are served again,
        // so they have to stay ahead of the QTRY_VERIFY below.
        QVERIFY(job->workDone);
        QVERIFY(job->isFinished());
        QTRY_VERIFY(watched.isNull());
        QVERIFY(m_prompts->calls().isEmpty());
    }

    // The job ends while the user is still deciding whether to break it.
    void jobEndsWhileTheBreakQuestionIsOpen_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        // The job succeeds in both rows; only the answer decides the result. No lets the success
        // stand, while Yes rejects the dialog although there is nothing left to break.
        QTest::newRow("No: the dialog ends as the job did") << int(QMessageBox::No) << int(QDialog::Accepted);
        QTest::newRow("Yes: broken") << int(QMessageBox::Yes) << int(QDialog::Rejected);
    }

    void jobEndsWhileTheBreakQuestionIsOpen()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        TransferDialog &dialog = dialogFor([](TestJob &self) {
            emit self.Message2(QStringLiteral("Working"), 1, 3);
            self.hold();
            emit self.Finished(true);
        });
        Form form(dialog);
        m_prompts->answerMessage(QMessageBox::StandardButton(answer), [&](const ScriptedPrompts::Call &) {
            // Set from inside the question, so the job cannot end before the question is open.
            m_job->released = true;
            // Serves events: Finished reaches the dialog while the question is open. The
            // thread may end before that queued signal is delivered, so wait on both.
            QTRY_COMPARE(form.label2->text(), QStringLiteral("Complete"));
            QTRY_VERIFY(m_job->isFinished());
        });
        QCOMPARE(runDialog(dialog, [&] {
                     QTRY_COMPARE(form.label2->text(), QStringLiteral("Working"));
                     QTest::keyClick(&dialog, Qt::Key_Escape);
                 }),
                 result);
        // The break question stays the only one: a success without records asks nothing, and a
        // confirmed break brings no second question.
        QCOMPARE(m_prompts->calls().size(), 1);
        QCOMPARE(form.label2->text(), QStringLiteral("Complete"));
    }

    void downloadsTheDemoProject()
    {
        // Declared before the dialog, so it is destroyed after it and the server is still there
        // while the dialog waits for its job.
        SimFixture sim;
        QVERIFY(sim.start());
        const QString demo = sim.server().seedDemo();
        Document &document = *m_document;
        bindToDemo(sim, demo, &document);
        // A local dialog is used, since dialogFor() builds only test jobs; it takes over the
        // transfer in the same way.
        TransferDialog dialog(nullptr, new DownloadTransfer(&document));
        QVERIFY(dialog.windowTitle().startsWith(QStringLiteral("Downloading project: ")));
        QVERIFY(dialog.windowTitle().endsWith(QString::fromLatin1(SimDemo::ProjectName)));

        QCOMPARE(runDialog(dialog), int(QDialog::Accepted));
        QCOMPARE(document.getNodesModel()->getAnchors().size(), 20);
        QVERIFY(m_prompts->calls().isEmpty());
    }

    void failedDownloadShowsTheServersReply()
    {
        SimFixture sim;
        QVERIFY(sim.start());
        const QString demo = sim.server().seedDemo();
        // Makes the server answer the request for locations with status 500, so the download fails
        // at its "Read Sites" step after a valid login.
        sim.server().addFault(SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/locations/"), 500));
        Document &document = *m_document;
        bindToDemo(sim, demo, &document);
        TransferDialog dialog(nullptr, new DownloadTransfer(&document));
        Form form(dialog);
        QString reply;
        QStringList row;
        m_prompts->answerMessage(QMessageBox::Yes, [&](const ScriptedPrompts::Call &) {
            QTimer::singleShot(0, &dialog, [&] {
                const QRect cell = form.table->visualItemRect(form.table->item(0, 1));
                // visualItemRect() gives viewport coordinates, so the click has to go to the
                // viewport and not to the table.
                QTest::mouseClick(form.table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                reply = form.text->toPlainText();
                // Column 0 is skipped, so row.value(n) holds table column n + 1: value(1) is
                // column 2, "Read Sites". value() gives an empty string for a missing column,
                // which fails the comparison without an out-of-range access.
                for (int column = 1; column < form.table->columnCount(); ++column)
                    row << form.table->item(0, column)->text();
                // Ends the dialog from within the details view; the job has already failed, so
                // this raises no break question and the count stays at one.
                QTest::mouseClick(form.cancel, Qt::LeftButton);
            });
        });

        QCOMPARE(runDialog(dialog), int(QDialog::Rejected));
        QCOMPARE(m_prompts->calls().size(), 1);
        QCOMPARE(m_prompts->calls().first().icon, QMessageBox::Critical);
        QCOMPARE(form.table->rowCount(), 1);
        QCOMPARE(row.value(1), QStringLiteral("Read Sites"));
        QCOMPARE(row.value(2), QStringLiteral("Critical"));
        QCOMPARE(row.value(3), QStringLiteral("Read"));
        QVERIFY2(reply.contains(QStringLiteral("Injected fault")), qPrintable(reply));
        QCOMPARE(form.errors->text(), QStringLiteral("1"));
        // A failed download must leave the document without any anchors or locations, not with a
        // part of them.
        QVERIFY(document.getNodesModel()->getAnchors().isEmpty());
        QVERIFY(document.getPlaceModel()->getLocations().isEmpty());
    }
};

MORVANDE_TEST_MAIN(TestTransferDialog)
#include "tst_transferdialog.moc"
