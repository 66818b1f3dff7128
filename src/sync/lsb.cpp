/*
 * Judges how the location service stands in a project by comparing what the anchors' nodes report
 * with what the anchors are configured to be. calcLsbState walks the anchors, anchorState turns
 * each into a running flag, a missing flag and a mismatch line, and stateOf folds the totals into
 * one state. Nothing is remembered between calls: findNewSlot and isStarted look up the current
 * document themselves, while calcLsbState works on the document it is given.
 */
#include "sync/lsb.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"

#include <QSet>

namespace {
const QString kRole = QStringLiteral("role");
const QString kSlot = QStringLiteral("slot");
const QString kSfd = QStringLiteral("sfd");
const QString kSf = QStringLiteral("sf");
const QString kSyncSlot = QStringLiteral("sync_slot");

// Every outcome of calcLsbState passes through here, so a caller's counters never keep values from
// an earlier call.
void writeCounters(int *running, int runningValue, int *missing, int missingValue)
{
    if (running)
        *running = runningValue;
    if (missing)
        *missing = missingValue;
}
}

QString LSB::getDisplayRole(eRole role)
{
    switch (role) {
    case Client:
        return QObject::tr("Client");
    case Distributor:
        return QObject::tr("Distributor");
    case Master:
        return QObject::tr("Master");
    }
    return QString::number(int(role));
}

QString LSB::getShortDisplayRole(eRole role)
{
    switch (role) {
    case Client:
        return QStringLiteral("S");
    case Distributor:
        return QStringLiteral("D");
    case Master:
        return QStringLiteral("M");
    }
    return QString();
}

// The rate is a period in milliseconds, shown as a frequency: 1000 / 250 gives 4 Hz. Any other
// value, 0 included, gives an empty text.
QString LSB::getDisplaySFD(int sfd)
{
    switch (sfd) {
    case 250:
        return QObject::tr("4 Hz");
    case 500:
        return QObject::tr("2 Hz");
    case 1000:
        return QObject::tr("1 Hz");
    default:
        return QString();
    }
}

LSB::eLsbState LSB::calcLsbState(Document *document, QString &message, int *running, int *missing)
{
    if (!document) {
        writeCounters(running, 0, missing, 0);
        return NotAvailable;
    }
    return calcLsbState(document, document->getTDOAModel()->getSettings(), message, running, missing);
}

LSB::eLsbState LSB::calcLsbState(Document *document, const TDOASettings &settings, QString &message, int *running,
                                 int *missing)
{
    if (!document || document->isLoadFromFile()) {
        writeCounters(running, 0, missing, 0);
        return NotAvailable;
    }

    int runningCount = 0;
    int missingCount = 0;
    int errors = 0;
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
    for (const Anchor *anchor : anchors) {
        const AnchorState state = anchorState(anchor, settings);
        runningCount += state.running ? 1 : 0;
        missingCount += state.missing ? 1 : 0;
        if (!state.mismatch.isEmpty()) {
            message += QLatin1Char('\n') + state.mismatch;
            ++errors;
        }
    }

    writeCounters(running, runningCount, missing, missingCount);
    return stateOf(runningCount, missingCount, errors);
}

// The checks run from role to rate to slot and stop at the first disagreement, so an anchor adds
// at most one mismatch line and counts as at most one error.
LSB::AnchorState LSB::anchorState(const Anchor *anchor, const TDOASettings &settings)
{
    AnchorState state;
    if (!anchor || anchor->isDeleted())
        return state;
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    // A missing role reads as Client, so an anchor without a sync configuration is not expected to
    // run as master.
    const bool configuredMaster = config.value(kRole, int(Client)).toInt() == Master;
    const DataNode *node = anchor->getChildNode();
    if (!node) {
        if (configuredMaster) {
            state.mismatch = QObject::tr("Anchor (name: %1) configured as master but has no association")
                                 .arg(anchor->value(QStringLiteral("name")).toString());
            // This case sets both the flag and a mismatch, so the project's state becomes Error,
            // not Off.
            state.missing = true;
        }
        return state;
    }

    const NodeParameters *parameters = node->getParameters();
    const QHash<QString, QVariant> sf = NodeParameters::toHash(parameters->value(kSf));
    // A node that does not run as master gives no mismatch. If it should, it only counts as
    // missing, which leads to Off or Partial.
    if (NodeParameters::superFrame(node->getHexNodeID(), sf) != 2) {
        state.missing = configuredMaster;
        return state;
    }

    state.running = true;
    const QString mac = node->getMac();
    if (!configuredMaster) {
        state.mismatch = QObject::tr("Synchronization master role (MAC: %1) does not match configuration").arg(mac);
        return state;
    }

    // Version 1 has one rate for the whole project; otherwise each anchor carries its own. With a
    // project rate of 500, an anchor rate of 250 and a node reporting 500, version 1 finds a match
    // and version 2 a mismatch.
    const bool projectWideRate = settings.getLSBVersion() == 1;
    const int actualRate = sf.value(kSfd, 0).toInt();
    const int configuredRate = projectWideRate ? settings.getSFD() : config.value(kSfd, 0).toInt();
    if (actualRate != configuredRate) {
        state.mismatch = QObject::tr("Synchronization master (MAC: %1) has a difference between the actual SFD value (%2) "
                                     "and the configuration value (%3)")
                             .arg(mac, getDisplaySFD(actualRate), getDisplaySFD(configuredRate));
        return state;
    }
    if (projectWideRate)
        return state;
    const QHash<QString, QVariant> syncSlot = NodeParameters::toHash(parameters->value(kSyncSlot));
    // A node that has not reported a sync slot is not judged on it; without this test its slot
    // would read as 0 and could look like a mismatch.
    if (syncSlot.isEmpty())
        return state;
    const int actualSlot = syncSlot.value(kSlot, 0).toInt();
    const int configuredSlot = config.value(kSlot, 0).toInt();
    if (actualSlot != configuredSlot) {
        state.mismatch = QObject::tr("Synchronization master (MAC: %1) has a difference between the actual slot number (%2) "
                                     "and the configuration value (%3)")
                             .arg(mac, QString::number(actualSlot), QString::number(configuredSlot));
    }
    return state;
}

// The order matters, as mismatches outrank the counts: 3 running and 1 missing give Partial, but
// Error as soon as there is one mismatch.
LSB::eLsbState LSB::stateOf(int running, int missing, int mismatches)
{
    if (mismatches > 0)
        return Error;
    if (running > 0 && missing > 0)
        return Partial;
    if (running > 0)
        return On;
    if (missing > 0)
        return Off;
    return NotAvailable;
}

// With slots 0, 1 and 3 in use, both 255 and -1 yield 2, while 3 comes back unchanged: a valid
// slot is not tested for being taken.
int LSB::findNewSlot(int slot)
{
    // Unsigned, so that a negative slot searches as well.
    if (static_cast<unsigned int>(slot) < static_cast<unsigned int>(NoSlot))
        return slot;
    QSet<int> taken;
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument()) {
        const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
        for (const Anchor *anchor : anchors) {
            if (anchor->isDeleted() || !anchor->hasSyncConfig())
                continue;
            // An anchor without a slot adds 255, which is never a candidate and so blocks nothing.
            taken.insert(anchor->getSyncConfig().value(kSlot, NoSlot).toInt());
        }
    }
    for (int candidate = 0; candidate < NoSlot; ++candidate) {
        if (!taken.contains(candidate))
            return candidate;
    }
    return 0;
}

// One reported period above 0 is enough. The configuration is not compared, so this can be true
// while calcLsbState gives Error.
bool LSB::isStarted()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return false;
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
    for (Anchor *anchor : anchors) {
        if (anchor->isDeleted() || anchor->isInactive())
            continue;
        const QHash<QString, QVariant> sf = NodeParameters::toHash(anchor->getParameter(kSf));
        if (sf.isEmpty())
            continue;
        if (sf.value(kSfd, 0).toInt() > 0)
            return true;
    }
    return false;
}
