// Node reports with the Location Service window open.
//
// A server project of 1,000 and then 5,000 anchors, each with its radio node; the first
// anchor is the master of the service and every other node follows it. Every node reports
// "sf", "sync_slot" and "nwk_cfg", one "param_p" frame each, through the stream client's
// handler; the frames of one node make one turn of the event loop, as a node answering on
// the stream would. The run is timed with the window open and shown, and without it (the
// floor), in the same process. The goal is a ratio of at most 3 at 5,000 anchors: the
// window re-evaluates the anchor reported on, never every anchor per report.

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"
#include "network/websocket.h"
#include "simserver/simserver.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"
#include "sync/lsbdialog.h"

#include <QAbstractItemView>
#include <QAbstractItemView>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {

constexpr int kRounds = 3;
constexpr int kMasterIndex = 0;

QString macFor(int index)
{
    return QStringLiteral("0011220000%1").arg(index, 6, 16, QLatin1Char('0')).toUpper();
}

int nodeIdFor(int index)
{
    return 0x1000 + index;
}

QString addressFor(int index)
{
    return QStringLiteral("%1").arg(nodeIdFor(index), 4, 16, QLatin1Char('0')).toUpper();
}

QString frame(const QString &mac, const QString &key, const QJsonValue &value)
{
    const QJsonObject data{{"mac", mac}, {"plist", QJsonObject{{key, value}}}};
    const QJsonObject message{{"jsonrpc", "2.0"},
                              {"method", "notify"},
                              {"params", QJsonObject{{"subscription", "param_p"}, {"data", data}}}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// The frames of one round, one group per node. Values change from round to round (a node
// that repeats itself is not announced); the master always reports itself running as
// configured, so the service stays on.
QVector<QStringList> makeFrames(int anchors, int round)
{
    QVector<QStringList> groups;
    groups.reserve(anchors);
    const bool odd = round % 2 == 1;
    for (int i = 0; i < anchors; ++i) {
        const QString mac = macFor(i);
        QStringList group;
        if (i == kMasterIndex) {
            group << frame(mac, "sf", QJsonObject{{"addr", addressFor(i)}, {"sfd", 500}})
                  << frame(mac, "sync_slot", QJsonObject{{"addr", addressFor(i)}, {"slot", 0}})
                  << frame(mac, "nwk_cfg", QJsonObject{{"router", odd}});
        } else {
            group << frame(mac, "sf", QJsonObject{{"addr", addressFor(kMasterIndex)}, {"sfd", odd ? 500 : 1000}})
                  << frame(mac, "sync_slot", QJsonObject{{"addr", "FFFF"}, {"slot", odd ? 255 : 254}})
                  << frame(mac, "nwk_cfg", QJsonObject{{"router", odd}});
        }
        groups << group;
    }
    return groups;
}

std::unique_ptr<Document> makeProject(const SimServer &server, const SimAccount &account, int anchors)
{
    auto document = std::make_unique<Document>();
    document->setProjectProperty(QStringLiteral("url"), server.baseUrl());
    document->setProjectProperty(QStringLiteral("project_token"), account.projectUid);
    document->setProjectProperty(QStringLiteral("access_login"), account.email);
    document->setProjectProperty(QStringLiteral("access_token"), account.token);
    document->setLoadFromServer();
    NodesModel *model = document->getNodesModel();
    for (int i = 0; i < anchors; ++i) {
        auto *node = new DataNode();
        node->insert(QStringLiteral("uid"), QStringLiteral("node-%1").arg(i));
        node->insert(QStringLiteral("mac_address"), macFor(i));
        node->insert(QStringLiteral("node_id"), nodeIdFor(i));
        node->insert(QStringLiteral("node_type"), QStringLiteral("WIN"));
        model->insertNode(node, false);
        auto *anchor = new Anchor();
        anchor->insert(QStringLiteral("uid"), QStringLiteral("anchor-%1").arg(i));
        anchor->insert(QStringLiteral("name"), QStringLiteral("A%1").arg(i));
        anchor->insert(QStringLiteral("type"), QStringLiteral("ANCHOR"));
        if (i == kMasterIndex)
            anchor->setSyncConfig({{"role", 2}, {"slot", 0}, {"sfd", 500}});
        model->insertAnchor(anchor, false);
        model->createAssociation(anchor, macFor(i));
    }
    TDOASettings &settings = document->getTDOAModel()->getSettings();
    settings.insert(QStringLiteral("lsb_version"), 2);
    settings.anchorsToDevices(model->getAnchors());
    return document;
}

struct Run
{
    qint64 floorNs = 0;
    qint64 windowNs = 0;
    QString stateShown;
    int rowsShown = 0;
};

// Feeds every round's frames node by node, one event-loop turn per node.
qint64 feed(WebSocket *socket, const QVector<QVector<QStringList>> &rounds, int &round)
{
    return bestOfRoundsNs(kRounds, [&] {
        for (const QStringList &group : rounds.at(round % rounds.size())) {
            for (const QString &text : group)
                socket->onTextMessageReceived(text);
            QCoreApplication::processEvents();
        }
        ++round;
    });
}

bool measure(SimServer &server, const SimAccount &account, int anchors, Run &run, QTextStream &err)
{
    std::unique_ptr<Document> document = makeProject(server, account, anchors);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    WebSocket *socket = document->openWebSocket();
    if (!socket || !QTest::qWaitFor([socket]() { return socket->getStatus() == 2; }, 10000)) {
        err << "the stream did not connect\n";
        return false;
    }
    const QVector<QVector<QStringList>> rounds{makeFrames(anchors, 0), makeFrames(anchors, 1)};
    int round = 0;
    // A first pass stores every parameter, so that every timed round changes each one.
    feed(socket, rounds, round);

    run.floorNs = feed(socket, rounds, round);

    auto *window = new LsbDialog(nullptr, document.get());
    window->show();
    QCoreApplication::processEvents();
    run.windowNs = feed(socket, rounds, round);
    run.stateShown = window->findChild<QLabel *>(QStringLiteral("label_state_text"))->text();
    run.rowsShown = window->findChild<QAbstractItemView *>(QStringLiteral("table_view"))->model()->rowCount();
    delete window;

    document->closeWebSocket();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    registerDocumentMetaTypes();
    QTextStream out(stdout);

    SimServer server;
    if (!server.listen()) {
        out << "cannot start the simulated server: " << server.errorString() << "\n";
        return 1;
    }
    const SimAccount account = server.seedTestAccount();

    for (const int anchors : {1000, 5000}) {
        Run run;
        if (!measure(server, account, anchors, run, out))
            return 1;
        const double reports = anchors * 3.0;
        const double ratio = double(run.windowNs) / double(run.floorNs);
        out << anchors << " anchors, " << int(reports) << " reports in " << anchors << " turns: window open "
            << QString::number(run.windowNs / reports / 1000, 'f', 2) << " us/report, without window (floor) "
            << QString::number(run.floorNs / reports / 1000, 'f', 2) << " us/report, ratio "
            << QString::number(ratio, 'f', 2) << (anchors == 5000 ? " (goal <= 3.00)" : "") << "\n";
        out << "  (state line \"" << run.stateShown << "\", " << run.rowsShown << " rows)\n";
    }
    return 0;
}
