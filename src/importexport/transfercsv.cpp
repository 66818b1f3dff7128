#include "importexport/transfercsv.h"

#include "common/log.h"
#include "common/memoryrelease.h"
#include "common/promptservice.h"
#include "common/runningjobs.h"
#include "common/tablerelease.h"
#include "importexport/csvreadthread.h"
#include "importexport/modelreport.h"
#include "ui_transfercsv.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <tuple>

namespace {

enum ItemType { FieldItem = 0, NameItem = 1, DataItem = 2 };

const char *const kNameKey = "name";
const char *const kDisplayKey = "display";
const char *const kColumnKey = "column";
const char *const kRequiredKey = "required";
const char *const kColumnNoKey = "column_no";

// The longest a slice of the work on the tables holds the window: about half a frame.
constexpr qint64 kSliceMs = 8;
// A table of at most this many cells is emptied at once; a larger one this many rows at a
// time.
constexpr qint64 kCellsAtOnce = 20000;
constexpr int kRowsRemovedAtOnce = 200;
// How often the bar of the file's reading moves, and its steps.
constexpr int kProgressMs = 50;
constexpr int kProgressSteps = 1000;

// A table filled cell by cell hears of every cell and every row header at once, and answers
// each (a layout of its header, an update of the cell's place), so that for a long file the
// announcements cost more than the cells. While one of these lives the table's model keeps
// quiet; at its end the rows filled are announced once. Rows and columns are inserted and
// removed outside it: those the views must hear of as they happen.
class QuietFill
{
public:
    // The rows from firstRow to lastRow (all: -1) are the ones filled.
    explicit QuietFill(QTableWidget *table, int firstRow = 0, int lastRow = -1)
        : m_model(table->model())
        , m_blocker(m_model)
        , m_firstRow(firstRow)
        , m_lastRow(lastRow)
    {
    }

    ~QuietFill()
    {
        m_blocker.unblock();
        const int rows = m_model->rowCount();
        const int columns = m_model->columnCount();
        const int last = m_lastRow < 0 ? rows - 1 : qMin(m_lastRow, rows - 1);
        if (columns > 0)
            emit m_model->headerDataChanged(Qt::Horizontal, 0, columns - 1);
        if (last >= m_firstRow)
            emit m_model->headerDataChanged(Qt::Vertical, m_firstRow, last);
        if (last >= m_firstRow && columns > 0)
            emit m_model->dataChanged(m_model->index(m_firstRow, 0), m_model->index(last, columns - 1));
    }

    QuietFill(const QuietFill &) = delete;
    QuietFill &operator=(const QuietFill &) = delete;

private:
    QAbstractItemModel *m_model;
    QSignalBlocker m_blocker;
    int m_firstRow;
    int m_lastRow;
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

// Filling a table never moves a row: while cells go in, the header shows no sort column
// (a sorted table files a new cell of its sort column at its sorted place) and takes no
// click, and afterwards it shows the user's choice again without sorting anew. A fill that
// runs in slices holds one of these from its first slice to its last.
class TransferCSV::HoldRowOrder
{
public:
    explicit HoldRowOrder(QTableWidget *table)
        : m_table(table)
        , m_section(table->horizontalHeader()->sortIndicatorSection())
        , m_order(table->horizontalHeader()->sortIndicatorOrder())
        , m_clickable(table->horizontalHeader()->sectionsClickable())
    {
        const QSignalBlocker blocker(m_table->horizontalHeader());
        m_table->horizontalHeader()->setSortIndicator(-1, m_order);
        m_table->horizontalHeader()->setSectionsClickable(false);
    }

    ~HoldRowOrder()
    {
        QHeaderView *header = m_table->horizontalHeader();
        const QSignalBlocker blocker(header);
        header->setSortIndicator(m_section < m_table->columnCount() ? m_section : -1, m_order);
        header->setSectionsClickable(m_clickable);
    }

    HoldRowOrder(const HoldRowOrder &) = delete;
    HoldRowOrder &operator=(const HoldRowOrder &) = delete;

private:
    QTableWidget *m_table;
    int m_section;
    Qt::SortOrder m_order;
    bool m_clickable;
};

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
    : LongTextDelegate(parent)
{
}

QSize TransferCSV::MeasuringDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_measuring)
        return LongTextDelegate::sizeHint(option, index);
    // Only a plain text is measured once: anything else a cell holds may change its size.
    const QVariant display = index.data(Qt::DisplayRole);
    if (display.userType() != QMetaType::QString)
        return LongTextDelegate::sizeHint(option, index);
    for (int role : {int(Qt::FontRole), int(Qt::TextAlignmentRole), int(Qt::DecorationRole), int(Qt::CheckStateRole),
                     int(Qt::SizeHintRole)}) {
        if (index.data(role).isValid())
            return LongTextDelegate::sizeHint(option, index);
    }
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    if (style != m_style || option.font != m_font || (option.features & QStyleOptionViewItem::WrapText)) {
        m_sizes.clear();
        m_style = style;
        m_font = option.font;
        if (option.features & QStyleOptionViewItem::WrapText)
            return LongTextDelegate::sizeHint(option, index);
    }
    const QString text = display.toString();
    auto found = m_sizes.constFind(text);
    if (found == m_sizes.constEnd())
        found = m_sizes.insert(text, LongTextDelegate::sizeHint(option, index));
    return found.value();
}

void TransferCSV::MeasuringDelegate::resizeColumnsToContents(QTableView *table)
{
    m_measuring = true;
    table->resizeColumnsToContents();
    m_measuring = false;
}

void TransferCSV::MeasuringDelegate::resizeColumnToContents(QTableView *table, int column)
{
    m_measuring = true;
    table->resizeColumnToContents(column);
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
    , m_readingTimer(new QTimer(this))
    , m_sliceTimer(new QTimer(this))
{
    ui->setupUi(this);
    ui->table_source->setItemDelegate(m_measuring);
    ui->table_assign->setItemDelegate(m_measuring);
    ui->table_result->setItemDelegate(m_measuring);
    showReading(false);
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

    m_readingTimer->setInterval(kProgressMs);
    connect(m_readingTimer, &QTimer::timeout, this, &TransferCSV::showReadingProgress);
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &TransferCSV::onSlice);
    connect(ui->button_stop_reading, &QPushButton::clicked, this, &TransferCSV::onStopReading);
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
    stopSlices();
    stopReading();
    // A large file's cells go a slice at a time, after the window has closed.
    for (QTableWidget *table : {ui->table_source, ui->table_assign, ui->table_result})
        releaseTableInSlices(table, parentWidget());
    delete ui;
    // The file's rows and the result rows, hundreds of thousands of strings and hashes for a
    // large file, are let go beside the window too.
    releaseOffThread(std::make_tuple(std::move(m_rows), std::move(m_source), std::move(m_split.rows)));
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

void TransferCSV::onStopReading()
{
    if (!m_reader)
        return;
    m_reader->requestStop();
    ui->label_reading->setText(tr("Stopping…"));
    ui->button_stop_reading->setEnabled(false);
}

bool TransferCSV::isBusy() const
{
    return m_reader != nullptr || m_slices != nullptr;
}

QChar TransferCSV::delimiter() const
{
    const QString text = ui->input_delimeter->currentText();
    if (text == QLatin1String("TAB"))
        return QLatin1Char('\t');
    return text.isEmpty() ? QChar() : text.at(0);
}

void TransferCSV::initSource(bool initial)
{
    const QString path = ui->input_file->text();
    if (path.isEmpty())
        return;
    // Only the header box changed since the file was read: its rows are split already. The
    // wizard's start reads the file afresh, whatever it read before.
    const QFileInfo info(path);
    const bool sameSplit = !initial && !m_reader && m_split.path == path && m_split.delimiter == delimiter()
                           && m_split.comment == ui->input_comments->currentText() && info.exists()
                           && info.size() == m_split.size && info.lastModified() == m_split.modified;
    if (sameSplit) {
        applySource(false);
        return;
    }
    // A read under way for the start still decides the header when it is begun again.
    startReading(initial || (m_reader && m_readInitial));
}

void TransferCSV::startReading(bool initial)
{
    stopReading();
    stopSlices();
    m_readInitial = initial;
    const QString path = ui->input_file->text();
    m_reader = new CsvReadThread(path, delimiter(), ui->input_comments->currentText(), MaxColumns, this);
    m_readerRunning = std::make_unique<RunningJobs::Registration>(m_reader, [this] { onStopReading(); });
    connect(m_reader, &QThread::finished, this, &TransferCSV::onReadingEnded);
    m_split = Split();
    m_split.path = path;
    m_split.delimiter = delimiter();
    m_split.comment = ui->input_comments->currentText();
    const QFileInfo info(path);
    m_split.size = info.size();
    m_split.modified = info.lastModified();
    // Until the rows are in, the header box waits for them.
    ui->checkbox_header->setEnabled(false);
    ui->label_reading->setText(tr("Reading the file…"));
    ui->button_stop_reading->setEnabled(true);
    ui->progress_reading->setRange(0, 0);
    showReading(true);
    m_readingTimer->start();
    m_reader->start();
    updateBusy();
}

void TransferCSV::stopReading()
{
    if (!m_reader)
        return;
    // It stops before its next piece, a few milliseconds away.
    m_reader->requestStop();
    disconnect(m_reader, nullptr, this, nullptr);
    RunningJobs::waitFor(m_reader);
    delete m_reader;
    m_reader = nullptr;
    m_readerRunning.reset();
    m_readingTimer->stop();
    showReading(false);
}

void TransferCSV::showReading(bool shown)
{
    ui->label_reading->setVisible(shown);
    ui->progress_reading->setVisible(shown);
    ui->button_stop_reading->setVisible(shown);
}

void TransferCSV::showReadingProgress()
{
    if (!m_reader)
        return;
    const qint64 total = m_reader->bytesTotal();
    if (total <= 0)
        return;
    ui->progress_reading->setRange(0, kProgressSteps);
    ui->progress_reading->setValue(int(qMin<qint64>(kProgressSteps, m_reader->bytesRead() * kProgressSteps / total)));
}

void TransferCSV::onReadingEnded()
{
    CsvReadThread *reader = m_reader;
    if (!reader || !reader->isFinished())
        return;
    m_reader = nullptr;
    m_readerRunning.reset();
    m_readingTimer->stop();
    showReading(false);
    const std::unique_ptr<CsvReadThread> ended(reader);
    const QString path = reader->path();
    m_sourceProblem.clear();
    switch (reader->outcome()) {
    case FileReadThread::Outcome::Read:
        break;
    case FileReadThread::Outcome::Stopped:
        // Nothing of the file stays: what shows would be a part of it.
        m_split = Split();
        m_source.clear();
        m_columns.clear();
        m_sourceProblem = tr("Reading the file \"%1\" was stopped: choose it again, or change how it is split, "
                             "to read it again.")
                                  .arg(path);
        showSourceProblem();
        fillSource(false);
        updateBusy();
        return;
    default:
        // A file that cannot be read leaves the tables as they were, but Next says why it
        // refuses.
        m_split = Split();
        m_sourceProblem = tr("The file \"%1\" cannot be read: %2").arg(path, reader->errorText());
        ui->checkbox_header->setEnabled(!m_source.isEmpty());
        showSourceProblem();
        updateBusy();
        return;
    }
    if (reader->isEightBit())
        Log::warning(ModelReport::eightBitMessage(path));
    if (reader->droppedFields() > 0) {
        Log::warning(tr("Only the first %1 fields of a line are read from '%2': %3 fields were left out.")
                             .arg(MaxColumns)
                             .arg(path)
                             .arg(reader->droppedFields()));
    }
    m_split.rows = reader->takeRows();
    m_split.columnCount = reader->columnCount();
    m_split.comments = reader->commentLines();
    m_split.openLine = reader->openQuoteLine();
    applySource(m_readInitial);
}

void TransferCSV::applySource(bool initial)
{
    const QString path = m_split.path;
    m_sourceProblem.clear();
    // A quoted field may span lines: the rows are the file's records, not its lines. A file
    // that ends inside a quoted field shows the records before it, and Next says why it
    // refuses the file.
    if (m_split.openLine > 0)
        m_sourceProblem = ModelReport::unclosedQuoteMessage(path, m_split.openLine);
    m_source = m_split.rows;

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
        m_sourceProblem = m_split.comments > 0
                                  ? tr("The file \"%1\" holds no lines to import: every line is a comment.").arg(path)
                                  : tr("The file \"%1\" holds no lines.").arg(path);
    } else if (m_sourceProblem.isEmpty() && header && m_source.size() == 1) {
        m_sourceProblem = tr("The file \"%1\" holds only its header row. Switch off \"Header row:\" to import "
                             "that row as data.")
                                  .arg(path);
    }
    showSourceProblem();
    m_columns = header ? m_source.takeFirst() : QStringList();
    while (m_columns.size() < m_split.columnCount)
        m_columns.append(QString());
    for (int column = 0; column < m_columns.size(); ++column) {
        if (m_columns.at(column).isEmpty())
            m_columns[column] = QString::number(column + 1);
    }
    if (initial)
        m_measuring->clear();
    fillSource(initial);
}

void TransferCSV::fillSource(bool fit)
{
    QTableWidget *table = ui->table_source;
    emptyThen(table, [this, table, fit] {
        auto holding = std::make_shared<HoldRowOrder>(table);
        resetTable(table, m_source.size(), m_columns.size());
        table->setHorizontalHeaderLabels(m_columns);
        // The rows keep the header's own numbering, 1 for the first.
        fillRows(table, 0, m_source.size(),
                 [this, table](int row) {
                     const QStringList &fields = m_source.at(row);
                     for (int column = 0; column < fields.size(); ++column)
                         table->setItem(row, column, new TextItem(fields.at(column)));
                 },
                 fit, std::move(holding));
    });
}

void TransferCSV::emptyThen(QTableWidget *table, const std::function<void()> &then)
{
    if (qint64(table->rowCount()) * table->columnCount() <= kCellsAtOnce) {
        table->setRowCount(0);
        then();
        return;
    }
    runSlices([this, table, then](const QElapsedTimer &slice) {
        const quint64 work = m_sliceWork;
        // From the end: no row moves.
        while (table->rowCount() > 0 && slice.elapsed() < kSliceMs)
            table->setRowCount(qMax(0, table->rowCount() - kRowsRemovedAtOnce));
        if (table->rowCount() > 0)
            return false;
        then();
        // Done, unless then has begun work of its own.
        return work == m_sliceWork;
    });
}

void TransferCSV::fillRows(QTableWidget *table, int firstRow, int count, const std::function<void(int)> &fillRow,
                           bool fit, std::shared_ptr<HoldRowOrder> holding, const std::function<void()> &then)
{
    auto next = std::make_shared<int>(0);
    auto column = std::make_shared<int>(0);
    auto held = std::make_shared<std::shared_ptr<HoldRowOrder>>(std::move(holding));
    runSlices([=](const QElapsedTimer &slice) {
        if (*next < count) {
            const int first = *next;
            {
                const QuietFill quiet(table, firstRow + first, firstRow + count - 1);
                while (*next < count && (*next == first || slice.elapsed() < kSliceMs))
                    fillRow((*next)++);
            }
            if (*next < count)
                return false;
            // The rows are in: the header may sort them again.
            held->reset();
        }
        // Fitted a few columns a slice: each measures a sample of its rows.
        while (fit && *column < table->columnCount()) {
            m_measuring->resizeColumnToContents(table, (*column)++);
            if (slice.elapsed() >= kSliceMs && *column < table->columnCount())
                return false;
        }
        if (then)
            then();
        return true;
    });
}

void TransferCSV::runSlices(const std::function<bool(const QElapsedTimer &)> &work)
{
    stopSlices();
    m_slices = work;
    m_sliceTimer->start();
    updateBusy();
}

void TransferCSV::stopSlices()
{
    // Whatever the work held (a header kept from sorting) is let go with it.
    m_slices = nullptr;
    ++m_sliceWork;
    m_sliceTimer->stop();
}

void TransferCSV::onSlice()
{
    if (!m_slices) {
        m_sliceTimer->stop();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    // The work may hand over to other work when it is done.
    const quint64 work = m_sliceWork;
    const std::function<bool(const QElapsedTimer &)> running = m_slices;
    if (running(slice) && work == m_sliceWork)
        stopSlices();
    updateBusy();
}

void TransferCSV::updateBusy()
{
    const bool busy = isBusy();
    if (QAbstractButton *next = button(QWizard::NextButton))
        next->setEnabled(!busy);
    if (QAbstractButton *finish = button(QWizard::FinishButton))
        finish->setEnabled(!busy);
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
    emptyThen(table, [this, table, automatic] { fillAssign(automatic); });
}

void TransferCSV::fillAssign(bool automatic)
{
    QTableWidget *table = ui->table_assign;
    const bool header = ui->checkbox_header->isChecked();
    const int firstData = firstDataRow();
    auto holding = std::make_shared<HoldRowOrder>(table);
    {
        const QSignalBlocker blocker(table);
        resetTable(table, m_source.size() + firstData, m_columns.size());
        const QuietFill quiet(table, 0, firstData - 1);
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
    }
    fillRows(table, firstData, m_source.size(),
             [this, table, firstData](int row) {
                 const QSignalBlocker blocker(table);
                 // Centred by the header's default alignment.
                 table->setVerticalHeaderItem(firstData + row, new TextItem(QString::number(row + 1)));
                 const QStringList &fields = m_source.at(row);
                 for (int column = 0; column < fields.size(); ++column) {
                     auto *item = new AssignItem(DataItem, fields.at(column));
                     item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                     table->setItem(firstData + row, column, item);
                 }
             },
             true, std::move(holding),
             // The cells that came in after the marking of double assignments take it too.
             [this] { updateAssignColumns(); });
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
    QTableWidget *table = ui->table_result;
    emptyThen(table, [this, table, assignments] { fillResult(assignments); });
}

void TransferCSV::fillResult(const QList<QPair<int, QString>> &assignments)
{
    QTableWidget *assign = ui->table_assign;
    QTableWidget *table = ui->table_result;
    auto holding = std::make_shared<HoldRowOrder>(table);
    resetTable(table, 0, m_fields.size());
    QStringList titles;
    for (const auto &field : qAsConst(m_fields))
        titles.append(fieldTitle(field));
    table->setHorizontalHeaderLabels(titles);

    // The rows are gathered a slice at a time too, then shown.
    auto next = std::make_shared<int>(firstDataRow());
    runSlices([=](const QElapsedTimer &slice) {
        const int first = *next;
        while (*next < assign->rowCount() && (*next == first || slice.elapsed() < kSliceMs)) {
            const int row = (*next)++;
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
        if (*next < assign->rowCount())
            return false;
        table->setRowCount(m_rows.size());
        fillRows(table, 0, m_rows.size(),
                 [this, table](int row) {
                     for (int column = 0; column < m_fields.size(); ++column) {
                         const QString name = m_fields.at(column).value(kNameKey).toString();
                         table->setItem(row, column, new TextItem(m_rows.at(row).value(name).toString()));
                     }
                 },
                 true, holding);
        return true;
    });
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
    // The wizard has just set its buttons for the page, not knowing of work under way.
    updateBusy();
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
    // Next and Finish wait for the file and the page's table.
    if (isBusy())
        return false;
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
