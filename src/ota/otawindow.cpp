/*
 * Runs the firmware update window: a sorted table of the project's nodes, the loaded firmware
 * file, and the manual and automatic updates started from it. Loading a file hands its record to
 * the model, which matches nodes against it, and to the page service, which answers the nodes'
 * page requests. Manual actions pass through startAction() to one worker thread, while an
 * automatic update lives in a child form and hides the rows it does not use. Selection is mirrored
 * with the project's node model in both directions. A timer refreshes the table each second, as
 * elapsed times change without any event.
 */
#include "ota/otawindow.h"

#include "ui_otawindow.h"

#include "common/jobwaitdialog.h"
#include "common/log.h"
#include "common/promptservice.h"
#include "common/rowhiding.h"
#include "common/utils.h"
#include "common/windowgeometry.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "importexport/modelreport.h"
#include "network/apierror.h"
#include "network/websocket.h"
#include "ota/firmwarefile.h"
#include "ota/otaactionthread.h"
#include "ota/otaactivedialog.h"
#include "ota/otaautoform.h"
#include "ota/otanodesmodel.h"
#include "ota/otapageservice.h"
#include "project/projecttokendialog.h"
#include "project/sessionbanner.h"
#include "sync/lsbactions.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QSet>
#include <QSettings>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>

#include <algorithm>

namespace {

const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");
const QString kOtaChannel = QStringLiteral("ota");
// A target whose "git" has this value does not count as an image to load; see isNodeInOtaMode().
const QString kNoImage = QStringLiteral("00000000");

constexpr int kMaxNamedNodes = 10;
constexpr int kTableRefreshMs = 1000;

// The readiness checks take an empty hash as a parameter the node does not have; a key missing
// from the hash reads as 0 or as an empty string.
QVariantHash hashParameter(const DataNode *node, const QString &key)
{
    return NodeParameters::toHash(node->getParameters()->value(key));
}

// A function-local static, built at first use and shared by all windows. While it is empty,
// on_action_active_ota_neighbor_triggered() falls back to OTAActiveDialog.
OTAWindow::NeighborChooser &neighborChooser()
{
    static OTAWindow::NeighborChooser chooser;
    return chooser;
}

} // namespace

const char *const OTAWindow::kSettingsGroup = "OTAWindow";

void OTAWindow::setNeighborChooser(const NeighborChooser &chooser)
{
    neighborChooser() = chooser;
}

// The filters are set without a refresh, so that usageUpdate(true) near the end fills the rows
// once with all of them in place. A window without a current document is built as well, only
// without connections to nodes or a stream; the methods that need the document test for it.
OTAWindow::OTAWindow(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OTAWindow)
    , m_file(std::make_unique<FirmwareFile>(
          [this](const QString &title, const QString &text) { warn(title, text); }))
{
    ui->setupUi(this);
    SessionBanner::addTo(this);
    ui->search_box->setView(ui->table_nodes);
    ui->progress_widget->hide();
    // Return in the table must not press one of the window's buttons.
    ui->button_filter->setAutoDefault(false);
    ui->button_ota_start->setAutoDefault(false);

    m_thread = new OTAActionThread(this);
    connect(m_thread, &QThread::started, this, &OTAWindow::onActionStarted);
    connect(m_thread, &QThread::finished, this, &OTAWindow::onActionFinished);
    connect(m_thread, &OTAActionThread::Progress, this, &OTAWindow::onActionProgress);
    m_pageService = new OTAPageService(this);

    // close() therefore destroys the window, and nothing may use it once control is back in the
    // event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // A window that is not active paints its selection from the Inactive group, so that group gets
    // a paler highlight with dark text, while the active window keeps white on blue.
    QPalette palette = ui->table_nodes->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, QColor(0x33, 0x99, 0xFF));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC0, 0xFF, 0xFF));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0x11, 0x11, 0x11));
    ui->table_nodes->setPalette(palette);

    m_proxy = new QSortFilterProxyModel(this);
    // With dynamic sorting off, a cell that changes does not move its row; rows change places only
    // on an explicit sort.
    m_proxy->setDynamicSortFilter(false);
    m_model = new OTANodesModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(OTANodesModel::SortRole);
    ui->table_nodes->setModel(m_proxy);
    setMatchColumnVisible(false);
    ui->table_nodes->horizontalHeader()->setSortIndicator(OTANodesModel::ColumnName, Qt::AscendingOrder);
    // Without a dynamic sort the proxy keeps its rows in the model's order after a reset,
    // while the header still marks a column.
    connect(m_model, &QAbstractItemModel::modelReset, this, &OTAWindow::sortRows);

    m_document = DocumentsManager::Instance()->getCurrentDocument();
    // Taken after setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(ui->table_nodes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OTAWindow::onNodeSelectionChanged);
    setNotifyNodeEventConnection(true);

    // Comes after the model is set, because a stored header state can only be applied to columns
    // that exist.
    readSettings();

    if (m_document) {
        connect(m_document->getNodesModel(), &NodesModel::ParameterReceived, this, &OTAWindow::onParameterReceived,
                Qt::UniqueConnection);
        // Bound once: a stream the document opens later is not used.
        if (WebSocket *stream = m_document->getWebSocket()) {
            m_stream = stream;
            // Queued, so page requests are served from the event loop and not inside the stream's
            // own signal.
            connect(stream, &WebSocket::ReceiveOta, this, &OTAWindow::onReceiveOta, Qt::QueuedConnection);
            stream->appendSubscriber(kOtaChannel);
        }
    }

    new ModelReport(ui->table_nodes, QString());
    initFiles();

    initInactivityCombobox(ui->field_unresponsive, m_activity);
    m_model->setFilterInterval(m_activity, false);
    // Connected only now, so that an index change made while the box is filled does not refresh
    // the table before the other filters are set.
    connect(ui->field_unresponsive, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OTAWindow::onUnresponsiveChanged);

    m_model->setVisibleType(OTANodesModel::NodeAll, true, false);
    ui->button_filter->setChecked(true);
    m_model->setFilterChecked(true, false);
    connect(ui->button_filter, &QPushButton::clicked, this, &OTAWindow::onFilterClicked);

    m_model->usageUpdate(true);
    updateNodesStatistic(true);
    connect(m_model, &OTANodesModel::DataChanged, this, &OTAWindow::onDataChanged);

    updateFileInfo();
    m_timerId = startTimer(kTableRefreshMs);
}

OTAWindow::~OTAWindow()
{
    // An automatic update goes with the window; the rows it hid need no restoring.
    if (OTAAutoForm *form = findAutoForm()) {
        // Deleting the form emits destroyed, which would run onAutoFormDestroyed() and touch the
        // widgets of a window being torn down.
        form->disconnect(this);
        delete form;
    }
    // The run reads nothing of the window, but its signals must not reach a half-destroyed one.
    m_thread->disconnect(this);
    m_thread->stop();
    // The thread object is a child of the window, and Qt aborts the program when a QThread is
    // destroyed while running, so the destructor must not go on before the run has ended.
    m_thread->wait();
    // Reads geometry and header layout from the widgets, so it has to run before ui is deleted.
    writeSettings();
    if (m_stream)
        m_stream->removeSubscriber(kOtaChannel);
    delete ui;
}

// Gives false, after a message, while an automatic update is open. Otherwise the window closes,
// and closeEvent() first stops a manual action that is still running.
bool OTAWindow::confirmCloseDocument()
{
    if (OTAAutoForm *form = findAutoForm()) {
        PromptService::getInstance()->message(
            QMessageBox::Question, form, tr("Auto OTA"),
            tr("The application cannot be closed because automatic firmware is currently being executed!"),
            QMessageBox::Ok);
        return false;
    }
    close();
    return true;
}

// The form is looked up among the direct children and not kept in a member, so there is no pointer
// to reset when it goes. It must be created with the window as its parent, or the guards that rely
// on this lookup would miss it.
OTAAutoForm *OTAWindow::findAutoForm() const
{
    return findChild<OTAAutoForm *>(QString(), Qt::FindDirectChildrenOnly);
}

const QVariantMap &OTAWindow::fileRecord() const
{
    return m_file->record();
}

QStringList OTAWindow::recentFiles() const
{
    return m_file->recentFiles();
}

void OTAWindow::warn(const QString &title, const QString &text)
{
    PromptService::getInstance()->message(QMessageBox::Warning, this, title, text, QMessageBox::Ok);
}

// Settings.

void OTAWindow::readSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    m_activity = m_storedActivity.read(settings, m_activity).toInt();
    m_storedActivity.take(m_activity);
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    settings.endGroup();
    m_file->readRecentFiles();

    // The header's layout belongs to the window's: without a stored window neither is restored.
    if (geometry.isEmpty())
        return;
    WindowGeometry::restoreSaved(this, geometry);
    if (!headerGeometry.isEmpty())
        ui->table_nodes->horizontalHeader()->restoreGeometry(headerGeometry);
    if (!headerState.isEmpty()) {
        ui->table_nodes->horizontalHeader()->restoreState(headerState);
        // Restored widths count as the user's own, which keeps showEvent() from fitting the
        // columns over them.
        m_columnsFitted = true;
    }
    sortRows();
}

void OTAWindow::writeSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    m_storedActivity.save(settings, m_activity);
    settings.setValue(kHeaderGeometry, ui->table_nodes->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->table_nodes->horizontalHeader()->saveState());
    settings.endGroup();
    m_file->writeRecentFiles();
}

// Firmware file.

bool OTAWindow::loadFile(const QString &path)
{
    // Read and checked on a thread of its own: a package's members are inflated, each up to
    // the cap, which takes moments a slow disk makes longer. The window answers meanwhile and
    // shows how far the read is, with a Cancel, once it takes more than a moment.
    FirmwareFile::ReadControl control;
    // The reader thread writes here by reference. Like control, this is declared before the thread
    // object and so outlives it, and it may be read only once the thread has ended.
    FirmwareFile::Reading reading;
    const std::unique_ptr<QThread> reader(QThread::create([&] { reading = FirmwareFile::read(path, &control); }));
    reader->setObjectName(QStringLiteral("Firmware file reader"));
    JobWaitDialog::run(this, reader.get(), tr("Firmware"),
                       tr("Reading \"%1\"\u2026").arg(QFileInfo(path).fileName()),
                       [&control] { return control.progress(); },
                       [&control] { control.stop.store(true, std::memory_order_release); });
    // A file that fails keeps the firmware loaded before it, and leaves the recent list; a
    // read cancelled changes nothing.
    const bool loaded = m_file->take(path, std::move(reading));
    // Rebuilt after a failure too, since the failed path has left the recent list and must go from
    // the menu.
    initFiles();
    // The page service keeps a record of its own and is updated here; the model gets the record in
    // fileChanged(), which callers run only when this returns true.
    if (loaded)
        m_pageService->setRecord(m_file->record());
    return loaded;
}

// Each action carries its path as data, which onFile() reads back from the sender.
void OTAWindow::initFiles()
{
    auto *menu = new QMenu(ui->button_firmware);
    for (const QString &path : m_file->existingRecentFiles()) {
        QAction *action = menu->addAction(path);
        action->setData(path);
        connect(action, &QAction::triggered, this, &OTAWindow::onFile);
    }
    // The old menu is replaced first and deleted later, because this can run from onFile(), whose
    // sender is an action of that very menu.
    QMenu *previous = ui->button_firmware->menu();
    ui->button_firmware->setMenu(menu);
    if (previous)
        previous->deleteLater();
}

void OTAWindow::onFile()
{
    auto *action = qobject_cast<QAction *>(sender());
    const QString path = action ? action->data().toString() : QString();
    if (path.isEmpty())
        return;
    if (loadFile(path))
        fileChanged();
}

// The model must hold the new record before the statistics run, because updateNoMatchNotice() asks
// the model which nodes are compatible.
void OTAWindow::fileChanged()
{
    updateFileInfo();
    m_model->setFilterFile(m_file->record());
    updateNodesStatistic(false);
}

bool OTAWindow::checkFile()
{
    if (m_file->isLoaded())
        return true;
    warn(tr("Firmware"), tr("Select a firmware file to continue."));
    return false;
}

void OTAWindow::updateFileInfo()
{
    ui->label_firmware->setText(m_file->panelText());
    const QString tip = m_file->panelToolTip();
    ui->label_firmware->setToolTip(tip);
    ui->button_firmware->setToolTip(tip);
    // The button is down exactly while a file is loaded.
    ui->button_firmware->setChecked(m_file->isLoaded());
    ui->button_info->setVisible(m_file->isLoaded());
    setMatchColumnVisible(m_file->isLoaded());
}

void OTAWindow::on_button_firmware_clicked()
{
    // A click always offers another file: a loaded one is replaced by the choice, and stays
    // when the choice is cancelled or fails to load.
    const QStringList recent = m_file->recentFiles();
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // The dialog opens at the most recent file, or in the documents folder when the recent list is
    // empty.
    const QString start = !recent.isEmpty() ? recent.first() : documents.value(0);
    const QString path = PromptService::getInstance()->openFile(
        this, tr("Firmware binary file"), start, tr("Firmware package (*.fw);;Single firmware (*.bin);;All files (*.*)"));
    if (path.isEmpty() || !loadFile(path)) {
        // The click toggled the button; it shows again whether a file is loaded.
        ui->button_firmware->setChecked(m_file->isLoaded());
        return;
    }
    fileChanged();
}

void OTAWindow::on_button_info_clicked()
{
    if (!m_file->isLoaded())
        return;
    PromptService::getInstance()->message(QMessageBox::Information, this, tr("Firmware"), m_file->detailsText(),
                                          QMessageBox::Ok);
}

void OTAWindow::updateNoMatchNotice()
{
    // The flag starts out true when there is nothing to report, that is without a file or without
    // a document. Otherwise the first compatible node of the whole project settles it, whatever
    // the table's filters hide; deleted nodes do not count.
    bool matched = !m_file->isLoaded() || !m_document;
    if (!matched) {
        for (DataNode *node : m_document->getNodesModel()->getAllNodes()) {
            if (!node->isDeleted() && m_model->isCompatible(node)) {
                matched = true;
                break;
            }
        }
    }
    if (!matched) {
        ui->label_no_match->setText(
            tr("No node of the project matches the firmware %1: it is not made for the hardware of any of them. "
               "Turn \"Filter\" off to list every node.")
                .arg(fileRecord().value(QStringLiteral("FileName")).toString()));
    }
    ui->label_no_match->setVisible(!matched);
}

// The table.

void OTAWindow::setMatchColumnVisible(bool visible)
{
    ui->table_nodes->setColumnHidden(OTANodesModel::ColumnMatch, !visible);
}

// Gives each column a wanted width, from its title and a sample text, and a least width, from its
// title and, for a MAC, the shortened address. When the wanted widths add up to more than the
// table has, the excess comes out of the two MAC columns first and then out of all columns; none
// goes below its least width.
void OTAWindow::fitColumns()
{
    QHeaderView *header = ui->table_nodes->horizontalHeader();
    const QFontMetrics metrics(ui->table_nodes->font());
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui->table_nodes) + 1) + 4;
    // A title likes room for the sort arrow beside it.
    const int arrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 8;
    const QString mac = QStringLiteral("70B3D5FFFE0A0000");
    const QVector<QPair<int, QString>> samples{
        {OTANodesModel::ColumnName, QStringLiteral("Forklift 10")},
        {OTANodesModel::ColumnType, QStringLiteral("Asset tag")},
        {OTANodesModel::ColumnMac, mac},
        {OTANodesModel::ColumnParentMac, mac},
        {OTANodesModel::ColumnRouter, OTANodesModel::tr("Yes")},
        {OTANodesModel::ColumnFirmware, QStringLiteral("5.7.2, 5.7.2")},
        {OTANodesModel::ColumnMatch, OTANodesModel::tr("Yes")},
        {OTANodesModel::ColumnHardware, QStringLiteral("4.1, 0102")},
        {OTANodesModel::ColumnInactivity, QStringLiteral("48:00:00")},
        {OTANodesModel::ColumnLoad, QStringLiteral("100.0%")},
        {OTANodesModel::ColumnOtaState, QStringLiteral("Active GW 2/3")},
        {OTANodesModel::ColumnOtaElapsed, QStringLiteral("48:00:00")}};
    // A MAC cut in the middle keeps its last digits, which tell the nodes apart.
    const int shortMac = metrics.horizontalAdvance(QStringLiteral("70B\u2026A0000")) + margins;
    QVector<int> least(OTANodesModel::ColumnCount);
    QVector<int> wanted(OTANodesModel::ColumnCount);
    int total = 0;
    for (const auto &sample : samples) {
        const int column = sample.first;
        const int title = header->fontMetrics().horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString());
        least[column] = title + margins;
        if (column == OTANodesModel::ColumnMac || column == OTANodesModel::ColumnParentMac)
            least[column] = qMax(least[column], shortMac);
        // Room for the check box in front of the name.
        const int extra = column == OTANodesModel::ColumnName
            ? style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, ui->table_nodes) + 4
            : 0;
        wanted[column] = qMax(title + arrow, metrics.horizontalAdvance(sample.second) + margins + extra);
        total += wanted[column];
    }
    // The window's width decides, the "Match" column counted whether shown or not, so that
    // loading a file pushes no column out. Too narrow a table first cuts the MACs, then takes
    // from every column a share of what it has beyond its least.
    int excess = total - ui->table_nodes->viewport()->width();
    const int macs[] = {OTANodesModel::ColumnMac, OTANodesModel::ColumnParentMac};
    // With 101 pixels over and 80 to give in each MAC column, the first gives 51 and the second
    // 50. If the second could give only 30, the block after the loop would take the missing 20
    // from the 29 the first has left.
    for (int i = 0; i < 2 && excess > 0; ++i) {
        // Both MAC columns alike: half of what is left each, the second what the first could not.
        const int share = i == 0 ? (excess + 1) / 2 : excess;
        const int cut = qMin(share, wanted[macs[i]] - least[macs[i]]);
        wanted[macs[i]] -= cut;
        excess -= cut;
    }
    if (excess > 0) {
        const int cut = qMin(excess, wanted[macs[0]] - least[macs[0]]);
        wanted[macs[0]] -= cut;
        excess -= cut;
    }
    if (excess > 0) {
        int spare = 0;
        for (int column = 0; column < OTANodesModel::ColumnCount; ++column)
            spare += wanted[column] - least[column];
        const int taken = qMin(excess, spare);
        // The share is rounded up so that rounding leaves no excess behind: with 30 to take out of
        // 100 spare, a column with 5 spare gives (5 * 30 + 99) / 100 = 2. As taken is at most
        // spare, a column's share is at most its own spare width.
        for (int column = 0; column < OTANodesModel::ColumnCount && spare > 0; ++column)
            wanted[column] -= int((qint64(wanted[column] - least[column]) * taken + spare - 1) / spare);
    }
    // The lower bound also covers a style whose cell margins exceed the room kept for the sort
    // arrow, where the least width can be the larger one.
    for (int column = 0; column < OTANodesModel::ColumnCount; ++column)
        header->resizeSection(column, qMax(least[column], wanted[column]));
}

void OTAWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once, at the window's first size, unless the user's own widths were restored.
    if (!m_columnsFitted) {
        m_columnsFitted = true;
        // fitColumns() divides the viewport's width, which is right only once the layout has given
        // the table its size.
        if (layout())
            layout()->activate();
        fitColumns();
    }
}

// Sorts by the column and direction the header marks, so that header and rows agree again after a
// reset or a restored layout.
void OTAWindow::sortRows()
{
    const QHeaderView *header = ui->table_nodes->horizontalHeader();
    m_proxy->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

// Switches the project's node events only; parameters keep arriving. The unique connection lets a
// repeated call with true pass without each event arriving twice.
void OTAWindow::setNotifyNodeEventConnection(bool on)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    if (on)
        connect(nodes, &NodesModel::NotifyNodeEvent, this, &OTAWindow::onNotifyNodeEvent, Qt::UniqueConnection);
    else
        disconnect(nodes, &NodesModel::NotifyNodeEvent, this, &OTAWindow::onNotifyNodeEvent);
}

// Takes an index of the proxy or of the model alike, because the node comes from the cell's user
// role, which the proxy passes through.
DataNode *OTAWindow::getNodeByIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return dynamic_cast<DataNode *>(IProperties::fromVariant(index.data(Qt::UserRole)));
}

// A hidden row can stay selected but is left out here, so actions reach only rows the table shows.
// With currentFirst, the node of the current cell moves to the front, provided it is in the list.
QList<DataNode *> OTAWindow::getSelectedNodes(bool currentFirst) const
{
    QList<DataNode *> nodes;
    const QModelIndexList rows = ui->table_nodes->selectionModel()->selectedRows(0);
    for (const QModelIndex &index : rows) {
        if (ui->table_nodes->isRowHidden(index.row()))
            continue;
        if (DataNode *node = getNodeByIndex(index))
            nodes.append(node);
    }
    if (currentFirst) {
        DataNode *current = getNodeByIndex(ui->table_nodes->currentIndex());
        // Position 0 needs no move, and -1 means that the current node is not among the selected
        // ones.
        const int at = current ? nodes.indexOf(current) : -1;
        if (at > 0)
            nodes.move(at, 0);
    }
    return nodes;
}

void OTAWindow::onNodeSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    if (!m_document)
        return;
    // The project's own notice of this selection must not come back here.
    setNotifyNodeEventConnection(false);
    m_document->getNodesModel()->setSelectedNodes(this, getSelectedNodes(true));
    setNotifyNodeEventConnection(true);
}

// Keeps the rows in step with the project's node list. Remove and Clear have to take effect at
// once, since the model's rows are bare node pointers.
void OTAWindow::onNotifyNodeEvent(eNotify code, DataNode *node)
{
    switch (code) {
    case Select:
        selectItems();
        break;
    case Insert:
        m_model->insertRow(node);
        break;
    case Remove:
        m_model->removeRow(node);
        break;
    case Update:
        m_model->updateRow(node);
        break;
    case Clear:
        // Sent before the nodes are destroyed: no row may keep one.
        m_model->clearRows();
        break;
    case Refresh:
        m_model->refresh();
        break;
    default:
        break;
    }
}

// Nodes without a row, such as filtered ones, are skipped. The select call can come back through
// onNodeSelectionChanged(), which reports to the project with the node events disconnected, so the
// exchange ends there.
void OTAWindow::selectItems()
{
    if (!m_document)
        return;
    QItemSelection selection;
    QModelIndex first;
    for (DataNode *node : m_document->getNodesModel()->getSelectedNodes()) {
        const int row = m_model->findRow(node);
        if (row < 0)
            continue;
        // Rows found in the model have to be mapped to the proxy, whose order differs as soon as
        // the table is sorted.
        const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, 0));
        if (!first.isValid())
            first = index;
        selection.select(index, index);
    }
    ui->table_nodes->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    if (first.isValid())
        ui->table_nodes->scrollTo(first);
}

// A check box applies to the whole selection when its row is part of it: with three rows selected
// and one of them clicked, all three take the new state. Otherwise only the clicked node does.
void OTAWindow::onDataChanged(DataNode *node, bool checked)
{
    // Copied before the selection is cleared, or the test below would find nothing selected.
    const QList<DataNode *> selected = getSelectedNodes(false);
    ui->table_nodes->clearSelection();
    if (selected.contains(node)) {
        for (DataNode *each : selected)
            m_model->setChecked(each, checked);
    } else {
        m_model->setChecked(node, checked);
    }
    updateNodesStatistic(true);
}

// Passes on only the key; the model reads the value from the node itself.
void OTAWindow::onParameterReceived(DataNode *node, QString key, QJsonValue, bool)
{
    m_model->updateParameter(node, key);
}

void OTAWindow::onReceiveOta(QJsonObject notification)
{
    m_pageService->onReceiveOta(notification);
}

// Statistics.

void OTAWindow::updateNodesStatistic(bool colour)
{
    // The colours depend on the node class alone, so callers that changed only the counts or the
    // file pass false.
    if (colour) {
        updateNodeStatistic(ui->label_anchor, ui->field_anchor, OTANodesModel::NodeAnchor);
        updateNodeStatistic(ui->label_bridge, ui->field_bridge, OTANodesModel::NodeBridge);
        updateNodeStatistic(ui->label_navigation, ui->field_navigation, OTANodesModel::NodeNav);
        updateNodeStatistic(ui->label_mobile, ui->field_mobile, OTANodesModel::NodeMobile);
        updateNodeStatistic(ui->label_asset, ui->field_asset, OTANodesModel::NodeAsset);
        updateNodeStatistic(ui->label_unassociated, ui->field_unassociated, OTANodesModel::NodeOther);
    }
    updateNoMatchNotice();
    const QStringList statistic = m_model->getStatistic();
    ui->field_anchor->setText(statistic.value(OTANodesModel::NodeAnchor));
    ui->field_bridge->setText(statistic.value(OTANodesModel::NodeBridge));
    ui->field_navigation->setText(statistic.value(OTANodesModel::NodeNav));
    ui->field_mobile->setText(statistic.value(OTANodesModel::NodeMobile));
    ui->field_asset->setText(statistic.value(OTANodesModel::NodeAsset));
    ui->field_unassociated->setText(statistic.value(OTANodesModel::NodeOther));
    ui->field_total->setText(statistic.value(OTANodesModel::NodeAll));
}

void OTAWindow::updateNodeStatistic(QLabel *label, QLabel *field, int nodeType)
{
    const QString name = OTANodesModel::GetNodeTypeColor(OTANodesModel::eNodeType(nodeType), true).name();
    updateNodeStatistic(label, name);
    updateNodeStatistic(field, name);
}

// Appends the colour to whatever style the label already has. A sheet without a closing semicolon
// gets one first, so "font: bold" becomes "font: bold; color: #rrggbb;" and both declarations stay
// valid.
void OTAWindow::updateNodeStatistic(QLabel *label, const QString &colourName)
{
    const QString declaration = QStringLiteral("color: ") + colourName + QLatin1Char(';');
    const QString sheet = label->styleSheet();
    const QString simplified = sheet.simplified();
    if (simplified.isEmpty())
        label->setStyleSheet(declaration);
    else if (simplified.endsWith(QLatin1Char(';')))
        label->setStyleSheet(sheet + declaration);
    else
        label->setStyleSheet(sheet + QStringLiteral("; ") + declaration);
}

// Filters.

void OTAWindow::onFilterClicked()
{
    m_model->setFilterChecked(ui->button_filter->isChecked(), true);
}

void OTAWindow::onUnresponsiveChanged()
{
    m_activity = ui->field_unresponsive->currentData(Qt::UserRole).toInt();
    m_model->setFilterInterval(m_activity, true);
    updateNodesStatistic(false);
}

void OTAWindow::on_button_refresh_clicked()
{
    // Sets the checks anew from what is usable now, so checks the user changed by hand are
    // replaced.
    m_model->usageUpdate(true);
    updateNodesStatistic(false);
}

// Context menu and manual actions.

void OTAWindow::on_table_nodes_customContextMenuRequested(const QPoint &pos)
{
    QMenu menu(this);
    // An empty record gives 0 here, so the four ways to load firmware stay disabled until a file
    // is loaded.
    const bool image = fileRecord().value(QStringLiteral("FileType")).toInt() != 0;

    menu.addAction(ui->action_passive_ota);
    menu.addSeparator();
    menu.addAction(ui->action_active_ota_gateway);
    menu.addAction(ui->action_active_ota_parent);
    QMenu *neighbors = menu.addMenu(tr("Get FW from &Neighbor"));
    if (image) {
        initNeighborMenu(neighbors);
        neighbors->addSeparator();
        neighbors->addAction(ui->action_active_ota_neighbor);
    }
    neighbors->setEnabled(image);
    ui->action_passive_ota->setEnabled(image);
    ui->action_active_ota_gateway->setEnabled(image);
    ui->action_active_ota_parent->setEnabled(image);

    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, ui->table_nodes, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->table_nodes, QStringLiteral("action_export_into_csv"));
    menu.addSeparator();
    menu.addAction(ui->action_request_parameters);
    menu.addSeparator();
    menu.addAction(ui->action_apply_ota);
    menu.addAction(ui->action_cancel_ota);
    menu.addAction(ui->action_reboot_node);

    // The menu lives on the stack and owns the neighbor submenu with its actions, which all go
    // when this function returns. onNeighbor() therefore has to read the MAC from its sender while
    // exec() is still running.
    menu.exec(ui->table_nodes->viewport()->mapToGlobal(pos));
}

void OTAWindow::on_action_passive_ota_triggered()
{
    startAction(tr("Set passive OTA mode:"), ActionPassive, QVariant());
}

void OTAWindow::on_action_active_ota_gateway_triggered()
{
    startAction(tr("Load from gateway:"), ActionFromGateway, QVariant());
}

void OTAWindow::on_action_active_ota_parent_triggered()
{
    startAction(tr("Load from parent:"), ActionFromParent, QVariant());
}

void OTAWindow::onNeighbor()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    startAction(tr("Load from neighbor:"), ActionFromNeighbor, action->data().toString());
}

void OTAWindow::on_action_active_ota_neighbor_triggered()
{
    if (!checkFile())
        return;
    // Read here to tell the chooser which nodes are going to load; startAction() reads the
    // selection again for the run itself.
    const QList<DataNode *> selected = getSelectedNodes(false);
    if (selected.isEmpty())
        return;
    const NeighborChooser &chooser = neighborChooser();
    const QString neighbor = chooser ? chooser(this, fileRecord(), m_model->getAllNodes(), selected)
                                     : OTAActiveDialog::chooseNeighbor(this, fileRecord(), m_model->getAllNodes(),
                                                                       selected);
    if (neighbor.isEmpty())
        return;
    startAction(tr("Load from neighbor:"), ActionFromNeighbor, neighbor, true);
}

void OTAWindow::on_action_request_parameters_triggered()
{
    startAction(tr("Request parameters:"), ActionRequestParameters, QVariant());
}

void OTAWindow::on_action_apply_ota_triggered()
{
    startAction(tr("Apply:"), ActionApply, QVariant());
}

void OTAWindow::on_action_cancel_ota_triggered()
{
    startAction(tr("Cancel OTA:"), ActionCancel, QVariant());
}

void OTAWindow::on_action_reboot_node_triggered()
{
    startAction(tr("Reboot:"), ActionReboot, QVariant());
}

// An empty list tells the caller to stop, whether no file is loaded, nothing is selected or the
// user declined. The checks show their own messages, and an empty selection ends silently.
QList<DataNode *> OTAWindow::prepareOtaOperations(eAction kind)
{
    switch (kind) {
    case ActionPassive:
    case ActionFromNeighbor:
    case ActionFromGateway:
    case ActionFromParent:
        if (!checkFile())
            return {};
        return getSelectedNodes(false);
    case ActionApply: {
        const QList<DataNode *> nodes = getSelectedNodes(false);
        return checkFeasibility(nodes) ? nodes : QList<DataNode *>();
    }
    default:
        return getSelectedNodes(false);
    }
}

// The way in for all manual actions. The running thread is tested first, because one thread object
// serves them all and cannot take a second run; then comes the login, and last the checks that may
// put a question to the user.
void OTAWindow::startAction(const QString &label, eAction kind, const QVariant &argument, bool neighborFromDialog)
{
    if (m_thread->isRunning()) {
        warn(tr("Action"), tr("A process is already running!"));
        return;
    }
    if (!ProjectTokenDialog::logInFirst(this, m_document))
        return;
    const QList<DataNode *> targets = prepareOtaOperations(kind);
    if (targets.isEmpty())
        return;
    ui->progress_bar->setValue(0);
    ui->progress_label->setText(label);
    m_thread->start(targets, argument, OTAActionThread::command(kind, neighborFromDialog), fileRecord());
}

void OTAWindow::onActionStarted()
{
    ui->progress_bar->setValue(0);
    ui->progress_widget->show();
}

// The range is set before the value because QProgressBar ignores a value outside its range.
// Setters are skipped where nothing would change.
void OTAWindow::onActionProgress(int done, int total)
{
    QProgressBar *bar = ui->progress_bar;
    if (bar->minimum() != 0)
        bar->setMinimum(0);
    if (bar->maximum() != total)
        bar->setMaximum(total);
    if (bar->value() != done)
        bar->setValue(done);
}

void OTAWindow::onActionFinished()
{
    // A run that was broken off ends without a message, even if it had gathered errors by then.
    if (!m_thread->isBreak()) {
        const QString errors = m_thread->getErrors();
        if (!errors.isEmpty())
            warn(tr("Errors"), errors);
    }
    ui->progress_widget->hide();
}

// Readiness checks.

bool OTAWindow::isNodeInOtaMode(DataNode *node) const
{
    const QVariantHash target = hashParameter(node, QStringLiteral("ota_fw"));
    if (target.isEmpty())
        return false;
    const QVariant crc = target.value(QStringLiteral("crc"));
    const QVariant git = target.value(QStringLiteral("git"));
    // The node counts as being in OTA mode when both keys hold non-empty strings and "git" is not
    // kNoImage. A number or a null under either key fails the type test.
    return crc.userType() == QMetaType::QString && !crc.toString().isEmpty()
           && git.userType() == QMetaType::QString && !git.toString().isEmpty() && git.toString() != kNoImage;
}

bool OTAWindow::isNodeFullyLoad(DataNode *node) const
{
    const QVariantHash status = hashParameter(node, QStringLiteral("ota_s"));
    if (status.isEmpty())
        return false;
    const int total = status.value(QStringLiteral("p_t")).toInt();
    // The total has to be positive, or a report of 0 out of 0 would pass as complete. With 119 out
    // of 120 the node is still loading.
    return total > 0 && status.value(QStringLiteral("p_r")).toInt() == total;
}

bool OTAWindow::isNodeCompatible(DataNode *node) const
{
    // Gives true wherever the loaded record cannot judge the node: without a file, or when the
    // node's download is another image than the record's. For the same image the hardware is
    // compared, and either "cbid" or "ver" and "rev" together must agree.
    const QVariantMap &record = fileRecord();
    if (record.isEmpty())
        return true;
    const QVariantHash status = hashParameter(node, QStringLiteral("ota_s"));
    if (status.value(QStringLiteral("crc")) != record.value(QStringLiteral("CRC"))
        || status.value(QStringLiteral("git")) != record.value(QStringLiteral("GIT")))
        return true;
    const QVariantHash hardware = hashParameter(node, QStringLiteral("hw_info"));
    if (hardware.value(QStringLiteral("cbid")) == record.value(QStringLiteral("CBID")))
        return true;
    return hardware.value(QStringLiteral("ver")) == record.value(QStringLiteral("HwVer"))
           && hardware.value(QStringLiteral("rev")) == record.value(QStringLiteral("HwRev"));
}

bool OTAWindow::checkFeasibility(const QList<DataNode *> &nodes)
{
    // The else-if chain files each node under the first reason that applies, so the three counts
    // can be added without counting a node twice: of 10 nodes, 2 without a target and 1 still
    // loading make "3 out of 10".
    int notInOtaMode = 0;
    int loading = 0;
    int incompatible = 0;
    for (DataNode *node : nodes) {
        if (!isNodeInOtaMode(node))
            ++notInOtaMode;
        else if (!isNodeFullyLoad(node))
            ++loading;
        else if (!isNodeCompatible(node))
            ++incompatible;
    }
    const int unready = notInOtaMode + loading + incompatible;
    if (unready == 0)
        return true;
    QString text = tr("The firmware update will not be applied to %1 out of %Ln devices.", nullptr, nodes.size())
                       .arg(QLocale().toString(unready));
    const QString item = QStringLiteral("\n     - ");
    if (notInOtaMode > 0)
        text += item + tr("Not in OTA mode - %Ln devices.", nullptr, notInOtaMode);
    if (loading > 0)
        text += item + tr("Firmware did not finish loading - %Ln devices.", nullptr, loading);
    if (incompatible > 0)
        text += item + tr("Incompatible firmware - %Ln devices.", nullptr, incompatible);
    text += QStringLiteral("\n\n") + tr("Would you like to continue?");
    // Yes lets the caller go on with the whole list, the unready nodes included.
    return PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Apply"), text,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

// Decides whether the automatic update may go on. Without a battery-powered node it passes
// unasked, with nothing but such nodes it is refused outright, and a mixture is left to the user.
bool OTAWindow::checkCharging(const QList<DataNode *> &nodes)
{
    QStringList named;
    int battery = 0;
    for (DataNode *node : nodes) {
        if (node->isCharging())
            continue;
        // All battery-powered nodes are counted, but only the first ten are named: with 12 of them
        // the text lists ten addresses and ends in ", ...".
        if (++battery <= kMaxNamedNodes)
            named.append(node->getMac());
    }
    if (battery == 0)
        return true;
    if (battery == nodes.size()) {
        warn(tr("Firmware Update"), tr("All selected devices are not connected to external power. Firmware can't be "
                                       "updated for battery-powered devices."));
        return false;
    }
    const QString list = named.join(QStringLiteral(", ")) + (battery > kMaxNamedNodes ? QStringLiteral(", ...")
                                                                                       : QStringLiteral("."));
    // Without a verb that would have to agree with the first count.
    const QString text =
        tr("Not connected to external power: %1 out of %Ln devices; auto-OTA will not be applied to:", nullptr,
           nodes.size())
            .arg(QLocale().toString(battery))
        + QLatin1Char(' ') + list + QLatin1Char('\n') + tr("Do you want to proceed with the automatic OTA?");
    return PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Firmware Update"), text,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

bool OTAWindow::checkLSB()
{
    LsbActions actions(m_document.data());
    // A configuration that cannot be read does not hold the update back; the question is asked
    // only when it was read and checkMasters() then fails.
    if (actions.readConfig().getLevel() != ApiError::NoError)
        return true;
    if (actions.checkMasters())
        return true;
    return PromptService::getInstance()->message(
               QMessageBox::Warning, this, tr("Firmware Update"),
               tr("LSB is partially or completely stopped, this may lead to difficulties when updating the "
                  "firmware.\nDo you want to continue?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

// Offers the nodes that hold at least part of the loaded image, the fullest first. Candidates come
// from the model's rows, so a node that the filters leave out is not offered.
void OTAWindow::initNeighborMenu(QMenu *menu)
{
    const QString crc = fileRecord().value(QStringLiteral("CRC")).toString();
    const QString git = fileRecord().value(QStringLiteral("GIT")).toString();
    // Every selected row counts, hidden ones too: a node never loads from itself.
    QSet<DataNode *> selected;
    for (const QModelIndex &index : ui->table_nodes->selectionModel()->selectedRows(0)) {
        if (DataNode *node = getNodeByIndex(index))
            selected.insert(node);
    }
    struct Entry {
        QString mac;
        int percent;
    };
    QList<Entry> entries;
    for (DataNode *node : m_model->getAllNodes()) {
        if (selected.contains(node))
            continue;
        const QVariantHash status = hashParameter(node, QStringLiteral("ota_s"));
        if (status.value(QStringLiteral("crc")).toString() != crc || status.value(QStringLiteral("git")).toString() != git)
            continue;
        const int received = status.value(QStringLiteral("p_r")).toInt();
        const int total = status.value(QStringLiteral("p_t")).toInt();
        // Skips nodes that have nothing to pass on yet, and keeps a zero total out of the division
        // below.
        if (received == 0 || total == 0)
            continue;
        // Cut off, not rounded: 199 out of 200 gives 99, so an unfinished download does not show
        // as 100%.
        entries.append({node->getMac(), int(received * 100.0 / total)});
    }
    // Stable, so nodes with the same percentage keep the order of the model's rows.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.percent > b.percent; });
    for (const Entry &entry : qAsConst(entries)) {
        QAction *action = menu->addAction(QStringLiteral("%1 (%2%)").arg(entry.mac).arg(entry.percent));
        action->setShortcut(QKeySequence());
        action->setData(entry.mac);
        connect(action, &QAction::triggered, this, &OTAWindow::onNeighbor);
    }
}

// The automatic update.

void OTAWindow::on_button_ota_start_clicked()
{
    // One automatic update at a time: a further click only brings the open form to the front.
    if (OTAAutoForm *running = findAutoForm()) {
        running->raise();
        running->activateWindow();
        running->setFocus();
        Log::log(LogDebug, QStringLiteral("Firmware update process is already running"),
                 QStringLiteral("on_button_ota_start_clicked"));
        return;
    }
    // After the server ended the session, the update would only gather refusals.
    if (!ProjectTokenDialog::logInFirst(this, m_document))
        return;
    if (!checkFile())
        return;
    QList<DataNode *> targets = m_model->getCheckedNodes();
    const QList<DataNode *> selected = getSelectedNodes(false);
    // A selection narrows the checked nodes and adds none: with 20 checked and 5 selected, of
    // which 3 are checked, the update runs on those 3. When no selected node is checked the list
    // becomes empty, and the warning below follows.
    if (!targets.isEmpty() && !selected.isEmpty()) {
        QList<DataNode *> checkedSelection;
        for (DataNode *node : selected) {
            if (targets.contains(node))
                checkedSelection.append(node);
        }
        targets = checkedSelection;
    }
    if (targets.isEmpty()) {
        warn(tr("Firmware Update"), tr("Select one or more nodes to continue the automatic OTA process."));
        return;
    }
    // Incompatible nodes are counted for the question only; after Yes they stay in the list handed
    // to the form.
    const int incompatible = int(std::count_if(targets.cbegin(), targets.cend(),
                                               [this](DataNode *node) { return !m_model->isCompatible(node); }));
    if (incompatible > 0) {
        const QString text =
            tr("The selected firmware will not be applied to %Ln devices.\nDo you want to continue?", nullptr, incompatible);
        if (PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Firmware Update"), text,
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
            return;
    }
    // A refusal at the charging check spares the LSB check, which has to read a configuration
    // first.
    if (!checkCharging(targets) || !checkLSB())
        return;

    // Hides the rows and locks the firmware button before the form opens. The destroyed signal
    // connected below undoes both, however the form comes to its end.
    hideUnusedNodes(targets);
    auto *form = new OTAAutoForm(this, targets, fileRecord());
    connect(form, &QObject::destroyed, this, &OTAWindow::onAutoFormDestroyed);
    form->show();
    form->onLabelStateChanged(OTAAutoForm::tr("Start auto OTA process"), 0);
    form->start();
}

void OTAWindow::onAutoFormDestroyed()
{
    showUnusedNodes();
}

void OTAWindow::hideUnusedNodes(const QList<DataNode *> &nodes)
{
    // A set, because the lookup runs once for each row of the table.
    const QSet<DataNode *> used(nodes.cbegin(), nodes.cend());
    setRowsHidden(ui->table_nodes, [this, &used](int row) {
        // The row numbers are those the table shows, which are the proxy's, so the node is fetched
        // through a proxy index. A row that yields no node is hidden as well.
        DataNode *node = getNodeByIndex(m_proxy->index(row, OTANodesModel::ColumnMac));
        return !node || !used.contains(node);
    });
    // The form was given the current record, so a click must not exchange the file while the
    // update runs.
    ui->button_firmware->setEnabled(false);
    ui->widget_tags->hide();
}

// Shows all rows again, without regard to which were hidden before the update began.
void OTAWindow::showUnusedNodes()
{
    setRowsHidden(ui->table_nodes, [](int) { return false; });
    ui->button_firmware->setEnabled(true);
    ui->widget_tags->show();
}

// Keyboard, timer and closing.

void OTAWindow::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape with reject(), which would dismiss the window; the key is consumed
    // here so that it does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OTAWindow::timerEvent(QTimerEvent *event)
{
    // Any other timer id belongs to the base class and is passed on to it.
    if (event->timerId() == m_timerId)
        m_model->updateTable();
    else
        QDialog::timerEvent(event);
}

// A manual run is stopped and waited for first, which blocks the GUI thread until the run has
// returned. An open automatic update form then still refuses the close and keeps the window;
// otherwise accepting it leads to the window's deletion.
void OTAWindow::closeEvent(QCloseEvent *event)
{
    if (m_thread->isRunning()) {
        m_thread->stop();
        m_thread->wait();
    }
    if (findAutoForm()) {
        event->ignore();
        return;
    }
    event->accept();
}
