// What a program told to end spends on keeping the work of a project with large floor plans,
// beside the least work that demands.
//
// The project has two areas, each with a floor plan of a 66 MB picture (PNG bytes that do not
// compress), and one unsaved anchor: a crash copy of about 130 MB. The run prints the best of
// a few rounds of:
//   signal - the write the end makes (AutoSaveService::writeNow) while an auto-save of the
//            project started a moment before is still running, as when the signal comes just
//            after a plan was added;
//   alone  - the same write with no auto-save running;
// each beside the floor: the pictures stored as they are in a zip archive in the same folder
// and read back, as the crash copy is checked once written. The goal is a ratio of at most
// 2 for both: the end writes the project once, whatever auto-save was under way, and keeps the
// pictures as they are. (Before, the end waited for the running write and then wrote again,
// compressing the pictures both times: 7.1 s, ratio 30, during an auto-save and 3.3 s, ratio
// 14, alone, where the floor took 0.23 s.)

#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "project/autosaveservice.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>

#include <algorithm>
#include <limits>

namespace {

constexpr int kRounds = 3;
constexpr int kPictureBytes = 66 * 1024 * 1024;

QByteArray picture(quint32 seed)
{
    QByteArray bytes(kPictureBytes, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
    return bytes;
}

void addPlan(Document *document, const QString &areaName, const QByteArray &bytes)
{
    PlaceModel *places = document->getPlaceModel();
    Location *site = places->getLocations().isEmpty() ? places->insertLocation() : places->getLocations().first();
    SubLocation *area = places->insertSubLocation(site);
    area->insert(QStringLiteral("name"), areaName);
    FloorPlan *plan = places->insertFloorPlan(area, false);
    plan->setImageData(bytes);
    plan->setUrl(QStringLiteral("/home/user/plans/%1.png").arg(areaName));
}

// The floor: the least a checked crash copy demands of its archive format, the pictures
// stored in a zip archive as they are, and read back.
bool writeAndReadBack(const QString &path, const QList<QByteArray> &pictures)
{
    {
        QZipWriter writer(path, QIODevice::WriteOnly | QIODevice::Truncate);
        writer.setCompressionPolicy(QZipWriter::NeverCompress);
        for (int i = 0; i < pictures.size(); ++i)
            writer.addFile(QStringLiteral("picture-%1.png").arg(i), pictures.at(i));
        writer.close();
        if (writer.status() != QZipWriter::NoError)
            return false;
    }
    bool same = true;
    {
        QZipReader reader(path);
        for (int i = 0; i < pictures.size(); ++i)
            same = same && reader.fileData(QStringLiteral("picture-%1.png").arg(i)) == pictures.at(i);
    }
    QFile::remove(path);
    return same;
}

qint64 timedMs(const std::function<bool()> &work, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    if (!work())
        *ok = false;
    return timer.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    const QList<QByteArray> pictures{picture(1), picture(2)};
    auto document = std::make_unique<Document>();
    addPlan(document.get(), QStringLiteral("Ground"), pictures.at(0));
    addPlan(document.get(), QStringLiteral("First"), pictures.at(1));
    auto *anchor = new Anchor();
    anchor->insert(QStringLiteral("name"), QStringLiteral("Unsaved"));
    anchor->insert(QStringLiteral("sublocation_uid"), document->getPlaceModel()->getSubLocations().first()->getUID());
    document->getNodesModel()->insertAnchor(anchor, true);

    AutoSaveService *service = AutoSaveService::GetInstance();
    service->setIntervals(600000, 600000);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    const QString floorPath = QDir(service->getDir()).filePath(QStringLiteral("floor.zip"));

    bool ok = true;
    qint64 signalMs = std::numeric_limits<qint64>::max();
    qint64 aloneMs = std::numeric_limits<qint64>::max();
    qint64 floorMs = std::numeric_limits<qint64>::max();
    for (int round = 0; round < kRounds; ++round) {
        // An auto-save under way when the signal comes.
        service->createFile();
        QThread::msleep(200);
        signalMs = std::min(signalMs, timedMs([&] { return service->writeNow(); }, &ok));
        floorMs = std::min(floorMs, timedMs([&] { return writeAndReadBack(floorPath, pictures); }, &ok));
        aloneMs = std::min(aloneMs, timedMs([&] { return service->writeNow(); }, &ok));
    }
    const qint64 crashCopyBytes = QFile(service->getPath(AutoSaveService::AutoSaveFile)).size();

    out << QStringLiteral("crash copy of %1 MB, best of %2 rounds\n").arg(crashCopyBytes / (1024 * 1024)).arg(kRounds);
    const qint64 floor = std::max<qint64>(floorMs, 1);
    out << QStringLiteral("signal during an auto-save: %1 ms, floor %2 ms, ratio %3 (goal 2)\n")
               .arg(signalMs)
               .arg(floorMs)
               .arg(double(signalMs) / double(floor), 0, 'f', 2);
    out << QStringLiteral("signal alone:                %1 ms, floor %2 ms, ratio %3 (goal 2)\n")
               .arg(aloneMs)
               .arg(floorMs)
               .arg(double(aloneMs) / double(floor), 0, 'f', 2);
    out.flush();

    service->deleteFile();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    AutoSaveService::Shut();
    return ok ? 0 : 1;
}
