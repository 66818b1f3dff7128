#include "importexport/importerrorsdialog.h"

#include "importexport/modelreport.h"

#include "ui_importerrorsdialog.h"

#include "common/boundedtextfeed.h"
#include "common/longtextdelegate.h"
#include "common/tablerelease.h"
#include "common/windowgeometry.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStyle>
#include <QTimer>

#include <algorithm>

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
    // A value can be a whole line of a file picked by mistake.
    ui->table->setItemDelegate(new LongTextDelegate(ui->table));
    m_filling = new QTimer(this);
    m_filling->setInterval(0);
    connect(m_filling, &QTimer::timeout, this, &ImportErrorsDialog::onFillSlice);
    const bool sized = loadSettings();
    updateTable();
    if (!sized)
        fitDescriptions();
}

ImportErrorsDialog::~ImportErrorsDialog()
{
    saveSettings();
    m_filling->stop();
    // Thousands of rows go a slice at a time, after the window has closed.
    releaseTableInSlices(ui->table, parentWidget());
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
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    settings.setValue(kHeaderGeometry, ui->table->horizontalHeader()->saveGeometry());
    settings.setValue(kHeaderState, ui->table->horizontalHeader()->saveState());
}

void ImportErrorsDialog::updateTable()
{
    QTableWidget *table = ui->table;
    QHeaderView *header = table->horizontalHeader();
    m_sortSection = header->sortIndicatorSection();
    m_sortOrder = header->sortIndicatorOrder();
    // The rows go in in the order of the sort indicator the restored header state holds, as
    // the table would sort them; the table need not sort thousands of rows at once. Until they
    // are in, the header shows no sort and takes no click.
    sortErrors(m_sortSection, m_sortOrder);
    {
        const QSignalBlocker blocker(header);
        header->setSortIndicator(-1, m_sortOrder);
    }
    header->setSectionsClickable(false);
    table->setSortingEnabled(true);
    table->setRowCount(m_errors.size());
    m_filled = 0;
    // A short list at once; a long one a slice at a time after the window shows.
    fillRows(kFirstRows, -1);
    if (m_filled < m_errors.size())
        m_filling->start();
    else
        finishTable();
}

void ImportErrorsDialog::sortErrors(int column, Qt::SortOrder order)
{
    if (column < ColumnLine || column > ColumnDescription)
        return;
    const auto text = [column](const ImportThread::Error &error) -> const QString & {
        return column == ColumnColumn ? error.column : column == ColumnValue ? error.value : error.description;
    };
    // As a table orders its cells: numbers by value, texts as the locale orders them; rows
    // that compare equal keep their order either way.
    const auto less = [&](const ImportThread::Error &first, const ImportThread::Error &second) {
        if (column == ColumnLine)
            return first.line < second.line;
        return text(first).localeAwareCompare(text(second)) < 0;
    };
    const auto greater = [&less](const ImportThread::Error &first, const ImportThread::Error &second) {
        return less(second, first);
    };
    // The check lists its errors by line: most lists are in order already.
    if (order == Qt::AscendingOrder) {
        if (!std::is_sorted(m_errors.cbegin(), m_errors.cend(), less))
            std::stable_sort(m_errors.begin(), m_errors.end(), less);
    } else if (!std::is_sorted(m_errors.cbegin(), m_errors.cend(), greater)) {
        std::stable_sort(m_errors.begin(), m_errors.end(), greater);
    }
}

void ImportErrorsDialog::fillRows(int atLeast, qint64 sliceMs)
{
    QTableWidget *table = ui->table;
    QElapsedTimer slice;
    slice.start();
    const int first = m_filled;
    while (m_filled < m_errors.size() && (m_filled - first < atLeast || (sliceMs >= 0 && slice.elapsed() < sliceMs))) {
        const int row = m_filled++;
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
}

void ImportErrorsDialog::onFillSlice()
{
    fillRows(1, kSliceMs);
    if (m_filled >= m_errors.size())
        finishTable();
}

void ImportErrorsDialog::finishTable()
{
    m_filling->stop();
    // The rows stand in the indicator's order: it shows again without a sort.
    QHeaderView *header = ui->table->horizontalHeader();
    {
        const QSignalBlocker blocker(header);
        header->setSortIndicator(m_sortSection, m_sortOrder);
    }
    header->setSectionsClickable(true);
}

void ImportErrorsDialog::fitDescriptions()
{
    QTableWidget *table = ui->table;
    // The description column stretches: the window grows by what that column lacks. The texts
    // are measured here, since the view measures only the rows it shows so far; thousands of
    // errors say a few things, each measured once.
    const QFontMetrics metrics(table->font());
    const int textMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    int wanted = 0;
    QSet<QString> measured;
    for (const ImportThread::Error &error : qAsConst(m_errors)) {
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
    // Every row goes to the file, those still on their way too.
    if (m_filled < m_errors.size()) {
        fillRows(m_errors.size(), -1);
        finishTable();
    }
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
