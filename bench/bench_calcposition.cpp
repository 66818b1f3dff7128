// Cost of the integer positioning engine and of the estimate step of a cluster's recalculation.
//
// Engine: 200 layouts per size of 10, 30, 100 and 255 measurements around a target, 15 % of
// them off by 2-4 m; Execute (integer, with trimming) beside a floor measured in the same run:
// a plain double-precision Gauss-Newton solve of the same measurements without trimming.
// Goals: at most 20 times the floor at 30 measurements, and growth from 10 to 255 no worse than
// quadratic (time at 255 / time at 10 <= (255 / 10)^2).
//
// Recalculation: one cluster of 300 anchors on a grid, each hearing some 20 neighbours, 30 of
// them stored 3 m from where they stand; every cluster recalculated, beside the same
// recalculation with the estimate step off. Goal: at most 3 times.

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "winloc/calcposition.h"
#include "winloc/winlocmodule.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QTextStream>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kRounds = 5;
constexpr int kLayouts = 200;
constexpr double kPi = 3.14159265358979323846;

using Measurements = QList<CalcPosition::Measurement>;

struct Layout
{
    int z = 0;
    Measurements measurements;
};

QList<Layout> makeLayouts(int count, unsigned seed)
{
    std::mt19937 random(seed);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * (double(random()) / double(std::mt19937::max()));
    };
    QList<Layout> layouts;
    for (int l = 0; l < kLayouts; ++l) {
        Layout layout;
        const double tx = uniform(20000, 60000);
        const double ty = uniform(20000, 60000);
        layout.z = int(uniform(1500, 4000));
        for (int i = 0; i < count; ++i) {
            const double bearing = 2 * kPi * i / count + uniform(-0.3, 0.3);
            const double distance = uniform(3000, 9000);
            CalcPosition::Measurement m;
            m.x = int(tx + distance * std::cos(bearing));
            m.y = int(ty + distance * std::sin(bearing));
            m.z = layout.z;
            m.range = int(distance) + (i % 20 < 3 ? int(uniform(2000, 4000)) : 0);
            m.std = 30;
            m.quality = 100;
            layout.measurements.append(m);
        }
        layouts.append(layout);
    }
    return layouts;
}

// The floor: Gauss-Newton in doubles from the mean of the references, no trimming.
QPointF plainSolve(const Measurements &measurements, int z)
{
    double x = 0;
    double y = 0;
    for (const CalcPosition::Measurement &m : measurements) {
        x += m.x;
        y += m.y;
    }
    x /= measurements.size();
    y /= measurements.size();
    for (int iteration = 0; iteration < 30; ++iteration) {
        double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
        for (const CalcPosition::Measurement &m : measurements) {
            const double dx = x - m.x;
            const double dy = y - m.y;
            const double dz = double(z) - m.z;
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d <= 0)
                continue;
            const double hx = dx / d;
            const double hy = dy / d;
            const double r = d - m.range;
            a11 += hx * hx;
            a12 += hx * hy;
            a22 += hy * hy;
            b1 += hx * r;
            b2 += hy * r;
        }
        const double det = a11 * a22 - a12 * a12;
        if (std::abs(det) < 1e-12)
            break;
        const double sx = -(a22 * b1 - a12 * b2) / det;
        const double sy = -(a11 * b2 - a12 * b1) / det;
        x += sx;
        y += sy;
        if (std::abs(sx) < 1 && std::abs(sy) < 1)
            break;
    }
    return QPointF(x, y);
}

QString addressOf(int index)
{
    return QStringLiteral("%1").arg(0x1000 + index, 4, 16, QLatin1Char('0')).toUpper();
}

// 300 anchors 4 m apart; one in ten stored 3 m off. Every anchor hears those within 10.4 m.
QString clusterProject(int anchors)
{
    constexpr int kSpacing = 4000;
    constexpr double kHearing = 10400;
    const int side = int(std::ceil(std::sqrt(double(anchors))));
    const auto position = [side](int i) { return QPoint((i % side) * kSpacing, (i / side) * kSpacing); };
    QJsonArray anchorList;
    QJsonArray nodes;
    for (int i = 0; i < anchors; ++i) {
        const QPoint at = position(i);
        const QPoint stored = i % 10 == 0 ? at + QPoint(3000, 0) : at;
        QJsonArray nbrs;
        QJsonArray ranges;
        for (int j = 0; j < anchors; ++j) {
            const double d = std::hypot(double(position(j).x() - at.x()), double(position(j).y() - at.y()));
            if (j == i || d > kHearing)
                continue;
            nbrs.append(QJsonObject{{"addr", addressOf(j)}, {"lqi", 90}});
            ranges.append(QJsonObject{{"addr", addressOf(j)}, {"range", int(d)}, {"std", 40}});
        }
        const QString mac = QStringLiteral("00AA00000000") + addressOf(i);
        anchorList.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i)}, {"area", "Hall"}, {"mac", mac},
                                      {"x", stored.x()}, {"y", stored.y()}, {"z", 2500}});
        const QJsonObject report{{"ts", "2026-12-01T10:00:00.000Z"}, {"ranges", ranges}};
        nodes.append(QJsonObject{{"mac", mac}, {"params", QJsonObject{{"nbrs", nbrs}, {"range_report", report}}}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchorList}, {"nodes", nodes}}).toJson());
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    registerDocumentMetaTypes();
    QTextStream out(stdout);
    double checksum = 0;

    qint64 engineAt10 = 0;
    for (int count : {10, 30, 100, 255}) {
        const QList<Layout> layouts = makeLayouts(count, 17u + unsigned(count));
        const qint64 floor = bestOfRoundsNs(kRounds, [&] {
            for (const Layout &layout : layouts)
                checksum += plainSolve(layout.measurements, layout.z).x();
        });
        const qint64 engine = bestOfRoundsNs(kRounds, [&] {
            for (const Layout &layout : layouts) {
                QPoint found;
                if (CalcPosition::Execute(layout.measurements, layout.z, found))
                    checksum += found.x();
            }
        });
        if (count == 10)
            engineAt10 = engine;
        out << "measurements: " << count << "  engine " << engine / kLayouts << " ns/solve, floor "
            << floor / kLayouts << " ns/solve, ratio " << QString::number(double(engine) / floor, 'f', 2);
        if (count == 255)
            out << ", growth from 10: " << QString::number(double(engine) / engineAt10, 'f', 1) << " (limit "
                << QString::number((255.0 / 10) * (255.0 / 10), 'f', 1) << ")";
        out << "\n";
        out.flush();
    }

    WinLocModule::InitInstance(nullptr);
    WinLocModule *module = WinLocModule::GetInstance();
    std::unique_ptr<Document> document = DocumentBuilder::build(clusterProject(300));
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
    if (!module->open()) {
        out << "the area did not open\n";
        return 1;
    }
    module->setEstimatesEnabled(false);
    const qint64 without = bestOfRoundsNs(kRounds, [&] { module->updateClusterItems(false); });
    module->setEstimatesEnabled(true);
    const qint64 with = bestOfRoundsNs(kRounds, [&] { module->updateClusterItems(false); });
    out << "recalculation of 300 anchors, 30 displaced: " << with / 1000 << " us, without the estimate step "
        << without / 1000 << " us, ratio " << QString::number(double(with) / without, 'f', 2) << "\n";
    module->clear();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    out << "(checksum " << checksum << ")\n";
    return 0;
}
