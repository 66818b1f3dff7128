#include "project/transferreportwidget.h"

#include "ui_transferreportwidget.h"

#include "common/boundedtextfeed.h"
#include "network/apibase.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>


namespace {
enum Column { TimeColumn, ObjectColumn, NameColumn, TypeColumn, ActionColumn, TextColumn, ColumnCount };

// A long text (a reply of thousands of characters) shows its start in the cell and the tip;
// the details below the table show the whole record.
QTableWidgetItem *makeCell(const QString &text)
{
    auto *cell = new QTableWidgetItem(BoundedTextFeed::cutForCell(text));
    cell->setToolTip(BoundedTextFeed::cutForTip(text));
    return cell;
}
} // namespace

TransferReportWidget::TransferReportWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TransferReportWidget)
{
    ui->setupUi(this);
    // The form's row height holds: the header's minimum, which follows the font, would
    // otherwise raise it.
    QHeaderView *rows = ui->table->verticalHeader();
    const int rowHeight = 23;
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);
    // The table sorts itself only when a header is clicked: a table widget that keeps
    // itself sorted reads a whole column for every cell set in it, which makes a report of
    // thousands of records ever slower to grow. New rows are put in place by addRow.
    // It starts sorted by time, newest first.
    QHeaderView *header = ui->table->horizontalHeader();
    header->setSortIndicator(TimeColumn, Qt::DescendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        m_sortColumn = qBound(0, column, ColumnCount - 1);
        m_sortOrder = order;
        ui->table->sortItems(m_sortColumn, m_sortOrder);
    });
    connect(ui->table, &QTableWidget::currentItemChanged, this, &TransferReportWidget::onCurrentItemChanged);
}

TransferReportWidget::~TransferReportWidget()
{
    // The table's header still reports changes while the children go, after this part of
    // the widget is gone.
    ui->table->horizontalHeader()->disconnect(this);
    delete ui;
}

void TransferReportWidget::onError(const ApiError &error)
{
    addRow(error);
}

void TransferReportWidget::addRow(const ApiError &error)
{
    QTableWidget *table = ui->table;
    QTableWidgetItem *cells[ColumnCount] = {
        makeCell(QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz"))),
        makeCell(error.value(QStringLiteral("object")).toString()),
        makeCell(error.value(QStringLiteral("name")).toString()),
        makeCell(ApiError::levelName(error.value(QStringLiteral("level")).toInt())),
        makeCell(ApiError::actionName(ApiError::eAction(error.value(QStringLiteral("action")).toInt()))),
        makeCell(error.value(QStringLiteral("message")).toString()),
    };
    cells[TimeColumn]->setData(Qt::UserRole, error.getDoc());
    cells[TextColumn]->setData(Qt::UserRole, error.value(QStringLiteral("message")).toString());

    // The row goes straight to its place in the sort order, all its cells at once.
    const int row = sortedRow(cells[m_sortColumn]);
    table->insertRow(row);
    for (int column = 0; column < ColumnCount; ++column)
        table->setItem(row, column, cells[column]);

    // The widths the contents need are measured once per row, as it arrives; the columns
    // are fitted to them once per burst of rows. Measuring every row again at each fit
    // would make a report of thousands of records ever slower to grow.
    for (int column = 0; column < ColumnCount; ++column) {
        const int width = table->sizeHintForIndex(table->model()->index(row, column)).width();
        m_contentWidths[column] = qMax(m_contentWidths[column], width);
    }
    if (!m_fitPending) {
        m_fitPending = true;
        QMetaObject::invokeMethod(this, &TransferReportWidget::fitColumns, Qt::QueuedConnection);
    }
}

int TransferReportWidget::sortedRow(const QTableWidgetItem *cell) const
{
    // The first row that the new cell does not follow in the sort order; among equal cells
    // the new one comes first, as in the table widget's own sorted insertion.
    const QTableWidget *table = ui->table;
    int first = 0;
    int count = table->rowCount();
    while (count > 0) {
        const int step = count / 2;
        const QTableWidgetItem *other = table->item(first + step, m_sortColumn);
        const bool before = other
                            && (m_sortOrder == Qt::AscendingOrder ? *other < *cell : *cell < *other);
        if (before) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}

void TransferReportWidget::fitColumns()
{
    m_fitPending = false;
    QHeaderView *header = ui->table->horizontalHeader();
    const int grid = ui->table->showGrid() ? 1 : 0;
    for (int column = 0; column < ColumnCount; ++column) {
        if (header->stretchLastSection() && column == ColumnCount - 1)
            continue;
        // As QHeaderView::ResizeToContents measures a section: the wider of its contents
        // and its header, within the header's bounds.
        const int width = qMax(m_contentWidths[column] + grid, header->sectionSizeHint(column));
        header->resizeSection(column, qBound(header->minimumSectionSize(), width, header->maximumSectionSize()));
    }
}

void TransferReportWidget::onCurrentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous)
{
    if (!current) {
        ui->details->clear();
        return;
    }
    if (previous && previous->row() == current->row())
        return;
    const QTableWidgetItem *timeCell = ui->table->item(current->row(), TimeColumn);
    const QTableWidgetItem *textCell = ui->table->item(current->row(), TextColumn);
    // The row shows one line of the message; the whole of it is here.
    showDetails(timeCell ? timeCell->data(Qt::UserRole) : QVariant(),
                textCell ? textCell->data(Qt::UserRole).toString() : QString());
}

void TransferReportWidget::showDetails(const QVariant &doc, const QString &message)
{
    QString text;
    switch (doc.userType()) {
    case QMetaType::QVariantMap:
        text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(doc.toMap())).toJson());
        break;
    case QMetaType::QVariantHash:
        text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantHash(doc.toHash())).toJson());
        break;
    case QMetaType::QJsonDocument:
        text = QString::fromUtf8(doc.toJsonDocument().toJson());
        break;
    case QMetaType::QJsonObject:
        text = QString::fromUtf8(QJsonDocument(doc.toJsonObject()).toJson());
        break;
    case QMetaType::QJsonArray:
        text = QString::fromUtf8(QJsonDocument(doc.toJsonArray()).toJson());
        break;
    default:
        text = doc.toString();
    }
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    text = ApiBase::maskSecrets(text);
    if (!message.isEmpty())
        text = text.isEmpty() ? message : message + QStringLiteral("\n\n") + text;
    // Plain text: a server reply is shown as it came and can never bring markup in; a large
    // one cut to what the box lays out within a frame or two.
    ui->details->setPlainText(BoundedTextFeed::cutForPane(text));
}
