// Cost of answering the firmware page requests of downloading nodes.
//
// Builds the answers of 10,000 page requests of 256 bytes (spread over the whole image)
// with OTAPageService on images of 64 KB, 512 KB and 4 MB, the largest held as the last of
// four package components, without sending anything. Beside it, a floor measured in the
// same run: cutting the same pages out of the image and hex-encoding them. The ratio at
// each size is the figure to watch: it should stay near 1 and flat across the sizes.

#include "ota/otapageservice.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kRequests = 10000;
constexpr int kPageSize = 256;
constexpr int kRounds = 7;

QByteArray imageOf(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 31);
    return bytes;
}

QJsonObject requestFor(int page, const QString &git, const QString &crc)
{
    const QJsonObject plist{{"page_sz", kPageSize}, {"page_n", page}, {"git", git}, {"crc", crc}};
    const QJsonObject data{{"type", "ota_page_req"}, {"mac", "0011223344AA"}, {"plist", plist}};
    return QJsonObject{{"params", QJsonObject{{"subscription", "ota"}, {"data", data}}}};
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "requests per round: " << kRequests << " pages of " << kPageSize << " bytes\n";

    for (const int size : {64 * 1024, 512 * 1024, 4 * 1024 * 1024}) {
        const QByteArray image = imageOf(size, 'a');
        const QString git = QStringLiteral("00ABCDEF");
        const QString crc = QStringLiteral("12345678");
        QVariantMap record;
        if (size < 4 * 1024 * 1024) {
            record = {{"FileType", 1}, {"GIT", git}, {"CRC", crc}, {"Content", image}, {"Size", size}};
        } else {
            QVariantList components;
            for (int i = 0; i < 3; ++i)
                components.append(QVariantMap{{"SN", i}, {"GIT", QStringLiteral("0000000%1").arg(i)}, {"CRC", crc},
                                              {"Content", imageOf(64 * 1024, char('b' + i))}});
            components.append(QVariantMap{{"SN", 3}, {"GIT", git}, {"CRC", crc}, {"Content", image}});
            record = {{"FileType", 0}, {"Components", components}};
        }
        const int pages = size / kPageSize;
        QList<QJsonObject> requests;
        QList<int> offsets;
        for (int i = 0; i < kRequests; ++i) {
            const int page = int((qint64(i) * 7919) % pages);
            requests.append(requestFor(page, git, crc));
            offsets.append(page * kPageSize);
        }

        OTAPageService service;
        service.setRecord(record);
        qint64 answered = 0;
        const qint64 serviceNs = bestOfRoundsNs(kRounds, [&] {
            for (const QJsonObject &request : qAsConst(requests))
                answered += service.answer(request).text.size();
        });
        qint64 cut = 0;
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            for (const int offset : qAsConst(offsets))
                cut += QString::fromLatin1(image.mid(offset, kPageSize).toHex().toUpper()).size();
        });
        out << "image " << size / 1024 << " KB" << (record.contains("Components") ? " (4th of 4 components)" : "")
            << ": answer " << double(serviceNs) / kRequests << " ns, floor " << double(floorNs) / kRequests
            << " ns per page, ratio answer/floor: " << double(serviceNs) / double(std::max<qint64>(floorNs, 1))
            << " (" << answered + cut << " digits)\n";
    }
    return 0;
}
