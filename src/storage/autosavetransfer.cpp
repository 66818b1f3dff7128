#include "storage/autosavetransfer.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtGui/private/qzipwriter_p.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QString kChangedFlags = QStringLiteral("changed_flags");

QByteArray memberText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// What a status of the archive writer means, in words.
QString writerStatusText(int status)
{
    switch (status) {
    case QZipWriter::FileWriteError:
        return QObject::tr("the disk took no more data (is it full?)");
    case QZipWriter::FileOpenError:
        return QObject::tr("the file cannot be created in its folder");
    case QZipWriter::FilePermissionsError:
        return QObject::tr("there is no permission to write the file");
    default:
        return QObject::tr("the file cannot be written (error %1)").arg(status);
    }
}

// Whether the bytes are a picture in a compressed format (PNG, JPEG, GIF, WebP, PDF), by
// its signature.
bool isCompressedPicture(const QByteArray &data)
{
    return data.startsWith("\x89PNG") || data.startsWith("\xFF\xD8\xFF") || data.startsWith("GIF8")
           || (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") || data.startsWith("%PDF");
}

// The kinds whose file form is made from their property bag alone (no list or link held
// beside it): their members are made on the writer's thread from copies of the bags.
template<class Item>
constexpr bool kFileFormFromBag =
    std::is_same<Item, Location>::value || std::is_same<Item, SubLocation>::value || std::is_same<Item, Anchor>::value
    || std::is_same<Item, TrackableObject>::value || std::is_same<Item, DataNode>::value
    || std::is_same<Item, NodeAssociation>::value || std::is_same<Item, CoverageLayer>::value
    || std::is_same<Item, ITDiagramItem>::value;
// The kinds whose copy is a whole record of what their file form reads, links left behind
// (a zone: its bag and its own vertices; a schedule: its bag and its own connectors): copied
// as they are and written there too.
template<class Item>
constexpr bool kCopiedWhole = std::is_same<Item, Zone>::value || std::is_same<Item, TDOASchedule>::value;

// An item's bag as it was when the snapshot was taken, with its change flags and the record
// of what its unanswered insert sent.
struct BagCopy {
    QHash<QString, QVariant> bag;
    int flags = 0;
    std::optional<QJsonObject> sent;
};

// What the snapshot keeps of an item: its bag, or the whole item.
template<class Item>
using CopyOf = std::conditional_t<kCopiedWhole<Item>, Item, BagCopy>;

std::optional<QJsonObject> sentRecordOf(const IProperties &item)
{
    if (const QJsonObject *sent = item.getSentInsert())
        return *sent;
    return std::nullopt;
}

template<class Item>
void appendCopy(std::vector<CopyOf<Item>> &copies, const Item &item)
{
    if constexpr (kCopiedWhole<Item>)
        copies.emplace_back(item);
    else
        copies.push_back(BagCopy{item, item.getChangedFlags(), sentRecordOf(item)});
}

void applyValues(QHash<QString, QVariant> &bag, const QVariantHash &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        bag.insert(it.key(), it.value());
}

// The working values applied to a copy, which is then marked updated.
void applyEdit(BagCopy &copy, const QVariantHash &values)
{
    applyValues(copy.bag, values);
    copy.flags |= IProperties::UpdatedFlag;
}

void applyEdit(IProperties &copy, const QVariantHash &values)
{
    applyValues(copy, values);
    copy.setChangedFlags(copy.getChangedFlags() | IProperties::UpdatedFlag);
}

// The file form of a copy, with its change flags; scratch is an item of the kind, reused.
template<class Item>
QJsonObject fileFormOf(const BagCopy &copy, Item &scratch)
{
    static_cast<QHash<QString, QVariant> &>(scratch) = copy.bag;
    QJsonObject object = scratch.collect(IConnector::ProjectFile);
    if (copy.flags != 0)
        object.insert(kChangedFlags, copy.flags);
    if (copy.sent)
        object.insert(FileActions::SentInsertKey, *copy.sent);
    return object;
}

template<class Item>
QJsonObject fileFormOf(const Item &copy, Item &)
{
    QJsonObject object = copy.collect(IConnector::ProjectFile);
    if (const int flags = copy.getChangedFlags())
        object.insert(kChangedFlags, flags);
    FileActions::writeSentInsert(&copy, &object);
    return object;
}

// The items but those that are no work to recover (and the null ones).
template <class Item, class Drop>
QList<Item *> withoutItems(QList<Item *> items, Drop drop)
{
    items.erase(std::remove_if(items.begin(), items.end(), [&drop](const Item *item) { return !item || drop(item); }),
                items.end());
    return items;
}
} // namespace

AutoSaveTransfer::AutoSaveTransfer(Document *document, const QString &path, const PendingEdits &pending)
    // Closing the project lets the auto-save files go anyway, and a close the user then
    // cancels must not cost the write: only the program's end stops it.
    : ITransfer(document, RunningJobs::UntilProgramEnds)
    , m_autoSavePath(path)
{
    if (document && !path.isEmpty())
        takeSnapshot(pending);
}

AutoSaveTransfer::~AutoSaveTransfer()
{
    // The base's destructor waits too, but run() must not outlive this part of the object.
    stop();
    wait();
}

QList<ApiError> AutoSaveTransfer::getErrors() const
{
    QMutexLocker locker(&m_mutex);
    return m_errors;
}

QString AutoSaveTransfer::temporaryPath(const QString &path)
{
    return path + QStringLiteral(".part");
}

QString AutoSaveTransfer::backupPath(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().absoluteFilePath(info.completeBaseName() + QStringLiteral(".bak"));
}

void AutoSaveTransfer::discard()
{
    QMutexLocker locker(&m_mutex);
    m_discarded = true;
}

bool AutoSaveTransfer::isCommitted() const
{
    QMutexLocker locker(&m_mutex);
    return m_committed;
}

void AutoSaveTransfer::addMember(const QString &name, const QString &key, const QJsonArray &items,
                                 const QString &word)
{
    const QJsonObject object{{key, items}};
    m_entries.append({name, QByteArray(), object, word, word, QVariant(object), nullptr});
}

template<class Item>
void AutoSaveTransfer::addItems(const QString &name, const QString &key, const QList<Item *> &items,
                                const QString &word, const PendingEdits &pending)
{
    static_assert(kFileFormFromBag<Item> || kCopiedWhole<Item>, "the auto-save copies every kind it writes");
    // A copy of each item costs a few references here (a schedule's connectors are copied);
    // the conversion of thousands of items to JSON, which held the window for a quarter of a
    // second on a large plan, is made on the writer's thread from the copies.
    auto copies = std::make_shared<std::vector<CopyOf<Item>>>();
    copies->reserve(size_t(items.size()));
    for (const Item *item : items) {
        if (!item)
            continue;
        appendCopy(*copies, *item);
        const auto edit = pending.isEmpty() ? pending.end() : pending.find(item->value(QStringLiteral("uid")).toString());
        if (edit != pending.end())
            applyEdit(copies->back(), edit.value());
    }
    Entry entry{name, QByteArray(), QJsonObject(), word, word, QVariant(), nullptr};
    entry.makeMember = [copies, key]() {
        Item scratch;
        QJsonArray array;
        for (const CopyOf<Item> &copy : *copies)
            array.append(fileFormOf(copy, scratch));
        return QJsonObject{{key, array}};
    };
    m_entries.append(entry);
}

void AutoSaveTransfer::takeSnapshot(const PendingEdits &pending)
{
    Document *document = getDocument();
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();

    // Everything is written, deleted items and items under deleted places included: the
    // flags tell a reopened project what it still has to save or commit.
    addItems(QStringLiteral("locations.json"), QStringLiteral("locations"), places->getLocations(),
             QStringLiteral("Site"));
    addItems(QStringLiteral("sublocations.json"), QStringLiteral("sublocations"), places->getSubLocations(),
             QStringLiteral("Area"));
    addFloorPlans();
    // The pending edits are anchors' (the self-localisation mode's working positions).
    addItems(QStringLiteral("win_anchors.json"), QStringLiteral("win_anchors"), nodes->getAnchors(),
             QStringLiteral("Anchor"), pending);
    addItems(QStringLiteral("trackable_objects.json"), QStringLiteral("trackable_objects"), nodes->getAllTracks(),
             QStringLiteral("Trackable"));
    addItems(QStringLiteral("nodes.json"), QStringLiteral("nodes"), nodes->getAllNodes(), QStringLiteral("Node"));
    const QList<NodeAssociation *> associations = nodes->getAssociations();
    addItems(QStringLiteral("associations") + QStringLiteral(".json"), QStringLiteral("associations"), associations,
             QStringLiteral("Association"));
    qDeleteAll(associations);
    // A coverage shape only just started is no work to recover: reopened, it would be a stray
    // point that no editor carries on.
    addItems(QStringLiteral("coverage.json"), QStringLiteral("location_service_coverage"),
             withoutItems(document->getCoverageModel()->getAllLayers(),
                          [](const CoverageLayer *layer) { return layer->isOnlyStarted(); }),
             QStringLiteral("Coverage layer"));
    addItems(QStringLiteral("it_diagram_items.json"), QStringLiteral("it_diagram_items"),
             document->getITDiagramModel()->getAllItems().values(), QStringLiteral("IT Diagram Item"));
    addItems(QStringLiteral("zones.json"), QStringLiteral("zones"), document->getZoneModel()->getZones(),
             QStringLiteral("Zone"));
    // Nor is a schedule an automatic run is still making, or one the user has not kept yet:
    // reopened, it would pass for a schedule the user chose to keep.
    addItems(QStringLiteral("tdoa/schedules.json"), QStringLiteral("tdoa_schedules"),
             withoutItems(document->getTDOAModel()->getAllSchedules(),
                          [](const TDOASchedule *schedule) { return schedule->isProvisional(); }),
             QStringLiteral("TDOA schedule"));
    addTDOASettings();
    addProjectProperties();
}

void AutoSaveTransfer::addFloorPlans()
{
    // Each picture is an entry of its own under a name of the archive, not under the plan's
    // "url": that may be the path the picture was loaded from, which two plans can share (and
    // the file there may have changed in between). The plan names its entry beside its "url",
    // which stays as it is (a server's plan keeps its address).
    const QList<FloorPlan *> plans = getDocument()->getPlaceModel()->getFloorPlans();
    QSet<QString> usedNames;
    QList<Entry> images;
    QJsonArray array;
    for (const FloorPlan *plan : plans) {
        if (!plan)
            continue;
        QJsonObject object = plan->collect(IConnector::ProjectFile);
        const QByteArray data = plan->getImageData();
        if (!data.isEmpty()) {
            const QString name = plan->archiveName(usedNames);
            usedNames.insert(name);
            object.insert(FloorPlan::ImageEntryKey, name);
            const QVariantHash properties(*plan);
            images.append({name, data, QJsonObject(), QStringLiteral("Image"), name, QVariant(properties), nullptr});
        }
        if (const int flags = plan->getChangedFlags())
            object.insert(kChangedFlags, flags);
        FileActions::writeSentInsert(plan, &object);
        array.append(object);
    }
    addMember(QStringLiteral("floorplans.json"), QStringLiteral("floorplans"), array, QStringLiteral("Floorplan"));
    m_entries.append(images);
}

void AutoSaveTransfer::addTDOASettings()
{
    const TDOASettings settings = getDocument()->getTDOAModel()->getSettings();
    QJsonObject values = settings.collect(IConnector::ProjectFile);
    values.remove(QStringLiteral("tdoa_version"));
    values.remove(QStringLiteral("lsb_version"));
    const QJsonObject object{{QStringLiteral("tdoa_version"), settings.getTDOAVersion()},
                             {QStringLiteral("lsb_version"), settings.getLSBVersion()},
                             {QStringLiteral("tdoa_settings"), QJsonArray{values}}};
    const QString word = QStringLiteral("TDOA parameters");
    m_entries.append({QStringLiteral("tdoa/settings.json"), QByteArray(), object, word, word, QVariant(object), nullptr});
}

void AutoSaveTransfer::addProjectProperties()
{
    QJsonObject object;
    for (const char *key : {"url", "project", "company", "login", "location"})
        object.insert(QLatin1String(key), getDocument()->getProjectProperty(QLatin1String(key)));
    const QString word = QStringLiteral("Project");
    m_entries.append({QStringLiteral("project_info.json"), QByteArray(), object, word, word, QVariant(object), nullptr});
}

void AutoSaveTransfer::addEntryError(const Entry &entry, int status)
{
    const ApiError error(writerStatusText(status), getObjectDisplayName(entry.word), entry.label, ApiError::Error,
                         ApiError::Write, entry.doc);
    QMutexLocker locker(&m_mutex);
    m_errors.append(error);
}

void AutoSaveTransfer::run()
{
    if (!getDocument() || m_autoSavePath.isEmpty())
        return;
    {
        QMutexLocker locker(&m_mutex);
        m_errors.clear();
        m_committed = false;
    }

    // The members' texts: a project of thousands of items took a pause of the window to write
    // them out where the snapshot is taken.
    for (Entry &entry : m_entries) {
        if (isBreak())
            return;
        if (entry.makeMember) {
            entry.member = entry.makeMember();
            entry.doc = QVariant(entry.member);
            entry.makeMember = nullptr;
        }
        if (entry.data.isEmpty() && !entry.member.isEmpty())
            entry.data = memberText(entry.member);
    }

    const QString partPath = temporaryPath(m_autoSavePath);
    QFile::remove(partPath);
    {
        QZipWriter writer(partPath, QIODevice::WriteOnly | QIODevice::Truncate);
        for (const Entry &entry : m_entries) {
            if (isBreak())
                break;
            // A picture already compressed is stored as it is: compressing it again gains
            // nothing and took seconds for a large plan, which a program told to end has not.
            writer.setCompressionPolicy(isCompressedPicture(entry.data) ? QZipWriter::NeverCompress
                                                                        : QZipWriter::AlwaysCompress);
            writer.addFile(entry.name, entry.data);
            if (writer.status() != QZipWriter::NoError)
                addEntryError(entry, int(writer.status()));
        }
        writer.close();
        if (writer.status() != QZipWriter::NoError && getErrors().isEmpty()) {
            const ApiError error(writerStatusText(int(writer.status())), getObjectDisplayName("Project"),
                                 QFileInfo(m_autoSavePath).fileName(), ApiError::Error, ApiError::Write);
            QMutexLocker locker(&m_mutex);
            m_errors.append(error);
        }
    }

    if (!replaceTarget())
        QFile::remove(partPath);
}

QString AutoSaveTransfer::readBackProblem(const QString &partPath) const
{
    // The reader that loads project files decides what the archive holds, and names are
    // compared as it reports them: that is how a recovery will look the entries up.
    const QString fileName = QFileInfo(m_autoSavePath).fileName();
    FileConnector archive(partPath, FileConnector::eRead);
    if (archive.readerStatus() != FileConnector::NoError)
        return QObject::tr("%1 cannot be read back (Error: %2)").arg(fileName).arg(archive.readerStatus());
    const QStringList names = archive.entryNames();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (i >= names.size() || names.at(i) != entry.name || archive.readEntryAt(i) != entry.data)
            return QObject::tr("entry '%1' missing or of the wrong size in %2").arg(entry.name, fileName);
    }
    if (names.size() > m_entries.size())
        return QObject::tr("unexpected entry '%1' in %2").arg(names.at(m_entries.size()), fileName);
    return QString();
}

bool AutoSaveTransfer::replaceTarget()
{
    const QString partPath = temporaryPath(m_autoSavePath);
    if (isBreak() || !getErrors().isEmpty())
        return false;

    // The closing write of the directory can fail without the writer noticing (a full
    // disk): read the archive back and compare its entries with what was written.
    const QString problem = readBackProblem(partPath);
    if (!problem.isEmpty()) {
        const ApiError error(problem, getObjectDisplayName("Project"), QFileInfo(m_autoSavePath).fileName(),
                             ApiError::Error, ApiError::Write);
        QMutexLocker locker(&m_mutex);
        m_errors.append(error);
        return false;
    }

    // The new copy is on the disk before it takes the name: a power cut after the rename
    // leaves it whole, never an empty file under the crash copy's name.
    if (!FileConnector::syncFile(partPath)) {
        const ApiError error(writerStatusText(int(QZipWriter::FileWriteError)), getObjectDisplayName("Project"),
                             QFileInfo(m_autoSavePath).fileName(), ApiError::Error, ApiError::Write);
        QMutexLocker locker(&m_mutex);
        m_errors.append(error);
        return false;
    }

    // Held across the renames so that discard() either comes first (nothing renamed) or
    // waits until the files are in place, where the deleting caller then finds them.
    QMutexLocker locker(&m_mutex);
    if (m_discarded)
        return false;
    const QString bakPath = backupPath(m_autoSavePath);
    // The previous copy becomes the backup by a second name, and the new one replaces it
    // under the crash copy's name in one step: at every instant that name holds one whole
    // copy, the previous or the new. A folder without hard links gets the previous copy
    // moved aside instead, and the backup stands in for it until the new one is in place.
    bool replaced = false;
    if (QFile::exists(m_autoSavePath)) {
        QFile::remove(bakPath);
#ifdef Q_OS_UNIX
        replaced = ::link(QFile::encodeName(m_autoSavePath).constData(), QFile::encodeName(bakPath).constData()) == 0;
#endif
        if (!replaced && !QFile::rename(m_autoSavePath, bakPath))
            QFile::remove(m_autoSavePath);
    }
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(m_autoSavePath).constData()) != 0) {
        m_errors.append(ApiError(writerStatusText(int(QZipWriter::FileOpenError)), getObjectDisplayName("Project"),
                                 QFileInfo(m_autoSavePath).fileName(), ApiError::Error, ApiError::Write));
        return false;
    }
    FileConnector::syncFolder(QFileInfo(m_autoSavePath).absolutePath());
    m_committed = true;
    return true;
}
