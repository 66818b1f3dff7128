// Cost of showing a server answer in the API console.
//
// For answers of 50 KB, 500 KB and 5 MB (a list of zones as the server sends it, compact
// JSON), and for answers full of secrets (5 MB of zones with a token each; 100,000 objects
// each with a "user_token"; one line of 100,000 "X-Api-Key" header fields), the run prints
// the time from pressing Send to the shown answer in the console (the request over loopback
// to the simulated server, parsing, indenting, masking the secrets and the text box) beside
// the floor: the same text as shown set into a plain QTextEdit without find highlighting,
// measured in the same run, each the best of several rounds. The goal is at most 1.5 x the
// floor for every answer, and a cost per byte that stays flat as the answers grow.
//
// Then the masking alone, for 25,000 and 100,000 token lines, header fields and secrets in
// the other forms it reads (assignments, cookies, percent-encoded values, options, XML,
// Python dictionaries, debug prints, PEM keys) and in the forms people type into the consoles
// (options of a command, .netrc lines, tokens in paths, encoded JSON): its cost per character
// at the larger size over that at the smaller (1.0 for a cost linear in the text), and the
// time of the larger.

#include "common/boundedtextfeed.h"
#include "console/apiwidget.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/apibase.h"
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
#include <functional>
#include <limits>

namespace {

constexpr int kRounds = 5;
const int kSizesKb[] = {50, 500, 5000};
constexpr int kManySecrets = 100000;

// A zones answer of about the given size in compact JSON, with a token in each zone or not.
QByteArray zonesAnswer(int bytes, bool tokens = false)
{
    QJsonArray zones;
    int size = 0;
    for (int i = 0; size < bytes; ++i) {
        QJsonArray points;
        for (int p = 0; p < 4; ++p)
            points.append(QJsonObject{{"x", i * 10 + p}, {"y", -i * 7 - p}});
        QJsonObject zone{{"uid", QStringLiteral("zone-%1").arg(i, 8, 10, QLatin1Char('0'))},
                               {"name", QStringLiteral("Zone %1").arg(i)},
                               {"zone_type_name", "information"},
                               {"sublocation_uid", "area-0001"},
                               {"points", points}};
        if (tokens)
            zone.insert("access_token", QStringLiteral("zone-token-%1").arg(i));
        size += QJsonDocument(zone).toJson(QJsonDocument::Compact).size() + 1;
        zones.append(zone);
    }
    return QJsonDocument(QJsonObject{{"zones", zones}}).toJson(QJsonDocument::Compact);
}

// Objects each with a user's token: one line with a token each once indented.
QByteArray userTokensAnswer(int count)
{
    QJsonArray users;
    for (int i = 0; i < count; ++i)
        users.append(QJsonObject{{"user_token", QStringLiteral("ut-%1").arg(i, 8, 10, QLatin1Char('0'))}});
    return QJsonDocument(QJsonObject{{"users", users}}).toJson(QJsonDocument::Compact);
}

// A text of that many "X-Api-Key: v" header fields on one line.
QString headerFields(int count)
{
    QString line = QStringLiteral("Request headers: ");
    for (int i = 0; i < count; ++i)
        line += QStringLiteral("X-Api-Key: v%1, ").arg(i % 10);
    return line;
}

QString userTokenLines(int count)
{
    QString lines;
    for (int i = 0; i < count; ++i)
        lines += QStringLiteral("        \"user_token\": \"ut-%1\"\n").arg(i, 8, 10, QLatin1Char('0'));
    return lines;
}

// That many secrets written in turn in the forms the masking reads besides JSON and headers.
QString mixedForms(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        switch (i % 8) {
        case 0:
            text += QStringLiteral("user=admin,password=hunter%1 ").arg(i);
            break;
        case 1:
            text += QStringLiteral("Cookie: JSESSIONID=abc%1; theme=dark\n").arg(i);
            break;
        case 2:
            text += QStringLiteral("next=%2Fcb%3Ftoken%3DAT%1&page=2 ").arg(i);
            break;
        case 3:
            text += QStringLiteral("--password pw%1 --host h ").arg(i);
            break;
        case 4:
            text += QStringLiteral("<password>p%1</password> ").arg(i);
            break;
        case 5:
            text += QStringLiteral("{'password': 'p%1'} ").arg(i);
            break;
        case 6:
            text += QStringLiteral("QHash((X-User-Token, Zq%1)(X-User-Email, a@b)) ").arg(i);
            break;
        default:
            text += QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIE%1\n-----END PRIVATE KEY-----\n").arg(i);
            break;
        }
    }
    return text;
}

// That many secrets as people type them into the consoles: options of a command, a .netrc
// line, a token as a path segment, encoded JSON, an authorization assigned; ordinary
// neighbours between them.
QString typedForms(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        switch (i % 6) {
        case 0:
            text += QStringLiteral("connect -u admin -p HUNTER%1X\n").arg(i);
            break;
        case 1:
            text += QStringLiteral("machine h%1 login anna password hunter%1\n").arg(i);
            break;
        case 2:
            text += QStringLiteral("GET /api/v1/reset/PATHTOK%1SNIF/ api/nodes/N%1/\n").arg(i);
            break;
        case 3:
            text += QStringLiteral("data eyJwYXNzd29yZCI6Imh1bnRlcjIifQ== %1\n").arg(i);
            break;
        case 4:
            text += QStringLiteral("Authorization=Basic YWRt%1== gcc -pthread -pipe\n").arg(i);
            break;
        default:
            text += QStringLiteral("{\"session\":{\"id\":%1,\"started\":\"10:00\"}} PWD=/home/anna\n").arg(i);
            break;
        }
    }
    return text;
}

// Nanoseconds per character of masking the text, best of the rounds.
double maskNsPerChar(const QString &text)
{
    volatile int sink = 0;
    const qint64 ns = bestOfRoundsNs(kRounds, [&] { sink = sink + ApiBase::maskSecrets(text).size(); });
    return double(ns) / text.size();
}

struct Answer
{
    QString label;
    QByteArray body;
    bool sized; // one of the plain answers whose cost per byte is compared
};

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
    QList<Answer> answers;
    for (const int kb : kSizesKb)
        answers.append({QStringLiteral("%1 KB of zones").arg(kb), zonesAnswer(kb * 1024), true});
    answers.append({QStringLiteral("5000 KB of zones, a token in each"), zonesAnswer(5000 * 1024, true), false});
    answers.append({QStringLiteral("%1 objects with a user token").arg(kManySecrets), userTokensAnswer(kManySecrets), false});
    answers.append({QStringLiteral("one line of %1 header fields").arg(kManySecrets),
                    QJsonDocument(QJsonObject{{"headers", headerFields(kManySecrets)}}).toJson(QJsonDocument::Compact),
                    false});

    double worst = 0;
    double firstPerByte = 0;
    double lastPerByte = 0;
    for (const Answer &round : answers) {
        const QByteArray &answer = round.body;
        const QString indented = QString::fromUtf8(QJsonDocument::fromJson(answer).toJson(QJsonDocument::Indented));
        const QString shownText = ApiBase::maskSecrets(indented);
        SimFault fault = SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/zones/"), 200);
        fault.body = answer;
        sim.server().clearFaults();
        sim.server().addFault(fault);

        // Floor and console rounds alternate, so that a busy moment of the machine does not
        // fall on one side only.
        qint64 floorNs = std::numeric_limits<qint64>::max();
        qint64 consoleNs = std::numeric_limits<qint64>::max();
        for (int r = 0; r < kRounds; ++r) {
            floorNs = std::min(floorNs, bestOfRoundsNs(1, [&] {
                plain.clear();
                QCoreApplication::processEvents();
                plain.setPlainText(shownText);
                QCoreApplication::processEvents();
            }));
            consoleNs = std::min(consoleNs, bestOfRoundsNs(1, [&] {
                request->setEditText(QStringLiteral("api/zones/"));
                send->click();
                QCoreApplication::processEvents();
            }));
        }
        // The pane shows the address, then the masked answer cut to what it lays out at once.
        const QString pane = result->toPlainText();
        const QString address = pane.section(QLatin1Char('\n'), 0, 0);
        if (pane != BoundedTextFeed::cutForPane(address + QLatin1Char('\n') + shownText))
            out << "  the console did not show the answer\n";
        sim.server().clearRequestLog();

        const double ratio = double(consoleNs) / double(floorNs);
        const double perByte = double(consoleNs) / answer.size();
        if (round.sized) {
            if (firstPerByte == 0)
                firstPerByte = perByte;
            lastPerByte = perByte;
        }
        worst = std::max(worst, ratio);
        out << QStringLiteral("%1 (%2 KB): console %3 ms, floor %4 ms, ratio %5, %6 ns per byte\n")
                   .arg(round.label)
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

    out << "masking alone, ns per character at 25,000 and at 100,000 (larger / smaller; 1.0 is linear)\n";
    const QList<QPair<QString, std::function<QString(int)>>> texts{{QStringLiteral("token lines"), userTokenLines},
                                                                   {QStringLiteral("header fields"), headerFields},
                                                                   {QStringLiteral("other forms"), mixedForms},
                                                                   {QStringLiteral("typed forms"), typedForms}};
    for (const auto &text : texts) {
        const double small = maskNsPerChar(text.second(kManySecrets / 4));
        const QString largeText = text.second(kManySecrets);
        const double large = maskNsPerChar(largeText);
        out << QStringLiteral("%1: %2 and %3 ns per character, %4; %5 ms for %6 secrets\n")
                   .arg(text.first)
                   .arg(small, 0, 'f', 2)
                   .arg(large, 0, 'f', 2)
                   .arg(large / small, 0, 'f', 2)
                   .arg(large * largeText.size() / 1e6, 0, 'f', 1)
                   .arg(kManySecrets);
        out.flush();
    }
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return 0;
}
