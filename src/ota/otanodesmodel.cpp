/*
 * Table model of the current document's nodes, one per row, with their firmware, hardware and OTA
 * load. data() finds the node in m_rows and passes it to one method per role; many of the texts
 * come from the cache in m_reports, whose entries are rebuilt when the JSON they were made from
 * differs. Texts that also depend on the loaded firmware record are dropped with the whole cache
 * in setFilterFile. That call, like setFilterInterval, resets the ticks through usageUpdate. Rows
 * and cache hold node pointers, so a node must leave both before it is destroyed.
 */
#include "ota/otanodesmodel.h"

#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "ota/otamatching.h"
#include "views/devicetype.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

// Keys under which a node's reports are stored. The objects "ota_fw" and "ota_s" both carry "crc"
// and "git"; "addr" is read from the first, the page counts "p_r" and "p_t" from the second.
const QString kOtaFw = QStringLiteral("ota_fw");
const QString kOtaS = QStringLiteral("ota_s");
const QString kCrc = QStringLiteral("crc");
const QString kGit = QStringLiteral("git");
const QString kAddr = QStringLiteral("addr");
const QString kPagesReceived = QStringLiteral("p_r");
const QString kPagesTotal = QStringLiteral("p_t");
const QString kFwStr = QStringLiteral("fw_str");
const QString kHostFw = QStringLiteral("host_fw");
const QString kHwInfo = QStringLiteral("hw_info");
const QString kCbid = QStringLiteral("cbid");
const QString kMacAddress = QStringLiteral("mac_address");
const QString kParentMac = QStringLiteral("parent_mac_address");
const QString kOtaLastHeard = QStringLiteral("ota_last_heard");
const QString kName = QStringLiteral("name");
const QString kNoImage = QStringLiteral("00000000");
// Values of "addr" that targetOf singles out; another non-empty address means a neighbor. They
// compare as text, letter case included.
const QString kPassiveAddr = QStringLiteral("FFFF");
const QString kGatewayAddr = QStringLiteral("0000");

// Keys of the loaded firmware record. "CRC" and "GIT" are read both from the record itself and
// from the entries of "Components", "SN" from the entries only.
const QString kFileCrc = QStringLiteral("CRC");
const QString kFileGit = QStringLiteral("GIT");
const QString kFileComponents = QStringLiteral("Components");
const QString kFileSerial = QStringLiteral("SN");

// Elapsed times from this many seconds on are shown in days.
constexpr qint64 kDaysFromSeconds = 49 * 3600;

// Indexed by column number, so the order must follow the column enum. The texts are only marked
// for translation here; headerData translates them when asked.
const char *const kHeaders[OTANodesModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("OTANodesModel", "Name"),       QT_TRANSLATE_NOOP("OTANodesModel", "Type"),
    QT_TRANSLATE_NOOP("OTANodesModel", "MAC"),        QT_TRANSLATE_NOOP("OTANodesModel", "Parent MAC"),
    QT_TRANSLATE_NOOP("OTANodesModel", "Router"),     QT_TRANSLATE_NOOP("OTANodesModel", "Firmware"),
    QT_TRANSLATE_NOOP("OTANodesModel", "Match"),      QT_TRANSLATE_NOOP("OTANodesModel", "Hardware"),
    QT_TRANSLATE_NOOP("OTANodesModel", "Inactivity"), QT_TRANSLATE_NOOP("OTANodesModel", "Load (%)"),
    QT_TRANSLATE_NOOP("OTANodesModel", "OTA State"),  QT_TRANSLATE_NOOP("OTANodesModel", "OTA Elapsed"),
};

QVariant parameter(const DataNode *node, const QString &key)
{
    return node->getParameters()->value(key);
}

// A parameter holding a JSON object, whichever form it was stored in; empty otherwise.
QJsonObject objectParameter(const DataNode *node, const QString &key)
{
    const NodeParameters *parameters = node->getParameters();
    const auto found = parameters->constFind(key);
    if (found == parameters->constEnd())
        return QJsonObject();
    return NodeParameters::jsonValue(found.value()).toObject();
}

// A parameter holding a JSON array, whichever form it was stored in; empty otherwise.
QJsonArray arrayParameter(const DataNode *node, const QString &key)
{
    const NodeParameters *parameters = node->getParameters();
    const auto found = parameters->constFind(key);
    if (found == parameters->constEnd())
        return QJsonArray();
    return NodeParameters::jsonValue(found.value()).toArray();
}

// Image identifiers and addresses arrive as text; a number is read as its digits.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Seventeen significant digits print whole numbers up to 2^53 in full, so 12345678 reads as
    // "12345678", without an exponent, and can be compared with the record's text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

// It takes both identifiers to name an image: one of them empty or equal to kNoImage is enough to
// treat the report as naming none.
bool holdsImage(const QString &crc, const QString &git)
{
    return !crc.isEmpty() && crc != kNoImage && !git.isEmpty() && git != kNoImage;
}

QString indentedJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// The 0-based column of a cell, -1 for a column outside the table.
int validColumn(const QModelIndex &index)
{
    return index.column() >= 0 && index.column() < OTANodesModel::ColumnCount ? index.column() : -1;
}

} // namespace

OTANodesModel::OTANodesModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

OTANodesModel::~OTANodesModel() = default;

// Inactivity wins over the type: an inactive node is light gray whatever it is. A type outside the
// cases yields an invalid QColor.
QColor OTANodesModel::GetNodeTypeColor(eNodeType type, bool active)
{
    if (!active)
        return QColor(Qt::lightGray);
    switch (type) {
    case NodeWin:
    case NodeTag:
    case NodeOther:
        return QColor(Qt::black);
    case NodeAnchor:
        return QColor(Qt::darkGreen);
    case NodeBridge:
        return QColor(Qt::darkBlue);
    case NodeMobile:
    case NodeNav:
        return QColor(127, 79, 0);
    case NodeAsset:
        return QColor(Qt::darkGray);
    default:
        return QColor();
    }
}

// A table has no children, so a valid parent must report zero rows; otherwise code that walks the
// model as a tree would find the same rows again under a cell.
int OTANodesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int OTANodesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OTANodesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return tr(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The checkable column must agree with dataCheckStateRole, which returns a state for the name
// column alone.
Qt::ItemFlags OTANodesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == ColumnName)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant OTANodesModel::data(const QModelIndex &index, int role) const
{
    const int column = index.isValid() ? validColumn(index) : -1;
    if (column < 0 || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    DataNode *node = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(column, node);
    case Qt::ToolTipRole:
        return dataTooltipRole(column, node);
    case Qt::TextAlignmentRole:
        return dataTextAlignmentRole(column, node);
    case Qt::ForegroundRole:
        return dataTextColorRole(column, node);
    case Qt::CheckStateRole:
        return dataCheckStateRole(column, node);
    case Qt::UserRole:
        return dataUserRole(column, node);
    case SortRole:
        return dataSortRole(column, node);
    default:
        return QVariant();
    }
}

// The model does not store the tick here: it emits DataChanged with the node and the wanted state
// and returns false, so the shown tick stays until m_unchecked changes, for example by setChecked.
// A row outside the table is passed on as a null node.
bool OTANodesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return false;
    DataNode *node = index.row() >= 0 && index.row() < m_rows.size() ? m_rows.at(index.row()) : nullptr;
    emit DataChanged(node, value.toBool());
    return false;
}

QVariant OTANodesModel::dataDisplayRole(int column, DataNode *node) const
{
    switch (column) {
    case ColumnName: {
        // A dynamic_cast of a null parent gives null, so a node without a parent, or with one of
        // another kind, shows an empty name.
        IProperties *item = node->parent();
        if (dynamic_cast<Anchor *>(item) || dynamic_cast<TrackableObject *>(item))
            return item->value(kName).toString();
        return QString();
    }
    case ColumnType:
        return dataType(node);
    case ColumnMac:
        return node->value(kMacAddress).toString();
    case ColumnParentMac:
        return node->value(kParentMac).toString();
    case ColumnRouter:
        return node->getParameters()->isRouter() ? tr("Yes") : QString();
    case ColumnFirmware:
        return dataVersionSW(node, Qt::DisplayRole);
    case ColumnMatch:
        return isMatched(node) ? tr("Yes") : QString();
    case ColumnHardware:
        return dataVersionHW(node, Qt::DisplayRole);
    case ColumnInactivity:
        return dataTime(node->getLastHeard());
    case ColumnLoad:
        return dataOtaPercent(node);
    case ColumnOtaState:
        return dataOtaState(node, Qt::DisplayRole);
    case ColumnOtaElapsed:
        // A time left from an earlier load is not shown once the node names no target.
        if (reportsWithTarget(node).target.state == StateNone)
            return QString();
        return dataTime(node->value(kOtaLastHeard).toDateTime());
    default:
        return QVariant();
    }
}

QVariant OTANodesModel::dataTooltipRole(int column, DataNode *node) const
{
    switch (column) {
    case ColumnFirmware:
        return dataVersionSW(node, Qt::ToolTipRole);
    case ColumnHardware:
        return dataVersionHW(node, Qt::ToolTipRole);
    case ColumnLoad: {
        Reports &entry = reportsWithTarget(node);
        // percentOf is also called for its effect: when "ota_s" changed it refreshes entry.otaS
        // and entry.percent and clears percentTipKnown, so it must run before the tip is tested
        // below.
        if (entry.target.state == StateNone || percentOf(entry, node).isEmpty())
            return QString();
        if (!entry.percentTipKnown) {
            // Both values go into one arg() call, which fills the markers in a single pass, so a
            // percent sign in an inserted text is not read as a marker.
            entry.percentTip = tr("Downloaded: %1\n%2").arg(entry.percent, indentedJson(entry.otaS));
            entry.percentTipKnown = true;
        }
        return entry.percentTip;
    }
    case ColumnOtaState:
        return dataOtaState(node, Qt::ToolTipRole);
    default:
        return dataDisplayRole(column, node);
    }
}

QVariant OTANodesModel::dataTextColorRole(int, DataNode *node) const
{
    return GetNodeTypeColor(getNodeType(node), node->isActive(static_cast<unsigned int>(m_interval)));
}

QVariant OTANodesModel::dataCheckStateRole(int column, DataNode *node) const
{
    if (column != ColumnName)
        return QVariant();
    return isChecked(node) ? Qt::Checked : Qt::Unchecked;
}

QVariant OTANodesModel::dataTextAlignmentRole(int column, DataNode *) const
{
    switch (column) {
    case ColumnRouter:
    case ColumnMatch:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case ColumnLoad:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant OTANodesModel::dataUserRole(int, DataNode *node) const
{
    return node->toVariant();
}

QVariant OTANodesModel::dataDecorationRole(int, DataNode *) const
{
    return QVariant();
}

QVariant OTANodesModel::dataFontRole(int, DataNode *) const
{
    return QVariant();
}

// Times sort as seconds and loads as numbers, since as text "10:00:00" would come before
// "9:00:00". Rows without a target give -1, which puts them before a load of 0 percent or a time
// in the past.
QVariant OTANodesModel::dataSortRole(int column, DataNode *node) const
{
    // Seconds since a time; a node never heard sorts after every other.
    auto secondsSince = [](const QDateTime &time) {
        return time.isValid() ? (Clock::currentMSecsSinceEpoch() - time.toMSecsSinceEpoch()) / 1000
                              : std::numeric_limits<qint64>::max();
    };
    switch (column) {
    case ColumnInactivity:
        return secondsSince(node->getLastHeard());
    case ColumnOtaElapsed:
        if (reportsWithTarget(node).target.state == StateNone)
            return qint64(-1);
        return secondsSince(node->value(kOtaLastHeard).toDateTime());
    case ColumnLoad: {
        const QString percent = dataOtaPercent(node);
        // The text is padded and ends in a percent sign: " 24.7%" is trimmed, loses its last
        // character and reads as 24.7.
        return percent.isEmpty() ? -1.0 : percent.trimmed().chopped(1).toDouble();
    }
    default:
        return dataDisplayRole(column, node);
    }
}

// The label follows the kind getNodeType derives, so a WIN node under an anchor is named as an
// anchor or a bridge. A kind without a case of its own takes the label of "CP".
QString OTANodesModel::dataType(DataNode *node) const
{
    switch (getNodeType(node)) {
    case NodeWin:
        return DataNode::getTypes().value(QStringLiteral("WIN"));
    case NodeAnchor:
        return Anchor::getTypes().value(QStringLiteral("ANCHOR"));
    case NodeBridge:
        return Anchor::getTypes().value(QStringLiteral("BRIDGE"));
    case NodeTag:
        return DataNode::getTypes().value(QStringLiteral("TO"));
    case NodeMobile:
        return TrackableObject::getTypes().value(QStringLiteral("MOBILE"));
    case NodeNav:
        return TrackableObject::getTypes().value(QStringLiteral("NAV"));
    case NodeAsset:
        return TrackableObject::getTypes().value(QStringLiteral("ASSET"));
    default:
        return DataNode::getTypes().value(QStringLiteral("CP"));
    }
}

QString OTANodesModel::dataVersionSW(DataNode *node, Qt::ItemDataRole role) const
{
    // The tooltip gives each firmware its own line, the cell joins them with commas: the node's
    // own version first, then the "fw_str" of the hosts in reported order.
    const QLatin1String separator = role == Qt::ToolTipRole ? QLatin1String("\n") : QLatin1String(", ");
    QString text = node->getParameters()->swVersion();
    const QJsonArray hosts = NodeParameters::jsonValue(parameter(node, kHostFw)).toArray();
    for (const QJsonValue host : hosts) {
        if (!text.isEmpty())
            text += separator;
        text += textOf(host.toObject().value(kFwStr));
    }
    return text;
}

QString OTANodesModel::dataVersionHW(DataNode *node, Qt::ItemDataRole role) const
{
    const NodeParameters *parameters = node->getParameters();
    const auto found = parameters->constFind(kHwInfo);
    if (found == parameters->constEnd())
        return QString();
    const bool tooltip = role == Qt::ToolTipRole;
    const QJsonValue info = NodeParameters::jsonValue(found.value());
    // A record in another form than an object is rare: built each time.
    if (!info.isObject())
        return hardwareText(node, info, tooltip);
    Reports &entry = m_reports[node];
    const QJsonObject object = info.toObject();
    // Both texts are tied to the stored "hw_info": a differing object rebuilds the short text at
    // once and leaves the tooltip for its first request. A change outside "hw_info" does not
    // trigger a rebuild.
    if (!entry.hardwareKnown || entry.hwInfo != object) {
        entry.hwInfo = object;
        entry.hardware = hardwareText(node, info, false);
        entry.hardwareKnown = true;
        entry.hardwareTipKnown = false;
    }
    if (!tooltip)
        return entry.hardware;
    if (!entry.hardwareTipKnown) {
        entry.hardwareTip = hardwareText(node, info, true);
        entry.hardwareTipKnown = true;
    }
    return entry.hardwareTip;
}

// Joins the version and "cbid" with a comma when both are present, and otherwise gives the one
// there is or an empty text. Only the tooltip adds the device description to "cbid".
QString OTANodesModel::hardwareText(const DataNode *node, const QJsonValue &info, bool tooltip) const
{
    const QString version = node->getParameters()->hwVersion();
    QString cbid = textOf(info.toObject().value(kCbid));
    if (tooltip && !cbid.isEmpty())
        cbid += QStringLiteral(" - ") + DeviceType::GetDeviceTypeDescription(cbid);
    if (!version.isEmpty() && !cbid.isEmpty())
        return version + QStringLiteral(", ") + cbid;
    return version.isEmpty() ? cbid : version;
}

QString OTANodesModel::dataTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QStringLiteral("-");
    // A time ahead of this machine's clock comes from clock skew: it reads as just now.
    const qint64 seconds =
        qMax<qint64>(0, (Clock::currentMSecsSinceEpoch() - dateTime.toMSecsSinceEpoch()) / 1000);
    // 176400 seconds are 49 hours, shown as 49 / 24 = 2 days; one second less still reads
    // "48:59:59".
    if (seconds >= kDaysFromSeconds)
        return tr("%1 days").arg(seconds / 3600 / 24);
    // Built by hand: the view asks for two of these per row every second.
    QString text = QString::number(seconds / 3600);
    const int minutes = int((seconds / 60) % 60);
    const int rest = int(seconds % 60);
    // Minutes and seconds are below 60, so each splits into two single digits, while the hours are
    // not padded: 3725 seconds give "1:02:05".
    const QChar digits[] = {QLatin1Char(':'), QLatin1Char('0' + minutes / 10), QLatin1Char('0' + minutes % 10),
                            QLatin1Char(':'), QLatin1Char('0' + rest / 10),    QLatin1Char('0' + rest % 10)};
    text.append(digits, 6);
    return text;
}

// The load is shown only while "ota_fw" names an image, even if "ota_s" still holds page counts.
QString OTANodesModel::dataOtaPercent(DataNode *node) const
{
    Reports &entry = reportsWithTarget(node);
    if (entry.target.state == StateNone)
        return QString();
    return percentOf(entry, node);
}

// Returns the load text kept in the entry and rebuilds it when "ota_s" differs from the stored
// copy. The reference points into the entry, so it must not be kept past a change to m_reports.
const QString &OTANodesModel::percentOf(Reports &entry, const DataNode *node) const
{
    const QJsonObject status = objectParameter(node, kOtaS);
    if (entry.statusKnown && entry.otaS == status)
        return entry.percent;
    entry.otaS = status;
    entry.statusKnown = true;
    entry.percentTipKnown = false;
    // A status that names no image gives an empty text, which the callers take as no load to show.
    if (!holdsImage(textOf(status.value(kCrc)), textOf(status.value(kGit)))) {
        entry.percent.clear();
        return entry.percent;
    }
    // Going through QVariant also reads counts sent as text, for which QJsonValue::toInt would
    // give 0.
    const int received = status.value(kPagesReceived).toVariant().toInt();
    const int total = status.value(kPagesTotal).toVariant().toInt();
    // A page total of zero shows as zero load, which keeps it out of the division. Otherwise 37 of
    // 150 pages give 24.67, printed with one decimal and padded to five characters before the
    // sign: " 24.7%".
    if (total == 0)
        entry.percent = QStringLiteral("  0.0%");
    else
        entry.percent = QStringLiteral("%1%").arg(received * 100.0 / total, 5, 'f', 1, QLatin1Char(' '));
    return entry.percent;
}

// stateText also reads the loaded record through componentOf, and the entry does not keep track of
// that. Hence the record may only change together with a cleared cache; otherwise a "2/3" from the
// former file would remain.
QString OTANodesModel::dataOtaState(DataNode *node, Qt::ItemDataRole role) const
{
    Reports &entry = reportsWithTarget(node);
    if (role == Qt::ToolTipRole) {
        if (!entry.stateTipKnown) {
            entry.stateTip = stateText(entry.target, entry.otaFw, true);
            entry.stateTipKnown = true;
        }
        return entry.stateTip;
    }
    if (!entry.stateKnown) {
        entry.state = stateText(entry.target, entry.otaFw, false);
        entry.stateKnown = true;
    }
    return entry.state;
}

// Builds the text from the source of the load, the place of the image in the loaded file and, for
// the tooltip, the raw "ota_fw". Loading the second of three components from a neighbor reads
// "Active NB 2/3" when untranslated.
QString OTANodesModel::stateText(const Target &target, const QJsonObject &otaFw, bool tooltip) const
{
    if (target.state == StateNone)
        return QString();
    QString text;
    switch (target.state) {
    case StatePassive:
        text = tr("Passive");
        break;
    case StateGateway:
        text = tooltip ? QLatin1Char(' ') + tr("Active, downloading from gateway") + QLatin1String(" (") + tr("GW")
                             + QLatin1Char(')')
                       : tr("Active") + QLatin1Char(' ') + tr("GW");
        break;
    default:
        text = tooltip ? QLatin1Char(' ') + tr("Active, downloading from neighbor") + QLatin1String(" (") + tr("NB")
                             + QLatin1Char(')')
                       : tr("Active") + QLatin1Char(' ') + tr("NB");
        break;
    }
    const QString component = componentOf(target);
    // componentOf gives "?" both when no record is loaded and when the image is not in the loaded
    // one; the tooltip tells the two apart by m_record.
    const bool unknown = component == QLatin1String("?");
    text += unknown ? QStringLiteral(" ???") : QLatin1Char(' ') + component;
    if (!tooltip)
        return text;
    if (unknown) {
        text += QLatin1Char('\n');
        text += m_record.isEmpty() ? tr("(firmware is not selected)") : tr("(another, not selected firmware is loading)");
    }
    return text + QLatin1Char('\n') + indentedJson(otaFw);
}

int OTANodesModel::getFirmwareState(DataNode *node) const
{
    return node ? target(node).state : int(StateNone);
}

QString OTANodesModel::getComponent(DataNode *node) const
{
    return componentOf(target(node));
}

OTANodesModel::Target OTANodesModel::target(const DataNode *node) const
{
    return reportsWithTarget(node).target;
}

// Finds the node's entry, creating it on first use, and derives the target anew only when "ota_fw"
// differs from the stored copy. The comparison runs on each call, so a changed parameter needs no
// notice to the cache. The reference lies inside m_reports and must not be used after the entry is
// removed or the cache cleared.
OTANodesModel::Reports &OTANodesModel::reportsWithTarget(const DataNode *node) const
{
    Reports &entry = m_reports[node];
    const QJsonObject otaFw = objectParameter(node, kOtaFw);
    if (entry.targetKnown && entry.otaFw == otaFw)
        return entry;
    entry.otaFw = otaFw;
    entry.target = targetOf(otaFw);
    entry.targetKnown = true;
    // Both texts were built from the former target and must be built again on the next request.
    entry.stateKnown = false;
    entry.stateTipKnown = false;
    // The load is shown only with a target: its text is read afresh with the next one.
    entry.statusKnown = false;
    entry.percentTipKnown = false;
    return entry;
}

// The address counts only once an image is named. A missing "addr" means passive, "0000" the
// gateway, and another text such as "0012" a neighbor. The identifiers are kept even when they
// name no image, so callers must go by the state.
OTANodesModel::Target OTANodesModel::targetOf(const QJsonObject &object)
{
    Target result;
    result.crc = textOf(object.value(kCrc));
    result.git = textOf(object.value(kGit));
    if (!holdsImage(result.crc, result.git))
        return result;
    const QString address = textOf(object.value(kAddr));
    if (address.isEmpty() || address == kPassiveAddr)
        result.state = StatePassive;
    else if (address == kGatewayAddr)
        result.state = StateGateway;
    else
        result.state = StateNeighbor;
    return result;
}

bool OTANodesModel::isMatched(const DataNode *node) const
{
    if (m_record.isEmpty())
        return false;
    // The match reads the node's "hw_info" and "host_fw" and nothing else of it.
    Reports &entry = m_reports[node];
    const QJsonObject hardware = objectParameter(node, kHwInfo);
    const QJsonArray hosts = arrayParameter(node, kHostFw);
    // The parameters compare by content, so the matcher runs again only when one of the two
    // changed. The record is not part of the comparison: a new one needs the cache cleared first.
    if (!entry.matchKnown || entry.matchHwInfo != hardware || entry.matchHostFw != hosts) {
        entry.matchHwInfo = hardware;
        entry.matchHostFw = hosts;
        entry.matched = OTA::isNodeMatched(m_record, node);
        entry.matchKnown = true;
    }
    return entry.matched;
}

// An empty text means the image is the loaded file itself, "?" that the record does not contain
// it; otherwise the result is its place among the components.
QString OTANodesModel::componentOf(const Target &target) const
{
    if (m_record.isEmpty())
        return QStringLiteral("?");
    if (target.crc == m_fileCrc && target.git == m_fileGit)
        return QString();
    for (const Component &component : m_components) {
        // The serial is shown one higher than stored: "SN" 1 in a file of three components gives
        // "2/3".
        if (component.crc == target.crc && component.git == target.git)
            return QStringLiteral("%1/%2").arg(component.serial + 1).arg(m_components.size());
    }
    return QStringLiteral("?");
}

// Rebuilds the rows from the document under a model reset, so views drop their selection and held
// indexes. The cache goes too, since its keys are node addresses and a later node could be created
// at the same one.
void OTANodesModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    m_reports.clear();
    const QList<DataNode *> nodes = documentNodes();
    for (DataNode *node : nodes) {
        if (isVisible(node))
            m_rows.append(node);
    }
    endResetModel();
}

// Lets go of the node pointers in rows and cache; the ticks, the filters and the loaded record
// stay.
void OTANodesModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    m_reports.clear();
    endResetModel();
}

void OTANodesModel::updateTable()
{
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(m_rows.size() - 1, ColumnCount - 1));
}

void OTANodesModel::updateRow(DataNode *node)
{
    const int row = findRow(node);
    // A node without a row leads to a repaint of the whole table.
    if (row < 0)
        updateTable();
    else
        updateRow(row);
}

void OTANodesModel::updateRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Repaints just the block from inactivity to OTA elapsed, whose texts change as time passes or a
// load runs. It relies on the column enum keeping these columns side by side.
void OTANodesModel::updateColumns()
{
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0, ColumnInactivity), index(m_rows.size() - 1, ColumnOtaElapsed));
}

// Adds a row for a node that passes the filters; one already listed is only repainted, so a node
// does not get two rows.
void OTANodesModel::insertRow(DataNode *node)
{
    if (!isVisible(node))
        return;
    if (findRow(node) >= 0) {
        updateRow(node);
        return;
    }
    // The rows are the visible nodes in the project's order: the new row goes after the
    // rows of the nodes that precede it there.
    int position = 0;
    // With the project order A, B, C, D and the rows A, D, inserting C steps past A, finds no row
    // for B and stops at C, so C goes to position 1 and the rows read A, C, D. This needs the rows
    // to be in project order beforehand.
    const QList<DataNode *> nodes = documentNodes();
    bool listed = false;
    for (DataNode *other : nodes) {
        if (other == node) {
            listed = true;
            break;
        }
        if (position < m_rows.size() && m_rows.at(position) == other)
            ++position;
    }
    // A node the document does not list has no place in that order and gets no row.
    if (!listed)
        return;
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, node);
    endInsertRows();
}

void OTANodesModel::removeRow(DataNode *node)
{
    const int row = findRow(node);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_reports.remove(node);
    endRemoveRows();
}

void OTANodesModel::removeInvisibleRows()
{
    // Runs from the last row up, since a removal shifts the later rows and would make a walk from
    // the top skip one.
    for (int row = m_rows.size() - 1; row >= 0; --row) {
        if (isVisible(m_rows.at(row)))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_reports.remove(m_rows.takeAt(row));
        endRemoveRows();
    }
}

int OTANodesModel::findRow(DataNode *node) const
{
    return node ? m_rows.indexOf(node) : -1;
}

DataNode *OTANodesModel::getNode(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return nullptr;
    return m_rows.at(index.row());
}

// Goes by the rows, so a ticked node hidden by a filter is left out.
QList<DataNode *> OTANodesModel::getCheckedNodes() const
{
    QList<DataNode *> checked;
    for (DataNode *node : m_rows) {
        if (isChecked(node))
            checked.append(node);
    }
    return checked;
}

void OTANodesModel::setChecked(DataNode *node, bool checked)
{
    if (!node)
        return;
    if (checked) {
        m_unchecked.remove(node->getUID());
        updateRow(node);
        return;
    }
    // The set must change before isVisible is asked: when only ticked nodes are shown, the node
    // just unticked no longer passes and its row goes.
    m_unchecked.insert(node->getUID());
    if (!isVisible(node))
        removeRow(node);
    else
        updateRow(node);
}

// Only the exceptions are stored, so a node that appears later counts as ticked until its UID
// enters m_unchecked.
bool OTANodesModel::isChecked(const DataNode *node) const
{
    return node && !m_unchecked.contains(node->getUID());
}

bool OTANodesModel::updateParameter(DataNode *node, const QString &name)
{
    if (!node)
        return false;
    // A parameter whose name starts with "ota", in either letter case, stamps the node with the
    // time from which the OTA elapsed column counts.
    if (name.startsWith(QLatin1String("ota"), Qt::CaseInsensitive))
        node->insert(kOtaLastHeard, Clock::currentDateTimeCoarse());
    if (isVisible(node))
        updateRow(node);
    return false;
}

void OTANodesModel::setFilterFile(const QVariantMap &record)
{
    m_record = record;
    // The state and match texts name the loaded file's parts.
    m_reports.clear();
    // The identifiers are copied out once, so componentOf and isSelectedFirmware compare plain
    // texts without opening the record for each cell.
    m_fileCrc = record.value(kFileCrc).toString();
    m_fileGit = record.value(kFileGit).toString();
    m_components.clear();
    const QVariantList components = record.value(kFileComponents).toList();
    for (const QVariant &entry : components) {
        const QVariantMap component = entry.toMap();
        m_components.append({component.value(kFileCrc).toString(), component.value(kFileGit).toString(),
                             component.value(kFileSerial).toInt()});
    }
    // Must come last: it judges the nodes by m_record, replaces the ticks and then rebuilds the
    // rows.
    usageUpdate(true);
}

void OTANodesModel::setFilterInterval(int seconds, bool refresh)
{
    // The clamp at 0 matters because isUsable and dataTextColorRole cast the interval to unsigned,
    // where a negative value would turn into a huge one.
    m_interval = qMax(0, seconds);
    usageUpdate(refresh);
}

// The ticks stay as they are. With refreshRows false the rows keep their former state, so several
// filters can be set and then applied in one rebuild.
void OTANodesModel::setFilterChecked(bool on, bool refreshRows)
{
    m_checkedOnly = on;
    if (refreshRows)
        refresh();
}

void OTANodesModel::setVisibleType(eNodeType type, bool visible, bool refreshRows)
{
    // NodeOther carries NodeWin and NodeTag along, in line with getStatistic, which counts the
    // three together. A value outside the range changes no flag.
    if (type == NodeAll) {
        for (bool &flag : m_typeVisible)
            flag = visible;
    } else if (type == NodeOther) {
        m_typeVisible[NodeWin] = visible;
        m_typeVisible[NodeTag] = visible;
        m_typeVisible[NodeOther] = visible;
    } else if (type >= 0 && type < NodeAll) {
        m_typeVisible[type] = visible;
    }
    if (refreshRows)
        refresh();
}

// NodeAll is a selector without a flag of its own, so it reads as not visible.
bool OTANodesModel::isTypeVisible(eNodeType type) const
{
    return type >= 0 && type < NodeAll && m_typeVisible[type];
}

// Starts the ticks afresh: choices made by hand are lost, and a listed node ends up ticked exactly
// when isUsable accepts it. The ticks must be set before refresh, which filters by them when only
// ticked nodes are shown.
void OTANodesModel::usageUpdate(bool refreshRows)
{
    m_unchecked.clear();
    const QList<DataNode *> nodes = documentNodes();
    for (DataNode *node : nodes) {
        if (!isUsable(node))
            m_unchecked.insert(node->getUID());
    }
    if (refreshRows)
        refresh();
}

bool OTANodesModel::isVisible(DataNode *node) const
{
    if (!node || node->isDeleted())
        return false;
    if (m_checkedOnly && !isChecked(node))
        return false;
    return m_typeVisible[getNodeType(node)];
}

// Decides the ticks set by usageUpdate. With no record loaded, activity within the interval is
// enough.
bool OTANodesModel::isUsable(DataNode *node) const
{
    if (!node || node->isDeleted() || node->isInactive(static_cast<unsigned int>(m_interval)))
        return false;
    return m_record.isEmpty() || OTA::isNodeCompatible(m_record, node);
}

// Unlike isUsable, this ignores activity and puts even an empty record to the matcher.
bool OTANodesModel::isCompatible(DataNode *node) const
{
    return node && OTA::isNodeCompatible(m_record, node);
}

bool OTANodesModel::isSelectedFirmware(DataNode *node) const
{
    if (!node)
        return false;
    const Target named = target(node);
    // The test for an empty CRC is needed because m_fileCrc is empty too when no file is loaded,
    // and a node naming no image would compare equal. Only the file's own identifiers count, not
    // those of a package's components.
    return !named.crc.isEmpty() && named.crc == m_fileCrc && named.git == m_fileGit;
}

// The kind is derived from the node's type and its parent on each call, so it follows a change of
// parent. A WIN node under an anchor is a bridge when its parent MAC equals its own MAC; a TO node
// under a trackable object of an unlisted type counts as a tag.
OTANodesModel::eNodeType OTANodesModel::getNodeType(DataNode *node) const
{
    const QString type = node->getType();
    if (type == QLatin1String("WIN")) {
        auto *anchor = dynamic_cast<Anchor *>(node->parent());
        if (!anchor)
            return NodeWin;
        return node->value(kParentMac).toString() == node->value(kMacAddress).toString() ? NodeBridge : NodeAnchor;
    }
    if (type == QLatin1String("TO")) {
        auto *trackable = dynamic_cast<TrackableObject *>(node->parent());
        if (!trackable)
            return NodeTag;
        const QString kind = trackable->getType();
        if (kind == QLatin1String("NAV"))
            return NodeNav;
        if (kind == QLatin1String("ASSET"))
            return NodeAsset;
        if (kind == QLatin1String("MOBILE"))
            return NodeMobile;
        return NodeTag;
    }
    return NodeOther;
}

QStringList OTANodesModel::getStatistic() const
{
    // The sum is kept at index NodeAll, so NodeAll must stay below 9; a longer enum needs longer
    // arrays.
    int checked[9] = {};
    int total[9] = {};
    // Counts over the document and not over the rows, so nodes hidden by the filters are included.
    const QList<DataNode *> nodes = documentNodes();
    for (DataNode *node : nodes) {
        int type = getNodeType(node);
        // Folded into NodeOther as in setVisibleType, so the entries for NodeWin and NodeTag read
        // "0 / 0".
        if (type == NodeWin || type == NodeTag)
            type = NodeOther;
        const bool on = isChecked(node);
        ++total[type];
        ++total[NodeAll];
        if (on) {
            ++checked[type];
            ++checked[NodeAll];
        }
    }
    QStringList statistic;
    // The position in the list is the type's number and the ticked count comes first: 3 ticked
    // anchors out of 8 give "3 / 8".
    for (int i = 0; i <= NodeAll; ++i)
        statistic.append(QStringLiteral("%1 / %2").arg(checked[i]).arg(total[i]));
    return statistic;
}

// Without a current document the list is empty, so refresh then leaves an empty table and
// usageUpdate an empty set of exceptions.
QList<DataNode *> OTANodesModel::documentNodes() const
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getNodesModel()->getAllNodes() : QList<DataNode *>();
}
