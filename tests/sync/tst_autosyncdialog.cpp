/*
 * Runs the automatic synchronisation dialog as a person would, clicking its own buttons on small
 * made-up neighbour lists. Because exec() blocks, the clicks are handed to whenShown beforehand
 * and the outcome is checked once exec() has returned. The Ok button carries the state: it reads
 * Generate before a run and Done after it, and the helpers wait for that text. Message boxes are
 * answered by a ScriptedPrompts object made afresh for each test, while the clock is put back
 * after each one.
 */
#include "support/capturedlog.h"
#include "support/dialogdriver.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include "common/clock.h"
#include "common/log.h"
#include "sync/autosyncdialog.h"
#include "sync/synccalculator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// A chain of anchors 1..count in one area, each hearing the next.
QJsonDocument chain(int count)
{
    // With chain(3), 1 hears 2, 2 hears 3 and 3 hears nobody. Each link is listed from one side
    // only, and the last anchor still gets a neighbors array, an empty one.
    QJsonArray anchors;
    for (int id = 1; id <= count; ++id) {
        QJsonArray heard;
        if (id < count)
            heard.append(QJsonObject{{"node_id", id + 1}, {"lqi", 50}});
        anchors.append(QJsonObject{{"uid", QStringLiteral("u%1").arg(id)}, {"node_id", id}, {"area_uid", "A"},
                                   {"neighbors", heard}});
    }
    return QJsonDocument(QJsonObject{{"anchors", anchors}});
}

QPushButton *button(const AutoSyncDialog &dialog, QDialogButtonBox::StandardButton which)
{
    // Looked up by its role in the box, so the same button is found whether it reads Generate or
    // Done.
    return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(which);
}

QString labelText(const AutoSyncDialog &dialog)
{
    return dialog.findChild<QLabel *>("label_question")->text();
}

// The first click on Ok starts the run; only a click after this has turned true accepts the
// dialog.
bool isDone(const AutoSyncDialog &dialog)
{
    return button(dialog, QDialogButtonBox::Ok)->text() == QLatin1String("Done");
}

// Runs the dialog as a person asking for a log would: Logs, Generate, and Done at the end.
int runWithLogs(AutoSyncDialog &dialog)
{
    // Must come before exec(), which does not return until the dialog closes.
    whenShown(&dialog, [&] {
        dialog.findChild<QCheckBox *>("logsCheckBox")->setChecked(true);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        // qWaitFor keeps the event loop turning, so the run can report its end. Without Done after
        // 10 seconds the dialog closes with -1, which is neither Accepted (1) nor Rejected (0):
        // the caller's comparison fails and the test does not hang.
        if (QTest::qWaitFor([&] { return isDone(dialog); }, 10000))
            QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        else
            dialog.done(-1);
    });
    return dialog.exec();
}

}

class TestAutoSyncDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void form();
    void cancelBeforeGenerate();
    void generateWithoutLogs();
    void generateWithLogs();
    void logFolderUnwritable();
    void cancelDuringRun_data();
    void cancelDuringRun();

private:
    std::unique_ptr<ScriptedPrompts> m_prompts;
    QtMessageHandler m_previousHandler = nullptr;
    // Stays a null document: the tests pass it to the dialog without filling it in.
    QJsonDocument m_parameters;
};

void TestAutoSyncDialog::initTestCase()
{
    // The handler replaced here is kept so that cleanupTestCase can put it back.
    m_previousHandler = qInstallMessageHandler(Log::msgHandler);
    Log::setDebug(true);
}

void TestAutoSyncDialog::cleanupTestCase()
{
    Log::setDebug(false);
    qInstallMessageHandler(m_previousHandler);
}

void TestAutoSyncDialog::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
    // writableLocation only names the folder. It has to exist before a log can be opened in it, as
    // opening a file does not create its parent folders.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

void TestAutoSyncDialog::cleanup()
{
    m_prompts.reset();
    // Undoes the offset of generateWithLogs, also when a failed check made that test return early.
    Clock::reset();
}

void TestAutoSyncDialog::form()
{
    const QJsonDocument neighbors = chain(3);
    AutoSyncDialog dialog(neighbors, m_parameters, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Auto Configuration"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(labelText(dialog), QStringLiteral("Would you like to identify the masters and distributors?"));
    QCOMPARE(button(dialog, QDialogButtonBox::Ok)->text(), QStringLiteral("Generate"));
    QVERIFY(!dialog.findChild<QCheckBox *>("logsCheckBox")->isChecked());
    // A child of a hidden window is never visible, so the check of the progress bar means
    // something only once the dialog is shown.
    dialog.show();
    QVERIFY(!dialog.findChild<QProgressBar *>("progressBar")->isVisible());
}

void TestAutoSyncDialog::cancelBeforeGenerate()
{
    const QJsonDocument neighbors = chain(3);
    AutoSyncDialog dialog(neighbors, m_parameters, nullptr);
    whenShown(&dialog, [&] { QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    auto *calculator = dialog.findChild<sync::SyncCalculator *>();
    // Neither running nor finished means the calculator was never started.
    QVERIFY(!calculator->isRunning() && !calculator->isFinished());
    QVERIFY(dialog.getResult().isNull());
}

void TestAutoSyncDialog::generateWithoutLogs()
{
    const QJsonDocument neighbors = chain(5);
    AutoSyncDialog dialog(neighbors, m_parameters, nullptr);
    CapturedLog log(true);
    // Noted while the dialog is open: after exec() the window is hidden and its buttons would
    // count as invisible in any case.
    bool cancelHidden = false;
    whenShown(&dialog, [&] {
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return isDone(dialog); }, 10000));
        QCOMPARE(labelText(dialog), QStringLiteral("Finished"));
        QVERIFY(button(dialog, QDialogButtonBox::Ok)->isEnabled());
        cancelHidden = !button(dialog, QDialogButtonBox::Cancel)->isVisible();
        QCOMPARE(dialog.findChild<QProgressBar *>("progressBar")->value(), 100);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(cancelHidden);
    QCOMPARE(dialog.getResult().object().value("slots").toArray().size(), 3);
    QVERIFY(log.debugEntries().contains("Autosync: Started"));
    QVERIFY(log.debugEntries().contains("Autosync: Finished"));
    // Test slots run in the order they are declared, so this looks at the folder before
    // generateWithLogs leaves its own AutoSync_ file there.
    QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                .entryList({"AutoSync_*"}, QDir::Files)
                .isEmpty());
}

void TestAutoSyncDialog::generateWithLogs()
{
    // 14:05:09 on 3 March 2024, with most of the second to spare.
    const QDateTime pinned(QDate(2024, 3, 3), QTime(14, 5, 9, 50));
    // The clock is shifted, not stopped: from 9.050 seconds it has 950 ms left before the file
    // name would end in 14:05:10.
    Clock::setOffsetMs(QDateTime::currentDateTime().msecsTo(pinned));
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + "/AutoSync_03_03_2024_14:05:09.log";
    // A log left by an earlier run would satisfy the checks below even if this run wrote none.
    QFile::remove(path);

    const QJsonDocument neighbors = chain(5);
    AutoSyncDialog dialog(neighbors, m_parameters, nullptr);
    QCOMPARE(runWithLogs(dialog), int(QDialog::Accepted));
    QCOMPARE(labelText(dialog), "Finished\nThe log is saved in the file: " + path);
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Anchor 3 is the middle of the chain of five, two hops from either end.
    QVERIFY(log.readAll().contains("sync_master:3"));
}

void TestAutoSyncDialog::logFolderUnwritable()
{
    // A file where the folder should be: no log can be made in it.
    const QString folder = TestEnvironment::makeTempDir("blocked");
    // A regular file cannot hold a folder, so any path below it fails to open.
    const QString blocker = folder + "/data";
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString saved = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The data folder follows XDG_DATA_HOME on this platform.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    const QString blockedFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Makes sure the variable took effect; otherwise the log would go to the usual folder and the
    // test would prove nothing.
    QVERIFY(blockedFolder != saved);

    CapturedLog log(true);
    const QJsonDocument neighbors = chain(5);
    AutoSyncDialog dialog(neighbors, m_parameters, nullptr);
    QCOMPARE(runWithLogs(dialog), int(QDialog::Accepted));
    // Put back before the comparisons, since a failing one returns from the test at once.
    qputenv("XDG_DATA_HOME", previous);
    QCOMPARE(labelText(dialog), QStringLiteral("Finished"));
    // The name goes on with the current time, which is not pinned here, so only the fixed part is
    // matched.
    QCOMPARE(log.debugEntries().filter("Autosync: Can't open Log file: " + blockedFolder + "/AutoSync_").size(), 1);
    // The same number of slots as in generateWithoutLogs: failing to open the log costs the log,
    // not the result.
    QCOMPARE(dialog.getResult().object().value("slots").toArray().size(), 3);
}

void TestAutoSyncDialog::cancelDuringRun_data()
{
    // terminate is the answer given to the question, escape the way of asking for it: the key
    // instead of the Cancel button.
    QTest::addColumn<bool>("terminate");
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel, No") << false << false;
    QTest::newRow("Escape, No") << false << true;
    QTest::newRow("Cancel, Yes") << true << false;
}

void TestAutoSyncDialog::cancelDuringRun()
{
    QFETCH(bool, terminate);
    QFETCH(bool, escape);

    // Long enough a chain for the hop search to take a while.
    const QJsonDocument neighbors = chain(300);
    QString asked;
    QMessageBox::StandardButton returnAnswers = QMessageBox::NoButton;
    // Queued before exec(), because the question comes up in the middle of the click or key press
    // below. The callback records the text and the default button for the checks at the end.
    m_prompts->answerMessage(terminate ? QMessageBox::Yes : QMessageBox::No, [&](const ScriptedPrompts::Call &call) {
        asked = call.describe();
        returnAnswers = call.defaultButton;
    });
    AutoSyncDialog dialog(neighbors, m_parameters, nullptr);
    bool askedWhileRunning = false;
    whenShown(&dialog, [&] {
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        // The bar is hidden until a run starts, so seeing it means there is something to cancel.
        QVERIFY(QTest::qWaitFor([&] { return dialog.findChild<QProgressBar *>("progressBar")->isVisible(); }, 10000));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        // By now the question has been answered. Ok not yet reading Done shows that it came up
        // during the run, not after it.
        askedWhileRunning = !asked.isEmpty() && !isDone(dialog);
        // After Yes the dialog closes by itself. After No the run has to reach its end and be
        // accepted with Done.
        if (terminate)
            return;
        QVERIFY(QTest::qWaitFor([&] { return isDone(dialog); }, 30000));
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const int result = dialog.exec();
    QVERIFY(askedWhileRunning);
    QCOMPARE(asked, QStringLiteral("message box 'Terminate': Do you want to terminate?"));
    // The default is what the Return key picks, so a stray Return must not end the run.
    QCOMPARE(returnAnswers, QMessageBox::No);
    QCOMPARE(result, terminate ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QCOMPARE(dialog.getResult().isNull(), terminate);
    // Only the Yes row tests anything here: the calculator must have ended by the time exec()
    // returns.
    QVERIFY(dialog.findChild<sync::SyncCalculator *>()->isFinished() || !terminate);
}

MORVANDE_TEST_MAIN(TestAutoSyncDialog)
#include "tst_autosyncdialog.moc"
