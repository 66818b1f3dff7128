#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>

#include <memory>

class QAbstractItemView;
class QAction;
class QByteArray;
class QMenu;
class QModelIndex;
class QTableView;
class QTextStream;
class QTreeView;
class QWidget;

// Export of table and tree views. Attached to a view, it gives the view the actions
// "action_copy_to_clipboard" (F4) and "action_export_into_csv" (F7), which the view's
// context menu offers through addActionInMenu. The folder of the last export is shared by
// every view for the whole run.
//
// It also holds the program's one CSV dialect: a comma (or a caller's delimiter) between
// fields, double quotes around a field that holds one, a doubled double quote for a quote,
// white space at the ends of a field dropped.
class ModelReport : public QObject
{
    Q_OBJECT
public:
    // The data role a model may answer with the value to export in place of the display
    // text; an invalid answer falls back to the display text.
    static constexpr int ExportRole = Qt::UserRole + 5;

    // Becomes a child of the view; reportName is the file name the export proposes (see
    // proposedName).
    ModelReport(QAbstractItemView *view, const QString &reportName);
    ~ModelReport() override;

    // The file name the export proposes: the report's name, else one made of the title the user
    // sees the table under (its dock's or its window's), "Anchors.csv".
    QString proposedName() const;

    static void SetDir(const QString &dir);
    static QString GetDir();

    // Comment lines written at the top of every export ("#" and a line feed are added to
    // each line that lacks them, in place, at the first export).
    void setHeader(const QStringList &lines);
    // Whether exports include rows and columns the view hides (copies never do).
    void setShowHiddenRows(bool show);
    void setShowHiddenColumns(bool show);
    // The title of the row-number column a table export writes when the view shows row
    // numbers; "#" by default, which readers that skip comment lines take for one.
    void setRowNumberTitle(const QString &title);

    // Adds to menu the first action of widget with that object name and returns it; null,
    // and nothing added, when the widget has none.
    static QAction *addActionInMenu(QMenu *menu, QWidget *widget, const QString &objectName);

    // Writes ready-made lines to a CSV file the user chooses (proposedName is offered in the
    // remembered folder unless it names a folder of its own): UTF-8 with a byte-order mark,
    // lines separated by "\n" and no line break after the last. Remembers the file's folder.
    // False when no file was chosen or it could not be written (the user is told; a file
    // that was there keeps its bytes).
    static bool exportIntoCSV(QWidget *parent, const QString &proposedName, const QStringList &lines);

    // Asks for a CSV file whose first line names its columns and reads its rows: one hash a
    // data line, each required and found optional name (as the caller spells it) to the
    // field in its column, when the line has that many fields. Header names match whatever
    // their letter case; blank lines and lines starting with "#" are skipped. Empty when
    // cancelled, unreadable or a required column is missing (the user is told).
    static QVariantList importFromCSV(QWidget *parent, const QStringList &required, const QStringList &optional);

    // A CSV file's bytes, given piece by piece, read into the lines decodeCSVLines gives for
    // them whole: a large file need not be held as bytes, text and lines at once.
    class LineDecoder
    {
    public:
        LineDecoder();
        ~LineDecoder();
        LineDecoder(const LineDecoder &) = delete;
        LineDecoder &operator=(const LineDecoder &) = delete;

        // Decodes the next bytes and appends to *lines the lines they complete. False when
        // they show that the text is not UTF-8 after all: the decoder has started afresh as
        // Windows-1252, the lines it gave are void, and the caller gives it every byte again
        // from the first.
        bool add(const char *data, qint64 size, QStringList *lines);
        // After the last bytes: appends the last lines; false as add when the text ended
        // inside a UTF-8 sequence.
        bool finish(QStringList *lines);
        // Whether the text is read as Windows-1252.
        bool isEightBit() const { return m_encoding == Encoding::EightBit; }

    private:
        enum class Encoding { Unknown, Utf8Marked, Utf8, Utf16, EightBit };
        // Chooses the encoding by the first bytes and decodes them.
        void start(const QByteArray &head);
        void decode(const char *data, int size);
        // Hands out the lines that end in the text decoded so far.
        void takeLines(QStringList *lines);
        // Starts afresh as Windows-1252.
        void fallBack();

        Encoding m_encoding = Encoding::Unknown;
        QTextCodec *m_codec = nullptr;
        std::unique_ptr<QTextCodec::ConverterState> m_state;
        QByteArray m_head;    // the first bytes, until there are enough to tell the encoding
        QString m_pending;    // the text after the last line feed
        int m_searched = 0;   // the characters of m_pending searched for a line feed
        bool m_lineFeedSeen = false;
    };

    // The records of a file's lines, given one by one, as joinCSVRecords gives them.
    class RecordJoiner
    {
    public:
        explicit RecordJoiner(const QString &comment);
        // Takes the file's next line; appends the record it completes, if any, to *records.
        void add(const QString &line, QStringList *records);
        // After the last line: false when the lines ended inside a quoted field; *openLine is
        // then the 1-based line where that record begins.
        bool finish(int *openLine = nullptr) const;

    private:
        QString m_comment;
        QString m_record;
        bool m_quoted = false;
        int m_line = 0;  // lines taken
        int m_start = 0; // the 0-based line where the open record begins
    };

    // The lines of a CSV file's bytes, without their terminators. The text is decoded by its
    // byte-order mark (UTF-8, UTF-16 LE or BE), else as UTF-8 when valid, else as
    // Windows-1252 (then *eightBit is set). Lines end at a line feed (a carriage return
    // before it is dropped), or, in a file without any line feed, at each carriage return.
    static QStringList decodeCSVLines(const QByteArray &bytes, bool *eightBit = nullptr);
    // The same for a file; false, with the reason in *errorText, when it cannot be read. An
    // 8-bit file is reported in the log by name.
    static bool readCSVFile(const QString &path, QStringList *lines, QString *errorText = nullptr);
    // What the log says of a file read as Windows-1252.
    static QString eightBitMessage(const QString &path);

    // The records of a file's lines. A quoted field may hold line breaks and ends only at its
    // closing quote (the quoting of parseCSV), so a record ends at the first line end outside
    // quotes; the line breaks it spans stay in it as line feeds. A line that begins a record
    // and is blank, or begins with comment (when not empty) once trimmed, is a record of its
    // own whatever quotes it holds. False when the lines end inside a quoted field; *openLine
    // is then the 1-based line where that record begins, and *records holds the records
    // before it.
    static bool joinCSVRecords(const QStringList &lines, const QString &comment, QStringList *records,
                               int *openLine = nullptr);
    // The message for a file that ends inside the quoted field of the record on line.
    static QString unclosedQuoteMessage(const QString &path, int line);

    // One line (without terminator) split into fields at delimiter; never empty.
    static QStringList parseCSV(const QString &line, const QChar &delimiter);
    // The same, keeping at most maxFields fields; *dropped counts the fields left out.
    static QStringList parseCSV(const QString &line, const QChar &delimiter, int maxFields, int *dropped);
    // A value as a CSV field: with a comma or a line feed it is enclosed in double quotes,
    // its own quotes doubled; with only double quotes they are doubled, nothing enclosed.
    static QString wrapValue(const QString &value);
    static QString boolValue(bool value);

    // The clipboard text of the view's selection (empty without a model).
    QString copyTableView(QTableView *view) const;
    QString copyTreeView(QTreeView *view) const;
    // Write every row of the view; the number of data lines written (table) or of every
    // line, header included (tree).
    int exportTableView(QTextStream &stream, QTableView *view) const;
    int exportTreeView(QTextStream &stream, QTreeView *view) const;

public slots:
    void onCopy();
    void onExport();

private:
    void initActions(QAbstractItemView *view);

    void exportLevel(QTextStream &stream, QTreeView *view, const QModelIndex &parent, int depth, int &counter) const;
    void exportLine(QTextStream &stream, QTreeView *view, const QModelIndex &parent, int row, int depth,
                    int &counter) const;
    QString display(const QModelIndex &index) const;
    QVector<int> findRows(const QModelIndex &index) const;
    int compareRows(const QVector<int> &first, const QVector<int> &second) const;

    static QString m_dir;
    QAction *m_exportAction = nullptr;
    QAction *m_copyAction = nullptr;
    QString m_reportName;
    QStringList m_header;
    bool m_showHiddenRows = false;
    bool m_showHiddenColumns = false;
    QString m_rowNumberTitle = QStringLiteral("#");
};
