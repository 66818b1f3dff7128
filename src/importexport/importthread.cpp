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
#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>

namespace {

const QString kMac = QStringLiteral("mac_address");

const QString &emptyText()
{
    static const QString empty;
    return empty;
}

} // namespace

ImportThread::ImportThread(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows)
    : QThread(parent)
    , m_fileName(fileName)
    , m_rows(rows)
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

int ImportThread::prepare(int &toAdd, int &toUpdate)
{
    Log::message(tr("Importing %1 from CSV ('%2'):").arg(getLabel(true), m_fileName));
    m_errors.clear();
    toAdd = 0;
    toUpdate = 0;
    m_checked.store(0, std::memory_order_relaxed);
    const int total = m_rows.size();
    // The rows' own checks read nothing but the rows: they run on the caller's thread.
    const QHash<QString, int> macCounts = countMacs(kMac);
    QVector<int> passed;
    passed.reserve(total);
    for (int index = 0; index < total && !isBreakRequested(); ++index) {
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
    // The rows in error are done with; those that passed are matched with the items there
    // are, on the model's thread, which alone reads them.
    m_checked.fetch_add(total - passed.size(), std::memory_order_relaxed);
    // How many existing items bear each key, and how many of them earlier rows have claimed.
    QHash<QString, QPair<int, int>> claims;
    const bool uniqueKeys = hasUniqueTargetKeys();
    if (!uniqueKeys)
        claims.reserve(passed.size());
    const auto forecast = [&](int index) {
        const Row &row = m_rows.at(index);
        const QString key = getTargetKey(index, row);
        int claim = 0;
        if (uniqueKeys) {
            if (countTargets(key) == 0) {
                ++toAdd;
                return;
            }
        } else {
            auto match = claims.find(key);
            if (match == claims.end()) {
                // A key no existing item bears adds an item whichever rows bear it.
                const int targets = countTargets(key);
                if (targets == 0) {
                    ++toAdd;
                    return;
                }
                match = claims.insert(key, {targets, 0});
            }
            claim = match.value().second++;
            if (claim >= match.value().first) {
                ++toAdd;
                return;
            }
        }
        // As the run counts it: a row that leaves its item as it is updates nothing.
        if (changesTarget(index, row, claim))
            ++toUpdate;
    };
    NodesModel *model = documentModel();
    int next = 0;
    while (next < passed.size() && !isBreakRequested()) {
        // A visit at a time, so that the model's thread still serves its other work.
        onModelThread(model, [&] {
            QElapsedTimer visit;
            visit.start();
            do {
                forecast(passed.at(next++));
                m_checked.fetch_add(1, std::memory_order_relaxed);
            } while (next < passed.size() && visit.elapsed() < kVisitMs);
        });
    }
    m_rowFullMacs.clear();
    return m_errors.size();
}

int ImportThread::checkedRows() const
{
    return m_checked.load(std::memory_order_relaxed);
}

QList<ImportThread::Error> ImportThread::checkItem(int, Row &, const QHash<QString, int> &) const
{
    return {};
}

int ImportThread::countTargets(const QString &) const
{
    return 0;
}

QString ImportThread::getTargetKey(int, const Row &) const
{
    return QString();
}

bool ImportThread::changesTarget(int, const Row &, int) const
{
    return true;
}

bool ImportThread::hasUniqueTargetKeys() const
{
    return false;
}

void ImportThread::requestBreak()
{
    m_break.store(true, std::memory_order_release);
}

bool ImportThread::isBreakRequested() const
{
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
    const int listed = std::min(kListed, int(m_renamed.size()));
    for (int at = 0; at < listed; ++at) {
        const QPair<QString, QString> &names = m_renamed.at(at);
        text += QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;- %1 &rarr; %2")
                        .arg(names.first.toHtmlEscaped(), names.second.toHtmlEscaped());
    }
    if (m_renamed.size() > listed) {
        text += QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;")
                + tr("and %1 more").arg(m_renamed.size() - listed).toHtmlEscaped();
    }
    text += QStringLiteral("</p>");
    return text;
}

void ImportThread::setRowPauseMs(int pauseMs)
{
    m_rowPauseMs = qMax(0, pauseMs);
}

void ImportThread::pauseBeforeRow() const
{
    if (m_rowPauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_rowPauseMs));
}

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
                    if (end != RowEnd::Done)
                        return;
                    ++at;
                    if (!batched || at >= total || visit.elapsed() >= kVisitMs)
                        return;
                    ++m_step;
                }
            });
            if (end == RowEnd::Stop)
                break;
            if (end == RowEnd::Ask) {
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
    int action = AnswerBreak;
    emit AssociationAction(line, row, action);
    if (action == AnswerBreak)
        Log::debug(QStringLiteral("\nAssociationAction: Break"));
    else if (action != AnswerKeep && action != AnswerTake && action != AnswerTakeAndDelete)
        Log::warning(QStringLiteral("Unknown Association Action: %1").arg(action));
    return action;
}

NodesModel *ImportThread::documentModel()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getNodesModel() : nullptr;
}

bool ImportThread::isModelThread(const NodesModel *model)
{
    return !model || QThread::currentThread() == model->thread();
}

void ImportThread::callOnModelThread(NodesModel *model, const std::function<void()> &work)
{
    QMetaObject::invokeMethod(model, work, Qt::BlockingQueuedConnection);
}

QList<ImportThread::Error> ImportThread::checkNameValue(int line, QHash<QString, QVariant> &row, const QString &key,
                                                        const QString &column, bool required) const
{
    QList<Error> errors;
    const QString text = row.value(key).toString();
    const QString simple = simplifiedText(text);
    if (simple.isEmpty()) {
        if (required)
            errors.append({line, column, emptyText(), tr("Empty name")});
        else
            row.remove(key);
        return errors;
    }
    if (simple != text)
        row.insert(key, simple);
    if (simple.size() >= 256)
        errors.append({line, column, simple, tr("Long name (max 255)")});
    return errors;
}

bool ImportThread::simplifyValue(Row &row, const QString &key, QString &simple) const
{
    const auto found = row.constFind(key);
    if (found == row.cend())
        return false;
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
    if (macCounts.value(rowFullMac(line - 1, mac)) >= 2)
        errors.append({line, column, mac, tr("The MAC has duplicates in the CSV file")});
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
    const QChar separator = mac.at(2);
    if (separator != QLatin1Char(':') && separator != QLatin1Char('-'))
        return mac;
    QString plain;
    plain.reserve(mac.size());
    for (int at = 0; at < mac.size(); ++at) {
        const bool separatorPlace = at % 3 == 2;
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
