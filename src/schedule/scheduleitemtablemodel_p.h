#pragma once

// Names, limits and small helpers shared by the files that implement ScheduleItemTableModel;
// not part of its interface.

#include "document/anchor.h"
#include "document/tdoascheduleitem.h"
#include "schedule/scheduleitemtablemodel.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <cmath>
#include <utility>

namespace ScheduleItemTableModelDetail {

const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kDstMac = QStringLiteral("dst_mac");
const QString kDimension = QStringLiteral("dimension");
const QString kEdgeType = QStringLiteral("edge_type");
const QString kMargin = QStringLiteral("margin");
const QString kItemKind = QStringLiteral("item_kind");
const QString kAlive = QStringLiteral("alive");
const QString kArea = QStringLiteral("sublocation_uid");
const QString kLocX = QStringLiteral("loc_x");
const QString kLocY = QStringLiteral("loc_y");
const QString kMac = QStringLiteral("mac_address");
const QString kBias = QStringLiteral("al_bs");
const QString kShowAnchorName = QStringLiteral("show_anchor_name");
const QString kShowAnchorMac = QStringLiteral("show_anchor_mac");
const QString kErrorIcon = QStringLiteral(":/images/icon_error.png");

// "item_kind": bit 0 planned, bit 1 seen live.
constexpr int kPlannedOnly = 1;
constexpr int kLiveOnly = 2;
constexpr int kPlannedAndLive = 3;
// Schedule view modes as bits: 1 planned connectors shown, 2 live ones.
constexpr int kPlanBit = 1;
constexpr int kLiveBit = 2;

constexpr int kLongestMm = 50000;
constexpr int kLongestLinearMm = 80000;
constexpr int kLargestMarginMm = 50000;
constexpr int kSmallestLinearMarginMm = 1000;
constexpr int kDefaultLinearMarginMm = 3000;

const QColor kRelatedTint(QStringLiteral("#FA9A66"));

using Flag = ScheduleItemTableModel::ModelItem::Flag;

// The flags each column reports, the tooltip lines in this order.
inline uint columnFlags(int column)
{
    switch (column) {
    case ScheduleItemTableModel::ColumnSource:
        return Flag::SourceMissing | Flag::SameAnchors | Flag::DifferentAnchors | Flag::DifferentAreas
            | Flag::SourceOverused;
    case ScheduleItemTableModel::ColumnDestination:
        return Flag::DestinationMissing | Flag::SameAnchors | Flag::DifferentAnchors | Flag::DifferentAreas
            | Flag::DestinationOverused;
    case ScheduleItemTableModel::ColumnDimension:
        return Flag::LiveDimension;
    case ScheduleItemTableModel::ColumnDistance:
        return Flag::TooFar;
    case ScheduleItemTableModel::ColumnBoundary:
        return Flag::LiveEdgeType;
    case ScheduleItemTableModel::ColumnMargin:
        return Flag::MarginTooLarge | Flag::MarginTooSmall | Flag::LiveMargin;
    default:
        return 0;
    }
}

// The margin in whole millimetres; one edited in the table holds quarter millimetres and
// is rounded to the nearest.
inline qint64 marginMm(const TDOAScheduleItem *item)
{
    const double margin = item->getDouble(kMargin);
    if (!std::isfinite(margin))
        return 0;
    return std::llround(qBound(-1e15, margin, 1e15));
}

inline int itemKind(const TDOAScheduleItem *item)
{
    return item->getInt(kItemKind);
}

inline QVariantMap aliveOf(const TDOAScheduleItem *item)
{
    return item->value(kAlive).toMap();
}

inline double planarDistanceMm(const Anchor *source, const Anchor *destination)
{
    const double dx = source->getDouble(kLocX) - destination->getDouble(kLocX);
    const double dy = source->getDouble(kLocY) - destination->getDouble(kLocY);
    return std::sqrt(dx * dx + dy * dy);
}

inline QVariant anchorVariant(Anchor *anchor)
{
    return QVariant::fromValue(static_cast<void *>(anchor));
}

// The text stored under the key, read in place where it is stored as a text; else converted
// into buffer (empty when there is none).
inline const QString &storedText(const IProperties &item, const QString &key, QString &buffer)
{
    const auto stored = item.constFind(key);
    if (stored != item.constEnd() && stored->userType() == QMetaType::QString)
        return *static_cast<const QString *>(stored->constData());
    buffer = stored != item.constEnd() ? stored->toString() : QString();
    return buffer;
}

using RecordEntry = std::pair<TDOAScheduleItem *, ScheduleItemTableModel::ModelItem *>;

inline bool entryBefore(const RecordEntry &entry, const TDOAScheduleItem *item)
{
    return entry.first < item;
}

} // namespace ScheduleItemTableModelDetail
