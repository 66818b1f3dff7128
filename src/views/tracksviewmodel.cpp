/*
 * Turns a list of borrowed trackable pointers, taken from the document's nodes model, into table
 * cells, with one data function per role. A change is written into the trackable first and then
 * reported to the nodes model, so that other listeners learn of it from there. The show-all state
 * and the set of chosen uids are kept in step by setItemsShowState and setData, and a refresh uses
 * them to restore what the user picked. A refresh loads the rows, applies the show state and then
 * sorts, in that order. Without a document the table has no rows, whatever the list still holds.
 */
#include "views/tracksviewmodel.h"

#include "common/promptservice.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "views/comparevariants.h"
#include "views/nodesviewmodel.h"

#include <QColor>
#include <QFont>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kCategory = QStringLiteral("category");
const QString kInterval = QStringLiteral("position_update_interval");
const QString kHeight = QStringLiteral("default_height");
const QString kMac = QStringLiteral("mac_address");
const QString kShow = QStringLiteral("show");
const QString kSlId = QStringLiteral("sl_id");
const QString kAsset = QStringLiteral("ASSET");

constexpr int kBadgeIconSize = 16;
// Intervals below this many seconds export as none.
constexpr double kNoInterval = 1e-4;

// A trackable carries the node types a tag can be.
bool isTagNodeType(const QString &type)
{
    // The letters may stand anywhere in the type and the match is case-sensitive, so "cp" is not
    // taken.
    return type.contains(QLatin1String("CP")) || type.contains(QLatin1String("TO"));
}

// A stored number as whole millimetres, halves upward; false for text and values no
// integer holds.
bool wholeMillimetres(const QVariant &value, qint64 &mm)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // floor(n + 0.5) sends halves up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2,
    // where std::round would give -3.
    const double rounded = std::floor(number + 0.5);
    // The range test has to come before the cast, because converting a double that no qint64 holds
    // is undefined behaviour. On failure mm is left untouched.
    if (!ok || !std::isfinite(rounded) || !fitsInt64(rounded))
        return false;
    mm = static_cast<qint64>(rounded);
    return true;
}

QVariant millimetresVariant(qint64 mm)
{
    // What an int holds leaves as an int and only the rest as 64 bits: 1200 is an int, 3000000000
    // stays a qint64.
    if (mm >= std::numeric_limits<int>::min() && mm <= std::numeric_limits<int>::max())
        return static_cast<int>(mm);
    return mm;
}

// The interval a trackable reports at, or none: asset tags report on movement and
// stationary tags do not report at all.
bool hasInterval(const TrackableObject *trackable)
{
    return trackable->getType() != kAsset && !trackable->isStationary();
}

} // namespace

// The badge icon is scaled once here, so that painting only hands out the finished pixmap.
TracksViewModel::TracksViewModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_badgeIcon(QPixmap(QStringLiteral(":/images/icon_user.png"))
                      .scaled(kBadgeIconSize, kBadgeIconSize, Qt::IgnoreAspectRatio, Qt::FastTransformation))
{
}

TracksViewModel::~TracksViewModel() = default;

// Null is allowed: nodesModel then gives null and the refresh leaves an empty table. The sort
// column and the show-all state carry over to the next document.
void TracksViewModel::setDocument(Document *document)
{
    m_document = document;
    refresh();
}

Document *TracksViewModel::getDocument() const
{
    return m_document;
}

void TracksViewModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    if (NodesModel *nodes = nodesModel())
        m_rows = nodes->getFreeTracks();
    endResetModel();
    // After the reset, so that the announcements of the show state reach a table that
    // already lists the new rows.
    setItemsShowState();
    // Comes last, because a sort on the show column reads the values setItemsShowState has just
    // written.
    sort(m_sortColumn, m_sortOrder);
}

// Only the list goes; the document, the sort column, the show-all state and the chosen uids stay
// for the next refresh.
void TracksViewModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TracksViewModel::update()
{
    // An empty table announces nothing, since row -1 would give an invalid corner index.
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

// A trackable already listed is repainted instead of being listed twice, and a deleted one is
// ignored. A new row goes to the end whatever the sort column is; the next sort or refresh puts it
// in its place.
void TracksViewModel::insert(TrackableObject *trackable)
{
    if (!trackable || !m_document || trackable->isDeleted())
        return;
    if (m_rows.contains(trackable)) {
        update(trackable);
        return;
    }
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(trackable);
    endInsertRows();
}

void TracksViewModel::update(TrackableObject *trackable)
{
    const QModelIndex first = findData(trackable);
    if (first.isValid())
        emit dataChanged(first, index(first.row(), ColumnCount - 1));
}

// Compares pointers and does not read the trackable, so it also works without a document. The row
// is searched anew after each removal, because the rows behind it have moved up and a listener may
// have changed the list.
void TracksViewModel::remove(TrackableObject *trackable)
{
    for (int row = trackable ? m_rows.indexOf(trackable) : -1; row >= 0; row = m_rows.indexOf(trackable)) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

// Relies on X, Y, Z and Area standing side by side in eColumns: one range from ColumnX to
// ColumnArea covers the four cells.
void TracksViewModel::updatePos(TrackableObject *trackable)
{
    const QModelIndex first = findData(trackable);
    if (first.isValid())
        emit dataChanged(index(first.row(), ColumnX), index(first.row(), ColumnArea));
}

QModelIndex TracksViewModel::findData(TrackableObject *trackable) const
{
    const int row = trackable && m_document ? m_rows.indexOf(trackable) : -1;
    return row < 0 ? QModelIndex() : index(row, 0);
}

// The document is tested before the list: it is held by a QPointer, so once it is destroyed the
// pointers left in m_rows are no longer handed out.
TrackableObject *TracksViewModel::trackableAt(int row) const
{
    if (!m_document || row < 0 || row >= m_rows.size())
        return nullptr;
    return m_rows.at(row);
}

// Checked and Unchecked overwrite the remembered uids, while PartiallyChecked brings them back
// into the rows.
void TracksViewModel::setShowAllState(Qt::CheckState state)
{
    m_showAllState = state;
    setItemsShowState();
    update();
}

Qt::CheckState TracksViewModel::getShowAllState() const
{
    return m_showAllState;
}

// Trackables without a node are left out of both figures: of 5 rows, 3 with a node and 2 of those
// shown, shown is 2, count is 3 and the state is PartiallyChecked. Either pointer may be null.
Qt::CheckState TracksViewModel::getCurrentShowState(int *shown, int *count) const
{
    int shownCount = 0;
    int withNode = 0;
    if (m_document) {
        for (const TrackableObject *trackable : m_rows) {
            if (!trackable->canShowInGraph())
                continue;
            ++withNode;
            if (trackable->isShowInGraph())
                ++shownCount;
        }
    }
    if (shown)
        *shown = shownCount;
    if (count)
        *count = withNode;
    // Tested first, so that an empty table, where 0 equals 0, reads as Unchecked and not as
    // Checked.
    if (shownCount == 0)
        return Qt::Unchecked;
    return shownCount == withNode ? Qt::Checked : Qt::PartiallyChecked;
}

void TracksViewModel::setItemsShowState()
{
    NodesModel *nodes = nodesModel();
    if (!nodes)
        return;
    // A copy: the announcements may reach a listener that changes the rows.
    const QList<TrackableObject *> rows = m_rows;
    // The choice is held by uid and not by pointer, so it still fits after the rows were reloaded.
    // Rows that already agree with it are skipped and not announced.
    if (m_showAllState == Qt::PartiallyChecked) {
        for (TrackableObject *trackable : rows) {
            const bool chosen = m_shownUids.contains(trackable->getUID());
            if (chosen == trackable->isShowInGraph())
                continue;
            if (chosen)
                trackable->insert(kShow, true);
            else
                trackable->remove(kShow);
            nodes->updateTrack(trackable, false);
        }
        return;
    }

    const bool show = m_showAllState == Qt::Checked;
    // The set is rebuilt to match the whole state: the uids with a node under Checked, nothing
    // under Unchecked. A later single click in setData then starts from the right set.
    m_shownUids.clear();
    for (TrackableObject *trackable : rows) {
        if (trackable->canShowInGraph()) {
            trackable->insert(kShow, show);
            if (show)
                m_shownUids.insert(trackable->getUID());
        } else {
            // Without a node there is nothing to show, so the property is taken away rather than
            // stored as false.
            trackable->remove(kShow);
        }
        nodes->updateTrack(trackable, false);
    }
}

// The edit role and setData look the property up here. A column added to this map becomes readable
// through the edit role at once, but stays read-only until acceptEdit takes it too.
QString TracksViewModel::column2key(int column)
{
    switch (column) {
    case ColumnName:
        return kName;
    case ColumnType:
        return kType;
    case ColumnInterval:
        return kInterval;
    case ColumnHeight:
        return kHeight;
    case ColumnMac:
        return kMac;
    default:
        return QString();
    }
}

int TracksViewModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, hence 0 for a valid parent. trackableAt makes the same document
    // test, and the two must agree.
    return parent.isValid() || !m_document ? 0 : m_rows.size();
}

int TracksViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TracksViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Both arrays are indexed by eColumns and have to change together with it. QT_TR_NOOP only
    // marks the texts for translation; tr looks them up at each call.
    static const char *const titles[ColumnCount] = {
        QT_TR_NOOP("Show"),     QT_TR_NOOP("Name"),       QT_TR_NOOP("Type"),       QT_TR_NOOP("Category"),
        QT_TR_NOOP("Stationary"), QT_TR_NOOP("Interval"), QT_TR_NOOP("X"),          QT_TR_NOOP("Y"),
        QT_TR_NOOP("Z"),        QT_TR_NOOP("Area"),       QT_TR_NOOP("Def.Height"), QT_TR_NOOP("HW MAC"),
        QT_TR_NOOP("SW Version"), QT_TR_NOOP("HW Version")};
    // The category column has no tip of its own.
    static const char *const tips[ColumnCount] = {
        QT_TR_NOOP("Show trackable in graphics view"),
        QT_TR_NOOP("Name of trackable"),
        QT_TR_NOOP("Type of trackable"),
        nullptr,
        QT_TR_NOOP("Stationary"),
        QT_TR_NOOP("Update interval"),
        QT_TR_NOOP("X coordinate"),
        QT_TR_NOOP("Y coordinate"),
        QT_TR_NOOP("Z coordinate"),
        QT_TR_NOOP("Area"),
        QT_TR_NOOP("Default height"),
        QT_TR_NOOP("MAC of associeted node"),
        QT_TR_NOOP("Sofware version"),
        QT_TR_NOOP("Harware version")};
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return tr(titles[section]);
        if (role == Qt::ToolTipRole && tips[section])
            return tr(tips[section]);
    }
    // Vertical headers, other roles and the column without a tip get the base class's answer,
    // which for the display role is the section number counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TracksViewModel::flags(const QModelIndex &index) const
{
    const TrackableObject *trackable = index.isValid() && index.column() < ColumnCount ? trackableAt(index.row())
                                                                                         : nullptr;
    if (!trackable)
        return Qt::NoItemFlags;
    // Each column accepts drops, because a node may be dropped anywhere on the row; dropMimeData
    // looks only at the row of the target cell.
    Qt::ItemFlags flags = Qt::ItemIsDropEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case ColumnShow:
        // Without a node the cell stays disabled, so it can be neither ticked nor selected. Code
        // that works on selected rows must not rely on this cell being part of the selection.
        flags |= Qt::ItemIsUserCheckable;
        if (trackable->canShowInGraph())
            flags |= Qt::ItemIsEnabled;
        return flags;
    case ColumnStationary:
        return flags | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    default:
        return flags | Qt::ItemIsEnabled;
    }
}

QVariant TracksViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= ColumnCount)
        return QVariant();
    TrackableObject *trackable = trackableAt(index.row());
    if (!trackable)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(column, trackable);
    case Qt::EditRole:
        return dataEditRole(column, trackable);
    case Qt::DecorationRole:
        return column == ColumnShow && isBadge(trackable) ? QVariant(m_badgeIcon) : QVariant();
    case Qt::FontRole:
        // Bold follows isChanged, while the blue of the foreground role follows isInserted, so one
        // row can carry both marks.
        if (trackable->isChanged()) {
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return column == ColumnInterval ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ForegroundRole:
        return trackable->isInserted() ? QVariant(QColor(Qt::blue)) : QVariant();
    case Qt::CheckStateRole:
        return dataCheckStateRole(column, trackable);
    case Qt::UserRole:
        // The trackable itself wrapped in a variant; the panel gets its pointer back through this
        // role.
        return trackable->toVariant();
    case ExportRole:
        return dataExportRole(column, trackable);
    default:
        return QVariant();
    }
}

QVariant TracksViewModel::dataDisplayRole(int column, TrackableObject *trackable) const
{
    switch (column) {
    case ColumnName:
    case ColumnType:
    case ColumnMac:
        return trackable->value(column2key(column));
    case ColumnCategory:
        // The category is turned into its shown text here, whereas the export role passes on the
        // plain value.
        return TrackableObject::getCategories().value(trackable->getCategory());
    case ColumnStationary:
        return trackable->isStationary() ? tr("Yes") : tr("No");
    case ColumnInterval:
        if (!hasInterval(trackable))
            return QStringLiteral("--");
        return TrackableObject::getDisplayUpdateInterval(trackable->value(kInterval, 0.0).toDouble());
    case ColumnX:
        return posCoord(trackable->getPosition(), QStringLiteral("x"));
    case ColumnY:
        return posCoord(trackable->getPosition(), QStringLiteral("y"));
    case ColumnZ:
        return posCoord(trackable->getPosition(), QStringLiteral("z"));
    case ColumnArea:
        return posSublocation(trackable->getPosition());
    case ColumnHeight:
        // Stored in millimetres and shown in metres: 1200 reads as 1.2. A missing height reads as
        // 0.
        return trackable->value(kHeight, 0.0).toDouble() / 1000.0;
    case ColumnSwVersion:
        return swVersion(trackable);
    case ColumnHwVersion:
        return hwVersion(trackable);
    default:
        return QVariant();
    }
}

QVariant TracksViewModel::dataEditRole(int column, TrackableObject *trackable) const
{
    const QString key = column2key(column);
    return key.isEmpty() ? QVariant() : trackable->value(key);
}

QVariant TracksViewModel::dataCheckStateRole(int column, TrackableObject *trackable) const
{
    if (column == ColumnStationary)
        return trackable->isStationary() ? Qt::Checked : Qt::Unchecked;
    // Without a node the role stays empty, which makes a view draw no box at all instead of an
    // unticked one.
    if (column == ColumnShow && trackable->canShowInGraph())
        return trackable->isShowInGraph() ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

QVariant TracksViewModel::dataSortRole(int column, TrackableObject *trackable) const
{
    if (column == ColumnShow)
        return trackable->value(kShow);
    // Sorted by the stored number and not by the shown text, in which "10" would come before "2".
    // A trackable shown as "--" therefore still sorts by the interval it has stored.
    if (column == ColumnInterval)
        return trackable->value(kInterval);
    return dataDisplayRole(column, trackable);
}

QVariant TracksViewModel::dataExportRole(int column, TrackableObject *trackable) const
{
    switch (column) {
    case ColumnShow:
        return trackable->isShowInGraph();
    case ColumnCategory:
        return trackable->getCategory();
    case ColumnStationary:
        return trackable->isStationary();
    case ColumnInterval: {
        // A missing interval counts as 0, and one smaller than kNoInterval as none: 0.00005
        // exports as 0.0, while 0.5 exports in the form the table shows.
        const double seconds = trackable->value(kInterval, 0.0).toDouble();
        if (hasInterval(trackable) && std::fabs(seconds) >= kNoInterval)
            return dataDisplayRole(column, trackable);
        return 0.0;
    }
    case ColumnX:
    case ColumnY:
    case ColumnZ: {
        static const QString keys[] = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
        const Position position = trackable->getPosition();
        // The subtraction works only as long as X, Y and Z follow one another in eColumns in the
        // order of the keys.
        const QString &key = keys[column - ColumnX];
        qint64 mm = 0;
        // No area offset is taken off here: a stored 12500 in an area offset by 2000 is shown as
        // 10.5 but exports as 12500.
        if (!position.contains(key) || !wholeMillimetres(position.value(key), mm))
            return QVariant();
        return millimetresVariant(mm);
    }
    case ColumnHeight: {
        qint64 mm = 0;
        // A height that is not a number exports as 0, whereas an unusable coordinate above exports
        // as an empty value.
        return wholeMillimetres(trackable->value(kHeight, 0), mm) ? millimetresVariant(mm) : QVariant(0);
    }
    default:
        return dataDisplayRole(column, trackable);
    }
}

QVariant TracksViewModel::posCoord(const Position &position, const QString &key) const
{
    qint64 mm = 0;
    // Rounding comes first, so the offset is taken off in whole millimetres and the one division
    // is left to the end: an x of 12500 with an offset_x of 2000 gives 10500, shown as 10.5.
    if (!position.contains(key) || !wholeMillimetres(position.value(key), mm))
        return QVariant();
    const PlaceModel *places = m_document ? m_document->getPlaceModel() : nullptr;
    const SubLocation *area = places ? places->findSubLocationByUID(position.value(kSlId).toString()) : nullptr;
    // An area that has no such offset counts as starting at 0.
    if (area)
        mm -= area->value(QStringLiteral("offset_") + key, 0).toLongLong();
    return static_cast<double>(mm) / 1000.0;
}

QVariant TracksViewModel::posSublocation(const Position &position) const
{
    const PlaceModel *places = m_document ? m_document->getPlaceModel() : nullptr;
    const SubLocation *area = places && position.contains(kSlId)
                                  ? places->findSubLocationByUID(position.value(kSlId).toString())
                                  : nullptr;
    return area ? QVariant(area->getName()) : QVariant();
}

QVariant TracksViewModel::swVersion(TrackableObject *trackable) const
{
    const DataNode *node = trackable->getChildNode();
    return node ? QVariant(node->getParameters()->swVersion()) : QVariant();
}

QVariant TracksViewModel::hwVersion(TrackableObject *trackable) const
{
    const DataNode *node = trackable->getChildNode();
    return node ? QVariant(node->getParameters()->hwVersion()) : QVariant();
}

bool TracksViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An index of another model, such as a proxy, could name a different row here, hence the check
    // on model().
    TrackableObject *trackable =
        index.isValid() && index.model() == this && index.column() < ColumnCount ? trackableAt(index.row())
                                                                                   : nullptr;
    NodesModel *nodes = nodesModel();
    if (!trackable || !nodes)
        return false;
    const int column = index.column();

    if (role == Qt::CheckStateRole) {
        if (column != ColumnShow || !trackable->canShowInGraph())
            return false;
        // Values other than Checked hide the trackable. The uid set changes together with the
        // property, so that both describe the same choice.
        if (value.toInt() == Qt::Checked) {
            trackable->insert(kShow, true);
            m_shownUids.insert(trackable->getUID());
        } else {
            trackable->remove(kShow);
            m_shownUids.remove(trackable->getUID());
        }
        // Worked out before the announcement, so that a listener that refreshes the table finds
        // the state and the uids already in step. Unticking one of three shown trackables turns
        // Checked into PartiallyChecked; if the state stayed Checked, the next refresh would tick
        // it again.
        m_showAllState = getCurrentShowState(nullptr, nullptr);
        nodes->updateTrack(trackable, false);
        return true;
    }
    if (role != Qt::EditRole)
        return false;

    QVariant stored;
    if (!acceptEdit(column, value, stored))
        return false;
    const QString key = column2key(column);
    // contains is asked as well, so that a value stored for the first time counts as a change. An
    // equal value returns false and announces nothing.
    if (trackable->contains(key) && trackable->value(key) == stored)
        return false;
    trackable->insert(key, stored);
    // The name is checked once it is stored and before the update is reported, so the report comes
    // after whatever the check does.
    if (column == ColumnName)
        nodes->checkTrackableName(trackable);
    nodes->updateTrack(trackable, true);
    // The show box returns earlier without this signal, so its listeners hear of property edits
    // alone.
    emit DataChanged(index);
    return true;
}

bool TracksViewModel::acceptEdit(int column, const QVariant &value, QVariant &stored) const
{
    switch (column) {
    case ColumnName:
        // Surrounding blanks are cut off, " Cart 7 " being stored as "Cart 7", and a name of
        // blanks alone is refused.
        stored = value.toString().trimmed();
        return !stored.toString().isEmpty();
    case ColumnType:
        stored = value.toString();
        return TrackableObject::getTypes().contains(stored.toString());
    case ColumnInterval: {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        stored = seconds;
        // isfinite is needed because a text such as "inf" converts without an error. Zero is
        // accepted.
        return ok && std::isfinite(seconds) && seconds >= 0;
    }
    case ColumnHeight: {
        qint64 mm = 0;
        // The value is in millimetres, as the edit role gives it, and not in the metres shown. The
        // sign is tested after rounding: -0.4 becomes 0 and passes, -0.6 becomes -1 and is
        // refused.
        if (!wholeMillimetres(value, mm) || mm < 0 || mm > std::numeric_limits<int>::max())
            return false;
        stored = static_cast<int>(mm);
        return true;
    }
    default:
        // The MAC is the association's, which only the nodes model changes; the other
        // columns are computed.
        return false;
    }
}

void TracksViewModel::sort(int column, Qt::SortOrder order)
{
    // A reset makes views drop their selection, which the panel puts back after a sort.
    beginResetModel();
    // Kept even without a document or for a column outside the table, so that the next refresh can
    // use it; in these cases the rows keep their order.
    m_sortColumn = column;
    m_sortOrder = order;
    if (column >= 0 && column < ColumnCount && m_document)
        sortRowsByKey(m_rows, order, [this, column](TrackableObject *trackable) {
            return dataSortRole(column, trackable);
        });
    endResetModel();
}

QStringList TracksViewModel::mimeTypes() const
{
    return {NodesViewModel::NodeObjectMimeType};
}

bool TracksViewModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // Judges only the payload, where one fitting node among several is enough. The target row is
    // judged in dropMimeData.
    const QList<NodeDragItem> items = NodesViewModel::readNodePayload(data, nodesModel());
    return std::any_of(items.cbegin(), items.cend(),
                       [](const NodeDragItem &item) { return isTagNodeType(item.type); });
}

bool TracksViewModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent)
{
    NodesModel *nodes = nodesModel();
    TrackableObject *trackable = parent.isValid() && parent.model() == this ? trackableAt(parent.row()) : nullptr;
    // For a drop onto a cell Qt passes row -1 and the cell as parent. A row of 0 or more means a
    // place between rows, which names no trackable.
    if (!nodes || !trackable || row >= 0)
        return false;

    // Only a node of this project that a tag can be; an unknown MAC would cost the
    // trackable its present association for nothing.
    const QList<NodeDragItem> items = NodesViewModel::readNodePayload(data, nodes);
    const auto first = std::find_if(items.cbegin(), items.cend(),
                                    [](const NodeDragItem &item) { return isTagNodeType(item.type); });
    if (first == items.cend())
        return false;

    if (const DataNode *present = nodes->getAssociation(trackable)) {
        const QString text = tr("The selected trackable ('%1') already has association with node ('%2').")
                                 .arg(trackable->getName(), present->value(kMac).toString())
                             + QLatin1Char('\n') + tr("Do you want to change association?");
        // Shown as plain text, so that a name containing markup appears as it was typed. No is the
        // default answer and keeps the present association.
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, nullptr, tr("Association..."), text, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No, Qt::PlainText);
        if (answer != QMessageBox::Yes)
            return false;
    }
    nodes->createAssociation(trackable, first->mac);
    return true;
}

NodesModel *TracksViewModel::nodesModel() const
{
    return m_document ? m_document->getNodesModel() : nullptr;
}

bool TracksViewModel::isBadge(const TrackableObject *trackable) const
{
    const NodesModel *nodes = nodesModel();
    // An empty badge uid stands for no badge, so it is ruled out before the comparison.
    return nodes && !nodes->getUserBadgeUID().isEmpty() && trackable->getUID() == nodes->getUserBadgeUID();
}
