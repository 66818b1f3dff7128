// Cost of an open node parameters dialog while its nodes answer.
//
// For 100, 500 and 2,000 radio nodes, one round of "sf" answers (one "param_p" report per
// node, each node with its own superframe address, every round a new duration) goes through
// the nodes model of the current project, followed by one event-loop turn. The run prints the
// time of a round with a dialog open over all the nodes beside the floor: the same round with
// no dialog, measured in the same run, each the best of several rounds. A dialog that merged
// every node again on every answer would grow quadratically; the goal is at most 3 x the
// floor at 2,000 nodes.

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "params/nodeparamsdialog.h"
#include "params/paramsconfigmanager.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QTextStream>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr int kRounds = 7;
const int kSizes[] = {100, 500, 2000};

QString macFor(int index)
{
    return QStringLiteral("0011223%1").arg(index, 5, 16, QLatin1Char('0')).toUpper();
}

QJsonObject superframe(int index, int durationMs)
{
    return QJsonObject{{"addr", QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper()},
                       {"sfd", durationMs},
                       {"bcs", 4},
                       {"tdoas", 8},
                       {"bsd", 2},
                       {"tsd", 3}};
}

// The stream's "param_p" notifications of one round, as the nodes model receives them.
QList<QJsonObject> roundOfAnswers(int nodes, int durationMs)
{
    QList<QJsonObject> messages;
    messages.reserve(nodes);
    for (int i = 0; i < nodes; ++i) {
        const QJsonObject data{{"mac", macFor(i)}, {"plist", QJsonObject{{"sf", superframe(i, durationMs)}}}};
        messages.append(QJsonObject{{"jsonrpc", "2.0"},
                                    {"method", "notify"},
                                    {"params", QJsonObject{{"subscription", "param_p"}, {"data", data}}}});
    }
    return messages;
}

// The best time of a round; every round carries new durations, so every answer changes a
// stored value.
qint64 bestRoundNs(NodesModel *model, int nodes)
{
    const QList<QJsonObject> rounds[2] = {roundOfAnswers(nodes, 600), roundOfAnswers(nodes, 500)};
    int next = 0;
    return bestOfRoundsNs(kRounds, [&] {
        for (const QJsonObject &message : rounds[next])
            model->onReceiveParam(message);
        QCoreApplication::processEvents();
        next = 1 - next;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    const QList<QVariant> schema = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();

    QTextStream out(stdout);
    out << "one round of \"sf\" answers, best of " << kRounds << " rounds\n";
    double lastRatio = 0;
    for (const int nodes : kSizes) {
        Document document;
        document.setLoadFromServer();
        DocumentsManager::Instance()->setCurrentDocument(&document);
        NodesModel *model = document.getNodesModel();
        QList<DataNode *> dataNodes;
        for (int i = 0; i < nodes; ++i) {
            auto *node = new DataNode();
            node->insert(QStringLiteral("uid"), QStringLiteral("node-%1").arg(i));
            node->insert(QStringLiteral("mac_address"), macFor(i));
            node->getParameters()->insert(QStringLiteral("sf"), QVariant::fromValue(QJsonValue(superframe(i, 500))));
            model->insertNode(node, false);
            dataNodes.append(node);
        }

        const qint64 floorNs = bestRoundNs(model, nodes);

        QPointer<NodeParamsDialog> dialog =
            new NodeParamsDialog(nullptr, dataNodes, schema, {QStringLiteral("sf")}, QStringLiteral("sf"));
        dialog->show();
        QCoreApplication::processEvents();
        const qint64 dialogNs = bestRoundNs(model, nodes);
        const QString shown = dialog->findChild<QTreeWidget *>("tree")->currentItem()->text(2);
        delete dialog;
        DocumentsManager::Instance()->setCurrentDocument(nullptr);

        lastRatio = double(dialogNs) / double(floorNs);
        out << nodes << " nodes: " << double(dialogNs) / 1e6 << " ms with the dialog, floor "
            << double(floorNs) / 1e6 << " ms, ratio " << lastRatio << " (shown: " << shown << ")\n";
    }
    out << "ratio at 2,000 nodes: " << lastRatio << " (goal: at most 3)\n";
    return 0;
}
