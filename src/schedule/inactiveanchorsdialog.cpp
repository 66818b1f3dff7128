/*
 * Shows a sortable table of anchors that keeps its selection in step with the project's in both
 * directions and can ask the selected anchors' nodes for their schedule parameters again. Rows
 * come from a source model behind a sort proxy, so an anchor found in the model is mapped through
 * the proxy before the table can select it. Changes arrive as anchor notifications and received
 * parameters, and both end in calls on the model. Each direction of the selection sync cuts the
 * opposite connection while it writes, which keeps one change from echoing back. Window and header
 * layout are read at construction and stored at destruction.
 */
#include "schedule/inactiveanchorsdialog.h"
#include "ui_inactiveanchorsdialog.h"

#include "common/windowgeometry.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "network/apiparameters.h"
#include "project/projecttokendialog.h"
#include "project/sessionbanner.h"
#include "schedule/inactiveanchorsmodel.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QThread>

namespace {
// Saved layouts are found by this group and the three keys below: after a renaming the dialog
// opens as if nothing had been stored.
const QString kSettingsGroup = QStringLiteral("InactiveAnchorsDialog");
const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");
// Either name counts as the schedule when a parameter arrives; a request sends only the one the
// model names.
const QString kScheduleParameterV1 = QStringLiteral("tdoa_schd");
const QString kScheduleParameterV2 = QStringLiteral("tdoa_schedule");
const QString kBiasParameter = QStringLiteral("al_bs");
// The pause between two nodes asked again, so that the message queue is not flooded.
constexpr unsigned long kRequestPauseMs = 50;
} // namespace

// The order matters: the model is filled before selectItems looks for rows in it, and the column
// widths are settled, restored or fitted, before widenToShowColumns adds them up.
InactiveAnchorsDialog::InactiveAnchorsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::InactiveAnchorsDialog)
{
    ui->setupUi(this);
    SessionBanner::addTo(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Closing deletes the dialog, so it has to be created with new, and a plain pointer to it must
    // not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->search_box->setView(ui->table);

    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setDynamicSortFilter(false);
    m_model = new InactiveAnchorsModel(this);
    m_proxy->setSourceModel(m_model);
    ui->table->setModel(m_proxy);
    m_document = m_model->getDocument();

    m_model->refresh();
    selectItems();
    if (!readSettings())
        ui->table->resizeColumnsToContents();
    if (!m_sizeRestored)
        widenToShowColumns();

    // Without a document the table is still set up, but nothing below is connected.
    if (!m_document)
        return;
    setConnectSelection(true);
    setConnectNotify(true);
    connect(m_document->getNodesModel(), &NodesModel::ParameterReceived, this,
            &InactiveAnchorsDialog::onParameterReceived);
    connect(ui->table, &QWidget::customContextMenuRequested, this, &InactiveAnchorsDialog::onContextMenuRequested);
    // Asking every anchor again is the schedule dock's work.
    if (parent && parent->metaObject()->indexOfSlot("on_button_request_clicked()") >= 0) {
        // The parent is known here only as a QWidget, so the slot is found by name at run time;
        // under a parent that lacks it, these two signals are not connected.
        connect(ui->button_request, SIGNAL(clicked()), parent, SLOT(on_button_request_clicked()));
        connect(ui->action_request_all_items, SIGNAL(triggered()), parent, SLOT(on_button_request_clicked()));
    }
    connect(ui->action_request_selected_items, &QAction::triggered, this,
            &InactiveAnchorsDialog::onRequestSelectedItems);
}

InactiveAnchorsDialog::~InactiveAnchorsDialog()
{
    // Must come before the delete: the header layout is read from the table that ui points to.
    writeSettings();
    delete ui;
}

bool InactiveAnchorsDialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    m_sizeRestored = WindowGeometry::restoreSaved(this, settings.value(kGeometry).toByteArray());
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    QHeaderView *header = ui->table->horizontalHeader();
    header->restoreGeometry(headerGeometry);
    header->restoreState(headerState);
    // Tells only whether a header layout was stored; the window's size is reported apart, in
    // m_sizeRestored. With just the window geometry stored, the columns are still fitted to their
    // contents while the window keeps its restored size.
    return !headerGeometry.isEmpty() || !headerState.isEmpty();
}

// Adds up what the table needs and widens the window to it, up to the width of the available area.
// With margins of 9 and 9, a frame of 1, a vertical header of 20, columns of 400 and a scroll bar
// of 16, wanted is 456: a window 400 wide grows to 456, or to 440 where the area is 440 wide. The
// height stays.
void InactiveAnchorsDialog::widenToShowColumns()
{
    const QTableView *table = ui->table;
    // Public in the base class only.
    const QAbstractItemView *view = table;
    const QHeaderView *header = table->horizontalHeader();
    int columns = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The stretched last column is as wide as the table leaves it, not as its contents.
        const bool stretched = header->stretchLastSection() && column == header->count() - 1;
        columns += stretched ? qMax(header->sectionSizeHint(column), view->sizeHintForColumn(column))
                             : header->sectionSize(column);
    }
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int verticalHeader = !table->verticalHeader()->isHidden() ? table->verticalHeader()->sizeHint().width() : 0;
    // Room for the vertical scroll bar too, which a long list shows.
    const int wanted = margins.left() + margins.right() + 2 * table->frameWidth() + verticalHeader + columns
                       + table->verticalScrollBar()->sizeHint().width();
    const QRect area = WindowGeometry::availableArea(parentWidget() ? parentWidget()->window()->geometry().center()
                                                                    : QPoint());
    // An empty area sets no limit.
    const int widest = area.isEmpty() ? wanted : area.width();
    if (width() < wanted)
        resize(qMin(wanted, widest), height());
}

void InactiveAnchorsDialog::writeSettings() const
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    settings.setValue(kHeaderGeometry, ui->table->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->table->horizontalHeader()->saveState());
}

// Acts on the table's present selection model, which setModel() replaces, so it has to follow that
// call. The unique connection makes a repeated true harmless: selectItems and the constructor both
// pass it.
void InactiveAnchorsDialog::setConnectSelection(bool connected)
{
    QItemSelectionModel *selection = ui->table->selectionModel();
    if (connected)
        connect(selection, &QItemSelectionModel::selectionChanged, this, &InactiveAnchorsDialog::onSelectionChanged,
                Qt::UniqueConnection);
    else
        disconnect(selection, &QItemSelectionModel::selectionChanged, this,
                   &InactiveAnchorsDialog::onSelectionChanged);
}

void InactiveAnchorsDialog::setConnectNotify(bool connected)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    if (connected)
        connect(nodes, &NodesModel::NotifyAnchorEvent, this, &InactiveAnchorsDialog::onNotifyAnchorEvent,
                Qt::UniqueConnection);
    else
        disconnect(nodes, &NodesModel::NotifyAnchorEvent, this, &InactiveAnchorsDialog::onNotifyAnchorEvent);
}

QList<Anchor *> InactiveAnchorsDialog::selectedAnchors() const
{
    QList<Anchor *> anchors;
    const QModelIndexList rows = ui->table->selectionModel()->selectedRows(InactiveAnchorsModel::ColumnName);
    for (const QModelIndex &row : rows) {
        if (auto *anchor = dynamic_cast<Anchor *>(IProperties::fromVariant(row.data(Qt::UserRole))))
            anchors.append(anchor);
    }
    return anchors;
}

// Hands the table's selection to the project with the current row's anchor first: for A, B, C with
// C current, the list becomes C, A, B. A current row that is not selected gives index -1 and
// leaves the order alone.
void InactiveAnchorsDialog::onSelectionChanged()
{
    if (!m_document)
        return;
    QList<Anchor *> anchors = selectedAnchors();
    const QModelIndex current = ui->table->currentIndex();
    if (current.isValid()) {
        // The current cell may be in any column; the anchor is read from the name column, as
        // selectedAnchors does.
        const QModelIndex first = current.sibling(current.row(), InactiveAnchorsModel::ColumnName);
        auto *anchor = dynamic_cast<Anchor *>(IProperties::fromVariant(first.data(Qt::UserRole)));
        const int at = anchors.indexOf(anchor);
        if (anchor && at > 0)
            anchors.move(at, 0);
    }
    // The project's selection comes back as a notification: the dialog has it already.
    setConnectNotify(false);
    m_document->getNodesModel()->setSelectedAnchors(this, anchors);
    setConnectNotify(true);
}

void InactiveAnchorsDialog::selectItems()
{
    if (!m_document)
        return;
    QItemSelection selection;
    QModelIndex first;
    const QList<Anchor *> anchors = m_document->getNodesModel()->getSelectedAnchors();
    for (Anchor *anchor : anchors) {
        // An anchor that has no row in the table gives an invalid index and is skipped.
        const QModelIndex index = m_proxy->mapFromSource(m_model->findData(anchor));
        if (!index.isValid())
            continue;
        if (!first.isValid())
            first = index;
        selection.select(index, index);
    }
    // Were this left connected, onSelectionChanged would write the table's selection back, and the
    // project would lose its selected anchors that have no row here.
    setConnectSelection(false);
    // An empty selection clears the table's, so the rows follow the project when nothing is
    // selected there either.
    ui->table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                       | QItemSelectionModel::Rows);
    setConnectSelection(true);
    if (first.isValid())
        ui->table->scrollTo(first);
}

void InactiveAnchorsDialog::onNotifyAnchorEvent(eNotify code, Anchor *anchor)
{
    switch (code) {
    case Select:
        selectItems();
        break;
    case Insert:
        m_model->appendItem(anchor);
        break;
    case Remove:
        m_model->removeItem(anchor);
        break;
    case Update:
        m_model->updateItem(anchor);
        break;
    case Clear:
    case Refresh:
        // The rows point to anchors that are going away.
        setConnectNotify(false);
        // With WA_DeleteOnClose the object is deleted later, from the event loop. It outlives this
        // call, and the notifications cut off above can no longer reach its model meanwhile.
        close();
        break;
    }
}

// A changed schedule value takes the same path as an Update notification: the model is given the
// anchor that is the node's parent, not the value.
void InactiveAnchorsDialog::onParameterReceived(DataNode *node, QString name, QJsonValue value, bool changed)
{
    Q_UNUSED(value)
    if (!changed || !node || (name != kScheduleParameterV2 && name != kScheduleParameterV1))
        return;
    if (auto *anchor = dynamic_cast<Anchor *>(node->parent()))
        m_model->updateItem(anchor);
}

void InactiveAnchorsDialog::onContextMenuRequested(const QPoint &position)
{
    QMenu menu(this);
    menu.addAction(ui->action_request_all_items);
    menu.addAction(ui->action_request_selected_items);
    // The position is in the viewport's coordinates, not the table's, whose headers would shift
    // the menu.
    menu.exec(ui->table->viewport()->mapToGlobal(position));
}

void InactiveAnchorsDialog::onRequestSelectedItems()
{
    if (!m_document)
        return;
    // Each node once, in the order its rows are selected.
    QStringList macs;
    // Only the address strings are kept from here on, so the anchors are not needed again once the
    // login step has run.
    const QList<Anchor *> anchors = selectedAnchors();
    for (const Anchor *anchor : anchors) {
        const DataNode *node = anchor->getChildNode();
        if (node && !macs.contains(node->getMac()))
            macs.append(node->getMac());
    }
    if (macs.isEmpty())
        return;
    // The document is tested again because the login step stands between the first test and its
    // use below.
    if (!ProjectTokenDialog::logInFirst(this, m_document) || !m_document)
        return;
    // The parameter the list waits for: asking another one would never take a row off.
    const QStringList fields{m_model->getScheduleParameterName(), kBiasParameter};
    ApiParameters api(m_document);
    // Pauses fall only between requests and hold up the calling thread: 10 nodes make 9 pauses,
    // 450 ms in all, and a single node none.
    for (int i = 0; i < macs.size(); ++i) {
        if (i > 0)
            QThread::msleep(kRequestPauseMs);
        api.asyncRequestParameters(macs.at(i), fields);
    }
}
