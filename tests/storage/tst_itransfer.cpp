/*
 * Exercises the tools that ITransfer gives its jobs, through a small subclass that makes them
 * callable from a test. Some tests call these tools on a job that is never started and read the
 * emitted signals with a spy; others start the job's thread and stop it during or around a
 * blocking request. The titles of the real load and save jobs are checked too, without running
 * them. The document is declared before the job that points to it, so the job is destroyed first.
 */
#include "document/datanode.h"
#include "document/document.h"
#include "document/iproperties.h"
#include "document/metatypes.h"
#include "network/apiproject.h"
#include "network/networkmanager.h"
#include "storage/itransfer.h"
#include "storage/loadfiletransfer.h"
#include "storage/savefiletransfer.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// A job that exposes the base's protected tools and, when asked, runs a server job body:
// two blocking GETs in a row, recording their status codes.
class ProbeTransfer : public ITransfer
{
public:
    using ITransfer::ITransfer;
    using ITransfer::handleResult;
    using ITransfer::handOverNodes;
    using ITransfer::sendError;
    using ITransfer::sendErrors;
    using ITransfer::sendMessages;

    // Returns a member that a test can change, so that the message text can be checked with an
    // empty action as well.
    QString getAction() const override { return action; }

    QString action = QStringLiteral("Loading");
    // Filled on the job's thread without a lock; a test may read it only after wait() has
    // returned.
    QList<int> statusCodes;
    bool clientGoneAfterRun = false;

protected:
    // The client exists only between onStarted() and onFinished(), so the requests must stay
    // between the two. Two requests are made so that a stop during the first also shows what
    // happens to the next one.
    void run() override
    {
        onStarted();
        for (int i = 0; i < 2; ++i) {
            IError error;
            getApi()->awaitGetJson(QStringLiteral("api/anchors/"), Network::Project, &error);
            statusCodes.append(error.getStatusCode());
        }
        onFinished();
        // Has to come after onFinished(), which drops the client, and before the Finished signal
        // that a test waits for.
        clientGoneAfterRun = getApi() == nullptr;
        sendFinished(false);
    }
};

// Level 0 gets an empty message, as a result without an error; other levels get a text.
ApiError record(int level)
{
    return ApiError(level ? QStringLiteral("failed") : QString(), QStringLiteral("Site"), QStringLiteral("Read Sites"),
                    ApiError::eLevel(level), ApiError::Read);
}
} // namespace

class TestITransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Signal spies store their arguments as QVariant, so the document types must be registered
        // before the first spy is set up. Qt Test runs this function ahead of the tests.
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
    }

    void sendErrorsReportsLevelOneAndAbove_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<int>("highest");
        QTest::newRow("none") << QList<int>{} << 0 << 0;
        QTest::newRow("level 0") << QList<int>{0} << 0 << 0;
        QTest::newRow("level 1") << QList<int>{1} << 1 << 1;
        // The highest level stands in the middle, so returning the first or last level would fail
        // this row.
        QTest::newRow("1, 3, 2") << QList<int>{1, 3, 2} << 3 << 3;
    }

    void sendErrorsReportsLevelOneAndAbove()
    {
        QFETCH(QList<int>, levels);
        QFETCH(int, emitted);
        QFETCH(int, highest);
        Document document;
        ProbeTransfer job(&document);
        QSignalSpy errors(&job, &ITransfer::Error);
        QList<ApiError> list;
        for (int level : levels)
            list.append(record(level));
        // The return value is the highest level in the list, and 0 for an empty one.
        QCOMPARE(job.sendErrors(list), highest);
        QCOMPARE(errors.count(), emitted);
        QList<int> seen;
        for (const QList<QVariant> &args : errors)
            seen.append(args.at(0).value<ApiError>().getLevel());
        // The expected signals are the last "emitted" levels: for {0} with none emitted, mid(1) is
        // empty; for {1, 3, 2} with three, mid(0) is the whole list in order. This works only
        // while unreported levels stand at the front, so a row such as {1, 0} would need another
        // check.
        QCOMPARE(seen, levels.mid(levels.size() - emitted));
    }

    void handleResultClearsFlagsOnlyWhenSynchronised_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("flagsAfter");
        QTest::newRow("no error") << 0 << true << true << 0;
        QTest::newRow("warning") << 1 << true << true << 0;
        // Level 2 is still accepted, so the job may go on, but the item was not synchronised and
        // keeps its flags. The result and the flags are two separate answers.
        QTest::newRow("error within accepted") << 2 << true << true << 3;
        QTest::newRow("critical") << 3 << true << false << 3;
        // A null item must be tolerated. The local item was not passed in, so it keeps 3.
        QTest::newRow("no item") << 1 << false << true << 3;
    }

    void handleResultClearsFlagsOnlyWhenSynchronised()
    {
        QFETCH(int, level);
        QFETCH(bool, withItem);
        QFETCH(bool, ok);
        QFETCH(int, flagsAfter);
        Document document;
        ProbeTransfer job(&document);
        IProperties item;
        item.setChangedFlags(3);
        // The last argument is the highest level that still counts as success: 2 gives true, 3
        // gives false.
        QCOMPARE(job.handleResult(withItem ? &item : nullptr, record(level), ApiError::Error), ok);
        QCOMPARE(item.getChangedFlags(), flagsAfter);
    }

    // A step start shows a busy bar and keeps the counter; its end fills the bar and
    // advances the counter. Both carry the composed "<action> <step>..." text.
    void stepMessages()
    {
        Document document;
        ProbeTransfer job(&document);
        QSignalSpy message1(&job, &ITransfer::Message1);
        QSignalSpy message2(&job, &ITransfer::Message2);
        job.sendMessages("Sites", true);
        job.sendMessages("Sites", false);
        // Minimum and maximum both 0 is how a Qt progress bar is told to show itself as busy.
        QCOMPARE(message1.at(0), (QList<QVariant>{"Loading Sites...", 0, 0}));
        QCOMPARE(message1.at(1), (QList<QVariant>{"Loading Sites...", 1, 1}));
        // The second message carries the step counter, still 0 at the start of a step and 1 after
        // its end; the total stays the same.
        QCOMPARE(message2.at(0), (QList<QVariant>{"Loading Sites...", 0, 13}));
        QCOMPARE(message2.at(1), (QList<QVariant>{"Loading Sites...", 1, 13}));

        // An empty action leaves the separating space in place, so the text begins with a blank.
        job.action.clear();
        job.sendMessages("Areas", true);
        QCOMPARE(message2.last().at(0).toString(), QStringLiteral(" Areas..."));
    }

    void title_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // Without a scheme https is put in front and the port is kept; a scheme already given is
        // left alone, as the next row shows.
        QTest::newRow("bare host") << "rtls.example:8000" << "https://rtls.example:8000/Plant";
        QTest::newRow("http") << "http://10.0.0.5" << "http://10.0.0.5/Plant";
        QTest::newRow("trailing slash") << "http://10.0.0.5/" << "http://10.0.0.5/Plant";
    }

    void title()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        Document document;
        document.setProjectProperty("url", url);
        document.setProjectProperty("project", "Plant");
        ProbeTransfer job(&document);
        QCOMPARE(job.getTitle(), expected);
    }

    // The progress window of a file job names the file, whatever project goes to it or comes
    // from it: a server project saved to a file is not said to go to the server.
    void fileJobTitles_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // Titles show the path with the platform's separators, so the expected text is converted
        // too, while the jobs get it with forward slashes.
        const QString file = QDir::toNativeSeparators(QStringLiteral("/sites/Plant North.ktv"));
        QTest::newRow("save of a file project") << true << "" << "Saving project: " + file;
        QTest::newRow("load of a file") << false << "" << "Loading project: " + file;
        QTest::newRow("save of a server project to a file") << true << "http://10.0.0.5"
                                                            << "Saving project: " + file;
        // The file is all there is to name before it is read, whatever it will bring.
        QTest::newRow("load of a server project's file") << false << "http://10.0.0.5"
                                                         << "Loading project: " + file;
    }

    void fileJobTitles()
    {
        QFETCH(bool, save);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        Document document;
        // Set for both kinds of job, so a title built from the server address instead of the file
        // would be noticed.
        document.setProjectProperty("url", url);
        document.setProjectProperty("project", "Plant North");
        const QString path = QStringLiteral("/sites/Plant North.ktv");
        if (save) {
            SaveFileTransfer job(&document, QString(), path);
            QCOMPARE(job.getTitle(), expected);
        } else {
            // The load job takes its path from the document; the save job above gets it as an
            // argument. Neither is started, so the file need not exist.
            document.setFilePath(path);
            LoadFileTransfer job(&document);
            QCOMPARE(job.getTitle(), expected);
        }
    }

    // A record that counts nodes lists them: its details name every node it counts, and only
    // those.
    void nodeRecordsListWhatTheyCount()
    {
        Document document;
        ProbeTransfer job(&document);
        QHash<QString, DataNode *> nodes;
        // An id of 0 leaves node_id out altogether instead of storing a zero. The key is read back
        // from the node, so it has the form the node itself reports.
        const auto add = [&nodes](const QString &mac, int id) {
            auto *node = new DataNode;
            node->insert(QStringLiteral("mac_address"), mac);
            if (id > 0)
                node->insert(QStringLiteral("node_id"), id);
            nodes.insert(node->getMac(), node);
        };
        // The four nodes cover the combinations: the first is in order, the second has only a bad
        // address, the third only lacks an ID, and the fourth has both faults and must appear in
        // both lists.
        add(QStringLiteral("0011AAFFFE000001"), 7);
        add(QStringLiteral("0011AAFFFE00FFFF"), 8);  // a reserved ending
        add(QStringLiteral("0011AAFFFE000003"), 0);
        add(QStringLiteral("0011AA00FE000004"), 0);  // no FFFE in the middle
        QSignalSpy errors(&job, &ITransfer::Error);
        job.handOverNodes(nodes);

        QMap<QString, QString> details;
        for (const QList<QVariant> &signal : qAsConst(errors)) {
            const ApiError record = signal.first().value<ApiError>();
            // Keyed by message, so the size check at the end counts distinct messages.
            details.insert(record.getMessage(), record.getDoc().toString());
        }
        // The count in the message matches the two lines listed. The addresses come out sorted,
        // although the nodes were handed over in a hash.
        QCOMPARE(details.value(QStringLiteral("2 nodes without Node ID")),
                 QStringLiteral("0011AA00FE000004\n0011AAFFFE000003"));
        QCOMPARE(details.value(QStringLiteral("The loaded nodes have errors in MAC addresses")),
                 QStringLiteral("0011AA00FE000004\n0011AAFFFE00FFFF"));
        QCOMPARE(details.size(), 2);
    }

    void stopWithoutClientOnlySetsTheFlag()
    {
        // The job is not started and so has no client to cancel; a repeated stop must be just as
        // harmless.
        Document document;
        ProbeTransfer job(&document);
        QVERIFY(!job.isBreak());
        job.stop();
        job.stop();
        QVERIFY(job.isBreak());
    }

    // A stop during a blocking request ends it at once with 409, and the job's next
    // request is refused the same way instead of reaching the server.
    void stopCancelsTheRequestInProgressAndLaterOnes()
    {
        // Accepts connections but sends no answer, so the job's first request stays blocked until
        // it is stopped.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = silent.nextPendingConnection()) {
                Q_UNUSED(socket)
                ++connections;
            }
        });
        Document document;
        document.setProjectProperty("url", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        ProbeTransfer job(&document);
        QSignalSpy finished(&job, &ITransfer::Finished);
        job.start();
        // Stopping only after the server has seen the connection makes sure that the first request
        // is really in progress. The macro keeps the event loop running, which the server needs to
        // accept it.
        QTRY_COMPARE_WITH_TIMEOUT(connections, 1, 10000);
        job.stop();
        // The job may well finish before a wait for the signal could begin.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // Finished is emitted from within run(), so the thread may still be ending; the job's
        // members are read only after it has ended.
        QVERIFY(job.wait(5000));
        QCOMPARE(job.statusCodes, (QList<int>{409, 409}));
        QVERIFY(job.clientGoneAfterRun);
        // Still one connection: the second 409 came from the client side, without the server being
        // contacted.
        QCOMPARE(connections, 1);
    }

    // Stops racing with the end of the job never reach a deleted client.
    void stopRacingWithTheEndOfTheJob()
    {
        Document document;
        document.setProjectProperty("url", QStringLiteral("http://127.0.0.1:1"));
        // Each round sends up to 50 stops at least 200 microseconds apart, about 10 ms in all, so
        // they fall before, during and after the life of the client. There is no value to compare;
        // the test passes if no stop crashes and each job ends.
        for (int i = 0; i < 20; ++i) {
            ProbeTransfer job(&document);
            job.start();
            for (int n = 0; n < 50 && !job.isFinished(); ++n) {
                job.stop();
                QThread::usleep(200);
            }
            // The job is destroyed at the end of the round, and its thread must have ended by
            // then.
            QVERIFY(job.wait(10000));
        }
    }
};

MORVANDE_TEST_MAIN(TestITransfer)
#include "tst_itransfer.moc"
