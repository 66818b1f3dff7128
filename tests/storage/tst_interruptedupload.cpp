#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "storage/autosavetransfer.h"
#include "storage/autouploadtransfer.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "storage/loadfiletransfer.h"
#include "storage/uploadtransfer.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simfault.h"

#include <QtTest>

#include <memory>

// An upload that ends part-way, by a commit or from a recovered project: a zone the server
// refuses, an error after some inserts, an association answered too late, a stop at an insert
// (as a signal ends the program). The project that remains, kept by the auto-save and
// recovered at the next start, or simply committed again, leaves the server as a commit of
// the same edits that nothing interrupted: every item once, under the same uids.
//
// The same for a file project's first upload into an empty server project: retried as it is,
// after a recovery, or into another project, the project uploaded to ends as a clean upload
// of that file project leaves it.

namespace {

constexpr int kNewAnchors = 6;
// The inserts that pass before the error, and the insert at which the job is stopped.
constexpr int kInsertsBeforeFault = 3;

// How the first run goes wrong.
const QString kRefusedZone = QStringLiteral("refused zone");
const QString kErrorAfterInserts = QStringLiteral("error after inserts");
const QString kSlowAssociation = QStringLiteral("slow association answer");
const QString kStopAtInsert = QStringLiteral("stop at an insert");

// How a file project's failed upload is tried again.
const QString kSameDocument = QStringLiteral("again");
const QString kRecovered = QStringLiteral("recovered");
const QString kOtherProject = QStringLiteral("into another project");

// The collections a file project's upload fills.
const QStringList kUploadedCollections{"locations", "sublocations", "floorplans",   "win_anchors",  "trackable_objects",
                                       "nodes",     "zones",        "tdoa_schedules", "associations"};

QMap<QString, QStringList> uploadedContent(const SimState::Project &project)
{
    const QMap<QString, QStringList> all = UploadEdits::serverContent(project, {});
    QMap<QString, QStringList> content;
    for (const QString &collection : kUploadedCollections)
        content.insert(collection, all.value(collection));
    return content;
}

} // namespace

class TestInterruptedUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void interruptedUploadIsCompletedOnce_data();
    void interruptedUploadIsCompletedOnce();
    void interruptedFileUploadIsCompletedOnce_data();
    void interruptedFileUploadIsCompletedOnce();

private:
    // The demo saved to a file, opened as a file project, edited and pointed at a server
    // project; null when that failed.
    std::unique_ptr<Document> openFileProject(const QString &target);
    // The fault of the first run on the job; the returned connection stops it at an insert.
    QMetaObject::Connection injectFault(const QString &fault, ITransfer *job, int *inserts);
    // The demo as downloaded, edited; null when that failed.
    std::unique_ptr<Document> downloadAndEdit();
    // The document written by the auto-save and read back as a start after a crash does.
    std::unique_ptr<Document> recover(Document *document);
    void resetServer();

    SimFixture m_sim;
    QString m_project;
    SimState::Project m_seeded;
    QSet<QString> m_seededUids;
    QMap<QString, QStringList> m_clean;
    // The file project's uploads go into empty projects of the demo's company.
    QString m_filePath;
    QString m_target;
    QString m_other;
    SimState::Project m_empty;
    QMap<QString, QStringList> m_cleanFileUpload;
};

void TestInterruptedUpload::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_sim.start());
    m_project = m_sim.server().seedDemo();
    m_seeded = *m_sim.server().state().project(m_project);
    m_seededUids = UploadEdits::itemUids(m_seeded);

    // The same edits committed without a hitch.
    std::unique_ptr<Document> document = downloadAndEdit();
    QVERIFY(document);
    CommitTransfer commit(document.get());
    const TransferRun run = runTransfer(&commit);
    QVERIFY2(run.ok && run.errorsAt(ApiError::Error).isEmpty(), qPrintable(run.errors.join('\n')));
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());
    m_clean = UploadEdits::serverContent(*m_sim.server().state().project(m_project), m_seededUids);
    QCOMPARE(m_clean.value("win_anchors").filter("new D-anchor").size(), kNewAnchors);
    QCOMPARE(m_clean.value("associations").filter(UploadEdits::newMac(1)).size(), 1);

    // The file project, and a clean upload of it into an empty project.
    resetServer();
    Document downloaded;
    m_sim.bindDemoDocument(&downloaded, m_project);
    DownloadTransfer download(&downloaded);
    QVERIFY(runTransfer(&download).ok);
    m_filePath = TestEnvironment::rootPath() + QStringLiteral("/demo.ktv");
    QVERIFY(saveToFile(&downloaded, m_filePath));
    const QString company = m_sim.server().state().project(m_project)->companyUid;
    m_target = m_sim.server().addProject(company, QStringLiteral("Target"));
    m_other = m_sim.server().addProject(company, QStringLiteral("Other"));
    m_empty = *m_sim.server().state().project(m_target);
    std::unique_ptr<Document> file = openFileProject(m_target);
    QVERIFY(file);
    UploadTransfer upload(file.get());
    const TransferRun uploaded = runTransfer(&upload);
    QVERIFY2(uploaded.ok && uploaded.errorsAt(ApiError::Error).isEmpty(), qPrintable(uploaded.errors.join('\n')));
    QCOMPARE(UploadEdits::owedItems(file.get()), QStringList());
    m_cleanFileUpload = uploadedContent(*m_sim.server().state().project(m_target));
    QCOMPARE(m_cleanFileUpload.value("win_anchors").filter("new D-anchor").size(), kNewAnchors);
    QCOMPARE(m_cleanFileUpload.value("associations").filter(UploadEdits::newMac(1)).size(), 1);
    QVERIFY(m_cleanFileUpload.value("zones").size() > 0);
}

void TestInterruptedUpload::cleanup()
{
    m_sim.server().clearFaults();
    ApiBase::setTimeOutDivisorForTests(1);
    QFile::remove(AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile));
    QFile::remove(AutoSaveService::GetInstance()->getPath(AutoSaveService::BackupFile));
}

void TestInterruptedUpload::resetServer()
{
    *m_sim.server().state().project(m_project) = m_seeded;
}

std::unique_ptr<Document> TestInterruptedUpload::downloadAndEdit()
{
    resetServer();
    auto document = std::make_unique<Document>();
    m_sim.bindDemoDocument(document.get(), m_project);
    DownloadTransfer download(document.get());
    const TransferRun run = runTransfer(&download);
    if (!run.ok) {
        qWarning() << run.errors;
        return nullptr;
    }
    document->setLoadFromServer();
    return UploadEdits::apply(document.get(), kNewAnchors) ? std::move(document) : nullptr;
}

std::unique_ptr<Document> TestInterruptedUpload::recover(Document *document)
{
    const QString path = AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
    AutoSaveTransfer save(document, path);
    save.start();
    if (!save.wait(30000) || !save.isCommitted())
        return nullptr;
    auto recovered = std::make_unique<Document>();
    recovered->setFilePath(path);
    LoadFileTransfer load(recovered.get());
    const TransferRun loaded = runTransfer(&load);
    if (!loaded.ok || !AutoSaveService::GetInstance()->isAutoSaveFile(recovered.get())) {
        qWarning() << loaded.errors;
        return nullptr;
    }
    m_sim.bindDemoDocument(recovered.get(), m_project);
    return recovered;
}

void TestInterruptedUpload::interruptedUploadIsCompletedOnce_data()
{
    QTest::addColumn<bool>("recoveredFirst"); // the first run uploads a recovered project
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("recoveredRetry"); // else the same document is committed again
    for (const QString &fault : {kRefusedZone, kErrorAfterInserts, kSlowAssociation, kStopAtInsert}) {
        QTest::newRow(qPrintable("commit, " + fault + ", recovered")) << false << fault << true;
        QTest::newRow(qPrintable("recovered, " + fault + ", recovered")) << true << fault << true;
    }
    for (const QString &fault : {kErrorAfterInserts, kSlowAssociation, kStopAtInsert})
        QTest::newRow(qPrintable("commit, " + fault + ", commit")) << false << fault << false;
}

void TestInterruptedUpload::interruptedUploadIsCompletedOnce()
{
    QFETCH(bool, recoveredFirst);
    QFETCH(QString, fault);
    QFETCH(bool, recoveredRetry);

    std::unique_ptr<Document> document = downloadAndEdit();
    QVERIFY(document);
    if (recoveredFirst) {
        document = recover(document.get());
        QVERIFY(document);
    }

    SimServer &server = m_sim.server();
    std::unique_ptr<ITransfer> job;
    if (recoveredFirst)
        job = std::make_unique<AutoUploadTransfer>(document.get());
    else
        job = std::make_unique<CommitTransfer>(document.get());
    int inserts = 0;
    const QMetaObject::Connection stopper = injectFault(fault, job.get(), &inserts);
    const TransferRun first = runTransfer(job.get(), 120000);
    disconnect(stopper);
    job.reset();
    cleanup();
    QVERIFY(first.finished);
    QVERIFY2(!first.ok || fault == kSlowAssociation, qPrintable(first.errors.join('\n')));
    QVERIFY2(!first.errorsAt(ApiError::Error).isEmpty() || !first.errorsAt(ApiError::Critical).isEmpty()
                 || fault == kStopAtInsert,
             qPrintable(first.errors.join('\n')));
    // Part of it reached the server (all of it, but for the answer, when the association
    // was slow); the project still says what the server has not confirmed.
    QVERIFY(!UploadEdits::owedItems(document.get()).isEmpty());
    const QMap<QString, QStringList> partial = UploadEdits::serverContent(*server.state().project(m_project), m_seededUids);
    QCOMPARE(partial == m_clean, fault == kSlowAssociation);

    if (recoveredRetry) {
        document = recover(document.get());
        QVERIFY(document);
        job = std::make_unique<AutoUploadTransfer>(document.get());
    } else {
        job = std::make_unique<CommitTransfer>(document.get());
    }
    const TransferRun retry = runTransfer(job.get(), 120000);
    QVERIFY2(retry.ok, qPrintable(retry.errors.join('\n')));
    QVERIFY2(retry.errorsAt(ApiError::Error).isEmpty(), qPrintable(retry.errors.join('\n')));
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());

    const QMap<QString, QStringList> content = UploadEdits::serverContent(*server.state().project(m_project), m_seededUids);
    QCOMPARE(content.keys(), m_clean.keys());
    for (const QString &collection : m_clean.keys())
        QCOMPARE(content.value(collection), m_clean.value(collection));
}

QMetaObject::Connection TestInterruptedUpload::injectFault(const QString &fault, ITransfer *job, int *inserts)
{
    SimServer &server = m_sim.server();
    if (fault == kRefusedZone) {
        server.addFault(SimFault::withStatus("POST", "api/zones/", 500));
    } else if (fault == kErrorAfterInserts) {
        server.addFault(SimFault::withStatusAfter("POST", "api/anchors/", 500, kInsertsBeforeFault));
    } else if (fault == kSlowAssociation) {
        // The server opens it at once, but answers long after the client gave up waiting.
        ApiBase::setTimeOutDivisorForTests(10);
        SimFault slow = SimFault::delay("POST", "api/anchor_assoc/", 8000);
        slow.times = 1;
        server.addFault(slow);
    } else {
        // Stopped as a signal stops it, while the server takes an insert and answers a
        // little later: that answer still reaches the job.
        server.addFault(SimFault::delay("POST", "api/anchors/", 300));
        return connect(&server, &SimServer::requestReceived, this, [inserts, job](const SimRequest &request) {
            // Twice, as the progress dialog stops its job when the program is told to end.
            if (request.method == "POST" && request.path.endsWith("/api/anchors/") && ++*inserts == kInsertsBeforeFault) {
                job->stop();
                QTimer::singleShot(50, job, [job] { job->stop(); });
            }
        });
    }
    return {};
}

std::unique_ptr<Document> TestInterruptedUpload::openFileProject(const QString &target)
{
    auto document = std::make_unique<Document>();
    document->setFilePath(m_filePath);
    LoadFileTransfer load(document.get());
    const TransferRun loaded = runTransfer(&load);
    if (!loaded.ok || !document->isLoadFromFile()) {
        qWarning() << loaded.errors;
        return nullptr;
    }
    if (!UploadEdits::apply(document.get(), kNewAnchors, false))
        return nullptr;
    m_sim.bindDemoDocument(document.get(), target);
    return document;
}

void TestInterruptedUpload::interruptedFileUploadIsCompletedOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("retry");
    for (const QString &fault : {kRefusedZone, kErrorAfterInserts, kSlowAssociation, kStopAtInsert}) {
        for (const QString &retry : {kSameDocument, kRecovered})
            QTest::newRow(qPrintable(fault + ", " + retry)) << fault << retry;
    }
    for (const QString &fault : {kErrorAfterInserts, kStopAtInsert})
        QTest::newRow(qPrintable(fault + ", " + kOtherProject)) << fault << kOtherProject;
}

void TestInterruptedUpload::interruptedFileUploadIsCompletedOnce()
{
    QFETCH(QString, fault);
    QFETCH(QString, retry);
    SimServer &server = m_sim.server();
    for (const QString &project : {m_target, m_other}) {
        SimState::Project empty = m_empty;
        empty.uid = project;
        *server.state().project(project) = empty;
    }

    std::unique_ptr<Document> document = openFileProject(m_target);
    QVERIFY(document);
    auto job = std::make_unique<UploadTransfer>(document.get());
    int inserts = 0;
    const QMetaObject::Connection stopper = injectFault(fault, job.get(), &inserts);
    const TransferRun first = runTransfer(job.get(), 120000);
    disconnect(stopper);
    job.reset();
    cleanup();
    QVERIFY(first.finished);
    QVERIFY2(!first.ok || fault == kSlowAssociation, qPrintable(first.errors.join('\n')));
    // The project says what the server project has not confirmed.
    QVERIFY(!UploadEdits::owedItems(document.get()).isEmpty());
    const QMap<QString, QStringList> partial = uploadedContent(*server.state().project(m_target));
    QCOMPARE(partial == m_cleanFileUpload, fault == kSlowAssociation);

    QString uploadedTo = m_target;
    std::unique_ptr<ITransfer> again;
    if (retry == kRecovered) {
        document = recover(document.get());
        QVERIFY(document);
        m_sim.bindDemoDocument(document.get(), m_target);
        again = std::make_unique<AutoUploadTransfer>(document.get());
    } else {
        if (retry == kOtherProject)
            uploadedTo = m_other;
        m_sim.bindDemoDocument(document.get(), uploadedTo);
        again = std::make_unique<UploadTransfer>(document.get());
    }
    const TransferRun second = runTransfer(again.get(), 120000);
    QVERIFY2(second.ok, qPrintable(second.errors.join('\n')));
    QVERIFY2(second.errorsAt(ApiError::Error).isEmpty(), qPrintable(second.errors.join('\n')));
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());

    const SimState::Project &result = *server.state().project(uploadedTo);
    const QMap<QString, QStringList> content = uploadedContent(result);
    for (const QString &collection : kUploadedCollections)
        QCOMPARE(content.value(collection), m_cleanFileUpload.value(collection));
    // Every anchor and radio node of the project is the server's, under the uid it has there.
    const QSet<QString> serverUids = UploadEdits::itemUids(result);
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        QVERIFY2(serverUids.contains(anchor->getUID()), qPrintable(anchor->getName()));
    for (const DataNode *node : document->getNodesModel()->getAllNodes())
        QVERIFY2(serverUids.contains(node->getUID()), qPrintable(node->getMac()));
    // The project the first run reached part-way keeps what it got, and nothing more.
    if (retry == kOtherProject)
        QCOMPARE(uploadedContent(*server.state().project(m_target)), partial);
}

MORVANDE_TEST_MAIN(TestInterruptedUpload)
#include "tst_interruptedupload.moc"
