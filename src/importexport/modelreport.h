#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>
#include <QPair>
#include <QVector>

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
    //
    // The encoding is told by a byte-order mark (UTF-8, UTF-16 LE or BE); without one the
    // text is read as UTF-8, and a byte that is not part of a UTF-8 character is read as the
    // Windows-1252 character it stands for: a file saved by a spreadsheet in an 8-bit code
    // reads as it did there, and a UTF-8 file into which another tool pasted a line keeps
    // its own characters. The decoder tells which it was, with the first line concerned.
    // A line ends at a line feed, a carriage return, or both together, whatever the rest of
    // the file uses. NUL characters, which no text holds, are left out and counted.
    class LineDecoder
    {
    public:
        LineDecoder();
        ~LineDecoder();
        LineDecoder(const LineDecoder &) = delete;
        LineDecoder &operator=(const LineDecoder &) = delete;

        // Decodes the next bytes and appends to *lines the lines they complete. Always true:
        // no byte makes the decoder start afresh (kept for callers that read it so).
        bool add(const char *data, qint64 size, QStringList *lines);
        // After the last bytes: appends the last lines.
        bool finish(QStringList *lines);
        // Once finished: whether the file, without a mark, is 8-bit text (a byte outside
        // UTF-8 and no UTF-8 character beyond ASCII), read as Windows-1252 throughout.
        bool isEightBit() const;
        // Whether the file mixes UTF-8 characters with bytes that are not UTF-8: no one
        // encoding reads it, and the bytes outside UTF-8 were read as Windows-1252.
        bool isMixed() const;
        // The bytes read as Windows-1252 and the 1-based line of the first (0: none).
        qint64 eightBitBytes() const { return m_eightBitBytes; }
        int firstEightBitLine() const { return m_firstEightBitLine; }
        // The NUL characters left out and the 1-based line of the first (0: none).
        qint64 nulCharacters() const { return m_nuls; }
        int firstNulLine() const { return m_firstNulLine; }

    private:
        enum class Encoding { Unknown, Utf8Marked, Utf8, Utf16 };
        // Chooses the encoding by the first bytes and decodes them.
        void start(const QByteArray &head);
        void decode(const char *data, int size, bool last);
        // UTF-8, each byte outside it as its Windows-1252 character; a character cut at the
        // piece's end waits in m_carry for the next piece unless last.
        void decodeUtf8(const char *data, int size, bool last, QString *text);
        // Counts the line ends of newly decoded text, takes its NULs out and notes the lines
        // of what it found; from is where the new text begins in m_pending.
        void scanDecoded(int from, int firstEightBit);
        // Hands out the lines that end in the text decoded so far.
        void takeLines(QStringList *lines, bool last);

        Encoding m_encoding = Encoding::Unknown;
        QTextCodec *m_codec = nullptr;
        std::unique_ptr<QTextCodec::ConverterState> m_state;
        QByteArray m_head;    // the first bytes, until there are enough to tell the encoding
        QByteArray m_carry;   // the start of a UTF-8 character cut at a piece's end
        QString m_pending;    // the text after the last line end
        int m_searched = 0;   // the characters of m_pending searched for a line end
        int m_lineEnds = 0;   // the line ends decoded so far
        bool m_afterReturn = false; // the text decoded so far ends in a carriage return
        qint64 m_utf8Characters = 0; // characters beyond ASCII read as UTF-8
        qint64 m_eightBitBytes = 0;
        int m_firstEightBitLine = 0;
        qint64 m_nuls = 0;
        int m_firstNulLine = 0;
    };

    // The records of a file's lines, given one by one, as joinCSVRecords gives them, each
    // with the 1-based line it begins on.
    class RecordJoiner
    {
    public:
        // A null delimiter splits nothing: a quote opens a field only at a record's start.
        explicit RecordJoiner(const QString &comment, QChar delimiter = QLatin1Char(','));
        // Takes the file's next line; appends the record it completes, if any, to *records and
        // the line it begins on to *starts (when given).
        void add(const QString &line, QStringList *records, QVector<int> *starts = nullptr);
        // After the last line: false when the lines ended inside a quoted field; *openLine is
        // then the 1-based line where that field's quote stands. The lines from the record
        // it opened on are read again with that quote as a character and their records
        // appended (each such quote in turn).
        bool finish(QStringList *records = nullptr, QVector<int> *starts = nullptr, int *openLine = nullptr);
        // The records that span several lines, and the line the first begins on (0: none).
        int multiLineRecords() const { return m_multiLine; }
        int firstMultiLineRecord() const { return m_firstMultiLine; }

    private:
        // Scans a line of the record at hand for the quoting state after it; a field that
        // begins where m_forced points is read without quotes.
        void scan(const QString &line, int index);
        void complete(QStringList *records, QVector<int> *starts);

        QString m_comment;
        QChar m_delimiter;
        QString m_record;
        bool m_quoted = false;
        int m_line = 0;  // lines taken
        int m_start = 0; // the 0-based line where the open record begins
        int m_recordLines = 0; // the lines of the record at hand
        // Where the field stands whose quote is open: its line (0-based) and column.
        int m_openLine = -1;
        int m_openColumn = -1;
        // The fields read without quotes when the lines are read again: line and column.
        QVector<QPair<int, int>> m_forced;
        int m_firstOpenLine = 0; // the first open quote found at the end, 1-based
        int m_multiLine = 0;
        int m_firstMultiLine = 0;
    };

    // The lines of a CSV file's bytes, without their terminators, as LineDecoder reads them
    // (*eightBit set for an 8-bit file).
    static QStringList decodeCSVLines(const QByteArray &bytes, bool *eightBit = nullptr);
    // The same for a file; false, with the reason in *errorText, when it cannot be read. A
    // file read in an 8-bit code, in part or whole, is reported in the log by name.
    static bool readCSVFile(const QString &path, QStringList *lines, QString *errorText = nullptr);
    // What the log says of a file read as Windows-1252.
    static QString eightBitMessage(const QString &path);
    // What is said of a UTF-8 file with a line that is not: the first such line.
    static QString mixedEncodingMessage(const QString &path, int line);

    // The records of a file's lines. A field that begins with a quote (after blanks) is
    // quoted: it may hold delimiters and line breaks and ends only at its closing quote, a
    // doubled quote in it being a quote character; a quote anywhere else is a character of
    // its field (an inch mark), a doubled one standing for one. So a record ends at the first
    // line end outside quotes; the line breaks it spans stay in it as line feeds. A line that
    // begins a record and is blank, or begins with comment (when not empty) once trimmed, is
    // a record of its own whatever quotes it holds. False when the lines end inside a quoted
    // field; *openLine is then the 1-based line of its quote, and the lines from its record on
    // are read again with that quote as a character.
    static bool joinCSVRecords(const QStringList &lines, const QString &comment, QStringList *records,
                               int *openLine = nullptr, QChar delimiter = QLatin1Char(','));
    // The message for a file that ends inside the quoted field of the record on line.
    static QString unclosedQuoteMessage(const QString &path, int line);

    // One record split into fields at delimiter, with the quoting of joinCSVRecords; a quoted
    // field that the record never closes is read as if its quote were a character. Never
    // empty.
    static QStringList parseCSV(const QString &line, const QChar &delimiter);
    // The same, keeping at most maxFields fields; *dropped counts the fields left out.
    static QStringList parseCSV(const QString &line, const QChar &delimiter, int maxFields, int *dropped);
    // A value as a CSV field: with a comma or a line break it is enclosed in double quotes,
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
