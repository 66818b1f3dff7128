// Cost of the firmware update window's node table.
//
// Builds every cell's display and tool-tip text of 100, 1,000 and 3,000 nodes with a
// three-component package loaded, as the window's one-second refresh makes the view ask for
// them. Beside it, a floor measured in the same run: reading the same parameters and
// properties from the nodes, cell by cell as the cells read them (the table keeps no copy of
// node values), without formatting anything. The ratio at each size is the figure to
// watch: it should stay below 5 and flat across the sizes (linear growth).

#include "common/clock.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "ota/otanodesmodel.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QVector>

#include <algorithm>

namespace {

constexpr int kRounds = 5;

QVariantMap packageRecord()
{
    QVariantList components;
    for (int sn = 0; sn < 3; ++sn)
        components.append(QVariantMap{{"SN", sn}, {"FileType", sn == 0 ? 1 : 2},
                                      {"CRC", QString("1A2B3C4%1").arg(sn)}, {"GIT", QString("00ABCDE%1").arg(sn)},
                                      {"ChipID", sn}, {"ArchId", 403}});
    return {{"FileType", 0}, {"FileName", "fleet.fw"}, {"Components", components}};
}

// Nodes as a live fleet reports them: every third loading a component, some passive, some idle.
QString fleet(int count)
{
    QJsonArray nodes;
    for (int i = 0; i < count; ++i) {
        const QString mac = QString("00AA%1").arg(i, 12, 16, QLatin1Char('0')).toUpper();
        QJsonObject params{{"fw_str", "2.8.6"},
                           {"host_fw", QJsonArray{QJsonObject{{"fw_str", "1.4.2"}, {"crc", "1A2B3C41"}, {"git", "00ABCDE1"}}}},
                           {"hw_info", QJsonObject{{"ver", 4}, {"rev", 3}, {"cbid", "0102"}, {"fw", "00ABCDE0"}}},
                           {"nwk_cfg", QJsonObject{{"router", i % 2 == 0}}}};
        if (i % 3 != 2) {
            params.insert("ota_fw", QJsonObject{{"crc", QString("1A2B3C4%1").arg(i % 4)},
                                                {"git", QString("00ABCDE%1").arg(i % 4)},
                                                {"addr", i % 3 == 0 ? "0000" : "FFFF"}});
            params.insert("ota_s", QJsonObject{{"crc", QString("1A2B3C4%1").arg(i % 4)},
                                               {"git", QString("00ABCDE%1").arg(i % 4)},
                                               {"p_r", i % 97},
                                               {"p_t", 96}});
        }
        nodes.append(QJsonObject{{"mac", mac}, {"params", params}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"nodes", nodes}}).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    // The hardware tool tip names the board from the device table of the working folder.
    const QString folder = TestEnvironment::makeTempDir("devicetypes");
    QFile::copy(TestEnvironment::fixturePath("devicetypes/cbids.json"), folder + "/cbids.json");
    QDir::setCurrent(folder);

    // What each column's cell reads from the node: its properties, then its parameters.
    const QVector<QPair<QStringList, QStringList>> cellReads{
        {{"name"}, {}},
        {{"node_type", "mac_address", "parent_mac_address"}, {}},
        {{"mac_address"}, {}},
        {{"parent_mac_address"}, {}},
        {{}, {"nwk_cfg"}},
        {{}, {"fw_str", "host_fw"}},
        {{}, {"hw_info", "host_fw"}},
        {{}, {"hw_info"}},
        {{"last_heard"}, {}},
        {{}, {"ota_fw", "ota_s"}},
        {{}, {"ota_fw"}},
        {{"ota_last_heard"}, {"ota_fw"}},
    };

    for (const int count : {100, 1000, 3000}) {
        auto document = DocumentBuilder::build(fleet(count));
        const QList<DataNode *> nodes = document->getNodesModel()->getAllNodes();
        for (int i = 0; i < nodes.size(); ++i) {
            nodes.at(i)->setType(i % 5 == 4 ? "TO" : "WIN");
            nodes.at(i)->insert("parent_mac_address", "00AA000000000000");
            // Stamped as live reports stamp them.
            nodes.at(i)->setLastHeard(Clock::currentDateTimeCoarse().addSecs(-(i % 300)));
            nodes.at(i)->insert("ota_last_heard", Clock::currentDateTimeCoarse().addSecs(-i));
        }
        DocumentsManager::Instance()->setCurrentDocument(document.get());

        OTANodesModel model;
        model.setVisibleType(OTANodesModel::NodeAll, true, false);
        model.setFilterChecked(false, false);
        model.setFilterFile(packageRecord());

        qint64 characters = 0;
        const qint64 tableNs = bestOfRoundsNs(kRounds, [&] {
            for (int row = 0; row < model.rowCount(); ++row) {
                for (int column = 0; column < OTANodesModel::ColumnCount; ++column) {
                    const QModelIndex index = model.index(row, column);
                    characters += index.data(Qt::DisplayRole).toString().size();
                    characters += index.data(Qt::ToolTipRole).toString().size();
                }
            }
        });

        qint64 touched = 0;
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            for (DataNode *node : nodes) {
                const NodeParameters *parameters = node->getParameters();
                for (const auto &reads : cellReads) {
                    // Once for the display text, once for the tool tip.
                    for (int role = 0; role < 2; ++role) {
                        for (const QString &key : reads.first)
                            touched += node->value(key).isValid();
                        for (const QString &key : reads.second) {
                            const QJsonValue value = NodeParameters::jsonValue(parameters->value(key));
                            touched += value.isObject() ? value.toObject().size() : value.isArray() ? 1 : 0;
                        }
                    }
                }
            }
        });

        out << count << " nodes: table " << double(tableNs) / count << " ns, floor " << double(floorNs) / count
            << " ns per node, ratio table/floor: " << double(tableNs) / double(std::max<qint64>(floorNs, 1)) << " ("
            << characters + touched << ")\n";
        out.flush();
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
    return 0;
}
