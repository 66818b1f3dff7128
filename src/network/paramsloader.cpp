/*
 * Keeps, per node MAC, the set of parameter names still unanswered and works it down from two
 * sides. The worker thread can first read stored values in groups over REST and then sends
 * requests to the nodes pass by pass, while stream messages arrive in onReceiveParam() and strike
 * off what they name. Both sides meet in clearFlag(), and m_lock keeps the outstanding map and its
 * running count in step. The worker reads the registered nodes and fields without that lock, so
 * they have to be complete before start().
 */
#include "network/paramsloader.h"

#include "document/document.h"
#include "network/apibase.h"
#include "network/apiparameters.h"
#include "network/websocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

namespace {
const QString kNodeParameters = QStringLiteral("node_parameters");
const QString kMacAddress = QStringLiteral("mac_address");
const QString kElapsed = QStringLiteral("elapsed");
const QString kValue = QStringLiteral("value");

// Leftovers are sorted because a QSet iterates in no fixed order. With the order (b, a) and the
// names {a, x, b, c} the result is b, a, c, x.
QStringList ordered(const QSet<QString> &names, const QStringList &order)
{
    QStringList list;
    for (const QString &name : order) {
        if (names.contains(name))
            list.append(name);
    }
    // Fields given for one node only come after the registered ones.
    QStringList others;
    for (const QString &name : names) {
        if (!order.contains(name))
            others.append(name);
    }
    others.sort();
    return list + others;
}
}

ParamsLoader::ParamsLoader(QObject *parent, Document *document, bool readStored)
    : QThread(parent)
    , m_document(document)
    , m_readStored(readStored)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProjectCloses)
{
    // Without a document no stream is followed and streamOpen() stays false, so a run sends the
    // nodes no requests.
    if (!m_document)
        return;
    followStream(m_document->getWebSocket());
    connect(m_document, &Document::WebSoketOpened, this, [this](WebSocket *socket) { followStream(socket); });
    connect(m_document, &Document::WebSoketClosed, this, [this] { m_streamOpen.store(false); });
}

void ParamsLoader::followStream(WebSocket *socket)
{
    m_streamOpen.store(socket && socket->getStatus() != 0);
    if (!socket)
        return;
    connect(socket, &WebSocket::StatusChanged, this, [this](int status) { m_streamOpen.store(status != 0); });
    // Following the same socket twice must not handle each message twice. Qt cannot compare
    // lambdas, so the status connection above may double, but that merely stores the same value
    // again.
    connect(socket, &WebSocket::ReceiveParam, this, &ParamsLoader::onReceiveParam, Qt::UniqueConnection);
}

ParamsLoader::~ParamsLoader()
{
    // The worker uses the members until run() returns, so they have to outlive it; stopping first
    // keeps the wait short.
    stop();
    wait();
}

void ParamsLoader::addNode(const QString &mac, int maxAge)
{
    m_nodes.insert(mac, maxAge);
    QMutexLocker lock(&m_lock);
    // The old set leaves the count before the new one enters it: a node that owed 3 fields and is
    // added again with 5 registered raises the count by 2.
    auto it = m_outstanding.find(mac);
    if (it != m_outstanding.end())
        m_outstandingCount -= it.value().size();
    m_outstanding.insert(mac, m_fields);
    m_outstandingCount += m_fields.size();
}

void ParamsLoader::addField(const QString &field)
{
    if (!m_fields.contains(field))
        m_fieldOrder.append(field);
    m_fields.insert(field);
    QMutexLocker lock(&m_lock);
    for (auto it = m_outstanding.begin(); it != m_outstanding.end(); ++it) {
        if (!it.value().contains(field)) {
            it.value().insert(field);
            ++m_outstandingCount;
        }
    }
}

void ParamsLoader::addNodeField(const QString &mac, const QString &field)
{
    QMutexLocker lock(&m_lock);
    // A MAC that addNode() never saw gets an entry here too. It is missing from m_nodes, so the
    // stored-values read passes it by and it is asked in the passes alone.
    QSet<QString> &fields = m_outstanding[mac.toUpper()];
    if (!fields.contains(field)) {
        fields.insert(field);
        ++m_outstandingCount;
    }
}

void ParamsLoader::stop()
{
    m_stop.store(true, std::memory_order_release);
    // The read blocks in a local event loop until the GUI thread hands over the reply; a
    // GUI thread that waits for this loader cannot, so the read is cancelled instead.
    QMutexLocker lock(&m_lock);
    // m_api points to a local of run(), which clears the pointer under this same lock; outside the
    // lock the client could already be gone.
    if (m_api)
        m_api->stop();
}

int ParamsLoader::getUnreceivedParametersCount() const
{
    QMutexLocker lock(&m_lock);
    return m_outstandingCount;
}

QMap<QString, QSet<QString>> ParamsLoader::getUnreceived() const
{
    QMutexLocker lock(&m_lock);
    return m_outstanding;
}

QStringList ParamsLoader::describeUnanswered(const QMap<QString, QSet<QString>> &unanswered)
{
    // Listing every MAC of a large site would drown the log.
    const int namedMacs = 5;
    // Turns MAC-to-fields into field-to-MACs, the QMap giving the ascending field order. A field
    // that 7 nodes owe yields one line with the count 7, the first five MACs and an ellipsis.
    QMap<QString, QStringList> macsByField;
    for (auto it = unanswered.cbegin(); it != unanswered.cend(); ++it) {
        for (const QString &field : it.value())
            macsByField[field].append(it.key());
    }
    QStringList lines;
    for (auto it = macsByField.begin(); it != macsByField.end(); ++it) {
        QStringList macs = it.value();
        macs.sort();
        const int count = macs.size();
        QString named = QStringList(macs.mid(0, namedMacs)).join(QLatin1String(", "));
        if (count > namedMacs)
            named += QLatin1String(", ...");
        lines.append(count == 1 ? tr("\"%1\" was not answered by 1 node: %2").arg(it.key(), named)
                                : tr("\"%1\" was not answered by %2 nodes: %3").arg(it.key()).arg(count).arg(named));
    }
    return lines;
}

int ParamsLoader::getReceivedParametersCount() const
{
    // The total is taken once, when run() begins, so the difference is meaningful from then on.
    return getTotalParametersCount() - getUnreceivedParametersCount();
}

bool ParamsLoader::clearFlag(const QString &mac, const QString &field)
{
    QMutexLocker lock(&m_lock);
    auto it = m_outstanding.find(mac);
    if (it == m_outstanding.end())
        return false;
    // A repeated answer finds nothing to remove, so the count drops once per field however often a
    // node reports it.
    const bool owed = it.value().remove(field);
    if (owed)
        --m_outstandingCount;
    // Nodes that owe nothing leave the map, which lets askNodes() end early on an empty map.
    if (it.value().isEmpty())
        m_outstanding.erase(it);
    return owed;
}

void ParamsLoader::onReceiveParam(const QJsonObject &message)
{
    // Missing or wrongly typed levels become empty objects, so a malformed message ends at one of
    // the checks below.
    const QJsonObject data =
        message.value(QLatin1String("params")).toObject().value(QLatin1String("data")).toObject();
    if (data.isEmpty())
        return;
    const QString mac = data.value(QLatin1String("mac")).toString().toUpper();
    if (mac.isEmpty())
        return;
    const QJsonObject plist = data.value(QLatin1String("plist")).toObject();
    for (auto it = plist.constBegin(); it != plist.constEnd(); ++it)
        clearFlag(mac, it.key());
}

void ParamsLoader::run()
{
    // Fixed before the first read or request, so that whatever is struck off afterwards counts as
    // received.
    m_total.store(getUnreceivedParametersCount());
    ApiParameters api(m_document);
    {
        QMutexLocker lock(&m_lock);
        m_api = &api;
    }
    // A stop that came before the client existed still cancels its first read.
    if (isStopped())
        api.stop();

    if (m_readStored)
        readStoredValues(api);

    askNodes(api);

    // The lock is declared after api and so is released before api is destroyed; by then stop() no
    // longer finds the client.
    QMutexLocker lock(&m_lock);
    m_api = nullptr;
}

void ParamsLoader::readStoredValues(ApiParameters &api)
{
    const QStringList macs = m_nodes.keys();
    const QStringList fields = ordered(m_fields, m_fieldOrder);
    int next = 0;
    while (next < macs.size() && !isStopped()) {
        // mid() cuts the last group short: 45 nodes are read as 20, 20 and 5.
        const QStringList group = macs.mid(next, SavedValuesGroupSize);
        next += group.size();
        // A failed read (time-out, server error, no JSON) simply yields no values; a refused
        // one ends the read, since the server refuses every later request as well.
        ApiError error;
        updateValues(api.awaitRequestSavedParameters(group, fields, false, &error));
        if (ApiBase::isRefusal(error)) {
            {
                QMutexLocker lock(&m_lock);
                m_refusal = ApiBase::refusalText(error);
            }
            // Called outside the block above because stop() takes m_lock itself and the mutex is
            // not recursive. It ends this loop and keeps askNodes() from sending anything.
            stop();
        }
    }
}

QString ParamsLoader::getRefusal() const
{
    QMutexLocker lock(&m_lock);
    return m_refusal;
}

void ParamsLoader::updateValues(const QJsonDocument &reply)
{
    const QJsonArray nodes = reply.object().value(kNodeParameters).toArray();
    for (const QJsonValue &element : nodes) {
        const QJsonObject node = element.toObject();
        const QString mac = node.value(kMacAddress).toString().toUpper();
        if (mac.isEmpty())
            continue;
        for (const QString &field : qAsConst(m_fields)) {
            const QJsonValue entry = node.value(field);
            if (!entry.isObject())
                continue;
            const QJsonObject stored = entry.toObject();
            const QJsonValue value = stored.value(kValue);
            if (value.isNull())
                continue;
            const int elapsed = stored.value(kElapsed).toInt(0);
            // With an age limit of 60, a value stored 60 seconds ago is current and one of 61 is
            // older. A missing "elapsed" reads as 0 and is current.
            const bool older = elapsed > m_nodes.value(mac, 0);
            emit HandleResult(mac, field, value, older);
            // A current stored value counts as received; an older one is still asked.
            if (!older)
                clearFlag(mac, field);
        }
    }
}

bool ParamsLoader::streamOpen() const
{
    // After the server ended the session it refuses the requests, and the stream brings no
    // answers: the nodes are asked again once the user has logged in.
    if (!m_document || m_document->isSessionEnded())
        return false;
    return m_streamOpen.load();
}

void ParamsLoader::askNodes(ApiParameters &api)
{
    for (int pass = 0; pass < Passes; ++pass) {
        QMap<QString, QSet<QString>> owed;
        {
            QMutexLocker lock(&m_lock);
            // Each pass works on a copy, so no lock is held while sending or sleeping. A node that
            // answers during the pass is still asked from the copy; the next pass leaves it out.
            owed = m_outstanding;
        }
        if (owed.isEmpty() || isStopped())
            return;
        for (auto it = owed.cbegin(); it != owed.cend(); ++it) {
            if (isStopped())
                return;
            // A node added before any field was registered has an empty set and gets no request.
            // While the stream is closed the pauses still run, so a stream that reopens midway
            // serves the nodes that remain in the pass.
            if (!it.value().isEmpty() && streamOpen())
                api.asyncRequestParameters(it.key(), ordered(it.value(), m_fieldOrder));
            msleep(RequestPauseMs);
        }
        // Sleeping in steps of 100 ms lets a stop take effect within one step instead of after the
        // full second. With 100 nodes a pass takes about 5 s of request pauses plus this one.
        for (int step = 0; step < PassPauseSteps && !isStopped(); ++step)
            msleep(PassPauseStepMs);
    }
}
