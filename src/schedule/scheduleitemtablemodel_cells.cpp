// The schedule table's cells: its header, and what each cell shows, its tooltip, colours and flags.

#include "schedule/scheduleitemtablemodel.h"
#include "schedule/scheduleitemtablemodel_p.h"

#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/iplaceitem.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "views/comparevariants.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace ScheduleItemTableModelDetail;

// ---------------------------------------------------------------------------------------
// Cells

QVariant ScheduleItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section outside the listed columns gets an invalid variant, so it shows no text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case ColumnSource:
            return tr("Source");
        case ColumnDestination:
            return tr("Destination");
        case ColumnSlot:
            return tr("Slot");
        case ColumnBias:
            return tr("Bias");
        case ColumnDimension:
            return tr("Dimension");
        case ColumnDistance:
            return tr("Distance");
        case ColumnBoundary:
            return tr("Boundary");
        case ColumnMargin:
            return tr("Margin");
        default:
            return QVariant();
        }
    }
    // Rows past the end of m_rows have no connector behind them and are marked "*". Listed rows
    // fall through to the base class, which numbers them from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= m_rows.size())
        return QStringLiteral("*");
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Decides which cells can be edited, ticked or merely selected. The tests run from the most
// restrictive to the least, so their order matters.
Qt::ItemFlags ScheduleItemTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::ItemIsSelectable;
    const int column = index.column();
    // Bias and distance have no edit value in dataEditRole. The lock is tested here, ahead of the
    // boundary column, so that it takes away the check box as well as the editors.
    if (column == ColumnBias || column == ColumnDistance || m_locked)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The boundary is changed by its check box, never through an editor. A row without a record
    // has nothing to tick and gets no box.
    if (column == ColumnBoundary) {
        if (recordAt(index.row()))
            return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }
    // No record is asked for here, so source, destination, slot, dimension and margin can be
    // edited in a row that has no connector too.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Finds the row's record, then hands over to one method per role. Those methods use record and
// record->item without testing them, so the check for null below has to stay ahead of the switch.
QVariant ScheduleItemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const ModelItem *record = recordAt(index.row());
    // A row without a connector answers nothing in every role. Editors see that as well:
    // DimensionDelegate reads a null source from such a row and then offers 0 to 2.
    if (!record || !record->item)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(column, record);
    case Qt::EditRole:
        return dataEditRole(column, record);
    case Qt::ToolTipRole:
        return dataToolTipRole(column, record);
    case Qt::DecorationRole:
        return dataDecorationRole(column, record);
    case Qt::FontRole:
        return dataFontRole(column, record);
    case Qt::BackgroundRole:
        return dataBackgroundRole(column, record);
    case Qt::ForegroundRole:
        return dataForegroundRole(column, record);
    case Qt::CheckStateRole:
        return dataCheckStateRole(column, record);
    case Qt::UserRole:
        return dataUserRole(column, record);
    default:
        return QVariant();
    }
}

// Builds the text for one end of a connector. With name "A1" and MAC "10:ab", the two settings
// give "A1", "(10:AB)" or "A1 (10:AB)". They are read on each call, so a changed setting shows at
// the next repaint.
QVariant ScheduleItemTableModel::anchorName(const Anchor *anchor, const QString &fallbackMac)
{
    // Square brackets set a bare MAC without an anchor apart from the round ones used for a known
    // anchor's MAC. With no MAC either, the cell stays blank.
    if (!anchor) {
        if (fallbackMac.isEmpty())
            return QVariant();
        return QStringLiteral("[%1]").arg(fallbackMac);
    }
    const VornSetting *settings = VornSetting::getInstance();
    const bool showName = settings->getBool(kShowAnchorName);
    const bool showMac = settings->getBool(kShowAnchorMac);
    QString text;
    // With both settings off the name is used all the same, so that a known anchor never ends up
    // with no text by settings alone.
    if (showName || !showMac)
        text = anchor->getName();
    if (showMac) {
        if (showName)
            text += QLatin1Char(' ');
        const QString mac = anchor->getString(kMac).toUpper();
        text += mac.isEmpty() ? tr("(unassociated)") : QStringLiteral("(%1)").arg(mac);
    }
    return text;
}

QVariant ScheduleItemTableModel::dataDisplayRole(int column, const ModelItem *record) const
{
    const TDOAScheduleItem *item = record->item;
    switch (column) {
    // A missing source has no fallback and leaves the cell blank, while a missing destination can
    // still be named by the MAC in the connector's live data.
    case ColumnSource:
        return anchorName(record->source, QString());
    case ColumnDestination:
        return anchorName(record->destination, aliveOf(item).value(kDstMac).toString());
    case ColumnSlot:
        return item->getSlot();
    case ColumnBias:
        return record->bias;
    case ColumnDimension:
        return dataDisplay(record, kDimension);
    case ColumnDistance: {
        // An unknown distance stays blank rather than reading as 0. The floor cuts and does not
        // round: 12399 mm also shows 12.3.
        const QVariant distance = record->getDistance();
        if (!distance.isValid())
            return QVariant();
        // Whole decimetres: 12345 mm shows 12.3.
        return std::floor(distance.toDouble() / 100.0) / 10.0;
    }
    case ColumnBoundary:
        return dataDisplayBE(record);
    case ColumnMargin:
        return dataDisplayMargin(record);
    default:
        return QVariant();
    }
}

// Values in the form the delegates expect. Anchors travel as void pointers, which AnchorDelegate
// compares with its combo box entries by address, so both sides must wrap them in the same type.
QVariant ScheduleItemTableModel::dataEditRole(int column, const ModelItem *record) const
{
    switch (column) {
    case ColumnSource:
        return anchorVariant(record->source);
    case ColumnDestination:
        return anchorVariant(record->destination);
    case ColumnSlot:
        return record->item->getSlot();
    case ColumnDimension:
        return record->item->value(kDimension);
    case ColumnMargin:
        // Stored in millimetres, edited in metres: 2500 becomes 2.5.
        return record->item->getDouble(kMargin) / 1000.0;
    default:
        return QVariant();
    }
}

// Collects one line of text per flag that is set among those columnFlags lists for the column. A
// flag added to a column there also needs a line in the switch below, or its tooltip comes out
// empty.
QVariant ScheduleItemTableModel::dataToolTipRole(int column, const ModelItem *record) const
{
    const uint shown = columnFlags(column);
    if (!shown)
        return QVariant();
    const uint flags = flagsOf(record, shown, false);
    if (!flags)
        return QVariant();

    // Only the lines shown are translated: a tooltip is asked for on every hover.
    QString text;
    // QT_TR_NOOP only marks the literals for translation; tr runs here, once the flag is known to
    // be set. Every line ends in a newline, the last one included.
    const auto line = [&text, flags](uint flag, const char *prefix, const char *message) {
        if (flags & flag)
            text += tr(prefix) + QStringLiteral(": ") + tr(message) + QLatin1Char('\n');
    };
    switch (column) {
    case ColumnSource:
        line(ModelItem::SourceMissing, QT_TR_NOOP("Error"), QT_TR_NOOP("Source does not exist"));
        line(ModelItem::SameAnchors, QT_TR_NOOP("Error"), QT_TR_NOOP("Source and Destination are the same"));
        line(ModelItem::DifferentAnchors, QT_TR_NOOP("Error"), QT_TR_NOOP("Source and Destination are not the same"));
        line(ModelItem::DifferentAreas, QT_TR_NOOP("Error"), QT_TR_NOOP("Source and Destination in different areas"));
        line(ModelItem::SourceOverused, QT_TR_NOOP("Error"), QT_TR_NOOP("Source is used in more than 10 connectors"));
        break;
    case ColumnDestination:
        line(ModelItem::DestinationMissing, QT_TR_NOOP("Error"), QT_TR_NOOP("Destination does not exist"));
        line(ModelItem::SameAnchors, QT_TR_NOOP("Error"), QT_TR_NOOP("Source and Destination are the same"));
        line(ModelItem::DifferentAnchors, QT_TR_NOOP("Error"), QT_TR_NOOP("Source and Destination are not the same"));
        line(ModelItem::DifferentAreas, QT_TR_NOOP("Error"), QT_TR_NOOP("Source and Destination in different areas"));
        line(ModelItem::DestinationOverused, QT_TR_NOOP("Error"),
             QT_TR_NOOP("Destination is used in more than 10 connectors"));
        break;
    case ColumnDimension:
        line(ModelItem::LiveDimension, QT_TR_NOOP("Error"), QT_TR_NOOP("different arguments"));
        break;
    case ColumnDistance:
        // The texts spell out the values of kLongestLinearMm (80 m, one-dimensional connectors)
        // and kLongestMm (50 m), so a change to either constant has to be repeated here.
        line(ModelItem::TooFar, QT_TR_NOOP("Warning"),
             record->item->getDimension() == 1 ? QT_TR_NOOP("Distance is longer than 80m")
                                               : QT_TR_NOOP("Distance is longer than 50m"));
        break;
    case ColumnBoundary:
        line(ModelItem::LiveEdgeType, QT_TR_NOOP("Error"), QT_TR_NOOP("different arguments"));
        break;
    case ColumnMargin:
        // These limits are also spelled out, matching kLargestMarginMm and
        // kSmallestLinearMarginMm.
        line(ModelItem::MarginTooLarge, QT_TR_NOOP("Error"), QT_TR_NOOP("value must be equal to or less than 50m"));
        line(ModelItem::MarginTooSmall, QT_TR_NOOP("Error"), QT_TR_NOOP("value must be equal to or more than 1m"));
        line(ModelItem::LiveMargin, QT_TR_NOOP("Error"), QT_TR_NOOP("different arguments"));
        break;
    default:
        break;
    }
    return text;
}

// Sets whole rows in bold, whatever the column, for connectors that are planned but not seen live,
// and only in the Compare view.
QVariant ScheduleItemTableModel::dataFontRole(int column, const ModelItem *record) const
{
    Q_UNUSED(column)
    if (viewMode() != TDOAScheduleView::Compare || itemKind(record->item) != kPlannedOnly)
        return QVariant();
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

// Uses the same column mask as the tooltip but passes true to flagsOf where the tooltip passes
// false, so the two results need not agree.
QVariant ScheduleItemTableModel::dataDecorationRole(int column, const ModelItem *record) const
{
    const uint shown = columnFlags(column);
    if (shown && flagsOf(record, shown, true))
        return m_errorIcon;
    return QVariant();
}

// Highlights the cells related to the selected connectors: equal slots, the same pair of anchors,
// or a shared anchor. It reads m_selected, which the view refreshes through setSelectedRows when
// its selection changes.
QVariant ScheduleItemTableModel::dataBackgroundRole(int column, const ModelItem *record) const
{
    // Selected rows get no tint of their own. The const_cast only serves the lookup, as the set
    // holds non-const pointers; the record is not changed.
    if (m_selected.isEmpty() || m_selected.contains(const_cast<ModelItem *>(record)))
        return QVariant();
    if (column == ColumnSlot) {
        const TDOAScheduleItem *item = record->item;
        const int number = item->getSlotNumber();
        QChar section;
        // The section is read at most once, and only after some selected connector has the same
        // slot number.
        bool sectionRead = false;
        for (const ModelItem *selected : m_selected) {
            const TDOAScheduleItem *other = selected->item;
            if (other->getSlotNumber() != number)
                continue;
            if (!sectionRead) {
                section = item->getSlotSection();
                sectionRead = true;
            }
            const QChar otherSection = other->getSlotSection();
            // A null section matches any other: slot 12 without a section is related to 12A and
            // 12B, while 12A and 12B are not related to each other.
            if (section.isNull() || otherSection.isNull() || section == otherSection)
                return kRelatedTint;
        }
        return QVariant();
    }
    if (column != ColumnSource && column != ColumnDestination)
        return QVariant();

    const Anchor *anchor = column == ColumnSource ? record->source : record->destination;
    bool endOfSelected = false;
    for (const ModelItem *selected : m_selected) {
        // The direction does not matter: with A to B selected, both ends of another row B to A are
        // tinted, while a row A to C gets only light gray on A.
        const bool sameConnector = selected->source == record->source && selected->destination == record->destination;
        const bool reverse = selected->source == record->destination && selected->destination == record->source;
        if (anchor && (sameConnector || reverse))
            return kRelatedTint;
        // Remembered rather than returned at once, because a later selected connector may join the
        // same two anchors and earn the stronger tint.
        endOfSelected |= selected->source == anchor || selected->destination == anchor;
    }
    if (endOfSelected)
        return QColor(Qt::lightGray);
    return QVariant();
}

// Colours the text of the whole row. The view mode is judged first, so a connector found on one
// side only keeps its red or gray even when it also has error flags.
QVariant ScheduleItemTableModel::dataForegroundRole(int column, const ModelItem *record) const
{
    Q_UNUSED(column)
    const int mode = viewMode();
    if (mode == TDOAScheduleView::Compare || mode == TDOAScheduleView::Sniffer) {
        const int kind = itemKind(record->item);
        if (mode == TDOAScheduleView::Compare && (kind == kPlannedOnly || kind == kLiveOnly))
            return QColor(Qt::red);
        if (mode == TDOAScheduleView::Sniffer && kind == kLiveOnly)
            return QColor(Qt::red);
        if (mode == TDOAScheduleView::Sniffer && kind == kPlannedOnly)
            return QColor(Qt::gray);
    }
    // All flags are asked for, not just the column's own, so one problem turns every cell of the
    // row dark red.
    return QColor(flagsOf(record, ModelItem::AllFlags, true) ? Qt::darkRed : Qt::black);
}

QVariant ScheduleItemTableModel::dataCheckStateRole(int column, const ModelItem *record) const
{
    // An invalid variant means no box is drawn, so outside the Planned view the boundary shows as
    // text only.
    if (column != ColumnBoundary || viewMode() != TDOAScheduleView::Planned)
        return QVariant();
    return record->item->getInt(kEdgeType) != 0 ? Qt::Checked : Qt::Unchecked;
}

// Hands out the address of the record itself, the same for every column. The CSV export reads it
// from column 0 and casts it back to ModelItem, so the pointer type must stay in step with that
// cast.
QVariant ScheduleItemTableModel::dataUserRole(int column, const ModelItem *record) const
{
    Q_UNUSED(column)
    return QVariant::fromValue(static_cast<void *>(const_cast<ModelItem *>(record)));
}

// Shows one value, or "live/planned" when the connector has both and they differ: live 2 and
// planned 1 give "2/1". Any other kind of connector shows the value held by the item itself.
QVariant ScheduleItemTableModel::dataDisplay(const ModelItem *record, const QString &key) const
{
    const QVariant planned = record->item->value(key);
    if (itemKind(record->item) != kPlannedAndLive)
        return planned;
    const QVariant live = aliveOf(record->item).value(key);
    // Equal values are returned as they are and keep their type; only a difference turns the cell
    // into text.
    if (live == planned)
        return live;
    // Both texts go in with a single arg call, so a "%2" inside the live value would not be taken
    // for a placeholder.
    return QStringLiteral("%1/%2").arg(live.toString(), planned.toString());
}

QVariant ScheduleItemTableModel::dataDisplayBE(const ModelItem *record) const
{
    const TDOAScheduleItem *item = record->item;
    // A connector that holds no boundary value shows a blank cell, not "No".
    if (!item->contains(kEdgeType))
        return QVariant();
    const auto word = [](bool on) { return on ? tr("Yes") : tr("No"); };
    const bool planned = item->getBool(kEdgeType);
    // This goes by the view mode, not by the item's kind. A missing live value counts as false, so
    // in the Compare view a planned boundary with no live counterpart reads "No/Yes".
    if (viewMode() == TDOAScheduleView::Compare) {
        const bool live = aliveOf(item).value(kEdgeType).toBool();
        if (live != planned)
            return word(live) + QLatin1Char('/') + word(planned);
    }
    return word(planned);
}

// Like dataDisplay, but converted to metres: live 3000 and planned 2500 give "3/2.5". A live
// margin that is absent counts as 0.
QVariant ScheduleItemTableModel::dataDisplayMargin(const ModelItem *record) const
{
    const TDOAScheduleItem *item = record->item;
    const double planned = item->getDouble(kMargin) / 1000.0;
    if (itemKind(item) != kPlannedAndLive)
        return planned;
    const double live = aliveOf(item).value(kMargin).toDouble() / 1000.0;
    // Exact comparison works here because both sides are divided by the same 1000: equal
    // millimetres give equal metres.
    if (live == planned)
        return live;
    return QStringLiteral("%1/%2").arg(live).arg(planned);
}
