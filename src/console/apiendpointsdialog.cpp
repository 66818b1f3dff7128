/*
 * Offers a fixed list of API paths with translated notes in a sortable two-column table and hands
 * back the path the user picks. The constructor fills the table with defaults, lays the stored
 * window and header layout over them and sorts last. Accepting by button or by double click passes
 * through one check that something is selected. The choice lives only in the table's selection, so
 * a caller reads getResult() before destroying the dialog. The destructor stores the layout, so it
 * is kept after a cancel too.
 */
#include "console/apiendpointsdialog.h"

#include "ui_apiendpointsdialog.h"

#include "common/windowgeometry.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>

namespace {
const QString kGroup = QStringLiteral("ApiEndPointsDialog");
const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");

QPair<QString, QString> entry(const char *path, const char *note)
{
    return {QString::fromLatin1(path), QString::fromLatin1(note)};
}
} // namespace

// Path and untranslated note for each row. QT_TRANSLATE_NOOP only marks the notes for extraction:
// the list is built during static initialisation, when no translator can be counted on, and the
// constructor looks the translations up. A path is returned exactly as written here, a trailing
// "?" included.
const QList<QPair<QString, QString>> ApiEndPointsDialog::m_body = {
    entry("api/wshost/", QT_TRANSLATE_NOOP("QObject", "Get websocket url.")),
    entry("api/packages.json/", QT_TRANSLATE_NOOP("QObject", "Get installed packages.")),
    entry("api/companies/", QT_TRANSLATE_NOOP("QObject", "Get all companies.")),
    entry("api/projects/", QT_TRANSLATE_NOOP("QObject", "Get all projects accessible to the user that is currently logged in.")),
    entry("api/locations/", QT_TRANSLATE_NOOP("QObject", "Gets all sites. *")),
    entry("api/sublocations/", QT_TRANSLATE_NOOP("QObject", "Get all areas. *")),
    entry("api/floorplans/", QT_TRANSLATE_NOOP("QObject", "Get all floor plans. *")),
    entry("api/nodes/", QT_TRANSLATE_NOOP("QObject", "Get all nodes for your project. *")),
    entry("api/nodes?", QT_TRANSLATE_NOOP("QObject", "Get filtered nodes: uid, mac/mac_address, fields, interval.")),
    entry("api/anchors/", QT_TRANSLATE_NOOP("QObject", "Get all anchors. *")),
    entry("api/trackable_objects/", QT_TRANSLATE_NOOP("QObject", "Get all trackables for the project. *")),
    entry("api/track_assoc/", QT_TRANSLATE_NOOP("QObject", "Get list of associated trackables.")),
    entry("api/anchor_assoc/", QT_TRANSLATE_NOOP("QObject", "Get list of associated anchors.")),
    entry("api/zones/", QT_TRANSLATE_NOOP("QObject", "Get all existing zones in your project. *")),
    entry("api/tdoa/settings/", QT_TRANSLATE_NOOP("QObject", "Get current project settings.")),
    entry("api/tdoa/schedules/", QT_TRANSLATE_NOOP("QObject", "Get all schedules of current project. *")),
    entry("api/range_measurement", QT_TRANSLATE_NOOP("QObject", "Get measurements of all source and destinations.")),
    entry("api/range_measurement?", QT_TRANSLATE_NOOP("QObject", "Get filtered ranges: source[] , sl_uid[].")),
    entry("api/anchors/neighbors", QT_TRANSLATE_NOOP("QObject", "Get neighbors of all anchors.")),
    entry("api/anchors/neighbors?", QT_TRANSLATE_NOOP("QObject", "Get neighbors of filtered anchors: sl_uid[], mac[].")),
    entry("api/groups", QT_TRANSLATE_NOOP("QObject", "Get all existing groups the projects to which you have access.*")),
    entry("api/alarms/", QT_TRANSLATE_NOOP("QObject", "Get all alarms. Returns all current alarms that have not been cleared.")),
    entry("api/alarms/active/", QT_TRANSLATE_NOOP("QObject", "Get all active alarms. Returns all current alarms that have not been cleared.")),
    entry("api/messaging", QT_TRANSLATE_NOOP("QObject", "Get all messages that have been sent for your project. *")),
    entry("api/hw_params.json?", QT_TRANSLATE_NOOP("QObject", "Request parameter values")),
    entry("api/location_service_coverage/", QT_TRANSLATE_NOOP("QObject", "Get coverage of current project")),
    entry("api/it_diagram_items/", QT_TRANSLATE_NOOP("QObject", "Get IT diargam of current project")),
};

ApiEndPointsDialog::ApiEndPointsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ApiEndPointsDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QTableWidget *table = ui->table;
    QHeaderView *header = table->horizontalHeader();
    // Filled unsorted so that each row keeps its path and note together.
    table->setSortingEnabled(false);
    table->setRowCount(m_body.size());
    for (int row = 0; row < m_body.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(m_body.at(row).first));
        // The context must stay "QObject", the one the notes were marked with, or the lookup finds
        // nothing and the source text is shown.
        table->setItem(row, 1, new QTableWidgetItem(QCoreApplication::translate("QObject", qPrintable(m_body.at(row).second))));
    }
    // Set before sorting is enabled, because enabling sorts at once by the indicator's column and
    // order. On a first start the paths therefore run backwards, with "api/zones/" at the top.
    header->setSortIndicator(0, Qt::DescendingOrder);
    table->setSortingEnabled(true);

    table->setFocus();
    // Selects a row from the start, so that accepting works without a click. The selection belongs
    // to the items: if the sort below moves this row, it stays selected at its new place.
    table->selectRow(0);

    // Content-based widths are only for a start without a stored header; later they would
    // overwrite the widths the user set.
    if (!readSettings())
        table->resizeColumnsToContents();
    // A restored header state sets the indicator without sorting the rows.
    table->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());

    ui->search_box->setView(table);
    ui->buttons->button(QDialogButtonBox::Ok)->setText(tr("Select"));
}

ApiEndPointsDialog::~ApiEndPointsDialog()
{
    // Must come before the delete, since it reads the header through ui.
    writeSettings();
    delete ui;
}

// The selection may hold cells of both columns, so the path is picked by column and not by
// position in the list. Empty when no cell of column 0 is selected.
QString ApiEndPointsDialog::getResult() const
{
    const QList<QTableWidgetItem *> selected = ui->table->selectedItems();
    for (const QTableWidgetItem *item : selected) {
        if (item->column() == 0)
            return item->text();
    }
    return QString();
}

void ApiEndPointsDialog::on_buttons_accepted()
{
    // With nothing selected the dialog simply stays open.
    if (!ui->table->selectedItems().isEmpty())
        accept();
}

void ApiEndPointsDialog::on_buttons_rejected()
{
    reject();
}

void ApiEndPointsDialog::on_table_itemDoubleClicked(QTableWidgetItem *)
{
    // Goes through the button's handler so that both ways of accepting share its check.
    on_buttons_accepted();
}

// Returns whether any header layout was stored, not whether it could be applied; the window's
// geometry does not count. On a first start both header values are empty and the result is false.
bool ApiEndPointsDialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    QHeaderView *header = ui->table->horizontalHeader();
    // Values that cannot be restored are ignored by the restore calls themselves.
    WindowGeometry::restoreSaved(this, geometry);
    header->restoreGeometry(headerGeometry);
    header->restoreState(headerState);
    return !headerGeometry.isEmpty() || !headerState.isEmpty();
}

void ApiEndPointsDialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    // The old value is passed in because toStore() keeps it while the window still has the
    // geometry it was fitted to on a smaller screen.
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    settings.setValue(kHeaderGeometry, ui->table->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->table->horizontalHeader()->saveState());
}
