#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "network/networkmanager.h"
#include "project/autosaveservice.h"
#include "storage/itransfer.h"
#include "storage/loadfiletransfer.h"
#include "support/lostanswerfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simfault.h"

#include <QtTest>

#include <memory>

// The crash copy of a project while it is saved to the server: written before the first
// request, with everything the save may insert marked as possibly on the server, and written
// again at the save times that come while the save runs, with what the server has taken by
// then under the server's uids. Whenever the program is killed, the copy it leaves says what
// is still owed.

namespace {

// A copy of the crash copy on disk now.
QString takeCrashCopy(const QString &name)
{
    const QString copy = TestEnvironment::rootPath() + QLatin1Char('/') + name;
    QFile::remove(copy);
    if (!QFile::copy(AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile), copy))
        return QString();
    return copy;
}

// What the named items of a crash copy owe the server, as "name flags" (inserted, sent and
// an association owed); empty when it cannot be read.
QStringList crashCopyFlags(const QString &copy, const QStringList &names)
{
    const int owing = IProperties::InsertedFlag | IProperties::SentFlag | 0x8;
    if (copy.isEmpty())
        return {};
    Document document;
    document.setFilePath(copy);
    LoadFileTransfer load(&document);
    if (!runTransfer(&load).ok)
        return {};
    QStringList flags;
    const auto add = [&](const IProperties *item, const QString &name) {
        if (names.contains(name))
            flags << QStringLiteral("%1 %2").arg(name).arg(item->getChangedFlags() & owing);
    };
    for (const Anchor *anchor : document.getNodesModel()->getAnchors())
        add(anchor, anchor->getName());
    for (const TrackableObject *trackable : document.getNodesModel()->getAllTracks())
        add(trackable, trackable->getName());
    for (const DataNode *node : document.getNodesModel()->getAllNodes())
        add(node, node->getName());
    flags.sort();
    return flags;
}

QString flagged(const QString &name, int flags)
{
    return QStringLiteral("%1 %2").arg(name).arg(flags);
}

} // namespace

class TestCrashCopyDuringSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void crashCopySaysWhatIsStillOwed();

private:
    LostAnswerFixture m_lost{LostAnswerFixture::Path::Commit};
};

void TestCrashCopyDuringSave::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QVERIFY(m_lost.start());
    // Save times come only when asked for here.
    AutoSaveService::GetInstance()->setIntervals(3600000, 3600000);
}

void TestCrashCopyDuringSave::crashCopySaysWhatIsStillOwed()
{
    std::unique_ptr<Document> document = m_lost.projectToSave();
    QVERIFY(document);
    SimServer &server = m_lost.server();
    // The trackable's insert is never answered: the save waits there.
    SimFault silent = SimFault::silence(QStringLiteral("POST"), QStringLiteral("api/track_obj/"));
    silent.times = 1;
    server.addFault(silent);

    const QStringList names{"D-anchor 1", "D-anchor 2", "Forklift 9", "Radio 1"};
    const int inserted = IProperties::InsertedFlag;
    const int sent = IProperties::InsertedFlag | IProperties::SentFlag;
    const int owedAssociation = 0x8;
    QString atFirstInsert;
    int anchorInserts = 0;
    bool waiting = false;
    std::unique_ptr<ITransfer> job = m_lost.saveJob(document.get());
    ITransfer *running = job.get();
    QObject::connect(&server, &SimServer::requestReceived, running, [&](const SimRequest &request) {
        if (request.method != QLatin1String("POST"))
            return;
        if (request.apiPath() == QLatin1String("api/anchors/") && ++anchorInserts == 1) {
            // Before the first insert left, the copy was written with it marked.
            atFirstInsert = takeCrashCopy(QStringLiteral("at-first-insert.ktv"));
        } else if (request.apiPath() == QLatin1String("api/anchors/")) {
            // A save time while the second anchor is on its way: the copy waits for its answer.
            AutoSaveService::GetInstance()->createFile();
        } else if (request.apiPath() == QLatin1String("api/track_obj/")) {
            waiting = true;
        }
    });
    job->start();
    QTRY_VERIFY_WITH_TIMEOUT(waiting, 30000);
    QCOMPARE(crashCopyFlags(atFirstInsert, names), (QStringList{flagged("D-anchor 1", sent), flagged("D-anchor 2", sent),
                                         flagged("Forklift 9", sent), flagged("Radio 1", sent)}));
    // While the trackable waits: both anchors are the server's (their associations still
    // owed), the trackable and the node may be on the server or not.
    const QStringList whileWaiting{flagged("D-anchor 1", owedAssociation), flagged("D-anchor 2", owedAssociation),
                                   flagged("Forklift 9", sent), flagged("Radio 1", sent)};
    QTRY_COMPARE_WITH_TIMEOUT(crashCopyFlags(takeCrashCopy(QStringLiteral("while-waiting.ktv")), names), whileWaiting,
                              10000);
    for (const Anchor *anchor : document->getNodesModel()->findAnchorsByName(QStringLiteral("D-anchor 1")))
        QVERIFY(UploadEdits::itemUids(*server.state().project(m_lost.target())).contains(anchor->getUID()));

    job->stop();
    QTRY_VERIFY_WITH_TIMEOUT(job->isFinished(), 30000);
    job.reset();
    // The save that ended leaves marked only what it sent: what it never sent is plain inserted.
    QCOMPARE(document->getNodesModel()->getAllNodes().size() > 0, true);
    for (const DataNode *node : document->getNodesModel()->getAllNodes()) {
        if (node->getName() == QLatin1String("Radio 1"))
            QCOMPARE(node->getChangedFlags(), inserted);
    }
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

MORVANDE_TEST_MAIN(TestCrashCopyDuringSave)
#include "tst_crashcopyduringsave.moc"
