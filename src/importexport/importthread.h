#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

class DataNode;
class NodesModel;

// Base of the CSV import jobs (anchors, trackables, radio nodes). A job is created by a panel
// from the rows the CSV wizard produced and run once by ProgressDialog: prepare checks the
// rows on the GUI thread, then the thread applies them. Afterwards the panel reads the file
// name and the counters for its report.
//
// The row checks below are shared by every job's own check of a row: each normalises the
// value under its key in place and returns the errors of that value.
class ImportThread : public QThread
{
    Q_OBJECT
public:
    using Row = QHash<QString, QVariant>;

    // One failed check of a row.
    struct Error
    {
        int line = 0;
        QString column;
        QString value;
        QString description;
    };

    ImportThread(QObject *parent, const QString &fileName, QList<QHash<QString, QVariant>> rows);
    ~ImportThread() override;

    // The window title of the import, e.g. "Importing Anchors".
    virtual QString getTitle() const;
    // The kind of item imported: plural for true ("Anchors"), singular for false.
    virtual QString getLabel(bool plural) const;
    // A number of the items imported, as the import's question counts them: "1 anchor".
    virtual QString countOf(int count) const;
    const QList<Error> &getErrors() const;
    // Minimum and maximum of the progress bar: a step a row.
    virtual QPair<int, int> getRange() const;
    // Checks the rows on the GUI thread before the thread starts and forecasts how many
    // items will be added and updated; returns the number of errors found. A row in error is
    // listed and logged; the others are forecast in turn (forecastRow), as the run will meet
    // them. When the project gives its radio nodes ids, the forecast stops at the first row
    // whose new radio node would find none left (rowsThatFit): the counts are those of the
    // rows before it, and the run stops there.
    //
    // It may run on a thread of its own (ProgressDialog runs it so): the rows' own checks run
    // there, and whatever reads the model or its items runs on the model's thread, a visit
    // of a few milliseconds at a time. A break asked for ends it early; what it found then
    // is void.
    virtual int prepare(int &toAdd, int &toUpdate);
    // How far the check pass is: it counts to twice the number of rows, once for the rows'
    // own checks and once for their matching with the items there are. From any thread.
    int checkedRows() const;
    // After prepare: how many rows, from the first, the import can apply before the network
    // runs out of node ids for the radio nodes it adds; -1 when every row can be applied.
    int rowsThatFit() const;
    // After prepare: what the user should know before the import starts, a paragraph of
    // plain text each: the rows that repeat a name, and the rows that do not fit.
    QStringList forecastNotes() const;

    // The live node of the model with this MAC in either of its spellings, 12 characters or
    // 16 with "FFFE" in the middle; null when there is none. The import compares every MAC
    // it reads in the 16-character form (fullMacAddress).
    static DataNode *findNodeByAnyMac(const NodesModel *model, const QString &mac);

    // A MAC written in groups of two digits with colons or dashes between them
    // ("70:B3:D5:00:00:00", "70-B3-D5-00-00-00") without them; any other text as it is.
    static QString macWithoutSeparators(const QString &mac);

    // The line of the file each row comes from, as the wizard read them (a header row, blank
    // and comment lines and line breaks inside quotes put the rows on other lines than their
    // numbers): the errors name those lines. Without them row n is line n.
    void setRowLines(const QVector<int> &lines);
    int lineOf(int at) const;

    // Asks the running job to stop after the row at hand; safe from any thread.
    void requestBreak();
    bool isBreakRequested() const;
    // Holds the running job before its next row, while the user is asked whether to stop it,
    // until released or asked to stop; safe from any thread.
    void holdRows(bool held);
    // Whether the job waits at the hold now; from any thread.
    bool isHeld() const;

    // The pause before each row, which lets the GUI thread follow the progress (1 ms).
    void setRowPauseMs(int pauseMs);

    QString getFileName() const;
    int getAdded() const;
    int getUpdated() const;
    int getDeleted() const;
    int getNodesAdded() const;
    int getAssociationsOpened() const;
    int getAssociationsClosed() const;
    // The items the model renamed to keep names unique, as (name in the file, name given),
    // in row order.
    const QList<QPair<QString, QString>> &getRenamed() const;
    // A paragraph of rich text for the import's summary that names the renamed items; empty
    // when none was renamed.
    QString renamedSummary() const;
    // A paragraph of rich text for the import's summary that says where and why the import
    // stopped before its last row for lack of node ids; empty when it did not.
    QString stoppedSummary() const;

signals:
    void Start();
    // Before each row, with the rows done so far, from the job's own thread: a receiver
    // connected blocking queued (the progress dialog's bar) takes each row before it begins.
    void Step(int done, int total);
    void Finish();
    // Emitted from the job's thread when a MAC address of the file belongs to a node that is
    // associated elsewhere; connected blocking queued, the receiver writes the answer (0 stop,
    // 1 keep, 2 move the association, 3 move it and delete the object that held it).
    void AssociationAction(int row, const QHash<QString, QVariant> &record, int &action);

protected:
    // The answers to AssociationAction.
    enum AssociationAnswer { AnswerBreak = 0, AnswerKeep = 1, AnswerTake = 2, AnswerTakeAndDelete = 3 };
    // The values a column takes: one of names in any case, stored as names spells it, or a
    // number that codes gives a name for; unknownName and unknownCode describe any other
    // text and any other number.
    struct Choices
    {
        QStringList names;
        QList<QPair<int, QString>> codes;
        QString unknownName;
        QString unknownCode;
    };
    // What a row does to the project, as the check pass foresees it.
    enum class Outcome { Adds, Updates, Leaves };
    // The check of one row by prepare: normalises its values in place and returns its errors.
    virtual QList<Error> checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const;
    // The forecast of the checked row at index at, on the model's thread, called for the
    // rows that passed their checks in row order, as the run meets them: an existing item a
    // row claims answers no later row. Adds, unless the job says otherwise.
    virtual Outcome forecastRow(int at, const Row &row);
    // Whether the checked row, with that forecast, adds a radio node to the project (which
    // then takes a node id, when the project's nodes have them); on the model's thread.
    virtual bool addsNode(int at, const Row &row, Outcome outcome) const;
    // The name the row gives its item; empty when it gives none.
    virtual QString rowName(const Row &row) const;

    // A required empty name is an error; an optional one is removed from the row.
    QList<Error> checkNameValue(int line, QHash<QString, QVariant> &row, const QString &key, const QString &column,
                                bool required) const;
    // The text with its white space simplified (QString::simplified); the text itself, not a
    // copy, when it has none to simplify, as most cells of a file have.
    static QString simplifiedText(const QString &text);
    // Simplifies the white space of the value under key in place; false when there is no
    // value to check (an empty one is removed from the row).
    bool simplifyValue(Row &row, const QString &key, QString &simple) const;
    // One of the choices; an empty value is removed from the row.
    QList<Error> checkChoiceValue(int line, Row &row, const QString &key, const QString &column,
                                  const Choices &choices) const;
    // A 32-bit decimal integer, kept as text; an empty value is removed from the row.
    QList<Error> checkNumberValue(int line, QHash<QString, QVariant> &row, const QString &key,
                                  const QString &column) const;
    // Twelve hexadecimal digits, or sixteen with "FFFE" in the middle, stored upper-cased
    // without separators, not reserved and not repeated in the file in either spelling.
    QList<Error> checkMacValue(int line, QHash<QString, QVariant> &row, const QString &key, const QString &column,
                               const QHash<QString, int> &macCounts, bool required) const;
    // How often each MAC under key occurs among the rows, in its 16-character form; keeps
    // each row's form for rowFullMac until the check pass ends.
    QHash<QString, int> countMacs(const QString &key);
    // The 16-character form of the row's MAC as written into the row, mac: the form
    // countMacs found for the row when it is that, else worked out anew.
    QString rowFullMac(int at, const QString &mac) const;
    // Writes the errors to the log, one warning for each kind (column and description): the
    // row, column and value of a kind that one row has, else how many rows and the first.
    void logErrors(const QList<Error> &errors) const;

    // The nodes model of the current document; null without one.
    static NodesModel *documentModel();
    // Runs work on the model's own thread and waits for it: the job never touches the model,
    // or the items it owns, from its own thread. On that thread already, work is simply called.
    template <class Work>
    static void onModelThread(NodesModel *model, Work &&work)
    {
        if (isModelThread(model))
            work();
        else
            callOnModelThread(model, std::function<void()>(std::forward<Work>(work)));
    }
    static bool isModelThread(const NodesModel *model);
    static void callOnModelThread(NodesModel *model, const std::function<void()> &work);
    // What became of a row on the model's thread: applied; stopped, which ends the loop; or
    // left for askRow, the question about it being asked from the job's thread.
    enum class RowEnd { Done, Stop, Ask };
    // The body of run: Start; then, with the current document's model in m_model, for each
    // row in turn: the row's pause, its Step from the job's thread, and a visit to the model's
    // thread that runs before (on the first visit only) and applyRow; then askRow on the
    // job's thread when applyRow leaves the row to it. The rows end when they run out, a
    // stop is asked for (tested after the pause and again on the model's thread right before
    // the row, so no row begins after a stop confirmed there), applyRow stops or askRow
    // returns false. Finish.
    // Without a pause and without a receiver of Step, one visit applies rows until one is left
    // to askRow or the visit has lasted kVisitMs, so that the model's thread still serves its
    // other work.
    void runRows(const std::function<void()> &before, const std::function<RowEnd(int at)> &applyRow,
                 const std::function<bool(int at)> &askRow);
    // Asks, from the job's thread, about the node of the row's MAC that another item holds,
    // and logs a break and an answer it does not know.
    int askAssociation(int line, const Row &row);
    // On the model's thread, before the row at index at adds a radio node: true when the
    // node will find a node id, or needs none. Otherwise the import stops before the row:
    // noted for its summary and the log.
    bool nodeIdLeftFor(int at);

    QString m_fileName;
    QList<QHash<QString, QVariant>> m_rows;
    std::atomic<bool> m_break{false};
    QList<Error> m_errors;

    int m_added = 0;
    int m_updated = 0;
    int m_deleted = 0;
    int m_step = 0;
    int m_nodesAdded = 0;
    int m_associationsOpened = 0;
    int m_associationsClosed = 0;
    QList<QPair<QString, QString>> m_renamed;
    // The row (from 0) before which the run stopped for lack of node ids; -1 when it did not.
    int m_stoppedForIdsAt = -1;
    // The model the running job applies the rows to.
    NodesModel *m_model = nullptr;

private:
    // Sleeps the pause before a row, and waits while the rows are held.
    void pauseBeforeRow();
    // Notes the names that more than one of the rows (indexes of m_rows) give.
    void noteRepeatedNames(const QVector<int> &passed);

    int m_rowPauseMs = 1;
    // The hold of holdRows; the break wakes a job it holds, too.
    mutable std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    bool m_held = false;
    bool m_waitingAtHold = false;
    std::atomic<int> m_checked{0};
    // The 16-character form of each row's MAC, by row, during the check pass.
    QVector<QString> m_rowFullMacs;
    QVector<int> m_rowLines;
    // What the check pass found beside the errors: the rows that fit (-1 for all), the node
    // ids free then (-1 when new nodes take none), how many rows repeat the name of an
    // earlier row, and the names repeated with how many rows give each, in file order.
    int m_rowsThatFit = -1;
    int m_freeNodeIds = -1;
    int m_repeatingRows = 0;
    QList<QPair<QString, int>> m_repeatedNames;
    static constexpr int kVisitMs = 10;
};
