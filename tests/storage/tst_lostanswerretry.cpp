/*
 * Breaks saves against a simulated server at a chosen request, saves or recovers the project
 * again, and checks what the server then holds. A LostAnswerFixture supplies the project and its
 * save job, and runTransfer drives the job. The break is either a fault set on the server, or a
 * handler that copies the crash copy from the disk and stops the job. A recovered project is sent
 * by an AutoUploadTransfer. The tests share the fixtures' servers, the timeout divisor and the
 * current document, so each of these has to be put back before the next test.
 */
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "storage/autouploadtransfer.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "storage/loadfiletransfer.h"
#include "storage/uploadtransfer.h"
#include "support/coveragetesting.h"
#include "support/ktvbuilder.h"
#include "support/lostanswerfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simfault.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>

#include <memory>

// What happens to an item between an insert whose answer was lost and the save that sends it
// again: a rename or a move to another area, a "Save as" to a file that is then opened and
// uploaded, a crash after two coverage shapes of one kind and area were posted. Each time the
// server ends with the item once, as the project has it now.

namespace {

constexpr int kDivisor = 15;
// The delay must outlast the shortened timeout, so this and kDivisor belong together: 2500 ms
// times 15 covers an undivided timeout of up to 37.5 s.
constexpr int kLateMs = 2500;
constexpr int kJobMs = 120000;

// The server's items of a collection made since the seed, by name.
QStringList newItems(LostAnswerFixture &lost, const QString &collection)
{
    // A collection the server does not have gives an empty list, so a comparison with expected
    // names fails instead of passing unnoticed.
    return lost.content().value(collection).filter(QRegularExpression(QStringLiteral("^new ")));
}

// Finds one item by its uid, where newItems knows only names. An empty object means that the uid
// is not there, which callers test with isEmpty(). The project itself must exist on the server.
QJsonObject serverItem(SimServer &server, const QString &project, const QString &collection, const QString &uid)
{
    for (const QJsonObject &item : server.state().project(project)->collections.value(collection)) {
        if (item.value(QStringLiteral("uid")).toString() == uid)
            return item;
    }
    return QJsonObject();
}

// The first save, whose answer to the first insert on the route comes too late.
TransferRun saveLosingAnswer(LostAnswerFixture &lost, Document *document, const QString &route)
{
    SimFault late = SimFault::delay(QStringLiteral("POST"), route, kLateMs);
    // One use only: the fault is spent on the first insert, and later requests on the same route
    // are answered as usual.
    late.times = 1;
    lost.server().addFault(late);
    ApiBase::setTimeOutDivisorForTests(kDivisor);
    std::unique_ptr<ITransfer> job = lost.saveJob(document);
    const TransferRun run = runTransfer(job.get(), kJobMs);
    // The job goes before the divisor and the faults are put back, so none of it is left to run
    // under the full timeouts.
    job.reset();
    ApiBase::setTimeOutDivisorForTests(1);
    lost.server().clearFaults();
    // The callers leave the result unchecked, since a save that lost an answer need not succeed.
    // They look at what reached the server instead.
    return run;
}

} // namespace

// Holds one fixture for each way a project gets to the server. They are started once and used
// again by every test, so a test may not leave faults or a current document behind.
class TestLostAnswerRetry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void changeBeforeTheRetryIsSentAsAnUpdate_data();
    void changeBeforeTheRetryIsSentAsAnUpdate();
    void saveAsThenUploadSendsNothingTwice();
    void twoShapesOfOneKindAndAreaKeepTheirCopies();
    void crashCopyThatKeptOnlyTheMarkIsStillRead();
    void killedAtEveryRequestEndsLikeACleanSave_data();
    void killedAtEveryRequestEndsLikeACleanSave();

private:
    // Serves the four tests with a single scenario and the commit rows. The other two fixtures are
    // used only by killedAtEveryRequestEndsLikeACleanSave.
    LostAnswerFixture m_lost{LostAnswerFixture::Path::Commit};
    LostAnswerFixture m_recovered{LostAnswerFixture::Path::RecoveredUpload};
    LostAnswerFixture m_file{LostAnswerFixture::Path::FileUpload};
};

// Qt Test runs this once before all tests and skips them if it fails, so the tests can take
// started fixtures for granted.
void TestLostAnswerRetry::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_lost.start());
    QVERIFY(m_recovered.start());
    QVERIFY(m_file.start());
}

// Qt Test calls this after each test function and each data row, also when a QVERIFY returned
// early and the lines that restore the state were not reached. Only m_lost is given faults, so
// only its server needs clearing. The test's document is already destroyed here, so it must not
// remain the current one.
void TestLostAnswerRetry::cleanup()
{
    m_lost.server().clearFaults();
    ApiBase::setTimeOutDivisorForTests(1);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

// Two changes by two ways of sending again give four rows, for example "renamed, recovered and
// uploaded".
void TestLostAnswerRetry::changeBeforeTheRetryIsSentAsAnUpdate_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("recovered");
    for (const QString &change : {QStringLiteral("renamed"), QStringLiteral("moved to another area")}) {
        QTest::newRow(qPrintable(change + QStringLiteral(", saved again"))) << change << false;
        QTest::newRow(qPrintable(change + QStringLiteral(", recovered and uploaded"))) << change << true;
    }
}

void TestLostAnswerRetry::changeBeforeTheRetryIsSentAsAnUpdate()
{
    QFETCH(QString, change);
    QFETCH(bool, recovered);
    SimServer &server = m_lost.server();
    std::unique_ptr<Document> document = m_lost.projectToSave();
    QVERIFY(document);
    saveLosingAnswer(m_lost, document.get(), QStringLiteral("api/anchors/"));
    // The insert was carried out although its answer was lost. D-anchor 2, also new in the
    // project, has not been sent yet, so the second save has both an item to recognise and an item
    // to insert.
    QCOMPARE(newItems(m_lost, QStringLiteral("win_anchors")), QStringList{QStringLiteral("new D-anchor 1")});

    NodesModel *nodes = document->getNodesModel();
    Anchor *anchor = nodes->findAnchorsByName(QStringLiteral("D-anchor 1")).value(0);
    // The anchor must still count as inserted: the project has not learned that the server took
    // it. Without this the test would not reach the case it is about.
    QVERIFY(anchor && anchor->isInserted());
    QString mezzanine;
    for (const SubLocation *area : document->getPlaceModel()->getSubLocations()) {
        if (area->getName() == QLatin1String("Mezzanine"))
            mezzanine = area->getUID();
    }
    // An empty uid would turn the move into a removal from any area, so the test stops here if the
    // project has no such area.
    QVERIFY(!mezzanine.isEmpty());
    if (change == QLatin1String("renamed"))
        anchor->insert(QStringLiteral("name"), QStringLiteral("R-anchor"));
    else
        anchor->setSubLocationUID(mezzanine);
    // The anchor was edited in place through its pointer, so the change is also passed through the
    // model that holds it.
    nodes->updateAnchor(anchor, true);

    std::unique_ptr<ITransfer> job;
    if (recovered) {
        // The old document is the source of the recovery and is destroyed only when the recovered
        // one is assigned. The nodes and anchor pointers belong to the old one and may not be used
        // after this.
        document = m_lost.recoverNow(document.get());
        QVERIFY(document);
        job = std::make_unique<AutoUploadTransfer>(document.get());
    } else {
        job = m_lost.saveJob(document.get());
    }
    const TransferRun again = runTransfer(job.get(), kJobMs);
    job.reset();
    QVERIFY2(again.ok && again.errorsAt(ApiError::Error).isEmpty(), qPrintable(again.errors.join('\n')));
    // A successful run is not enough: the project must also have nothing left that it would send
    // at the next save.
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());

    // One copy on the server, the one the lost answer was about, as the project has it now.
    const QString name = change == QLatin1String("renamed") ? QStringLiteral("R-anchor") : QStringLiteral("D-anchor 1");
    QStringList expected{QStringLiteral("new D-anchor 2"), QStringLiteral("new ") + name};
    // The comparison depends on order. For the moved anchor the list starts as "new D-anchor 2",
    // "new D-anchor 1" and needs the sort; with R-anchor it is in order already.
    expected.sort();
    QCOMPARE(newItems(m_lost, QStringLiteral("win_anchors")), expected);
    // Looked up afresh, because after a recovery this is a different document. Its uid must be the
    // one of the server's copy, or the lookup below finds nothing.
    Anchor *saved = document->getNodesModel()->findAnchorsByName(name).value(0);
    QVERIFY(saved);
    const QJsonObject onServer = serverItem(server, m_lost.target(), QStringLiteral("win_anchors"), saved->getUID());
    QCOMPARE(onServer.value(QStringLiteral("name")).toString(), name);
    // The area is compared in both cases: it shows that the move arrived, and that a rename did
    // not disturb the position.
    QCOMPARE(onServer.value(QStringLiteral("position")).toObject().value(QStringLiteral("sl_uid")).toString(),
             saved->getSubLocationUID());
    QCOMPARE(m_lost.itemsNotOnServer(document.get()), QStringList());
}

void TestLostAnswerRetry::saveAsThenUploadSendsNothingTwice()
{
    std::unique_ptr<Document> document = m_lost.projectToSave();
    QVERIFY(document);
    saveLosingAnswer(m_lost, document.get(), QStringLiteral("api/anchors/"));
    QCOMPARE(newItems(m_lost, QStringLiteral("win_anchors")), QStringList{QStringLiteral("new D-anchor 1")});

    // "Save as", the file opened, then saved to the server project it came from.
    const QString path = TestEnvironment::rootPath() + QStringLiteral("/saved-as-after-a-lost-answer.ktv");
    // A file left by an earlier run must not be what gets opened below.
    QFile::remove(path);
    QVERIFY(saveToFile(document.get(), path));
    // The current document is cleared before the object is destroyed, so that the manager does not
    // keep pointing at it. From here on only the file knows about the unanswered insert.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    document.reset();
    auto opened = std::make_unique<Document>();
    opened->setFilePath(path);
    LoadFileTransfer load(opened.get());
    QVERIFY(runTransfer(&load).ok);
    QVERIFY(opened->isLoadFromFile());
    // Ties the opened file to the same server project that already holds D-anchor 1. An upload to
    // another project would have no copy to recognise.
    m_lost.sim().bindDemoDocument(opened.get(), m_lost.target());
    DocumentsManager::Instance()->setCurrentDocument(opened.get());
    UploadTransfer upload(opened.get());
    const TransferRun run = runTransfer(&upload, kJobMs);
    QVERIFY2(run.ok && run.errorsAt(ApiError::Error).isEmpty(), qPrintable(run.errors.join('\n')));

    // D-anchor 1 is there from the lost insert and D-anchor 2 comes with this upload. An upload
    // that sent everything as new would list D-anchor 1 twice.
    QStringList expected{QStringLiteral("new D-anchor 1"), QStringLiteral("new D-anchor 2")};
    QCOMPARE(newItems(m_lost, QStringLiteral("win_anchors")), expected);
    QCOMPARE(m_lost.content().value(QStringLiteral("associations")),
             m_lost.clean().value(QStringLiteral("associations")));
}

// Kind and area cannot tell the two shapes apart, so only their outlines show which copy on the
// server belongs to which shape. The test follows them through a kill, a recovery and a deletion.
void TestLostAnswerRetry::twoShapesOfOneKindAndAreaKeepTheirCopies()
{
    SimServer &server = m_lost.server();
    const QString collection = QStringLiteral("location_service_coverage");
    std::unique_ptr<Document> document = m_lost.projectToSave();
    QVERIFY(document);
    // Ours: the edits' new shape, and a second of its kind in its area.
    CoverageModel *coverage = document->getCoverageModel();
    CoverageLayer *first = coverage->getAllLayers().last();
    QVERIFY(first->isInserted());
    coverage->insertLayer(nullptr,
                          makeCoverageLayer(QStringLiteral("2D"), squareAt(7000, 500, 2000), first->getAreaUID()), true);
    // The outline serves as the identity of a shape, in the project and on the server alike. It is
    // read from what the layer would send, so both sides have the same form.
    const auto outlineOf = [](const QJsonObject &layer) {
        return layer.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("points"));
    };
    QList<QJsonValue> outlines;
    for (const CoverageLayer *layer : coverage->getAllLayers()) {
        if (layer->isInserted())
            outlines << outlineOf(layer->collect(IConnector::ServerInsert));
    }
    // Exactly two new shapes with different outlines are required; with equal ones a mix-up of the
    // copies could not be seen.
    QCOMPARE(outlines.size(), 2);
    QVERIFY(outlines.first() != outlines.last());
    // Finds the two shapes again in any later document by outline, since layer pointers and flags
    // of the first document say nothing about a recovered one. Deleted layers are left out.
    const auto oursIn = [&](Document *project) {
        QList<CoverageLayer *> layers;
        for (CoverageLayer *layer : project->getCoverageModel()->getAllLayers()) {
            if (!layer->isDeleted() && outlines.contains(outlineOf(layer->collect(IConnector::ServerInsert))))
                layers << layer;
        }
        return layers;
    };

    // Killed once both shapes were posted and answered: what is left is the crash copy.
    const QString crashCopy = TestEnvironment::rootPath() + QStringLiteral("/two-shapes-crash-copy.ktv");
    // QFile::copy does not overwrite, so a leftover file would keep the new crash copy from being
    // written.
    QFile::remove(crashCopy);
    std::unique_ptr<ITransfer> job = m_lost.saveJob(document.get());
    ITransfer *running = job.get();
    int answered = 0;
    // The job is the context object, so the connection cannot outlive it. The counter rises only
    // for inserts into this collection, as the conditions before it return first. At the second
    // answer the crash copy is taken before stop(), so it shows the disk as it was at the kill.
    const QMetaObject::Connection watch = QObject::connect(
        &server, &SimServer::requestAnswered, running, [&, running](const SimRequest &request) {
            if (request.method != QLatin1String("POST") || request.apiPath() != QStringLiteral("api/") + collection + QLatin1Char('/')
                || ++answered != 2)
                return;
            QFile::copy(LostAnswerFixture::crashCopyPath(), crashCopy);
            running->stop();
        });
    runTransfer(job.get(), kJobMs);
    QObject::disconnect(watch);
    job.reset();
    // Fewer than two would mean the kill never happened, and more that the job went on inserting
    // after it was stopped.
    QCOMPARE(answered, 2);
    const QStringList made = newItems(m_lost, collection);

    document = m_lost.recoverFromDisk(crashCopy);
    QVERIFY(document);
    job = std::make_unique<AutoUploadTransfer>(document.get());
    const TransferRun recovered = runTransfer(job.get(), kJobMs);
    job.reset();
    QVERIFY2(recovered.ok && recovered.errorsAt(ApiError::Error).isEmpty(), qPrintable(recovered.errors.join('\n')));

    // Each shape under the uid of its own copy, which holds its outline; no third one.
    QCOMPARE(newItems(m_lost, collection), made);
    const QList<CoverageLayer *> layers = oursIn(document.get());
    QCOMPARE(layers.size(), 2);
    for (const CoverageLayer *layer : layers) {
        const QJsonObject copy = serverItem(server, m_lost.target(), collection, layer->getUID());
        QVERIFY2(!copy.isEmpty(), qPrintable(layer->getUID()));
        // Two swapped uids would still give the right names and the right number of items; only
        // this comparison of outlines notices them.
        QCOMPARE(outlineOf(copy), outlineOf(layer->collect(IConnector::ServerInsert)));
    }

    // One deleted: its copy goes, the other's stays.
    const QString keptUid = layers.first()->getUID();
    // The uids are read before the deletion, while both layers are certain to be there.
    const QString goneUid = layers.last()->getUID();
    const QJsonObject keptCopy = serverItem(server, m_lost.target(), collection, keptUid);
    document->getCoverageModel()->deleteLayer(nullptr, layers.last(), true);
    job = std::make_unique<AutoUploadTransfer>(document.get());
    const TransferRun deleted = runTransfer(job.get(), kJobMs);
    job.reset();
    QVERIFY2(deleted.ok && deleted.errorsAt(ApiError::Error).isEmpty(), qPrintable(deleted.errors.join('\n')));
    QCOMPARE(newItems(m_lost, collection).size(), made.size() - 1);
    QVERIFY(serverItem(server, m_lost.target(), collection, goneUid).isEmpty());
    // The whole object is compared, so the deletion may not have changed any field of the
    // remaining copy either.
    QCOMPARE(serverItem(server, m_lost.target(), collection, keptUid), keptCopy);
}

// A crash copy of a program that kept only the mark of an unanswered insert, not what it sent:
// still read, and the item, unchanged since, is known by what it would send.
void TestLostAnswerRetry::crashCopyThatKeptOnlyTheMarkIsStillRead()
{
    SimServer &server = m_lost.server();
    std::unique_ptr<Document> document = m_lost.projectToSave();
    QVERIFY(document);
    const QString crashCopy = TestEnvironment::rootPath() + QStringLiteral("/marked-only.ktv");
    QFile::remove(crashCopy);
    // The server takes the insert but sends no answer, so the item exists there while the job is
    // still waiting.
    SimFault silent = SimFault::silence(QStringLiteral("POST"), QStringLiteral("api/anchors/"));
    silent.times = 1;
    server.addFault(silent);
    std::unique_ptr<ITransfer> job = m_lost.saveJob(document.get());
    ITransfer *running = job.get();
    const QMetaObject::Connection watch = QObject::connect(
        &server, &SimServer::requestReceived, running, [&, running](const SimRequest &request) {
            // Only the first anchor insert triggers the copy: once the file exists, further
            // requests are passed over.
            if (request.method != QLatin1String("POST") || request.apiPath() != QLatin1String("api/anchors/")
                || QFile::exists(crashCopy))
                return;
            QFile::copy(LostAnswerFixture::crashCopyPath(), crashCopy);
            running->stop();
        });
    runTransfer(job.get(), kJobMs);
    QObject::disconnect(watch);
    job.reset();
    server.clearFaults();
    QCOMPARE(newItems(m_lost, QStringLiteral("win_anchors")), QStringList{QStringLiteral("new D-anchor 1")});

    // The same copy as the older program wrote it: every record of what was sent left out.
    KtvBuilder older;
    {
        // The inner block closes the archive before the rewritten one is saved under the same
        // path.
        FileConnector archive(crashCopy, FileConnector::eRead);
        const QStringList names = archive.entryNames();
        for (int i = 0; i < names.size(); ++i) {
            QByteArray data = archive.readEntryAt(i);
            // Entries other than JSON go into the new archive byte for byte, and all entries keep
            // their names and order.
            if (names.at(i).endsWith(QLatin1String(".json"))) {
                QJsonDocument member = QJsonDocument::fromJson(data);
                QJsonObject top = member.object();
                for (auto it = top.begin(); it != top.end(); ++it) {
                    if (!it.value().isArray())
                        continue;
                    QJsonArray items = it.value().toArray();
                    for (int j = 0; j < items.size(); ++j) {
                        QJsonObject item = items.at(j).toObject();
                        item.remove(FileActions::SentInsertKey);
                        items[j] = item;
                    }
                    // Qt's JSON containers are copied by value, so each changed item goes back
                    // into its array and each array back into the top object; otherwise the
                    // removal would be lost.
                    it.value() = items;
                }
                data = QJsonDocument(top).toJson();
            }
            older.add(names.at(i), data);
        }
    }
    QVERIFY(!older.bytes().contains("sent_insert"));
    QVERIFY(older.write(crashCopy));

    document = m_lost.recoverFromDisk(crashCopy);
    QVERIFY(document);
    job = std::make_unique<AutoUploadTransfer>(document.get());
    const TransferRun upload = runTransfer(job.get(), kJobMs);
    job.reset();
    QVERIFY2(upload.ok && upload.errorsAt(ApiError::Error).isEmpty(), qPrintable(upload.errors.join('\n')));
    const QMap<QString, QStringList> saved = m_lost.content();
    // Goes through the collections of the clean save. One that is missing on the server reads as
    // an empty list and fails, unless the clean save left it empty too.
    for (auto it = m_lost.clean().cbegin(); it != m_lost.clean().cend(); ++it)
        QVERIFY2(saved.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + saved.value(it.key()).join(QStringLiteral(", "))));
}

void TestLostAnswerRetry::killedAtEveryRequestEndsLikeACleanSave_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("commit") << int(LostAnswerFixture::Path::Commit);
    QTest::newRow("recovered upload") << int(LostAnswerFixture::Path::RecoveredUpload);
    QTest::newRow("file upload") << int(LostAnswerFixture::Path::FileUpload);
}

// The program killed when the server has taken any one request of a save (the request carried
// out, its answer never read): the crash copy left on the disk, recovered and uploaded, leaves
// the server as one save that nothing interrupted.
void TestLostAnswerRetry::killedAtEveryRequestEndsLikeACleanSave()
{
    QFETCH(int, path);
    // Any value other than the first two selects the file fixture, so a further row for another
    // path needs its own branch here.
    LostAnswerFixture &lost = path == int(LostAnswerFixture::Path::Commit)            ? m_lost
                              : path == int(LostAnswerFixture::Path::RecoveredUpload) ? m_recovered
                                                                                      : m_file;
    SimServer &server = lost.server();
    // The edits are in the crash copy before the save starts, as the auto-save of the edits
    // leaves them.
    const auto crashCopyWritten = [] { return AutoSaveService::GetInstance()->writeNow(); };

    // The requests of one save. A file project's crash copy holds what the file owes its own
    // project until the upload has compared it with the chosen one and written what it owes
    // that one (before its first change of the server): the recovery of a copy from before
    // sends what the file owes, so the kills of a file upload start there.
    int requests = 0;
    // Counted from 1 like the kills, with 0 for "none found", which also ends the search loop. If
    // the log is GET, GET, POST, it becomes 3.
    int firstChange = 0;
    {
        std::unique_ptr<Document> document = lost.projectToSave();
        QVERIFY(document);
        QVERIFY(crashCopyWritten());
        // Requests made while the project was prepared must not be counted, because the kills
        // below count from the start of the save.
        server.clearRequestLog();
        std::unique_ptr<ITransfer> job = lost.saveJob(document.get());
        QVERIFY(runTransfer(job.get(), kJobMs).ok);
        const QList<SimRequest> log = server.requestLog();
        requests = log.size();
        for (int i = 0; i < log.size() && !firstChange; ++i) {
            if (log.at(i).method != QLatin1String("GET"))
                firstChange = i + 1;
        }
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
    // A save that sent next to nothing, or changed nothing on the server, would make the loop
    // below pass without testing much.
    QVERIFY(requests > 10 && firstChange > 0);

    const QString crashCopy = TestEnvironment::rootPath() + QStringLiteral("/killed-at-a-request.ktv");
    const int firstKill = path == int(LostAnswerFixture::Path::FileUpload) ? firstChange : 1;
    for (int killedAt = firstKill; killedAt <= requests; ++killedAt) {
        std::unique_ptr<Document> document = lost.projectToSave();
        QVERIFY(document);
        QVERIFY(crashCopyWritten());
        QFile::remove(crashCopy);
        std::unique_ptr<ITransfer> job = lost.saveJob(document.get());
        ITransfer *running = job.get();
        int seen = 0;
        QString request;
        const QMetaObject::Connection watch = QObject::connect(
            &server, &SimServer::requestReceived, running, [&, running](const SimRequest &received) {
                // Every request counts here, whatever its method, in step with the log of the
                // first save. Requests that still arrive after the kill no longer match.
                if (++seen != killedAt)
                    return;
                request = received.method + QLatin1Char(' ') + received.apiPath();
                QFile::copy(LostAnswerFixture::crashCopyPath(), crashCopy);
                running->stop();
            });
        runTransfer(job.get(), kJobMs);
        QObject::disconnect(watch);
        job.reset();
        const QByteArray at = QStringLiteral("killed at request %1 (%2)").arg(killedAt).arg(request).toUtf8();
        // The copy exists only if the request with this number was reached, so a save that sends
        // fewer requests than the counted one fails here.
        QVERIFY2(QFile::exists(crashCopy), at.constData());

        // The killed project is dropped with this assignment. What is uploaded comes from the
        // copied file alone, as after a restart of the program.
        document = lost.recoverFromDisk(crashCopy);
        QVERIFY2(document, at.constData());
        job = std::make_unique<AutoUploadTransfer>(document.get());
        const TransferRun upload = runTransfer(job.get(), kJobMs);
        job.reset();
        // Critical errors are ruled out as well, and the message names the request of the kill,
        // since one data row covers many of them.
        QVERIFY2(upload.ok && upload.errorsAt(ApiError::Error).isEmpty() && upload.errorsAt(ApiError::Critical).isEmpty(),
                 qPrintable(at + '\n' + upload.errors.join('\n')));
        const QMap<QString, QStringList> saved = lost.content();
        for (auto it = lost.clean().cbegin(); it != lost.clean().cend(); ++it)
            QVERIFY2(saved.value(it.key()) == it.value(),
                     qPrintable(at + ' ' + it.key() + ": " + saved.value(it.key()).join(", ") + " / expected "
                                + it.value().join(", ")));
        // Done before the end of the loop body destroys the recovered document.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it, under the name of this file.
MORVANDE_TEST_MAIN(TestLostAnswerRetry)
#include "tst_lostanswerretry.moc"
