#include "importexport/importerrorsdialog.h"

#include "importexport/importerrorsmodel.h"
#include "importexport/modelreport.h"

#include "ui_importerrorsdialog.h"

#include "common/longtextdelegate.h"
#include "common/windowgeometry.h"

#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStyle>

#include <algorithm>

namespace {

const QString kGroup = QStringLiteral("ImportErrorsDialog");
const QString kGeometry = QStringLiteral("geometry");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");

const QString kExportName = QStringLiteral("errors.csv");
const QString kExportActionName = QStringLiteral("action_export_into_csv");

constexpr int ColumnLine = ImportErrorsModel::ColumnLine;
constexpr int ColumnColumn = ImportErrorsModel::ColumnColumn;
constexpr int ColumnValue = ImportErrorsModel::ColumnValue;
constexpr int ColumnDescription = ImportErrorsModel::ColumnDescription;

} // namespace

ImportErrorsDialog::ImportErrorsDialog(QWidget *parent, const QList<ImportThread::Error> &errors)
    : QDialog(parent)
    , ui(new Ui::ImportErrorsDialog)
    , m_errors(errors)
    , m_model(new ImportErrorsModel(errors, this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // A value can be a whole line of a file picked by mistake.
    ui->table->setItemDelegate(new LongTextDelegate(ui->table));
    // Sorting waits until the model and the saved layout are in: the header's sort indicator
    // then sorts once, on the model's thread of its own.
    ui->table->setSortingEnabled(false);
    ui->table->setModel(m_model);
    const bool sized = loadSettings();
    ui->table->setSortingEnabled(true);
    if (!sized)
        fitDescriptions();
}

ImportErrorsDialog::~ImportErrorsDialog()
{
    saveSettings();
    delete ui;
}

int ImportErrorsDialog::lineColumnWidth() const
{
    const QTableView *table = ui->table;
    const QFontMetrics metrics(table->font());
    const int textMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const int header = table->horizontalHeader()->sectionSizeHint(ColumnLine);
    return qMax(header, metrics.horizontalAdvance(QStringLiteral("0000000")) + textMargin + 4);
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
    bool restored = false;
    if (!headerGeometry.isEmpty() && !headerState.isEmpty()) {
        header->restoreGeometry(headerGeometry);
        // Bytes that are not a header state leave the header as the form built it.
        restored = header->restoreState(headerState);
    }
    if (!restored) {
        header->setSortIndicator(ColumnLine, Qt::AscendingOrder);
        ui->table->setColumnWidth(ColumnLine, lineColumnWidth());
        ui->table->setColumnWidth(ColumnColumn, 100);
        ui->table->setColumnWidth(ColumnValue, 200);
    }
    // A line number of seven digits shows whole, whatever width was kept.
    const int lineWidth = lineColumnWidth();
    if (ui->table->columnWidth(ColumnLine) < lineWidth)
        ui->table->setColumnWidth(ColumnLine, lineWidth);
    return sized;
}

void ImportErrorsDialog::saveSettings() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    settings.setValue(kHeaderGeometry, ui->table->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->table->horizontalHeader()->saveState());
}

void ImportErrorsDialog::fitDescriptions()
{
    QTableView *table = ui->table;
    // The description column stretches: the window grows by what that column lacks. The texts
    // are measured here, since the view measures only the rows it shows; millions of errors
    // say a few things, mostly one after the other, each measured once.
    const QFontMetrics metrics(table->font());
    const int textMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    int wanted = 0;
    QSet<QString> measured;
    const QString *previous = nullptr;
    for (const ImportThread::Error &error : qAsConst(m_errors)) {
        if (previous && *previous == error.description)
            continue;
        previous = &error.description;
        if (measured.contains(error.description))
            continue;
        measured.insert(error.description);
        wanted = qMax(wanted, metrics.horizontalAdvance(error.description) + textMargin + 2);
    }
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
