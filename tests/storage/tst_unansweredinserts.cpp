/*
 * Tests how a save treats an insert whose answer was an error or never came. One table test feeds
 * hand-built error records to UnansweredInserts and checks how it sorts them, with no server
 * involved. The other two run real transfer jobs against a simulated server that spoils one
 * request: one loses an insert's answer, deletes the item and saves again, the other reads how the
 * report names the failed item. The two fixtures are started once and shared by the rows, so each
 * row that adds a fault or shortens the time limits has to undo both before the next one runs.
 */
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "storage/itransfer.h"
#include "storage/unansweredinserts.h"
#include "support/lostanswerfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simfault.h"

#include <QNetworkReply>
#include <QtTest>

#include <memory>

// What an insert's answer tells of what the server did, and an item deleted in the project
// after its insert went unanswered: the save deletes the copy the server made of it, whatever
// the kind, and leaves nothing of it behind.

namespace {

// Builds the record an insert would leave behind. A status or transport error of 0 is left out of
// the record altogether, so a row with 0 stands for a key that is absent, not for a key holding
// zero.
ApiError answer(int status, int transportError, const QString &message)
{
    IError sent;
    if (status)
        sent.insert(QStringLiteral("status_code"), status);
    if (transportError)
        sent.insert(QStringLiteral("error_number"), transportError);
    sent.insert(QStringLiteral("message"), message);
    // The message alone decides the severity: an empty one gives NoError, anything else Critical.
    // That is how the rows "answered" and "a 200 whose body is not JSON" differ, since both have 0
    // and 0.
    return ApiError(sent, QStringLiteral("Anchor"), QStringLiteral("Insert Anchor"),
                    message.isEmpty() ? ApiError::NoError : ApiError::Critical, ApiError::Insert);
}

// The item of a kind whose insert went unanswered.
IProperties *unansweredItem(Document *document, const QString &kind)
{
    // The models return lists of different item types, so the lambda is generic and hands back the
    // common base. It takes the first item marked as sent, and gives null when there is none,
    // which the caller has to check.
    const auto sent = [](const auto &items) -> IProperties * {
        for (IProperties *item : items) {
            if (item->isSent())
                return item;
        }
        return nullptr;
    };
    if (kind == QLatin1String("anchor"))
        return sent(document->getNodesModel()->getAnchors());
    if (kind == QLatin1String("trackable"))
        return sent(document->getNodesModel()->getAllTracks());
    if (kind == QLatin1String("zone"))
        return sent(document->getZoneModel()->getZones());
    if (kind == QLatin1String("coverage"))
        return sent(document->getCoverageModel()->getAllLayers());
    // Any kind not matched above ends up here, so a new kind needs its own branch in this function
    // and in deleteInProject, or it is looked for among the IT diagram items.
    return sent(document->getITDiagramModel()->getAllItems());
}

// Removes the item from the project as the user's delete does.
void deleteInProject(Document *document, const QString &kind, IProperties *item)
{
    // The casts are unchecked: the item must be the one unansweredItem returned for the same kind,
    // as another pairing would be undefined behaviour.
    if (kind == QLatin1String("anchor"))
        document->getNodesModel()->removeAnchor(static_cast<Anchor *>(item), true);
    else if (kind == QLatin1String("trackable"))
        document->getNodesModel()->removeTrack(static_cast<TrackableObject *>(item), true);
    else if (kind == QLatin1String("zone"))
        document->getZoneModel()->removeZone(static_cast<Zone *>(item));
    else if (kind == QLatin1String("coverage"))
        document->getCoverageModel()->deleteLayer(nullptr, static_cast<CoverageLayer *>(item), true);
    else
        document->getITDiagramModel()->deleteItem(nullptr, static_cast<ITDiagramItem *>(item), true);
}

// How many items of the server's collection have been made since the seed (any name).
int madeSinceSeed(const QMap<QString, QStringList> &content, const QString &collection)
{
    // Entries made after the seed start with "new ", as in "new Radio 1". A collection missing
    // from the map yields an empty list and so counts as 0.
    return content.value(collection).filter(QRegularExpression(QStringLiteral("^new "))).size();
}

} // namespace

class TestUnansweredInserts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answerSettlesWhatTheServerDid_data();
    void answerSettlesWhatTheServerDid();
    void deletedAfterALostAnswerLeavesNothing_data();
    void deletedAfterALostAnswerLeavesNothing();
    void failedRequestIsNamedByItsItem_data();
    void failedRequestIsNamedByItsItem();

private:
    // Both fixtures run the same test body; they differ in the path by which the project is saved,
    // a plain commit or the upload of a recovered project.
    LostAnswerFixture m_commit{LostAnswerFixture::Path::Commit};
    LostAnswerFixture m_recovered{LostAnswerFixture::Path::RecoveredUpload};
};

void TestUnansweredInserts::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    // A failure here makes Qt Test skip the test functions, so none of them has to check that its
    // fixture is running.
    QVERIFY(m_commit.start());
    QVERIFY(m_recovered.start());
}

void TestUnansweredInserts::answerSettlesWhatTheServerDid_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("transportError");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("leftOpen");
    QTest::addColumn<bool>("conflict");
    // The enum value is held as an int because the column is declared as int, and QTest checks the
    // type of what is streamed into a row.
    const int closed = QNetworkReply::RemoteHostClosedError;
    QTest::newRow("answered") << 0 << 0 << QString() << false << false;
    QTest::newRow("refused, 400") << 400 << 302 << "Bad Request" << false << false;
    QTest::newRow("refused, 422") << 422 << 299 << "Unprocessable" << false << false;
    QTest::newRow("no answer in time, 408") << 408 << 4 << "Request Timeout" << true << false;
    // This row and the next share status 409 and are told apart by the transport error: a
    // cancelled operation leaves the insert's fate open, while a content conflict is a definite
    // refusal by the server.
    QTest::newRow("the job's own cancel, 409") << 409 << int(QNetworkReply::OperationCanceledError)
                                               << "Operation Canceled" << true << false;
    QTest::newRow("the server's conflict, 409") << 409 << int(QNetworkReply::ContentConflictError) << "Conflict"
                                                << false << true;
    QTest::newRow("server error, 500") << 500 << 401 << "Internal Server Error" << true << false;
    QTest::newRow("proxy's time-out, 504") << 504 << 403 << "Gateway Timeout" << true << false;
    QTest::newRow("a 200 whose body is not JSON") << 0 << 0 << "Parse error" << true << false;
    QTest::newRow("connection closed before the answer") << 0 << closed << "Remote host closed" << true << false;
    // Without a connection the request cannot have been carried out, so nothing is left open. The
    // row above has no status either, but there the connection existed and the server may have
    // acted before it closed.
    QTest::newRow("server never reached") << 0 << int(QNetworkReply::ConnectionRefusedError) << "Connection refused"
                                          << false << false;
    QTest::newRow("host unknown") << 0 << int(QNetworkReply::HostNotFoundError) << "Host not found" << false << false;
}

void TestUnansweredInserts::answerSettlesWhatTheServerDid()
{
    QFETCH(int, status);
    QFETCH(int, transportError);
    QFETCH(QString, message);
    QFETCH(bool, leftOpen);
    QFETCH(bool, conflict);
    const ApiError record = answer(status, transportError, message);
    QCOMPARE(UnansweredInserts::leftOpen(record), leftOpen);
    QCOMPARE(UnansweredInserts::isConflict(record), conflict);
}

void TestUnansweredInserts::deletedAfterALostAnswerLeavesNothing_data()
{
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("collection");
    const QList<QStringList> kinds{{"anchor", "api/anchors/", "win_anchors"},
                                   {"trackable", "api/track_obj/", "trackable_objects"},
                                   {"zone", "api/zones/", "zones"},
                                   {"coverage", "api/location_service_coverage/", "location_service_coverage"},
                                   {"IT item", "api/it_diagram_items/", "it_diagram_items"}};
    // Two paths times five kinds give ten rows, named for example "commit, zone" or "recovered
    // upload, zone".
    for (const bool recovered : {false, true}) {
        for (const QStringList &kind : kinds) {
            QTest::newRow(qPrintable((recovered ? QStringLiteral("recovered upload, ") : QStringLiteral("commit, "))
                                     + kind.at(0)))
                << recovered << kind.at(0) << kind.at(1) << kind.at(2);
        }
    }
}

void TestUnansweredInserts::deletedAfterALostAnswerLeavesNothing()
{
    QFETCH(bool, recovered);
    QFETCH(QString, kind);
    QFETCH(QString, route);
    QFETCH(QString, collection);
    LostAnswerFixture &lost = recovered ? m_recovered : m_commit;
    std::unique_ptr<Document> document = lost.projectToSave();
    QVERIFY(document);
    SimServer &server = lost.server();

    // The server takes the item, and its answer comes too late.
    ApiBase::setTimeOutDivisorForTests(15);
    // The delay has to outlast the time limit cut to a fifteenth; if the answer came in time, no
    // item would be left as sent and the test would have nothing to delete.
    SimFault late = SimFault::delay(QStringLiteral("POST"), route, 2500);
    // Only one insert on the route is held up, so other items of the same kind are saved as usual.
    late.times = 1;
    server.addFault(late);
    std::unique_ptr<ITransfer> job = lost.saveJob(document.get());
    // The outcome is not checked, because this save is expected to suffer from the lost answer.
    // The count taken below shows whether the server did its part.
    runTransfer(job.get());
    job.reset();
    // The divisor is a process-wide setting. It goes back to 1 so that the second save runs with
    // its full time limits.
    ApiBase::setTimeOutDivisorForTests(1);
    server.clearFaults();
    const int made = madeSinceSeed(lost.content(), collection);
    QVERIFY(made > 0);

    // The user deletes it in the project, then saves again.
    IProperties *item = unansweredItem(document.get(), kind);
    QVERIFY(item);
    // The project still holds the item as a new insert although the server already has a copy.
    // Simply dropping such an item on delete would leave that copy on the server.
    QVERIFY(item->isInserted());
    deleteInProject(document.get(), kind, item);
    job = lost.saveJob(document.get());
    const TransferRun again = runTransfer(job.get());
    job.reset();
    QVERIFY2(again.ok && again.errorsAt(ApiError::Error).isEmpty(), qPrintable(again.errors.join('\n')));
    // The comparison is with what an undisturbed save makes: if that gives two new items in the
    // collection, exactly one must remain here. A lower count would mean the delete took too much,
    // a higher one that a copy stayed or was made twice.
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());
    // The server no longer holds it; the rest of the project is there.
    QCOMPARE(madeSinceSeed(lost.content(), collection), madeSinceSeed(lost.clean(), collection) - 1);
    // The document is destroyed when this function returns, so the manager must not be left
    // pointing to it.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestUnansweredInserts::failedRequestIsNamedByItsItem_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("timeOut");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("words"); // what the report's line says of it
    QTest::newRow("insert, server error") << "POST" << "api/anchors/" << false << "D-anchor 1"
                                          << "\"D-anchor 1\" may already be on the server. The next save looks for "
                                             "it there before sending it again.";
    QTest::newRow("insert, no answer in time")
        << "POST" << "api/anchors/" << true << "D-anchor 1"
        << "no answer came within the time limit. No answer said what became of it: \"D-anchor 1\" may already be "
           "on the server.";
    // The asterisk stands for the anchor's own part of the path, since updates and deletes address
    // one existing item.
    QTest::newRow("update, server error") << "PUT" << "api/anchors/*" << false << "A06" << "status 500";
    QTest::newRow("delete, server error") << "DELETE" << "api/anchors/*" << false << "A12" << "status 500";
}

// The transfer report names the item a request was for, so that a user can tell which one
// failed; a request that got no answer says so, not a status no server gave.
void TestUnansweredInserts::failedRequestIsNamedByItsItem()
{
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(bool, timeOut);
    QFETCH(QString, item);
    QFETCH(QString, words);
    std::unique_ptr<Document> document = m_commit.projectToSave();
    QVERIFY(document);
    SimServer &server = m_commit.server();
    SimFault fault = timeOut ? SimFault::silence(method, route) : SimFault::withStatus(method, route, 500);
    // With a single failure, exactly one line of the report may carry the item's name, which the
    // size check below relies on.
    fault.times = 1;
    server.addFault(fault);
    ApiBase::setTimeOutDivisorForTests(15);
    std::unique_ptr<ITransfer> job = m_commit.saveJob(document.get());
    const TransferRun run = runTransfer(job.get());
    job.reset();
    ApiBase::setTimeOutDivisorForTests(1);
    server.clearFaults();
    // Matches a line such as "3 A06: ..." by its leading 2 or 3, the item's name and a colon. The
    // name goes into the pattern unescaped, so a row whose item has characters special to regular
    // expressions would need escaping.
    const QStringList named = run.errors.filter(QRegularExpression(QStringLiteral("^[23] ") + item + QStringLiteral(": ")));
    QVERIFY2(named.size() == 1 && named.first().contains(words), qPrintable(run.errors.join('\n')));
    QVERIFY2(!named.first().contains(QStringLiteral("Request Timeout")), qPrintable(named.first()));
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

MORVANDE_TEST_MAIN(TestUnansweredInserts)
#include "tst_unansweredinserts.moc"
