/*
 * Turns cluster and range items into the cells of a table: display text, tooltip, colour and a
 * check box. A filter decides which items are shown, and its settings are kept in the model and
 * read again for each item tested, so a change shows only after a refresh. The role methods choose
 * by item type and column, then pass the item to small formatting helpers that read its values by
 * key. Lengths are held in millimetres and shown in metres. Edits travel the other way: a click on
 * the check box is written into the item, the module is told, and then the views are.
 */
#include "winloc/rangesviewmodel.h"

#include "winloc/winlocmodule.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

// Three decimals keep the full millimetre: 2345 gives "2.345". A value such as -0.4 would format
// as "-0.000", so its sign is dropped.
QString metres(double millimetres)
{
    QString text = QString::number(millimetres / 1000.0, 'f', 3);
    // Less than half a millimetre below zero reads as zero, without a sign.
    if (text == QLatin1String("-0.000"))
        text.remove(0, 1);
    return text;
}

} // namespace

RangesViewModel::RangesViewModel(QObject *parent)
    : WinLocViewModelBase(ColumnCount, parent)
{
}

QString RangesViewModel::columnTitle(int column) const
{
    // In the order of the columns.
    static const char *const titles[] = {QT_TR_NOOP("Name / Anchor A (MAC)"), QT_TR_NOOP("Anchor B (MAC)"),
                                         QT_TR_NOOP("Range: A -> B"), QT_TR_NOOP("Range: A <- B"),
                                         QT_TR_NOOP("Range"), QT_TR_NOOP("Delta"), QT_TR_NOOP("Bias"),
                                         QT_TR_NOOP("Last updated A"), QT_TR_NOOP("Last updated B"),
                                         QT_TR_NOOP("Last updated")};
    // Catches a column added without a title, but not titles in the wrong order.
    static_assert(sizeof(titles) / sizeof(titles[0]) == ColumnCount, "a title a column");
    // The table holds untranslated keys; translating at each call follows the language in use at
    // that moment.
    return column >= 0 && column < ColumnCount ? tr(titles[column]) : QString();
}

// Clusters pass whatever the filters say. A range must pass both filters when both are on.
bool RangesViewModel::filterItem(ClusterItem *item)
{
    if (!item)
        return false;
    const int type = item->getItemType();
    if (type == ClusterItem::Cluster)
        return true;
    if (type != ClusterItem::Range)
        return false;
    // One end among the members is enough. With the filter on and no members set, every range is
    // hidden.
    if (m_filterMembers && !m_members.contains(item->getMacA()) && !m_members.contains(item->getMacB()))
        return false;
    if (m_filterWrong && !item->isWrongRange())
        return false;
    return true;
}

void RangesViewModel::setFilterSelectedMembers(bool on, bool refresh)
{
    m_filterMembers = on;
    if (refresh)
        this->refresh();
}

void RangesViewModel::setFilterWrongRanges(bool on, bool refresh)
{
    m_filterWrong = on;
    if (refresh)
        this->refresh();
}

void RangesViewModel::setFilterMembers(const QList<ClusterItem *> &items, bool refresh)
{
    m_members.clear();
    for (const ClusterItem *item : items) {
        if (item)
            m_members.insert(item->getMac());
    }
    // While the member filter is off the set has no effect on the rows, so a refresh would change
    // nothing.
    if (refresh && m_filterMembers)
        this->refresh();
}

QString RangesViewModel::nameText(const ClusterItem *item, const QString &nameKey, const QString &macKey) const
{
    QString text = item->getString(nameKey);
    const QString mac = item->getString(macKey);
    if (!mac.isEmpty())
        text += QStringLiteral(" (") + mac + QLatin1Char(')');
    return text;
}

QString RangesViewModel::rangeText(const ClusterItem *item, const QString &rangeKey, const QString &stdKey) const
{
    // A missing range gives an empty cell, while a stored 0 is shown as "0.000".
    if (!item->contains(rangeKey))
        return QString();
    const QString range = metres(item->getDouble(rangeKey));
    const int deviation = item->getInt(stdKey);
    // A zero deviation is left out; otherwise 2345 with 12 reads "2.345 (±0.012)".
    if (deviation == 0)
        return range;
    return tr("%1 (%2%3)").arg(range, QString(QChar(0x00B1)), metres(deviation));
}

QString RangesViewModel::deltaText(const ClusterItem *item) const
{
    if (!item->contains(QStringLiteral("range_a")) || !item->contains(QStringLiteral("range_b")))
        return QString();
    const qint64 a = item->getInt(QStringLiteral("range_a"));
    const qint64 b = item->getInt(QStringLiteral("range_b"));
    // Both directions must be non-zero to be compared, and the sum is the divisor below, so it
    // must not be zero either.
    if (a == 0 || b == 0 || a + b == 0)
        return QString();
    const qint64 difference = std::llabs(a - b);
    // The difference relative to the mean of both directions, hence 200 and not 100: 1000 and 1040
    // differ by 40, and 40 / 2040 * 200 gives 3.9 %.
    const double percent = std::abs(double(difference) / double(a + b) * 200.0);
    return QStringLiteral("%1 (%2%)").arg(metres(double(difference)), QString::number(percent, 'f', 1));
}

QString RangesViewModel::biasText(const ClusterItem *item) const
{
    const double bias = item->getDouble(QStringLiteral("bias"));
    if (bias == 0.0)
        return QString();
    const double range = item->getDouble(QStringLiteral("range"));
    // Without a range there is nothing to divide by, so the bias stands alone.
    if (range == 0.0)
        return metres(bias);
    // The sign stays on the length only: a bias of -50 on a range of 2000 reads "-0.050 (2.5%)".
    return QStringLiteral("%1 (%2%)").arg(metres(bias), QString::number(std::abs(bias / range * 100.0), 'f', 1));
}

QString RangesViewModel::timeText(const QDateTime &time) const
{
    if (!time.isValid())
        return QString();
    return QLocale::system().toString(time.toLocalTime(), QLocale::ShortFormat);
}

// With one valid time that one is returned; with none the result is invalid, which timeText shows
// as an empty cell.
QDateTime RangesViewModel::earlierTime(const QDateTime &a, const QDateTime &b)
{
    if (a.isValid() && b.isValid())
        return a < b ? a : b;
    return a.isValid() ? a : b;
}

QVariant RangesViewModel::dataDisplayRole(const QModelIndex &index, ClusterItem::eItemType type,
                                          const ClusterItem *item) const
{
    // A cluster row has text in the first column only.
    if (type == ClusterItem::Cluster)
        return index.column() == ColumnNameA ? QVariant(tr("Cluster # %1").arg(item->getItemID())) : QVariant();
    if (type != ClusterItem::Range)
        return QVariant();
    const QDateTime timeA = item->getDateTime(QStringLiteral("ts_a"));
    const QDateTime timeB = item->getDateTime(QStringLiteral("ts_b"));
    switch (index.column()) {
    case ColumnNameA:
        return nameText(item, QStringLiteral("name_a"), QStringLiteral("mac_a"));
    case ColumnNameB:
        return nameText(item, QStringLiteral("name_b"), QStringLiteral("mac_b"));
    case ColumnRangeA:
        return rangeText(item, QStringLiteral("range_a"), QStringLiteral("std_a"));
    case ColumnRangeB:
        return rangeText(item, QStringLiteral("range_b"), QStringLiteral("std_b"));
    case ColumnRange:
        return rangeText(item, QStringLiteral("range"), QStringLiteral("std"));
    case ColumnDelta:
        return deltaText(item);
    case ColumnBias:
        return biasText(item);
    case ColumnTimeA:
        return timeText(timeA);
    case ColumnTimeB:
        return timeText(timeB);
    case ColumnTime:
        return timeText(earlierTime(timeA, timeB));
    default:
        return QVariant();
    }
}

QVariant RangesViewModel::dataToolTipRole(const QModelIndex &index, ClusterItem::eItemType type,
                                          const ClusterItem *item) const
{
    if (type != ClusterItem::Range || index.column() != ColumnBias)
        return QVariant();
    const QString text = biasText(item);
    // An empty bias text becomes an invalid variant, meaning no tooltip.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant RangesViewModel::dataForegroundRole(const QModelIndex &index, ClusterItem::eItemType type,
                                             const ClusterItem *item) const
{
    if (type == ClusterItem::Range) {
        // Tested first, so a range both dismissed and wrong is gray, not red.
        if (item->isDismissed())
            return QColor(Qt::gray);
        if (item->isWrongRange())
            return QColor(Qt::red);
    }
    return WinLocViewModelBase::dataForegroundRole(index, type, item);
}

QVariant RangesViewModel::dataCheckStateRole(const QModelIndex &index, ClusterItem::eItemType type,
                                             const ClusterItem *item) const
{
    if (type != ClusterItem::Range || index.column() != ColumnNameA)
        return QVariant();
    // The box shows the opposite of the flag: checked means the range is not dismissed.
    return item->isDismissed() ? Qt::Unchecked : Qt::Checked;
}

bool RangesViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ClusterItem *item = getItemData(index);
    if (!item || role != Qt::CheckStateRole)
        return false;
    // Inverse of dataCheckStateRole: Qt::Unchecked is 0 and sets the flag. It is stored before the
    // notifications below so that their receivers read the new state.
    item->insert(QStringLiteral("dismissed"), value.toInt() == 0);
    if (WinLocModule *module = WinLocModule::GetInstance())
        module->notifyItemChanged(item);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}
