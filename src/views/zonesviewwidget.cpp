/*
 * Keeps a table of zones in step with the current document and place. DocumentsManager reports a
 * new document, and that document's place and zone models report changes inside it; the handlers
 * answer by rebuilding or emptying the rows. The shown place is held as a raw pointer here, in the
 * table model and in the area delegate, so all three have to change together and let go before the
 * places are destroyed. Delete and Properties find their zone through the current row's user data
 * and pass the change to the zone model.
 */
#include "views/zonesviewwidget.h"
#include "ui_zonesviewwidget.h"

#include "common/promptservice.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/iplaceitem.h"
#include "document/placemodel.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "importexport/modelreport.h"
#include "views/sublocationdelegate.h"
#include "views/zoneeditdialog.h"
#include "views/zoneleveldelegate.h"
#include "views/zonetypedelegate.h"
#include "views/zoneviewmodel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>

namespace {

// These names locate the saved header layout in the user's settings; changing one makes layouts
// saved earlier unreachable.
const QString kSettingsGroup = QStringLiteral("ZonesViewWidget");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");

} // namespace

ZonesViewWidget::ZonesViewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ZonesViewWidget)
{
    ui->setupUi(this);
    m_model = new ZoneViewModel(this);
    ui->tableView->setModel(m_model);
    ui->search_box->setView(ui->tableView);

    // Until this signal first arrives m_document is null and the table has no place to show.
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            [this](Document *current) { onCurrentDocumentChanged(current); });
    // setModel gives the view a new selection model, so these connections must come after it.
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ZonesViewWidget::onCurrentChanged);
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZonesViewWidget::onSelectionChanged);

    // The view does not own its delegates; this widget frees them as their parent. Columns are
    // counted by model index, so a delegate stays with its column when the user moves it.
    ui->tableView->setItemDelegateForColumn(ZoneViewModel::ColumnType, new ZoneTypeDelegate(this));
    ui->tableView->setItemDelegateForColumn(ZoneViewModel::ColumnLevel, new ZoneLevelDelegate(this));
    m_areaDelegate = new SubLocationDelegate(this);
    ui->tableView->setItemDelegateForColumn(ZoneViewModel::ColumnArea, m_areaDelegate);

    // Default widths apply only when no layout was saved. A title needing 62 pixels in a 50 pixel
    // column gets 62. The fifth column, the area, is not set here.
    if (!readSettings()) {
        // Each at least as wide as its title ("Severity" is wider than 50 pixels).
        const int widths[] = {150, 70, 50, 50};
        const QHeaderView *header = ui->tableView->horizontalHeader();
        for (int column = 0; column < 4; ++column)
            ui->tableView->setColumnWidth(column, qMax(widths[column], header->sectionSizeHint(column)));
    }
    // Comes after the restore, so it holds whatever the saved state said.
    ui->tableView->horizontalHeader()->setSectionsMovable(true);

    new ModelReport(ui->tableView, QString());
}

ZonesViewWidget::~ZonesViewWidget()
{
    // Must run before the ui is deleted, because it reads the header of the table.
    writeSettings();
    delete ui;
}

bool ZonesViewWidget::readSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    const QByteArray geometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray state = settings.value(kHeaderState).toByteArray();
    QHeaderView *header = ui->tableView->horizontalHeader();
    // The two values are restored independently; a setting that was never saved arrives as an
    // empty array and is skipped.
    if (!geometry.isEmpty())
        header->restoreGeometry(geometry);
    if (!state.isEmpty())
        header->restoreState(state);
    return !geometry.isEmpty() || !state.isEmpty();
}

void ZonesViewWidget::writeSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    QHeaderView *header = ui->tableView->horizontalHeader();
    settings.setValue(kHeaderGeometry, header->saveGeometry());
    settings.setValue(kHeaderState, header->saveState());
}

IPlaceItem *ZonesViewWidget::currentPlace() const
{
    if (!m_document)
        return nullptr;
    // The cast gives null when no place is current, which callers treat as nothing to show.
    return dynamic_cast<IPlaceItem *>(m_document->getPlaceModel()->getCurrentPlace());
}

void ZonesViewWidget::showPlace(IPlaceItem *place)
{
    // Passing the place already shown is useful: setPlace rebuilds the rows even when the pointer
    // is the same, and the notification handlers rely on that.
    m_place = place;
    m_model->setPlace(place);
    m_areaDelegate->setPlace(place);
}

void ZonesViewWidget::onCurrentDocumentChanged(Document *document)
{
    // Also keeps the connections below from being made twice for one document, which would run
    // each handler twice.
    if (document == m_document)
        return;
    if (m_document) {
        // The null signal and slot act as wildcards, cutting everything these senders have
        // connected to this widget, so the old document can no longer change the table.
        disconnect(m_document->getPlaceModel(), nullptr, this, nullptr);
        disconnect(m_document->getZoneModel(), nullptr, this, nullptr);
        disconnect(m_document.data(), nullptr, this, nullptr);
    }
    m_document = document;
    m_place = nullptr;
    if (document) {
        m_place = currentPlace();
        connect(document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &ZonesViewWidget::onNotifyPlaceEvent);
        connect(document->getZoneModel(), &ZoneModel::NotifyEvent, this, &ZonesViewWidget::onNotifyZoneEvent);
        // A project destroyed while shown takes its zones and places along.
        connect(document, &QObject::destroyed, this, &ZonesViewWidget::onDocumentDestroyed);
    }
    // The table model looks up the current place by itself; only the delegate has to be told.
    m_model->setDocument(document);
    m_areaDelegate->setPlace(m_place);
}

void ZonesViewWidget::onDocumentDestroyed()
{
    // When destroyed is emitted only the QObject part of the document is left, so its models must
    // not be asked for, not even to disconnect. Qt drops the connections of a destroyed sender
    // itself.
    m_document = nullptr;
    m_place = nullptr;
    m_model->setDocument(nullptr);
    m_areaDelegate->setPlace(nullptr);
}

void ZonesViewWidget::onNotifyPlaceEvent(eNotify code, IProperties *)
{
    IPlaceItem *current = currentPlace();
    switch (code) {
    case Select:
        if (current != m_place)
            showPlace(current);
        break;
    case Insert:
        // The place stays the same, but a new area may add to the set of areas whose zones a site
        // lists.
        showPlace(m_place);
        break;
    case Remove:
        showPlace(current != m_place ? m_place : nullptr);
        break;
    case Update:
        if (current == m_place)
            showPlace(m_place);
        break;
    case Clear:
        // The places are destroyed right after this: no pointer to them may stay.
    case Refresh:
        showPlace(nullptr);
        break;
    }
}

void ZonesViewWidget::onNotifyZoneEvent(eNotify code, Zone *)
{
    switch (code) {
    case Insert:
    case Remove:
    case Refresh:
        m_model->refresh();
        break;
    case Clear:
        // The zones are destroyed right after this: no row may keep one.
        m_model->clear();
        break;
    // Cells read their values from the zone when painted, so no rebuild is needed, and a reset
    // would lose the selection and current row. An edited row therefore keeps its position until
    // the next sort or refresh.
    case Select:
    case Update:
        break;
    }
}

Zone *ZonesViewWidget::deletableCurrentZone() const
{
    // The static cast relies on ZoneViewModel filling the user role from a Zone. Column 0 serves
    // for the whole row, whichever cell is current.
    auto *zone = static_cast<Zone *>(
        IProperties::fromVariant(ui->tableView->currentIndex().siblingAtColumn(0).data(Qt::UserRole)));
    return zone && !zone->isDynamic() ? zone : nullptr;
}

void ZonesViewWidget::onDelete()
{
    if (!m_document)
        return;
    bool anyDeletable = false;
    // The selection only decides whether the question is asked; the zone removed is the one in the
    // current row, a single zone per call.
    for (const QModelIndex &index : ui->tableView->selectionModel()->selectedRows(0)) {
        const IProperties *zone = IProperties::fromVariant(index.data(Qt::UserRole));
        anyDeletable = anyDeletable || (zone && !static_cast<const Zone *>(zone)->isDynamic());
    }
    Zone *zone = deletableCurrentZone();
    if (!anyDeletable || !zone)
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Deleting..."), tr("Do you want to delete selected item (%1)?").arg(zone->getName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The question runs an event loop in which the document may go away; the QPointer is then null
    // and nothing is removed.
    if (answer == QMessageBox::Yes && m_document)
        m_document->getZoneModel()->removeZone(zone);
}

void ZonesViewWidget::onRefresh()
{
    m_model->refresh();
}

void ZonesViewWidget::onProperties()
{
    if (!m_document)
        return;
    const QModelIndex current = ui->tableView->currentIndex();
    auto *zone = dynamic_cast<Zone *>(IProperties::fromVariant(current.siblingAtColumn(0).data(Qt::UserRole)));
    if (!zone)
        return;
    ZoneEditDialog dialog(this, m_document, zone);
    if (dialog.exec() == QDialog::Accepted && m_document) {
        // The dialog only fills the zone's properties, so the change is announced here. The
        // document is checked again because exec() also runs an event loop.
        m_document->getZoneModel()->updateZone(zone);
        // The row stays where it is; its cells show the new values.
        ui->tableView->viewport()->update();
    }
}

void ZonesViewWidget::onCurrentChanged(const QModelIndex &, const QModelIndex &)
{
}

void ZonesViewWidget::onSelectionChanged(const QItemSelection &, const QItemSelection &)
{
}

void ZonesViewWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        onDelete();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ZonesViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("&Delete (Del)"), this, &ZonesViewWidget::onDelete);
    // Uses the same test as onDelete, so the entry is grey when the current row has no zone or a
    // dynamic one.
    remove->setEnabled(deletableCurrentZone() != nullptr);
    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, ui->tableView, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->tableView, QStringLiteral("action_export_into_csv"));
    menu.addSeparator();
    menu.addAction(tr("&Properties"), this, &ZonesViewWidget::onProperties);
    menu.addSeparator();
    menu.addAction(tr("&Refresh"), this, &ZonesViewWidget::onRefresh);
    // Blocks until the menu closes and runs the chosen slot before returning, so the menu can live
    // on the stack.
    menu.exec(event->globalPos());
}
