#pragma once

#include "common/runningjobs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QVector>
#include <QWizard>

#include <functional>
#include <memory>
#include <vector>

class CsvAssignModel;
class CsvReadThread;
class CsvTable;
class CsvTableModel;
class QTableView;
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
// A file of any size and shape leaves the window answering and its memory bounded: it is
// read, decoded and split on a thread of its own (CsvReadThread, a running job), with its
// progress and a Stop under the preview, into one CsvTable, which the three pages show
// through models (CsvTableModel, CsvAssignModel) that the views ask for the rows they show.
// Whatever takes longer (fitting many columns, gathering the result, the rows handed over at
// Finish) runs a slice of a few milliseconds at a time; Next and Finish wait until the work
// of their page is done (isBusy).
class TransferCSV : public QWizard
{
    Q_OBJECT
public:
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
    // without a column, or without a cell in that row, is absent. Rows of the same texts
    // share one hash, and a text that many rows hold is one string.
    QList<QHash<QString, QVariant>> getRows() const;
    // The line of the file each of those rows begins on.
    QVector<int> getLines() const;

    bool validateCurrentPage() override;
    void initializePage(int id) override;
    void cleanupPage(int id) override;

public slots:
    void onFilePath();
    void onInitSource();
    void onInitAssign();
    void onInitResult();
    void onCurrentIdChanged(int id);

    // Whether the file is being read, a table sorted or fitted, or the rows gathered; Next
    // and Finish wait meanwhile.
    bool isBusy() const;

private:
    class RowBuilder;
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
    // The records read, as the header box takes them, into the preview.
    void applySource(bool initial);
    // Fits the table's columns to their contents, a few columns a slice, then runs then.
    void fitColumns(QTableView *table, const std::function<void()> &then = {});
    // Fits one column to its contents, a column of long texts to half the wizard's width:
    // the titles of the columns stay in view, the long texts elided. A column of the
    // column-selection table is at least as wide as the list of fields it offers.
    void fitColumn(QTableView *table, int column);
    // Runs work a slice at a time, after the event loop's turns, until it returns true (done);
    // work watches the slice's clock. It replaces any work under way.
    void runSlices(const std::function<bool(const QElapsedTimer &slice)> &work);
    void stopSlices();
    void onSlice();
    // Next and Finish answer only when nothing is under way.
    void updateBusy();
    // Shows under the source table why the file cannot be imported, or nothing.
    void showSourceProblem();
    // What reading the file changed or left out, each with the first line concerned.
    QStringList readingNotes(const CsvReadThread &reader) const;
    // The rows of the file shown on the first page, and what reading it changed.
    void showSourceRows();
    // The rows the preview of the result shows, those left out and why, and what reading
    // the file changed: all said before Finish.
    void showResultRows();
    void initAssign(bool automatic);
    void saveFields();
    QHash<QString, QVariant> findField(const QString &columnName) const;
    // The columns assigned, in column order, with their fields' names.
    QList<QPair<int, QString>> assignments() const;
    // The result row of a record.
    QHash<QString, QVariant> resultRow(int record) const;
    // Gathers the result rows a slice at a time for Finish, then finishes.
    void prepareRows();
    void showPreparing(bool shown);
    // Forgets the rows gathered for Finish.
    void dropRows();
    // A page's table lets go of its rows while another page shows, the room its header
    // kept for them too: a file of millions of short lines is not held three times over.
    void releaseRows(QTableView *table, CsvTableModel *model);
    // The rows of the file again, in file order, when the page shows again.
    void showRowsAgain(QTableView *table, CsvTableModel *model);

    Ui::TransferCSV *ui;
    CsvTableModel *m_sourceModel;
    CsvAssignModel *m_assignModel;
    CsvTableModel *m_resultModel;
    QList<QHash<QString, QVariant>> m_fields;
    QStringList m_columns;
    // The records of the file last read, the header row among them, with how they were read
    // and the file's size and time of change then: a change of the header box alone takes
    // them again without reading the file anew.
    struct Split
    {
        QString path;
        QChar delimiter;
        QString comment;
        qint64 size = -1;
        QDateTime modified;
        std::shared_ptr<const CsvTable> table;
        int columnCount = 0;
        int comments = 0; // comment lines skipped
        QStringList notes; // what reading changed or left out, with its lines
    };
    Split m_split;
    // The records the source preview shows: the file's, after the header row when it is one.
    int m_firstRecord = 0;
    int m_recordCount = 0;
    CsvReadThread *m_reader = nullptr;
    std::unique_ptr<RunningJobs::Registration> m_readerRunning;
    bool m_readInitial = false;
    QTimer *m_readingTimer;
    QTimer *m_sliceTimer;
    std::function<bool(const QElapsedTimer &)> m_slices;
    quint64 m_sliceWork = 0; // counts the works begun and stopped
    // The result: the records of the rows imported, in the order of the column-selection
    // table, and the fields' assignments then.
    struct Result
    {
        bool ready = false;
        // The records listed, or, without a list, a run of them in file order (the usual
        // case, which costs nothing however long the file).
        std::shared_ptr<const std::vector<quint32>> listed;
        int first = 0;
        int count = 0;
        int size() const { return listed ? int(listed->size()) : count; }
        int at(int row) const { return listed ? int((*listed)[size_t(row)]) : first + row; }
    };
    Result m_result;
    QList<QPair<int, QString>> m_resultAssignments;
    // The records left out of the result (none of their assigned cells exists), and the
    // line of the first.
    int m_leftOut = 0;
    int m_firstLeftOutLine = 0;
    // The rows handed over, gathered at Finish, and the lines they come from.
    QList<QHash<QString, QVariant>> m_rows;
    QVector<int> m_rowLines;
    bool m_rowsReady = false;
    // Why the file cannot be imported (unreadable, empty...); empty while it can.
    QString m_sourceProblem;
    // The width the editor of the "Imported as:" row needs to show a field's title.
    int m_fieldEditorWidth = 0;
};
