#include "simserver/simnodes.h"
#include "simserver/simstate.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QtTest>

#include <cmath>

namespace {

// Two anchors A and B, 5 m apart as stored, each with its node and the other as neighbour.
SimState::Project twoAnchors()
{
    SimState::Project project;
    const QList<QPair<QString, double>> anchors{{"A", 0}, {"B", 5000}};
    for (const auto &[name, x] : anchors) {
        project.collections["win_anchors"].append(
            QJsonObject{{"uid", name}, {"position", QJsonObject{{"x", x}, {"y", 0}, {"z", 3000}}}});
        SimState::Association association;
        association.uid = "assoc-" + name;
        association.macAddress = "00AA0000000000" + name;
        association.ownerUid = name;
        project.anchorAssociations.append(association);
    }
    project.neighbors["A"] = QJsonArray{QJsonObject{{"mac", "00AA0000000000B"}, {"node_id", 11}}};
    project.neighbors["B"] = QJsonArray{QJsonObject{{"mac", "00AA0000000000A"}, {"node_id", 10}}};
    return project;
}

int rangeFrom(const SimState::Project &project, const QString &mac)
{
    return SimNodes::rangeList(project, mac).first().toObject().value("range").toInt();
}

} // namespace

class TestSimRanges : public QObject
{
    Q_OBJECT

private slots:
    void truePositionsNoiseAndOutliers()
    {
        SimState::Project project = twoAnchors();
        QCOMPARE(rangeFrom(project, "00AA0000000000A"), 5000);

        // The true place counts, not the stored one.
        project.rangeTruePositions.insert("00AA0000000000B", {3000, 4000, 3000});
        QCOMPARE(rangeFrom(project, "00AA0000000000A"), 5000);
        project.rangeTruePositions.insert("00AA0000000000B", {6000, 8000, 3000});
        QCOMPARE(rangeFrom(project, "00AA0000000000A"), 10000);

        // Noise: the same in both directions and every time, different for another seed.
        project.rangeSigmaMm = 50;
        const int noisy = rangeFrom(project, "00AA0000000000A");
        QCOMPARE(rangeFrom(project, "00AA0000000000B"), noisy);
        QCOMPARE(rangeFrom(project, "00AA0000000000A"), noisy);
        QVERIFY(std::abs(noisy - 10000) <= 300);
        QList<int> seeds;
        for (quint32 seed = 1; seed <= 8; ++seed) {
            project.rangeSeed = seed;
            seeds.append(rangeFrom(project, "00AA0000000000A"));
        }
        QVERIFY(std::count(seeds.begin(), seeds.end(), seeds.first()) < seeds.size());

        // Every pair an outlier: off by the size, either way.
        project.rangeSigmaMm = 0;
        project.rangeOutlierMm = 2000;
        project.rangeOutlierShare = 1;
        const int off = rangeFrom(project, "00AA0000000000A");
        QVERIFY(off == 12000 || off == 8000);
    }
};

MORVANDE_TEST_MAIN(TestSimRanges)
#include "tst_simranges.moc"
