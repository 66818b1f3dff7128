/*
 * Builds the node commands as function objects and runs one of them over a list of copied targets
 * on a worker thread. command() picks the function, start() stores it with the targets, argument
 * and document, and only then starts the thread, so run() reads them without a lock. The error
 * text is what both sides touch during a run, and it goes through the mutex. run() keeps its
 * client on its own stack and lends it to m_stop for as long as the loop lasts, which is how
 * stop() reaches a request under way.
 */
#include "ota/otaactionthread.h"

#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/apibase.h"
#include "network/apiparameters.h"

#include <QJsonObject>
#include <QMutexLocker>

namespace {

const QString kOtaFw = QStringLiteral("ota_fw");

// "ota_fw" pointing the node at the firmware and where to fetch it from.
QJsonObject firmwareTarget(const OTAActionThread::Target &node, const QString &address)
{
    return QJsonObject{{"git", node.git}, {"crc", node.crc}, {"size", node.size}, {"addr", address}};
}

// The address function is copied into the command and called once per node on the worker thread,
// because the address may depend on the target, as it does for a parent.
OTAActionThread::Command loadCommand(std::function<QString(const QVariant &, const OTAActionThread::Target &)> address)
{
    return [address](ApiParameters &client, const QVariant &argument, const OTAActionThread::Target &node) {
        return client.awaitSendParameter(node.mac, kOtaFw, firmwareTarget(node, address(argument, node)));
    };
}

} // namespace

// fromDialog matters for ActionFromNeighbor alone. A kind without a case yields an empty Command,
// which run() tests for before it creates a client.
OTAActionThread::Command OTAActionThread::command(OTAWindow::eAction kind, bool fromDialog)
{
    switch (kind) {
    case OTAWindow::ActionPassive:
        return loadCommand([](const QVariant &, const Target &) { return QStringLiteral("FFFF"); });
    case OTAWindow::ActionFromNeighbor:
        if (fromDialog)
            return loadCommand([](const QVariant &argument, const Target &) { return argument.toString(); });
        return loadCommand([](const QVariant &argument, const Target &) { return fullMacAddress(argument.toString()); });
    case OTAWindow::ActionFromGateway:
        return loadCommand([](const QVariant &, const Target &) { return QStringLiteral("0000"); });
    case OTAWindow::ActionFromParent:
        return loadCommand([](const QVariant &, const Target &node) { return fullMacAddress(node.parentMac.toUpper()); });
    case OTAWindow::ActionRequestParameters:
        return [](ApiParameters &client, const QVariant &, const Target &node) {
            return client.awaitRequestParameters(node.mac, requestedParameters());
        };
    case OTAWindow::ActionApply:
        return [](ApiParameters &client, const QVariant &, const Target &node) {
            return client.awaitPostGenericMessage(node.mac, ApiParameters::Apply, QString());
        };
    case OTAWindow::ActionCancel:
        return [](ApiParameters &client, const QVariant &, const Target &node) {
            // Cancelling reuses the load parameter, with a git of eight zeros and no crc, size or
            // address.
            return client.awaitSendParameter(node.mac, kOtaFw, QJsonObject{{"git", "00000000"}});
        };
    case OTAWindow::ActionReboot:
        return [](ApiParameters &client, const QVariant &, const Target &node) {
            return client.awaitPostGenericMessage(node.mac, ApiParameters::Reset, QStringLiteral("0002FFFF"));
        };
    }
    return Command();
}

QStringList OTAActionThread::requestedParameters()
{
    return {QStringLiteral("nbrs"),  QStringLiteral("fw_str"), QStringLiteral("host_fw"), QStringLiteral("hw_info"),
            QStringLiteral("ota_s"), QStringLiteral("ota_fw"), QStringLiteral("usb")};
}

OTAActionThread::OTAActionThread(QObject *parent)
    : QThread(parent)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProjectCloses)
{
}

OTAActionThread::~OTAActionThread()
{
    // Stop comes before the wait, so that the wait does not last for the remaining nodes. The wait
    // itself is needed because run() uses the members, and a QThread must not be destroyed while
    // running.
    stop();
    wait();
}

// Call it only when no run is in progress, since the fields run() reads are replaced here without
// a lock. The node pointers must not be null. With the default empty record, git and crc are empty
// and size is 0, which suits commands that send no firmware.
void OTAActionThread::start(const QList<DataNode *> &nodes, const QVariant &argument, Command command,
                            const QVariantMap &record)
{
    const QString git = record.value(QStringLiteral("GIT")).toString();
    const QString crc = record.value(QStringLiteral("CRC")).toString();
    const int size = record.value(QStringLiteral("Size")).toInt();
    m_targets.clear();
    m_targets.reserve(nodes.size());
    for (const DataNode *node : nodes) {
        Target target;
        target.mac = node->getMac();
        target.parentMac = node->value(QStringLiteral("parent_mac_address")).toString();
        target.git = git;
        target.crc = crc;
        target.size = size;
        m_targets.append(target);
    }
    m_argument = argument;
    m_command = std::move(command);
    // The document whose server the run talks to, taken here: the registry of the current
    // document is the GUI thread's. The project's close stops and waits for the run first.
    m_document = DocumentsManager::Instance()->getCurrentDocument();
    QThread::start(QThread::InheritPriority);
}

void OTAActionThread::stop()
{
    m_stop.stop();
}

QString OTAActionThread::getErrors() const
{
    QMutexLocker lock(&m_mutex);
    return m_errors;
}

void OTAActionThread::setErrors(const QString &errors)
{
    QMutexLocker lock(&m_mutex);
    m_errors = errors;
}

void OTAActionThread::run()
{
    setErrors(QString());
    Document *document = m_document;
    // The document pointer turns null if the document is deleted. The run then ends with no
    // Progress signal and an empty error text.
    if (!document || !m_command)
        return;
    ApiParameters client(document);
    m_stop.attach(&client);
    const int total = m_targets.size();
    emit Progress(0, total);
    QString errors;
    for (int i = 0; i < total; ++i) {
        // A stop during the second of five nodes lets that command return and Progress(2, 5) go
        // out, then ends the loop here before the third.
        if (m_stop.isStopped()) {
            errors.clear();
            break;
        }
        const Target &node = m_targets.at(i);
        const ApiError error = m_command(client, m_argument, node);
        // Every later request would be refused as well.
        if (ApiBase::isRefusal(error)) {
            // The refusal replaces the lines collected so far instead of joining them.
            errors = ApiBase::refusalText(error);
            emit Progress(i + 1, total);
            break;
        }
        if (error.getLevel() != ApiError::NoError) {
            if (!errors.isEmpty())
                errors += QLatin1Char('\n');
            // Both values go into one arg() call, so a percent sign in the first cannot be taken
            // for a placeholder by the second.
            errors += QStringLiteral("%1: %2").arg(node.mac, error.getMessage());
        }
        emit Progress(i + 1, total);
    }
    // Covers a stop that arrives during the last node or together with a refusal, when the check
    // at the top of the loop is not reached again.
    if (m_stop.isStopped())
        errors.clear();
    // Must happen before the client goes out of scope, or a later stop() could reach a destroyed
    // object.
    m_stop.detach();
    setErrors(errors);
}
