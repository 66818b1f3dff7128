/*
 * Carries an import from the rows of a CSV file to a finished run. prepare() does the work before
 * the run: the checks tidy the values in place and collect errors, and the rows that passed are
 * forecast against the node model. runRows() applies the rows through the callbacks it is given,
 * handing work on the model to the model's thread, while the job's own thread pauses, waits at a
 * hold or asks a question between rows. The break flag, the hold flags and the count of checked
 * rows are kept for use across threads. The notes and summaries are built from what the two phases
 * recorded.
 */
#include "importexport/importthread.h"

#include "common/log.h"
#include "common/logsummary.h"
#include "common/memoryrelease.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/errors.h"
#include "document/nodesmodel.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>

namespace {

const QString kMac = QStringLiteral("mac_address");
const QString kName = QStringLiteral("name");

const QString &emptyText()
{
    static const QString empty;
    return empty;
}

} // namespace

ImportThread::ImportThread(QObject *parent, const QString &fileName, QList<QHash<QString, QVariant>> rows)
    : QThread(parent)
    , m_fileName(fileName)
    , m_rows(std::move(rows))
{
}

ImportThread::~ImportThread()
{
    // A large file's rows, and the errors that quote them, go beside the window.
    releaseOffThread(std::make_pair(std::move(m_rows), std::move(m_errors)));
}

// The text with its white space simplified; the text itself, not a copy, when it has none to
// simplify, as most cells of a file have.
QString ImportThread::simplifiedText(const QString &text)
{
    const QChar *at = text.constData();
    const QChar *end = at + text.size();
    // Starts as true so that a leading space counts as one too many. "a b" comes back as it is; "a
    // b" fails at its second space, a tab fails at once, and "ab " is caught after the loop.
    bool lastSpace = true;
    for (; at != end; ++at) {
        const bool space = at->isSpace();
        if (space && (lastSpace || *at != QLatin1Char(' ')))
            return text.simplified();
        lastSpace = space;
    }
    return lastSpace && !text.isEmpty() ? text.simplified() : text;
}

QString ImportThread::getTitle() const
{
    return QString();
}

QString ImportThread::getLabel(bool) const
{
    return QString();
}

QString ImportThread::countOf(int count) const
{
    return QString::number(count);
}

const QList<ImportThread::Error> &ImportThread::getErrors() const
{
    return m_errors;
}

QPair<int, int> ImportThread::getRange() const
{
    return qMakePair(0, int(m_rows.size()));
}

// Returns the number of errors; toAdd and toUpdate count only rows that passed and were forecast.
// The progress runs to twice the number of rows, one step for the check of a row and one for its
// forecast.
int ImportThread::prepare(int &toAdd, int &toUpdate)
{
    Log::message(tr("Importing %1 from CSV ('%2'):").arg(getLabel(true), m_fileName));
    m_errors.clear();
    toAdd = 0;
    toUpdate = 0;
    // Here -1 stands for no limit met, and in the next field for a model that gives no node ids; 0
    // is a real value in both.
    m_rowsThatFit = -1;
    m_freeNodeIds = -1;
    m_repeatingRows = 0;
    m_repeatedNames.clear();
    m_checked.store(0, std::memory_order_relaxed);
    const int total = m_rows.size();
    // The rows' own checks read nothing but the rows: they run on the caller's thread.
    const QHash<QString, int> macCounts = countMacs(kMac);
    QVector<int> passed;
    passed.reserve(total);
    for (int index = 0; index < total && !isBreakRequested(); ++index) {
        // The row is passed to be changed: what the check tidies stays in m_rows, and the forecast
        // and the run read it from there.
        QList<Error> errors = checkItem(index + 1, m_rows[index], macCounts);
        m_checked.fetch_add(1, std::memory_order_relaxed);
        if (!errors.isEmpty()) {
            // The checks number the rows; the user corrects the file's lines.
            if (!m_rowLines.isEmpty()) {
                for (Error &error : errors)
                    error.line = lineOf(index);
            }
            m_errors.append(errors);
        } else
            passed.append(index);
    }
    logErrors(m_errors);
    noteRepeatedNames(passed);
    // The rows in error are done with; those that passed are matched with the items there
    // are, on the model's thread, which alone reads them.
    m_checked.fetch_add(total - passed.size(), std::memory_order_relaxed);
    // The count of free ids stays -1 without a model or when the model gives no ids, and the test
    // in the loop below is then skipped.
    NodesModel *model = documentModel();
    onModelThread(model, [&] {
        if (model && model->givesNodeIds())
            m_freeNodeIds = model->freeNodeIdCount();
    });
    int nodesAdded = 0;
    int next = 0;
    while (next < passed.size() && m_rowsThatFit < 0 && !isBreakRequested()) {
        // A visit at a time, so that the model's thread still serves its other work.
        onModelThread(model, [&] {
            QElapsedTimer visit;
            visit.start();
            // The time is looked at after a row, so a visit gets at least one row done however
            // slow it is.
            do {
                const int index = passed.at(next++);
                const Row &row = m_rows.at(index);
                const Outcome outcome = forecastRow(index, row);
                // The count is compared before it grows: with 2 free ids the first two added nodes
                // compare 0 and 1, and the third finds 2 == 2 and stops. With none free, the first
                // one stops.
                if (m_freeNodeIds >= 0 && addsNode(index, row, outcome) && nodesAdded++ == m_freeNodeIds) {
                    // The run stops before this row: the rows after it are not forecast.
                    m_rowsThatFit = index;
                    break;
                }
                if (outcome == Outcome::Adds)
                    ++toAdd;
                else if (outcome == Outcome::Updates)
                    ++toUpdate;
                m_checked.fetch_add(1, std::memory_order_relaxed);
            } while (next < passed.size() && visit.elapsed() < kVisitMs);
        });
    }
    // A break or a lack of ids leaves rows without a forecast; the count is set to its end all the
    // same.
    m_checked.store(2 * total, std::memory_order_relaxed);
    // These served the duplicate check; rowFullMac() works the form out anew from now on.
    m_rowFullMacs.clear();
    return m_errors.size();
}

void ImportThread::noteRepeatedNames(const QVector<int> &passed)
{
    // Each name once, with the rows that give it, in the order the file first gives them.
    QHash<QString, int> rowsOfName;
    // Maps a name to its place in the list below, which keeps the file's order as a hash would
    // not. Names A, B, A, A give (A, 3) and (B, 1), with 2 repeating rows.
    rowsOfName.reserve(passed.size());
    QList<QPair<QString, int>> names;
    for (int index : passed) {
        const QString name = rowName(m_rows.at(index));
        if (name.isEmpty())
            continue;
        auto found = rowsOfName.find(name);
        if (found == rowsOfName.end()) {
            rowsOfName.insert(name, names.size());
            names.append({name, 1});
            continue;
        }
        ++names[found.value()].second;
        ++m_repeatingRows;
    }
    if (m_repeatingRows == 0)
        return;
    for (const auto &name : qAsConst(names)) {
        if (name.second > 1)
            m_repeatedNames.append(name);
    }
}

int ImportThread::rowsThatFit() const
{
    return m_rowsThatFit;
}

QStringList ImportThread::forecastNotes() const
{
    QStringList notes;
    const QLocale locale;
    if (m_repeatingRows > 0) {
        // A long list would hide the question: the first names stand for the rest.
        constexpr int kListed = 5;
        QStringList listed;
        for (int at = 0; at < m_repeatedNames.size() && at < kListed; ++at) {
            const QPair<QString, int> &name = m_repeatedNames.at(at);
            // Both values go in with one call of arg(), so a name that holds "%2" is not filled in
            // again.
            listed.append(tr("\"%1\" in %2 rows").arg(name.first, locale.toString(name.second)));
        }
        QString names = listed.join(QStringLiteral(", "));
        if (m_repeatedNames.size() > kListed)
            names += tr(" and %Ln more names", nullptr, m_repeatedNames.size() - kListed);
        notes.append(tr("%Ln rows repeat the name of an earlier row: %1. A name is given once in the project: a "
                        "repeated one is numbered, as \"%2 (2)\", \"%2 (3)\" and so on.",
                        nullptr, m_repeatingRows)
                             .arg(names, m_repeatedNames.first().first));
    }
    // The number is also the index of the first row that does not fit. Index 0 needs a text of its
    // own; index 7 reads as the first 7 rows fitting and row 8 being one too many.
    if (m_rowsThatFit == 0) {
        notes.append(tr("No row fits: the network has no node id left for the radio node that row 1 would add."));
    } else if (m_rowsThatFit > 0) {
        notes.append(tr("Only the first %1 of the %2 rows fit: the network has node ids for %Ln more radio nodes, "
                        "and row %3 would add one more. The import stops before row %3.",
                        nullptr, m_freeNodeIds)
                             .arg(locale.toString(m_rowsThatFit), locale.toString(m_rows.size()),
                                  locale.toString(m_rowsThatFit + 1)));
    }
    return notes;
}

int ImportThread::checkedRows() const
{
    // Relaxed order is enough: the number is for showing progress, and no other data is read on
    // the strength of it.
    return m_checked.load(std::memory_order_relaxed);
}

QList<ImportThread::Error> ImportThread::checkItem(int, Row &, const QHash<QString, int> &) const
{
    // No errors here means that prepare() passes the row on to the forecast.
    return {};
}

ImportThread::Outcome ImportThread::forecastRow(int, const Row &)
{
    return Outcome::Adds;
}

bool ImportThread::addsNode(int, const Row &, Outcome) const
{
    // With this answer prepare() never counts a node, so the free ids set no limit to the rows.
    return false;
}

QString ImportThread::rowName(const Row &row) const
{
    return row.value(kName).toString();
}

// Tells whether a row may still add a radio node; true too when there is no model or it gives no
// ids. A false answer has noted the row, counted from 0, for stoppedSummary().
bool ImportThread::nodeIdLeftFor(int at)
{
    if (!m_model || !m_model->givesNodeIds() || m_model->freeNodeIdCount() > 0)
        return true;
    m_stoppedForIdsAt = at;
    Log::warning(tr("The import stopped before row %1: no node id is left for its radio node.").arg(at + 1));
    return false;
}

void ImportThread::requestBreak()
{
    // Under the hold's lock, so that a job about to wait for the hold sees the break.
    std::lock_guard<std::mutex> lock(m_holdLock);
    m_break.store(true, std::memory_order_release);
    m_holdChanged.notify_all();
}

// The job takes notice in pauseBeforeRow(), so a row under way is finished first, and so is a
// visit that applies several rows.
void ImportThread::holdRows(bool held)
{
    std::lock_guard<std::mutex> lock(m_holdLock);
    m_held = held;
    m_holdChanged.notify_all();
}

bool ImportThread::isBreakRequested() const
{
    // Read without the hold's lock, which lets the wait in pauseBeforeRow() call it while that
    // lock is taken.
    return m_break.load(std::memory_order_acquire);
}

QString ImportThread::getFileName() const
{
    return m_fileName;
}

int ImportThread::getAdded() const
{
    return m_added;
}

int ImportThread::getUpdated() const
{
    return m_updated;
}

int ImportThread::getDeleted() const
{
    return m_deleted;
}

int ImportThread::getNodesAdded() const
{
    return m_nodesAdded;
}

int ImportThread::getAssociationsOpened() const
{
    return m_associationsOpened;
}

int ImportThread::getAssociationsClosed() const
{
    return m_associationsClosed;
}

const QList<QPair<QString, QString>> &ImportThread::getRenamed() const
{
    return m_renamed;
}

QString ImportThread::renamedSummary() const
{
    if (m_renamed.isEmpty())
        return QString();
    // A long list would bury the counts above it: the first names stand for the rest.
    constexpr int kListed = 10;
    QString text = QStringLiteral("    <p>%1").arg(tr("Renamed, as the name was taken:").toHtmlEscaped());
    // With 13 renamed items, ten are listed and the line after them says that 3 more follow.
    const int listed = std::min(kListed, int(m_renamed.size()));
    for (int at = 0; at < listed; ++at) {
        const QPair<QString, QString> &names = m_renamed.at(at);
        // The names come from a file and the project, and the summary is HTML: escaped, a name
        // with "<" in it shows as written.
        text += QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;- %1 &rarr; %2")
                        .arg(names.first.toHtmlEscaped(), names.second.toHtmlEscaped());
    }
    if (m_renamed.size() > listed) {
        text += QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;")
                + tr("and %1 more").arg(QLocale().toString(m_renamed.size() - listed)).toHtmlEscaped();
    }
    text += QStringLiteral("</p>");
    return text;
}

QString ImportThread::stoppedSummary() const
{
    // Negative while no row was stopped for want of an id. The index counts from 0, so 4 is told
    // as row 5.
    if (m_stoppedForIdsAt < 0)
        return QString();
    const QLocale locale;
    return QStringLiteral("    <p>%1</p>")
            .arg(tr("The import stopped before row %1 of %2: the network has no node id left for its radio node.")
                         .arg(locale.toString(m_stoppedForIdsAt + 1), locale.toString(m_rows.size()))
                         .toHtmlEscaped());
}

void ImportThread::setRowPauseMs(int pauseMs)
{
    // A negative pause counts as none. Any pause above 0 also makes runRows() visit the model's
    // thread once for each row.
    m_rowPauseMs = qMax(0, pauseMs);
}

void ImportThread::pauseBeforeRow()
{
    // The sleep runs its full length even after a break; the wait for the hold below ends at a
    // break.
    if (m_rowPauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_rowPauseMs));
    std::unique_lock<std::mutex> lock(m_holdLock);
    m_waitingAtHold = true;
    // The condition is tested before waiting, so a job that is not held passes straight through.
    // The lock is released during the wait, which lets holdRows() and requestBreak() change the
    // flags.
    m_holdChanged.wait(lock, [this] { return !m_held || isBreakRequested(); });
    m_waitingAtHold = false;
}

bool ImportThread::isHeld() const
{
    std::lock_guard<std::mutex> lock(m_holdLock);
    // True only when the job has reached the hold, not as soon as the hold is asked for: then no
    // row is being applied.
    return m_waitingAtHold && m_held && !isBreakRequested();
}

// Applies the rows in order. On the model's thread, applyRow says how a row ended: Done goes on,
// Stop ends the run, Ask leaves the visit and calls askRow on this thread. The work given as
// before runs once, ahead of the first row, and not at all when there are no rows or a break comes
// first. Start and Finish are sent in each case, even without a model.
void ImportThread::runRows(const std::function<void()> &before, const std::function<RowEnd(int at)> &applyRow,
                           const std::function<bool(int at)> &askRow)
{
    emit Start();
    m_model = documentModel();
    if (m_model) {
        const int total = m_rows.size();
        // A step nobody receives tells nobody anything: without a pause and without a
        // receiver, one visit to the model's thread may apply several rows.
        const bool batched =
                m_rowPauseMs == 0 && !isSignalConnected(QMetaMethod::fromSignal(&ImportThread::Step));
        int at = 0;
        // The first visit to the model's thread does the work before the rows too.
        bool first = true;
        while (at < total) {
            pauseBeforeRow();
            if (isBreakRequested())
                break;
            // From this thread, so that a receiver connected blocking queued, such as the
            // progress bar, has taken the row before the row begins.
            emit Step(m_step, total);
            ++m_step;
            RowEnd end = RowEnd::Done;
            onModelThread(m_model, [&] {
                if (first && before)
                    before();
                // Cleared inside the visit, so that a second visit does not repeat the work before
                // the rows.
                first = false;
                QElapsedTimer visit;
                visit.start();
                for (;;) {
                    // A stop confirmed on this thread since the step: no row after it.
                    if (isBreakRequested()) {
                        end = RowEnd::Stop;
                        return;
                    }
                    end = applyRow(at);
                    // The index is not moved on here, so after Ask it still names the row the
                    // question is about.
                    if (end != RowEnd::Done)
                        return;
                    ++at;
                    // Leaves with Done in end, and the outer loop then pauses, looks for a break
                    // and sends a step before the next row.
                    if (!batched || at >= total || visit.elapsed() >= kVisitMs)
                        return;
                    // Rows applied within one visit send no step, but are counted so that the
                    // number keeps up with the rows.
                    ++m_step;
                }
            });
            if (end == RowEnd::Stop)
                break;
            if (end == RowEnd::Ask) {
                // The visit is over by now, so the model's thread is free while the question is
                // open. A true answer means that the row is dealt with: the run goes on with the
                // next one and does not apply this row again.
                if (!askRow(at))
                    break;
                ++at;
            }
        }
    }
    emit Finish();
}

int ImportThread::askAssociation(int line, const Row &row)
{
    // The receiver writes its answer through the reference, so it has to be done before emit
    // returns. With no receiver the value stays as set here, and the answer is a break.
    int action = AnswerBreak;
    emit AssociationAction(line, row, action);
    if (action == AnswerBreak)
        Log::debug(QStringLiteral("\nAssociationAction: Break"));
    else if (action != AnswerKeep && action != AnswerTake && action != AnswerTakeAndDelete)
        Log::warning(QStringLiteral("Unknown Association Action: %1").arg(action));
    // An unknown value is logged and still returned unchanged; the caller has to deal with it.
    return action;
}

NodesModel *ImportThread::documentModel()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getNodesModel() : nullptr;
}

bool ImportThread::isModelThread(const NodesModel *model)
{
    // No model counts as being on the right thread, as there is then no other thread to hand the
    // work to.
    return !model || QThread::currentThread() == model->thread();
}

void ImportThread::callOnModelThread(NodesModel *model, const std::function<void()> &work)
{
    // Waits until the work is done, which is why the callers' lambdas may refer to local
    // variables. Called on the model's own thread it would wait for itself for ever, so
    // isModelThread() has to be asked first.
    QMetaObject::invokeMethod(model, work, Qt::BlockingQueuedConnection);
}

QList<ImportThread::Error> ImportThread::checkNameValue(int line, QHash<QString, QVariant> &row, const QString &key,
                                                        const QString &column, bool required) const
{
    QList<Error> errors;
    const QString text = row.value(key).toString();
    const QString simple = simplifiedText(text);
    // A missing value and one of spaces alone are the same here: an error when the name is
    // required, and otherwise the key is taken out, so that later steps see no name given.
    if (simple.isEmpty()) {
        if (required)
            errors.append({line, column, emptyText(), tr("Empty name")});
        else
            row.remove(key);
        return errors;
    }
    if (simple != text)
        row.insert(key, simple);
    // Measured after the spaces are simplified: 255 characters pass and 256 do not. The row keeps
    // the long name, as the error keeps the row out of the forecast.
    if (simple.size() >= 256)
        errors.append({line, column, simple, tr("Long name (max 255)")});
    return errors;
}

// True when the row has a text under the key, which is then in simple and, if it changed, in the
// row. A blank value is removed, so the callers treat it like a column that was not given.
bool ImportThread::simplifyValue(Row &row, const QString &key, QString &simple) const
{
    const auto found = row.constFind(key);
    if (found == row.cend())
        return false;
    // Copied out before the row is changed, since remove() and insert() below can make the
    // iterator invalid.
    const QString text = found.value().toString();
    simple = simplifiedText(text);
    if (simple.isEmpty()) {
        row.remove(key);
        return false;
    }
    if (simple != text)
        row.insert(key, simple);
    return true;
}

// Accepts a choice by its name or by its code and leaves the listed spelling in the row. With the
// name "Abc" and the code 1 for it, "abc", "1" and "01" all become "Abc". A blank value is no
// error.
QList<ImportThread::Error> ImportThread::checkChoiceValue(int line, Row &row, const QString &key,
                                                          const QString &column, const Choices &choices) const
{
    QList<Error> errors;
    QString simple;
    if (!simplifyValue(row, key, simple))
        return errors;
    for (const QString &name : choices.names) {
        if (simple == name)
            return errors;
        if (simple.compare(name, Qt::CaseInsensitive) == 0) {
            row.insert(key, name);
            return errors;
        }
    }
    // Names are tried first, so a name made of digits wins over a code of the same digits.
    bool number = false;
    const int code = simple.toInt(&number, 10);
    if (!number) {
        errors.append({line, column, simple, choices.unknownName});
        return errors;
    }
    for (const auto &coded : choices.codes) {
        if (coded.first == code) {
            row.insert(key, coded.second);
            return errors;
        }
    }
    // The error quotes the number as read, not the text: "007" is reported as 7.
    errors.append({line, column, QString::number(code), choices.unknownCode});
    return errors;
}

QList<ImportThread::Error> ImportThread::checkNumberValue(int line, QHash<QString, QVariant> &row, const QString &key,
                                                          const QString &column) const
{
    QList<Error> errors;
    QString simple;
    if (!simplifyValue(row, key, simple))
        return errors;
    bool number = false;
    // Only the outcome is used; the row keeps the text. "12.5" fails, and so does "3000000000",
    // which is beyond the range of int.
    simple.toInt(&number, 10);
    if (!number)
        errors.append({line, column, simple, tr("Incorrect numeric value")});
    return errors;
}

QList<ImportThread::Error> ImportThread::checkMacValue(int line, QHash<QString, QVariant> &row, const QString &key,
                                                       const QString &column, const QHash<QString, int> &macCounts,
                                                       bool required) const
{
    QList<Error> errors;
    const auto found = row.constFind(key);
    if (found == row.cend())
        return errors;
    const QString text = found.value().toString();
    // Separators go after the spaces do, as the length decides whether there are any: "
    // aa:bb:cc:dd:ee:ff " becomes AABBCCDDEEFF.
    const QString mac = macWithoutSeparators(simplifiedText(text).toUpper());
    if (mac.isEmpty()) {
        if (required)
            errors.append({line, column, emptyText(), tr("Empty MAC")});
        else
            row.remove(key);
        return errors;
    }
    if (mac != text)
        row.insert(key, mac);
    // Here line has to be the row's number counted from 1, not the line of the file, as it leads
    // back to the index used by countMacs(). Each row that shares the address gets the error, the
    // first one included.
    if (macCounts.value(rowFullMac(line - 1, mac)) >= 2)
        errors.append({line, column, mac, tr("The MAC has duplicates in the CSV file")});
    // The tests do not exclude each other: one address can be reported as repeated, of the wrong
    // length and with wrong symbols.
    if (mac.size() != 12 && mac.size() != 16)
        errors.append({line, column, mac, tr("MAC must be 12 or 16 characters long")});
    switch (DataNode::checkMac(mac)) {
    case Errors::MacSymbols:
        errors.append({line, column, mac, tr("Wrong symbols")});
        break;
    case Errors::MacMiddlePart:
        errors.append({line, column, mac, tr("A MAC of 16 characters must have 'FFFE' as its characters 7 to 10")});
        break;
    case Errors::MacEndPart:
        errors.append({line, column, mac, tr("MAC cannot end with '0000', 'FFFF', 'FFFD'")});
        break;
    default:
        break;
    }
    return errors;
}

// Counts the rows by the full form of their MAC and keeps that form for each row, at the row's own
// index. It runs before checkItem() starts to rewrite the values. Rows without a MAC are counted
// as well, to keep the indexes in step; checkMacValue() returns before it would look them up.
QHash<QString, int> ImportThread::countMacs(const QString &key)
{
    QHash<QString, int> counts;
    counts.reserve(m_rows.size());
    m_rowFullMacs.clear();
    m_rowFullMacs.reserve(m_rows.size());
    for (const auto &row : qAsConst(m_rows)) {
        m_rowFullMacs.append(fullMacAddress(macWithoutSeparators(simplifiedText(row.value(key).toString()))));
        ++counts[m_rowFullMacs.constLast()];
    }
    return counts;
}

QString ImportThread::macWithoutSeparators(const QString &mac)
{
    // Six or eight groups: "xx:xx:xx:xx:xx:xx" is 17 characters, the long form 23.
    if (mac.size() != 17 && mac.size() != 23)
        return mac;
    // The third character decides which separator the whole text must use.
    const QChar separator = mac.at(2);
    if (separator != QLatin1Char(':') && separator != QLatin1Char('-'))
        return mac;
    QString plain;
    plain.reserve(mac.size());
    for (int at = 0; at < mac.size(); ++at) {
        const bool separatorPlace = at % 3 == 2;
        // Each third place must hold the separator and no other place may. A mixed
        // "aa:bb-cc:dd:ee:ff" comes back unchanged and then fails the length check in
        // checkMacValue() with its 17 characters.
        if (separatorPlace != (mac.at(at) == separator))
            return mac;
        if (!separatorPlace)
            plain.append(mac.at(at));
    }
    return plain;
}

void ImportThread::setRowLines(const QVector<int> &lines)
{
    m_rowLines = lines;
}

int ImportThread::lineOf(int at) const
{
    return at >= 0 && at < m_rowLines.size() ? m_rowLines.at(at) : at + 1;
}

QString ImportThread::rowFullMac(int at, const QString &mac) const
{
    // The row's MAC is the text countMacs read, upper-cased: the same full form unless a
    // character changed on the way.
    if (at >= 0 && at < m_rowFullMacs.size() && isFullMacOf(mac, m_rowFullMacs.at(at)))
        return m_rowFullMacs.at(at);
    return fullMacAddress(mac);
}

DataNode *ImportThread::findNodeByAnyMac(const NodesModel *model, const QString &mac)
{
    if (!model || mac.isEmpty())
        return nullptr;
    // The spelling the row gives finds its node as it always did; the other spelling the
    // first node of that address.
    if (DataNode *node = model->findNodeByMac(mac))
        return node;
    return model->findFirstNodeByFullMac(mac);
}

void ImportThread::logErrors(const QList<Error> &errors) const
{
    // One entry for each kind of error, however many rows have it: a file of 200,000 rows
    // whose names are all too long writes one line, with the first rows it concerns.
    QHash<QPair<QString, QString>, int> kinds;
    // Pointers into the caller's list, which must stay unchanged until the entries are written.
    // This list and the next share their indexes and keep the order in which the kinds first
    // appear, so the log does not follow the hash.
    QList<const Error *> firsts;
    QList<LogSummary> rows;
    for (const Error &error : errors) {
        const QPair<QString, QString> kind(error.column, error.description);
        auto found = kinds.constFind(kind);
        if (found == kinds.constEnd()) {
            found = kinds.insert(kind, firsts.size());
            firsts.append(&error);
            rows.append(LogSummary());
        }
        rows[found.value()].add([&error] { return QStringLiteral("%1. '%2'").arg(error.line).arg(error.value); });
    }
    for (int kind = 0; kind < firsts.size(); ++kind) {
        const Error &first = *firsts.at(kind);
        // An error that occurs once is written with its value in full; the others get one entry
        // with the number of rows.
        if (rows.at(kind).count() == 1) {
            Log::warning(QStringLiteral("    %1. %2: '%3' (%4)")
                                 .arg(first.line)
                                 .arg(first.column, first.value, first.description));
            continue;
        }
        Log::warning(tr("    %1: %2, in %Ln rows: %3", nullptr, rows.at(kind).count())
                             .arg(first.column, first.description, rows.at(kind).listed()));
    }
}
