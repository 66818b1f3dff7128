/*
 * Checks that a save can be repeated after the server carried out an insert but its answer got
 * lost. start seeds the server, saves one set of edits undisturbed and keeps the resulting content
 * as the reference. addRows combines item kinds, ways of losing the answer and ways of saving
 * again; run makes the same edits, loses one answer, saves again and compares with the reference.
 * start must have succeeded before run, as the seeded states, the project file and the reference
 * come from it. Each run resets the server's projects first, so rows do not build on each other.
 */
#include "support/lostanswerfixture.h"

#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/apibase.h"
#include "project/autosaveservice.h"
#include "storage/autouploadtransfer.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "storage/loadfiletransfer.h"
#include "storage/uploadtransfer.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/uploadedits.h"

#include "simserver/simfault.h"

#include <QFile>
#include <QtTest>

// These texts are the test data as well as parts of the row names, and run tells the cases apart
// by comparing them.
const QString LostAnswerFixture::Late = QStringLiteral("late");
const QString LostAnswerFixture::Stopped = QStringLiteral("stopped");
const QString LostAnswerFixture::Malformed = QStringLiteral("malformed");
const QString LostAnswerFixture::Killed = QStringLiteral("killed");
const QString LostAnswerFixture::Again = QStringLiteral("again");
const QString LostAnswerFixture::Recovered = QStringLiteral("recovered");

namespace {

// The time limits are cut to a kDivisor-th (a change request's 30 s to 2 s, a stop's grace of
// 2 s to about a tenth of a second); a late answer comes after the limit.
constexpr int kDivisor = 15;
// A limit of 30 s divided by 15 leaves 2000 ms, so this answer is half a second late. With a
// divisor below 12 it would arrive in time and nothing would be lost.
constexpr int kLateMs = 2500;
constexpr int kJobMs = 120000;

// The kinds of item by the route of their insert.
struct Kind
{
    const char *name;
    // Compared as a whole with the request's API path in run, so the trailing slash matters.
    const char *route;
    bool fileUpload; // the file project's upload sends it
};
// The two kinds marked false must agree with savedItems, which leaves them out for a file upload,
// and with kUploadedCollections, which does not list them.
const Kind kKinds[] = {
    {"site", "api/locations/", true},
    {"area", "api/sublocations/", true},
    {"floor plan", "api/floorplans/", true},
    {"zone", "api/zones/", true},
    {"anchor", "api/anchors/", true},
    {"trackable", "api/track_obj/", true},
    {"node", "api/nodes/", true},
    {"anchor association", "api/anchor_assoc/", true},
    {"trackable association", "api/track_assoc/", true},
    {"schedule", "api/tdoa/schedules/", true},
    {"coverage", "api/location_service_coverage/", false},
    {"IT item", "api/it_diagram_items/", false},
};

// The collections a file project's upload fills.
const QStringList kUploadedCollections{"locations", "sublocations", "floorplans",   "win_anchors",  "trackable_objects",
                                       "nodes",     "zones",        "tdoa_schedules", "associations"};

QString autoSavePath()
{
    return AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
}

// Every item of the document that a save of the path puts on the server, as "kind name".
QMultiMap<QString, const IProperties *> savedItems(Document *document, bool fileUpload)
{
    // A multimap keeps items of the same kind and name side by side, so none hides another in the
    // check.
    QMultiMap<QString, const IProperties *> items;
    // The lists hold pointers to different classes; the generic lambda treats them all through
    // their IProperties base.
    const auto add = [&items](const QString &kind, const auto &list) {
        for (const IProperties *item : list) {
            if (!item->isDeleted())
                items.insert(kind + QLatin1Char(' ') + item->getString(QStringLiteral("name")), item);
        }
    };
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();
    add(QStringLiteral("site"), places->getLocations());
    add(QStringLiteral("area"), places->getSubLocations());
    // Plans are handled apart because they are listed by display name and count only when they
    // have image data.
    for (const FloorPlan *plan : places->getFloorPlans()) {
        if (!plan->isDeleted() && !plan->getImageData().isNull())
            items.insert(QStringLiteral("floor plan ") + plan->getDisplayName(), plan);
    }
    add(QStringLiteral("anchor"), nodes->getAnchors());
    add(QStringLiteral("trackable"), nodes->getAllTracks());
    add(QStringLiteral("node"), nodes->getAllNodes());
    for (const Zone *zone : document->getZoneModel()->getZones()) {
        // A zone without an area is not expected on the server.
        if (!zone->isDeleted() && !zone->getSubLocationUID().isEmpty())
            items.insert(QStringLiteral("zone ") + zone->getName(), zone);
    }
    add(QStringLiteral("schedule"), document->getTDOAModel()->getAllSchedules());
    if (!fileUpload) {
        add(QStringLiteral("coverage"), document->getCoverageModel()->getAllLayers());
        add(QStringLiteral("IT item"), document->getITDiagramModel()->getAllItems().values());
    }
    return items;
}

// The demo with a few of its anchors, tags and radio nodes, on the ground floor only: a file
// project whose upload takes a few dozen requests, not hundreds.
void keepFewItems(Document *document)
{
    NodesModel *nodes = document->getNodesModel();
    const QStringList anchors{"A02", "A03", "A06", "A12", "B01"};
    for (Anchor *anchor : nodes->getAnchors()) {
        if (!anchors.contains(anchor->getName())) {
            // The node is found through its anchor, so it is deleted while the anchor still
            // exists.
            if (DataNode *node = anchor->getChildNode())
                nodes->deleteNode(node);
            nodes->deleteAnchor(anchor);
        }
    }
    for (TrackableObject *trackable : nodes->getAllTracks()) {
        if (trackable->getName() != QLatin1String("Forklift 1")) {
            if (DataNode *node = trackable->getChildNode())
                nodes->deleteNode(node);
            nodes->deleteTrack(trackable);
        }
    }
    for (DataNode *node : nodes->getAllNodes()) {
        // A node without a parent is attached to neither an anchor nor a trackable that was kept.
        if (!node->parent())
            nodes->deleteNode(node);
    }
    PlaceModel *places = document->getPlaceModel();
    for (SubLocation *area : places->getSubLocations()) {
        if (area->getName() != QLatin1String("Ground floor")) {
            for (Zone *zone : document->getZoneModel()->getZones()) {
                // Zones refer to their area by uid, so they are removed before the area they
                // belong to.
                if (zone->getSubLocationUID() == area->getUID())
                    document->getZoneModel()->deleteZone(zone);
            }
            places->deleteSubLocation(area);
        }
    }
}

} // namespace

LostAnswerFixture::LostAnswerFixture(Path path)
    : m_path(path)
{
}

LostAnswerFixture::~LostAnswerFixture()
{
    // The current document, the time limits and the auto-save intervals are process-wide, so they
    // are put back for tests that follow in the same program.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    ApiBase::setTimeOutDivisorForTests(1);
    AutoSaveService::GetInstance()->setIntervals(AutoSaveService::kDefaultSoftIntervalMs,
                                                 AutoSaveService::kDefaultHardIntervalMs);
}

QString LostAnswerFixture::crashCopyPath()
{
    return autoSavePath();
}

// A file upload fills the separate empty project; the other two paths save into the seeded one.
QString LostAnswerFixture::target() const
{
    return m_path == Path::FileUpload ? m_target : m_project;
}

void LostAnswerFixture::resetServer()
{
    // Overwrites the whole project with the copy taken in start, which undoes whatever an earlier
    // save left there. The target exists only for a file upload.
    SimServer &server = m_sim.server();
    *server.state().project(m_project) = m_seeded;
    if (!m_target.isEmpty()) {
        SimState::Project empty = m_empty;
        empty.uid = m_target;
        *server.state().project(m_target) = empty;
    }
    server.clearFaults();
}

bool LostAnswerFixture::start()
{
    if (!m_sim.start())
        return false;
    // The crash copy is written often, as the application does after every burst of changes.
    AutoSaveService::GetInstance()->setIntervals(20, 100);
    m_project = m_sim.server().seedDemo();
    // A copy, not a reference: resetServer needs the state from before any save.
    m_seeded = *m_sim.server().state().project(m_project);
    m_seededUids = UploadEdits::itemUids(m_seeded);
    if (m_path == Path::FileUpload) {
        // The demo as a project file, and an empty project of its company to upload it into.
        Document downloaded;
        m_sim.bindDemoDocument(&downloaded, m_project);
        DownloadTransfer download(&downloaded);
        if (!runTransfer(&download).ok)
            return false;
        // Reduced before it is written, so that each later load of the file already has the small
        // project.
        keepFewItems(&downloaded);
        m_filePath = TestEnvironment::rootPath() + QStringLiteral("/lost-answer-demo.ktv");
        if (!saveToFile(&downloaded, m_filePath))
            return false;
        m_target = m_sim.server().addProject(m_seeded.companyUid, QStringLiteral("Target"));
        // Taken while the target is still untouched, as the state each later upload starts from.
        m_empty = *m_sim.server().state().project(m_target);
    }

    // The same edits saved without a hitch.
    std::unique_ptr<Document> document = projectToSave();
    if (!document)
        return false;
    std::unique_ptr<ITransfer> job = saveJob(document.get());
    const TransferRun run = runTransfer(job.get(), kJobMs);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    // Success alone is not enough for a reference: the job must have reported no errors, and no
    // item may still be owed to the server.
    if (!run.ok || !run.errorsAt(ApiError::Error).isEmpty() || !UploadEdits::owedItems(document.get()).isEmpty()) {
        qWarning() << run.errors << UploadEdits::owedItems(document.get());
        return false;
    }
    m_clean = content();
    // Makes sure that the edits really reached the reference: two of the new anchors and one
    // association with the new MAC address. Otherwise run could compare against content that lacks
    // them.
    return m_clean.value(QStringLiteral("win_anchors")).filter(QStringLiteral("D-anchor")).size() == 2
           && m_clean.value(QStringLiteral("associations")).filter(UploadEdits::newMac(1)).size() == 1;
}

void LostAnswerFixture::addRows() const
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("loss");
    QTest::addColumn<QString>("retry");
    // Each kind gives seven rows: three losses with two retries each, and the kill with one. That
    // makes 84 rows for twelve kinds, or 70 for the ten that a file upload sends.
    for (const Kind &kind : kKinds) {
        if (m_path == Path::FileUpload && !kind.fileUpload)
            continue;
        for (const QString &loss : {Late, Stopped, Malformed, Killed}) {
            for (const QString &retry : {Again, Recovered}) {
                // A killed program has nothing left but its crash copy.
                if (loss == Killed && retry == Again)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(kind.name, loss, retry)))
                    << QString::fromLatin1(kind.route) << loss << retry;
            }
        }
    }
}

std::unique_ptr<Document> LostAnswerFixture::edited()
{
    // The server goes back to its seeded state before the download, so the document and the server
    // start out equal.
    resetServer();
    auto document = std::make_unique<Document>();
    if (m_path == Path::FileUpload) {
        document->setFilePath(m_filePath);
        LoadFileTransfer load(document.get());
        const TransferRun loaded = runTransfer(&load);
        // The load must also have marked the document as coming from a file, or the row would not
        // exercise the file project's save.
        if (!loaded.ok || !document->isLoadFromFile()) {
            qWarning() << loaded.errors;
            return nullptr;
        }
    } else {
        m_sim.bindDemoDocument(document.get(), m_project);
        DownloadTransfer download(document.get());
        const TransferRun run = runTransfer(&download);
        if (!run.ok) {
            qWarning() << run.errors;
            return nullptr;
        }
        document->setLoadFromServer();
    }
    // The edits follow the load, so they are the changes that the save has to bring to the server.
    if (!UploadEdits::applyEveryKind(document.get()))
        return nullptr;
    // A document loaded from a file gets its server only here. For the other paths this binds to
    // the same project again.
    m_sim.bindDemoDocument(document.get(), target());
    return document;
}

// The switch names every path and has no default; the file upload leaves it for the return at the
// end.
std::unique_ptr<ITransfer> LostAnswerFixture::saveJob(Document *document) const
{
    switch (m_path) {
    case Path::Commit:
        return std::make_unique<CommitTransfer>(document);
    case Path::RecoveredUpload:
        return std::make_unique<AutoUploadTransfer>(document);
    case Path::FileUpload:
        break;
    }
    return std::make_unique<UploadTransfer>(document);
}

std::unique_ptr<Document> LostAnswerFixture::recoverNow(Document *document)
{
    // The current project written as the auto-save writes it, then read back as a start after
    // a crash does.
    if (DocumentsManager::Instance()->getCurrentDocument() != document || !AutoSaveService::GetInstance()->writeNow())
        return nullptr;
    auto recovered = std::make_unique<Document>();
    recovered->setFilePath(autoSavePath());
    LoadFileTransfer load(recovered.get());
    const TransferRun loaded = runTransfer(&load);
    // Besides loading, the document must be recognised as the auto-save's own file, as a project
    // opened after a crash would be.
    if (!loaded.ok || !AutoSaveService::GetInstance()->isAutoSaveFile(recovered.get())) {
        qWarning() << loaded.errors;
        return nullptr;
    }
    m_sim.bindDemoDocument(recovered.get(), target());
    // Switched before returning, so that the old document is no longer the current one when the
    // caller releases it.
    DocumentsManager::Instance()->setCurrentDocument(recovered.get());
    return recovered;
}

std::unique_ptr<Document> LostAnswerFixture::recoverFromDisk(const QString &crashCopy)
{
    // The killed program's files are what the next start finds: its crash copy.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    AutoSaveService *autoSave = AutoSaveService::GetInstance();
    // A write still under way could replace the crash copy after it has been put in place, so it
    // is waited for, up to 30 s.
    if (!QTest::qWaitFor([autoSave] { return !autoSave->isWriting(); }, 30000))
        return nullptr;
    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    QFile::remove(autoSavePath());
    if (!QFile::copy(crashCopy, autoSavePath()))
        return nullptr;
    auto recovered = std::make_unique<Document>();
    recovered->setFilePath(autoSavePath());
    LoadFileTransfer load(recovered.get());
    const TransferRun loaded = runTransfer(&load);
    if (!loaded.ok) {
        qWarning() << loaded.errors;
        return nullptr;
    }
    m_sim.bindDemoDocument(recovered.get(), target());
    DocumentsManager::Instance()->setCurrentDocument(recovered.get());
    return recovered;
}

// For a file upload no seeded uids are passed, as the target started empty, and only the
// collections that such an upload fills are kept. Each of them gets an entry even when it is
// empty, so run compares them all.
QMap<QString, QStringList> LostAnswerFixture::content()
{
    if (m_path != Path::FileUpload)
        return UploadEdits::serverContent(*m_sim.server().state().project(m_project), m_seededUids);
    const QMap<QString, QStringList> all = UploadEdits::serverContent(*m_sim.server().state().project(m_target), {});
    QMap<QString, QStringList> uploaded;
    for (const QString &collection : kUploadedCollections)
        uploaded.insert(collection, all.value(collection));
    return uploaded;
}

std::unique_ptr<Document> LostAnswerFixture::projectToSave()
{
    std::unique_ptr<Document> document = edited();
    if (!document)
        return nullptr;
    // recoverNow accepts only the current document, so this has to precede it. In either case the
    // returned document is the current one.
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    if (m_path == Path::RecoveredUpload)
        document = recoverNow(document.get());
    return document;
}

// Compares uids, not content: an item that was saved but is still known to the document under
// another uid is reported here. The result names the missing items as kind and name.
QStringList LostAnswerFixture::itemsNotOnServer(Document *document)
{
    const QSet<QString> serverUids = UploadEdits::itemUids(*m_sim.server().state().project(target()));
    const QMultiMap<QString, const IProperties *> items = savedItems(document, m_path == Path::FileUpload);
    QStringList missing;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (!serverUids.contains(it.value()->getString(QStringLiteral("uid"))))
            missing << it.key();
    }
    return missing;
}

void LostAnswerFixture::run(const QString &route, const QString &loss, const QString &retry)
{
    SimServer &server = m_sim.server();
    // Prepared under the full time limits; they are cut only afterwards, for the save that is to
    // lose its answer.
    std::unique_ptr<Document> document = projectToSave();
    QVERIFY(document);

    // The first save: the server carries out the chosen insert, and its answer is lost.
    SimFault fault;
    ApiBase::setTimeOutDivisorForTests(kDivisor);
    if (loss == Late) {
        fault = SimFault::delay(QStringLiteral("POST"), route, kLateMs);
    } else if (loss == Malformed) {
        fault = SimFault::malformed(QStringLiteral("POST"), route);
    } else {
        // Stopped and killed share this fault: the server stays silent, and the watcher below ends
        // the job.
        fault = SimFault::silence(QStringLiteral("POST"), route);
    }
    // Only one answer is lost, so further inserts on the same route within this save are answered.
    fault.times = 1;
    server.addFault(fault);
    std::unique_ptr<ITransfer> job = saveJob(document.get());
    const QString crashCopy = TestEnvironment::rootPath() + QStringLiteral("/killed-crash-copy.ktv");
    // A copy from an earlier row would make QFile::copy fail and be mistaken for this row's copy.
    QFile::remove(crashCopy);
    bool reached = false;
    ITransfer *running = job.get();
    // The job is the context object, so the connection cannot outlive it.
    const QMetaObject::Connection watch = QObject::connect(
        &server, &SimServer::requestReceived, running, [&, running](const SimRequest &request) {
            // Only the first matching insert counts; without the flag, later ones on the route
            // would stop the job again.
            if (reached || request.method != QLatin1String("POST") || request.apiPath() != route)
                return;
            reached = true;
            // A kill leaves the crash copy as it is on disk now, and nothing else.
            if (loss == Killed)
                QFile::copy(autoSavePath(), crashCopy);
            // The copy above is taken first, so nothing written while the job stops can get into
            // it.
            if (loss == Killed || loss == Stopped)
                running->stop();
        });
    const TransferRun first = runTransfer(job.get(), kJobMs);
    QObject::disconnect(watch);
    // The job works on the document, which may be replaced below, so it is released beforehand.
    job.reset();
    // The second save runs without faults and under the full time limits.
    server.clearFaults();
    ApiBase::setTimeOutDivisorForTests(1);
    // If the insert was never requested, no answer was lost and the row would prove nothing.
    QVERIFY2(reached, qPrintable(first.errors.join('\n')));
    // The first save only has to end; whether it succeeded is left open, since its answer was lost
    // on purpose.
    QVERIFY(first.finished);

    // Saved again: the same save of the same project, or the upload of the recovered one.
    if (loss == Killed) {
        QVERIFY(QFile::exists(crashCopy));
        document = recoverFromDisk(crashCopy);
        QVERIFY(document);
        // A recovered project is saved by the automatic upload, whichever path the first save
        // took.
        job = std::make_unique<AutoUploadTransfer>(document.get());
    } else if (retry == Recovered) {
        document = recoverNow(document.get());
        QVERIFY(document);
        job = std::make_unique<AutoUploadTransfer>(document.get());
    } else {
        // Here the very same document is saved again, with what it remembers of the first attempt.
        job = saveJob(document.get());
    }
    const TransferRun second = runTransfer(job.get(), kJobMs);
    job.reset();
    QVERIFY2(second.ok, qPrintable(second.errors.join('\n')));
    QVERIFY2(second.errorsAt(ApiError::Error).isEmpty() && second.errorsAt(ApiError::Critical).isEmpty(),
             qPrintable(second.errors.join('\n')));
    QCOMPARE(UploadEdits::owedItems(document.get()), QStringList());

    const QMap<QString, QStringList> saved = content();
    // Goes through the reference's collections; one that is missing from the saved content
    // compares as an empty list.
    for (auto it = m_clean.cbegin(); it != m_clean.cend(); ++it)
        QCOMPARE(saved.value(it.key()), it.value());
    // Every item of the project is the server's, under the uid the server has for it.
    QCOMPARE(itemsNotOnServer(document.get()), QStringList());
    // The document is local to this method, so it must not stay current after the method returns.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}
