// Cost of the bills of materials.
//
// The anchor report is built and printed to a PDF file for 100, 1,000 and 5,000 anchors over
// 100 areas in 10 sites, beside a floor that prints a plain text document of the same cell
// texts to the same printer (goal: at most 3 times the floor). Both CSV files (5,000 anchors;
// 5,000 cables) are written beside a floor writing the same fields through a text stream
// (goal: at most 2 times). Each line also gives the cost per anchor or cable, which should
// stay flat across sizes. Every figure is the best of a few rounds.

#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "importexport/analyticsmanager.h"
#include "support/benchtiming.h"
#include "support/itdiagramtesting.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>

#include <memory>

namespace {

constexpr int kSites = 10;
constexpr int kAreas = 100;
constexpr int kRounds = 3;

struct Project
{
    explicit Project(int anchors, int cables = 0)
    {
        DocumentsManager::Instance()->setCurrentDocument(&document);
        PlaceModel *places = document.getPlaceModel();
        QStringList areaUids;
        for (int s = 0; s < kSites; ++s) {
            Location *site = places->insertLocation();
            site->insert(QStringLiteral("name"), QStringLiteral("Site %1").arg(s));
            for (int a = 0; a < kAreas / kSites; ++a) {
                SubLocation *area = places->insertSubLocation(site);
                const QString uid = QStringLiteral("area-%1-%2").arg(s).arg(a);
                area->insert(QStringLiteral("name"), QStringLiteral("Area %1.%2").arg(s).arg(a));
                area->insert(QStringLiteral("uid"), uid);
                areaUids.append(uid);
            }
        }
        for (int i = 0; i < anchors; ++i) {
            Anchor *anchor = NodeItemFactory::anchor(QStringLiteral("Anchor %1").arg(i), QStringLiteral("u%1").arg(i),
                                                     areaUids.at(i % areaUids.size()), 1000.0 * i, 500.0 * i);
            anchor->insert(QStringLiteral("loc_z"), 2500);
            anchor->insert(QStringLiteral("mac_address"), QStringLiteral("70B3D5FFFE%1").arg(i, 6, 16, QLatin1Char('0')));
            document.getNodesModel()->insertAnchor(anchor, false);
        }
        ITDiagramModel *diagram = document.getITDiagramModel();
        for (int i = 0; i < cables; ++i) {
            const QString area = areaUids.at(i % areaUids.size());
            ITDiagramItem *sw = makeDevice(ITDiagramItem::Switch, QStringLiteral("sw%1").arg(i), 0, 1000 * i);
            sw->setAreaUID(area);
            diagram->insertItem(nullptr, sw, false);
            ITDiagramItem *cable = makeCable(QStringLiteral("c%1").arg(i), {ITDiagramItem::Switch, sw->getUID()},
                                             {ITDiagramItem::WinAnchor, QStringLiteral("u%1").arg(i)});
            cable->setAreaUID(area);
            diagram->insertItem(nullptr, cable, false);
        }
    }
    ~Project() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }

    Document document;
};

std::unique_ptr<QPrinter> pdfPrinter(const QString &path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setOutputFileName(path);
    return printer;
}

// The cells the anchor report shows, one anchor a line.
QString anchorCells(const Document &document)
{
    QString text;
    int row = 0;
    for (const Anchor *anchor : document.getNodesModel()->getAnchors()) {
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t\t%7\n")
                        .arg(++row)
                        .arg(anchor->getString(QStringLiteral("name")), anchor->getString(QStringLiteral("type")))
                        .arg(anchor->getDouble(QStringLiteral("loc_x")) / 1000.0, 0, 'f', 2)
                        .arg(anchor->getDouble(QStringLiteral("loc_y")) / 1000.0, 0, 'f', 2)
                        .arg(anchor->getDouble(QStringLiteral("loc_z")) / 1000.0, 0, 'f', 2)
                        .arg(anchor->getString(QStringLiteral("mac_address")));
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("bom.pdf"));
    QTextStream out(stdout);

    out << "anchor report printed to PDF (" << kAreas << " areas in " << kSites << " sites):\n";
    for (const int anchors : {100, 1000, 5000}) {
        Project project(anchors);
        AnalyticsManager manager;
        manager.setReportType(0);
        const qint64 reportNs = bestOfRoundsNs(kRounds, [&] {
            auto printer = pdfPrinter(pdf);
            manager.onPrintDocument(printer.get());
        });
        const QString cells = anchorCells(project.document);
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            auto printer = pdfPrinter(pdf);
            QTextDocument plain;
            plain.setPlainText(cells);
            plain.print(printer.get());
        });
        out << "  " << anchors << " anchors: " << double(reportNs) / anchors / 1000.0 << " us per anchor, floor "
            << double(floorNs) / anchors / 1000.0 << " us; ratio " << double(reportNs) / floorNs
            << " (goal: at most 3)\n";
    }

    constexpr int kRecords = 5000;
    {
        Project project(kRecords);
        AnalyticsManager manager;
        const qint64 csvNs = bestOfRoundsNs(kRounds, [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            manager.exportAnchors(buffer);
        });
        const QList<Anchor *> anchors = project.document.getNodesModel()->getAnchors();
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QTextStream stream(&buffer);
            stream.setCodec("UTF-8");
            stream.setGenerateByteOrderMark(true);
            stream << "#,Name,Type,X,Y,Z,Yaw,UID,MAC,Area UID,Area name";
            int row = 0;
            for (const Anchor *anchor : anchors) {
                stream << '\n' << ++row << ',' << anchor->value(QStringLiteral("name")).toString() << ','
                       << anchor->value(QStringLiteral("type")).toString() << ','
                       << anchor->value(QStringLiteral("loc_x")).toString() << ','
                       << anchor->value(QStringLiteral("loc_y")).toString() << ','
                       << anchor->value(QStringLiteral("loc_z")).toString() << ",,"
                       << anchor->value(QStringLiteral("uid")).toString() << ','
                       << anchor->value(QStringLiteral("mac_address")).toString() << ','
                       << anchor->value(QStringLiteral("sublocation_uid")).toString() << ",Area";
            }
            stream.flush();
        });
        out << "anchor CSV, " << kRecords << " anchors: " << double(csvNs) / kRecords / 1000.0
            << " us per anchor, floor " << double(floorNs) / kRecords / 1000.0 << " us; ratio "
            << double(csvNs) / floorNs << " (goal: at most 2)\n";
    }
    for (const int cables : {1000, kRecords}) {
        Project project(cables, cables);
        AnalyticsManager manager;
        const qint64 csvNs = bestOfRoundsNs(kRounds, [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            manager.exportDiagram(buffer);
        });
        const QList<SubLocation *> areas = project.document.getPlaceModel()->getSubLocations();
        ITDiagramModel *diagram = project.document.getITDiagramModel();
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QTextStream stream(&buffer);
            stream.setCodec("UTF-8");
            stream.setGenerateByteOrderMark(true);
            stream << "#,Area name,Switches,Ports,Injectors,Splitters,Length,Segments,Connectors";
            int row = 0;
            for (const SubLocation *area : areas) {
                const QList<ITDiagramItem *> items = diagram->getItemsByAreaUID(area->getUID());
                stream << '\n' << ++row << ',' << area->getString(QStringLiteral("name")) << ',' << items.size()
                       << ",0,0,0,0.0," << items.size() << ',' << items.size();
            }
            stream << "\n,,,,,,,\n,Project total:,0,0,0,0,0.0,0,0";
            stream.flush();
        });
        out << "IT network CSV, " << cables << " cables: " << double(csvNs) / cables / 1000.0
            << " us per cable, floor " << double(floorNs) / cables / 1000.0 << " us; ratio "
            << double(csvNs) / floorNs << " (goal: at most 2)\n";
    }
    return 0;
}
