#pragma once

#include "common/longtextdelegate.h"
#include "common/runningjobs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <QVariant>
#include <QWizard>

#include <functional>
#include <memory>

class CsvReadThread;
class QTimer;

namespace Ui {
class TransferCSV;
}

// The CSV import wizard: the user picks a CSV file and sees its lines split (page 0),
// assigns its columns to the fields of an import (page 1) and previews the rows that will
// be imported (page 2). It changes no project data.
//
// Each field is a hash with "name" (the key in the result rows), "display" (its title),
// optionally "column" (a CSV column name that selects it automatically) and "required".
//
// Calling order: construct on the stack with the view as parent, exec, and when it returns
// 1 read getPath and getRows.
//
// A file of any size leaves the window answering: it is read, decoded and split on a thread
// of its own (CsvReadThread, a running job), with its progress and a Stop under the preview,
// and the three tables are filled and fitted a slice of a few milliseconds at a time. Next
// and Finish wait until the work of their page is done (isBusy).
class TransferCSV : public QWizard
{
    Q_OBJECT
public:
    // A cell that keeps the text it is made with in itself, until a text is set: a file's
    // many cells cost one allocation less each than items that store every value in a list.
    class TextItem : public QTableWidgetItem
    {
    public:
        explicit TextItem(const QString &text, int type = Type)
            : QTableWidgetItem(type)
            , m_text(text)
        {
        }
        QVariant data(int role) const override;
        void setData(int role, const QVariant &value) override;
        QTableWidgetItem *clone() const override;

    private:
        // Null once a text was set: the item's list holds it then.
        QString m_text;
    };

    // A cell of the column-selection table. The "Imported as:" row (type 0) and the "CSV
    // name:" row (type 1) stay above the data cells (type 2) whichever way the table is sorted.
    // Until a colour is set, the two top rows read black and the data cells dark grey.
    class AssignItem : public TextItem
    {
    public:
        explicit AssignItem(int type, const QString &text = QString())
            : TextItem(text, type)
        {
        }
        QVariant data(int role) const override;
        QTableWidgetItem *clone() const override;
        bool operator<(const QTableWidgetItem &other) const override;
    };

    // The editor of the "Imported as:" row: a list of the fields, headed by an empty entry
    // that clears the assignment.
    class FieldDelegate : public QStyledItemDelegate
    {
    public:
        FieldDelegate(const QList<QHash<QString, QVariant>> &fields, QObject *parent);
        QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
        void setEditorData(QWidget *editor, const QModelIndex &index) const override;
        void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
        void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const override;

    private:
        QList<QHash<QString, QVariant>> m_fields;
    };

    // The delegate of the three tables: long texts painted and measured by their first
    // characters (LongTextDelegate). While their columns are fitted to their contents, it
    // measures a cell that shows only a text once per text and font: the tables show the
    // same texts, and a column often repeats its values (types, heights), while each
    // measure lays the text out anew.
    class MeasuringDelegate : public LongTextDelegate
    {
    public:
        explicit MeasuringDelegate(QObject *parent);
        QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
        // Fits the table's columns, or one of them, to their contents, its text cells
        // measured as above.
        void resizeColumnsToContents(QTableView *table);
        void resizeColumnToContents(QTableView *table, int column);
        // Forgets the sizes measured.
        void clear();

    private:
        bool m_measuring = false;
        mutable QFont m_font;
        mutable const QStyle *m_style = nullptr;
        mutable QHash<QString, QSize> m_sizes;
    };

    // At most this many fields of a line are read: a file picked by mistake cannot build a
    // table of millions of columns.
    static constexpr int MaxColumns = 1000;

    TransferCSV(QWidget *parent, const QList<QHash<QString, QVariant>> &fields, const QString &path);
    ~TransferCSV() override;

    // Asks for the file first: 0 without showing the wizard when none is chosen; otherwise 1
    // when the user finished on the last page, 0 when cancelled.
    int exec() override;
    // The chosen file.
    QString getPath() const;
    // One hash per imported row, from a field's "name" to the text of its cell; a field
    // without a column, or without a cell in that row, is absent.
    QList<QHash<QString, QVariant>> getRows() const;

    bool validateCurrentPage() override;
    void initializePage(int id) override;

public slots:
    void onFilePath();
    void onInitSource();
    void onInitAssign();
    void onInitResult();
    void onCurrentIdChanged(int id);
    void onAssignItemChanged(QTableWidgetItem *item);

    // Whether the file is being read or a table filled; Next and Finish wait meanwhile.
    bool isBusy() const;

private:
    class HoldRowOrder;

    QString filePath();
    void initSource(bool initial);
    // The delimiter chosen; a null character splits nothing.
    QChar delimiter() const;
    // Reads the file on its thread; initial decides the header box by the first row.
    void startReading(bool initial);
    // Stops a read under way and waits the moment it takes to end.
    void stopReading();
    void onStopReading();
    void onReadingEnded();
    void showReading(bool shown);
    void showReadingProgress();
    // The rows read, as the header box takes them, into the preview.
    void applySource(bool initial);
    void fillSource(bool fit);
    // Empties the table, a slice at a time when it is large, then runs then.
    void emptyThen(QTableWidget *table, const std::function<void()> &then);
    // The column-selection table for the rows; the result rows and their preview.
    void fillAssign(bool automatic);
    void fillResult(const QList<QPair<int, QString>> &assignments);
    // Fills the rows from firstRow on, fillRow(i) filling the i-th, a slice at a time, with
    // the order of the rows held until they are in; then fits the columns (fit) and runs then.
    void fillRows(QTableWidget *table, int firstRow, int count, const std::function<void(int)> &fillRow, bool fit,
                  std::shared_ptr<HoldRowOrder> holding, const std::function<void()> &then = {});
    // Runs work a slice at a time, after the event loop's turns, until it returns true (done);
    // work watches the slice's clock. It replaces any work under way.
    void runSlices(const std::function<bool(const QElapsedTimer &slice)> &work);
    void stopSlices();
    void onSlice();
    // Next and Finish answer only when nothing is under way.
    void updateBusy();
    // Shows under the source table why the file cannot be imported, or nothing.
    void showSourceProblem();
    void initAssign(bool automatic);
    void saveFields();
    QHash<QString, QVariant> findField(const QString &columnName) const;
    void updateAssignColumns();
    void drawColumn(int column, bool duplicate);
    int firstDataRow() const;

    Ui::TransferCSV *ui;
    MeasuringDelegate *m_measuring;
    QList<QHash<QString, QVariant>> m_fields;
    QStringList m_columns;
    // The rows of the file last read, split, the header row among them, with how they were
    // read and the file's size and time of change then: a change of the header box alone
    // takes them again without reading the file anew.
    struct Split
    {
        QString path;
        QChar delimiter;
        QString comment;
        qint64 size = -1;
        QDateTime modified;
        QList<QStringList> rows;
        int columnCount = 0;
        int comments = 0; // comment lines skipped
        int openLine = 0; // where a quoted field begins that the file never closes
    };
    Split m_split;
    CsvReadThread *m_reader = nullptr;
    std::unique_ptr<RunningJobs::Registration> m_readerRunning;
    bool m_readInitial = false;
    QTimer *m_readingTimer;
    QTimer *m_sliceTimer;
    std::function<bool(const QElapsedTimer &)> m_slices;
    quint64 m_sliceWork = 0; // counts the works begun and stopped
    QList<QStringList> m_source;
    QList<QHash<QString, QVariant>> m_rows;
    // Why the file cannot be imported (unreadable, empty, a quote left open...); empty while
    // it can.
    QString m_sourceProblem;
};
