#include "importexport/importerrorsdialog.h"

#include "importexport/modelreport.h"

#include "ui_importerrorsdialog.h"

#include "common/boundedtextfeed.h"
#include "common/windowgeometry.h"

#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>

namespace {

const QString kGroup = QStringLiteral("ImportErrorsDialog");
const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");

const QString kExportName = QStringLiteral("errors.csv");
const QString kExportActionName = QStringLiteral("action_export_into_csv");

enum Column { ColumnLine, ColumnColumn, ColumnValue, ColumnDescription };

} // namespace

ImportErrorsDialog::ImportErrorsDialog(QWidget *parent, const QList<ImportThread::Error> &errors)
    : QDialog(parent)
    , ui(new Ui::ImportErrorsDialog)
    , m_errors(errors)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const bool sized = loadSettings();
    updateTable();
    if (!sized)
        fitDescriptions();
}

ImportErrorsDialog::~ImportErrorsDialog()
{
    saveSettings();
    delete ui;
}

bool ImportErrorsDialog::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    const bool sized = !geometry.isEmpty() && WindowGeometry::restoreSaved(this, geometry);
    QHeaderView *header = ui->table->horizontalHeader();
    if (!headerGeometry.isEmpty() && !headerState.isEmpty()) {
        header->restoreGeometry(headerGeometry);
        // Bytes that are not a header state leave the header as the form built it.
        if (header->restoreState(headerState))
            return sized;
    }
    header->setSortIndicator(ColumnLine, Qt::AscendingOrder);
    ui->table->setColumnWidth(ColumnLine, 50);
    ui->table->setColumnWidth(ColumnColumn, 100);
    ui->table->setColumnWidth(ColumnValue, 200);
    return sized;
}

void ImportErrorsDialog::saveSettings() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(kGeometry, saveGeometry());
    settings.setValue(kHeaderGeometry, ui->table->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->table->horizontalHeader()->saveState());
}

void ImportErrorsDialog::updateTable()
{
    QTableWidget *table = ui->table;
    table->setRowCount(m_errors.size());
    table->setSortingEnabled(false);
    for (int row = 0; row < m_errors.size(); ++row) {
        const ImportThread::Error &error = m_errors.at(row);
        auto *line = new QTableWidgetItem;
        // A number, so that line 10 sorts after line 9.
        line->setData(Qt::DisplayRole, error.line);
        table->setItem(row, ColumnLine, line);
        table->setItem(row, ColumnColumn, new QTableWidgetItem(error.column));
        // A text wider than its column is elided; the tool tip gives as much of it as a tip
        // shows, the export all of it. A value of thousands of characters shows its start only:
        // laying it out whole would cost every repaint of its cell.
        auto *value = new QTableWidgetItem(BoundedTextFeed::cutForCell(error.value));
        value->setToolTip(BoundedTextFeed::cutForTip(error.value));
        value->setData(ModelReport::ExportRole, error.value);
        table->setItem(row, ColumnValue, value);
        auto *description = new QTableWidgetItem(error.description);
        description->setToolTip(error.description);
        table->setItem(row, ColumnDescription, description);
    }
    // Sorts by the indicator the restored header state holds.
    table->setSortingEnabled(true);
}

void ImportErrorsDialog::fitDescriptions()
{
    QTableWidget *table = ui->table;
    // The description column stretches: the window grows by what that column lacks. The texts
    // are measured here, since the view measures only the rows it shows so far.
    const QFontMetrics metrics(table->font());
    const int textMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    int wanted = 0;
    for (const ImportThread::Error &error : qAsConst(m_errors))
        wanted = qMax(wanted, metrics.horizontalAdvance(error.description) + textMargin + 2);
    int fixed = table->verticalHeader()->sizeHint().width() + table->frameWidth() * 2
                + table->verticalScrollBar()->sizeHint().width();
    for (int column = ColumnLine; column < ColumnDescription; ++column)
        fixed += table->columnWidth(column);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    int width = fixed + wanted + margins.left() + margins.right();
    if (const QScreen *screen = this->screen())
        width = qMin(width, screen->availableGeometry().width() * 9 / 10);
    if (width > this->width())
        resize(width, height());
}

void ImportErrorsDialog::on_buttons_clicked(QAbstractButton *button)
{
    switch (ui->buttons->standardButton(button)) {
    case QDialogButtonBox::Save:
        exportErrors();
        break;
    case QDialogButtonBox::Close:
        reject();
        break;
    default:
        break;
    }
}

void ImportErrorsDialog::exportErrors()
{
    auto *report = new ModelReport(ui->table, kExportName);
    for (QAction *action : ui->table->actions()) {
        if (action->objectName() == kExportActionName)
            action->trigger();
    }
    delete report;
    // The exporter leaves its export action on the table; the next save attaches a new one.
    for (QAction *action : ui->table->actions()) {
        if (action->objectName() == kExportActionName)
            delete action;
    }
}
