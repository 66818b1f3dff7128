// Opening and saving a large project file, each beside the least work its format demands.
//
// The project (tests/support/largeproject.h) has 5,000 anchors, 10,000 radio nodes, 5,000
// trackables, 500 zones of 100 vertices, 20 TDOA schedules of 500 connectors and 20 floor
// plans with 2 MB images. The run prints the best of a few rounds of:
//   load  - LoadFileTransfer into a fresh document, beside unzipping every entry of the same
//           file and parsing its JSON members with QJsonDocument;
//   save  - SaveFileTransfer over the opened file (the previous one becomes the ".bak"),
//           beside serialising the same member documents and zipping them with the images;
//   crash copy - the pause of the window while the auto-save takes its copy of the project
//           (AutoSaveTransfer's constructor; the archive is then written on its own thread),
//           beside copying every item's property bag into a list, the least a copy of the
//           models taken on their thread costs.
// Rounds of the product and of its floor alternate. The goal is a ratio of at most 1.5 for the
// load and the save, and of at most 3 for the crash copy's pause.
// The load reads the members side by side on the machine's cores; the floor uses one.

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "storage/autosavetransfer.h"
#include "storage/savefiletransfer.h"
#include "support/largeproject.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTextStream>
#include <QThread>
#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int kRounds = 5;

struct Best {
    qint64 productMs = std::numeric_limits<qint64>::max();
    qint64 floorMs = std::numeric_limits<qint64>::max();
};

qint64 timedMs(const std::function<bool()> &work, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    if (!work())
        *ok = false;
    return timer.elapsed();
}

// The product's and the floor's rounds alternate, so that a busy spell of the machine
// weighs on both; each keeps its best round. setup runs before each product round, untimed.
Best compare(const std::function<void()> &setup, const std::function<bool()> &product,
             const std::function<bool()> &floor, bool *ok)
{
    Best best;
    for (int round = 0; round < kRounds; ++round) {
        if (setup)
            setup();
        best.productMs = std::min(best.productMs, timedMs(product, ok));
        best.floorMs = std::min(best.floorMs, timedMs(floor, ok));
    }
    return best;
}

// With toBags, every element of the members' lists is also turned into a variant hash, the
// form items keep their properties in: not a floor, but it shows how much of the load's
// time the item storage itself asks for.
bool unzipAndParse(const QString &path, int *members, bool toBags = false)
{
    QZipReader reader(path);
    if (reader.status() != QZipReader::NoError)
        return false;
    int parsed = 0;
    for (const QZipReader::FileInfo &info : reader.fileInfoList()) {
        const QByteArray bytes = reader.fileData(info.filePath);
        if (info.filePath.endsWith(QLatin1String(".json"))) {
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            if (document.isNull())
                return false;
            ++parsed;
            if (!toBags)
                continue;
            const QJsonObject object = document.object();
            for (auto member = object.begin(); member != object.end(); ++member) {
                const QJsonArray elements = member.value().toArray();
                for (const QJsonValue &element : elements)
                    element.toObject().toVariantHash();
            }
        } else if (bytes.isEmpty()) {
            return false;
        }
    }
    *members = parsed;
    return true;
}

bool serialiseAndZip(const LargeProject &project, const QString &path)
{
    QZipWriter writer(path, QIODevice::WriteOnly | QIODevice::Truncate);
    writer.setCompressionPolicy(QZipWriter::AutoCompress);
    for (const auto &member : project.members()) {
        writer.addFile(member.first, member.second.toJson(QJsonDocument::Indented));
        if (member.first == QLatin1String("sublocations.json")) {
            for (const auto &image : project.images())
                writer.addFile(image.first, image.second);
        }
    }
    writer.close();
    return writer.status() == QZipWriter::NoError;
}

bool saveOver(Document *document, const QString &path)
{
    SaveFileTransfer job(document, path, path);
    QSignalSpy finished(&job, &ITransfer::Finished);
    job.start();
    if (!finished.wait(600000))
        return false;
    job.wait();
    return finished.first().first().toBool();
}

// Every item's bag copied into one list: what any copy of the models taken on the GUI
// thread costs at the least.
bool copyEveryBag(Document *document, qint64 *items)
{
    QList<QHash<QString, QVariant>> bags;
    NodesModel *nodes = document->getNodesModel();
    const auto take = [&bags](const auto &list) {
        for (const auto *item : list)
            bags.append(*item);
    };
    take(document->getPlaceModel()->getLocations());
    take(document->getPlaceModel()->getSubLocations());
    take(document->getPlaceModel()->getFloorPlans());
    take(nodes->getAnchors());
    take(nodes->getAllTracks());
    take(nodes->getAllNodes());
    take(document->getZoneModel()->getZones());
    *items = bags.size();
    return !bags.isEmpty();
}

// The auto-save's copy, taken as the service takes it, and its archive written to the end.
bool takeCrashCopy(Document *document, const QString &path, qint64 *pauseMs, qint64 *wholeMs)
{
    QElapsedTimer timer;
    timer.start();
    AutoSaveTransfer job(document, path);
    *pauseMs = timer.elapsed();
    job.start();
    const bool ended = job.wait(600000);
    *wholeMs = timer.elapsed();
    return ended && job.isCommitted() && job.getErrors().isEmpty();
}

QString ratio(qint64 ms, qint64 floorMs)
{
    return QString::number(double(ms) / double(std::max<qint64>(floorMs, 1)), 'f', 2);
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    QElapsedTimer generation;
    generation.start();
    const LargeProject project;
    const QDir dir(TestEnvironment::makeTempDir(QStringLiteral("projectfile")));
    const QString sourcePath = dir.absoluteFilePath(QStringLiteral("large.ktv"));
    if (!project.writeFile(sourcePath)) {
        out << "cannot write " << sourcePath << "\n";
        return 1;
    }
    out << "project: " << megabytes(project.contentBytes()) << " of JSON and images, file "
        << megabytes(QFileInfo(sourcePath).size()) << " (generated in " << generation.elapsed() << " ms)\n";
    out.flush();

    bool ok = true;
    QList<qint64> crashPauses;
    std::unique_ptr<Document> loaded;
    QString loadError;
    int members = 0;
    const Best load = compare([&] { loaded = std::make_unique<Document>(); },
                              [&] { return LargeProject::load(loaded.get(), sourcePath, &loadError); },
                              [&] { return unzipAndParse(sourcePath, &members); }, &ok);
    if (!ok) {
        out << "the load failed: " << loadError << "\n";
        return 1;
    }

    const Best bags = compare(nullptr, [&] { return unzipAndParse(sourcePath, &members, true); },
                              [&] { return unzipAndParse(sourcePath, &members); }, &ok);

    // Saves over the file the document was opened from, as the save command does.
    const QString savePath = dir.absoluteFilePath(QStringLiteral("saved.ktv"));
    QFile::copy(sourcePath, savePath);
    loaded->setFilePath(savePath);
    const QString floorPath = dir.absoluteFilePath(QStringLiteral("floor.ktv"));
    const Best save = compare(nullptr, [&] { return saveOver(loaded.get(), savePath); },
                              [&] { return serialiseAndZip(project, floorPath); }, &ok);
    if (!ok) {
        out << "a save or a floor round failed\n";
        return 1;
    }

    // The crash copy's pause: only the constructor's time counts, the write runs beside.
    const QString crashPath = dir.absoluteFilePath(QStringLiteral("auto-save.ktv"));
    qint64 wholeMs = 0;
    qint64 bagCount = 0;
    const Best crash = compare(
        nullptr,
        [&] {
            qint64 pause = 0;
            const bool written = takeCrashCopy(loaded.get(), crashPath, &pause, &wholeMs);
            // compare() times the call as a whole: the pause alone is kept by the caller.
            crashPauses.append(pause);
            return written;
        },
        [&] { return copyEveryBag(loaded.get(), &bagCount); }, &ok);
    if (!ok) {
        out << "a crash copy or a floor round failed\n";
        return 1;
    }
    const qint64 crashPauseMs = *std::min_element(crashPauses.begin(), crashPauses.end());

    out << "load (LoadFileTransfer, members read on up to " << QThread::idealThreadCount()
        << " threads): " << load.productMs << " ms\n";
    out << "  floor, unzip and parse " << members << " members: " << load.floorMs << " ms\n";
    out << "  ratio: " << ratio(load.productMs, load.floorMs) << " (goal <= 1.50)\n";
    out << "  for reference, unzip, parse and turn every list element into a variant hash: "
        << bags.productMs << " ms (" << ratio(bags.productMs, bags.floorMs) << " x the floor)\n";
    out << "save (SaveFileTransfer over the file): " << save.productMs << " ms, file "
        << megabytes(QFileInfo(savePath).size()) << "\n";
    out << "  floor, serialise and zip the same members: " << save.floorMs << " ms, file "
        << megabytes(QFileInfo(floorPath).size()) << "\n";
    out << "  ratio: " << ratio(save.productMs, save.floorMs) << " (goal <= 1.50)\n";
    out << "crash copy (AutoSaveTransfer), the window's pause: " << crashPauseMs << " ms (the whole write "
        << wholeMs << " ms, on its thread)\n";
    out << "  floor, copy the bags of " << bagCount << " items: " << crash.floorMs << " ms\n";
    out << "  ratio: " << ratio(crashPauseMs, crash.floorMs) << " (goal <= 3.00)\n";
    return 0;
}
