// Time of the sync-tree calculation.
//
// One area of 100, 400 and 1,000 anchors on a square grid 10 m apart; each hears the others
// with LQI 130 at 10 m, 90 at about 14 m, 40 from 20 to 30 m and not beyond; one anchor in
// five is a router. Logs off. The floor, measured in the same run, is building the completed
// n x n table alone (every row with a cell for every row, as the calculation's table is at its
// end). Goal: the whole calculation within 5x the floor at each size; the growth is printed.
// Then the size of the log with logs on at 400 anchors.

#include "support/benchtiming.h"
#include "support/testenvironment.h"
#include "sync/algorithm.h"
#include "sync/logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>

namespace {

constexpr int kSpacingMm = 10000;
constexpr double kGoalRatio = 5.0;

struct Input
{
    QJsonDocument neighbors;
    QJsonDocument parameters;
};

Input makeInput(int count)
{
    const int side = int(std::ceil(std::sqrt(double(count))));
    QJsonArray anchors;
    QJsonArray parameters;
    for (int i = 0; i < count; ++i) {
        const int x = i % side;
        const int y = i / side;
        QJsonArray heard;
        for (int j = 0; j < count; ++j) {
            if (j == i)
                continue;
            const double distance = std::hypot(double(j % side - x), double(j / side - y)) * kSpacingMm;
            int lqi = 0;
            if (distance <= 10000)
                lqi = 130;
            else if (distance <= 15000)
                lqi = 90;
            else if (distance >= 20000 && distance <= 30000)
                lqi = 40;
            if (lqi)
                heard.append(QJsonObject{{"node_id", j + 1}, {"lqi", lqi}});
        }
        const QString mac = QStringLiteral("m%1").arg(i + 1);
        anchors.append(QJsonObject{{"uid", QStringLiteral("u%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                                   {"mac", mac},
                                   {"node_id", i + 1},
                                   {"area_uid", "area"},
                                   {"neighbors", heard}});
        parameters.append(QJsonObject{{"mac_address", mac},
                                      {"nwk_cfg", QJsonObject{{"value", QJsonObject{{"router", i % 5 == 0}}}}}});
    }
    return {QJsonDocument(QJsonObject{{"anchors", anchors}}),
            QJsonDocument(QJsonObject{{"node_parameters", parameters}})};
}

int runOnce(const Input &input, const QString &logFile)
{
    sync::Logger logger(logFile);
    QAtomicInteger<bool> terminate(false);
    sync::Algorithm algorithm(input.neighbors, input.parameters, logger, terminate);
    algorithm.calc();
    return algorithm.getResult().object().value("slots").toArray().size();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    bool goalMet = true;
    double previousMs = 0;
    for (const int count : {100, 400, 1000}) {
        const Input input = makeInput(count);
        const int rounds = count >= 1000 ? 2 : 3;
        const qint64 floorNs = bestOfRoundsNs(rounds, [&] {
            sync::Algorithm::Table table;
            for (int i = 1; i <= count; ++i)
                table.insert(quint32(i), sync::Anchor(QByteArray::number(i), false));
            for (sync::Anchor &row : table) {
                for (int i = 1; i <= count; ++i)
                    row.neighbors.insert(quint32(i), sync::Element(0));
            }
        });
        int entries = 0;
        const qint64 calcNs = bestOfRoundsNs(rounds, [&] { entries = runOnce(input, QString()); });
        const double ratio = double(calcNs) / double(std::max<qint64>(floorNs, 1));
        const double calcMs = calcNs / 1e6;
        out << "anchors: " << count << "  entries with a slot: " << entries << '\n';
        out << "  calculation: " << calcMs << " ms, floor (completed table): " << floorNs / 1e6 << " ms, ratio " << ratio
            << "  goal (within " << kGoalRatio << "x): " << (ratio <= kGoalRatio ? "met" : "MISSED") << '\n';
        if (previousMs > 0)
            out << "  growth from the previous size: " << calcMs / previousMs << "x\n";
        previousMs = calcMs;
        goalMet = goalMet && ratio <= kGoalRatio;
        out.flush();
    }
    const QString logFile = TestEnvironment::makeTempDir("bench") + "/autosync.log";
    runOnce(makeInput(400), logFile);
    out << "log with logs on at 400 anchors: " << QFileInfo(logFile).size() / 1024 << " KiB\n";
    return goalMet ? 0 : 1;
}
