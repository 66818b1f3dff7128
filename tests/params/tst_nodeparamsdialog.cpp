#include "support/capturedlog.h"
#include "support/contextmenu.h"
#include "support/nodeitemfactory.h"
#include "support/paramsdialogtesting.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "params/nodeparamsdialog.h"
#include "params/paramsconfigmanager.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace ParamsDialogTesting;

namespace {

const QString QueuePath = QStringLiteral("api/win_message_que/create.json/");
const QString MacA = QStringLiteral("0011223344AA");
const QString MacB = QStringLiteral("0011223344BB");

QStringList childTexts(const QTreeWidgetItem *item, int column)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.append(item->child(i)->text(column));
    return texts;
}

QList<QVariant> sfEntries()
{
    return {entry(20, "Superframe metrics", "sf", "OBJECT", false,
                  {field("addr", "HEXSTRING4"), field("sfd", "UINT16", "Duration")})};
}

} // namespace

// The dialog over nodes of a server project bound to the simulated server, current and with
// its stream open, so that requests and sends reach the server and the nodes' answers come
// back through the nodes model.
class TestNodeParamsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titles_data();
    void titles();
    void columnsAndRows();
    void mergedValues_data();
    void mergedValues();
    void newValuesComeFromTheFirstNode();
    void arrayElementsFollowTheAnswers();
    void checkedLook();
    void contextMenu_data();
    void contextMenu();
    void setCheckedActsOnTheParameter();
    void checkIP_data();
    void checkIP();
    void checkItemComparesTheFormatExactly();

    void sendRejectsBadAddresses();
    void sendWritesTheObjectToEveryNode();
    void sendReportsFailedNodes();
    void sendStopsWhereTheServerEndedTheSession();
    void sendValueOfTheCell_data();
    void sendValueOfTheCell();
    void requestAsksTheSelectedParameters();
    void requestReportsTheNodesThatKeptQuiet();
    void editingAFieldRewritesTheObject();
    void fileProjectChangesNothing();
    void refreshTakesTheNodesAgain();
    void closeWaitsForTheSend();
    void documentChangeStopsTheSend();

private:
    // A node of the project; local parameters are what the document holds now, server ones
    // what the node answers.
    DataNode *addNode(const QString &mac, const QJsonObject &local = {}, const QJsonObject &server = {});
    NodeParamsDialog *open(const QList<DataNode *> &nodes, const QList<QVariant> &entries,
                           const QStringList &checked = {}, const QString &key = {});
    QTreeWidget *tree() const { return m_dialog->findChild<QTreeWidget *>("tree"); }
    QPushButton *button(const char *name) const { return m_dialog->findChild<QPushButton *>(name); }
    void showAll();
    QList<SimRequest> posts() const { return m_sim->server().requests("POST", QueuePath); }
    QStringList postBodies() const;
    // The tree's context menu, read and one entry clicked (or none).
    QList<MenuEntry> runTreeMenu(const QString &click = QString());

    std::unique_ptr<SimFixture> m_sim;
    Document *m_document = nullptr;
    QPointer<NodeParamsDialog> m_dialog;
};

void TestNodeParamsDialog::initTestCase()
{
    registerDocumentMetaTypes();
}

void TestNodeParamsDialog::init()
{
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_sim->server().nodes()->setHeartbeatIntervalMs(0);
    m_sim->server().nodes()->setAnswerDelayMs(0);
    m_document = new Document();
    m_document->setLoadFromServer();
    m_sim->bindDocument(m_document);
    DocumentsManager::Instance()->setCurrentDocument(m_document);
    QVERIFY(m_document->openWebSocket());
    QVERIFY(m_sim->waitForOwnStream(m_document));
}

void TestNodeParamsDialog::cleanup()
{
    delete m_dialog;
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    delete m_document;
    m_document = nullptr;
    m_sim.reset();
}

DataNode *TestNodeParamsDialog::addNode(const QString &mac, const QJsonObject &local, const QJsonObject &server)
{
    m_sim->server().addItem(m_sim->projectUid(), "nodes",
                            QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}, {"parameters", server}});
    DataNode *node = NodeItemFactory::node("node-" + mac, mac);
    for (auto it = local.constBegin(); it != local.constEnd(); ++it)
        setParameter(node, it.key(), it.value());
    m_document->getNodesModel()->insertNode(node, false);
    return node;
}

NodeParamsDialog *TestNodeParamsDialog::open(const QList<DataNode *> &nodes, const QList<QVariant> &entries,
                                             const QStringList &checked, const QString &key)
{
    m_dialog = new NodeParamsDialog(nullptr, nodes, entries, checked, key);
    m_dialog->show();
    if (!QTest::qWaitForWindowExposed(m_dialog))
        qWarning("dialog not exposed");
    return m_dialog;
}

void TestNodeParamsDialog::showAll()
{
    auto *box = m_dialog->findChild<QCheckBox *>("checkbox_show_unchecked");
    if (!box->isChecked())
        QTest::mouseClick(box, Qt::LeftButton);
}

QStringList TestNodeParamsDialog::postBodies() const
{
    QStringList bodies;
    for (const SimRequest &request : posts())
        bodies.append(QString::fromUtf8(request.body));
    return bodies;
}

QList<MenuEntry> TestNodeParamsDialog::runTreeMenu(const QString &click)
{
    return runContextMenu(tree()->viewport(), QPoint(20, 20), click);
}

// --- what the dialog shows -------------------------------------------------------------------

void TestNodeParamsDialog::titles_data()
{
    QTest::addColumn<QStringList>("macs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("one node") << QStringList{MacA} << "Parameters of Node '0011223344AA'"
                              << "Parameters of Node '0011223344AA'";
    QTest::newRow("two nodes, ascending") << QStringList{MacB, MacA}
                                          << "Parameters of 2 Nodes: 0011223344AA, 0011223344BB" << "";
    QTest::newRow("no node") << QStringList{} << "Parameters of 0 Nodes" << "";
}

void TestNodeParamsDialog::titles()
{
    QFETCH(QStringList, macs);
    QFETCH(QString, title);
    QFETCH(QString, toolTip);
    QList<DataNode *> nodes;
    for (const QString &mac : macs)
        nodes.append(addNode(mac));
    open(nodes, sfEntries());
    QCOMPARE(m_dialog->windowTitle(), title);
    QCOMPARE(m_dialog->toolTip(), toolTip);
    QStringList sorted = macs;
    sorted.sort();
    QCOMPARE(m_dialog->getNodesMac(), sorted.join(", "));
}

void TestNodeParamsDialog::columnsAndRows()
{
    const QList<QVariant> schema = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
    QVERIFY(!schema.isEmpty());
    open({addNode(MacA, {{"txc", 2}})}, schema, {"txc"}, "txc");
    QTreeWidgetItem *header = tree()->headerItem();
    QCOMPARE((QStringList{header->text(0), header->text(1), header->text(2), header->text(3)}),
             (QStringList{"Parameter", "Type", "Current value", "New value"}));
    QCOMPARE((QList<int>{tree()->columnWidth(0), tree()->columnWidth(1), tree()->columnWidth(2)}),
             (QList<int>{200, 70, 100}));
    // The last column takes what the window leaves.
    QVERIFY(tree()->columnWidth(3) >= 100);
    QCOMPARE(tree()->topLevelItemCount(), schema.size());

    QTreeWidgetItem *txc = parameterRow(tree(), "txc");
    QCOMPARE(tree()->currentItem(), txc);
    QCOMPARE(txc->text(0), QStringLiteral("1. Radio channel (txc)"));
    QCOMPARE(txc->toolTip(0), txc->text(0));
    QCOMPARE(txc->text(1), QStringLiteral("UINT8"));
    QCOMPARE(txc->text(2), QStringLiteral("2"));
    QCOMPARE(txc->text(3), QStringLiteral("2"));
    QCOMPARE(txc->foreground(2).color(), QColor(Qt::darkGray));
    QCOMPARE(txc->foreground(3).color(), QColor(Qt::black));
    QVERIFY(txc->flags() & Qt::ItemIsEditable);

    // An object is edited through its fields; a read-only parameter shows "-".
    QTreeWidgetItem *ethIp = parameterRow(tree(), "eth_ip");
    QVERIFY(!(ethIp->flags() & Qt::ItemIsEditable));
    QCOMPARE(childTexts(ethIp, 0), (QStringList{"ip", "sub", "route"}));
    QVERIFY(fieldRow(ethIp, "ip")->flags() & Qt::ItemIsEditable);
    QTreeWidgetItem *gateway = parameterRow(tree(), "eth_conn_gw");
    QCOMPARE(gateway->text(3), QStringLiteral("-"));
    QCOMPARE(childTexts(gateway, 3), (QStringList{"-", "-"}));
    QCOMPARE(gateway->foreground(3).color(), QColor(Qt::darkGray));
}

void TestNodeParamsDialog::mergedValues_data()
{
    QTest::addColumn<QString>("a"); // the JSON value of each node, or "absent"
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QStringList>("fields"); // addr and sfd

    QTest::newRow("equal objects") << R"({"addr":"0001","sfd":500})" << R"({"addr":"0001","sfd":500})"
                                   << R"({"addr":"0001","sfd":500})" << QStringList{"0001", "500"};
    QTest::newRow("one member differs") << R"({"addr":"0001","sfd":500})" << R"({"addr":"0002","sfd":500})"
                                        << R"({"addr":"...","sfd":500})" << QStringList{"...", "500"};
    QTest::newRow("member on one node only") << R"({"addr":"0001","sfd":500})" << R"({"addr":"0001"})"
                                             << R"({"addr":"0001","sfd":"..."})" << QStringList{"0001", "..."};
    QTest::newRow("member of the second only") << R"({"addr":"0001"})" << R"({"addr":"0001","sfd":1})"
                                               << R"({"addr":"0001","sfd":"..."})" << QStringList{"0001", "..."};
    QTest::newRow("nested objects") << R"({"addr":{"x":1,"y":2}})" << R"({"addr":{"x":1,"y":3}})"
                                    << R"({"addr":{"x":1,"y":"..."}})" << QStringList{R"({"x":1,"y":"..."})", ""};
    QTest::newRow("object and scalar") << R"({"addr":"0001"})" << "7" << "..." << QStringList{"", ""};
    QTest::newRow("a node lacks it") << R"({"addr":"0001"})" << "absent" << "..." << QStringList{"", ""};
    QTest::newRow("the first node lacks it") << "absent" << R"({"addr":"0001"})" << "..." << QStringList{"", ""};
    QTest::newRow("no node has it") << "absent" << "absent" << "" << QStringList{"", ""};
    QTest::newRow("equal scalars") << "5" << "5" << "5" << QStringList{"", ""};
    QTest::newRow("different scalars") << "5" << "6" << "..." << QStringList{"", ""};
    QTest::newRow("null on both") << "null" << "null" << "null" << QStringList{"", ""};
    QTest::newRow("null and absent") << "null" << "absent" << "null" << QStringList{"", ""};
    QTest::newRow("equal arrays") << "[1,2]" << "[1,2]" << "[1,2]" << QStringList{"", ""};
    QTest::newRow("arrays compared whole") << "[1,2]" << "[1,3]" << "..." << QStringList{"", ""};
}

void TestNodeParamsDialog::mergedValues()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, merged);
    QFETCH(QStringList, fields);
    auto local = [](const QString &value) {
        return value == "absent" ? QJsonObject() : QJsonObject{{"sf", json(value)}};
    };
    open({addNode(MacA, local(a)), addNode(MacB, local(b))}, sfEntries());
    QTreeWidgetItem *sf = parameterRow(tree(), "sf");
    QCOMPARE(sf->text(2), merged);
    QCOMPARE(childTexts(sf, 2), fields);
    if (merged.startsWith('{'))
        QCOMPARE(sf->toolTip(2), QString::fromUtf8(QJsonDocument::fromJson(merged.toUtf8()).toJson()).trimmed());
}

void TestNodeParamsDialog::newValuesComeFromTheFirstNode()
{
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8"), entry(2, "Mode", "mode", "STR"),
                                  sfEntries().first()};
    DataNode *a = addNode(MacA, {{"txc", 2}, {"sf", json(R"({"addr":"0001"})")}});
    DataNode *b = addNode(MacB, {{"txc", 5}, {"mode", "fast"}, {"sf", json(R"({"addr":"0002","sfd":9})")}});
    open({b, a}, entries);
    QTreeWidgetItem *txc = parameterRow(tree(), "txc");
    QTreeWidgetItem *mode = parameterRow(tree(), "mode");
    QTreeWidgetItem *sf = parameterRow(tree(), "sf");
    QCOMPARE(txc->text(3), QStringLiteral("2"));
    QCOMPARE(mode->text(3), QString());
    QCOMPARE(sf->text(3), QStringLiteral(R"({"addr":"0001"})"));
    // A member the first node lacks stays empty for a later answer to fill.
    QCOMPARE(childTexts(sf, 3), (QStringList{"0001", ""}));

    // Answers fill empty cells only; the node copies change, the nodes model's own values
    // are the model's business.
    NodesModel *model = m_document->getNodesModel();
    model->onLoaderHandleByNode(b, "mode", QJsonValue("slow"), false);
    model->onLoaderHandleByNode(b, "txc", QJsonValue(7), false);
    model->onLoaderHandleByNode(b, "sf", json(R"({"addr":"0002","sfd":9})"), false);
    QTRY_COMPARE(txc->text(2), QStringLiteral("..."));
    QCOMPARE(mode->text(3), QStringLiteral("slow"));
    QCOMPARE(txc->text(3), QStringLiteral("2"));
    QCOMPARE(childTexts(sf, 3), (QStringList{"0001", "9"}));
    QCOMPARE(mode->text(2), QStringLiteral("..."));
}

void TestNodeParamsDialog::arrayElementsFollowTheAnswers()
{
    const QList<QVariant> entries{entry(5, "Neighbours", "nbrs", "ARRAY", false,
                                        {field("addr", "HEXSTRING4"), field("rssi", "INT8", "Signal")})};
    const QJsonValue three = json(R"([{"addr":"0001","rssi":-40},{"addr":"0002","rssi":-50},{"addr":"0003"}])");
    DataNode *node = addNode(MacA, {{"nbrs", three}});
    open({node}, entries);
    QTreeWidgetItem *nbrs = parameterRow(tree(), "nbrs");
    QCOMPARE(nbrs->text(3), QStringLiteral("-"));
    QVERIFY(!(nbrs->flags() & Qt::ItemIsEditable));
    QCOMPARE(childTexts(nbrs, 0), (QStringList{"Item [0]", "Item [1]", "Item [2]"}));
    QTreeWidgetItem *second = nbrs->child(1);
    QCOMPARE(childTexts(second, 0), (QStringList{"addr", "rssi - Signal"}));
    QCOMPARE(childTexts(second, 2), (QStringList{"0002", "-50"}));
    QCOMPARE(childTexts(nbrs->child(2), 2), (QStringList{"0003", ""}));
    for (int i = 0; i < second->childCount(); ++i) {
        QCOMPARE(second->child(i)->text(3), QStringLiteral("-"));
        QVERIFY(!(second->child(i)->flags() & Qt::ItemIsEditable));
    }

    m_document->getNodesModel()->onLoaderHandleByNode(node, "nbrs", json(R"([{"addr":"0009","rssi":-70}])"), false);
    QTRY_COMPARE(childTexts(nbrs, 0), QStringList{"Item [0]"});
    QCOMPARE(childTexts(nbrs->child(0), 2), (QStringList{"0009", "-70"}));
    // Rebuilt elements are no edit: the array's new value stays "-".
    QCOMPARE(nbrs->text(3), QStringLiteral("-"));
    QCOMPARE(nbrs->child(0)->text(3), QString());
}

void TestNodeParamsDialog::checkedLook()
{
    const QList<QVariant> entries{entry(1, "A", "a", "UINT8"), entry(2, "B", "b", "UINT8")};
    open({addNode(MacA)}, entries);
    QTreeWidgetItem *a = parameterRow(tree(), "a");
    QTreeWidgetItem *b = parameterRow(tree(), "b");
    QVERIFY(a->isHidden() && b->isHidden());

    showAll();
    QVERIFY(!a->isHidden() && !b->isHidden());
    QCOMPARE(a->foreground(0).color(), QColor("#333333"));
    QVERIFY(!a->font(0).bold());

    // Only the dock changes the set.
    m_dialog->onColumnVisible(nullptr, "b", true);
    QCOMPARE(b->foreground(0).color(), QColor(Qt::black));
    QVERIFY(b->font(0).bold());
    QTest::mouseClick(m_dialog->findChild<QCheckBox *>("checkbox_show_unchecked"), Qt::LeftButton);
    QVERIFY(a->isHidden());
    QVERIFY(!b->isHidden());
    QVERIFY(!b->font(0).bold());
    m_dialog->onColumnVisible(nullptr, "b", false);
    QVERIFY(b->isHidden());
}

void TestNodeParamsDialog::contextMenu_data()
{
    QTest::addColumn<QString>("current"); // "" for none, a jname, or "sf/addr" for a field
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("no current row") << "" << QStringList{"&Refresh"};
    QTest::newRow("unchecked parameter") << "txc" << QStringList{"Re&quest", "&Send", "Set &checked", "&Refresh"};
    QTest::newRow("field of a checked parameter")
        << "sf/addr" << QStringList{"Re&quest", "&Send", "Set &unchecked", "&Refresh"};
    QTest::newRow("read-only parameter") << "fw" << QStringList{"Re&quest", "Set &checked", "&Refresh"};
}

void TestNodeParamsDialog::contextMenu()
{
    QFETCH(QString, current);
    QFETCH(QStringList, enabled);
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8"), sfEntries().first(),
                                  entry(3, "Firmware", "fw", "STR", true)};
    open({addNode(MacA)}, entries, {"sf"});
    showAll();
    // As after Refresh, which rebuilds the tree.
    tree()->setCurrentItem(nullptr);
    if (!current.isEmpty()) {
        const QStringList path = current.split('/');
        QTreeWidgetItem *item = parameterRow(tree(), path.first());
        if (path.size() > 1) {
            item->setExpanded(true);
            item = fieldRow(item, path.last());
        }
        tree()->setCurrentItem(item, 0);
    }
    const QList<MenuEntry> menu = runTreeMenu();
    QCOMPARE(entryTexts(menu), (QStringList{"Re&quest", "&Send", "Set &checked", "Set &unchecked", "&Refresh"}));
    QCOMPARE(enabledEntries(menu), enabled);
}

void TestNodeParamsDialog::setCheckedActsOnTheParameter()
{
    open({addNode(MacA)}, sfEntries());
    showAll();
    QTreeWidgetItem *sf = parameterRow(tree(), "sf");
    sf->setExpanded(true);
    tree()->setCurrentItem(fieldRow(sf, "sfd"), 0);
    QSignalSpy spy(m_dialog.data(), &NodeParamsDialog::ColumnVisible);
    runTreeMenu("Set &checked");
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<QObject *>(), static_cast<QObject *>(m_dialog.data()));
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("sf"));
    QCOMPARE(spy.at(0).at(2).toBool(), true);
    // The wish alone changes nothing here.
    QCOMPARE(sf->foreground(0).color(), QColor("#333333"));
}

void TestNodeParamsDialog::checkIP_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sections");
    QTest::addColumn<QString>("error"); // empty when it passes
    QTest::newRow("three of four") << "1.2.3" << 4 << "ip: the number of IP partitions should be 4";
    QTest::newRow("four of six") << "1.2.3.4" << 6 << "ip: the number of IP partitions should be 6";
    QTest::newRow("no text") << "" << 4 << "ip: the number of IP partitions should be 4";
    QTest::newRow("above 255") << "1.2.3.4.256.6" << 6 << "ip: the value of each section should not be more than 255";
    QTest::newRow("far above 255") << "1.2.3.99999999999.5.6" << 6
                                   << "ip: the value of each section should not be more than 255";
    QTest::newRow("leading zero") << "1.2.01.4.5.6" << 6 << "ip: the value of each section should not start from zero";
    QTest::newRow("leading zeros above 255") << "1.2.3.0256" << 4
                                             << "ip: the value of each section should not be more than 255";
    QTest::newRow("empty part") << "1.2..4.5.6" << 6 << "ip: the value of each IP section cannot be empty";
    QTest::newRow("blank part") << "1.2. .4" << 4 << "ip: the value of each IP section cannot be empty";
    QTest::newRow("letter") << "1.a.3.4.5.6" << 6 << "ip: the value of each IP section must be an integer in the format 10";
    QTest::newRow("sign") << "1.+2.3.4" << 4 << "ip: the value of each IP section must be an integer in the format 10";
    QTest::newRow("first failing part only") << "1.a.256.4" << 4
                                             << "ip: the value of each IP section must be an integer in the format 10";
    QTest::newRow("blanks around") << " 10 .0.0.1" << 4 << "";
    QTest::newRow("six valid") << "0.1.22.255.100.9" << 6 << "";
    QTest::newRow("four valid") << "192.168.0.1" << 4 << "";
}

void TestNodeParamsDialog::checkIP()
{
    QFETCH(QString, text);
    QFETCH(int, sections);
    QFETCH(QString, error);
    QStringList errors{"earlier"};
    const bool passed = NodeParamsDialog::checkIP({{"jname", "ip"}, {"format", "IPV4"}}, text, sections, errors);
    QCOMPARE(passed, error.isEmpty());
    QCOMPARE(errors, error.isEmpty() ? QStringList{"earlier"} : (QStringList{"earlier", error}));
}

void TestNodeParamsDialog::checkItemComparesTheFormatExactly()
{
    QStringList errors;
    QVERIFY(!NodeParamsDialog::checkItem({{"jname", "ip"}, {"format", "IPV4"}}, "1.2.3", errors));
    QVERIFY(!NodeParamsDialog::checkItem({{"jname", "ip6"}, {"format", "IPV6"}}, "1.2.3.4", errors));
    QVERIFY(NodeParamsDialog::checkItem({{"jname", "gw"}, {"format", "IPV4_GW"}}, "1.2.3", errors));
    QVERIFY(NodeParamsDialog::checkItem({{"jname", "n"}, {"format", "UINT8"}}, "x", errors));
    QCOMPARE(errors, (QStringList{"ip: the number of IP partitions should be 4",
                                  "ip6: the number of IP partitions should be 6"}));
}

// --- against the server ------------------------------------------------------------------------

void TestNodeParamsDialog::sendRejectsBadAddresses()
{
    const QList<QVariant> schema = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
    const QJsonValue ethIp = json(R"({"ip":"1.2.3","sub":"255.255.255.0","route":"10.0.0.1"})");
    open({addNode(MacA, {{"eth_ip", ethIp}}), addNode(MacB, {{"eth_ip", ethIp}})}, schema, {"eth_ip"}, "eth_ip");
    QTreeWidgetItem *item = parameterRow(tree(), "eth_ip");
    const QString current = item->text(2);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Sending..."));
    QCOMPARE(prompts.calls().at(0).text,
             QStringLiteral("There are errors in the sending data:\n    - ip: the number of IP partitions should be 4"));
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
    QCOMPARE(item->text(2), current);
    QTest::qWait(50);
    QVERIFY(posts().isEmpty());
}

void TestNodeParamsDialog::sendWritesTheObjectToEveryNode()
{
    const QList<QVariant> schema = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
    const QJsonValue old = json(R"({"ip":"10.0.0.2","sub":"255.255.255.0","route":"10.0.0.1"})");
    DataNode *b = addNode(MacB, {{"eth_ip", old}});
    DataNode *a = addNode(MacA, {{"eth_ip", old}});
    open({b, a}, schema, {"eth_ip"}, "eth_ip");
    QTreeWidgetItem *item = parameterRow(tree(), "eth_ip");
    fieldRow(item, "ip")->setData(3, Qt::EditRole, "10.0.0.7");
    QCOMPARE(item->text(3), QStringLiteral(R"({"ip":"10.0.0.7","route":"10.0.0.1","sub":"255.255.255.0"})"));

    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    const QString sent = R"({"ip":"10.0.0.7","route":"10.0.0.1","sub":"255.255.255.0"})";
    QCOMPARE(postBodies(),
             (QStringList{QString(R"({"message":{"mac":"%1","plist":{"eth_ip":%2}}})").arg(MacA, sent),
                          QString(R"({"message":{"mac":"%1","plist":{"eth_ip":%2}}})").arg(MacB, sent)}));
    // The nodes confirm the write by answering with the value they keep.
    QTRY_COMPARE(item->text(2), sent);
    QCOMPARE(childTexts(item, 2), (QStringList{"10.0.0.7", "255.255.255.0", "10.0.0.1"}));
}

void TestNodeParamsDialog::sendReportsFailedNodes()
{
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8")};
    open({addNode(MacA, {{"txc", 2}}), addNode(MacB, {{"txc", 2}}), addNode("0011223344CC", {{"txc", 2}})},
         entries, {"txc"}, "txc");
    SimFault fault = SimFault::withStatus("POST", QueuePath, 500);
    fault.times = 1;
    fault.body = R"({"error":"queue is full"})";
    m_sim->server().addFault(fault);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    QCOMPARE(posts().size(), 3);
    QCOMPARE(posts().at(0).json().object()["message"].toObject()["mac"].toString(), MacA);
    QCOMPARE(posts().at(0).status, 500);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Sending..."));
    QVERIFY2(prompts.calls().at(0).text.startsWith(MacA + ": "), qPrintable(prompts.calls().at(0).text));
    QVERIFY(!prompts.calls().at(0).text.contains('\n'));
    QVERIFY(!prompts.calls().at(0).text.contains(MacB));
}

// The server ends the session on the first node's write: the other nodes would be refused
// too, so they are not sent, and one line says why rather than a failure per node.
void TestNodeParamsDialog::sendStopsWhereTheServerEndedTheSession()
{
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8")};
    open({addNode(MacA, {{"txc", 2}}), addNode(MacB, {{"txc", 2}}), addNode("0011223344CC", {{"txc", 2}})},
         entries, {"txc"}, "txc");
    connect(&m_sim->server(), &SimServer::requestReceived, this, [this](const SimRequest &request) {
        if (request.path.endsWith(QueuePath))
            m_sim->server().endSessions();
    });
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    QCOMPARE(posts().size(), 1);
    QCOMPARE(posts().at(0).status, 401);
    QCOMPARE(prompts.calls().size(), 1);
    const QString said = prompts.calls().at(0).text;
    QVERIFY2(said.contains("Log in again") && !said.contains(MacA) && !said.contains(MacB), qPrintable(said));
}

void TestNodeParamsDialog::sendValueOfTheCell_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("value");   // the node's value, JSON
    QTest::addColumn<QVariant>("typed");  // a new cell value; invalid leaves the cell
    QTest::addColumn<QString>("plist");   // the plist sent, empty when nothing is
    QTest::newRow("array") << "ARRAY" << "[1,2]" << QVariant() << "";
    QTest::newRow("never filled") << "UINT8" << "null" << QVariant() << "";
    QTest::newRow("cleared") << "STR" << "\"abc\"" << QVariant(QString("")) << R"({"p":""})";
    QTest::newRow("filled from the node") << "UINT8" << "3" << QVariant() << R"({"p":3})";
    QTest::newRow("typed number") << "UINT8" << "3" << QVariant(42) << R"({"p":42})";
    QTest::newRow("typed boolean") << "BYTE_BOOL|01" << "true" << QVariant(false) << R"({"p":false})";
    QTest::newRow("object text of a scalar format") << "STR" << R"({"a":1})" << QVariant() << R"({"p":"{\"a\":1}"})";
}

void TestNodeParamsDialog::sendValueOfTheCell()
{
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(QVariant, typed);
    QFETCH(QString, plist);
    const QList<QVariant> entries{entry(1, "Under test", "p", format, false, {field("x", "UINT8")})};
    open({addNode(MacA, {{"p", json(value)}})}, entries, {"p"}, "p");
    QTreeWidgetItem *item = parameterRow(tree(), "p");
    if (typed.isValid())
        item->setData(3, Qt::EditRole, typed);
    ScriptedPrompts prompts;
    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    QVERIFY(prompts.calls().isEmpty());
    if (plist.isEmpty()) {
        QVERIFY(posts().isEmpty());
        QVERIFY(item->text(2) != "?");
    } else {
        QCOMPARE(postBodies(), QStringList{QString(R"({"message":{"mac":"%1","plist":%2}})").arg(MacA, plist)});
    }
}

void TestNodeParamsDialog::requestAsksTheSelectedParameters()
{
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8"), sfEntries().first()};
    const QJsonObject serverA{{"sf", json(R"({"addr":"0001","sfd":500})")}, {"txc", 5}};
    const QJsonObject serverB{{"sf", json(R"({"addr":"0002","sfd":500})")}, {"txc", 5}};
    DataNode *a = addNode(MacA, {}, serverA);
    DataNode *b = addNode(MacB, {}, serverB);
    // The answers of the first node are held until the test looks at the "?" marks.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), MacA, true);
    open({a, b}, entries, {"txc", "sf"});
    QTreeWidgetItem *sf = parameterRow(tree(), "sf");
    QTreeWidgetItem *txc = parameterRow(tree(), "txc");
    QVERIFY(!button("button_request")->isEnabled());
    sf->setExpanded(true);
    tree()->setCurrentItem(fieldRow(sf, "addr"), 0);
    QVERIFY(button("button_request")->isEnabled());
    fieldRow(sf, "sfd")->setData(3, Qt::EditRole, 600);

    QTest::mouseClick(button("button_request"), Qt::LeftButton);
    QCOMPARE(sf->text(2), QStringLiteral("?"));
    QCOMPARE(childTexts(sf, 2), (QStringList{"?", "?"}));
    QCOMPARE(txc->text(2), QString());
    QTRY_COMPARE(posts().size(), 2);
    QStringList bodies = postBodies();
    bodies.sort();
    QCOMPARE(bodies, (QStringList{QString(R"({"message":{"mac":"%1","plist":{"sf":null}}})").arg(MacA),
                                  QString(R"({"message":{"mac":"%1","plist":{"sf":null}}})").arg(MacB)}));

    // The second node answers; its value fills the empty cells and leaves the typed one.
    QTRY_COMPARE(sf->text(2), QStringLiteral("..."));
    QCOMPARE(childTexts(sf, 3), (QStringList{"0002", "600"}));
    QCOMPARE(sf->text(3), QStringLiteral(R"({"addr":"0002","sfd":600})"));

    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), MacA, false);
    QTest::mouseClick(button("button_request"), Qt::LeftButton);
    QTRY_COMPARE(sf->text(2), QStringLiteral(R"({"addr":"...","sfd":500})"));
    QCOMPARE(childTexts(sf, 2), (QStringList{"...", "500"}));
    QCOMPARE(childTexts(sf, 3), (QStringList{"0002", "600"}));
}

void TestNodeParamsDialog::requestReportsTheNodesThatKeptQuiet()
{
    // No node knows the parameter "vendor_x".
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8"), entry(99, "Vendor", "vendor_x", "UINT8")};
    DataNode *a = addNode(MacA, {}, {{"txc", 5}});
    DataNode *b = addNode(MacB, {}, {{"txc", 6}});
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), MacA, true);
    open({a, b}, entries, {"txc", "vendor_x"});
    m_dialog->setAnswerWaitMs(300);
    CapturedLog log;
    parameterRow(tree(), "txc")->setSelected(true);
    parameterRow(tree(), "vendor_x")->setSelected(true);
    QTest::mouseClick(button("button_request"), Qt::LeftButton);

    // B answers "txc" only; A keeps quiet altogether.
    QTRY_COMPARE(log.warnings.size(), 2);
    QCOMPARE(log.warnings,
             (QStringList{QStringLiteral("\"txc\" was not answered by 1 node: %1").arg(MacA),
                          QStringLiteral("\"vendor_x\" was not answered by 2 nodes: %1, %2").arg(MacA, MacB)}));
    QCOMPARE(parameterRow(tree(), "vendor_x")->text(2), QStringLiteral("?"));

    // A request that every node answers reports nothing.
    m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), MacA, false);
    log.warnings.clear();
    parameterRow(tree(), "vendor_x")->setSelected(false);
    QTest::mouseClick(button("button_request"), Qt::LeftButton);
    QTRY_COMPARE(parameterRow(tree(), "txc")->text(2), QStringLiteral("..."));
    QTest::qWait(500);
    QVERIFY(log.warnings.isEmpty());
}

void TestNodeParamsDialog::editingAFieldRewritesTheObject()
{
    open({addNode(MacA, {{"sf", json(R"({"addr":"0001","sfd":500})")}})}, sfEntries(), {"sf"}, "sf");
    QTreeWidgetItem *sf = parameterRow(tree(), "sf");
    QCOMPARE(sf->text(3), QStringLiteral(R"({"addr":"0001","sfd":500})"));
    QTreeWidgetItem *sfd = fieldRow(sf, "sfd");
    tree()->setCurrentItem(sfd, 3);
    auto *spin = qobject_cast<QSpinBox *>(tree()->itemWidget(sfd, 3));
    QVERIFY(spin);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Tab);
    QCOMPARE(sfd->data(3, Qt::EditRole), QVariant(501));
    QCOMPARE(sf->text(3), QStringLiteral(R"({"addr":"0001","sfd":501})"));
    QCOMPARE(sf->toolTip(3), QStringLiteral("{\n    \"addr\": \"0001\",\n    \"sfd\": 501\n}"));
}

void TestNodeParamsDialog::fileProjectChangesNothing()
{
    m_document->setLoadFromFile();
    const QList<QVariant> schema = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
    open({addNode(MacA, {{"txc", 2}, {"eth_ip", json(R"({"ip":"10.0.0.2"})")}})}, schema, {"txc"}, "txc");
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
        items.append(tree()->topLevelItem(i));
        for (int j = 0; j < items.last()->childCount(); ++j)
            items.append(tree()->topLevelItem(i)->child(j));
    }
    for (QTreeWidgetItem *item : qAsConst(items)) {
        QCOMPARE(item->text(3), QStringLiteral("-"));
        QVERIFY(!(item->flags() & Qt::ItemIsEditable));
    }
    QCOMPARE(parameterRow(tree(), "txc")->text(2), QStringLiteral("2"));

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    prompts.answerMessage(QMessageBox::Ok);
    QTest::mouseClick(button("button_request"), Qt::LeftButton);
    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    QCOMPARE(prompts.calls().size(), 2);
    for (const ScriptedPrompts::Call &call : prompts.calls()) {
        QCOMPARE(call.title, QStringLiteral("Parameters of Nodes"));
        QCOMPARE(call.text, QStringLiteral("The project is loaded from the local file. The parameters cannot be "
                                           "changed or updated. To update the parameters, connect to the server "
                                           "with this project online."));
        QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(parameterRow(tree(), "txc")->text(2), QStringLiteral("2"));

    // Refresh keeps every cell read-only.
    QTest::mouseClick(button("button_refresh"), Qt::LeftButton);
    QCOMPARE(parameterRow(tree(), "eth_ip")->text(3), QStringLiteral("-"));
    QCOMPARE(childTexts(parameterRow(tree(), "eth_ip"), 3), (QStringList{"-", "-", "-"}));
    QTest::qWait(50);
    QVERIFY(posts().isEmpty());
}

void TestNodeParamsDialog::refreshTakesTheNodesAgain()
{
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8")};
    DataNode *a = addNode(MacA, {{"txc", 2}});
    DataNode *b = addNode(MacB, {{"txc", 3}});
    open({a, b}, entries, {"txc"}, "txc");
    QTreeWidgetItem *txc = parameterRow(tree(), "txc");
    QCOMPARE(txc->text(2), QStringLiteral("..."));
    txc->setData(3, Qt::EditRole, 9);

    m_document->getNodesModel()->removeNode(a);
    setParameter(b, "txc", 4);
    QTest::mouseClick(button("button_refresh"), Qt::LeftButton);
    txc = parameterRow(tree(), "txc");
    QCOMPARE(m_dialog->getNodesMac(), MacB);
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Parameters of 2 Nodes: 0011223344AA, 0011223344BB"));
    QCOMPARE(txc->text(2), QStringLiteral("4"));
    QCOMPARE(txc->text(3), QStringLiteral("4"));
}

void TestNodeParamsDialog::closeWaitsForTheSend()
{
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8")};
    open({addNode(MacA, {{"txc", 2}}), addNode(MacB, {{"txc", 2}})}, entries, {"txc"}, "txc");
    SimFault fault = SimFault::delay("POST", QueuePath, 200);
    fault.times = 1;
    m_sim->server().addFault(fault);
    bool visibleAfterClose = false;
    QStringList enabledDuringSend;
    QList<MenuEntry> menuDuringSend;
    bool first = true;
    connect(&m_sim->server(), &SimServer::requestReceived, m_dialog.data(), [&](const SimRequest &request) {
        if (request.apiPath() != QueuePath || !first)
            return;
        first = false;
        for (const char *name : {"button_request", "button_send", "button_refresh"}) {
            if (button(name)->isEnabled())
                enabledDuringSend.append(name);
        }
        menuDuringSend = runTreeMenu();
        m_dialog->close();
        visibleAfterClose = m_dialog->isVisible();
    });
    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    QVERIFY(visibleAfterClose);
    QVERIFY(enabledDuringSend.isEmpty());
    QVERIFY(menuDuringSend.isEmpty());
    QCOMPARE(posts().size(), 2);
    QTRY_VERIFY(!m_dialog);
}

void TestNodeParamsDialog::documentChangeStopsTheSend()
{
    const QList<QVariant> entries{entry(1, "Channel", "txc", "UINT8")};
    open({addNode(MacA, {{"txc", 2}}), addNode(MacB, {{"txc", 2}}), addNode("0011223344CC", {{"txc", 2}})},
         entries, {"txc"}, "txc");
    m_sim->server().addFault(SimFault::silence("POST", QueuePath));
    ScriptedPrompts prompts;
    auto *next = new Document();
    connect(&m_sim->server(), &SimServer::requestReceived, m_dialog.data(), [&](const SimRequest &request) {
        if (request.apiPath() != QueuePath)
            return;
        // What the dock does on a change of document: close every dialog; the previous
        // document then goes.
        QTimer::singleShot(0, [&, next] {
            DocumentsManager::Instance()->setCurrentDocument(next);
            if (m_dialog)
                m_dialog->close();
            delete m_document;
            m_document = next;
        });
    });
    QTest::mouseClick(button("button_send"), Qt::LeftButton);
    QTRY_VERIFY(!m_dialog);
    QCOMPARE(posts().size(), 1);
    QVERIFY(prompts.calls().isEmpty());
}

MORVANDE_TEST_MAIN(TestNodeParamsDialog)
#include "tst_nodeparamsdialog.moc"
