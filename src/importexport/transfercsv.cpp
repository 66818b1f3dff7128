#include "importexport/transfercsv.h"

#include "common/log.h"
#include "common/longtextdelegate.h"
#include "common/memoryrelease.h"
#include "common/promptservice.h"
#include "common/runningjobs.h"
#include "importexport/csvassignmodel.h"
#include "importexport/csvreadthread.h"
#include "importexport/csvtable.h"
#include "importexport/csvtablemodel.h"
#include "importexport/modelreport.h"
#include "ui_transfercsv.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

const char *const kNameKey = "name";
const char *const kDisplayKey = "display";
const char *const kColumnKey = "column";
const char *const kRequiredKey = "required";
const char *const kColumnNoKey = "column_no";

// The longest a slice of the work on the pages holds the window: about half a frame.
constexpr qint64 kSliceMs = 8;
// The rows a slice takes between two looks at its clock.
constexpr int kRowsPerLook = 256;
// Rows gathered for Finish beyond this many are let go on a thread of their own.
constexpr int kRowsReleasedAtOnce = 10000;
// How often the bar of the file's reading moves, and its steps.
constexpr int kProgressMs = 50;
constexpr int kProgressSteps = 1000;

QString fieldTitle(const QHash<QString, QVariant> &field)
{
    return field.value(kDisplayKey).toString();
}

// New rows show in their own order: no column shows a sort until the user clicks one.
void clearSortIndicator(QTableView *table)
{
    QHeaderView *header = table->horizontalHeader();
    const QSignalBlocker blocker(header);
    header->setSortIndicator(-1, header->sortIndicatorOrder());
}

} // namespace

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

TransferCSV::TransferCSV(QWidget *parent, const QList<QHash<QString, QVariant>> &fields, const QString &path)
    : QWizard(parent)
    , ui(new Ui::TransferCSV)
    , m_sourceModel(new CsvTableModel(this))
    , m_assignModel(new CsvAssignModel(this))
    , m_resultModel(new CsvTableModel(this))
    , m_fields(fields)
    , m_readingTimer(new QTimer(this))
    , m_sliceTimer(new QTimer(this))
{
    ui->setupUi(this);
    auto *cells = new LongTextDelegate(this);
    const QList<QPair<QTableView *, CsvTableModel *>> tables{
            {ui->table_source, m_sourceModel}, {ui->table_assign, m_assignModel}, {ui->table_result, m_resultModel}};
    for (const auto &table : tables) {
        table.first->setModel(table.second);
        table.first->setItemDelegate(cells);
        clearSortIndicator(table.first);
        // Column widths follow a sample of the rows, not all of a long file.
        table.first->horizontalHeader()->setResizeContentsPrecision(100);
        table.first->verticalHeader()->setResizeContentsPrecision(100);
        connect(table.second, &CsvTableModel::sortingChanged, this, &TransferCSV::updateBusy);
    }
    ui->table_assign->setItemDelegateForRow(0, new FieldDelegate(m_fields, this));
    ui->table_assign->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    showReading(false);
    showPreparing(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->input_file->setText(path);
    ui->label_source_problem->hide();

    m_readingTimer->setInterval(kProgressMs);
    connect(m_readingTimer, &QTimer::timeout, this, &TransferCSV::showReadingProgress);
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &TransferCSV::onSlice);
    connect(ui->button_stop_reading, &QPushButton::clicked, this, &TransferCSV::onStopReading);
    connect(ui->button_file, &QToolButton::clicked, this, &TransferCSV::onFilePath);
    connect(ui->input_delimeter, &QComboBox::currentTextChanged, this, &TransferCSV::onInitSource);
    connect(ui->input_comments, &QComboBox::currentTextChanged, this, &TransferCSV::onInitSource);
    connect(ui->checkbox_header, &QCheckBox::stateChanged, this, &TransferCSV::onInitSource);
    connect(this, &QWizard::currentIdChanged, this, &TransferCSV::onCurrentIdChanged);
    // A cancelled wizard hands over nothing, whichever page it was left on.
    connect(this, &QDialog::rejected, this, [this] {
        stopSlices();
        for (CsvTableModel *model : {m_sourceModel, static_cast<CsvTableModel *>(m_assignModel), m_resultModel})
            model->stopSorting();
        if (m_reader)
            m_reader->requestStop();
        dropRows();
        m_resultRecords.reset();
        updateBusy();
    });
}

TransferCSV::~TransferCSV()
{
    stopSlices();
    stopReading();
    dropRows();
    // The file's records go with the models, at once: a few hundred blocks however many
    // lines the file had.
    m_sourceModel->clear();
    m_assignModel->clear();
    m_resultModel->clear();
    m_resultRecords.reset();
    m_split = Split();
    delete ui;
    releaseFreedMemorySoon();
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
    if (m_rowsReady || !m_resultRecords)
        return m_rows;
    // Asked for before Finish: the rows the preview stands for.
    QList<QHash<QString, QVariant>> rows;
    rows.reserve(int(m_resultRecords->size()));
    for (quint32 record : *m_resultRecords)
        rows.append(resultRow(int(record)));
    return rows;
}

QHash<QString, QVariant> TransferCSV::resultRow(int record) const
{
    const CsvTable *table = m_resultModel->table().get();
    const int cells = table->fieldCount(record);
    QHash<QString, QVariant> values;
    for (const auto &assignment : m_resultAssignments) {
        if (assignment.first < cells && !values.contains(assignment.second))
            values.insert(assignment.second, table->field(record, assignment.first));
    }
    return values;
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
        m_columns.clear();
        m_firstRecord = 0;
        m_recordCount = 0;
        m_sourceModel->clear();
        m_sourceProblem = tr("Reading the file \"%1\" was stopped: choose it again, or change how it is split, "
                             "to read it again.")
                                  .arg(path);
        showSourceProblem();
        updateBusy();
        return;
    default:
        // A file that cannot be read leaves the tables as they were, but Next says why it
        // refuses.
        m_split = Split();
        m_sourceProblem = tr("The file \"%1\" cannot be read: %2").arg(path, reader->errorText());
        ui->checkbox_header->setEnabled(m_recordCount > 0);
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
    m_split.table = reader->takeTable();
    m_split.columnCount = reader->columnCount();
    m_split.comments = reader->commentLines();
    m_split.openLine = reader->openQuoteLine();
    applySource(m_readInitial);
}

void TransferCSV::applySource(bool initial)
{
    const QString path = m_split.path;
    const int records = m_split.table ? m_split.table->rowCount() : 0;
    m_sourceProblem.clear();
    // A quoted field may span lines: the rows are the file's records, not its lines. A file
    // that ends inside a quoted field shows the records before it, and Next says why it
    // refuses the file.
    if (m_split.openLine > 0)
        m_sourceProblem = ModelReport::unclosedQuoteMessage(path, m_split.openLine);

    bool header = ui->checkbox_header->isChecked();
    if (records == 0) {
        header = false;
    } else if (initial) {
        bool number = false;
        for (const QString &field : m_split.table->row(0)) {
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
    ui->checkbox_header->setEnabled(records > 0);

    if (m_sourceProblem.isEmpty() && records == 0) {
        m_sourceProblem = m_split.comments > 0
                                  ? tr("The file \"%1\" holds no lines to import: every line is a comment.").arg(path)
                                  : tr("The file \"%1\" holds no lines.").arg(path);
    } else if (m_sourceProblem.isEmpty() && header && records == 1) {
        m_sourceProblem = tr("The file \"%1\" holds only its header row. Switch off \"Header row:\" to import "
                             "that row as data.")
                                  .arg(path);
    }
    showSourceProblem();
    m_columns = header ? m_split.table->row(0) : QStringList();
    while (m_columns.size() < m_split.columnCount)
        m_columns.append(QString());
    QVector<int> fields(m_columns.size());
    for (int column = 0; column < m_columns.size(); ++column) {
        fields[column] = column;
        if (m_columns.at(column).isEmpty())
            m_columns[column] = QString::number(column + 1);
    }
    m_firstRecord = header ? 1 : 0;
    m_recordCount = std::max(0, records - m_firstRecord);
    // The other pages are built afresh from these records on Next: they let go of the
    // records read before.
    m_assignModel->clear();
    m_resultModel->clear();
    m_resultRecords.reset();
    m_sourceModel->setColumns(fields, m_columns);
    m_sourceModel->setRecords(m_split.table, m_firstRecord, m_recordCount);
    clearSortIndicator(ui->table_source);
    if (initial)
        fitColumns(ui->table_source);
    updateBusy();
}

void TransferCSV::fitColumns(QTableView *table, const std::function<void()> &then)
{
    auto column = std::make_shared<int>(0);
    runSlices([this, table, then, column](const QElapsedTimer &slice) {
        // Each column measures a sample of its rows.
        const int columns = table->model()->columnCount();
        while (*column < columns) {
            fitColumn(table, (*column)++);
            if (slice.elapsed() >= kSliceMs && *column < columns)
                return false;
        }
        if (then)
            then();
        return true;
    });
}

void TransferCSV::fitColumn(QTableView *table, int column)
{
    table->resizeColumnToContents(column);
    const int widest = std::max(table->horizontalHeader()->sectionSizeHint(column), width() / 2);
    if (table->columnWidth(column) > widest)
        table->setColumnWidth(column, widest);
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

bool TransferCSV::isBusy() const
{
    return m_reader != nullptr || m_slices != nullptr || m_sourceModel->isSorting() || m_assignModel->isSorting()
           || m_resultModel->isSorting();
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

void TransferCSV::initAssign(bool automatic)
{
    m_assignModel->setRecords(m_split.table, m_firstRecord, m_recordCount);
    m_assignModel->setNames(m_columns.size(), m_columns, ui->checkbox_header->isChecked());
    clearSortIndicator(ui->table_assign);
    if (automatic) {
        for (int column = 0; column < m_columns.size(); ++column) {
            const QHash<QString, QVariant> field = findField(m_columns.at(column));
            if (!field.isEmpty())
                m_assignModel->setAssignment(column, field.value(kNameKey).toString(), fieldTitle(field));
        }
    }
    fitColumns(ui->table_assign);
}

void TransferCSV::saveFields()
{
    for (auto &field : m_fields) {
        field.remove(kColumnNoKey);
        const QString name = field.value(kNameKey).toString();
        for (int column = 0; column < m_assignModel->columnCount() && !name.isEmpty(); ++column) {
            if (m_assignModel->assignedName(column) == name) {
                field.insert(kColumnNoKey, column);
                break;
            }
        }
    }
}

QList<QPair<int, QString>> TransferCSV::assignments() const
{
    QList<QPair<int, QString>> assigned;
    for (int column = 0; column < m_assignModel->columnCount(); ++column) {
        const QString name = m_assignModel->assignedName(column);
        if (!name.isEmpty())
            assigned.append({column, name});
    }
    return assigned;
}

void TransferCSV::onInitResult()
{
    dropRows();
    m_resultAssignments = assignments();
    // Each field shows the first column assigned to it.
    QVector<int> columns;
    QStringList titles;
    int firstAssigned = std::numeric_limits<int>::max();
    for (const auto &field : qAsConst(m_fields)) {
        const QString name = field.value(kNameKey).toString();
        int column = -1;
        for (const auto &assignment : qAsConst(m_resultAssignments)) {
            if (assignment.second == name) {
                column = assignment.first;
                break;
            }
        }
        columns.append(column);
        titles.append(fieldTitle(field));
    }
    for (const auto &assignment : qAsConst(m_resultAssignments))
        firstAssigned = std::min(firstAssigned, assignment.first);
    m_resultRecords.reset();
    m_resultModel->setRecords(nullptr, 0, 0);
    m_resultModel->setColumns(columns, titles);
    clearSortIndicator(ui->table_result);

    // The rows in the order the column-selection table shows them; a row none of whose
    // assigned cells exists is left out.
    const std::shared_ptr<const CsvTable> table = m_assignModel->table();
    auto records = std::make_shared<std::vector<quint32>>();
    records->reserve(size_t(m_assignModel->recordCount()));
    auto next = std::make_shared<int>(0);
    runSlices([this, table, records, next, firstAssigned](const QElapsedTimer &slice) {
        const int count = m_assignModel->recordCount();
        while (*next < count) {
            for (int look = 0; look < kRowsPerLook && *next < count; ++look) {
                const int record = m_assignModel->recordAt((*next)++);
                if (table->fieldCount(record) > firstAssigned)
                    records->push_back(quint32(record));
            }
            if (slice.elapsed() >= kSliceMs)
                return false;
        }
        m_resultRecords = records;
        m_resultModel->setRecords(table, m_resultRecords);
        fitColumns(ui->table_result);
        return true;
    });
}

void TransferCSV::prepareRows()
{
    dropRows();
    const std::shared_ptr<const std::vector<quint32>> records = m_resultRecords;
    const int count = int(records->size());
    m_rows.reserve(count);
    ui->progress_rows->setRange(0, count);
    ui->progress_rows->setValue(0);
    showPreparing(true);
    runSlices([this, records, count](const QElapsedTimer &slice) {
        while (m_rows.size() < count) {
            for (int look = 0; look < kRowsPerLook && m_rows.size() < count; ++look)
                m_rows.append(resultRow(int((*records)[size_t(m_rows.size())])));
            if (slice.elapsed() >= kSliceMs) {
                ui->progress_rows->setValue(m_rows.size());
                return false;
            }
        }
        m_rowsReady = true;
        showPreparing(false);
        // Finish again, once this slice has ended and the wizard is no longer busy.
        QMetaObject::invokeMethod(this, &QWizard::accept, Qt::QueuedConnection);
        return true;
    });
}

void TransferCSV::showPreparing(bool shown)
{
    ui->label_rows->setVisible(shown);
    ui->progress_rows->setVisible(shown);
}

void TransferCSV::dropRows()
{
    m_rowsReady = false;
    showPreparing(false);
    // The many hashes of a long file are let go beside the window.
    if (m_rows.size() > kRowsReleasedAtOnce)
        releaseOffThread(std::move(m_rows));
    m_rows = QList<QHash<QString, QVariant>>();
}

void TransferCSV::onCurrentIdChanged(int id)
{
    switch (id) {
    case 0:
        setWindowTitle(tr("Import from CSV, Data preview"));
        break;
    case 1:
        setWindowTitle(tr("Import from CSV, Column selection"));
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

void TransferCSV::cleanupPage(int id)
{
    // The work of the page left (its columns fitted, its rows gathered) is of no more use.
    stopSlices();
    if (id == 2)
        dropRows();
    QWizard::cleanupPage(id);
    updateBusy();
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
        return !m_columns.isEmpty() && m_recordCount > 0;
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
        for (int column = 0; column < m_assignModel->columnCount(); ++column) {
            const QString text = m_assignModel->assignedTitle(column);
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
        if (m_rowsReady)
            return !m_rows.isEmpty();
        // The rows are gathered first, the window answering; then the wizard finishes.
        if (m_resultRecords && !m_resultRecords->empty())
            prepareRows();
        return false;
    default:
        return true;
    }
}
