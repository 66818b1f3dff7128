/*
 * Leads the user from a CSV file to rows keyed by field name, over three wizard pages: the file's
 * records, the columns matched to fields, and the rows to import. A CsvReadThread splits the file,
 * its table goes to m_split, and the pages' models show records of that shared table. Longer work
 * on the window's thread (fitting columns, gathering records, building rows) runs one job at a
 * time, in short slices driven by a timer. While a read, a slice job or a sort is under way, Next
 * and Finish are refused. The first Finish builds the rows and then repeats itself; a rejected
 * wizard hands over none.
 */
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
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QVarLengthArray>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

const char *const kNameKey = "name";
const char *const kDisplayKey = "display";
const char *const kColumnKey = "column";
const char *const kRequiredKey = "required";
// Set by saveFields to the first column assigned to the field. Its absence is what the check for
// required fields takes as "not assigned".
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

// The texts of a column, and whole rows, that the rows handed over share: a file of millions
// of rows repeats its types, heights and often whole rows.
constexpr int kSharedTexts = 4096;
constexpr int kSharedRows = 4096;

QString grouped(qint64 number)
{
    return QLocale().toString(number);
}

QString fieldTitle(const QHash<QString, QVariant> &field)
{
    return field.value(kDisplayKey).toString();
}

// New rows show in their own order: no column shows a sort until the user clicks one.
void clearSortIndicator(QTableView *table)
{
    // A table view with sorting enabled sorts when its header reports a new sort indicator, so the
    // header's signals are blocked while the indicator is taken away.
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

// Offers the fields by title, with the field's name as the item's data. The empty item comes first
// and stands for "not assigned"; setEditorData relies on it being at index 0. A field without a
// name could not be assigned and is not offered.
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
    // findData gives -1 for a name that is not among the items, and the editor then shows the
    // empty item.
    const int found = combo->findData(index.data(Qt::UserRole).toString());
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

void TransferCSV::FieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                              const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    // The name goes under UserRole, where setEditorData looks it up again, and the text the user
    // reads under EditRole. Choosing the empty item stores two empty texts, which clears the
    // assignment.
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
        // A view does not take ownership of its delegate, so one delegate, owned by the wizard,
        // can serve the three tables.
        table.first->setItemDelegate(cells);
        clearSortIndicator(table.first);
        // Column widths follow a sample of the rows, not all of a long file.
        table.first->horizontalHeader()->setResizeContentsPrecision(100);
        table.first->verticalHeader()->setResizeContentsPrecision(100);
        // A sort counts as busy (isBusy), so Next and Finish have to follow its start and its end.
        connect(table.second, &CsvTableModel::sortingChanged, this, &TransferCSV::updateBusy);
    }
    // A delegate set for a row takes the place of the table's own: row 0 is where the fields are
    // chosen, the other rows keep the delegate for long texts.
    ui->table_assign->setItemDelegateForRow(0, new FieldDelegate(m_fields, this));
    ui->table_assign->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    showReading(false);
    showPreparing(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->input_file->setText(path);
    ui->label_source_problem->hide();

    m_readingTimer->setInterval(kProgressMs);
    connect(m_readingTimer, &QTimer::timeout, this, &TransferCSV::showReadingProgress);
    // A timer of interval 0 fires each time the event loop has handled what was waiting, so input
    // and painting get their turn between two slices.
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
        // The slices stop first, as they fill the rows and the result dropped below. The reader is
        // only asked to stop, without waiting for it: its end still arrives in onReadingEnded, or
        // the destructor waits for it.
        stopSlices();
        for (CsvTableModel *model : {m_sourceModel, static_cast<CsvTableModel *>(m_assignModel), m_resultModel})
            model->stopSorting();
        if (m_reader)
            m_reader->requestStop();
        dropRows();
        m_result = Result();
        updateBusy();
    });
}

TransferCSV::~TransferCSV()
{
    // The slices and the reader both work with this object and its widgets, so they end before
    // anything is let go.
    stopSlices();
    stopReading();
    dropRows();
    // The file's records go with the models, at once: a few hundred blocks however many
    // lines the file had.
    m_sourceModel->clear();
    m_assignModel->clear();
    m_resultModel->clear();
    m_result = Result();
    // m_split shares the table with the models. The records are freed only when the last holder
    // lets go, so clearing the models alone would not be enough.
    m_split = Split();
    delete ui;
    releaseFreedMemorySoon();
}

int TransferCSV::exec()
{
    // The file is chosen before the wizard shows, so cancelling the chooser returns 0 without a
    // page having appeared. Once a file is chosen, showing the wizard initializes page 0, which
    // reads the path filePath has put in the input.
    if (filePath().isEmpty())
        return 0;
    return QWizard::exec() == QDialog::Accepted ? 1 : 0;
}

QString TransferCSV::getPath() const
{
    return ui->input_file->text();
}

// Builds the rows handed over from the records: the fields assigned, each text that many rows
// hold kept once, and rows of the same texts one shared hash.
class TransferCSV::RowBuilder
{
public:
    RowBuilder(const CsvTable *table, const QList<QPair<int, QString>> &assignments)
        : m_table(table)
        , m_assignments(assignments)
        , m_texts(assignments.size())
    {
    }

    // Makes a key of the record's assigned cells and returns the hash built earlier for an equal
    // key, else builds one. QHash is implicitly shared, so equal rows cost one hash until somebody
    // changes a copy.
    QHash<QString, QVariant> row(int record)
    {
        const int cells = m_table->fieldCount(record);
        QVarLengthArray<QString, 8> texts(m_assignments.size());
        m_key.resize(0);
        for (int at = 0; at < m_assignments.size(); ++at) {
            const int column = m_assignments.at(at).first;
            // A short line may lack an assigned column. An empty cell and a missing one give
            // different keys: with columns 0 and 2 assigned, the cells "A", "b" and an empty one
            // give A 1F 1F, while a line with just "A" gives A 1F 1E. The missing cell's text
            // stays null, so the field is absent from the hash.
            if (column < cells) {
                texts[at] = m_table->field(record, column);
                m_key += texts[at];
                m_key += QChar(0x1F);
            } else {
                m_key += QChar(0x1E);
            }
        }
        const auto shared = m_rows.constFind(m_key);
        if (shared != m_rows.cend())
            return shared.value();
        QHash<QString, QVariant> values;
        for (int at = 0; at < m_assignments.size(); ++at) {
            // Assignments come in column order, so if two columns bear the same field, the first
            // that has a cell gives the value.
            if (texts[at].isNull() || values.contains(m_assignments.at(at).second))
                continue;
            // Each assigned column has a set of its own. Once it holds kSharedTexts texts no more
            // are added, but those in it are still found: a column of a few types stays fully
            // shared, and a column of unique names stops costing memory here.
            QSet<QString> &known = m_texts[at];
            const auto found = known.constFind(texts[at]);
            if (found != known.cend())
                texts[at] = *found;
            else if (known.size() < kSharedTexts)
                known.insert(texts[at]);
            values.insert(m_assignments.at(at).second, texts[at]);
        }
        // A full store is emptied as a whole, so that rows which repeat later in the file are
        // remembered again. The rows already handed over keep their hashes, which are shared and
        // not owned by the store.
        if (m_rows.size() >= kSharedRows)
            m_rows.clear();
        m_rows.insert(m_key, values);
        return values;
    }

private:
    // Not owned: whoever makes the builder keeps the table alive for as long as the builder is
    // used.
    const CsvTable *m_table;
    QList<QPair<int, QString>> m_assignments;
    QVector<QSet<QString>> m_texts;
    QHash<QString, QHash<QString, QVariant>> m_rows;
    QString m_key;
};

QList<QHash<QString, QVariant>> TransferCSV::getRows() const
{
    // While prepareRows is still filling m_rows, m_rowsReady is false and the result is ready, so
    // a caller gets a complete list built below, not the part gathered so far. Without a ready
    // result m_rows is returned as it stands.
    if (m_rowsReady || !m_result.ready)
        return m_rows;
    // Asked for before Finish: the rows the preview stands for.
    QList<QHash<QString, QVariant>> rows;
    rows.reserve(m_result.size());
    RowBuilder builder(m_resultModel->table().get(), m_resultAssignments);
    for (int row = 0; row < m_result.size(); ++row)
        rows.append(builder.row(m_result.at(row)));
    return rows;
}

// The file line of each row, at the same index as in getRows: both walk m_result in the same
// order, so a message about row i can name line i of this list.
QVector<int> TransferCSV::getLines() const
{
    if (m_rowsReady || !m_result.ready)
        return m_rowLines;
    QVector<int> lines;
    lines.reserve(m_result.size());
    const CsvTable *table = m_resultModel->table().get();
    for (int row = 0; row < m_result.size(); ++row)
        lines.append(table->lineOf(m_result.at(row)));
    return lines;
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
    // A cancelled chooser leaves the path and the remembered folder as they were; callers
    // recognize it by the empty text returned.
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

// Only asks the thread to stop and returns at once; the tables and buttons change when the
// thread's end reaches onReadingEnded. It serves both the Stop button and the RunningJobs
// registration made in startReading. The button stays disabled until the next read enables it.
void TransferCSV::onStopReading()
{
    if (!m_reader)
        return;
    m_reader->requestStop();
    ui->label_reading->setText(tr("Stopping…"));
    ui->button_stop_reading->setEnabled(false);
}

// The box holds either the word TAB or text whose first character counts: ";" gives a semicolon,
// and so would "; ". An empty box gives a null character.
QChar TransferCSV::delimiter() const
{
    const QString text = ui->input_delimeter->currentText();
    if (text == QLatin1String("TAB"))
        return QLatin1Char('\t');
    return text.isEmpty() ? QChar() : text.at(0);
}

// Brings the source page in line with the path and the split options, reading the file only when
// needed. With initial set, the file is read in any case and applySource decides from the first
// row whether there is a header; otherwise the header box stays as it is set.
void TransferCSV::initSource(bool initial)
{
    const QString path = ui->input_file->text();
    if (path.isEmpty())
        return;
    // Only the header box changed since the file was read: its rows are split already. The
    // wizard's start reads the file afresh, whatever it read before.
    const QFileInfo info(path);
    // m_split gets its path and options when a read starts, before there is a table, so a reader
    // under way has to rule out reuse. After a stopped or failed read m_split is blank, its path
    // no longer matches, and the file is read again.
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

// Replaces a read under way with a new one. The old thread is ended and the slices are stopped
// first, since both work on what is reset here. The rows already on the page stay until
// onReadingEnded knows how the new read went.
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
    // Size and time are taken before the thread starts. If the file changes during the read, they
    // differ from the file's at the next initSource, which then reads it again instead of reusing
    // the split.
    const QFileInfo info(path);
    m_split.size = info.size();
    m_split.modified = info.lastModified();
    // m_split has no table now, so this blanks the row count and the notes of the previous read.
    showSourceRows();
    // Until the rows are in, the header box waits for them.
    ui->checkbox_header->setEnabled(false);
    ui->label_reading->setText(tr("Reading the file…"));
    ui->button_stop_reading->setEnabled(true);
    // An equal minimum and maximum make the bar show activity without a position, until
    // showReadingProgress knows the file's size.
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
    // The connection is cut before the wait, so that a read ended here on purpose is not handled
    // in onReadingEnded as a result.
    disconnect(m_reader, nullptr, this, nullptr);
    // The thread has to be over before the delete: destroying a QThread that still runs ends the
    // program.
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
    // Scaled to steps because a byte count may not fit the bar's int: 3,000,000 of 12,000,000
    // bytes give 3,000,000 * 1000 / 12,000,000 = 250 of 1000. The qMin keeps the bar within its
    // range if more is read than the total says.
    ui->progress_reading->setValue(int(qMin<qint64>(kProgressSteps, m_reader->bytesRead() * kProgressSteps / total)));
}

void TransferCSV::onReadingEnded()
{
    CsvReadThread *reader = m_reader;
    // The thread's finished signal arrives through the event queue and may come after stopReading
    // has removed that reader, or even put a new one in its place. The two tests let such a late
    // signal pass without effect.
    if (!reader || !reader->isFinished())
        return;
    m_reader = nullptr;
    m_readerRunning.reset();
    m_readingTimer->stop();
    showReading(false);
    // Deletes the reader on each way out of this method. m_reader is null already, so the
    // updateBusy calls below no longer see a read under way.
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
        showSourceRows();
        m_sourceProblem = tr("Reading the file \"%1\" was stopped: choose it again, or change how it is split, "
                             "to read it again.")
                                  .arg(path);
        showSourceProblem();
        updateBusy();
        return;
    // m_split is blanked so that a later attempt reads the file again, while m_columns and the
    // record counts stay, matching the rows still shown.
    default:
        // A file that cannot be read leaves the tables as they were, but Next says why it
        // refuses.
        m_split = Split();
        showSourceRows();
        m_sourceProblem = tr("The file \"%1\" cannot be read: %2").arg(path, reader->errorText());
        ui->checkbox_header->setEnabled(m_recordCount > 0);
        showSourceProblem();
        updateBusy();
        return;
    }
    // The notes are kept with the split because they show on two pages, under the source and under
    // the result, and survive a change of the header box, which does not read the file again.
    m_split.notes = readingNotes(*reader);
    for (const QString &note : qAsConst(m_split.notes))
        Log::warning(QStringLiteral("%1: %2").arg(path, note));
    m_split.table = reader->takeTable();
    m_split.columnCount = reader->columnCount();
    m_split.comments = reader->commentLines();
    applySource(m_readInitial);
}

// Puts what the reader had to alter or leave out into sentences, each naming the first line
// concerned, so the user can find it in the file. The result is empty for a file read without such
// cases.
QStringList TransferCSV::readingNotes(const CsvReadThread &reader) const
{
    QStringList notes;
    if (reader.isEightBit()) {
        notes.append(tr("The file is not UTF-8 text: it is read as Windows-1252, from line %1 on the characters "
                        "may differ from what the file's program showed.")
                             .arg(reader.firstEightBitLine()));
    } else if (reader.isMixed()) {
        notes.append(tr("Line %1 is not UTF-8 text like the rest of the file: its bytes that are not UTF-8 (and "
                        "those of any later such line) are read as Windows-1252.")
                             .arg(reader.firstEightBitLine()));
    }
    if (reader.nulCharacters() > 0) {
        notes.append(tr("Line %1 holds a NUL character, which no text holds: %2 NUL characters are left out.")
                             .arg(reader.firstNulLine())
                             .arg(grouped(reader.nulCharacters())));
    }
    if (reader.openQuoteLine() > 0) {
        notes.append(tr("Line %1 has a quote that opens a cell no later quote closes: the quote is read as a "
                        "character of its cell.")
                             .arg(reader.openQuoteLine()));
    }
    if (reader.droppedFields() > 0) {
        notes.append(tr("Line %1 has more than %2 fields: only the first %2 fields of a line are read, %3 fields "
                        "are left out.")
                             .arg(reader.firstDroppedLine())
                             .arg(grouped(MaxColumns))
                             .arg(grouped(reader.droppedFields())));
    }
    if (reader.multiLineRecords() > 0) {
        notes.append(tr("%1 rows span several lines (a quoted cell with line breaks), the first from line %2.")
                             .arg(grouped(reader.multiLineRecords()))
                             .arg(reader.firstMultiLineRecord()));
    }
    return notes;
}

void TransferCSV::showSourceRows()
{
    const bool read = m_split.table != nullptr;
    ui->label_source_rows->setText(read ? tr("%1 rows").arg(grouped(m_recordCount)) : QString());
    QStringList notes = m_split.notes;
    // The count of comment lines is added to a copy of the notes, so it shows here but neither in
    // the log nor on the result page.
    if (read && m_split.comments > 0)
        notes.append(tr("%1 comment lines are skipped.").arg(grouped(m_split.comments)));
    ui->label_source_notes->setText(notes.join(QLatin1Char('\n')));
    ui->label_source_notes->setVisible(!notes.isEmpty());
}

void TransferCSV::showResultRows()
{
    QStringList lines;
    // While the records are still being gathered the result is not ready, and just the notes of
    // the reading show. onInitResult calls this again with the final counts.
    if (m_result.ready)
        lines.append(tr("%1 rows will be imported.").arg(grouped(m_result.size())));
    if (m_leftOut > 0) {
        lines.append(tr("%1 rows are left out: none of their assigned columns has a cell (the first on line %2).")
                             .arg(grouped(m_leftOut))
                             .arg(m_firstLeftOutLine));
    }
    lines += m_split.notes;
    ui->label_result_notes->setText(lines.join(QLatin1Char('\n')));
    ui->label_result_notes->setVisible(!lines.isEmpty());
}

// Turns the split in m_split into the source page: decides on the header, words the problem that
// would block Next, names the columns and gives the model its range of records. It does not touch
// the file, so switching the header box is quick even for a long file.
void TransferCSV::applySource(bool initial)
{
    const QString path = m_split.path;
    const int records = m_split.table ? m_split.table->rowCount() : 0;
    m_sourceProblem.clear();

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
        // Without the blocker the box's change would call onInitSource and run this method again
        // from inside itself.
        const QSignalBlocker blocker(ui->checkbox_header);
        ui->checkbox_header->setChecked(header);
    }
    ui->checkbox_header->setEnabled(records > 0);

    if (records == 0 && m_split.size == 0) {
        m_sourceProblem = tr("The file \"%1\" is empty.").arg(path);
    } else if (m_sourceProblem.isEmpty() && records == 0) {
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
    // The header may have fewer cells than the widest line, and some may be empty. Such columns
    // are named by their position from 1: a header "name", "", "type" in a file of 4 columns gives
    // "name", "2", "type", "4".
    while (m_columns.size() < m_split.columnCount)
        m_columns.append(QString());
    QVector<int> fields(m_columns.size());
    for (int column = 0; column < m_columns.size(); ++column) {
        fields[column] = column;
        if (m_columns.at(column).isEmpty())
            m_columns[column] = QString::number(column + 1);
    }
    // The header row stays in the table and is merely skipped: 10 records with a header give first
    // record 1 and count 9.
    m_firstRecord = header ? 1 : 0;
    m_recordCount = std::max(0, records - m_firstRecord);
    // The other pages are built afresh from these records on Next: they let go of the
    // records read before.
    m_assignModel->clear();
    m_resultModel->clear();
    m_result = Result();
    m_sourceModel->setColumns(fields, m_columns);
    m_sourceModel->setRecords(m_split.table, m_firstRecord, m_recordCount);
    clearSortIndicator(ui->table_source);
    showSourceRows();
    // Only the first reading fits the columns; later changes of the options leave the widths the
    // user may have set.
    if (initial)
        fitColumns(ui->table_source);
    updateBusy();
}

void TransferCSV::fitColumns(QTableView *table, const std::function<void()> &then)
{
    // onSlice runs a copy of the work, so the position is held behind a shared pointer: a plain
    // int in the closure would start again at 0 with each slice.
    auto column = std::make_shared<int>(0);
    runSlices([this, table, then, column](const QElapsedTimer &slice) {
        // Each column measures a sample of its rows.
        const int columns = table->model()->columnCount();
        while (*column < columns) {
            fitColumn(table, (*column)++);
            // The clock is read after a column is done, so each slice gets at least one column
            // further, and no extra slice is spent once the last one is fitted.
            if (slice.elapsed() >= kSliceMs && *column < columns)
                return false;
        }
        // Runs inside the last slice and may start other work of its own, which onSlice then
        // leaves running.
        if (then)
            then();
        return true;
    });
}

void TransferCSV::fitColumn(QTableView *table, int column)
{
    table->resizeColumnToContents(column);
    // A column gets at most half the wizard's width, unless its title needs more: at a width of
    // 800, cells wanting 1200 are cut to 400, but a title wanting 450 gives 450.
    const int widest = std::max(table->horizontalHeader()->sectionSizeHint(column), width() / 2);
    if (table->columnWidth(column) > widest)
        table->setColumnWidth(column, widest);
    // A column of one-character cells still shows the field chosen for it, whole.
    if (table == ui->table_assign) {
        // 0 means not yet measured. The width is the same for all columns, so one editor holding
        // every title is measured once; initAssign sets it back to 0.
        if (m_fieldEditorWidth == 0) {
            QComboBox editor;
            editor.setFont(table->font());
            editor.addItem(QString());
            for (const auto &field : qAsConst(m_fields)) {
                const QString title = fieldTitle(field);
                editor.addItem(title.isEmpty() ? field.value(kNameKey).toString() : title);
            }
            m_fieldEditorWidth = editor.sizeHint().width();
        }
        if (table->columnWidth(column) < m_fieldEditorWidth)
            table->setColumnWidth(column, m_fieldEditorWidth);
    }
}

// Starts work that is called again, slice after slice, until it returns true. It replaces work
// under way, as there is one job at a time. The work should watch the clock it is given and return
// false when its time is up, keeping its position outside the closure.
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
    // The number tells one piece of work from the next: onSlice compares it to see whether the
    // work it has just called was stopped or replaced meanwhile.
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
    // The copy keeps the function alive during its own call: work that ends by starting other work
    // overwrites m_slices, and with it the closure being run.
    const std::function<bool(const QElapsedTimer &)> running = m_slices;
    // Finished work is cleared only if it is still the current one. When the gathering of the
    // result ends with fitColumns, the number has moved on, and stopping here would end the
    // fitting before its first slice.
    if (running(slice) && work == m_sliceWork)
        stopSlices();
    updateBusy();
}

void TransferCSV::updateBusy()
{
    const bool busy = isBusy();
    // Both buttons follow the work alone; whether the page may be left is decided in
    // validateCurrentPage when one is pressed. QWizard sets its buttons itself at a page change,
    // so this must be called after that too.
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

// Finds the field a column title stands for, comparing whole texts without regard to case. The
// keys form the outer loop, so a match by name in any field goes before a match by "column", and
// that before one by title. An empty hash means no match.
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
    // Measured afresh: the font may have changed since.
    m_fieldEditorWidth = 0;
    m_assignModel->setRecords(m_split.table, m_firstRecord, m_recordCount);
    m_assignModel->setNames(m_columns.size(), m_columns, ui->checkbox_header->isChecked());
    clearSortIndicator(ui->table_assign);
    // Proposes a field for each column whose title matches one. Nothing here keeps two columns
    // from getting the same field; validateCurrentPage checks for that on Next.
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
        // The old number goes first, so that a field whose column was taken away since the last
        // call counts as not assigned.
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

// Lists the assigned columns from left to right. The order matters: RowBuilder and onInitResult
// take the first entry of a field as the one that counts.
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

// Builds the last page: one column per field, and the records that will be imported, gathered in
// slices. m_result stays not ready until the last record has been looked at, and Finish depends on
// it.
void TransferCSV::onInitResult()
{
    dropRows();
    m_resultAssignments = assignments();
    // Each field shows the first column assigned to it.
    QVector<int> columns;
    QStringList titles;
    // If no column is assigned this stays at the largest int, no record has more cells than that,
    // and each one is left out.
    int firstAssigned = std::numeric_limits<int>::max();
    for (const auto &field : qAsConst(m_fields)) {
        const QString name = field.value(kNameKey).toString();
        // -1 stands for a field that no column is assigned to; it still has its column in the
        // preview.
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
    m_result = Result();
    m_resultModel->setRecords(nullptr, 0, 0);
    m_resultModel->setColumns(columns, titles);
    clearSortIndicator(ui->table_result);

    // The rows in the order the column-selection table shows them; a row none of whose
    // assigned cells exists is left out, and said.
    const std::shared_ptr<const CsvTable> table = m_assignModel->table();
    m_leftOut = 0;
    m_firstLeftOutLine = 0;
    showResultRows();
    // The records stay a run in file order until one is out of it (the rows sorted, or a
    // record left out): only then are they listed.
    struct Gathering
    {
        int next = 0;
        std::shared_ptr<std::vector<quint32>> listed;
    };
    auto gathering = std::make_shared<Gathering>();
    runSlices([this, table, gathering, firstAssigned](const QElapsedTimer &slice) {
        const int count = m_assignModel->recordCount();
        const int first = count > 0 ? m_assignModel->recordAt(0) : 0;
        int &next = gathering->next;
        while (next < count) {
            for (int look = 0; look < kRowsPerLook && next < count; ++look) {
                const int record = m_assignModel->recordAt(next);
                // Cells fill a line from the left, so a record that reaches the leftmost assigned
                // column has at least one assigned cell. With columns 2 and 4 assigned, a record
                // of 3 cells is kept (3 > 2) and one of 2 cells is left out.
                const bool kept = table->fieldCount(record) > firstAssigned;
                // As long as record equals first + next, two numbers describe the whole run. With
                // first 1 and next 3, record 4 continues it; record 7 does not, so 1, 2 and 3 are
                // written to a new list and 7 follows. A file imported in its own order thus needs
                // no list.
                if (!gathering->listed && (!kept || record != first + next)) {
                    gathering->listed = std::make_shared<std::vector<quint32>>();
                    gathering->listed->reserve(size_t(count));
                    for (int before = 0; before < next; ++before)
                        gathering->listed->push_back(quint32(first + before));
                }
                if (kept) {
                    if (gathering->listed)
                        gathering->listed->push_back(quint32(record));
                } else {
                    const int line = table->lineOf(record);
                    // The rows may be sorted, so the first one left out need not have the lowest
                    // line; the smallest is kept.
                    if (m_leftOut++ == 0 || line < m_firstLeftOutLine)
                        m_firstLeftOutLine = line;
                }
                ++next;
            }
            if (slice.elapsed() >= kSliceMs)
                return false;
        }
        m_result.ready = true;
        m_result.listed = gathering->listed;
        m_result.first = first;
        m_result.count = count;
        // The column selection's rows wait until its page shows again.
        releaseRows(ui->table_assign, m_assignModel);
        if (m_result.listed)
            m_resultModel->setRecords(table, m_result.listed);
        else
            m_resultModel->setRecords(table, first, count);
        showResultRows();
        // This replaces the work now running, so it comes last; the true returned after it does
        // not stop the new work.
        fitColumns(ui->table_result);
        return true;
    });
}

// Builds the rows and their lines for the caller, in slices with a progress bar, and then finishes
// the wizard. validateCurrentPage starts it on the first Finish, when m_result is ready and not
// empty.
void TransferCSV::prepareRows()
{
    dropRows();
    const Result result = m_result;
    const int count = result.size();
    m_rows.reserve(count);
    m_rowLines.reserve(count);
    ui->progress_rows->setRange(0, count);
    ui->progress_rows->setValue(0);
    ui->label_rows->setText(tr("Preparing the rows…"));
    showPreparing(true);
    const CsvTable *table = m_resultModel->table().get();
    auto builder = std::make_shared<RowBuilder>(table, m_resultAssignments);
    runSlices([this, result, count, table, builder](const QElapsedTimer &slice) {
        // The length of m_rows is also the position of the work, so a slice goes on where the last
        // one stopped. A row and its line are appended together, which keeps the two lists in
        // step.
        while (m_rows.size() < count) {
            for (int look = 0; look < kRowsPerLook && m_rows.size() < count; ++look) {
                const int record = result.at(m_rows.size());
                m_rows.append(builder->row(record));
                m_rowLines.append(table->lineOf(record));
            }
            if (slice.elapsed() >= kSliceMs) {
                ui->progress_rows->setValue(m_rows.size());
                ui->label_rows->setText(tr("Preparing the rows… %1 of %2").arg(grouped(m_rows.size()), grouped(count)));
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
    m_rowLines = QVector<int>();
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

// QWizard calls this when a page is entered by going forward, or at the start, and not on Back,
// where cleanupPage does the work. So each Next builds its page afresh from m_split.
void TransferCSV::initializePage(int id)
{
    QWizard::initializePage(id);
    switch (id) {
    case 0:
        saveFields();
        initSource(true);
        break;
    case 1:
        // The preview's rows wait until the page shows again.
        releaseRows(ui->table_source, m_sourceModel);
        initAssign(true);
        break;
    case 2:
        onInitResult();
        break;
    default:
        break;
    }
}

// Empties a table whose page is not showing. The records themselves stay in m_split, from which
// showRowsAgain fills the model again.
void TransferCSV::releaseRows(QTableView *table, CsvTableModel *model)
{
    model->stopSorting();
    model->setRecords(nullptr, 0, 0);
    // A header keeps room for every row it ever had: a new one lets it go.
    QHeaderView *old = table->verticalHeader();
    auto *fresh = new QHeaderView(Qt::Vertical, table);
    fresh->setSectionsClickable(old->sectionsClickable());
    fresh->setHighlightSections(old->highlightSections());
    fresh->setDefaultSectionSize(old->defaultSectionSize());
    fresh->setMinimumSectionSize(old->minimumSectionSize());
    fresh->setDefaultAlignment(old->defaultAlignment());
    fresh->setResizeContentsPrecision(old->resizeContentsPrecision());
    fresh->setVisible(!old->isHidden());
    // The settings are copied before this call, as the table may delete its old header here.
    table->setVerticalHeader(fresh);
    clearSortIndicator(table);
}

void TransferCSV::showRowsAgain(QTableView *table, CsvTableModel *model)
{
    // The records come back in file order, without the sort the user had chosen; that is why the
    // sort indicator is cleared as well.
    if (model->recordCount() == 0 && m_split.table)
        model->setRecords(m_split.table, m_firstRecord, m_recordCount);
    clearSortIndicator(table);
}

// QWizard calls this when a page is left by Back: that page's rows are released and those of the
// page before are put back. The slices have to stop first, since they read the models that are
// emptied below.
void TransferCSV::cleanupPage(int id)
{
    // The work of the page left (its columns fitted, its rows gathered) is of no more use.
    stopSlices();
    if (id == 2) {
        dropRows();
        releaseRows(ui->table_result, m_resultModel);
        m_result = Result();
        showRowsAgain(ui->table_assign, m_assignModel);
    } else if (id == 1) {
        releaseRows(ui->table_assign, m_assignModel);
        showRowsAgain(ui->table_source, m_sourceModel);
    }
    QWizard::cleanupPage(id);
    updateBusy();
}

// Decides whether Next or Finish may go on; QWizard calls it for both, also when accept is called
// from code. A refusal is explained by a message where the user can act on it.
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
        // Comes first, because the check for required fields reads the column numbers it writes.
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
            // Duplicates are found by the title shown, not by the field's name; columns without a
            // field are passed over and may be as many as you like.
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
        // The first Finish arrives with m_rowsReady false, starts prepareRows and is refused. The
        // accept queued at the end of that work comes through here again with the rows ready, and
        // the wizard closes. An empty result starts nothing and the page stays.
        if (m_rowsReady)
            return !m_rows.isEmpty();
        // The rows are gathered first, the window answering; then the wizard finishes.
        if (m_result.ready && m_result.size() > 0)
            prepareRows();
        return false;
    default:
        return true;
    }
}
