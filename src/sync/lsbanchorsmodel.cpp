/*
 * Builds the table of sync roles, slots and rates for the anchors of the current document, which
 * is looked up again on each use. Reads go from data() to one function per item role and on to the
 * get functions, which compare the anchor's configuration with its node's reports. Edits enter
 * through setData(), which stores them in the anchor, adjusts the slot counts and then announces
 * the anchor to the nodes model. Slot sharing lives in m_slotUse, the largest slot and lowest gap
 * in two atomics; both are rebuilt from the whole anchor list, so rows hidden by the filter still
 * count.
 */
#include "sync/lsbanchorsmodel.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "sync/lsb.h"

#include <QColor>
#include <QFont>

#include <limits>

namespace {
const QString kRole = QStringLiteral("role");
const QString kSlot = QStringLiteral("slot");
const QString kSfd = QStringLiteral("sfd");
const QString kAddr = QStringLiteral("addr");
const QString kSf = QStringLiteral("sf");
const QString kSyncSlot = QStringLiteral("sync_slot");
const QString kNwkCfg = QStringLiteral("nwk_cfg");
const QString kRouter = QStringLiteral("router");
const QString kUnassignedAddress = QStringLiteral("0000");

// The rate a new master gets.
constexpr int kDefaultMasterSfd = 500;
// The counted slot of an anchor that takes no part in the slot counts.
constexpr int kNotCounted = std::numeric_limits<int>::min();

// Null when no document is open, so each caller has to test the result.
NodesModel *currentNodesModel()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getNodesModel() : nullptr;
}

QList<Anchor *> currentAnchors()
{
    NodesModel *nodes = currentNodesModel();
    return nodes ? nodes->getAnchors() : QList<Anchor *>();
}

// Unsigned, so that negative values fall outside as well.
bool isValidSlot(int slot)
{
    return static_cast<unsigned int>(slot) < static_cast<unsigned int>(LSB::NoSlot);
}

// An anchor without a stored role counts as a client, which lets callers pass an empty
// configuration.
int configuredRole(const QHash<QString, QVariant> &config)
{
    return config.value(kRole, int(LSB::Client)).toInt();
}

// " [text]" for texts of two characters or more; "?" and the empty text stay as they are.
QString wrapped(const QString &text)
{
    return text.size() >= 2 ? QStringLiteral(" [") + text + QLatin1Char(']') : text;
}

// The sync slot a node reports taking, with the role it takes it in.
QString slotTaken(LSB::eRole role, int slot)
{
    return QStringLiteral("%1: %2").arg(LSB::getDisplayRole(role)).arg(slot);
}
}

// The map tells the base class which of its anchor values sits in which column here; the role,
// slot, rate and state columns are served by this class alone. NoSlot as the current slot means
// that no shared slot is painted orange yet.
LsbAnchorsModel::LsbAnchorsModel(QObject *parent, int lsbVersion)
    : AnchorTableModel(parent, {{AnchorName, ColumnName},
                                {AnchorMac, ColumnMac},
                                {AnchorType, ColumnType},
                                {AnchorRouter, ColumnRouter},
                                {AnchorArea, ColumnArea}})
    , m_version(lsbVersion)
    , m_currentSlot(LSB::NoSlot)
    , m_arrow(QStringLiteral(":/images/arrow_down_16.png"))
{
}

LsbAnchorsModel::~LsbAnchorsModel() = default;

int LsbAnchorsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int LsbAnchorsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant LsbAnchorsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0
        || index.column() >= ColumnCount)
        return QVariant();
    Anchor *anchor = m_rows.at(index.row());
    if (!anchor)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(anchor, column);
    case Qt::DecorationRole:
        return dataDecorationRole(anchor, column);
    case Qt::EditRole:
        return dataEditRole(anchor, column);
    case Qt::ToolTipRole:
        return dataToolTipRole(anchor, column);
    case Qt::FontRole:
        return dataFontRole(anchor, column);
    case Qt::BackgroundRole:
        return dataBackgroundRole(anchor, column);
    case Qt::ForegroundRole:
        return dataForegroundRole(anchor, column);
    case Qt::CheckStateRole:
        return dataCheckStateRole(anchor, column);
    default:
        return QVariant();
    }
}

QVariant LsbAnchorsModel::dataDisplayRole(Anchor *anchor, int column) const
{
    switch (column) {
    case ColumnName:
        return getName(anchor);
    case ColumnMac:
        return getMac(anchor);
    case ColumnType:
        return getType(anchor);
    case ColumnRouter:
        return getRouter(anchor);
    case ColumnArea:
        return getArea(anchor);
    case ColumnRole:
        return getRole(anchor);
    case ColumnSlot:
        return getSlot(anchor);
    case ColumnSfd:
        return getSFD(anchor);
    case ColumnState:
        return getState(anchor);
    default:
        return QVariant();
    }
}

// Only the three configurable columns hand out an edit value, and it is the displayed one, so an
// editor opens on what the cell shows.
QVariant LsbAnchorsModel::dataEditRole(Anchor *anchor, int column) const
{
    if (column == ColumnRole || column == ColumnSlot || column == ColumnSfd)
        return dataDisplayRole(anchor, column);
    return QVariant();
}

// A gap of -1 means that no lower slot is free, so nothing is marked. With slots 0, 1 and 3 in use
// the gap is 2, and only the anchor on slot 3 passes. An anchor without a slot reads as 0, which
// is never above a gap.
bool LsbAnchorsModel::isAboveMinGap(Anchor *anchor) const
{
    const int gap = m_minGap.load(std::memory_order_acquire);
    return gap >= 0 && anchor->getSyncConfig().value(kSlot, 0).toInt() > gap;
}

QVariant LsbAnchorsModel::dataDecorationRole(Anchor *anchor, int column) const
{
    if (column == ColumnSlot && isAboveMinGap(anchor))
        return m_arrow;
    return QVariant();
}

QVariant LsbAnchorsModel::dataToolTipRole(Anchor *anchor, int column) const
{
    if (column == ColumnSlot && isAboveMinGap(anchor))
        return tr("First unused number - %1").arg(m_minGap.load(std::memory_order_acquire));
    return QVariant();
}

// Bold marks a slot counted for more than one anchor. A configuration without a slot reads as 0
// here because appendSlot() counts it under 0; the two defaults have to stay the same, or the
// weight would be looked up under another slot than the one counted.
QVariant LsbAnchorsModel::dataFontRole(Anchor *anchor, int column) const
{
    if (column != ColumnSlot || !anchor->hasSyncConfig())
        return QVariant();
    const int slot = anchor->getSyncConfig().value(kSlot, 0).toInt();
    if (m_slotUse.value(slot, 0) <= 1)
        return QVariant();
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

// Three conditions must hold together: the anchor has a slot, it is the slot of the current row or
// latest edit, and more than one anchor uses it. A missing slot reads as NoSlot here and so is
// never painted.
QVariant LsbAnchorsModel::dataBackgroundRole(Anchor *anchor, int column) const
{
    if (column != ColumnSlot || !anchor->hasSyncConfig())
        return QVariant();
    const int slot = anchor->getSyncConfig().value(kSlot, LSB::NoSlot).toInt();
    if (slot != LSB::NoSlot && slot == m_currentSlot && m_slotUse.value(slot, 0) > 1)
        return QColor(QStringLiteral("orange"));
    return QVariant();
}

QVariant LsbAnchorsModel::dataForegroundRole(Anchor *anchor, int column) const
{
    if (column != ColumnState)
        return QVariant();
    const DataNode *node = anchor->getChildNode();
    if (!node)
        return QVariant();
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    // Each report gets its own verdict, since both are weighed together below. One difference is
    // enough for dark red; grey needs both reports to be short of a match. A matching superframe
    // with no sync slot report therefore keeps the default colour.
    eState superFrame = NoReport;
    eState syncSlot = NoReport;
    getState20(node, config, superFrame);
    getState24(node, config, syncSlot);
    if (superFrame == Differs || syncSlot == Differs)
        return QColor(Qt::darkRed);
    if (superFrame != AsConfigured && syncSlot != AsConfigured)
        return QColor(Qt::lightGray);
    return QVariant();
}

// An invalid value makes the view draw no check box, so from version 2 on the role cell shows its
// value alone.
QVariant LsbAnchorsModel::dataCheckStateRole(Anchor *anchor, int column) const
{
    if (column != ColumnRole || m_version >= 2)
        return QVariant();
    return configuredRole(anchor->getSyncConfig()) == LSB::Master ? Qt::Checked : Qt::Unchecked;
}

QVariant LsbAnchorsModel::getName(Anchor *anchor) const
{
    return anchorValue(AnchorName, anchor);
}

QVariant LsbAnchorsModel::getMac(Anchor *anchor) const
{
    return anchorValue(AnchorMac, anchor);
}

QVariant LsbAnchorsModel::getType(Anchor *anchor) const
{
    return Anchor::getTypes().value(anchor->getType());
}

QVariant LsbAnchorsModel::getRouter(Anchor *anchor) const
{
    return anchorValue(AnchorRouter, anchor);
}

QVariant LsbAnchorsModel::getArea(Anchor *anchor) const
{
    return anchorValue(AnchorArea, anchor);
}

// Version 1 yields text, later versions the stored role number, or an invalid value when no role
// is stored. flags() converts this result to a number, so a change of type here also changes which
// cells can be edited.
QVariant LsbAnchorsModel::getRole(Anchor *anchor) const
{
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    if (m_version == 1)
        return configuredRole(config) == LSB::Master ? tr("Yes") : QString();
    return config.value(kRole);
}

QVariant LsbAnchorsModel::getSlot(Anchor *anchor) const
{
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    const auto it = config.constFind(kSlot);
    // A missing slot gives an empty cell instead of 0, because 0 is a valid slot.
    return it == config.constEnd() ? QVariant() : QVariant(it->toInt());
}

QVariant LsbAnchorsModel::getSFD(Anchor *anchor) const
{
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    // The rate belongs to masters only, so a rate left in another anchor's configuration is not
    // shown.
    if (configuredRole(config) != LSB::Master)
        return QVariant();
    return config.value(kSfd);
}

// From version 2 on, the sync slot text comes first and the superframe text follows in brackets. A
// sync slot as configured gives an empty text, so a running master then reads " [started]". Equal
// texts are shown once: two missing reports give a single "?", and two empty texts leave the cell
// empty. The verdict is ignored here, as the colour is worked out in dataForegroundRole().
QVariant LsbAnchorsModel::getState(Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    if (!node)
        return QString();
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    eState verdict = NoReport;
    const QString superFrame = getState20(node, config, verdict);
    if (m_version <= 1)
        return wrapped(superFrame);
    const QString syncSlot = getState24(node, config, verdict);
    if (superFrame == syncSlot)
        return superFrame;
    return syncSlot + wrapped(superFrame);
}

// Builds the candidates with the same helpers as getState(), so a changed text format also reaches
// the column width. NoSlot - 1 is the highest valid slot and stands for the widest number.
QStringList LsbAnchorsModel::getLongestStates() const
{
    const QStringList superFrames{tr("started"), tr("stopped"), tr("sync")};
    if (m_version <= 1)
        return {wrapped(superFrames.at(0)), wrapped(superFrames.at(1)), wrapped(superFrames.at(2))};
    QStringList texts;
    for (const LSB::eRole role : {LSB::Master, LSB::Distributor}) {
        for (const QString &superFrame : superFrames)
            texts.append(slotTaken(role, LSB::NoSlot - 1) + wrapped(superFrame));
    }
    return texts;
}

QString LsbAnchorsModel::getState20(const DataNode *node, const QHash<QString, QVariant> &config,
                                    eState &verdict) const
{
    // A report that is not a record counts as no report.
    const QVariantHash sf = NodeParameters::toHash(node->getParameters()->value(kSf));
    if (sf.isEmpty()) {
        verdict = NoReport;
        return QStringLiteral("?");
    }
    const bool master = configuredRole(config) == LSB::Master;
    const QString address = sf.value(kAddr).toString().toUpper();
    const int sfd = sf.value(kSfd).toInt();
    // No address, the unassigned address or a zero rate all mean that the node follows no
    // superframe. The verdict is AsConfigured for masters too, so a stopped master is told by its
    // text and not by the red colour.
    if (address.isEmpty() || address == kUnassignedAddress || sfd == 0) {
        verdict = AsConfigured;
        return master ? tr("stopped") : QString();
    }
    // The node names itself as the source of the superframe, so it runs as master. That matches
    // only an anchor configured as master; on another anchor it is a difference.
    if (address == node->getHexAddress()) {
        verdict = master ? AsConfigured : Differs;
        return tr("started");
    }
    // The node follows some other master. This is the normal case for a distributor or client and
    // needs no text, while a configured master should not be following anyone.
    verdict = master ? Differs : AsConfigured;
    return master ? tr("sync") : QString();
}

// Derives the role the node acts in from its report and compares role and slot with the
// configuration. For a distributor configured on slot 4, a report of slot 4 under another node's
// address matches and gives an empty text; slot 5 gives the role name followed by ": 5" and the
// verdict Differs.
QString LsbAnchorsModel::getState24(const DataNode *node, const QHash<QString, QVariant> &config,
                                    eState &verdict) const
{
    const QVariantHash syncSlot = NodeParameters::toHash(node->getParameters()->value(kSyncSlot));
    if (syncSlot.isEmpty()) {
        verdict = NoReport;
        return QStringLiteral("?");
    }
    const QString address = syncSlot.value(kAddr).toString().toUpper();
    const int slot = syncSlot.value(kSlot, 0).toInt();
    const bool own = address == node->getHexAddress();
    // The address decides first: a node reporting its own address acts as master. Otherwise a
    // taken slot makes it a distributor, and NoSlot a client.
    const int acting = own ? int(LSB::Master) : slot != LSB::NoSlot ? int(LSB::Distributor) : int(LSB::Client);
    // An anchor without configuration reads as client with NoSlot, so a node that takes no slot
    // matches it.
    if (acting == configuredRole(config) && slot == config.value(kSlot, LSB::NoSlot).toInt()) {
        verdict = AsConfigured;
        return QString();
    }
    verdict = Differs;
    if (slot != LSB::NoSlot)
        return slotTaken(own ? LSB::Master : LSB::Distributor, slot);
    return LSB::getDisplayRole(LSB::Client);
}

QVariant LsbAnchorsModel::ownHeader(int section) const
{
    switch (section) {
    case ColumnRole:
        return m_version == 1 ? tr("Master") : tr("Sync Role");
    case ColumnSlot:
        return tr("Sync Slot");
    case ColumnSfd:
        return tr("SFD");
    case ColumnState:
        return tr("State");
    default:
        return AnchorTableModel::ownHeader(section);
    }
}

// Editing follows the role: a slot can be changed only for a distributor or master, a rate only
// for a master. A role therefore has to be chosen first, and setRole() then supplies the starting
// slot and rate.
Qt::ItemFlags LsbAnchorsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0
        || index.column() >= ColumnCount)
        return Qt::NoItemFlags;
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    Anchor *anchor = m_rows.at(index.row());
    if (!anchor)
        return plain;
    // Text with version 1, where it reads as 0.
    const int role = getRole(anchor).toInt();
    switch (index.column()) {
    case ColumnRole:
        return m_version == 1 ? plain | Qt::ItemIsUserCheckable : plain | Qt::ItemIsEditable;
    case ColumnSlot:
        return role == LSB::Distributor || role == LSB::Master ? plain | Qt::ItemIsEditable : plain;
    case ColumnSfd:
        return role == LSB::Master ? plain | Qt::ItemIsEditable : plain;
    default:
        return plain;
    }
}

// Slot and role edits can move the largest slot and the gap, so both are computed again after the
// setter has stored the configuration; a rate edit touches neither. The announcement comes last,
// so that listeners read the new configuration.
bool LsbAnchorsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    Anchor *anchor = m_rows.at(index.row());
    if (!anchor)
        return false;
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case ColumnSfd:
            setSFD(anchor, value);
            break;
        case ColumnSlot:
            setSlot(anchor, value);
            calcNumbers();
            break;
        case ColumnRole:
            setRole(anchor, value);
            calcNumbers();
            break;
        default:
            return false;
        }
    } else if (role == Qt::CheckStateRole) {
        if (index.column() != ColumnRole)
            return false;
        // Only a full check makes a master; any other state turns the anchor into a client and so
        // drops its sync configuration.
        setRole(anchor, value.toInt() == Qt::Checked ? int(LSB::Master) : int(LSB::Client));
    } else {
        return false;
    }
    announceEdit(anchor);
    return true;
}

void LsbAnchorsModel::announceEdit(Anchor *anchor)
{
    // The window hears of it and repaints the row; the project does not count as changed
    // until the window saves the settings.
    if (NodesModel *nodes = currentNodesModel())
        nodes->updateAnchor(anchor, false);
}

// Releases one use of a slot. Slots that were never counted are ignored and a count stops at 0, so
// callers may pass NoSlot or an old slot without testing it first.
void LsbAnchorsModel::takeSlotUse(int slot)
{
    auto it = m_slotUse.find(slot);
    if (it != m_slotUse.end() && it.value() > 0)
        --it.value();
}

// Works on a copy of the configuration and stores it at the end. A distributor or master keeps a
// valid slot or is given a new one; a client loses the whole configuration. An unconfigured anchor
// made master, for which findNewSlot() returns 3, ends with slot 3 and rate 500, and the count of
// slot 3 grows by one.
void LsbAnchorsModel::setRole(Anchor *anchor, const QVariant &value)
{
    if (!anchor)
        return;
    const int role = value.toInt();
    QHash<QString, QVariant> config = anchor->getSyncConfig();
    config.insert(kRole, role);
    const int oldSlot = config.value(kSlot, LSB::NoSlot).toInt();
    if (role == LSB::Distributor || role == LSB::Master) {
        if (!isValidSlot(oldSlot)) {
            const int slot = LSB::findNewSlot(LSB::NoSlot);
            config.insert(kSlot, slot);
            takeSlotUse(LSB::NoSlot);
            // The search may come back without a valid slot. The result is stored all the same,
            // but no use is counted and no slot is highlighted.
            if (isValidSlot(slot)) {
                ++m_slotUse[slot];
                m_currentSlot = slot;
            } else {
                m_currentSlot = LSB::NoSlot;
            }
            updateColumn(ColumnSlot);
        }
        if (role == LSB::Master) {
            // A rate already set survives the change; only a missing or zero one is replaced.
            if (config.value(kSfd, 0).toInt() == 0)
                config.insert(kSfd, kDefaultMasterSfd);
        } else {
            config.remove(kSfd);
        }
        anchor->setSyncConfig(config);
        return;
    }
    anchor->delSyncConfig();
    // The old slot was read from the copy above, so it can still be released after the
    // configuration is gone.
    takeSlotUse(oldSlot);
    m_currentSlot = LSB::NoSlot;
    updateColumn(ColumnSlot);
}

// Accepts 0 up to NoSlot - 1 and drops other values without a change. The old use is released
// before the new one is counted, so choosing the same slot again leaves its count as it was.
// Moving one of two anchors from slot 4 to a free slot 5 takes slot 4 from 2 uses to 1 and slot 5
// from 0 to 1, and neither is bold.
void LsbAnchorsModel::setSlot(Anchor *anchor, const QVariant &value)
{
    if (!anchor)
        return;
    const int slot = value.toInt();
    if (!isValidSlot(slot))
        return;
    QHash<QString, QVariant> config = anchor->getSyncConfig();
    const int oldSlot = config.value(kSlot, LSB::NoSlot).toInt();
    config.insert(kSlot, slot);
    takeSlotUse(oldSlot);
    ++m_slotUse[slot];
    m_currentSlot = slot;
    updateColumn(ColumnSlot);
    anchor->setSyncConfig(config);
}

// No range is checked, and a value that does not convert to a number is stored as 0.
void LsbAnchorsModel::setSFD(Anchor *anchor, const QVariant &value)
{
    if (!anchor)
        return;
    QHash<QString, QVariant> config = anchor->getSyncConfig();
    config.insert(kSfd, value.toInt());
    anchor->setSyncConfig(config);
}

// Rows, row index and slot counts are all rebuilt between the begin and end of the reset, so a
// view that reads the model afterwards finds them in step. The filter applies to the rows only;
// the counts take the unfiltered list.
void LsbAnchorsModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    forgetAreaNames();
    followAreasOf(areaDocument());
    const QList<Anchor *> anchors = currentAnchors();
    for (Anchor *anchor : anchors) {
        if (anchor && !anchor->isDeleted() && isItemVisible(anchor))
            m_rows.append(anchor);
    }
    indexRows();
    refreshSlots(anchors);
    calcNumbers(anchors);
    endResetModel();
}

// Has to run after each change that shifts rows, since findRow() answers from this index alone and
// not from the list.
void LsbAnchorsModel::indexRows()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowOf.insert(m_rows.at(row), row);
}

void LsbAnchorsModel::insertItem(Anchor *anchor)
{
    if (!anchor || !isItemVisible(anchor))
        return;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    // Before the append, the size of the list is the number of the new row.
    m_rowOf.insert(anchor, m_rows.size());
    m_rows.append(anchor);
    endInsertRows();
    refreshSlots();
    calcNumbers();
}

void LsbAnchorsModel::updateItem(Anchor *anchor)
{
    const int row = findRow(anchor);
    if (row < 0)
        return;
    // The whole row is repainted, because a change to the anchor or its node can show in any
    // column.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    // A report from the node leaves the configuration alone: recount only when the
    // anchor's slot is not the one it was counted under.
    if (countedSlot(anchor) != m_countedSlot.value(anchor, kNotCounted))
        refreshSlots();
}

void LsbAnchorsModel::removeItem(Anchor *anchor)
{
    const int row = findRow(anchor);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    // Every row behind the removed one has moved up. The index is rebuilt before endRemoveRows(),
    // so that code reacting to the removal already gets correct answers from findRow().
    indexRows();
    endRemoveRows();
    refreshSlots();
    calcNumbers();
}

int LsbAnchorsModel::findRow(Anchor *anchor) const
{
    return anchor ? m_rowOf.value(anchor, -1) : -1;
}

Anchor *LsbAnchorsModel::getAnchor(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

void LsbAnchorsModel::setFilterShows(int bits)
{
    m_showFilter = static_cast<unsigned int>(bits);
}

void LsbAnchorsModel::setFilterPlace(const QSet<QString> &areaUids)
{
    m_placeFilter = areaUids;
}

// The tests run in order of weight. The area filter excludes first, even anchors with a role. A
// configured distributor or master, or a node that reports a slot, is then listed whatever the
// show bits say. Only the rest depend on the bits: with ShowRouters alone, an "ANCHOR" whose node
// is no router is hidden, while types other than "ANCHOR" and "BRIDGE" stay listed if they have a
// node.
bool LsbAnchorsModel::isItemVisible(Anchor *anchor) const
{
    if (!anchor)
        return false;
    if (!m_placeFilter.isEmpty() && !m_placeFilter.contains(anchor->getSubLocationUID()))
        return false;
    if (anchor->hasSyncConfig()) {
        const int role = configuredRole(anchor->getSyncConfig());
        if (role == LSB::Distributor || role == LSB::Master)
            return true;
    }
    const DataNode *node = anchor->getChildNode();
    if (node) {
        const QVariantHash syncSlot = NodeParameters::toHash(node->getParameters()->value(kSyncSlot));
        if (syncSlot.value(kSlot, LSB::NoSlot).toInt() != LSB::NoSlot)
            return true;
    } else if (!(m_showFilter & ShowUnassociated)) {
        return false;
    }
    // A router passes before the type is looked at, so it is listed even when the bit for its type
    // is off.
    if (node && (m_showFilter & ShowRouters) && node->getParameters()->isRouter())
        return true;
    const QString type = anchor->getType();
    if (!(m_showFilter & ShowAnchors) && type == QLatin1String("ANCHOR"))
        return false;
    if (m_showFilter & ShowBridges)
        return true;
    return type != QLatin1String("BRIDGE");
}

// Adds to the counts without looking whether the anchor is in them already; a second call without
// clearing first would count it twice and make its slot look shared.
void LsbAnchorsModel::appendSlot(Anchor *anchor)
{
    if (!anchor || !anchor->hasSyncConfig())
        return;
    const int slot = anchor->getSyncConfig().value(kSlot, 0).toInt();
    ++m_slotUse[slot];
    m_countedSlot.insert(anchor, slot);
}

// Has to follow the same conditions and default slot as refreshSlots() and appendSlot(). If they
// differed, updateItem() would see a change on each node report and recount every time.
int LsbAnchorsModel::countedSlot(const Anchor *anchor) const
{
    if (!anchor || anchor->isDeleted() || !anchor->hasSyncConfig())
        return kNotCounted;
    return anchor->getSyncConfig().value(kSlot, 0).toInt();
}

void LsbAnchorsModel::refreshSlots(const QList<Anchor *> &anchors)
{
    m_slotUse.clear();
    m_countedSlot.clear();
    for (Anchor *anchor : anchors) {
        if (anchor && !anchor->isDeleted())
            appendSlot(anchor);
    }
}

void LsbAnchorsModel::refreshSlots()
{
    // Without a document the previous counts are kept instead of being cleared.
    if (!currentNodesModel())
        return;
    refreshSlots(currentAnchors());
}

// Marks each used slot in a list that is only as long as the largest slot requires. Slots 0, 1 and
// 3 give used, used, free, used: the largest is 3 and the gap 2. Slots 0, 1 and 2 leave no free
// entry, so indexOf() returns -1, as it does for an empty list. Shared slots just set the same
// mark again.
void LsbAnchorsModel::calcNumbers(const QList<Anchor *> &anchors)
{
    int largest = -1;
    QVector<bool> used;
    for (const Anchor *anchor : anchors) {
        if (!anchor || anchor->isDeleted() || !anchor->hasSyncConfig())
            continue;
        const int slot = anchor->getSyncConfig().value(kSlot, 0).toInt();
        if (!isValidSlot(slot))
            continue;
        // New entries start as false, so slots skipped by the growth count as free until an anchor
        // marks them.
        if (used.size() <= slot)
            used.resize(slot + 1);
        largest = qMax(largest, slot);
        used[slot] = true;
    }
    // The two values are stored one after the other, so a reader on another thread can briefly see
    // a new largest slot beside the old gap.
    m_maxNumber.store(largest);
    m_minGap.store(int(used.indexOf(false)));
}

void LsbAnchorsModel::calcNumbers()
{
    calcNumbers(currentAnchors());
}

int LsbAnchorsModel::getMaxNumber() const
{
    return m_maxNumber.load(std::memory_order_acquire);
}

int LsbAnchorsModel::getMinGap() const
{
    return m_minGap.load(std::memory_order_acquire);
}

void LsbAnchorsModel::setCurrentRow(int row)
{
    Anchor *anchor = getAnchor(row);
    // An invalid row or an anchor without configuration gives NoSlot, which removes the orange
    // from the cells that had it.
    const int slot = anchor && anchor->hasSyncConfig() ? anchor->getSyncConfig().value(kSlot).toInt() : LSB::NoSlot;
    if (slot == m_currentSlot)
        return;
    m_currentSlot = slot;
    updateColumn(ColumnSlot);
}

// Moves one use between slots in the counts only; the anchor's own configuration is not touched. A
// new slot outside the valid range just releases the old one and clears the highlight.
void LsbAnchorsModel::changeSlot(int oldSlot, int newSlot)
{
    takeSlotUse(oldSlot);
    if (isValidSlot(newSlot)) {
        ++m_slotUse[newSlot];
        m_currentSlot = newSlot;
    } else {
        m_currentSlot = LSB::NoSlot;
    }
    updateColumn(ColumnSlot);
}

// Repaints the column in all rows, because a changed count or current slot alters the font and
// background of other anchors' cells too. With fewer than two rows nothing is sent; a single row
// is repainted through updateItem().
void LsbAnchorsModel::updateColumn(eColumns column)
{
    if (m_rows.size() < 2)
        return;
    emit dataChanged(index(0, column), index(m_rows.size() - 1, column));
}
