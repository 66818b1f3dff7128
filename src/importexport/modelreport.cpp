/*
 * Turns table and tree views, or ready-made lines, into comma-separated text for a file or the
 * clipboard, and reads such files back as rows. A ModelReport is a child of its view and finds the
 * view again through parent(), whose type decides between the table and the tree code. File output
 * goes through CsvFileWriter in the order open, write, commit, and the static m_dir takes the
 * file's folder only once that has succeeded. Import joins the file's lines into records, maps
 * header names to column numbers and splits the data records with parseCSV. wrapValue and parseCSV
 * are two sides of the same quoting rules, so a change to one must be matched in the other.
 */
#include "importexport/modelreport.h"

#include "common/log.h"
#include "common/promptservice.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTextStream>
#include <QTreeView>

#include <algorithm>
#include <set>

namespace {

// wrapValue encloses a value for this character only, so its fields suit a comma-separated file;
// parseCSV takes its delimiter from the caller.
const QLatin1Char kSeparator(',');
const QLatin1Char kLineFeed('\n');

// The remembered folder, else the user's documents.
QString exportFolder()
{
    const QString remembered = ModelReport::GetDir();
    if (!remembered.isEmpty())
        return remembered;
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : documents.first();
}

QString exportTitle()
{
    return ModelReport::tr("Export");
}

void warnCannotExport(QWidget *parent, const QString &path)
{
    PromptService::getInstance()->message(QMessageBox::Warning, parent, exportTitle(),
                                          ModelReport::tr("Error, unable to open file for exporting") +
                                                  QStringLiteral("\n'%1'").arg(path),
                                          QMessageBox::Cancel);
}

// Writes a CSV file whole or not at all: the text goes to a temporary file that replaces
// the chosen one only once every byte is written, so a full disk leaves the old file as
// it was. The stream writes UTF-8 behind a byte-order mark.
class CsvFileWriter
{
public:
    // Only stores the path. Nothing is created on disk before open(), and stream() has no device
    // to write to until open() has returned true.
    explicit CsvFileWriter(const QString &path)
        : m_file(path)
    {
    }

    bool open()
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
            return false;
        m_stream.setDevice(&m_file);
        // The codec and the mark are set before any text is written, since the mark can stand only
        // at the very start of the file.
        m_stream.setCodec("UTF-8");
        m_stream.setGenerateByteOrderMark(true);
        return true;
    }

    QTextStream &stream() { return m_stream; }

    // Ends the writing, and must be called for the chosen file to change: a writer destroyed
    // without it discards the temporary file.
    bool commit()
    {
        // The stream holds text in its own buffer, so it is flushed before the status checks; an
        // error that shows only while the last text is written out would be missed otherwise.
        m_stream.flush();
        const bool written = m_stream.status() == QTextStream::Ok && m_file.flush() &&
                             m_file.error() == QFileDevice::NoError;
        if (!written) {
            // After cancelWriting(), commit() does not replace the chosen file but drops the
            // temporary one.
            m_file.cancelWriting();
            m_file.commit();
            return false;
        }
        return m_file.commit();
    }

private:
    // Declared before the stream so that it is destroyed after it: the stream's destructor may
    // still flush to this device.
    QSaveFile m_file;
    QTextStream m_stream;
};

// Asks isHidden() and not isVisible(), so the header of a view on a tab that is not in front still
// counts as shown. A null header counts as not shown.
bool headerShown(const QHeaderView *header)
{
    return header && !header->isHidden();
}

} // namespace

// Empty until SetDir() or a successful export or import fills it; while it is empty,
// exportFolder() falls back to the documents folder.
QString ModelReport::m_dir;

// The view must not be null, because initActions() adds actions to it at once. It must also stay
// the parent, as copy, export and proposedName() reach it through parent().
ModelReport::ModelReport(QAbstractItemView *view, const QString &reportName)
    : QObject(view)
    , m_reportName(reportName)
{
    initActions(view);
}

ModelReport::~ModelReport() = default;

// A report name is returned as it stands, with no ".csv" added. Otherwise the walk starts at the
// view itself and goes up through its parents, looking only at docks and windows. One whose title
// gives an empty file name does not stop the walk, so an untitled dock yields to the window around
// it; if none gives a name, "Table" is used.
QString ModelReport::proposedName() const
{
    if (!m_reportName.isEmpty())
        return m_reportName;
    QString title;
    for (const QWidget *widget = qobject_cast<const QWidget *>(parent()); widget && title.isEmpty();
         widget = widget->parentWidget()) {
        if (qobject_cast<const QDockWidget *>(widget) || widget->isWindow())
            title = PromptService::fileNameOf(widget->windowTitle());
    }
    return (title.isEmpty() ? tr("Table") : title) + QStringLiteral(".csv");
}

void ModelReport::initActions(QAbstractItemView *view)
{
    m_copyAction = new QAction(tr("Copy to Clipboard"), this);
    m_copyAction->setShortcut(QKeySequence(Qt::Key_F4));
    // The keys work only while the view itself has the focus, so several views in one window can
    // each have F4 and F7 without the shortcuts becoming ambiguous.
    m_copyAction->setShortcutContext(Qt::WidgetShortcut);
    // Callers of addActionInMenu() find the action by this name, so it must not change without
    // them, nor be translated.
    m_copyAction->setObjectName(QStringLiteral("action_copy_to_clipboard"));
    connect(m_copyAction, &QAction::triggered, this, &ModelReport::onCopy);
    view->addAction(m_copyAction);

    // A child of the view: it may outlive this object as long as the view does.
    m_exportAction = new QAction(tr("Export All as CSV"), view);
    m_exportAction->setShortcut(QKeySequence(Qt::Key_F7));
    m_exportAction->setShortcutContext(Qt::WidgetShortcut);
    m_exportAction->setObjectName(QStringLiteral("action_export_into_csv"));
    // Qt drops this connection when the ModelReport is destroyed, so an action left behind in the
    // view then triggers nothing.
    connect(m_exportAction, &QAction::triggered, this, &ModelReport::onExport);
    view->addAction(m_exportAction);
}

// Takes the folder without checking it. An empty string brings back the documents folder as the
// starting point.
void ModelReport::SetDir(const QString &dir)
{
    m_dir = dir;
}

QString ModelReport::GetDir()
{
    return m_dir;
}

void ModelReport::setHeader(const QStringList &lines)
{
    m_header = lines;
}

void ModelReport::setShowHiddenRows(bool show)
{
    m_showHiddenRows = show;
}

void ModelReport::setShowHiddenColumns(bool show)
{
    m_showHiddenColumns = show;
}

void ModelReport::setRowNumberTitle(const QString &title)
{
    m_rowNumberTitle = title;
}

// The menu shows the widget's own action and does not own it, so the menu entry and the shortcut
// run the same slot, and a disabled action is disabled in both places.
QAction *ModelReport::addActionInMenu(QMenu *menu, QWidget *widget, const QString &objectName)
{
    if (!menu || !widget)
        return nullptr;
    const QList<QAction *> actions = widget->actions();
    for (QAction *action : actions) {
        if (action->objectName() == objectName) {
            menu->addAction(action);
            return action;
        }
    }
    return nullptr;
}

// The lines go out exactly as given: nothing is quoted here, so the caller must have passed its
// values through wrapValue(). Success shows no message; the caller learns of it from the return
// value.
bool ModelReport::exportIntoCSV(QWidget *parent, const QString &proposedName, const QStringList &lines)
{
    QString proposal = proposedName;
    const QFileInfo proposed(proposedName);
    const QString folder = proposed.path();
    // QFileInfo gives "." as the path of a bare file name. With "/data" remembered, "anchors.csv"
    // becomes "/data/anchors.csv", while "/tmp/anchors.csv" is offered unchanged. An empty name
    // offers the folder alone.
    if (folder.isEmpty() || folder == QLatin1String(".")) {
        proposal = exportFolder();
        if (!proposed.fileName().isEmpty())
            proposal += QDir::separator() + proposed.fileName();
    }
    const QString path = PromptService::getInstance()->saveFile(parent, exportTitle(), proposal,
                                                                tr("CSV (*.csv);;All files (*.*)"));
    if (path.isEmpty())
        return false;

    CsvFileWriter writer(path);
    if (!writer.open()) {
        warnCannotExport(parent, path);
        return false;
    }
    writer.stream() << lines.join(kLineFeed);
    if (!writer.commit()) {
        warnCannotExport(parent, path);
        return false;
    }
    SetDir(QFileInfo(path).absolutePath());
    return true;
}

// A file with a header and no data rows also gives an empty list, but without a message and with
// its folder remembered.
QVariantList ModelReport::importFromCSV(QWidget *parent, const QStringList &required, const QStringList &optional)
{
    const QString title = tr("Import CSV");
    QString start = GetDir();
    if (start.isEmpty())
        start = exportFolder();
    const QString path = PromptService::getInstance()->openFile(parent, title, start,
                                                                QStringLiteral("CSV file (*.csv);;All files (*.*)"));
    if (path.isEmpty())
        return {};

    QStringList lines;
    QString errorText;
    if (!readCSVFile(path, &lines, &errorText)) {
        const QString message = tr("Error, unable to open file for importing") + QStringLiteral("\n'%1'").arg(path);
        Log::error(message + kLineFeed + errorText);
        PromptService::getInstance()->message(QMessageBox::Warning, parent, title, message, QMessageBox::Cancel);
        return {};
    }
    int openLine = 0;
    // An unclosed quote ends the import with no rows, even though joinCSVRecords() also gives
    // records read with that quote as a character.
    if (!joinCSVRecords(lines, QStringLiteral("#"), &lines, &openLine)) {
        const QString message = unclosedQuoteMessage(path, openLine);
        Log::error(message);
        PromptService::getInstance()->message(QMessageBox::Warning, parent, title, message, QMessageBox::Cancel);
        return {};
    }
    if (lines.isEmpty())
        return {};

    // Upper-case column name to column number. The first record is the header even when it starts
    // with "#", as in a table export with the default row-number title: "#,Name" gives "#" column
    // 0 and "NAME" column 1. When a name occurs twice, the later column replaces the earlier.
    QHash<QString, int> header;
    const QStringList names = parseCSV(lines.first(), kSeparator);
    for (int column = 0; column < names.size(); ++column)
        header.insert(names.at(column).toUpper(), column);

    QStringList missing;
    QList<QPair<QString, int>> columns;
    // The missing names are collected before giving up, so that one message can list them
    // together.
    for (const QString &name : required) {
        const auto found = header.constFind(name.toUpper());
        if (found == header.constEnd())
            missing.append(name);
        else
            columns.append({name, found.value()});
    }
    if (!missing.isEmpty()) {
        const QString message = tr("The selected file does not have the required columns: ") +
                                missing.join(QStringLiteral(", "));
        Log::error(message);
        PromptService::getInstance()->message(QMessageBox::Warning, parent, title, message, QMessageBox::Cancel);
        return {};
    }
    for (const QString &name : optional) {
        const auto found = header.constFind(name.toUpper());
        if (found != header.constEnd())
            columns.append({name, found.value()});
    }

    QVariantList rows;
    for (int index = 1; index < lines.size(); ++index) {
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = parseCSV(line, kSeparator);
        QVariantHash row;
        for (const auto &column : qAsConst(columns)) {
            // A row shorter than the header has no key for the absent column, which a caller can
            // tell from a key with an empty field.
            if (column.second < fields.size())
                row.insert(column.first, fields.at(column.second));
        }
        rows.append(row);
    }
    SetDir(QFileInfo(path).absolutePath());
    return rows;
}

QStringList ModelReport::parseCSV(const QString &line, const QChar &delimiter)
{
    return parseCSV(line, delimiter, -1, nullptr);
}

// Walks the line once, one field per turn of the loop. A negative maxFields means no limit. Fields
// past the limit are still scanned with full quoting, so that a delimiter inside quotes does not
// upset the count in *dropped. An empty line gives one empty field, and "a," gives two, "a" and an
// empty one.
QStringList ModelReport::parseCSV(const QString &line, const QChar &delimiter, int maxFields, int *dropped)
{
    const QChar quote = QLatin1Char('"');
    const QChar *it = line.constData();
    const QChar *const end = it + line.size();

    // One allocation for the list: a line holds at most one field more than delimiters.
    int expected = 1 + int(std::count(it, end, delimiter));
    if (maxFields >= 0)
        expected = std::min(expected, maxFields);
    QStringList fields;
    fields.reserve(expected);

    // Appends the text from at up to the next delimiter as an unquoted field: its quotes are
    // characters, a doubled one standing for one. Returns where the field ends.
    QString built;
    const auto unquoted = [&](const QChar *at, bool keep) {
        const QChar *const start = at;
        bool quotes = false;
        while (at != end && *at != delimiter) {
            quotes = quotes || *at == quote;
            ++at;
        }
        if (!keep)
            return at;
        // Most fields hold no quote: their text is taken in one copy.
        if (!quotes) {
            built.append(start, int(at - start));
            return at;
        }
        for (const QChar *c = start; c != at; ++c) {
            built.append(*c);
            // Skips the second quote of a pair, so 5"" is read as 5". A single quote is kept as it
            // is.
            if (*c == quote && c + 1 != at && c[1] == quote)
                ++c;
        }
        return at;
    };

    int skipped = 0;
    for (;;) {
        const bool keep = maxFields < 0 || fields.size() < maxFields;
        built.resize(0);
        const QChar *start = it;
        // Stops at the delimiter even if it is white space itself, as a tab is; otherwise empty
        // fields between tabs would be swallowed.
        while (start != end && *start != delimiter && start->isSpace())
            ++start;
        const QChar *run = start;
        while (run != end && *run == quote)
            ++run;
        bool done = false;
        // The number of leading quotes decides. An odd run opens a quoted field, and the rest of
        // the run is doubled quotes: """a,b" has three, one opening and one pair, and gives "a,b
        // with its leading quote. An even run is pairs only, so ""x"" is an unquoted field that
        // gives "x".
        if ((run - start) % 2 == 1) {
            // A quoted field: a doubled quote is a quote character, the next single one closes
            // the quotes, and what follows up to the delimiter is text of the field.
            if (keep) {
                for (int pair = 0; pair < (run - start) / 2; ++pair)
                    built.append(quote);
            }
            const QChar *at = run;
            for (; at != end; ++at) {
                if (*at == quote) {
                    if (at + 1 != end && at[1] == quote) {
                        if (keep)
                            built.append(quote);
                        ++at;
                        continue;
                    }
                    break;
                }
                if (keep)
                    built.append(*at);
            }
            if (at != end) {
                // Text after the closing quote still belongs to the field: "a,b" (True) is read as
                // a,b (True).
                it = unquoted(at + 1, keep);
                done = true;
            } else {
                // The quotes never close: the quote is a character of a field without them.
                built.resize(0);
            }
        }
        if (!done)
            it = unquoted(it, keep);
        // Trimming comes after unquoting, so blanks at the ends are lost even when they stood
        // inside the quotes.
        if (keep)
            fields.append(built.trimmed());
        else
            ++skipped;
        if (it == end)
            break;
        ++it; // past the delimiter
    }
    if (dropped)
        *dropped = skipped;
    return fields;
}

// Examples: 5" becomes 5"", and a,"b" becomes "a,""b""". Doubling without enclosing still reads
// back, because a value that begins with quotes then begins with an even run, which parseCSV does
// not take for an opening quote.
QString ModelReport::wrapValue(const QString &value)
{
    const QChar quote = QLatin1Char('"');
    // One look at each character: most values hold none of the three.
    bool enclose = false;
    bool quotes = false;
    for (const QChar c : value) {
        if (c == kSeparator || c == kLineFeed || c == QLatin1Char('\r')) {
            enclose = true;
            // Stopping early is enough: an enclosed value has its quotes doubled whether or not
            // one has been seen yet.
            break;
        }
        quotes = quotes || c == quote;
    }
    if (enclose) {
        QString quoted = value;
        quoted.replace(quote, QStringLiteral("\"\""));
        return quote + quoted + quote;
    }
    if (quotes) {
        QString doubled = value;
        return doubled.replace(quote, QStringLiteral("\"\""));
    }
    return value;
}

// Not translated, unlike the words display() uses, so the text is the same in every interface
// language.
QString ModelReport::boolValue(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void ModelReport::onCopy()
{
    QString text;
    if (auto *table = qobject_cast<QTableView *>(parent()))
        text = copyTableView(table);
    else if (auto *tree = qobject_cast<QTreeView *>(parent()))
        text = copyTreeView(tree);
    // Empty text, as from a view that is neither a table nor a tree, leaves the clipboard as it
    // was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void ModelReport::onExport()
{
    auto *view = qobject_cast<QWidget *>(parent());
    QString proposal = exportFolder();
    // A remembered path that already ends in "csv", such as "/data/last.csv", is offered as it
    // stands; "/data" gets the proposed name appended.
    if (!QFileInfo(proposal).fileName().endsWith(QLatin1String("csv")))
        proposal += QDir::separator() + proposedName();
    const QString path = PromptService::getInstance()->saveFile(view, exportTitle(), proposal,
                                                                tr("CSV (*.csv);;All files (*.*)"));
    if (path.isEmpty())
        return;

    CsvFileWriter writer(path);
    if (!writer.open()) {
        warnCannotExport(view, path);
        return;
    }
    QTextStream &stream = writer.stream();
    // By reference, so the completed line is stored: "Units: mm" becomes "#Units: mm" with a line
    // feed, and the next export finds nothing to add. The line feed also lets the table or tree
    // code begin on a fresh line.
    for (QString &line : m_header) {
        if (!line.startsWith(QLatin1Char('#')))
            line.prepend(QLatin1Char('#'));
        if (!line.endsWith(kLineFeed))
            line.append(kLineFeed);
        stream << line;
    }
    int count = 0;
    if (auto *table = qobject_cast<QTableView *>(view)) {
        count = exportTableView(stream, table);
    } else if (auto *tree = qobject_cast<QTreeView *>(view)) {
        // The confirmation counts data lines, as for a table.
        count = exportTreeView(stream, tree);
        // exportTreeView() counts the header line: a header and three rows return 4, and 3 is
        // reported. The condition matches the one under which it writes a header, so a view
        // without a model stays at 0.
        if (tree->model() && headerShown(tree->header()))
            --count;
    }
    if (!writer.commit()) {
        warnCannotExport(view, path);
        return;
    }
    SetDir(QFileInfo(path).absolutePath());
    // With no data lines the file is still written, but no confirmation is shown.
    if (count >= 1) {
        PromptService::getInstance()->message(QMessageBox::Information, view, exportTitle(),
                                              QStringLiteral("%1 items were successfully saved in \"%2\".")
                                                      .arg(count)
                                                      .arg(path),
                                              QMessageBox::Ok);
    }
}

// Copies a grid of the rows and columns that hold a selected visible cell, in view-independent
// model order. Selecting (1,0) and (3,2) gives the lines "1,a," and "2,,c": unselected cells stay
// empty so that columns line up, and the leading number counts copied lines, not model rows.
QString ModelReport::copyTableView(QTableView *view) const
{
    const QAbstractItemModel *model = view->model();
    if (!model || !view->selectionModel())
        return QString();
    // Ordered sets, because the selection model lists cells in no useful order and repeats rows
    // and columns.
    std::set<int> rows;
    std::set<int> columns;
    QSet<QPair<int, int>> selected;
    const QModelIndexList indexes = view->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        if (view->isRowHidden(index.row()) || view->isColumnHidden(index.column()))
            continue;
        rows.insert(index.row());
        columns.insert(index.column());
        selected.insert({index.row(), index.column()});
    }

    QStringList lines;
    if (headerShown(view->horizontalHeader())) {
        QString line = QStringLiteral("#");
        for (int column : columns)
            line += kSeparator + wrapValue(model->headerData(column, Qt::Horizontal).toString());
        lines.append(line);
    }
    int number = 0;
    for (int row : rows) {
        QString line = QString::number(++number);
        for (int column : columns) {
            line += kSeparator;
            if (selected.contains({row, column}))
                line += display(model->index(row, column));
        }
        lines.append(line);
    }
    return lines.join(kLineFeed);
}

QString ModelReport::copyTreeView(QTreeView *view) const
{
    const QAbstractItemModel *model = view->model();
    if (!model || !view->selectionModel())
        return QString();
    std::set<int> columns;
    QModelIndexList indexes;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected) {
        if (view->isRowHidden(index.row(), index.parent()) || view->isColumnHidden(index.column()))
            continue;
        columns.insert(index.column());
        indexes.append(index);
    }
    // Puts cells in the order the tree shows them from top to bottom. Siblings compare by row,
    // then column; cells under different parents compare by their paths from the root, where
    // compareRows() returns 1 for "comes first".
    std::stable_sort(indexes.begin(), indexes.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        if (a.parent() == b.parent())
            return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
        return compareRows(findRows(a), findRows(b)) == 1;
    });

    QStringList lines;
    if (headerShown(view->header())) {
        QString line = QStringLiteral("#");
        for (int column : columns)
            line += kSeparator + wrapValue(model->headerData(column, Qt::Horizontal).toString());
        lines.append(line);
    }
    int number = 0;
    QModelIndex previous;
    for (const QModelIndex &index : qAsConst(indexes)) {
        // A change of parent or row starts a new numbered line. This relies on the sort having put
        // the cells of a row side by side. The first cell meets an invalid previous index and so
        // starts a line, which means lines.last() has one to append to.
        if (!previous.isValid() || previous.parent() != index.parent() || previous.row() != index.row())
            lines.append(QString::number(++number));
        lines.last() += kSeparator + display(index);
        previous = index;
    }
    return lines.join(kLineFeed);
}

int ModelReport::exportTableView(QTextStream &stream, QTableView *view) const
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return 0;
    // Chosen once, so that the header and the rows have the same columns.
    QVector<int> columns;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (m_showHiddenColumns || !view->isColumnHidden(column))
            columns.append(column);
    }
    const bool verticalHeader = headerShown(view->verticalHeader());
    // Line feeds and separators are written before everything but the first item, which leaves
    // none trailing at the end of a line or of the file.
    bool firstLine = true;
    if (headerShown(view->horizontalHeader())) {
        bool firstField = true;
        if (verticalHeader) {
            stream << wrapValue(m_rowNumberTitle);
            firstField = false;
        }
        for (int column : qAsConst(columns)) {
            if (!firstField)
                stream << kSeparator;
            stream << wrapValue(model->headerData(column, Qt::Horizontal).toString());
            firstField = false;
        }
        firstLine = false;
    }

    int count = 0;
    const int rowCount = model->rowCount();
    for (int row = 0; row < rowCount; ++row) {
        if (!m_showHiddenRows && view->isRowHidden(row))
            continue;
        bool firstField = true;
        QString rowHeader;
        if (verticalHeader) {
            rowHeader = model->headerData(row, Qt::Vertical).toString();
            // The row a table offers for a new entry.
            if (rowHeader == QLatin1String("*"))
                continue;
        }
        if (!firstLine)
            stream << kLineFeed;
        firstLine = false;
        if (verticalHeader) {
            stream << rowHeader;
            firstField = false;
        }
        for (int column : qAsConst(columns)) {
            if (!firstField)
                stream << kSeparator;
            firstField = false;
            const QModelIndex index = model->index(row, column);
            QVariant value = model->data(index, ExportRole);
            // Only an invalid answer falls back to the display text; a valid but empty one is
            // exported as an empty field.
            if (!value.isValid())
                value = model->data(index, Qt::DisplayRole);
            stream << wrapValue(value.toString());
        }
        ++count;
    }
    return count;
}

int ModelReport::exportTreeView(QTextStream &stream, QTreeView *view) const
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return 0;
    // Passed by reference through the recursion. It counts lines and also tells exportLine()
    // whether a line feed is due, so the header must be counted before the first row is written.
    int counter = 0;
    if (headerShown(view->header())) {
        bool firstField = true;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!m_showHiddenColumns && view->isColumnHidden(column))
                continue;
            if (!firstField)
                stream << kSeparator;
            firstField = false;
            stream << wrapValue(model->headerData(column, Qt::Horizontal).toString());
        }
        ++counter;
    }
    exportLevel(stream, view, QModelIndex(), 0, counter);
    return counter;
}

// Writes a row, then its children, before the next sibling. Hidden rows are skipped together with
// everything below them, while collapsed branches are written in full, as expansion is not looked
// at. Children are looked up under column 0.
void ModelReport::exportLevel(QTextStream &stream, QTreeView *view, const QModelIndex &parent, int depth,
                              int &counter) const
{
    const QAbstractItemModel *model = view->model();
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        if (!m_showHiddenRows && view->isRowHidden(row, parent))
            continue;
        exportLine(stream, view, parent, row, depth, counter);
        exportLevel(stream, view, model->index(row, 0, parent), depth + 1, counter);
    }
}

void ModelReport::exportLine(QTextStream &stream, QTreeView *view, const QModelIndex &parent, int row, int depth,
                             int &counter) const
{
    const QAbstractItemModel *model = view->model();
    if (counter > 0)
        stream << kLineFeed;
    bool firstField = true;
    const int columns = model->columnCount(parent);
    for (int column = 0; column < columns; ++column) {
        if (!m_showHiddenColumns && view->isColumnHidden(column))
            continue;
        if (!firstField)
            stream << kSeparator;
        firstField = false;
        // Two blanks per level in front of the first column, so depth 2 gives four. They stand
        // outside any quotes, and parseCSV drops them on reading.
        if (column == 0 && depth > 0)
            stream << QString(2 * depth, QLatin1Char(' '));
        const QModelIndex index = model->index(row, column, parent);
        QVariant value = model->data(index, ExportRole);
        if (!value.isValid())
            value = model->data(index, Qt::DisplayRole);
        stream << wrapValue(value.toString());
    }
    ++counter;
}

// The display text, with the check state added when the cell has one: "Visible" becomes "Visible
// (True)", and a cell without text gives just "True". A state that is not a number or not one of
// the three known values is ignored.
QString ModelReport::display(const QModelIndex &index) const
{
    // Wrapped before the state is added, so the state follows the closing quote, which parseCSV
    // reads as part of the same field.
    QString text = wrapValue(index.data(Qt::DisplayRole).toString());
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid())
        return text;
    bool isState = false;
    const int checkState = state.toInt(&isState);
    if (!isState)
        return text;
    QString word;
    switch (checkState) {
    case Qt::Checked:
        word = tr("True");
        break;
    case Qt::Unchecked:
        word = tr("False");
        break;
    case Qt::PartiallyChecked:
        word = tr("Partially");
        break;
    default:
        return text;
    }
    if (text.isEmpty())
        return word;
    return text + QStringLiteral(" (") + word + QLatin1Char(')');
}

// The row numbers from the top level down to the index: the third child of the first top-level row
// gives [0, 2]. An invalid index gives an empty list.
QVector<int> ModelReport::findRows(const QModelIndex &index) const
{
    QVector<int> rows;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        rows.prepend(at.row());
    return rows;
}

// The sign is the reverse of the usual comparison: 1 when first comes earlier, -1 when later, 0
// when equal. [0, 5] against [1] gives 1 at the first number. When one path begins the other, the
// shorter comes first, so a parent [0] precedes its child [0, 2].
int ModelReport::compareRows(const QVector<int> &first, const QVector<int> &second) const
{
    const int common = std::min(first.size(), second.size());
    for (int at = 0; at < common; ++at) {
        if (first.at(at) != second.at(at))
            return first.at(at) < second.at(at) ? 1 : -1;
    }
    if (first.size() == second.size())
        return 0;
    return first.size() < second.size() ? 1 : -1;
}
