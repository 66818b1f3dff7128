// Cost of showing a server answer in the API console.
//
// For answers of 50 KB, 500 KB and 5 MB (a list of zones as the server sends it, compact
// JSON), the run prints the time from pressing Send to the shown answer in the console (the
// request over loopback to the simulated server, parsing, indenting and the text box) beside
// the floor: the same indented text set into a plain QTextEdit without find highlighting,
// measured in the same run, each the best of several rounds. The goal is at most 1.5 x the
// floor at every size, and a cost per byte that stays flat as the answers grow.

#include "console/apiwidget.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "support/benchtiming.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QTextEdit>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

constexpr int kRounds = 5;
const int kSizesKb[] = {50, 500, 5000};

// A zones answer of about the given size in compact JSON.
QByteArray zonesAnswer(int bytes)
{
    QJsonArray zones;
    int size = 0;
    for (int i = 0; size < bytes; ++i) {
        QJsonArray points;
        for (int p = 0; p < 4; ++p)
            points.append(QJsonObject{{"x", i * 10 + p}, {"y", -i * 7 - p}});
        const QJsonObject zone{{"uid", QStringLiteral("zone-%1").arg(i, 8, 10, QLatin1Char('0'))},
                               {"name", QStringLiteral("Zone %1").arg(i)},
                               {"zone_type_name", "information"},
                               {"sublocation_uid", "area-0001"},
                               {"points", points}};
        size += QJsonDocument(zone).toJson(QJsonDocument::Compact).size() + 1;
        zones.append(zone);
    }
    return QJsonDocument(QJsonObject{{"zones", zones}}).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();

    SimFixture sim;
    if (!sim.start())
        return 1;
    Document document;
    sim.bindDocument(&document);

    ApiWidget console;
    console.resize(949, 721);
    console.show();
    DocumentsManager::Instance()->setCurrentDocument(&document);
    auto *request = console.findChild<QComboBox *>(QStringLiteral("field_request"));
    auto *send = console.findChild<QPushButton *>(QStringLiteral("button_send"));
    auto *result = console.findChild<QTextEdit *>(QStringLiteral("field_result"));

    QTextEdit plain;
    plain.resize(result->size());
    plain.show();

    QTextStream out(stdout);
    out << "answer shown in the console vs. the indented text set into a plain QTextEdit, best of "
        << kRounds << " rounds\n";
    double worst = 0;
    double firstPerByte = 0;
    double lastPerByte = 0;
    for (const int kb : kSizesKb) {
        const QByteArray answer = zonesAnswer(kb * 1024);
        const QString indented = QString::fromUtf8(QJsonDocument::fromJson(answer).toJson(QJsonDocument::Indented));
        SimFault fault = SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/zones/"), 200);
        fault.body = answer;
        sim.server().clearFaults();
        sim.server().addFault(fault);

        // Floor and console rounds alternate, so that a busy moment of the machine does not
        // fall on one side only.
        qint64 floorNs = std::numeric_limits<qint64>::max();
        qint64 consoleNs = std::numeric_limits<qint64>::max();
        for (int round = 0; round < kRounds; ++round) {
            floorNs = std::min(floorNs, bestOfRoundsNs(1, [&] {
                plain.clear();
                QCoreApplication::processEvents();
                plain.setPlainText(indented);
                QCoreApplication::processEvents();
            }));
            consoleNs = std::min(consoleNs, bestOfRoundsNs(1, [&] {
                request->setEditText(QStringLiteral("api/zones/"));
                send->click();
                QCoreApplication::processEvents();
            }));
        }
        if (!result->toPlainText().trimmed().endsWith(indented.trimmed()))
            out << "  the console did not show the answer\n";
        sim.server().clearRequestLog();

        const double ratio = double(consoleNs) / double(floorNs);
        const double perByte = double(consoleNs) / answer.size();
        if (firstPerByte == 0)
            firstPerByte = perByte;
        lastPerByte = perByte;
        worst = std::max(worst, ratio);
        out << QStringLiteral("%1 KB: console %2 ms, floor %3 ms, ratio %4, %5 ns per byte\n")
                   .arg(answer.size() / 1024)
                   .arg(consoleNs / 1e6, 0, 'f', 1)
                   .arg(floorNs / 1e6, 0, 'f', 1)
                   .arg(ratio, 0, 'f', 2)
                   .arg(perByte, 0, 'f', 1);
        out.flush();
    }
    out << QStringLiteral("worst ratio %1 (goal at most 1.50); cost per byte, largest / smallest answer: %2\n")
               .arg(worst, 0, 'f', 2)
               .arg(lastPerByte / firstPerByte, 0, 'f', 2);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return 0;
}
