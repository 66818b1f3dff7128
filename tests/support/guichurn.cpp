/*
 * Drives a document's nodes model from a 1 ms timer, so that changes arrive between the other
 * events of the thread running the loop. Each timeout calls turn(), which takes a round number and
 * applies the groups of changes selected by the bit mask. Nearly every MAC, index and value is
 * computed from that round number, so a run follows the same pattern each time. churnUntil() wraps
 * start() and stop() around its own event loop, while a caller of start() has to turn the loop
 * itself.
 */
#include "support/guichurn.h"

#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// churnUntil() makes this many rounds before it first asks done(), so a condition that already
// holds still meets some changes.
constexpr int kMinimumRounds = 5;

// The channel goes in twice, as the method and as the subscription inside params, with the data
// beside the latter.
QJsonObject streamMessage(const QString &channel, const QJsonObject &data)
{
    return QJsonObject{{"jsonrpc", "2.0"}, {"method", channel},
                       {"params", QJsonObject{{"subscription", channel}, {"data", data}}}};
}

QString churnMac(int index)
{
    // The index is padded to five digits after an eleven-character prefix: 12 gives
    // 00CC000000000012. The modulo makes MACs repeat after 10000 indices.
    return QStringLiteral("00CC0000000%1").arg(index % 10000, 5, 10, QLatin1Char('0'));
}
} // namespace

// The document is kept as a plain pointer and checked only for null, so it has to stay alive while
// the timer runs.
GuiChurn::GuiChurn(Document *document, int changes)
    : m_document(document)
    , m_changes(changes)
{
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &GuiChurn::turn);
}

void GuiChurn::start()
{
    m_timer.start();
}

void GuiChurn::stop()
{
    m_timer.stop();
}

bool GuiChurn::churnUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    start();
    // Rounds are counted from here, because m_rounds keeps growing over several calls and each
    // call is to get its own minimum.
    const int first = m_rounds;
    // The deadline also ends the wait for the minimum. With a null document turn() counts no
    // rounds, so the loop then lasts the whole timeout.
    while ((m_rounds - first < kMinimumRounds || !done()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // As QTest::qWait does: what deletes itself once its thread ends goes meanwhile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    stop();
    // Asked once more after the timer has stopped, so a condition met just at the deadline still
    // counts as success; done() must therefore bear repeated calls.
    return done();
}

void GuiChurn::turn()
{
    if (!m_document)
        return;
    NodesModel *model = m_document->getNodesModel();
    const int round = m_rounds++;

    // A new node and a restart each make the model ask the node for its parameters through
    // the server: every few turns, so that the server's queue keeps up with the jobs' requests.
    if ((m_changes & StreamNodes) && round % 4 == 0) {
        for (int k = 0; k < 3; ++k) {
            // Rounds 0, 4 and 8 create indices 0 to 2, 12 to 14 and 24 to 26; the gaps belong to
            // rounds that create nothing.
            const int index = round * 3 + k;
            const QString mac = churnMac(index);
            model->onReceiveNotify(streamMessage(
                QStringLiteral("notify"),
                QJsonObject{{"action", "created"},
                            {"object", "NODE"},
                            {"plist", QJsonObject{{"uid", QStringLiteral("churn-%1").arg(index)},
                                                  {"mac_address", mac},
                                                  {"node_type", "WIN"},
                                                  {"node_id", 0x2000 + index % 0x1000}}}}));
            m_created.insert(mac);
        }
    }
    // The oldest of its own nodes leave again, as a commit removes what the server deleted.
    if (m_changes & Removals) {
        if (round >= 16 && round % 4 == 0) {
            // Goes back sixteen rounds to the first of the three nodes made then: round 20 removes
            // index 12. The other two stay, so the project keeps growing.
            const QString mac = churnMac(3 * (round - 16));
            // The node may be absent, for instance when StreamNodes is not selected; the MAC is
            // dropped from m_created either way.
            if (DataNode *node = model->findNodeByMac(mac)) {
                model->removeNode(node);
                model->deleteNode(node);
            }
            m_created.remove(mac);
        }
    }
    // Taken after the removals: every node listed is alive for the rest of the turn.
    const QList<DataNode *> nodes = model->getAllNodes();
    if ((m_changes & StreamReports) && !nodes.isEmpty()) {
        for (int k = 0; k < 3; ++k) {
            // Three neighbouring places per round, wrapping at the end: with 5 nodes, round 2
            // takes 1, 2 and 3. With fewer than three nodes one is reported more than once.
            const DataNode *node = nodes.at((round * 3 + k) % nodes.size());
            const QString mac = node->getMac();
            model->onReceiveNotify(streamMessage(QStringLiteral("notify"), QJsonObject{{"action", "HB"}, {"mac", mac}}));
            model->onReceiveParam(streamMessage(
                QStringLiteral("param_p"),
                QJsonObject{{"mac", mac}, {"plist", QJsonObject{{"fw_str", QStringLiteral("5.7.%1").arg(round % 9)}}}}));
            if (k == 0 && round % 8 == 0)
                model->onReceiveNotify(streamMessage(
                    QStringLiteral("notify"),
                    QJsonObject{{"action", "NA"}, {"mac", mac}, {"ts", double(QDateTime::currentSecsSinceEpoch())}}));
        }
        const QList<TrackableObject *> trackables = model->getAllTracks();
        for (const TrackableObject *trackable : trackables) {
            const DataNode *tag = trackable->getChildNode();
            // A trackable without a tag has no MAC to report a position for.
            if (!tag)
                continue;
            model->onReceivePos(streamMessage(
                QStringLiteral("pos"),
                QJsonObject{{"mac", tag->getMac()}, {"x", 1.5 * (round % 40)}, {"y", 2.0}, {"z", 0.0}}));
        }
    }
    if ((m_changes & LoaderValues) && !nodes.isEmpty()) {
        const DataNode *node = nodes.at(round % nodes.size());
        // The address is the round in four hex digits, so round 26 gives 001a.
        model->onLoaderHandleByMac(node->getMac(), QStringLiteral("nbrs"),
                                   QJsonArray{QJsonObject{{"addr", QStringLiteral("%1").arg(round % 0xffff, 4, 16, QLatin1Char('0'))},
                                                          {"lqi", round % 255}}},
                                   false);
    }
    if ((m_changes & Refresh) && round % 5 == 0)
        model->refresh();
    if ((m_changes & Import) && round % 3 == 0) {
        // Must be paired with endBulkChange() below; nothing in between leaves the function early.
        model->beginBulkChange();
        const QString mac = churnMac(5000 + round);
        if (!model->findNodeByMac(mac)) {
            auto *node = new DataNode();
            node->insert(QStringLiteral("mac_address"), mac);
            node->insert(QStringLiteral("node_type"), QStringLiteral("WIN"));
            node->setName(QStringLiteral("imported %1").arg(round));
            model->insertNode(node, true);
        }
        // The list was taken before the insertion, so the renamed node is one that existed
        // already, not the one just imported.
        if (!nodes.isEmpty()) {
            DataNode *renamed = nodes.at(round % nodes.size());
            renamed->setName(QStringLiteral("renamed %1").arg(round));
            model->updateNode(renamed);
        }
        model->endBulkChange();
    }
}
