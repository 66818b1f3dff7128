/*
 * Shows the project's nodes as a table with one column per ticked schema parameter, next to a list
 * of the schema's parameters whose boxes add and remove those columns. Column changes travel
 * through the ColumnVisible signal, which ties together the boxes, the node model and the open
 * parameter dialogs. A read collects the selected cells, hands them to a ParamsLoader thread and
 * marks them as asked; answers come back through the nodes model, mark their cells and are painted
 * in batches. Views and selections speak in proxy rows, so nodeOf and columnKey translate before
 * the model is used. The filter hides rows in the view alone and must be applied again after each
 * model reset. Loader threads must have ended before their project or the dock goes away.
 */
#include "params/paramsviewwidget.h"

#include "ui_paramsviewwidget.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/rowhiding.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/modelreport.h"
#include "network/paramsloader.h"
#include "params/nodeparamsdialog.h"
#include "params/nodeparamsmodel.h"
#include "params/paramsconfigmanager.h"
#include "params/sortfilterproxymodel.h"
#include "project/projecttokendialog.h"
#include "project/sessionbanner.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

// Both loadSettings and saveSettings work inside this group; with another name the stored layout
// would no longer be found.
const QString ParamsViewWidget::SettingsGroup = QStringLiteral("ParamsViewWidget");

namespace {
const QString kGeometry = QStringLiteral("geometry");
const QString kSplitterGeometry = QStringLiteral("splitter_geometry");
const QString kSplitterState = QStringLiteral("splitter_state");
const QString kNodeHeaderGeometry = QStringLiteral("node_header_geometry");
const QString kNodeHeaderState = QStringLiteral("node_header_state");
const QString kParamsHeaderGeometry = QStringLiteral("params_header_geometry");
const QString kParamsHeaderState = QStringLiteral("params_header_state");

// Keys of a schema entry. The jname is the identity of a parameter throughout: boxes, column
// headers, stored columns and read requests all carry it.
const QString kJName = QStringLiteral("jname");
const QString kNum = QStringLiteral("num");
const QString kName = QStringLiteral("name");
const QString kCopyAction = QStringLiteral("action_copy_to_clipboard");
const QString kExportAction = QStringLiteral("action_export_into_csv");

const QList<int> kDefaultSplitterSizes{600, 200};
// The least widths of the node table's fixed columns when nothing else asks for more.
const int kDefaultColumnWidths[NodeParamsModel::FixedColumns] = {150, 70, 150, 150};
// Number of hexadecimal digits for which the first column's default width is measured.
constexpr int kMacDigits = 16;
// Offset in pixels, right and down, from one parameter dialog to the next.
const int kDialogCascade = 70;

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}
}

// The order matters: the parameter list is filled before the settings are loaded, because stored
// columns are looked up in it, and the node table's handlers are connected after that, so that
// restoring the layout does not run them.
ParamsViewWidget::ParamsViewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ParametersViewWidget)
{
    ui->setupUi(this);
    SessionBanner::addTo(this);
    ui->search_box_nodes->setView(ui->table_node);
    ui->search_box_params->setView(ui->table_parameters);
    // Hidden between reads, the bar keeps its room: the search box and the buttons stay put.
    // It asks for no width of its own, so the dock gets no wider for it.
    QSizePolicy progressPolicy = ui->progress_bar->sizePolicy();
    progressPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    progressPolicy.setRetainSizeWhenHidden(true);
    ui->progress_bar->setSizePolicy(progressPolicy);
    ui->progress_bar->hide();

    // Single shot: the first answer of a burst starts the timer, those that follow share its
    // timeout, and the next answer after it starts it again.
    m_repaintTimer = new QTimer(this);
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setInterval(RepaintIntervalMs);
    connect(m_repaintTimer, &QTimer::timeout, this, &ParamsViewWidget::onRepaintTimeout);

    m_proxy = new SortFilterProxyModel(this);
    // The table does not sort itself anew whenever a value changes, so rows keep their places
    // while answers arrive.
    m_proxy->setDynamicSortFilter(false);
    m_model = new NodeParamsModel(this);
    m_proxy->setSourceModel(m_model);
    ui->table_node->setModel(m_proxy);
    // The filter hides rows in the table: the numbers count the rows left.
    m_proxy->setRowShown([this](int row) { return !ui->table_node->isRowHidden(row); });
    // The nodes reach the project in whatever order the server and the stream bring them:
    // the node table lists them by its sort column, the first until the user sorts another.
    // The parameter list keeps the schema's order until the user sorts.
    ui->table_node->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // Section -1 means that no column is marked as sorted.
    ui->table_parameters->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    ui->splitter->setDefaultSizes(kDefaultSplitterSizes);
    // Panes read 0 before the first layout, which would show the folded-pane arrow: lay the
    // form out at its own size first.
    layout()->activate();

    connect(this, &ParamsViewWidget::ColumnVisible, this, &ParamsViewWidget::onColumnVisible);

    // Also ends with the connections to the boxes and the schema manager, so boxes ticked by
    // loadSettings below already act like a user's ticks.
    initParameters();
    updateSource();

    // Measured widths and default pane sizes serve when no layout was stored; otherwise they would
    // overwrite the user's own.
    if (loadSettings()) {
        ui->splitter->updateHandle();
    } else {
        applyDefaultColumnWidths();
        ui->splitter->applyDefaultSizes();
    }

    new ModelReport(ui->table_node, QString());
    new ModelReport(ui->table_parameters, QString());

    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &ParamsViewWidget::onCurrentDocumentChanged);
    connect(ui->table_node, &QAbstractItemView::doubleClicked, this, &ParamsViewWidget::onDoubleClicked);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &ParamsViewWidget::onNodeDataChanged);
    connect(ui->table_node->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ParamsViewWidget::onNodeSelectionChanged);
    connect(ui->table_node, &QWidget::customContextMenuRequested, this,
            &ParamsViewWidget::onNodeDataContextMenuRequested);
    QHeaderView *nodeHeader = ui->table_node->horizontalHeader();
    nodeHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    nodeHeader->setSectionsMovable(true);
    connect(nodeHeader, &QWidget::customContextMenuRequested, this,
            &ParamsViewWidget::onNodeHeaderContextMenuRequested);
    ui->table_parameters->horizontalHeader()->setSectionsMovable(false);
    connect(ui->table_parameters, &QWidget::customContextMenuRequested, this,
            &ParamsViewWidget::onParametersContextMenuRequested);

    // Button and action follow each other in both directions. This ends by itself, because
    // setChecked with the state already held emits nothing.
    connect(ui->button_filter, &QAbstractButton::clicked, ui->action_filter, &QAction::setChecked);
    connect(ui->action_filter, &QAction::toggled, ui->button_filter, &QAbstractButton::setChecked);
    connect(ui->button_refresh, &QAbstractButton::clicked, ui->action_refresh, &QAction::trigger);
    connect(ui->button_windows, &QAbstractButton::clicked, ui->action_windows, &QAction::trigger);
    connect(ui->button_reload, &QAbstractButton::clicked, ui->action_reload, &QAction::setChecked);
    // The button shows the action's state as it is once every handler has run: a read with
    // nothing to read switches the action off again inside its own toggle.
    connect(ui->action_reload, &QAction::toggled, ui->button_reload,
            [this] { ui->button_reload->setChecked(ui->action_reload->isChecked()); });
    // Read stays disabled until onCurrentDocumentChanged brings a project.
    ui->button_reload->setChecked(false);
    ui->button_reload->setEnabled(false);
}

ParamsViewWidget::~ParamsViewWidget()
{
    // Saved first, while the tables, headers and model columns it reads are still there.
    saveSettings();
    stopRead();
    ui->progress_bar->hide();
    // Waits for the stopped threads too, so that no read is still running while the dock is taken
    // apart.
    endLoaders();
    // The children go after this body: none of their last signals may reach the half
    // destroyed dock.
    m_proxy->disconnect(this);
    // The callback looks into ui, which is deleted below while the proxy, a child object, lives on
    // a little longer.
    m_proxy->setRowShown({});
    ui->table_node->selectionModel()->disconnect(this);
    ui->table_node->disconnect(this);
    ui->table_node->horizontalHeader()->disconnect(this);
    ui->table_parameters->disconnect(this);
    for (NodeParamsDialog *dialog : findChildren<NodeParamsDialog *>(QString(), Qt::FindDirectChildrenOnly))
        dialog->disconnect(this);
    if (m_nodesModel)
        m_nodesModel->disconnect(this);
    // Frees the struct of pointers alone; the widgets are children and go with the QWidget base.
    delete ui;
}

// --- schema ---------------------------------------------------------------------------------------

void ParamsViewWidget::initParameters()
{
    // The columns of the previous schema go with its list, whose boxes all start unchecked.
    for (const QVariant &entry : qAsConst(m_entries))
        m_model->removeColumn(entry.toMap());

    // Runs once from the constructor and again for each schema change, so it must leave nothing of
    // the previous list behind.
    QTableWidget *table = ui->table_parameters;
    {
        // Filled in schema order, without a box change per new item.
        const QSignalBlocker blocker(table);
        // With sorting on, placing an item could move its row, and the next items meant for the
        // same row would land in another one.
        const bool sorting = table->isSortingEnabled();
        table->setSortingEnabled(false);
        table->setRowCount(0);
        // Kept as a member because findTemplate, the dialogs and the column removal at the next
        // schema change need the same entries.
        m_entries = ParamsConfigManager::GetIstance()->getCurrentConfig().getBody();
        for (const QVariant &value : qAsConst(m_entries)) {
            const int row = table->rowCount();
            table->insertRow(row);
            const QVariantMap entry = value.toMap();
            // An entry without a jname leaves a row without items, which is why code walking the
            // list tests item(row, 0) for null.
            const QString jname = entry.value(kJName).toString();
            if (jname.isEmpty())
                continue;
            // The first cell carries the box and, in its user role, the jname by which handlers
            // recognise the parameter, whatever the cell displays.
            auto *id = new QTableWidgetItem();
            id->setData(Qt::UserRole, jname);
            id->setCheckState(Qt::Unchecked);
            // Stored as the schema's own value, not as text, so numeric entries sort by size: 9
            // comes before 10.
            if (entry.contains(kNum))
                id->setData(Qt::DisplayRole, entry.value(kNum));
            auto *name = new QTableWidgetItem(jname);
            auto *description = new QTableWidgetItem();
            if (entry.contains(kName))
                description->setData(Qt::DisplayRole, entry.value(kName));
            table->setItem(row, 0, id);
            table->setItem(row, 1, name);
            table->setItem(row, 2, description);
        }
        // Restored while signals are still blocked; if sorting was on, the finished rows are
        // sorted here in one go.
        table->setSortingEnabled(sorting);
    }
    // Since this method runs again for each schema, plain connections would pile up and each box
    // change would be handled several times.
    connect(table, &QTableWidget::cellChanged, this, &ParamsViewWidget::onParamsCellChanged, Qt::UniqueConnection);
    connect(ParamsConfigManager::GetIstance(), &ParamsConfigManager::CurrentConfigChanged, this,
            &ParamsViewWidget::onCurrentConfigChanged, Qt::UniqueConnection);
}

void ParamsViewWidget::updateSource()
{
    const QString version = ParamsConfigManager::GetIstance()->getCurrentConfig().getVersion();
    ui->label_source->setText(version.isEmpty() ? QString() : tr("Version: %1").arg(version));
}

// Returns the first entry with this jname, or an empty map when the schema has none;
// onColumnVisible takes the empty map as a reason to do nothing.
QVariantMap ParamsViewWidget::findTemplate(const QString &jname) const
{
    for (const QVariant &value : m_entries) {
        const QVariantMap entry = value.toMap();
        if (entry.value(kJName).toString() == jname)
            return entry;
    }
    return QVariantMap();
}

void ParamsViewWidget::onCurrentConfigChanged()
{
    // Open dialogs were built from the old entries, so they are closed before the list is
    // replaced.
    closeDialogs();
    updateSource();
    initParameters();
}

void ParamsViewWidget::onSourceChanged()
{
    onCurrentConfigChanged();
}

// --- parameter columns ----------------------------------------------------------------------------

void ParamsViewWidget::onColumnVisible(QObject *sender, const QString &jname, bool visible)
{
    // A jname unknown to the current schema stops here. Thus columns stored under another schema
    // are skipped on loading instead of giving empty columns.
    const QVariantMap entry = findTemplate(jname);
    if (entry.isEmpty())
        return;
    // When the list itself is the sender, its box already has the new state. For other senders the
    // matching box is brought into line first.
    if (sender != ui->table_parameters) {
        // The previous value is put back afterwards, not false, so that a call made while the flag
        // is already set does not end the outer guard early.
        const bool setting = m_settingBoxes;
        m_settingBoxes = true;
        QTableWidget *table = ui->table_parameters;
        const Qt::CheckState state = visible ? Qt::Checked : Qt::Unchecked;
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem *id = table->item(row, 0);
            if (id && id->data(Qt::UserRole).toString() == jname)
                id->setCheckState(state);
        }
        m_settingBoxes = setting;
    }
    // A box changed above has already come back here through onParamsCellChanged and reached the
    // model, so this call can repeat the same entry. It is still needed when the box had the right
    // state before, since then no cell change was signalled.
    if (visible)
        m_model->insertColumn(entry);
    else
        m_model->removeColumn(entry);
}

// Whatever column changed, the state is read from the box in the first cell. The changed parameter
// is announced at once; then, if its row is part of the selection, the other selected rows receive
// the same state.
void ParamsViewWidget::onParamsCellChanged(int row, int column)
{
    Q_UNUSED(column)
    QTableWidget *table = ui->table_parameters;
    QTableWidgetItem *id = table->item(row, 0);
    if (!id)
        return;
    const Qt::CheckState state = id->checkState();
    emit ColumnVisible(table, id->data(Qt::UserRole).toString(), state == Qt::Checked);
    // A box the dock set itself (a hidden column, a dialog's wish) stands for its parameter
    // alone, whatever else happens to be selected in the list.
    if (m_settingBoxes)
        return;

    // Example: with rows 2, 3 and 5 selected, ticking row 3 ticks 2 and 5 as well. A tick on row 7
    // leaves the three alone, because 7 is not in the selection.
    QList<QTableWidgetItem *> selected;
    bool inSelection = false;
    QSet<int> rows;
    const QModelIndexList indexes = table->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        // A selected row comes up once per selected cell; it is counted once.
        if (rows.contains(index.row()))
            continue;
        rows.insert(index.row());
        inSelection |= index.row() == row;
        if (QTableWidgetItem *other = table->item(index.row(), 0))
            selected.append(other);
    }
    if (!inSelection)
        return;
    // Items, not rows: a sorted list may move its rows while the boxes change.
    for (QTableWidgetItem *other : qAsConst(selected)) {
        // Each change calls this method again for the other item. The test ends that chain: once
        // the selected boxes agree, nothing is left to set.
        if (other->checkState() != state)
            other->setCheckState(state);
    }
}

void ParamsViewWidget::onHideColumn()
{
    // The jname was put into the action by onNodeHeaderContextMenuRequested.
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit ColumnVisible(this, action->data().toString(), false);
}

void ParamsViewWidget::on_action_hide_columns_triggered()
{
    // The names are collected before the first column goes, because removing a column shifts the
    // ones after it and the selected indexes would no longer fit.
    QStringList keys;
    const QModelIndexList indexes = ui->table_node->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        const QString key = columnKey(index.column());
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    for (const QString &key : qAsConst(keys))
        emit ColumnVisible(this, key, false);
}

// --- settings -------------------------------------------------------------------------------------

bool ParamsViewWidget::loadSettings()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    const QByteArray splitterGeometry = settings.value(kSplitterGeometry).toByteArray();
    const QByteArray splitterState = settings.value(kSplitterState).toByteArray();
    const QByteArray nodeHeaderGeometry = settings.value(kNodeHeaderGeometry).toByteArray();
    const QByteArray nodeHeaderState = settings.value(kNodeHeaderState).toByteArray();
    const QByteArray paramsHeaderGeometry = settings.value(kParamsHeaderGeometry).toByteArray();
    const QByteArray paramsHeaderState = settings.value(kParamsHeaderState).toByteArray();
    const QStringList fields = m_storedColumns.read(settings).toStringList();
    settings.endGroup();

    // The columns first, so that the header state meets as many sections as it was saved with.
    for (const QString &key : fields)
        onColumnVisible(this, key, true);
    // The model is asked for the keys here, since it may hold fewer columns than were stored when
    // the schema lacks some of them.
    m_storedColumns.take(m_model->getColumnKeys());

    restoreGeometry(geometry);
    QHeaderView *nodeHeader = ui->table_node->horizontalHeader();
    // The stored header data is applied even if empty; the restore calls then fail and leave the
    // header as it is.
    nodeHeader->restoreGeometry(nodeHeaderGeometry);
    nodeHeader->restoreState(nodeHeaderState);
    QHeaderView *paramsHeader = ui->table_parameters->horizontalHeader();
    paramsHeader->restoreGeometry(paramsHeaderGeometry);
    paramsHeader->restoreState(paramsHeaderState);
    ui->splitter->restoreGeometry(splitterGeometry);
    ui->splitter->restoreState(splitterState);
    // False when neither the dock's geometry nor the node header was stored, as on a first start.
    // The splitter and the parameter header do not count.
    return !geometry.isEmpty() || !nodeHeaderGeometry.isEmpty() || !nodeHeaderState.isEmpty();
}

void ParamsViewWidget::saveSettings()
{
    // Writes the same keys that loadSettings reads; a key changed in one of them must change in
    // the other.
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.setValue(kGeometry, saveGeometry());
    settings.setValue(kSplitterGeometry, ui->splitter->saveGeometry());
    settings.setValue(kSplitterState, ui->splitter->saveState());
    settings.setValue(kNodeHeaderGeometry, ui->table_node->horizontalHeader()->saveGeometry());
    settings.setValue(kNodeHeaderState, ui->table_node->horizontalHeader()->saveState());
    settings.setValue(kParamsHeaderGeometry, ui->table_parameters->horizontalHeader()->saveGeometry());
    settings.setValue(kParamsHeaderState, ui->table_parameters->horizontalHeader()->saveState());
    m_storedColumns.save(settings, m_model->getColumnKeys());
    settings.endGroup();
}

// --- current document and node notifications -----------------------------------------------------

void ParamsViewWidget::onCurrentDocumentChanged(Document *current, Document *previous)
{
    // Without a current project the old model is still let go, the reads end and Read is disabled.
    Q_UNUSED(previous)
    connectNodesModel(current ? current->getNodesModel() : nullptr);
    closeDialogs();
    stopRead();
    // The previous project may go as soon as this returns; its reads must have ended.
    endLoaders();
    {
        // Blocked because the action's handler would otherwise run, and for a project loaded from
        // a file it shows a warning. With its signal blocked the action cannot update the button,
        // so the button is set by hand.
        const QSignalBlocker actionBlocker(ui->action_reload);
        const QSignalBlocker buttonBlocker(ui->button_reload);
        ui->action_reload->setChecked(false);
        ui->button_reload->setChecked(false);
    }
    ui->button_reload->setEnabled(current != nullptr);

    // Nodes noted while the dock was out of sight belong to the previous project and must not be
    // listed with the new one.
    m_listWhenShown = false;
    m_insertedAway.clear();
    m_model->refresh();
    // Ticks start afresh from the associated nodes, so the filter switched on below begins with
    // those rows.
    m_model->clearChecked();
    m_model->setCheckedForAssocNodes();

    {
        // The handler is called directly below. Relying on the toggled signal would do nothing
        // when the filter was on already, and the new rows would stay unfiltered.
        const QSignalBlocker blocker(ui->action_filter);
        ui->action_filter->setChecked(true);
    }
    ui->button_filter->setChecked(true);
    on_action_filter_toggled(true);
}

// Finds widths by measuring sample texts through the table's style, so it works before there are
// rows to measure.
void ParamsViewWidget::applyDefaultColumnWidths()
{
    QTableView *table = ui->table_node;
    QHeaderView *header = table->horizontalHeader();
    QStyleOptionViewItem cell;
    cell.initFrom(table->viewport());
    cell.font = table->font();
    // Measured in bold, so that bold text fits as well.
    cell.font.setBold(true);
    cell.fontMetrics = QFontMetrics(cell.font);
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The grid line is drawn inside the column's width, so it is added to what the cell needs.
    const int grid = table->showGrid() ? 1 : 0;
    const auto cellWidth = [&](const QString &text, bool checkable) {
        QStyleOptionViewItem option = cell;
        option.text = text;
        if (checkable)
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table).width() + grid;
    };

    // In a proportional font the digits may differ in width; sixteen times the widest one leaves
    // room for an address of that length whatever its digits.
    QChar widestDigit = QLatin1Char('0');
    for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
        if (cell.fontMetrics.horizontalAdvance(digit) > cell.fontMetrics.horizontalAdvance(widestDigit))
            widestDigit = digit;
    }
    // The type column must hold the longest type name of anchors, trackable objects and data
    // nodes, whichever of them the project contains.
    int typeWidth = 0;
    for (const QHash<QString, QString> *types : {&Anchor::getTypes(), &TrackableObject::getTypes(),
                                                 static_cast<const QHash<QString, QString> *>(&DataNode::getTypes())}) {
        for (const QString &name : *types)
            typeWidth = qMax(typeWidth, cellWidth(name, false));
    }
    // Zero for the last two columns: their width is decided by the fixed minimum and the header
    // alone.
    const int content[NodeParamsModel::FixedColumns] = {cellWidth(QString(kMacDigits, widestDigit), true),
                                                        typeWidth, 0, 0};
    for (int column = 0; column < NodeParamsModel::FixedColumns; ++column) {
        // The largest of three wins. For the second column, a minimum of 70, type names needing 95
        // and a header needing 60 give 95.
        const int width = qMax(kDefaultColumnWidths[column], qMax(content[column], header->sectionSizeHint(column)));
        table->setColumnWidth(column, width);
    }

    // The parameter list: its number and its name ("tdoa_schedule") whole, the description
    // taking what is left.
    QTableWidget *parameters = ui->table_parameters;
    for (int column = 0; column < 2; ++column)
        parameters->resizeColumnToContents(column);
}

void ParamsViewWidget::connectNodesModel(NodesModel *model)
{
    // Connecting the same model a second time would deliver each notification twice.
    if (m_nodesModel == model)
        return;
    // Also cuts the handler for destroyed below, as it is connected with this dock as its context.
    if (m_nodesModel)
        m_nodesModel->disconnect(this);
    m_nodesModel = model;
    if (!model)
        return;
    connect(model, &NodesModel::NotifyNodeEvent, this, &ParamsViewWidget::onNotifyNodeEvent);
    connect(model, &NodesModel::ParameterReceived, this, &ParamsViewWidget::onParameterReceived);
    // A project deleted while current takes its nodes along: let go of them and of its reads.
    connect(model, &QObject::destroyed, this, [this] {
        // The reads are ended first, as they work for the project that is going; then the table
        // and the counter are brought up to date.
        endLoaders();
        m_listWhenShown = false;
        m_insertedAway.clear();
        m_model->refresh();
        updateCheckBoxFilterInfo();
    });
}

void ParamsViewWidget::onNotifyNodeEvent(eNotify code, DataNode *node)
{
    // Set while onNodeSelectionChanged hands this dock's own selection to the project, whose
    // notification would otherwise select whole rows in place of the chosen cells.
    if (m_selectingNodes)
        return;
    // The rows are listed anew when the dock is shown. Until then it keeps the nodes that
    // came after the reload: they join the table as they would have, after its rows.
    if (m_listWhenShown && code != Clear && code != Refresh) {
        // Noted once and in order of arrival; listNodes inserts them in the same order.
        if (code == Insert && node && !m_insertedAway.contains(node)) {
            m_insertedAway.append(node);
        } else if (code == Remove && node) {
            // A node with a row takes its tick along, as a removed row does.
            if (m_insertedAway.removeAll(node) > 0 || (!node->isDeleted() && !node->getUID().isEmpty()))
                m_model->setChecked(node, false);
        }
        // Selections and updates need no note: showEvent lists the rows and then takes over the
        // project's selection.
        return;
    }
    switch (code) {
    case Select:
        selectItems();
        break;
    case Insert:
        m_model->insertNode(node);
        // The counter is brought up to date later, once for a whole burst of inserts or removals.
        scheduleFilterInfo();
        break;
    case Remove:
        m_model->removeNode(node);
        scheduleFilterInfo();
        break;
    case Update:
        m_model->updateNode(node);
        break;
    case Clear:
    case Refresh:
        // Out of sight, the table lets go of its nodes now and lists them when it is shown:
        // thousands of rows are not listed, sorted and filtered for nobody. A read running
        // keeps the table as it was.
        if (!m_loader && isOutOfSight()) {
            m_model->clear();
            m_listWhenShown = true;
            m_insertedAway.clear();
            break;
        }
        listNodes();
        break;
    }
}

void ParamsViewWidget::listNodes()
{
    // The noted nodes are copied before the list is cleared. They are handed to refresh and then
    // inserted one by one below, after the rows that refresh lists.
    const QList<DataNode *> inserted = m_listWhenShown ? m_insertedAway : QList<DataNode *>();
    m_listWhenShown = false;
    m_insertedAway.clear();
    m_model->refresh(QSet<const DataNode *>(inserted.cbegin(), inserted.cend()));
    // A reset shows every row again; the filter still says which ones to hide.
    on_action_filter_toggled(ui->action_filter->isChecked());
    // Nodes that came after a reload out of sight, as an insert adds them.
    for (DataNode *node : inserted)
        m_model->insertNode(node);
    if (!inserted.isEmpty())
        scheduleFilterInfo();
}

// True when the window is on screen but the dock is not, for instance behind another tab. With the
// whole window hidden, or for a dock without a parent, it is false and rows are listed at once.
bool ParamsViewWidget::isOutOfSight() const
{
    const QWidget *top = this;
    while (top->parentWidget())
        top = top->parentWidget();
    return top != this && top->isVisible() && !isVisible();
}

void ParamsViewWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The selection is fetched as well, because Select notifications were passed over while the
    // rows were waiting.
    if (m_listWhenShown) {
        listNodes();
        selectItems();
    }
}

// --- reading --------------------------------------------------------------------------------------

void ParamsViewWidget::on_action_reload_toggled(bool on)
{
    Document *document = currentDocument();
    if (document && document->isLoadFromFile()) {
        PromptService::getInstance()->message(
            QMessageBox::Warning, this, windowTitle(),
            tr("The project is loaded from the local file. The parameters cannot be updated. To update the "
               "parameters, connect to the server with this project online."),
            QMessageBox::Ok);
        return;
    }
    // Switching the action off from code also comes through here. If no read is current, stopRead
    // merely hides the bar.
    if (on && document)
        startLoader();
    else
        stopRead();
}

void ParamsViewWidget::startLoader()
{
    // There is one current read at a time; the earlier one is told to stop but may still be
    // winding down.
    stopRead();
    Document *document = currentDocument();
    if (!document)
        return;

    // Parameters to read per proxy row. The sets drop doubles, and the map hands the rows to the
    // loader from top to bottom.
    QMap<int, QSet<QString>> keysByRow;
    QSet<int> selectedRows;
    const QModelIndexList indexes = ui->table_node->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        // Rows hidden by the filter can still be selected; they are not read, since the user does
        // not see them.
        if (ui->table_node->isRowHidden(index.row()) || !nodeOf(index))
            continue;
        selectedRows.insert(index.row());
        const QString key = columnKey(index.column());
        if (!key.isEmpty())
            keysByRow[index.row()].insert(key);
    }
    // Nodes chosen by their fixed cells only: every parameter shown for them.
    if (keysByRow.isEmpty()) {
        // Example: two nodes selected by their fixed cells with three parameter columns shown give
        // six values to read. One selected parameter cell turns this off, and rows with fixed
        // cells alone are then left out.
        QSet<QString> shownKeys;
        for (int column = NodeParamsModel::FixedColumns; column < m_proxy->columnCount(); ++column) {
            if (!ui->table_node->isColumnHidden(column))
                shownKeys.insert(columnKey(column));
        }
        shownKeys.remove(QString());
        if (!shownKeys.isEmpty()) {
            for (const int row : qAsConst(selectedRows))
                keysByRow.insert(row, shownKeys);
        }
    }
    // Nothing to read: Read does not stay on waiting for nothing, and says what it needs.
    if (keysByRow.isEmpty()) {
        // This enters on_action_reload_toggled again with false. By then stopRead above has
        // cleared m_loader, so there is nothing more to stop.
        ui->action_reload->setChecked(false);
        PromptService::getInstance()->message(
            QMessageBox::Information, this, windowTitle(),
            selectedRows.isEmpty()
                ? tr("Select the cells of the parameters to read, or the nodes whose parameters to read.")
                : tr("No parameter is shown for the selected nodes. Tick the parameters to read in the list of "
                     "parameters."),
            QMessageBox::Ok);
        return;
    }

    // Asked before the loader exists, so a refused login leaves no thread and no marked cells
    // behind.
    if (!ProjectTokenDialog::logInFirst(this, document)) {
        ui->action_reload->setChecked(false);
        return;
    }
    auto *loader = new ParamsLoader(this, document, false);
    connect(loader, &QThread::started, this, &ParamsViewWidget::onLoaderStart);
    connect(loader, &QThread::finished, this, &ParamsViewWidget::onLoaderFinish);
    // m_loader is the read shown in the bar. m_loaders also keeps stopped reads whose threads have
    // not ended yet, so that endLoaders can wait for them.
    m_loader = loader;
    m_loaders.append(loader);
    // All requests are added before the thread starts. State 1 marks a cell as asked for;
    // onParameterReceived sets it to 2.
    for (auto it = keysByRow.cbegin(); it != keysByRow.cend(); ++it) {
        const QString mac = nodeOf(m_proxy->index(it.key(), 0))->getMac();
        for (const QString &key : it.value()) {
            loader->addNodeField(mac, key);
            m_model->storeElement(mac, key, 1);
        }
    }
    m_model->update();
    // Counted before the start, while no answer can have reduced the number yet; updateProgress
    // measures against it.
    m_loaderTotal = loader->getUnreceivedParametersCount();
    loader->start(QThread::InheritPriority);
}

void ParamsViewWidget::stopRead()
{
    // Does not wait for the thread. Clearing m_loader makes later signals of this loader
    // recognisable as those of an old read, and onLoaderFinish disposes of it.
    if (m_loader) {
        m_loader->stop();
        m_loader = nullptr;
    }
    ui->progress_bar->hide();
}

void ParamsViewWidget::endLoaders()
{
    // Works on a copy with the members already cleared, so the dock no longer counts these reads
    // as its own while it waits.
    const QList<QPointer<ParamsLoader>> loaders = m_loaders;
    m_loaders.clear();
    m_loader = nullptr;
    // All are told to stop before the first wait, so the threads wind down side by side and the
    // wait lasts about as long as the slowest.
    for (const QPointer<ParamsLoader> &loader : loaders) {
        if (loader)
            loader->stop();
    }
    for (const QPointer<ParamsLoader> &loader : loaders) {
        if (!loader)
            continue;
        // Blocks the caller until the thread has ended; only after that is the loader given up for
        // deletion.
        loader->wait();
        loader->deleteLater();
    }
}

void ParamsViewWidget::onLoaderStart()
{
    auto *loader = qobject_cast<ParamsLoader *>(sender());
    // A read stopped before its thread came up shows nothing.
    if (loader && loader != m_loader)
        return;
    // With no loader as sender the range is 0 to 0, which Qt shows as a busy bar without a
    // percentage.
    ui->progress_bar->setRange(0, loader ? m_loaderTotal : 0);
    ui->progress_bar->setValue(0);
    ui->progress_bar->show();
}

void ParamsViewWidget::onLoaderFinish()
{
    auto *loader = qobject_cast<ParamsLoader *>(sender());
    // Done for old reads as well, before the checks below: each loader that finishes leaves the
    // list and is deleted, whether or not it is the current one.
    if (loader) {
        m_loaders.removeAll(loader);
        loader->deleteLater();
    }
    // A stopped read that ends after a new one started leaves the new one alone.
    if (loader && m_loader && loader != m_loader)
        return;
    // A read that ran its course says which nodes kept quiet; their cells stay "? ".
    if (loader && loader == m_loader && !loader->isStopped()) {
        for (const QString &line : ParamsLoader::describeUnanswered(loader->getUnreceived()))
            Log::warning(line);
    }
    // Cleared before the action is switched off, because the action's handler calls stopRead,
    // which would otherwise stop this finished loader again.
    m_loader = nullptr;
    ui->action_reload->setChecked(false);
    ui->progress_bar->hide();
}

void ParamsViewWidget::onParameterReceived(DataNode *node, const QString &key, const QJsonValue &value, bool changed)
{
    Q_UNUSED(value)
    Q_UNUSED(changed)
    // Thousands of nodes answer within seconds, each answer on its own: every value is marked
    // at once, the table and the bar follow at most every RepaintIntervalMs.
    m_model->storeElement(node, key, 2);
    // A running timer is not restarted. Restarting it would push the repaint away for as long as
    // answers keep coming in quickly.
    if (!m_repaintTimer->isActive())
        m_repaintTimer->start();
}

void ParamsViewWidget::onRepaintTimeout()
{
    // Can still run after the read has finished: the last answers get painted, while the bar is
    // left alone because m_loader is null.
    m_model->update();
    updateProgress();
}

void ParamsViewWidget::updateProgress()
{
    // Example: 60 values asked and 45 still missing sets the bar to 15. The lower bound keeps the
    // value from going negative.
    if (m_loader)
        ui->progress_bar->setValue(qMax(0, m_loaderTotal - m_loader->getUnreceivedParametersCount()));
}

// --- refresh and filter ---------------------------------------------------------------------------

void ParamsViewWidget::on_action_refresh_triggered()
{
    // Stops reading, then resets ticks, filter and received marks. The ticks come before the
    // filter, which hides rows by them.
    stopRead();
    m_model->clearChecked();
    m_model->setCheckedForAssocNodes();
    on_action_filter_toggled(ui->action_filter->isChecked());
    m_model->clearMatrix();
    // Shows columns hidden in the view. Columns removed by unticking their parameter are not in
    // the model and do not come back here.
    for (int column = 0; column < m_proxy->columnCount(); ++column)
        ui->table_node->setColumnHidden(column, false);
}

void ParamsViewWidget::on_action_filter_toggled(bool on)
{
    // Switched on, hides the rows whose node is not ticked; switched off, shows them all. The
    // proxy keeps the hidden rows, which is why reading, opening and the context menu test
    // isRowHidden.
    setRowsHidden(ui->table_node, [this, on](int row) {
        return on && !m_model->isChecked(nodeOf(m_proxy->index(row, 0)));
    });
    // Must follow the hiding, since the numbers count the rows still shown.
    m_proxy->refreshRowNumbers();
    updateCheckBoxFilterInfo();
    // The box reports through its clicked signal, which setChecked does not emit, so this does not
    // come back as a new toggle.
    ui->checkbox_filter->setChecked(on);
}

void ParamsViewWidget::on_checkbox_filter_clicked(bool on)
{
    ui->action_filter->setChecked(on);
}

void ParamsViewWidget::updateCheckBoxFilterInfo()
{
    // A count still scheduled finds the flag cleared and does nothing.
    m_filterInfoPending = false;
    QString text = ui->checkbox_filter->text();
    // The old numbers are cut off before new ones are added: with 4 of 10 ticked, a label ending
    // in " (3/10 items)" then ends in " (4/10 items)". The label's own text must therefore not
    // contain a space followed by a bracket.
    const int cut = text.indexOf(QLatin1String(" ("));
    if (cut >= 0)
        text.truncate(cut);
    text += QStringLiteral(" (%1/%2 ").arg(m_model->checkedCount()).arg(m_model->rowCount()) + tr("items")
            + QLatin1Char(')');
    ui->checkbox_filter->setText(text);
}

void ParamsViewWidget::scheduleFilterInfo()
{
    // Nodes come and go in bursts: count once per burst.
    if (m_filterInfoPending)
        return;
    m_filterInfoPending = true;
    // Runs when control returns to the event loop, after the burst. The flag is tested again
    // because a direct update may have counted in the meantime.
    QTimer::singleShot(0, this, [this] {
        if (m_filterInfoPending)
            updateCheckBoxFilterInfo();
    });
}

// Handles changes confined to the first column, where the tick sits; changes that reach into other
// columns are ignored.
void ParamsViewWidget::onNodeDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QVector<int> &roles)
{
    Q_UNUSED(roles)
    if (topLeft.column() != 0 || bottomRight.column() != 0)
        return;
    const bool checked = topLeft.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // With the filter on, a row whose tick is removed disappears at once.
    const bool hide = !checked && ui->button_filter->isChecked();

    QModelIndexList boxes;
    const QModelIndexList indexes = ui->table_node->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        if (index.column() == 0)
            boxes.append(index);
    }
    // A tick on a cell outside the selection concerns its own row. If the cell is among the
    // selected first cells, their nodes all take the new state: with three selected, unticking one
    // unticks three.
    if (!boxes.contains(topLeft)) {
        ui->table_node->setRowHidden(topLeft.row(), hide);
    } else {
        const SectionChanges changes(ui->table_node);
        for (const QModelIndex &index : qAsConst(boxes)) {
            m_model->setChecked(nodeOf(index), checked);
            ui->table_node->setRowHidden(index.row(), hide);
        }
        ui->table_node->viewport()->update();
    }
    m_proxy->refreshRowNumbers();
    updateCheckBoxFilterInfo();
}

// --- selection ------------------------------------------------------------------------------------

void ParamsViewWidget::onNodeSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Passes on the whole selection, not the difference: its nodes go to the project, its
    // parameters to the list. Skipped while selectItems applies the project's selection, which
    // would otherwise be sent straight back.
    Q_UNUSED(selected)
    Q_UNUSED(deselected)
    if (m_selectingRows)
        return;
    QSet<QString> keys;
    QList<DataNode *> nodes;
    // A node with several selected cells is added once; the list keeps the order, the set makes
    // the test quick.
    QSet<DataNode *> seen;
    const QModelIndexList indexes = ui->table_node->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        const QString key = columnKey(index.column());
        if (!key.isEmpty())
            keys.insert(key);
        DataNode *node = dynamic_cast<DataNode *>(IProperties::fromVariant(index.data(Qt::UserRole)));
        if (node && !seen.contains(node)) {
            seen.insert(node);
            nodes.append(node);
        }
    }
    // The node under the cursor goes to the front: A, B, C with the cursor on C becomes C, A, B.
    DataNode *current = nodeOf(ui->table_node->currentIndex());
    const int position = current ? nodes.indexOf(current) : -1;
    if (position > 0)
        nodes.move(position, 0);

    if (Document *document = currentDocument()) {
        m_selectingNodes = true;
        document->getNodesModel()->setSelectedNodes(this, nodes);
        m_selectingNodes = false;
    }

    QTableWidget *table = ui->table_parameters;
    // Selects the rows of the chosen columns' parameters. A later tick on one of them then applies
    // to them all, through onParamsCellChanged. Without a parameter cell in the selection the
    // list's selection is cleared.
    QItemSelection rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *id = table->item(row, 0);
        if (id && keys.contains(id->data(Qt::UserRole).toString()))
            rows.select(table->model()->index(row, 0), table->model()->index(row, 2));
    }
    table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

void ParamsViewWidget::selectItems()
{
    Document *document = currentDocument();
    if (!document)
        return;
    QItemSelection selection;
    QModelIndex first;
    const QList<DataNode *> &nodes = document->getNodesModel()->getSelectedNodes();
    for (DataNode *node : nodes) {
        // A selected node without a row in the table is passed over.
        const QModelIndex source = m_model->findIndex(node);
        if (!source.isValid())
            continue;
        const QModelIndex index = m_proxy->mapFromSource(source);
        // One cell per node is enough, as the Rows flag below widens it to the full row.
        selection.select(index, index);
        if (!first.isValid())
            first = index;
    }
    // Keeps onNodeSelectionChanged from sending this selection back to the project.
    m_selectingRows = true;
    ui->table_node->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    m_selectingRows = false;
    if (first.isValid())
        ui->table_node->scrollTo(first, QAbstractItemView::EnsureVisible);
}

// --- dialogs --------------------------------------------------------------------------------------

void ParamsViewWidget::onDoubleClicked(const QModelIndex &index)
{
    showNodeParameters(index);
}

void ParamsViewWidget::showNodeParameters(const QModelIndex &index)
{
    DataNode *node = dynamic_cast<DataNode *>(IProperties::fromVariant(index.data(Qt::UserRole)));
    if (!node)
        return;
    const QString mac = node->getMac();
    // A node whose dialog is already open gets that dialog brought to the front instead of a
    // second one.
    for (NodeParamsDialog *dialog : openDialogs()) {
        if (dialog->getNodesMac() == mac) {
            dialog->raise();
            dialog->activateWindow();
            return;
        }
    }
    // The clicked column tells the dialog which parameter is meant; a click on a fixed column
    // passes an empty name.
    showNodeParameters({node}, columnKey(index.column()));
}

void ParamsViewWidget::showNodeParameters(const QList<DataNode *> &nodes, const QString &jname)
{
    // Asked before the new dialog is shown, so it does not count itself.
    const bool others = !openDialogs().isEmpty();
    auto *dialog = new NodeParamsDialog(this, nodes, m_entries, m_model->getColumnKeys(), jname);
    // Connected both ways: a column chosen in a dialog changes the box in the list, and that
    // change, emitted as the dock's own ColumnVisible, reaches the other open dialogs too.
    connect(this, &ParamsViewWidget::ColumnVisible, dialog, &NodeParamsDialog::onColumnVisible);
    connect(dialog, &NodeParamsDialog::ColumnVisible, this, &ParamsViewWidget::onColumnVisible);
    dialog->setGeometry(placeDialog(dialog->size(), others));
    dialog->show();
}

QRect ParamsViewWidget::placeDialog(const QSize &size, bool others)
{
    // With other dialogs open, the last place is moved on: (100, 100) becomes (170, 170), keeping
    // the last dialog's size. If that would pass the right or bottom edge of the desktop, the
    // dialog is centred on the dock again.
    if (others) {
        m_lastDialogRect.translate(kDialogCascade, kDialogCascade);
        const QRect desktop = QApplication::desktop()->geometry();
        if (m_lastDialogRect.right() <= desktop.right() && m_lastDialogRect.bottom() <= desktop.bottom())
            return m_lastDialogRect;
    }
    // Example: a dock of 800 by 600 and a dialog of 400 by 300 give an offset of 200 and 150 from
    // the dock's corner.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0))
                           + QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    m_lastDialogRect = QRect(topLeft, size);
    return m_lastDialogRect;
}

void ParamsViewWidget::on_action_open_selected_nodes_triggered()
{
    // One node goes through the overload that reuses its open dialog; several nodes get a new
    // common dialog.
    QList<DataNode *> nodes;
    QModelIndex firstOfNode;
    const QModelIndexList indexes = ui->table_node->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        if (ui->table_node->isRowHidden(index.row()))
            continue;
        DataNode *node = nodeOf(index);
        if (!node || nodes.contains(node))
            continue;
        nodes.append(node);
        if (!firstOfNode.isValid())
            firstOfNode = index;
    }
    const QModelIndex current = ui->table_node->currentIndex();
    // The current cell may lie outside the selected node, so its column counts only if it belongs
    // to that node; otherwise the node's first selected cell names the parameter.
    if (nodes.size() == 1)
        showNodeParameters(nodeOf(current) == nodes.first() ? current : firstOfNode);
    else if (nodes.size() > 1)
        showNodeParameters(nodes, columnKey(current.column()));
}

void ParamsViewWidget::on_action_windows_triggered()
{
    closeDialogs();
}

void ParamsViewWidget::closeDialogs()
{
    // A dialog that is sending closes itself once its send has ended.
    for (NodeParamsDialog *dialog : findChildren<NodeParamsDialog *>(QString(), Qt::FindDirectChildrenOnly))
        dialog->close();
}

QList<NodeParamsDialog *> ParamsViewWidget::openDialogs() const
{
    QList<NodeParamsDialog *> dialogs;
    // Dialogs are found as direct children, so they must have the dock as their parent. A closed
    // one may still be a child until it is deleted, hence the test for visibility.
    for (NodeParamsDialog *dialog : findChildren<NodeParamsDialog *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible())
            dialogs.append(dialog);
    }
    return dialogs;
}

// --- context menus --------------------------------------------------------------------------------

void ParamsViewWidget::onNodeDataContextMenuRequested(const QPoint &pos)
{
    // Cells in filtered rows do not count: opening needs a visible selected cell, hiding a visible
    // one in a parameter column.
    bool visibleCell = false;
    bool visibleParameter = false;
    const QModelIndexList indexes = ui->table_node->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        if (ui->table_node->isRowHidden(index.row()))
            continue;
        visibleCell = true;
        visibleParameter |= index.column() >= NodeParamsModel::FixedColumns;
    }
    ui->action_hide_columns->setEnabled(visibleParameter);
    ui->action_open_selected_nodes->setEnabled(visibleCell);

    QMenu menu(this);
    menu.addAction(ui->action_filter);
    menu.addSeparator();
    menu.addAction(ui->action_hide_columns);
    menu.addAction(ui->action_reload);
    menu.addSeparator();
    menu.addAction(ui->action_open_selected_nodes);
    menu.addAction(ui->action_windows);
    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, ui->table_node, kCopyAction);
    ModelReport::addActionInMenu(&menu, ui->table_node, kExportAction);
    menu.addSeparator();
    menu.addAction(ui->action_refresh);
    // The position of a table's context menu request is relative to its viewport, not to the table
    // with its headers. The call returns when the menu closes, so the local menu lives long
    // enough.
    menu.exec(ui->table_node->viewport()->mapToGlobal(pos));
}

void ParamsViewWidget::onNodeHeaderContextMenuRequested(const QPoint &pos)
{
    QHeaderView *header = ui->table_node->horizontalHeader();
    // The logical index stays right when the user has moved columns. Beyond the last column it is
    // -1, for which columnKey gives no name.
    const int column = header->logicalIndexAt(pos.x());
    QMenu menu(this);
    QAction *hide = menu.addAction(tr("&Hide column"), this, &ParamsViewWidget::onHideColumn);
    const QString key = columnKey(column);
    // Fixed columns have no parameter name and cannot be hidden from here; for the others the name
    // travels in the action to onHideColumn.
    if (key.isEmpty())
        hide->setEnabled(false);
    else
        hide->setData(key);
    menu.exec(header->mapToGlobal(pos));
}

void ParamsViewWidget::onParametersContextMenuRequested(const QPoint &pos)
{
    QMenu menu(this);
    ModelReport::addActionInMenu(&menu, ui->table_parameters, kCopyAction);
    ModelReport::addActionInMenu(&menu, ui->table_parameters, kExportAction);
    menu.exec(ui->table_parameters->viewport()->mapToGlobal(pos));
}

// --- helpers --------------------------------------------------------------------------------------

DataNode *ParamsViewWidget::nodeOf(const QModelIndex &proxyIndex) const
{
    // Null for an invalid index, such as the current index of a table without a current cell;
    // callers compare or test the result.
    if (!proxyIndex.isValid())
        return nullptr;
    return m_model->nodeAt(m_proxy->mapToSource(proxyIndex).row());
}

QString ParamsViewWidget::columnKey(int proxyColumn) const
{
    // Empty for the fixed columns and for -1, which callers read as no parameter. For the others
    // the header's user role supplies the jname.
    if (proxyColumn < NodeParamsModel::FixedColumns)
        return QString();
    return m_proxy->headerData(proxyColumn, Qt::Horizontal, Qt::UserRole).toString();
}
