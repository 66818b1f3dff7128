#include "schedule/scheduleitemtableview.h"

#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "autoschedule/autoschedulehandler.h"
#include "common/jobwaitdialog.h"
#include "common/log.h"
#include "common/logsummary.h"
#include "common/memoryrelease.h"
#include "common/utils.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/iplaceitem.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "importexport/modelreport.h"
#include "importexport/transfercsv.h"
#include "schedule/scheduleitemtablemodel.h"
#include "schedule/slotdelegate.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QItemDelegate>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using Model = ScheduleItemTableModel;

namespace {

const QString kRemoveEdgeAction = QStringLiteral("action_remove_schedule_edge");
const QString kLockEdgesAction = QStringLiteral("action_lock_schedule_edges");
const QString kCopyAction = QStringLiteral("action_copy_to_clipboard");
const QString kDocumentsDir = QStringLiteral("documents_dir");
const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kDimension = QStringLiteral("dimension");
const QString kEdgeType = QStringLiteral("edge_type");
const QString kMargin = QStringLiteral("margin");

// Import fields: the keys of the wizard's rows.
const QString kFieldSource = QStringLiteral("Source");
const QString kFieldDestination = QStringLiteral("Destination");
const QString kFieldSlot = QStringLiteral("Slot");
const QString kFieldDimension = QStringLiteral("Dimension");
const QString kFieldBoundary = QStringLiteral("Boundary");
const QString kFieldMargin = QStringLiteral("Margin");

constexpr double kLargestMarginM = 50.0;
constexpr double kMarginStepM = 0.25;
constexpr double kSmallestLinearMarginM = 1.0;
// The duplicate-name question lists at most this many names.
constexpr int kListedDuplicates = 10;
// The longest the import changes the schedule before the window's other work has its turn.
constexpr qint64 kImportVisitMs = 10;
// Connectors indexed between two looks at the time of a visit.
constexpr int kIndexedAtOnce = 256;
// The most connectors a visit's rows change before they are announced, which takes a few
// microseconds each.
constexpr int kAnnouncedAtOnce = 1000;
// A file of at most this many rows is checked and imported at once, within a few
// milliseconds: a thread would cost more than it spares. A longer one is checked on a thread
// of its own and imported a visit at a time, behind a window with the progress and a Cancel.
constexpr int kRowsAtOnce = 2000;
// The wizard's rows a long file's check lets go of before it sorts the memory they held into
// the allocator's free lists, a fraction of a millisecond's work.
constexpr int kRowsFreedAtOnce = 4096;

QVariant anchorVariant(Anchor *anchor)
{
    return QVariant::fromValue(static_cast<void *>(anchor));
}

ScheduleItemTableView::TransferCSVFactory &transferCSVFactory()
{
    static ScheduleItemTableView::TransferCSVFactory factory;
    return factory;
}

ScheduleItemTableView::CsvChoice runTransferCSV(QWidget *parent, const QList<ScheduleItemTableView::Row> &fields,
                                                const QString &initialPath)
{
    TransferCSV wizard(parent, fields, initialPath);
    ScheduleItemTableView::CsvChoice choice;
    choice.result = wizard.exec();
    if (choice.result != 0) {
        choice.path = wizard.getPath();
        choice.rows = wizard.getRows();
    }
    return choice;
}

ScheduleItemTableView::Row importField(const QString &name, bool required)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("display"), name}, {QStringLiteral("required"), required}};
}

// The number of a slot text of one to three digits and at most a section letter A or B
// (either case), white space around it ignored; -1 for any other text.
int slotNumber(const QString &slot)
{
    const QString trimmed = slot.trimmed();
    int length = trimmed.size();
    if (length > 0) {
        const QChar last = trimmed.at(length - 1).toUpper();
        if (last == QLatin1Char('A') || last == QLatin1Char('B'))
            --length;
    }
    if (length < 1 || length > 3)
        return -1;
    int number = 0;
    for (int i = 0; i < length; ++i) {
        const QChar c = trimmed.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}


} // namespace

// Source and Destination cells: the anchors of the current place and those without area.
class AnchorDelegate : public QItemDelegate
{
public:
    explicit AnchorDelegate(QObject *parent)
        : QItemDelegate(parent)
    {
        setClipping(false);
    }

    void setDocument(Document *document) { m_document = document; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        if (!m_document)
            return nullptr;
        auto *combo = new QComboBox(parent);
        const auto *place = dynamic_cast<const IPlaceItem *>(m_document->getPlaceModel()->getCurrentPlace());
        if (place) {
            const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors(place->getChildrenUIDs());
            for (Anchor *anchor : anchors)
                combo->addItem(anchor->getName(), anchorVariant(anchor));
            combo->model()->sort(0);
        }
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo)
            return;
        void *current = index.data(Qt::EditRole).value<void *>();
        for (int entry = 0; entry < combo->count(); ++entry) {
            if (combo->itemData(entry).value<void *>() == current) {
                combo->setCurrentIndex(entry);
                return;
            }
        }
        // The cell's anchor stays offered when it lies outside the current place.
        if (auto *anchor = static_cast<Anchor *>(current)) {
            combo->addItem(anchor->getName(), anchorVariant(anchor));
            combo->setCurrentIndex(combo->count() - 1);
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (combo && combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
    }

private:
    QPointer<Document> m_document;
};

// Dimension cells: 0 to 2 while the connector has no source, 0 from an anchor to itself,
// else 1 or 2. The anchors themselves decide, not their shown names, which two anchors
// can share.
class DimensionDelegate : public QStyledItemDelegate
{
public:
    explicit DimensionDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *spin = new QSpinBox(parent);
        const void *source = index.sibling(index.row(), Model::ColumnSource).data(Qt::EditRole).value<void *>();
        const void *destination =
                index.sibling(index.row(), Model::ColumnDestination).data(Qt::EditRole).value<void *>();
        if (!source)
            spin->setRange(0, 2);
        else if (source == destination)
            spin->setRange(0, 0);
        else
            spin->setRange(1, 2);
        return spin;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(index.data(Qt::EditRole).toInt());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            spin->interpretText();
            model->setData(index, spin->value(), Qt::EditRole);
        }
    }
};

// Margin cells, in metres, in quarter-metre steps: from the minimum the view sets for the
// current row (1 m for one-dimensional connectors) up to 50 m, or less when the schedule's
// version carries less.
class MarginDelegate : public QStyledItemDelegate
{
public:
    explicit MarginDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
    {
    }

    void setMinimum(double metres) { m_minimumM = metres; }
    void setMaximum(double metres) { m_maximumM = metres; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(2);
        spin->setRange(m_minimumM, m_maximumM);
        spin->setSingleStep(kMarginStepM);
        return spin;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
            spin->setValue(index.data(Qt::EditRole).toDouble());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
            spin->interpretText();
            model->setData(index, spin->value(), Qt::EditRole);
        }
    }

private:
    double m_minimumM = 0.0;
    double m_maximumM = kLargestMarginM;
};

// ---------------------------------------------------------------------------------------

void ScheduleItemTableView::setTransferCSVFactory(const TransferCSVFactory &factory)
{
    transferCSVFactory() = factory;
}

ScheduleItemTableView::ScheduleItemTableView(QWidget *parent)
    : QTableView(parent)
{
    m_anchorDelegate = new AnchorDelegate(this);
    m_marginDelegate = new MarginDelegate(this);
    setItemDelegateForColumn(Model::ColumnSource, m_anchorDelegate);
    setItemDelegateForColumn(Model::ColumnDestination, m_anchorDelegate);
    setItemDelegateForColumn(Model::ColumnDimension, new DimensionDelegate(this));
    setItemDelegateForColumn(Model::ColumnSlot, new SlotDelegate(this));
    setItemDelegateForColumn(Model::ColumnMargin, m_marginDelegate);
    m_model = new ScheduleItemTableModel(this);
    setModel(m_model);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ScheduleItemTableView::onSelectionChanged);
    for (int column = 0; column < Model::ColumnCount; ++column)
        setColumnHidden(column, false);
    new ModelReport(this, QString());
    // A reset of the rows drops the table's selection without telling anyone; the TDOA
    // model's selection is shown again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ScheduleItemTableView::selectItems);
}

ScheduleItemTableView::~ScheduleItemTableView() = default;

Document *ScheduleItemTableView::getDocument() const
{
    return m_model->getDocument();
}

void ScheduleItemTableView::setDocument(Document *document)
{
    if (document == getDocument())
        return;
    setScheduleItemEventConnection(false);
    m_model->setDocument(document);
    m_anchorDelegate->setDocument(document);
    setScheduleItemEventConnection(true);
}

void ScheduleItemTableView::setScheduleItemEventConnection(bool connected)
{
    Document *document = getDocument();
    if (!document)
        return;
    TDOAModel *tdoa = document->getTDOAModel();
    if (connected) {
        connect(tdoa, &TDOAModel::NotifyScheduleItemEvent, this, &ScheduleItemTableView::onNotifyScheduleItemEvent,
                Qt::UniqueConnection);
    } else {
        disconnect(tdoa, &TDOAModel::NotifyScheduleItemEvent, this, &ScheduleItemTableView::onNotifyScheduleItemEvent);
    }
}

void ScheduleItemTableView::setAutoScheduleHandler(AutoScheduleHandler *handler)
{
    m_autoScheduleHandler = handler;
}

AutoScheduleHandler *ScheduleItemTableView::getAutoScheduleHandler() const
{
    return m_autoScheduleHandler;
}

void ScheduleItemTableView::setDefaultHeaders()
{
    // Each at least as wide as its header, sort arrow included, and a live bias
    // ("-12.345:[255]") whole.
    const QList<QPair<int, int>> widths = {{Model::ColumnSource, 100},   {Model::ColumnDestination, 100},
                                           {Model::ColumnSlot, 50},      {Model::ColumnBias, 50},
                                           {Model::ColumnDimension, 50}, {Model::ColumnBoundary, 50},
                                           {Model::ColumnMargin, 60}};
    for (const auto &entry : widths) {
        const QString sample = entry.first == Model::ColumnBias ? QStringLiteral("-00.000:[000]") : QString();
        setColumnWidth(entry.first, fittingColumnWidth(this, entry.first, sample, entry.second));
    }
    // The distance keeps the width it has, widened where a distance would not show whole.
    setColumnWidth(Model::ColumnDistance,
                   qMax(columnWidth(Model::ColumnDistance),
                        fittingColumnWidth(this, Model::ColumnDistance, QStringLiteral("000.0"), 50)));
}

void ScheduleItemTableView::setFilter(int filter)
{
    m_model->setFilter(filter);
}

void ScheduleItemTableView::setLockScheduleEdges(bool locked)
{
    m_model->setLockScheduleEdges(locked);
}

void ScheduleItemTableView::selectItems()
{
    Document *document = getDocument();
    if (!document)
        return;
    QItemSelection selection;
    QModelIndex first;
    const QList<TDOAScheduleItem *> items = document->getTDOAModel()->getSelectedScheduleItems();
    for (TDOAScheduleItem *item : items) {
        const QModelIndex index = m_model->findData(item);
        if (!index.isValid())
            continue;
        selection.select(index, index);
        if (!first.isValid())
            first = index;
    }
    m_showingModelSelection = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_showingModelSelection = false;
    if (first.isValid()) {
        // Rows just rebuilt are laid out later; scrolling needs them now.
        executeDelayedItemsLayout();
        scrollTo(first, QAbstractItemView::EnsureVisible);
    }
}

void ScheduleItemTableView::onSelectionChanged()
{
    Document *document = getDocument();
    if (!document)
        return;
    setScheduleItemEventConnection(false);
    QSet<int> rowSet;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rowSet.insert(row);
    }
    QList<int> rows = rowSet.values();
    std::sort(rows.begin(), rows.end());
    QList<TDOAScheduleItem *> items;
    for (const int row : qAsConst(rows)) {
        if (TDOAScheduleItem *item = m_model->getData(row))
            items.append(item);
    }
    // The TDOA model's own selection being shown is not handed back: it may hold connectors
    // this table does not list.
    if (!m_showingModelSelection)
        document->getTDOAModel()->selectScheduleItems(items);
    m_model->setSelectedRows(rowSet);
    updateRemoveAction(!items.isEmpty());
    setScheduleItemEventConnection(true);
}

void ScheduleItemTableView::updateRemoveAction(bool anySelected) const
{
    ActionManager *actions = ActionManager::getInstance();
    QAction *remove = actions->findAction(kRemoveEdgeAction);
    if (!remove)
        return;
    const QAction *lock = actions->findAction(kLockEdgesAction);
    remove->setEnabled(anySelected && !(lock && lock->isChecked()));
}

void ScheduleItemTableView::onNotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item)
{
    if (code == Select)
        selectItems();
    else
        forwardNotify(m_model, code, item);
}

void ScheduleItemTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    connect(menu.addAction(tr("&Export into CSV")), &QAction::triggered, this, &ScheduleItemTableView::onExport);
    connect(menu.addAction(tr("&Import from CSV")), &QAction::triggered, this, &ScheduleItemTableView::onImport);
    ModelReport::addActionInMenu(&menu, this, kCopyAction);
    menu.addSeparator();
    if (QAction *remove = ActionManager::getInstance()->findAction(kRemoveEdgeAction))
        menu.addAction(remove);
    menu.exec(event->globalPos());
}

void ScheduleItemTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Delete) {
        QTableView::keyPressEvent(event);
        return;
    }
    QAction *remove = ActionManager::getInstance()->findAction(kRemoveEdgeAction);
    if (remove && remove->isEnabled())
        remove->trigger();
    event->accept();
}

void ScheduleItemTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Set before the base class may open an editor on the new cell.
    if (current.isValid()) {
        const TDOAScheduleItem *item = m_model->getData(current.row());
        const bool linear = item && item->getInt(kDimension, 0) == 1;
        m_marginDelegate->setMinimum(linear ? kSmallestLinearMarginM : 0.0);
        const Document *document = getDocument();
        const TDOASchedule *schedule = document ? document->getTDOAModel()->getSelectedSchedule() : nullptr;
        const bool versionOne = schedule && schedule->getTDOAVersion() <= 1;
        m_marginDelegate->setMaximum(versionOne ? TDOAScheduleItem::MaxMarginMmV1 / 1000.0 : kLargestMarginM);
    }
    QTableView::currentChanged(current, previous);
}

// ---------------------------------------------------------------------------------------
// CSV export

namespace {

// Whole millimetres, written out in full: a margin beyond the range of int (a file may
// hold one) is written as the number it is, never wrapped. 0 when absent or not a number.
QString exportedMarginMm(const TDOAScheduleItem *item)
{
    const double margin = item->getDouble(kMargin, 0.0);
    if (!std::isfinite(margin))
        return QStringLiteral("0");
    return QString::number(std::round(margin) + 0.0, 'f', 0);
}

} // namespace

void ScheduleItemTableView::onExport()
{
    Document *document = getDocument();
    if (!document)
        return;
    const TDOASchedule *schedule = document->getTDOAModel()->getSelectedSchedule();
    if (!schedule)
        return;
    const QString format = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8");
    QStringList lines{format.arg(QStringLiteral("#"), QStringLiteral("Source"), QStringLiteral("Destination"),
                                 QStringLiteral("Slot"), QStringLiteral("Dimension"), QStringLiteral("Distance"),
                                 QStringLiteral("Boundary"), QStringLiteral("Margin"))};
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const auto *record =
                static_cast<const Model::ModelItem *>(m_model->index(row, 0).data(Qt::UserRole).value<void *>());
        if (!record || !record->item || !record->source || !record->destination)
            continue;
        const TDOAScheduleItem *item = record->item;
        lines.append(format.arg(QString::number(row + 1), ModelReport::wrapValue(record->source->getName()),
                                ModelReport::wrapValue(record->destination->getName()), item->getSlot(),
                                QString::number(item->getDimension()),
                                QString::number(qRound64(record->getDistance().toDouble())),
                                QString::number(item->getInt(kEdgeType, 0)),
                                exportedMarginMm(item)));
    }
    ModelReport::exportIntoCSV(this, schedule->getName() + QStringLiteral(" (schedule)"), lines);
}

// ---------------------------------------------------------------------------------------
// CSV import

QHash<QString, QStringList> ScheduleItemTableView::anchorsByName() const
{
    QHash<QString, QStringList> names;
    if (Document *document = getDocument()) {
        const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
        for (const Anchor *anchor : anchors) {
            if (!anchor->isDeleted())
                names[anchor->getName()].append(anchor->getUID());
        }
    }
    return names;
}

bool ScheduleItemTableView::handleAnchorByName(QHash<QString, QStringList> &names,
                                               const QHash<QString, QStringList> &project, const QString &name,
                                               QStringList *missing) const
{
    const auto known = names.constFind(name);
    if (known != names.constEnd())
        return !known->isEmpty();
    const QStringList uids = project.value(name);
    if (uids.isEmpty() && missing)
        missing->append(name);
    names.insert(name, uids);
    return !uids.isEmpty();
}

ScheduleItemTableView::ParentsIndex ScheduleItemTableView::indexByParents(const QList<TDOAScheduleItem *> &items)
{
    ParentsIndex index;
    index.reserve(items.size());
    for (TDOAScheduleItem *item : items)
        indexParents(index, item);
    return index;
}

void ScheduleItemTableView::indexParents(ParentsIndex &index, TDOAScheduleItem *item)
{
    const Parents parents{item->getString(kSrcUid), item->getString(kDstUid)};
    if (!index.contains(parents))
        index.insert(parents, item);
}

uint qHash(const ScheduleItemTableView::Parents &parents, uint seed)
{
    return qHashStringPair(parents.source, parents.destination, seed);
}

TDOAScheduleItem *ScheduleItemTableView::findItemByParents(const ParentsIndex &items, const QString &source,
                                                           const QString &destination)
{
    return items.value(Parents{source, destination}, nullptr);
}

ScheduleItemTableView::ImportRow::ImportRow(const Row &row)
    : source(row.value(kFieldSource).toString())
    , destination(row.value(kFieldDestination).toString())
    , slot(row.value(kFieldSlot).toString())
    , dimension(row.value(kFieldDimension).toString())
    , boundary(row.value(kFieldBoundary).toString())
    , margin(row.value(kFieldMargin).toString())
{
}

QPair<QString, QString> ScheduleItemTableView::refusedValue(const ImportRow &row, int tdoaVersion)
{
    const QString &slot = row.slot;
    const int largestSlot = tdoaVersion == 1 ? TDOAScheduleItem::MaxSlotV1 : TDOAScheduleItem::MaxSlotV2;
    const int number = slotNumber(slot);
    if (number < 0 || number > largestSlot)
        return {tr("slot"), slot};

    const QString &dimension = row.dimension;
    const int dimensionValue = dimension.toInt();
    if (dimensionValue < 0 || dimensionValue > 2)
        return {tr("dimension"), dimension};

    const QString &margin = row.margin;
    const double marginMm = margin.toDouble();
    const int largestMarginMm = tdoaVersion == 1 ? TDOAScheduleItem::MaxMarginMmV1 : TDOAScheduleItem::MaxMarginMmV2;
    if (!std::isfinite(marginMm) || marginMm < 0 || marginMm > largestMarginMm)
        return {tr("margin"), margin};
    return {};
}

ScheduleItemTableView::ImportedValues ScheduleItemTableView::importedValues(const TDOAScheduleItem *item)
{
    // The slot text is the number (when there is one) and the section.
    ImportedValues values;
    values.hasSlot = item->hasSlot();
    values.slotNumber = item->getSlotNumber();
    values.section = item->getSlotSection();
    values.dimension = item->getDimension();
    values.edgeType = item->getInt(kEdgeType, 0);
    values.margin = item->getInt(kMargin, 0);
    return values;
}

bool ScheduleItemTableView::ImportedValues::operator==(const ImportedValues &other) const
{
    return hasSlot == other.hasSlot && slotNumber == other.slotNumber && section == other.section
        && dimension == other.dimension && edgeType == other.edgeType && margin == other.margin;
}

bool ScheduleItemTableView::setData(TDOAScheduleItem *item, const ImportRow &row, int tdoaVersion)
{
    const ImportedValues before = importedValues(item);

    item->setSlot(row.slot.trimmed().toUpper());
    item->insert(kDimension, row.dimension.toInt());
    item->insert(kEdgeType, row.boundary.toInt());
    // Millimetres in the file, kept as whole millimetres: to the nearest quarter (halves
    // upward), then the quarter dropped. Bounded, as a value no integer holds has no meaning.
    const double marginMm = qBound(-1e9, row.margin.toDouble(), 1e9);
    const qint64 quarters = static_cast<qint64>(std::floor(marginMm * 4.0 + 0.5));
    item->insert(kMargin, static_cast<int>(quarters / 4));
    item->fixDimension();
    item->fixSection(tdoaVersion);

    return !before.hasSlot || !(importedValues(item) == before);
}

void ScheduleItemTableView::onImport()
{
    Log::log(LogMessage, QStringLiteral("Import from CSV:"));
    const QPointer<Document> document = getDocument();
    if (!document)
        return;
    TDOAModel *tdoa = document->getTDOAModel();
    const TDOASchedule *schedule = tdoa->getSelectedSchedule();
    if (!schedule)
        return;
    // Every question runs an event loop: the project may close or another schedule be
    // selected meanwhile, and the import then stops.
    const auto stillImporting = [&document, schedule] {
        return document && document->getTDOAModel()->getSelectedSchedule() == schedule;
    };
    const QString title = tr("Import from CSV");
    PromptService *prompts = PromptService::getInstance();

    const QList<Row> fields{importField(kFieldSource, true), importField(kFieldDestination, true),
                            importField(kFieldSlot, true),   importField(kFieldDimension, true),
                            importField(kFieldBoundary, false), importField(kFieldMargin, false)};
    VornSetting *settings = VornSetting::getInstance();
    const QString startPath = settings->getString(kDocumentsDir);
    const TransferCSVFactory &factory = transferCSVFactory();
    CsvChoice choice = factory ? factory(this, fields, startPath) : runTransferCSV(this, fields, startPath);
    if (choice.result == 0)
        return;
    const QString folder = QFileInfo(choice.path).absolutePath();
    settings->insert(kDocumentsDir, folder);
    settings->notifyChanged(kDocumentsDir, folder);
    if (choice.rows.isEmpty() || !stillImporting())
        return;

    // First pass: every name looked up once, the names several anchors share noted in the
    // order the file first uses them. A long file is checked on a thread of its own, behind a
    // window with its progress and a Cancel: the window answers meanwhile.
    const QHash<QString, QStringList> project = anchorsByName();
    QList<Row> &given = choice.rows;
    std::vector<ImportRow> rows;
    QHash<QString, QStringList> names;
    // The names no anchor has, in the order the file first uses them.
    QStringList missingNames;
    QStringList duplicated;
    int goodRows = 0;
    int badRows = 0;
    std::atomic<int> checkedRows{0};
    std::atomic<bool> stopped{false};
    // A long file's rows and names, hundreds of thousands of strings, go beside the window
    // whichever way the import ends.
    const auto releaseRows = qScopeGuard([&] {
        if (choice.rows.size() > kRowsAtOnce) {
            releaseOffThread(std::make_tuple(std::move(choice.rows), std::move(rows), std::move(names),
                                             std::move(missingNames), std::move(duplicated)));
        }
    });
    const auto check = [&] {
        // Each of the wizard's rows goes once its fields are read: the import never holds a
        // long file twice.
        rows.reserve(given.size());
        for (Row &row : given) {
            if (stopped.load(std::memory_order_relaxed))
                return;
            if (checkedRows.fetch_add(1, std::memory_order_relaxed) % kRowsFreedAtOnce == kRowsFreedAtOnce - 1)
                sortFreedMemory();
            rows.emplace_back(row);
            row = Row();
        }
        sortFreedMemory();
        for (const ImportRow &row : rows) {
            if (stopped.load(std::memory_order_relaxed))
                return;
            checkedRows.fetch_add(1, std::memory_order_relaxed);
            const bool sourceFound = handleAnchorByName(names, project, row.source, &missingNames);
            const bool destinationFound = handleAnchorByName(names, project, row.destination, &missingNames);
            if (sourceFound && destinationFound) {
                ++goodRows;
                continue;
            }
            ++badRows;
        }
        QSet<QString> seen;
        for (const ImportRow &row : rows) {
            for (const QString &name : {row.source, row.destination}) {
                if (names.value(name).size() < 2 || seen.contains(name))
                    continue;
                seen.insert(name);
                duplicated.append(name);
            }
        }
    };
    if (given.size() <= kRowsAtOnce) {
        check();
    } else {
        const std::unique_ptr<QThread> checking(QThread::create(check));
        // Each row is read, then looked up.
        const double total = 2.0 * std::max(1, int(given.size()));
        JobWaitDialog::run(
                this, checking.get(), title, tr("Checking the rows…"),
                [&checkedRows, total] { return checkedRows.load(std::memory_order_relaxed) / total; },
                [&stopped] { stopped.store(true, std::memory_order_relaxed); });
    }
    if (stopped.load()) {
        Log::log(LogMessage, tr("The import was cancelled: nothing was changed."));
        return;
    }
    // Each name missing, and each name several anchors share, summed into one entry.
    if (missingNames.size() == 1) {
        Log::log(LogError, tr("    >> Anchor is not found (name: '%1')").arg(missingNames.first()));
    } else if (!missingNames.isEmpty()) {
        LogSummary summary;
        for (const QString &name : qAsConst(missingNames))
            summary.add([&name] { return QStringLiteral("'%1'").arg(name); });
        Log::log(LogError, tr("    >> %Ln anchors are not found (names: %1)", nullptr, summary.count())
                                   .arg(summary.listed()));
    }
    if (!stillImporting())
        return;
    if (goodRows == 0) {
        prompts->message(QMessageBox::Warning, this, title,
                         tr("The selected file has %1 (see log) in %2. All items are wrong.")
                                 .arg(tr("%Ln unknown anchors", nullptr, missingNames.size()),
                                      tr("%Ln items", nullptr, badRows)),
                         QMessageBox::Ok);
        return;
    }
    if (badRows > 0) {
        const QMessageBox::StandardButton answer = prompts->message(
                QMessageBox::Warning, this, title,
                tr("The selected file has %1 (see log) in %2 (these items will be skipped). Do you want to "
                   "continue import (%3 of %4)?")
                        .arg(tr("%Ln unknown anchors", nullptr, missingNames.size()), tr("%Ln items", nullptr, badRows),
                             QLocale().toString(goodRows), tr("%Ln items", nullptr, rows.size())),
                QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes || !stillImporting())
            return;
    }

    // Names several anchors share, in the order the file first uses them.
    if (duplicated.size() == 1) {
        Log::log(LogWarning, tr("    >> %1 anchors have duplicate name (name: '%2')")
                                     .arg(names.value(duplicated.first()).size())
                                     .arg(duplicated.first()));
    } else if (!duplicated.isEmpty()) {
        LogSummary summary;
        for (const QString &name : qAsConst(duplicated))
            summary.add([&name] { return QStringLiteral("'%1'").arg(name); });
        Log::log(LogWarning, tr("    >> %Ln names are each borne by several anchors (names: %1)", nullptr,
                                summary.count())
                                     .arg(summary.listed()));
    }
    if (!duplicated.isEmpty()) {
        QStringList quoted;
        for (int i = 0; i < duplicated.size() && i < kListedDuplicates; ++i)
            quoted.append(QStringLiteral("\"%1\"").arg(duplicated.at(i)));
        QString listed = quoted.join(QStringLiteral(", "));
        if (duplicated.size() > kListedDuplicates)
            listed += QStringLiteral(", ...");
        const QString question = tr("The project has %Ln anchors with names that are not unique.", nullptr, duplicated.size())
                + QLatin1Char(' ') + tr("The schedule items with the anchor names:") + QLatin1Char(' ') + listed
                + QLatin1Char(' ') + tr("will not be used in the import process.") + QLatin1Char('\n')
                + tr("Would you like to continue import?");
        const QMessageBox::StandardButton answer =
                prompts->message(QMessageBox::Warning, this, title, question, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::No || answer == QMessageBox::Cancel || !stillImporting())
            return;
    }

    // Second pass: one connector per pair. The first connector of a pair the schedule has
    // takes the pair's rows; a new pair gets a connector at its first row, which joins the
    // index so that the pair's later rows update it. Each row writes its values in turn, so
    // the last row of a pair gives its connector its values.
    //
    // The schedule is changed on this thread a visit at a time, each of at most a few
    // milliseconds: the schedule's connectors are indexed, then the rows applied, and the
    // connectors they changed announced once per visit, a bounded number of them. For a
    // long file a thread of the import's own asks for the visits, behind a window with the
    // progress and a Cancel that stops the import after the row at hand: the rows imported
    // before it stay.
    const int version = schedule->getTDOAVersion();
    const QList<TDOAScheduleItem *> scheduleItems = schedule->getItems();
    ParentsIndex connectors;
    connectors.reserve(scheduleItems.size());
    int indexed = 0;
    // What the file did to each connector it named, and the values of those the schedule
    // had before it.
    enum PairState : quint8 { Named = 1, Inserted = 2, Updated = 4, Unannounced = 8 };
    QHash<TDOAScheduleItem *, quint8> pairStates;
    QHash<TDOAScheduleItem *, ImportedValues> valuesBefore;
    // The connectors that rows changed after they were made or found, to be announced, and
    // the connectors the rows of the visit made, for this table.
    QList<TDOAScheduleItem *> unannounced;
    QList<TDOAScheduleItem *> madeInVisit;
    int inserted = 0;
    int updated = 0;
    int skipped = 0;
    int repeated = 0;
    // The rows refused, by the value that is wrong: the entry of the first, and how many.
    struct Refusal
    {
        QString field;
        QString firstEntry;
        LogSummary rows;
    };
    QList<Refusal> refusals;
    std::atomic<int> appliedRows{0};
    std::atomic<bool> finished{false};
    bool projectGone = false;
    // While the import itself changes the schedule.
    bool importing = false;
    const auto ownChange = [&importing] {
        importing = true;
        return qScopeGuard([&importing] { importing = false; });
    };
    const auto applyRow = [&](const ImportRow &row) {
        const QString &source = row.source;
        const QString &destination = row.destination;
        const QStringList sourceUids = names.value(source);
        const QStringList destinationUids = names.value(destination);
        if (sourceUids.size() != 1 || destinationUids.size() != 1)
            return;
        const QString &sourceUid = sourceUids.first();
        const QString &destinationUid = destinationUids.first();
        if (sourceUid.isEmpty() || destinationUid.isEmpty())
            return;
        const QPair<QString, QString> refused = refusedValue(row, version);
        if (!refused.first.isEmpty()) {
            auto kind = std::find_if(refusals.begin(), refusals.end(),
                                     [&refused](const Refusal &known) { return known.field == refused.first; });
            if (kind == refusals.end()) {
                kind = refusals.insert(
                        refusals.end(),
                        {refused.first,
                         tr("    >> Item skipped, wrong %1: '%2' (source: '%3', destination: '%4')")
                                 .arg(refused.first, refused.second, source, destination),
                         LogSummary()});
            }
            kind->rows.add([&] {
                return tr("'%1' (source: '%2', destination: '%3')").arg(refused.second, source, destination);
            });
            ++skipped;
            return;
        }
        const Parents parents{sourceUid, destinationUid};
        if (TDOAScheduleItem *item = connectors.value(parents, nullptr)) {
            quint8 &state = pairStates[item];
            if (state & Named)
                ++repeated;
            else if (!(state & Inserted))
                valuesBefore.insert(item, importedValues(item));
            state |= Named;
            if (!setData(item, row, version))
                return;
            // A connector the schedule had counts as updated while its values differ from
            // those it had, however many of its rows changed it; one this import inserted
            // stays counted as inserted.
            if (!(state & Inserted)) {
                const bool differs = !(importedValues(item) == valuesBefore.value(item));
                if (differs != bool(state & Updated)) {
                    state ^= Updated;
                    updated += differs ? 1 : -1;
                }
            }
            if (!(state & Unannounced)) {
                state |= Unannounced;
                unannounced.append(item);
            }
            return;
        }
        // The schedule adopts the connector as it takes it in.
        auto *item = new TDOAScheduleItem;
        item->insert(kSrcUid, sourceUid);
        item->insert(kDstUid, destinationUid);
        setData(item, row, version);
        {
            const auto own = ownChange();
            tdoa->insertScheduleItem(item);
        }
        madeInVisit.append(item);
        connectors.insert(parents, item);
        pairStates.insert(item, Named | Inserted);
        ++inserted;
    };
    // Announces the changed connectors until the visit's time is up (all of them without a
    // visit).
    const auto announce = [&](const QElapsedTimer *visit) {
        if (unannounced.isEmpty())
            return;
        {
            const auto own = ownChange();
            while (!unannounced.isEmpty() && !(visit && visit->elapsed() >= kImportVisitMs)) {
                TDOAScheduleItem *item = unannounced.takeLast();
                pairStates[item] &= quint8(~Unannounced);
                tdoa->updateScheduleItem(item);
            }
        }
        // This table's cells read the connectors' values as they are drawn.
        m_model->update();
    };
    // One visit; nothing once a stop is asked for, or once the project has closed or another
    // schedule been selected.
    int next = 0;
    const auto visit = [&] {
        if (!stillImporting()) {
            projectGone = true;
            unannounced.clear();
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        announce(&clock);
        while (indexed < scheduleItems.size() && clock.elapsed() < kImportVisitMs) {
            for (const int end = std::min(indexed + kIndexedAtOnce, scheduleItems.size()); indexed < end; ++indexed)
                indexParents(connectors, scheduleItems.at(indexed));
        }
        if (indexed == scheduleItems.size()) {
            while (next < int(rows.size()) && unannounced.size() < kAnnouncedAtOnce
                   && !stopped.load(std::memory_order_relaxed) && clock.elapsed() < kImportVisitMs) {
                // The row's texts go once it is applied: a long file is let go as it goes in.
                ImportRow &row = rows[size_t(next++)];
                applyRow(row);
                row = ImportRow();
            }
        }
        appliedRows.store(next, std::memory_order_relaxed);
        m_model->appendItems(madeInVisit);
        madeInVisit.clear();
        announce(&clock);
        if (indexed == scheduleItems.size() && next == int(rows.size()) && unannounced.isEmpty())
            finished.store(true, std::memory_order_relaxed);
    };
    // This table takes the import's connectors a visit at a time rather than row by row;
    // should anything else change the schedule view meanwhile, it is rebuilt at the end.
    bool othersChanged = false;
    const QMetaObject::Connection watching = connect(
            tdoa, &TDOAModel::NotifyScheduleItemEvent, this,
            [&importing, &othersChanged](eNotify, TDOAScheduleItem *) { othersChanged |= !importing; });
    setScheduleItemEventConnection(false);
    if (rows.size() <= size_t(kRowsAtOnce)) {
        while (!finished.load() && !stopped.load())
            visit();
    } else {
        QObject visits;
        const std::unique_ptr<QThread> applying(QThread::create([&] {
            while (!finished.load(std::memory_order_relaxed) && !stopped.load(std::memory_order_relaxed))
                QMetaObject::invokeMethod(&visits, visit, Qt::BlockingQueuedConnection);
        }));
        const double total = std::max<size_t>(1, rows.size());
        JobWaitDialog::run(
                this, applying.get(), title, tr("Importing the rows…"),
                [&appliedRows, total] { return appliedRows.load(std::memory_order_relaxed) / total; },
                [&stopped] { stopped.store(true, std::memory_order_relaxed); });
    }
    // Stopped: what the rows applied so far changed is announced all the same.
    if (!projectGone && stillImporting())
        announce(nullptr);
    // The import's indexes, a few entries per connector, go beside the window.
    if (rows.size() > size_t(kRowsAtOnce))
        releaseOffThread(std::make_tuple(std::move(connectors), std::move(pairStates), std::move(valuesBefore)));
    for (const Refusal &kind : qAsConst(refusals)) {
        if (kind.rows.count() == 1) {
            Log::log(LogError, kind.firstEntry);
            continue;
        }
        Log::log(LogError,
                 tr("    >> %Ln items skipped, wrong %1: %2", nullptr, kind.rows.count()).arg(kind.field, kind.rows.listed()));
    }
    disconnect(watching);
    setScheduleItemEventConnection(true);
    if (othersChanged)
        m_model->refresh();
    if (projectGone)
        return;
    const int notImported = int(rows.size()) - appliedRows.load();

    QString result = tr("As a result of importing the selected file:\n%1 inserted and %2 updated.")
                             .arg(tr("%Ln items", nullptr, inserted), tr("%Ln items", nullptr, updated));
    if (repeated > 0) {
        result += tr("\n%Ln rows repeated the source and destination of an earlier row: each pair has one "
                     "connector, with the values of its last row.",
                     nullptr, repeated);
    }
    if (skipped > 0)
        result += tr("\n%Ln items skipped because of wrong values (see log).", nullptr, skipped);
    if (notImported > 0)
        result += tr("\nThe import was stopped: the last %Ln rows of the file were not imported.", nullptr, notImported);
    prompts->message(QMessageBox::Information, this, title, result, QMessageBox::Ok);
}
