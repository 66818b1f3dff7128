#include "importexport/transfercsv.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "importexport/modelreport.h"
#include "ui_transfercsv.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QSet>
#include <QStandardPaths>

namespace {

enum ItemType { FieldItem = 0, NameItem = 1, DataItem = 2 };

const char *const kNameKey = "name";
const char *const kDisplayKey = "display";
const char *const kColumnKey = "column";
const char *const kRequiredKey = "required";
const char *const kColumnNoKey = "column_no";

// Filling a table never moves a row: while cells go in, the header shows no sort column
// (a sorted table files a new cell of its sort column at its sorted place), and afterwards it
// shows the user's choice again without sorting anew.
class HoldRowOrder
{
public:
    explicit HoldRowOrder(QTableWidget *table)
        : m_table(table)
        , m_section(table->horizontalHeader()->sortIndicatorSection())
        , m_order(table->horizontalHeader()->sortIndicatorOrder())
    {
        const QSignalBlocker blocker(m_table->horizontalHeader());
        m_table->horizontalHeader()->setSortIndicator(-1, m_order);
        m_table->setUpdatesEnabled(false);
    }

    ~HoldRowOrder()
    {
        QHeaderView *header = m_table->horizontalHeader();
        {
            const QSignalBlocker blocker(header);
            header->setSortIndicator(m_section < m_table->columnCount() ? m_section : -1, m_order);
        }
        m_table->setUpdatesEnabled(true);
    }

private:
    QTableWidget *m_table;
    int m_section;
    Qt::SortOrder m_order;
};

// A table filled cell by cell hears of every cell and every row header at once, and answers
// each (a layout of its header, an update of the cell's place), so that for a long file the
// announcements cost more than the cells. While one of these lives the table's model keeps
// quiet; at its end the whole table is announced once. Rows and columns are inserted and
// removed outside it: those the views must hear of as they happen.
class QuietFill
{
public:
    explicit QuietFill(QTableWidget *table)
        : m_model(table->model())
        , m_blocker(m_model)
    {
    }

    ~QuietFill()
    {
        m_blocker.unblock();
        const int rows = m_model->rowCount();
        const int columns = m_model->columnCount();
        if (columns > 0)
            emit m_model->headerDataChanged(Qt::Horizontal, 0, columns - 1);
        if (rows > 0)
            emit m_model->headerDataChanged(Qt::Vertical, 0, rows - 1);
        if (rows > 0 && columns > 0)
            emit m_model->dataChanged(m_model->index(0, 0), m_model->index(rows - 1, columns - 1));
    }

    QuietFill(const QuietFill &) = delete;
    QuietFill &operator=(const QuietFill &) = delete;

private:
    QAbstractItemModel *m_model;
    QSignalBlocker m_blocker;
};

// Empties the table and gives it its new size. Rows go first: adding columns to a table
// that has rows moves every row's cells.
void resetTable(QTableWidget *table, int rows, int columns)
{
    table->setRowCount(0);
    table->setColumnCount(columns);
    table->setRowCount(rows);
}

void setRowHeader(QTableWidget *table, int row, const QString &text, Qt::Alignment alignment)
{
    auto *header = new QTableWidgetItem(text);
    header->setTextAlignment(alignment);
    table->setVerticalHeaderItem(row, header);
}

QString fieldTitle(const QHash<QString, QVariant> &field)
{
    return field.value(kDisplayKey).toString();
}

} // namespace

QVariant TransferCSV::TextItem::data(int role) const
{
    const QVariant value = QTableWidgetItem::data(role);
    if (!value.isValid() && !m_text.isNull() && (role == Qt::DisplayRole || role == Qt::EditRole))
        return m_text;
    return value;
}

void TransferCSV::TextItem::setData(int role, const QVariant &value)
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && !m_text.isNull()) {
        // An equal text changes nothing, as for a text in the list.
        if (value == QVariant(m_text))
            return;
        m_text = QString();
    }
    QTableWidgetItem::setData(role, value);
}

QTableWidgetItem *TransferCSV::TextItem::clone() const
{
    return new TextItem(*this);
}

QTableWidgetItem *TransferCSV::AssignItem::clone() const
{
    return new AssignItem(*this);
}

QVariant TransferCSV::AssignItem::data(int role) const
{
    QVariant value = TextItem::data(role);
    // The plain colours are not stored in each of the many cells of a long file.
    if (role == Qt::ForegroundRole && !value.isValid())
        value = QBrush(type() == DataItem ? Qt::darkGray : Qt::black);
    return value;
}

bool TransferCSV::AssignItem::operator<(const QTableWidgetItem &other) const
{
    if (tableWidget() && type() != other.type()) {
        // The two top rows stay on top in either direction.
        const bool before = type() < other.type();
        const QHeaderView *header = tableWidget()->horizontalHeader();
        return header->sortIndicatorOrder() == Qt::AscendingOrder ? before : !before;
    }
    return text() < other.text();
}

TransferCSV::FieldDelegate::FieldDelegate(const QList<QHash<QString, QVariant>> &fields, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_fields(fields)
{
}

QWidget *TransferCSV::FieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    editor->addItem(QString(), QString());
    for (const auto &field : m_fields) {
        const QString name = field.value(kNameKey).toString();
        if (name.isEmpty())
            continue;
        const QString title = fieldTitle(field);
        editor->addItem(title.isEmpty() ? name : title, name);
    }
    return editor;
}

void TransferCSV::FieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const int found = combo->findData(index.data(Qt::UserRole).toString());
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

void TransferCSV::FieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                              const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    model->setData(index, combo->currentData(), Qt::UserRole);
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void TransferCSV::FieldDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                      const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

TransferCSV::MeasuringDelegate::MeasuringDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QSize TransferCSV::MeasuringDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_measuring)
        return QStyledItemDelegate::sizeHint(option, index);
    // Only a plain text is measured once: anything else a cell holds may change its size.
    const QVariant display = index.data(Qt::DisplayRole);
    if (display.userType() != QMetaType::QString)
        return QStyledItemDelegate::sizeHint(option, index);
    for (int role : {int(Qt::FontRole), int(Qt::TextAlignmentRole), int(Qt::DecorationRole), int(Qt::CheckStateRole),
                     int(Qt::SizeHintRole)}) {
        if (index.data(role).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
    }
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    if (style != m_style || option.font != m_font || (option.features & QStyleOptionViewItem::WrapText)) {
        m_sizes.clear();
        m_style = style;
        m_font = option.font;
        if (option.features & QStyleOptionViewItem::WrapText)
            return QStyledItemDelegate::sizeHint(option, index);
    }
    const QString text = display.toString();
    auto found = m_sizes.constFind(text);
    if (found == m_sizes.constEnd())
        found = m_sizes.insert(text, QStyledItemDelegate::sizeHint(option, index));
    return found.value();
}

void TransferCSV::MeasuringDelegate::resizeColumnsToContents(QTableView *table)
{
    m_measuring = true;
    table->resizeColumnsToContents();
    m_measuring = false;
}

void TransferCSV::MeasuringDelegate::clear()
{
    m_sizes.clear();
}

TransferCSV::TransferCSV(QWidget *parent, const QList<QHash<QString, QVariant>> &fields, const QString &path)
    : QWizard(parent)
    , ui(new Ui::TransferCSV)
    , m_measuring(new MeasuringDelegate(this))
    , m_fields(fields)
{
    ui->setupUi(this);
    ui->table_source->setItemDelegate(m_measuring);
    ui->table_assign->setItemDelegate(m_measuring);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->input_file->setText(path);
    ui->label_source_problem->hide();
    for (QTableWidget *table : {ui->table_source, ui->table_assign, ui->table_result}) {
        // No column shows a sort order until the user clicks one.
        const QSignalBlocker blocker(table->horizontalHeader());
        table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // Column widths follow a sample of the rows, not all of a long file.
        table->horizontalHeader()->setResizeContentsPrecision(100);
        table->verticalHeader()->setResizeContentsPrecision(100);
    }
    ui->table_assign->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    connect(ui->button_file, &QToolButton::clicked, this, &TransferCSV::onFilePath);
    connect(ui->input_delimeter, &QComboBox::currentTextChanged, this, &TransferCSV::onInitSource);
    connect(ui->input_comments, &QComboBox::currentTextChanged, this, &TransferCSV::onInitSource);
    connect(ui->checkbox_header, &QCheckBox::stateChanged, this, &TransferCSV::onInitSource);
    connect(ui->table_assign, &QTableWidget::itemChanged, this, &TransferCSV::onAssignItemChanged);
    connect(this, &QWizard::currentIdChanged, this, &TransferCSV::onCurrentIdChanged);
    // A cancelled wizard hands over nothing, whichever page it was left on.
    connect(this, &QDialog::rejected, this, [this] { m_rows.clear(); });
}

TransferCSV::~TransferCSV()
{
    delete ui;
}

int TransferCSV::exec()
{
    if (filePath().isEmpty())
        return 0;
    return QWizard::exec() == QDialog::Accepted ? 1 : 0;
}

QString TransferCSV::getPath() const
{
    return ui->input_file->text();
}

QList<QHash<QString, QVariant>> TransferCSV::getRows() const
{
    return m_rows;
}

QString TransferCSV::filePath()
{
    // Without a start of the caller's, the folder of the last CSV file read or written.
    QString start = ui->input_file->text();
    if (start.isEmpty())
        start = ModelReport::GetDir();
    if (start.isEmpty()) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        if (!documents.isEmpty())
            start = documents.first();
    }
    // The wizard shows only once a file is chosen: until then the chooser opens over the
    // window the import started from.
    QWidget *parent = isVisible() ? this : parentWidget();
    const QString path = PromptService::getInstance()->openFile(parent, tr("Import CSV"), start,
                                                                QStringLiteral("CSV file (*.csv);;All files (*.*)"));
    if (!path.isEmpty()) {
        ui->input_file->setText(path);
        ModelReport::SetDir(QFileInfo(path).absolutePath());
    }
    return path;
}

void TransferCSV::onFilePath()
{
    if (filePath().isEmpty())
        return;
    // Another file: the texts measured for the last one are of no more use.
    m_measuring->clear();
    initSource(false);
}

void TransferCSV::onInitSource()
{
    initSource(false);
}

void TransferCSV::onInitAssign()
{
    initAssign(false);
}

bool TransferCSV::readLines(const QString &path, QString *errorText)
{
    const QFileInfo info(path);
    if (path == m_linesPath && info.exists() && info.size() == m_linesSize && info.lastModified() == m_linesModified)
        return true;
    m_linesPath.clear();
    m_lines.clear();
    if (!ModelReport::readCSVFile(path, &m_lines, errorText))
        return false;
    m_linesPath = path;
    m_linesSize = info.size();
    m_linesModified = info.lastModified();
    return true;
}

void TransferCSV::initSource(bool initial)
{
    const QString path = ui->input_file->text();
    QString errorText;
    if (path.isEmpty())
        return;
    // The wizard's start reads the file afresh, whatever it read before.
    if (initial)
        m_linesPath.clear();
    // A file that cannot be read leaves the tables as they were, but Next says why it refuses.
    if (!readLines(path, &errorText)) {
        m_sourceProblem = tr("The file \"%1\" cannot be read: %2").arg(path, errorText);
        showSourceProblem();
        return;
    }
    m_sourceProblem.clear();

    const QString delimiterText = ui->input_delimeter->currentText();
    const bool splits = !delimiterText.isEmpty();
    const QChar delimiter = delimiterText == QLatin1String("TAB") ? QChar(QLatin1Char('\t'))
                                                                  : (splits ? delimiterText.at(0) : QChar());
    const QString comment = ui->input_comments->currentText();

    // A quoted field may span lines: the rows are the file's records, not its lines. A file
    // that ends inside a quoted field shows the records before it, and Next says why it
    // refuses the file.
    QStringList records;
    int openLine = 0;
    if (!ModelReport::joinCSVRecords(m_lines, comment, &records, &openLine))
        m_sourceProblem = ModelReport::unclosedQuoteMessage(path, openLine);

    m_source.clear();
    m_source.reserve(records.size());
    int columnCount = 0;
    int dropped = 0;
    int comments = 0;
    for (const QString &raw : qAsConst(records)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!comment.isEmpty() && line.startsWith(comment)) {
            ++comments;
            continue;
        }
        int lost = 0;
        const QStringList row = splits ? ModelReport::parseCSV(line, delimiter, MaxColumns, &lost) : QStringList{line};
        dropped += lost;
        columnCount = std::max(columnCount, int(row.size()));
        m_source.append(row);
    }
    if (dropped > 0) {
        Log::warning(tr("Only the first %1 fields of a line are read from '%2': %3 fields were left out.")
                             .arg(MaxColumns)
                             .arg(path)
                             .arg(dropped));
    }

    bool header = ui->checkbox_header->isChecked();
    if (m_source.isEmpty()) {
        header = false;
    } else if (initial) {
        bool number = false;
        for (const QString &field : m_source.first()) {
            field.toDouble(&number);
            if (number)
                break;
        }
        header = !number;
    }
    {
        const QSignalBlocker blocker(ui->checkbox_header);
        ui->checkbox_header->setChecked(header);
    }
    ui->checkbox_header->setEnabled(!m_source.isEmpty());

    if (m_sourceProblem.isEmpty() && m_source.isEmpty()) {
        m_sourceProblem = comments > 0 ? tr("The file \"%1\" holds no lines to import: every line is a comment.").arg(path)
                                       : tr("The file \"%1\" holds no lines.").arg(path);
    } else if (m_sourceProblem.isEmpty() && header && m_source.size() == 1) {
        m_sourceProblem = tr("The file \"%1\" holds only its header row. Switch off \"Header row:\" to import "
                             "that row as data.")
                                  .arg(path);
    }
    showSourceProblem();
    m_columns = header ? m_source.takeFirst() : QStringList();
    while (m_columns.size() < columnCount)
        m_columns.append(QString());
    for (int column = 0; column < m_columns.size(); ++column) {
        if (m_columns.at(column).isEmpty())
            m_columns[column] = QString::number(column + 1);
    }

    QTableWidget *table = ui->table_source;
    {
        HoldRowOrder holding(table);
        resetTable(table, m_source.size(), m_columns.size());
        const QuietFill quiet(table);
        table->setHorizontalHeaderLabels(m_columns);
        // The rows keep the header's own numbering, 1 for the first.
        for (int row = 0; row < m_source.size(); ++row) {
            const QStringList &fields = m_source.at(row);
            for (int column = 0; column < fields.size(); ++column)
                table->setItem(row, column, new TextItem(fields.at(column)));
        }
    }
    if (initial) {
        m_measuring->clear();
        m_measuring->resizeColumnsToContents(table);
    }
}

void TransferCSV::showSourceProblem()
{
    ui->label_source_problem->setText(m_sourceProblem);
    ui->label_source_problem->setVisible(!m_sourceProblem.isEmpty());
}

QHash<QString, QVariant> TransferCSV::findField(const QString &columnName) const
{
    for (const char *key : {kNameKey, kColumnKey, kDisplayKey}) {
        for (const auto &field : m_fields) {
            const QString value = field.value(key).toString();
            if (!value.isEmpty() && value.compare(columnName, Qt::CaseInsensitive) == 0)
                return field;
        }
    }
    return {};
}

int TransferCSV::firstDataRow() const
{
    return ui->checkbox_header->isChecked() ? 2 : 1;
}

void TransferCSV::initAssign(bool automatic)
{
    QTableWidget *table = ui->table_assign;
    const bool header = ui->checkbox_header->isChecked();
    const int firstData = firstDataRow();
    {
        const QSignalBlocker blocker(table);
        HoldRowOrder holding(table);
        resetTable(table, m_source.size() + firstData, m_columns.size());
        const QuietFill quiet(table);
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

        setRowHeader(table, 0, tr("Imported as:"), right);
        for (int column = 0; column < m_columns.size(); ++column) {
            auto *item = new AssignItem(FieldItem);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            if (automatic) {
                const QHash<QString, QVariant> field = findField(m_columns.at(column));
                if (!field.isEmpty()) {
                    item->setData(Qt::EditRole, fieldTitle(field));
                    item->setData(Qt::UserRole, field.value(kNameKey).toString());
                }
            }
            table->setItem(0, column, item);
        }
        QAbstractItemDelegate *previous = table->itemDelegateForRow(0);
        table->setItemDelegateForRow(0, new FieldDelegate(m_fields, this));
        delete previous;

        if (header) {
            setRowHeader(table, 1, tr("CSV name:"), right);
            for (int column = 0; column < m_columns.size(); ++column) {
                auto *item = new AssignItem(NameItem, m_columns.at(column));
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                table->setItem(1, column, item);
            }
        }
        for (int row = 0; row < m_source.size(); ++row) {
            // Centred by the header's default alignment.
            table->setVerticalHeaderItem(firstData + row, new TextItem(QString::number(row + 1)));
            const QStringList &fields = m_source.at(row);
            for (int column = 0; column < fields.size(); ++column) {
                auto *item = new AssignItem(DataItem, fields.at(column));
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                table->setItem(firstData + row, column, item);
            }
        }
    }
    m_measuring->resizeColumnsToContents(table);
}

void TransferCSV::saveFields()
{
    QTableWidget *table = ui->table_assign;
    for (auto &field : m_fields) {
        field.remove(kColumnNoKey);
        const QString name = field.value(kNameKey).toString();
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(0, column);
            if (item && item->data(Qt::UserRole).toString() == name && !name.isEmpty()) {
                field.insert(kColumnNoKey, column);
                break;
            }
        }
    }
}

void TransferCSV::updateAssignColumns()
{
    QTableWidget *table = ui->table_assign;
    if (table->rowCount() == 0)
        return;
    QHash<QString, int> counts;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (const QTableWidgetItem *item = table->item(0, column)) {
            const QString text = item->text();
            if (!text.isEmpty())
                ++counts[text];
        }
    }
    const QSignalBlocker blocker(table);
    HoldRowOrder holding(table);
    const QuietFill quiet(table);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (const QTableWidgetItem *item = table->item(0, column))
            drawColumn(column, counts.value(item->text()) >= 2);
    }
}

void TransferCSV::drawColumn(int column, bool duplicate)
{
    QTableWidget *table = ui->table_assign;
    const QBrush top(duplicate ? Qt::darkRed : Qt::black);
    const QBrush data(duplicate ? Qt::red : Qt::darkGray);
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, column);
        if (!item)
            continue;
        // Cells that never had a colour set show the plain ones.
        const QVariant stored = item->QTableWidgetItem::data(Qt::ForegroundRole);
        if (!duplicate && !stored.isValid())
            continue;
        const QBrush &wanted = item->type() == DataItem ? data : top;
        if (!stored.isValid() || qvariant_cast<QBrush>(stored) != wanted)
            item->setForeground(wanted);
    }
}

void TransferCSV::onAssignItemChanged(QTableWidgetItem *item)
{
    if (item && item->tableWidget() && item->row() == 0)
        updateAssignColumns();
}

void TransferCSV::onInitResult()
{
    m_rows.clear();
    QTableWidget *assign = ui->table_assign;
    QList<QPair<int, QString>> assignments;
    for (int column = 0; column < assign->columnCount(); ++column) {
        const QTableWidgetItem *item = assign->item(0, column);
        const QString name = item ? item->data(Qt::UserRole).toString() : QString();
        if (!name.isEmpty())
            assignments.append({column, name});
    }
    for (int row = firstDataRow(); row < assign->rowCount(); ++row) {
        QHash<QString, QVariant> values;
        for (const auto &assignment : qAsConst(assignments)) {
            if (values.contains(assignment.second))
                continue;
            if (const QTableWidgetItem *cell = assign->item(row, assignment.first))
                values.insert(assignment.second, cell->text());
        }
        if (!values.isEmpty())
            m_rows.append(values);
    }

    QTableWidget *table = ui->table_result;
    {
        HoldRowOrder holding(table);
        resetTable(table, m_rows.size(), m_fields.size());
        const QuietFill quiet(table);
        QStringList titles;
        for (const auto &field : qAsConst(m_fields))
            titles.append(fieldTitle(field));
        table->setHorizontalHeaderLabels(titles);
        for (int row = 0; row < m_rows.size(); ++row) {
            for (int column = 0; column < m_fields.size(); ++column) {
                const QString name = m_fields.at(column).value(kNameKey).toString();
                table->setItem(row, column, new QTableWidgetItem(m_rows.at(row).value(name).toString()));
            }
        }
    }
    table->resizeColumnsToContents();
}

void TransferCSV::onCurrentIdChanged(int id)
{
    switch (id) {
    case 0:
        setWindowTitle(tr("Import from CSV, Data preview"));
        break;
    case 1:
        setWindowTitle(tr("Import from CSV, Column selection"));
        updateAssignColumns();
        break;
    case 2:
        setWindowTitle(tr("Import from CSV, Preview result of import"));
        break;
    default:
        setWindowTitle(tr("Import from CSV"));
        break;
    }
}

void TransferCSV::initializePage(int id)
{
    QWizard::initializePage(id);
    switch (id) {
    case 0:
        saveFields();
        initSource(true);
        break;
    case 1:
        initAssign(true);
        break;
    case 2:
        onInitResult();
        break;
    default:
        break;
    }
}

bool TransferCSV::validateCurrentPage()
{
    switch (currentId()) {
    case 0:
        if (!m_sourceProblem.isEmpty()) {
            PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Import from CSV"), m_sourceProblem,
                                                  QMessageBox::Ok);
            return false;
        }
        return !m_columns.isEmpty() && !m_source.isEmpty();
    case 1: {
        saveFields();
        for (const auto &field : qAsConst(m_fields)) {
            if (field.value(kRequiredKey).toBool() && !field.contains(kColumnNoKey)) {
                PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Import from CSV"),
                                                      tr("The required field \"%1\" is not assigned!")
                                                              .arg(fieldTitle(field)),
                                                      QMessageBox::Ok);
                return false;
            }
        }
        QSet<QString> seen;
        QTableWidget *table = ui->table_assign;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(0, column);
            const QString text = item ? item->text() : QString();
            if (text.isEmpty())
                continue;
            if (seen.contains(text)) {
                PromptService::getInstance()->message(
                        QMessageBox::Warning, this, tr("Import from CSV"),
                        tr("In the row (\"Imported as\"), duplicate values of \"%1\" are selected.").arg(text),
                        QMessageBox::Ok);
                return false;
            }
            seen.insert(text);
        }
        return true;
    }
    case 2:
        return !m_rows.isEmpty();
    default:
        return true;
    }
}
