// Cost of sending a TDOA schedule to the anchors, against the posting it cannot avoid.
//
// For 100, 1,000 and 5,000 anchors with radio nodes and a schedule of two connectors per
// anchor (each anchor to its next two in the list), ApiParameters::setScheduleToAnchors is
// timed in both parameter forms (TDOA version 1 and 2). The floor, measured in the same run,
// makes the same asyncSendParameter calls with the values already prepared: what every call
// has to pay to post its writes. The document points at a loopback port where nothing
// listens, so every post is refused at once; the refusals are drained between rounds,
// outside the timing. The figure
// to watch is the ratio; it should stay at or below 1.5 at every size, so that the cost
// grows linearly with the anchors.

#include "common/ilog.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/tdoascheduleitem.h"
#include "network/apiparameters.h"
#include "network/networkmanager.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 5;
const QString kDebugPrefix = QStringLiteral("asyncSendParameter:\n");

struct Write
{
    QString mac;
    QString name;
    QJsonValue value;
};

// Keeps the parameter writes that asyncSendParameter reports in its debug entries.
class WriteRecorder : public ILog
{
public:
    void error(const QString &) override {}
    void warning(const QString &) override {}
    void message(const QString &) override {}
    void debug(const QString &text) override
    {
        if (!text.startsWith(kDebugPrefix))
            return;
        const QJsonObject message =
            QJsonDocument::fromJson(text.mid(kDebugPrefix.size()).toUtf8()).object().value("message").toObject();
        const QJsonObject plist = message.value("plist").toObject();
        writes.push_back(Write{message.value("mac").toString(), plist.constBegin().key(), plist.constBegin().value()});
    }

    std::vector<Write> writes;
};

// Lets the network stack finish (refuse) every post made so far.
class Drain
{
public:
    Drain()
    {
        QObject::connect(NetworkManager::GetInstance(), &NetworkManager::RequestReply,
                         [this](const IProperties &) { ++m_answered; });
    }
    void expect(int posts) { m_posted += posts; }
    void run()
    {
        while (m_answered < m_posted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

private:
    qint64 m_posted = 0;
    qint64 m_answered = 0;
};

// A loopback address where nothing listens: a post there is refused without delay.
QString refusingServerUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

struct Site
{
    Document document;
    QList<Anchor *> anchors;
    QList<TDOAScheduleItem *> items;
    std::vector<std::unique_ptr<TDOAScheduleItem>> owned;

    Site(int count, const QString &url)
    {
        document.setProjectProperty(QStringLiteral("url"), url);
        NodesModel &nodes = *document.getNodesModel();
        for (int i = 0; i < count; ++i) {
            auto *anchor = new Anchor(nullptr);
            anchor->setUID(QStringLiteral("anchor-%1").arg(i));
            anchor->insert(QStringLiteral("loc_x"), 1000.0 * i);
            anchor->insert(QStringLiteral("loc_y"), 500.0 * (i % 40));
            anchor->insert(QStringLiteral("loc_z"), 2500);
            nodes.insertAnchor(anchor, false);
            auto *node = new DataNode(nullptr);
            node->setMac(QStringLiteral("001122%1").arg(i, 6, 16, QLatin1Char('0')).toUpper());
            nodes.insertNode(node, false);
            nodes.createAssociation(anchor, node);
            anchors.append(anchor);
        }
        for (int i = 0; i < count; ++i) {
            for (int step = 1; step <= 2; ++step) {
                auto item = std::make_unique<TDOAScheduleItem>(nullptr);
                item->insert(QStringLiteral("src_uid"), anchors.at(i)->getUID());
                item->insert(QStringLiteral("dst_uid"), anchors.at((i + step) % count)->getUID());
                item->insert(QStringLiteral("dimension"), 1);
                item->insert(QStringLiteral("edge_type"), step - 1);
                item->insert(QStringLiteral("margin"), 3000);
                item->setSlotNumber(1 + (2 * i + step) % 60);
                item->setSlotSection(step == 1 ? QLatin1Char('A') : QLatin1Char('B'));
                items.append(item.get());
                owned.push_back(std::move(item));
            }
        }
    }
};

qint64 timeNs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    Drain drain;
    const QString url = refusingServerUrl();
    QTextStream out(stdout);
    bool withinGoal = true;

    for (const int count : {100, 1000, 5000}) {
        Site site(count, url);
        ApiParameters client(&site.document);
        for (const int version : {1, 2}) {
            // The writes one call makes, kept as prepared values for the floor.
            WriteRecorder recorder;
            Log::setDebug(true);
            Log::appendLogWidget(&recorder);
            client.setScheduleToAnchors(site.anchors, site.items, version);
            Log::removeLogWidget(&recorder);
            Log::setDebug(false);
            const std::vector<Write> writes = recorder.writes;
            drain.expect(int(writes.size()));
            drain.run();

            qint64 callNs = std::numeric_limits<qint64>::max();
            qint64 floorNs = std::numeric_limits<qint64>::max();
            for (int round = 0; round < kRounds; ++round) {
                callNs = std::min(callNs, timeNs([&] { client.setScheduleToAnchors(site.anchors, site.items, version); }));
                drain.expect(int(writes.size()));
                drain.run();
                floorNs = std::min(floorNs, timeNs([&] {
                                       for (const Write &write : writes)
                                           client.asyncSendParameter(write.mac, write.name, write.value);
                                   }));
                drain.expect(int(writes.size()));
                drain.run();
            }
            const double ratio = double(callNs) / double(std::max<qint64>(floorNs, 1));
            withinGoal &= ratio <= 1.5;
            out << "anchors " << count << ", version " << version << ", writes " << writes.size()
                << ": setScheduleToAnchors " << callNs / 1000 << " us, floor (prepared asyncSendParameter) "
                << floorNs / 1000 << " us, ratio " << QString::number(ratio, 'f', 2) << "\n";
            out.flush();
        }
    }
    out << (withinGoal ? "every ratio within 1.5\n" : "a ratio above 1.5\n");
    return 0;
}
