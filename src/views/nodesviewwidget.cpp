/*
 * Runs the panel that lists a document's radio nodes and lets the user filter, check, delete,
 * unassociate and import them. Changes in the nodes model arrive in onNotifyNodeEvent and are
 * handed to the NodesViewModel behind the table. Selection travels both ways: onSelectionChanged
 * writes the table's selection to the document, selectItems brings the document's back, and each
 * disconnects the other's signal meanwhile so that they do not answer one another. The filter and
 * inactivity controls lead to onRefresh, which rebuilds the rows from the current widget states.
 */
#include "views/nodesviewwidget.h"

#include "common/headersettings.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "importexport/modelreport.h"
#include "importexport/nodeimport.h"
#include "ui_nodesviewwidget.h"
#include "views/csvimportrun.h"
#include "views/nodemanager.h"
#include "views/nodesviewmodel.h"
#include "views/nodetypedelegate.h"
#include "views/verifynodesdialog.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QLocale>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

namespace {

// Both the header layout and the inactivity value are stored under this name, so changing it
// leaves previously saved settings unread.
const char *const kSettingsGroup = "NodesViewWidget";

} // namespace

NodesViewWidget::NodesViewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NodesViewWidget)
{
    // setupUi also connects the on_<object>_<signal> slots by name. Those slots use m_model, so
    // the model has to exist before the code below changes the widgets concerned.
    ui->setupUi(this);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("tool_bar"));
    toolBar->addWidget(ui->search_box);
    toolBar->addSeparator();
    toolBar->addWidget(ui->widget_inactive);
    toolBar->addAction(ui->actionRefresh);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionCheck);
    toolBar->addWidget(ui->button_filter);
    // addWidget has reparented the widgets placed on the tool bar, so they survive this; whatever
    // is still inside the container is destroyed with it.
    delete ui->widget;
    ui->widget = nullptr;
    ui->verticalLayout->insertWidget(0, toolBar);
    // F5 is handled as the panel's own key (see event); the shortcut only labels the action.
    ui->actionRefresh->setShortcutContext(Qt::WidgetShortcut);

    // The model goes in before the settings are read: the header has no sections to size or
    // restore until then, and setModel also creates the selection model that setTableConnected
    // works on.
    m_model = new NodesViewModel(this);
    ui->table->setModel(m_model);
    ui->search_box->setView(ui->table);
    m_typeDelegate = new NodeTypeDelegate(this);
    ui->table->setItemDelegateForColumn(NodesViewModel::ColumnType, m_typeDelegate);

    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &NodesViewWidget::onCurrentDocumentChanged);

    QHeaderView *header = ui->table->horizontalHeader();
    // Besides reporting whether a header layout was restored, this call fills m_inactivity, which
    // the combobox and the first refresh below depend on. The default widths apply only without a
    // stored layout.
    if (!loadSettings()) {
        ui->table->setColumnWidth(NodesViewModel::ColumnMac, 150);
        ui->table->setColumnWidth(NodesViewModel::ColumnType, 70);
        // The time a node was last heard, whole, as the system's short format writes it.
        const QString lateTime =
            QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
        // Day 28, month 12 and 23:59:59 have two digits in each place, so the sample is a long one
        // even in formats that drop leading zeros.
        ui->table->setColumnWidth(NodesViewModel::ColumnLastHeard,
                                  fittingColumnWidth(ui->table, NodesViewModel::ColumnLastHeard, lateTime,
                                                     ui->table->columnWidth(NodesViewModel::ColumnLastHeard)));
        // The form turns sorting on before the columns exist, which leaves the header's
        // indicator on no column while the rows are sorted by MAC address.
        ui->table->sortByColumn(NodesViewModel::ColumnMac, Qt::AscendingOrder);
    }
    // Set after the settings are read, so that a restored layout which hides this column does not
    // keep it hidden.
    ui->table->setColumnHidden(NodesViewModel::ColumnNodeId, false);
    header->setSectionsMovable(true);

    m_filterMenu = new QMenu(this);
    m_filterMenu->setObjectName(QStringLiteral("menu_filter"));
    m_filterMenu->addAction(ui->actionAssociated);
    m_filterMenu->addSeparator();
    m_filterMenu->addAction(ui->actionWIN);
    m_filterMenu->addAction(ui->actionTO);
    m_filterMenu->addAction(ui->actionCP);
    // The defaults are set before toggled is connected; otherwise each change would run
    // onFilterItem and could rebuild the rows. updateFilter and onRefresh are called once by hand
    // further down instead.
    ui->actionWIN->setChecked(true);
    ui->actionTO->setChecked(true);
    ui->actionCP->setChecked(true);
    ui->actionAssociated->setChecked(false);
    for (QAction *action : {ui->actionAssociated, ui->actionWIN, ui->actionTO, ui->actionCP})
        connect(action, &QAction::toggled, this, &NodesViewWidget::onFilterItem);
    ui->button_filter->setMenu(m_filterMenu);
    // setChecked does not emit clicked, so this does not refresh by itself. With the button on and
    // the defaults above, the first filter is 1 + 2 + 4 = 7, without FilterAssociated.
    ui->button_filter->setChecked(true);

    updateFilter();
    initInactivityCombobox(ui->combobox_inactivity, m_inactivity);
    onRefresh();

    m_report = new ModelReport(ui->table, QString());

    // Each timeout only announces the "last heard" column as changed; it neither filters nor sorts
    // the rows again.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &NodesViewWidget::onTimer);
    m_timer->start(LastHeardIntervalMs);
}

// The order matters: saveSettings reads the table's header through ui, so it must run before ui is
// deleted, and setNodeEventConnected needs m_model, which as a child object lives until the base
// destructor.
NodesViewWidget::~NodesViewWidget()
{
    m_timer->stop();
    setNodeEventConnected(false);
    saveSettings();
    delete ui;
}

NodesViewModel *NodesViewWidget::getModel() const
{
    return m_model;
}

QTimer *NodesViewWidget::getTimer() const
{
    return m_timer;
}

// The result speaks only for the header layout. The inactivity is read in either case and defaults
// to 0, which hides no node.
bool NodesViewWidget::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    m_inactivity = m_storedInactivity.read(settings, 0).toInt();
    m_storedInactivity.take(m_inactivity);
    return HeaderSettings::restore(ui->table->horizontalHeader(), QLatin1String(kSettingsGroup));
}

void NodesViewWidget::saveSettings()
{
    HeaderSettings::save(ui->table->horizontalHeader(), QLatin1String(kSettingsGroup));
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    m_storedInactivity.save(settings, m_inactivity);
}

// Changes only the button's caption, never the model. With WIN, TO and CP ticked and associated
// nodes off, the untranslated text is "Free nodes: WIN, TO, PC"; note that the CP action appears
// as "PC".
void NodesViewWidget::updateFilter()
{
    QStringList types;
    if (ui->actionWIN->isChecked())
        types.append(tr("WIN"));
    if (ui->actionTO->isChecked())
        types.append(tr("TO"));
    if (ui->actionCP->isChecked())
        types.append(QStringLiteral("PC"));
    const QString prefix = ui->actionAssociated->isChecked() ? tr("All nodes: ") : tr("Free nodes: ");
    ui->button_filter->setText(prefix + types.join(QStringLiteral(", ")));
}

void NodesViewWidget::onRefresh()
{
    // Rebuilding the rows can change the table's selection; with the slot connected, that would be
    // written to the document as if the user had made it.
    setTableConnected(false);
    // With the button off the filter stays 0, so neither type nor association hides a node,
    // whatever the menu's actions say.
    int filter = 0;
    if (ui->button_filter->isChecked()) {
        if (ui->actionAssociated->isChecked())
            filter += NodesViewModel::FilterAssociated;
        if (ui->actionWIN->isChecked())
            filter += NodesViewModel::FilterWin;
        if (ui->actionTO->isChecked())
            filter += NodesViewModel::FilterTo;
        if (ui->actionCP->isChecked())
            filter += NodesViewModel::FilterCp;
    }
    // setFilter only takes effect at the next refresh and setInterval performs one, so this order
    // applies both values in a single rebuild. Reversed, the rows would still follow the old
    // filter.
    m_model->setFilter(filter);
    m_model->setInterval(m_inactivity);
    setTableConnected(true);
}

void NodesViewWidget::on_button_filter_clicked()
{
    onRefresh();
}

void NodesViewWidget::on_actionRefresh_triggered()
{
    onRefresh();
}

void NodesViewWidget::onFilterItem()
{
    updateFilter();
    // With the button off the filter is 0 regardless of the actions, so a rebuild would change
    // nothing; the caption still follows them.
    if (ui->button_filter->isChecked())
        onRefresh();
}

void NodesViewWidget::on_combobox_inactivity_currentIndexChanged(int index)
{
    // An index of -1 has no item data, and toInt then yields 0, which hides no node.
    m_inactivity = ui->combobox_inactivity->itemData(index, Qt::UserRole).toInt();
    onRefresh();
}

void NodesViewWidget::onCurrentDocumentChanged(Document *document)
{
    // setNodeEventConnected looks up the nodes model through m_model's document. It must therefore
    // disconnect before setDocument, while the old document is still reachable, and connect after
    // it to reach the new one.
    setNodeEventConnected(false);
    setTableConnected(false);
    m_model->setDocument(document);
    setTableConnected(true);
    setNodeEventConnected(true);
}

// Does nothing without a document or nodes model. The unique connections make repeated calls with
// true harmless; a second connection would insert a new node's row twice.
void NodesViewWidget::setNodeEventConnected(bool connected)
{
    Document *document = m_model->getDocument();
    NodesModel *nodes = document ? document->getNodesModel() : nullptr;
    if (!nodes)
        return;
    if (connected) {
        connect(nodes, &NodesModel::NotifyNodeEvent, this, &NodesViewWidget::onNotifyNodeEvent, Qt::UniqueConnection);
        connect(nodes, &NodesModel::ParameterReceived, this, &NodesViewWidget::onParameterReceived,
                Qt::UniqueConnection);
    } else {
        disconnect(nodes, &NodesModel::NotifyNodeEvent, this, &NodesViewWidget::onNotifyNodeEvent);
        disconnect(nodes, &NodesModel::ParameterReceived, this, &NodesViewWidget::onParameterReceived);
    }
}

// Calls are not counted: the first call with true reconnects, however many calls with false came
// before. Only this panel's slot is disconnected, so the view's own handling of the selection goes
// on.
void NodesViewWidget::setTableConnected(bool connected)
{
    QItemSelectionModel *selection = ui->table->selectionModel();
    if (connected)
        connect(selection, &QItemSelectionModel::selectionChanged, this, &NodesViewWidget::onSelectionChanged,
                Qt::UniqueConnection);
    else
        disconnect(selection, &QItemSelectionModel::selectionChanged, this, &NodesViewWidget::onSelectionChanged);
}

void NodesViewWidget::onNotifyNodeEvent(eNotify code, DataNode *node)
{
    switch (code) {
    // The node argument is not used here; selectItems reads the whole selection back from the
    // nodes model.
    case Select:
        selectItems();
        break;
    case Insert:
        m_model->insert(node);
        break;
    case Remove:
        m_model->remove(node);
        break;
    case Update:
        m_model->handle(node);
        break;
    case Clear:
    case Refresh:
        m_model->refresh();
        break;
    default:
        break;
    }
}

void NodesViewWidget::onParameterReceived(DataNode *node, QString field, QJsonValue, bool changed)
{
    // Values that arrive unchanged are ignored. Either field announces both version columns, 4 and
    // 5, of the node's row.
    if (changed && (field == QLatin1String("fw_str") || field == QLatin1String("hw_info")))
        m_model->update(node, NodesViewModel::ColumnSwVersion, NodesViewModel::ColumnHwVersion);
}

void NodesViewWidget::onTimer()
{
    m_model->updateColumn(NodesViewModel::ColumnLastHeard);
}

QList<DataNode *> NodesViewWidget::selectedNodes() const
{
    QList<DataNode *> nodes;
    // selectedRows returns only rows selected in all their columns, so a node with just a few
    // cells selected does not count. Rows that yield no DataNode are skipped below, which spares
    // the callers null pointers.
    const QModelIndexList rows = ui->table->selectionModel()->selectedRows(0);
    for (const QModelIndex &index : rows) {
        if (auto *node = dynamic_cast<DataNode *>(IProperties::fromVariant(index.data(Qt::UserRole))))
            nodes.append(node);
    }
    return nodes;
}

void NodesViewWidget::onSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    QList<DataNode *> nodes = selectedNodes();
    const QModelIndex current = ui->table->currentIndex();
    auto *currentNode = dynamic_cast<DataNode *>(
            IProperties::fromVariant(current.sibling(current.row(), 0).data(Qt::UserRole)));
    // Puts the current row's node first: with A, B and C selected and C current, the document
    // receives C, A, B. If the current node is not selected, removeOne fails and the order stays.
    if (currentNode && nodes.removeOne(currentNode))
        nodes.prepend(currentNode);
    // A Select event sent in response to setSelectedNodes would otherwise run selectItems and
    // reselect the table in the middle of the user's own selection change.
    setNodeEventConnected(false);
    document->getNodesModel()->setSelectedNodes(this, nodes);
    setNodeEventConnected(true);
}

void NodesViewWidget::selectItems()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    QList<QModelIndex> rows;
    for (DataNode *node : document->getNodesModel()->getSelectedNodes()) {
        const QModelIndex index = m_model->findData(node);
        // Nodes that the filter keeps out of the table have no row and are passed over; they
        // remain selected in the document.
        if (index.isValid())
            rows.append(index);
    }
    // If the slot stayed connected, the shown rows would be written back as the full selection:
    // with two nodes selected and one filtered out, the document would lose the hidden one.
    setTableConnected(false);
    selectRowsAndShowFirst(ui->table, rows);
    setTableConnected(true);
}

void NodesViewWidget::onDelete()
{
    const QString title = tr("Deleting...");
    PromptService *prompts = PromptService::getInstance();
    Document *document = m_model->getDocument();
    if (!document) {
        prompts->message(QMessageBox::Warning, this, title, tr("No items selected!"), QMessageBox::Ok);
        return;
    }
    // Only nodes without a parent, the unassociated ones, may be deleted. They are collected
    // before anything is removed, because removals change the table's rows and selection. Of 5
    // selected nodes with 2 associated, 3 are offered for deletion and the question mentions the
    // other 2.
    QList<DataNode *> free;
    int associated = 0;
    for (DataNode *node : selectedNodes()) {
        if (node->parent())
            ++associated;
        else
            free.append(node);
    }
    if (free.isEmpty()) {
        prompts->message(QMessageBox::Warning, this, title,
                         associated ? tr("Associated items cannot be deleted!") : tr("No items selected!"),
                         QMessageBox::Ok);
        return;
    }
    const QString question =
            associated == 0
                    ? tr("Do you want to delete %Ln selected items?", nullptr, free.size())
                    : tr("Do you want to delete %Ln not associated items?", nullptr, free.size()) + QLatin1Char('\n')
                            + tr("(%Ln items are associated and cannot be deleted)", nullptr, associated);
    if (prompts->message(QMessageBox::Warning, this, title, question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No)
        != QMessageBox::Yes)
        return;
    NodesModel *nodes = document->getNodesModel();
    // Blocking keeps refreshes during the loop from validating all addresses again for each
    // removed node. The block must be lifted before checkNodes, which does nothing while blocked;
    // update then announces every cell, since the check can change error marks on the remaining
    // rows.
    m_model->blockCheckNodes(true);
    for (DataNode *node : qAsConst(free))
        nodes->removeNode(node);
    m_model->blockCheckNodes(false);
    m_model->checkNodes();
    m_model->update();
}

void NodesViewWidget::onCloseAssociation()
{
    if (!m_model->getDocument())
        return;
    QList<DataNode *> associated;
    for (DataNode *node : selectedNodes()) {
        if (node->parent())
            associated.append(node);
    }
    NodeManager::unassociate(this, associated);
}

void NodesViewWidget::onImportCSV()
{
    Document *document = m_model->getDocument();
    if (!document)
        return;
    // Only the MAC address is required. The display names come from the table's headers, so the
    // wizard uses the same captions as the panel.
    const CsvImportRun::Fields fields = {
            {{QStringLiteral("name"), QStringLiteral("name")},
             {QStringLiteral("display"), m_model->headerData(NodesViewModel::ColumnName, Qt::Horizontal)},
             {QStringLiteral("required"), false}},
            {{QStringLiteral("name"), QStringLiteral("mac_address")},
             {QStringLiteral("display"), m_model->headerData(NodesViewModel::ColumnMac, Qt::Horizontal)},
             {QStringLiteral("required"), true}},
            {{QStringLiteral("name"), QStringLiteral("node_type")},
             {QStringLiteral("display"), m_model->headerData(NodesViewModel::ColumnType, Qt::Horizontal)},
             {QStringLiteral("required"), false}},
    };
    CsvWizardChoice choice = CsvImportRun::runWizard(this, fields);
    if (choice.result != QDialog::Accepted)
        return;
    ImportThread *job = CsvImportRun::createTestJob(this, QString(), choice.path, choice.rows);
    // The job takes the rows over: a large file's rows go with it, off the window's thread.
    if (!job)
        job = new NodeImport(this, choice.path, std::move(choice.rows));
    // Only the rows may have been moved out of choice, so its line numbers are still valid here.
    // They have to reach the job before it runs.
    job->setRowLines(choice.lines);
    // The job may be gone when runJob returns. The guard becomes null in that case, so the job is
    // used only through it afterwards.
    QPointer<ImportThread> guard(job);
    NodesModel *nodes = document->getNodesModel();
    const int result = CsvImportRun::runJob(this, job, ImportAssociationDialog::ImportNodes, nodes);
    // Sent whatever the result, so that nodes, anchors and trackables are also refreshed after an
    // import that was not accepted.
    nodes->notifyNodeEvent(Refresh, nullptr, true);
    nodes->notifyAnchorEvent(Refresh, nullptr, true);
    nodes->notifyTrackEvent(Refresh, nullptr, true);
    nodes->checkNodeMacAddresses();
    if (result == QDialog::Accepted) {
        // The cast gives null for a deleted job and for a test job of another class; no statistic
        // is shown then.
        if (auto *nodeImport = qobject_cast<NodeImport *>(guard.data()))
            nodeImport->showStatistic(this);
    }
}

void NodesViewWidget::on_actionCheck_triggered()
{
    Document *document = m_model->getDocument();
    if (!document)
        return;
    // While a dialog exists it is brought forward and no new check is made, so there is never a
    // second one for this panel.
    if (m_verifyDialog) {
        m_verifyDialog->show();
        m_verifyDialog->raise();
        return;
    }
    const bool valid = document->getNodesModel()->checkNodeMacAddresses();
    // The check sets error marks on the nodes without going through the table's model, so the
    // cells are announced here, before either the message or the dialog appears.
    m_model->update();
    if (valid) {
        PromptService::getInstance()->message(QMessageBox::Information, this, tr("Check MAC addresses..."),
                                              tr("No errors found!"), QMessageBox::Ok);
        return;
    }
    m_verifyDialog = new VerifyNodesDialog(this, document);
    m_verifyDialog->show();
}

bool NodesViewWidget::event(QEvent *event)
{
    // These keys must match the ones keyPressEvent handles.
    if (overrideShortcutKeys(event, {Qt::Key_F5, Qt::Key_Delete}))
        return true;
    return QWidget::event(event);
}

void NodesViewWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        onDelete();
        return;
    }
    // Delete works with any modifiers, F5 only without them. Triggering the action, not calling
    // onRefresh, means that a disabled action also disables the key.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        ui->actionRefresh->trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NodesViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const QList<DataNode *> nodes = selectedNodes();
    bool anyAssociated = false;
    for (DataNode *node : nodes)
        anyAssociated = anyAssociated || node->parent();

    QMenu menu(this);
    QAction *close = menu.addAction(tr("&Close association"), this, &NodesViewWidget::onCloseAssociation);
    // One associated node among the selected is enough, since onCloseAssociation picks out the
    // associated ones. Delete is enabled for any selection, and onDelete explains itself when
    // nothing in it can be deleted. Both handlers read the selection again.
    close->setEnabled(anyAssociated);
    QAction *remove = menu.addAction(tr("&Delete (Del)"), this, &NodesViewWidget::onDelete);
    remove->setEnabled(!nodes.isEmpty());
    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, ui->table, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->table, QStringLiteral("action_export_into_csv"));
    menu.addAction(tr("&Import CSV"), this, &NodesViewWidget::onImportCSV);
    menu.addSeparator();
    menu.addAction(tr("&Refresh (F5)"), this, &NodesViewWidget::onRefresh);
    menu.exec(event->globalPos());
}
