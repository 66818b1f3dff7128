// Cost of the Node Parameters dock while the nodes report their parameters.
//
// For 100, 1,000 and 5,000 radio nodes, one round of reports (one "param_p" notification per
// node carrying 20 parameters, every round new values) goes through the nodes model of the
// current project, followed by one event-loop turn. The run prints the time of a round with
// the dock shown (20 parameter columns, the filter on, every other node checked) beside the
// floor: the same round with no dock, measured in the same run, each the best of several
// rounds. A dock that looked each value's row up by walking the rows would grow with the
// square of the nodes; the goal is at most 2 x the floor at every size.
//
// The dock marks every value as it comes and repaints the table at most every
// ParamsViewWidget::RepaintIntervalMs, so a round holds the marking; the time of one repaint of
// the table is printed beside it.

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "params/nodeparamsmodel.h"
#include "params/paramsconfigmanager.h"
#include "params/paramsviewwidget.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTextStream>

namespace {

constexpr int kRounds = 15;
constexpr int kParameters = 20;
const int kSizes[] = {100, 1000, 5000};

QString macFor(int index)
{
    return QStringLiteral("0011223%1").arg(index, 5, 16, QLatin1Char('0')).toUpper();
}

// The first parameters of the built-in schema: the dock's columns and the reported keys.
QStringList parameterKeys()
{
    QStringList keys;
    const QVariantList body = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
    for (const QVariant &entry : body) {
        const QString key = entry.toMap().value(QStringLiteral("jname")).toString();
        if (!key.isEmpty() && keys.size() < kParameters)
            keys.append(key);
    }
    return keys;
}

// The stream's "param_p" notifications of one round, as the nodes model receives them.
QList<QJsonObject> roundOfReports(int nodes, const QStringList &keys, int value)
{
    QList<QJsonObject> messages;
    messages.reserve(nodes);
    for (int i = 0; i < nodes; ++i) {
        QJsonObject plist;
        for (int k = 0; k < keys.size(); ++k)
            plist.insert(keys.at(k), value + k);
        const QJsonObject data{{"mac", macFor(i)}, {"plist", plist}};
        messages.append(QJsonObject{{"jsonrpc", "2.0"},
                                    {"method", "notify"},
                                    {"params", QJsonObject{{"subscription", "param_p"}, {"data", data}}}});
    }
    return messages;
}

// The best time of a round; each round carries values other than the one before, so every
// report changes the stored values.
qint64 bestRoundNs(NodesModel *model, int nodes, const QStringList &keys)
{
    const QList<QJsonObject> rounds[2] = {roundOfReports(nodes, keys, 100), roundOfReports(nodes, keys, 200)};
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
    const QStringList keys = parameterKeys();

    QTextStream out(stdout);
    out << "one round of " << keys.size() << " parameters per node, best of " << kRounds << " rounds\n";
    double worst = 0;
    for (const int nodes : kSizes) {
        Document document;
        document.setLoadFromServer();
        NodesModel *model = document.getNodesModel();
        for (int i = 0; i < nodes; ++i) {
            auto *node = new DataNode();
            node->insert(QStringLiteral("uid"), QStringLiteral("node-%1").arg(i));
            node->insert(QStringLiteral("mac_address"), macFor(i));
            model->insertNode(node, false);
        }

        DocumentsManager::Instance()->setCurrentDocument(&document);
        const qint64 floorNs = bestRoundNs(model, nodes, keys);
        DocumentsManager::Instance()->setCurrentDocument(nullptr);

        auto *dock = new ParamsViewWidget();
        dock->resize(1200, 700);
        if (!qEnvironmentVariableIsSet("PD_HIDE"))
            dock->show();
        for (const QString &key : keys)
            dock->onColumnVisible(nullptr, key, true);
        DocumentsManager::Instance()->setCurrentDocument(&document);
        NodeParamsModel *table = dock->nodeModel();
        for (int row = 0; row < table->rowCount(); row += 2)
            table->setChecked(table->nodeAt(row), true);
        auto *filter = dock->findChild<QAction *>(QStringLiteral("action_filter"));
        filter->setChecked(false);
        filter->setChecked(true);
        QCoreApplication::processEvents();

        const qint64 dockNs = bestRoundNs(model, nodes, keys);
        const QModelIndex cell = table->index(0, table->findCol(keys.last()));
        const QString shown = QStringLiteral("%1, state %2").arg(cell.data().toString()).arg(table->getState(cell));
        QWidget *viewport = dock->findChild<QTableView *>(QStringLiteral("table_node"))->viewport();
        const qint64 repaintNs = bestOfRoundsNs(kRounds, [viewport] { viewport->repaint(); });
        delete dock;
        DocumentsManager::Instance()->setCurrentDocument(nullptr);

        const double ratio = double(dockNs) / double(floorNs);
        worst = qMax(worst, ratio);
        out << nodes << " nodes: " << double(dockNs) / 1e6 << " ms with the dock, floor " << double(floorNs) / 1e6
            << " ms, ratio " << ratio << " (shown: " << shown << "); a repaint of the table "
            << double(repaintNs) / 1e6 << " ms\n";
        out.flush();
    }
    out << "highest ratio: " << worst << " (goal: at most 2)\n";
    return 0;
}
