#include "common/boundedtextfeed.h"

#include "common/clock.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QtGui/private/qtextdocument_p.h>

#include <algorithm>
#include <limits>

namespace {
// The time one slice of waiting lines may take on the GUI thread, laying out included: half a
// frame, or less while the rest of the application has work (it spent more than the busy
// time on the GUI thread since the last slice, painting the view aside), so that the view
// takes a modest share of the thread in a flood.
constexpr qint64 kSliceBudgetNs = 8 * 1000 * 1000;
constexpr qint64 kBusySliceBudgetNs = 3 * 1000 * 1000;
constexpr qint64 kBusyNs = 4 * 1000 * 1000;
// A slice goes in edits of a chunk each, the clock read after each: a chunk of short lines
// costs about what one of long lines does. Every edit also costs the view a layout of the
// lines on screen, whatever the edit's size: a few of the longest lines go in one edit.
constexpr int kChunkLines = 256;
constexpr int kChunkChars = 4 * BoundedTextFeed::MaximumLineChars;

// Qt keeps a document's text in one buffer, which it copies whole when the buffer grows and,
// once text was removed, now and then to leave out what was removed: with a view of megabytes
// either copy holds the thread for tens of milliseconds. A plain text view's documents only
// ever grow (the view changes to a next document rather than dropping lines) up to a known
// size, so each is given its buffer at once, which the edits then fill a page at a time. Qt
// has no call for that: the buffer is reached through a pointer to the member, which an
// explicit instantiation may name.
QString &documentText(QTextDocumentPrivate *document);
template<QString QTextDocumentPrivate::*Text>
struct DocumentTextAccess {
    friend QString &documentText(QTextDocumentPrivate *document) { return document->*Text; }
};
template struct DocumentTextAccess<&QTextDocumentPrivate::text>;

void reserveText(QTextDocument *document, int maximumChars)
{
    // What the view holds before it changes documents, a chunk beyond it, and room for the
    // text that repeat counts replace in place.
    const qint64 chars = std::min<qint64>(std::numeric_limits<int>::max() / 2,
                                          qint64(maximumChars) + maximumChars / 4 + 2 * kChunkChars);
    QString &text = documentText(document->docHandle());
    if (text.capacity() < chars)
        text.reserve(int(chars));
}

QTextCharFormat lineFormat(int weight, QRgb color)
{
    QTextCharFormat format;
    if (weight >= 0)
        format.setFontWeight(weight);
    if (color != 0)
        format.setForeground(QColor::fromRgba(color));
    return format;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
           || c == QChar(0xfdd0) || c == QChar(0xfdd1); // the document's frame marks break a block too
}

// Where the line starting at from ends, and the length of the break after it (0 at the end):
// line breaks as the document's cursor reads them, "\r\n" as one.
int lineEnd(const QString &text, int from, int *breakLength)
{
    const int size = text.size();
    const QChar *data = text.constData();
    for (int i = from; i < size; ++i) {
        if (isLineBreak(data[i])) {
            *breakLength = data[i] == QLatin1Char('\r') && i + 1 < size && data[i + 1] == QLatin1Char('\n') ? 2 : 1;
            return i;
        }
    }
    *breakLength = 0;
    return size;
}

int countLines(const QString &text, int from)
{
    int lines = 1;
    int breakLength = 0;
    for (int end = lineEnd(text, from, &breakLength); breakLength > 0; end = lineEnd(text, from, &breakLength)) {
        ++lines;
        from = end + breakLength;
    }
    return lines;
}
}

bool BoundedTextFeed::Entry::absorb(const Entry &next)
{
    // An empty line is a gap someone left on purpose: two of them are two lines.
    if (text.isEmpty())
        return false;
    if (next.weight != weight || next.color != color || qAbs(next.firstMs - lastMs) > RepeatWindowMs
        || next.text != text)
        return false;
    count += next.count;
    lastMs = std::max(lastMs, next.lastMs);
    return true;
}

BoundedTextFeed::BoundedTextFeed(QAbstractScrollArea *view, QTextDocument *document, QObject *parent)
    : QObject(parent),
      m_view(view),
      m_document(document),
      m_showTimer(new QTimer(this))
{
    // A view of lines has nothing to undo. The document's own limit only guards against text
    // added by other means: the feed lets the oldest lines go itself, many at a time.
    m_document->setUndoRedoEnabled(false);
    m_document->setMaximumBlockCount(m_maximumLines);
    // Lines read left to right whatever script a text is in; the layout need not look for
    // each line's direction in its text.
    QTextOption option = m_document->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    m_document->setDefaultTextOption(option);
    m_plainView = qobject_cast<QPlainTextEdit *>(view);
    if (m_plainView && m_plainView->document() != document)
        m_plainView = nullptr;
    if (m_plainView)
        reserveText(m_document, m_maximumChars);
    preferUnshapedText();
    m_view->installEventFilter(this);
    m_clock.start();
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(0);
    connect(m_showTimer, &QTimer::timeout, this, [this] { showPending(false); });
    m_leftOutText = [](qint64 count) {
        return tr("(%Ln lines not shown here: they came faster than they could be shown)", nullptr, int(count));
    };
}

BoundedTextFeed::~BoundedTextFeed() = default;

void BoundedTextFeed::setMaximumLines(int lines)
{
    lines = std::max(1, lines);
    {
        QMutexLocker locker(&m_mutex);
        m_maximumLines = lines;
        // Lines that newer ones would push out of the view at once are never shown.
        while (m_pending.size() > size_t(lines)) {
            m_pendingChars -= m_pending.front().text.size();
            m_pending.pop_front();
        }
    }
    dropNextDocument();
    if (m_document->blockCount() > lines)
        dropOldestLines(lines);
    m_document->setMaximumBlockCount(lines);
}

int BoundedTextFeed::maximumLines() const
{
    QMutexLocker locker(&m_mutex);
    return m_maximumLines;
}

void BoundedTextFeed::setMaximumChars(int chars)
{
    dropNextDocument();
    QMutexLocker locker(&m_mutex);
    m_maximumChars = std::max(2 * MaximumLineChars, chars);
    if (m_pendingChars > m_maximumChars / 2)
        dropOldestPending();
}

int BoundedTextFeed::maximumChars() const
{
    QMutexLocker locker(&m_mutex);
    return m_maximumChars;
}

int BoundedTextFeed::maximumPendingChars() const
{
    QMutexLocker locker(&m_mutex);
    return m_maximumChars / 2;
}

void BoundedTextFeed::setTimeTemplate(const QString &timeTemplate)
{
    QMutexLocker locker(&m_mutex);
    m_timeTemplate = timeTemplate;
}

void BoundedTextFeed::setCollapseRepeats(bool collapse)
{
    QMutexLocker locker(&m_mutex);
    m_collapseRepeats = collapse;
}

void BoundedTextFeed::setLeftOutNotice(std::function<QString(qint64)> text, int weight, QRgb color)
{
    m_leftOutText = std::move(text);
    m_noticeWeight = weight;
    m_noticeColor = color;
}

QString BoundedTextFeed::cutForView(const QString &text, int maximumLines, int maximumChars, int lineChars)
{
    QString shown;
    int lines = 0;
    int from = 0;
    for (;;) {
        int breakLength = 0;
        const int end = lineEnd(text, from, &breakLength);
        const int length = end - from;
        const int cutLength = std::min(length, lineChars);
        if (lines > 0 && (lines >= maximumLines || shown.size() + 1 + cutLength > maximumChars)) {
            shown += QLatin1Char('\n')
                     + tr("(%Ln more lines not shown here: the text is longer than this view shows at once)",
                          nullptr, countLines(text, from));
            break;
        }
        if (lines > 0)
            shown += QLatin1Char('\n');
        shown += QStringView(text).mid(from, cutLength);
        if (length > cutLength)
            shown += tr(" \u2026 [%Ln more characters]", nullptr, length - cutLength);
        ++lines;
        if (breakLength == 0)
            break;
        from = end + breakLength;
    }
    return shown;
}

QString BoundedTextFeed::cutForPane(const QString &text)
{
    // A pane wraps its lines: a long line costs what as many short ones do, so only the
    // whole text is bounded in characters.
    if (text.size() <= PaneLines)
        return text;
    return cutForView(text, PaneLines, PaneChars, PaneChars);
}

QString BoundedTextFeed::cutForCell(const QString &text)
{
    if (text.size() <= CellChars)
        return text;
    return text.left(CellChars) + QChar(0x2026);
}

QString BoundedTextFeed::cutForTip(const QString &text)
{
    if (text.size() <= TipLines)
        return text;
    return cutForView(text, TipLines, TipChars, TipLineChars);
}

void BoundedTextFeed::append(const QString &text, int weight, QRgb color)
{
    Entry entry;
    entry.color = color;
    entry.weight = weight;
    entry.firstMs = entry.lastMs = Clock::currentMSecsSinceEpoch();
    // One entry takes at most half of what the view holds, so that the lines before it and
    // the line saying what was left out stay. Only a long text pays for the look at its lines.
    int entryLines = 0;
    int entryChars = 0;
    if (text.size() > MaximumLineChars / 8) {
        QMutexLocker locker(&m_mutex);
        entryLines = std::max(1, m_maximumLines / 2);
        entryChars = m_maximumChars / 4;
    }
    if (entryLines > 0 && (text.size() > MaximumLineChars || text.size() > entryLines))
        entry.text = cutForView(text, entryLines, entryChars);
    else
        entry.text = text;

    QMutexLocker locker(&m_mutex);
    if (m_collapseRepeats && !m_pending.empty() && m_pending.back().absorb(entry))
        return;
    m_pendingChars += entry.text.size();
    m_pending.push_back(std::move(entry));
    // Lines that the newer ones would push out of the view at once are never shown.
    if (m_pending.size() > size_t(m_maximumLines)) {
        m_pendingChars -= m_pending.front().text.size();
        m_pending.pop_front();
    }
    if (m_pendingChars > m_maximumChars / 2)
        dropOldestPending();
    scheduleShow();
}

void BoundedTextFeed::scheduleShow()
{
    if (m_showScheduled)
        return;
    m_showScheduled = true;
    QMetaObject::invokeMethod(this, [this] { showPending(false); }, Qt::QueuedConnection);
}

void BoundedTextFeed::dropOldestPending()
{
    // Down to half of the bound, so that a flood leaves few gaps; the newest entry stays,
    // since no entry is longer than that.
    if (m_leftOut == 0 && !m_pending.empty())
        m_leftOutSinceMs = m_pending.front().firstMs;
    while (m_pending.size() > 1 && m_pendingChars > m_maximumChars / 4) {
        m_pendingChars -= m_pending.front().text.size();
        m_leftOut += m_pending.front().count;
        m_pending.pop_front();
    }
}

int BoundedTextFeed::pendingLines() const
{
    QMutexLocker locker(&m_mutex);
    // Entries are left out only for newer ones, which wait: the line saying so goes before them.
    return int(m_pending.size()) + (m_currentActive ? 1 : 0);
}

bool BoundedTextFeed::hasPending() const
{
    QMutexLocker locker(&m_mutex);
    return !m_pending.empty() || m_currentActive || m_leftOut > 0;
}

void BoundedTextFeed::showAll()
{
    showPending(true);
}

void BoundedTextFeed::clear()
{
    {
        QMutexLocker locker(&m_mutex);
        m_pending.clear();
        m_pendingChars = 0;
        m_leftOut = 0;
        m_currentActive = false;
    }
    m_current = Current();
    m_lastShownText.clear();
    dropNextDocument();
    m_document->clear();
    if (m_plainView)
        reserveText(m_document, maximumChars());
}

void BoundedTextFeed::addPaintTime(qint64 ns)
{
    m_paintedNs += ns;
}

void BoundedTextFeed::showPending(bool whole)
{
    const qint64 startNs = m_clock.nsecsElapsed();
    const bool busy = m_lastSliceEndNs > 0 && startNs - m_lastSliceEndNs - m_paintedNs > kBusyNs;
    const qint64 budgetNs = busy ? kBusySliceBudgetNs : kSliceBudgetNs;
    const auto timeIsUp = [&] { return !whole && m_clock.nsecsElapsed() - startNs >= budgetNs; };
    QString timeTemplate;
    int maximumLines = 0;
    int maximumChars = 0;
    {
        QMutexLocker locker(&m_mutex);
        timeTemplate = m_timeTemplate;
        maximumLines = m_maximumLines;
        maximumChars = m_maximumChars;
    }
    // A plain text view lays out the lines at its end each time its document grows (to know
    // how far it scrolls) and where it scrolls to: after every edit, the lines of that edit,
    // though the next edit pushes them off screen, which in a burst of long lines is most of
    // the slice. It hears of the slice's edits at its end, and lays out one screen.
    QPlainTextDocumentLayout *plainLayout = qobject_cast<QPlainTextDocumentLayout *>(m_document->documentLayout());
    QScrollBar *bar = m_view->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    bool layoutWasQuiet = plainLayout && plainLayout->blockSignals(true);
    m_scrollAfterEdits = !plainLayout;
    // Chunk by chunk until the slice's time is up, whatever the lines' length. Trimming a
    // full view moves every line kept, so it starts a slice and may end it.
    for (;;) {
        // An empty view has one empty line, which the first line shown takes.
        const int lines = m_document->isEmpty() ? 0 : m_document->blockCount();
        if (lines + 1 > maximumLines || m_document->characterCount() > maximumChars) {
            if (!hasPending())
                break;
            if (plainLayout && m_nextDocument && m_nextFromBlock >= 0) {
                // The document the view showed (and its layout) may be gone after the change.
                plainLayout->blockSignals(layoutWasQuiet);
                changeToNextDocument();
                plainLayout = qobject_cast<QPlainTextDocumentLayout *>(m_document->documentLayout());
                layoutWasQuiet = plainLayout->blockSignals(true);
                // The view laid out its new document's screen: the rest waits for the next turn.
                if (!whole)
                    break;
                continue;
            }
            dropOldestLines(-1);
            if (timeIsUp())
                break;
            continue;
        }
        if (m_plainView && plainLayout && !m_nextDocument && lines > 0
            && (lines >= maximumLines / 2 || m_document->characterCount() >= maximumChars / 2))
            startNextDocument(maximumChars);
        if (!appendChunk(maximumLines - lines, timeTemplate))
            break;
        if (timeIsUp())
            break;
    }
    if (plainLayout) {
        plainLayout->blockSignals(layoutWasQuiet);
        m_scrollAfterEdits = true;
        emit plainLayout->documentSizeChanged(plainLayout->documentSize());
        plainLayout->requestUpdate();
        if (followEnd)
            bar->setValue(bar->maximum());
    }

    // The rest waits for the next turn of the event loop, after the input that came meanwhile.
    m_paintedNs = 0;
    QMutexLocker locker(&m_mutex);
    if (m_pending.empty() && !m_currentActive && m_leftOut == 0) {
        m_showScheduled = false;
        m_lastSliceEndNs = 0;
    } else {
        m_lastSliceEndNs = m_clock.nsecsElapsed();
        m_showTimer->start();
    }
}

bool BoundedTextFeed::takeNext(const QString &timeTemplate)
{
    Entry entry;
    {
        QMutexLocker locker(&m_mutex);
        if (m_leftOut > 0) {
            entry.text = m_leftOutText(m_leftOut);
            entry.weight = m_noticeWeight;
            entry.color = m_noticeColor;
            entry.firstMs = entry.lastMs = m_leftOutSinceMs;
            m_leftOut = 0;
        } else if (!m_pending.empty()) {
            entry = std::move(m_pending.front());
            m_pending.pop_front();
            m_pendingChars -= entry.text.size();
        } else {
            return false;
        }
        m_currentActive = true;
    }
    m_current.shown = shownText(entry, timeTemplate);
    m_current.entry = std::move(entry);
    m_current.offset = 0;
    m_current.active = true;
    return true;
}

bool BoundedTextFeed::appendChunk(int room, const QString &timeTemplate)
{
    QScrollBar *bar = m_view->verticalScrollBar();
    const bool followEnd = m_scrollAfterEdits && bar->value() == bar->maximum();
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    const bool counted = countRepeatsInPlace(cursor, timeTemplate);

    // The next document takes the same text, from the first line after it started.
    const auto insert = [&](const QString &text, const QTextCharFormat &textFormat) {
        if (m_nextDocument) {
            if (m_nextFromBlock < 0) {
                m_nextFromBlock = m_document->blockCount();
                m_nextFromPosition = m_document->characterCount();
            }
            insertIntoNext(text, textFormat);
        }
        cursor.insertText(text, textFormat);
    };
    // The lines of a run of one look go in as one text, a line break before each: the
    // document then finds their format once, not once per line.
    const int maximumLines = std::min(room, kChunkLines);
    QString run;
    QTextCharFormat format;
    int runWeight = -2;
    QRgb runColor = 0;
    bool first = m_document->isEmpty();
    int lines = 0;
    int chars = 0;
    while (lines < maximumLines && (lines == 0 || chars < kChunkChars)) {
        if (!m_current.active && !takeNext(timeTemplate))
            break;
        const Entry &entry = m_current.entry;
        if (entry.weight != runWeight || entry.color != runColor) {
            if (!run.isEmpty())
                insert(run, format);
            run.clear();
            format = lineFormat(entry.weight, entry.color);
            runWeight = entry.weight;
            runColor = entry.color;
        }
        // As many of the entry's lines as the chunk takes, one at least.
        const int start = m_current.offset;
        int end = start;
        int next = start;
        do {
            int breakLength = 0;
            end = lineEnd(m_current.shown, next, &breakLength);
            chars += end - next;
            ++lines;
            next = breakLength > 0 ? end + breakLength : -1;
        } while (next >= 0 && lines < maximumLines && chars < kChunkChars);
        if (!first)
            run += QLatin1Char('\n');
        first = false;
        run += QStringView(m_current.shown).mid(start, end - start);
        if (next >= 0) {
            m_current.offset = next;
            continue;
        }
        // The entry is in: its repeats count up in its line, unless it came in parts.
        if (start == 0 && m_current.shown.size() <= kChunkChars) {
            m_lastShown = m_current.entry;
            m_lastShownStamp = timeTemplate.isEmpty() ? QString() : timeStamp(m_lastShown.firstMs, timeTemplate);
            m_lastShownText = asDocumentText(m_current.shown);
        } else {
            m_lastShownText.clear();
        }
        m_current = Current();
        QMutexLocker locker(&m_mutex);
        m_currentActive = false;
    }
    if (!run.isEmpty())
        insert(run, format);
    cursor.endEditBlock();

    if (followEnd)
        bar->setValue(bar->maximum());
    return counted || lines > 0;
}

bool BoundedTextFeed::countRepeatsInPlace(QTextCursor &cursor, const QString &timeTemplate)
{
    if (m_current.active || m_lastShownText.isEmpty())
        return false;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_collapseRepeats || m_pending.empty() || !Entry(m_lastShown).absorb(m_pending.front()))
            return false;
    }
    // Only while the line is still the end of the view (no text appended, the view not
    // cleared by other means): otherwise the repeats show as lines of their own.
    const int end = cursor.position();
    const int start = end - m_lastShownText.size();
    if (start < 0 || (start > 0 && m_document->characterAt(start - 1) != QChar::ParagraphSeparator)) {
        m_lastShownText.clear();
        return false;
    }
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    if (cursor.selectedText() != m_lastShownText) {
        m_lastShownText.clear();
        cursor.movePosition(QTextCursor::End);
        return false;
    }
    {
        QMutexLocker locker(&m_mutex);
        while (!m_pending.empty() && m_lastShown.absorb(m_pending.front())) {
            m_pendingChars -= m_pending.front().text.size();
            m_pending.pop_front();
        }
    }
    QString line = m_lastShown.text + QLatin1Char(' ') + repeatSuffix(m_lastShown.count);
    if (!timeTemplate.isEmpty())
        line = m_lastShownStamp + QStringLiteral(": ") + line;
    const QTextCharFormat format = lineFormat(m_lastShown.weight, m_lastShown.color);
    if (m_nextDocument && m_nextFromBlock >= 0 && start >= m_nextFromPosition)
        replaceLastLineOfNext(end - start, line, format);
    cursor.insertText(line, format);
    m_lastShownText = asDocumentText(line);
    return true;
}

QString BoundedTextFeed::shownText(const Entry &entry, const QString &timeTemplate)
{
    // Plain text always: a text that happens to look like markup (a reply body, a file name
    // with "<") shows as it is.
    QString line = timeTemplate.isEmpty() ? entry.text
                                          : timeStamp(entry.firstMs, timeTemplate) + QStringLiteral(": ") + entry.text;
    if (entry.count > 1)
        line += QLatin1Char(' ') + repeatSuffix(entry.count);
    return line;
}

QString BoundedTextFeed::asDocumentText(QString line)
{
    // A text of several lines is several blocks of the document, as the cursor inserts it.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : line) {
        if (isLineBreak(c))
            c = QChar::ParagraphSeparator;
    }
    return line;
}

void BoundedTextFeed::dropOldestLines(int keep)
{
    QTextDocument *doc = m_document;
    // Every line left moves up, whatever number of lines goes: once per quarter of the view
    // (in lines or in text, whichever is full) rather than once per slice.
    int dropped = 0;
    if (keep >= 0) {
        dropped = doc->blockCount() - keep;
    } else {
        const int maximumLines = this->maximumLines();
        if (doc->blockCount() + 1 > maximumLines)
            dropped = std::max(1, maximumLines / 4);
        if (doc->characterCount() > maximumChars())
            dropped = std::max(dropped, doc->findBlock(doc->characterCount() / 4).blockNumber() + 1);
    }
    dropped = std::min(dropped, doc->blockCount());
    if (dropped <= 0)
        return;
    // The next document follows the view's line for line from where it started.
    dropNextDocument();
    QScrollBar *bar = m_view->verticalScrollBar();
    const int value = bar->value();
    const bool followEnd = value == bar->maximum();
    QTextCursor cut(doc);
    cut.beginEditBlock();
    int droppedHeight = value;
    if (dropped >= doc->blockCount()) {
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        const QTextBlock firstKept = doc->findBlockByNumber(dropped);
        // A plain text view scrolls by lines, a rich text view by pixels.
        if (qobject_cast<QPlainTextEdit *>(m_view))
            droppedHeight = firstKept.firstLineNumber();
        else
            droppedHeight = qRound(doc->documentLayout()->blockBoundingRect(firstKept).top()
                                   - doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top());
        cut.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    }
    cut.removeSelectedText();
    cut.endEditBlock();
    // Someone reading older lines keeps them in view until they are dropped themselves.
    if (!followEnd)
        bar->setValue(std::max(bar->minimum(), value - droppedHeight));
}

void BoundedTextFeed::startNextDocument(int maximumChars)
{
    auto *next = new QTextDocument(this);
    next->setDocumentLayout(new QPlainTextDocumentLayout(next));
    next->setUndoRedoEnabled(false);
    next->setMaximumBlockCount(m_document->maximumBlockCount());
    next->setDefaultFont(m_document->defaultFont());
    next->setDefaultTextOption(m_document->defaultTextOption());
    next->setDocumentMargin(m_document->documentMargin());
    reserveText(next, maximumChars);
    m_nextDocument = next;
    m_nextFromBlock = -1;
}

void BoundedTextFeed::insertIntoNext(const QString &run, const QTextCharFormat &format)
{
    // Its first line takes the empty line of the empty document, as in an empty view. A run
    // in a view that holds lines starts with the break before its first line.
    const bool empty = m_nextDocument->isEmpty() && m_nextDocument->blockCount() == 1;
    if (empty && !run.startsWith(QLatin1Char('\n'))) {
        dropNextDocument();
        return;
    }
    // In an edit block, a cursor that moves leaves its place on the line unknown: out of one,
    // it would lay the line out to find it, and keep the layout of a line nobody sees.
    QTextCursor next(m_nextDocument);
    next.beginEditBlock();
    next.movePosition(QTextCursor::End);
    next.insertText(empty ? run.mid(1) : run, format);
    next.endEditBlock();
}

void BoundedTextFeed::replaceLastLineOfNext(int length, const QString &line, const QTextCharFormat &format)
{
    QTextCursor next(m_nextDocument);
    next.beginEditBlock();
    next.movePosition(QTextCursor::End);
    next.setPosition(std::max(0, next.position() - length), QTextCursor::KeepAnchor);
    next.insertText(line, format);
    next.endEditBlock();
}

bool BoundedTextFeed::changeToNextDocument()
{
    if (!m_plainView || !m_nextDocument || m_nextFromBlock < 0)
        return false;
    QTextDocument *old = m_document;
    QTextDocument *next = m_nextDocument;
    QScrollBar *bar = m_view->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    // Where a reader scrolled back is, and what is selected, in the next document.
    const QTextBlock top = old->findBlockByLineNumber(bar->value());
    const int topBlock = top.blockNumber() - m_nextFromBlock;
    const int topLine = bar->value() - top.firstLineNumber();
    const QTextCursor selection = m_plainView->textCursor();
    const int anchor = selection.anchor() - m_nextFromPosition;
    const int position = selection.position() - m_nextFromPosition;
    // What paints the view's text (the search's matches) goes with it.
    const auto highlighters = old->findChildren<QSyntaxHighlighter *>(QString(), Qt::FindDirectChildrenOnly);
    for (QSyntaxHighlighter *highlighter : highlighters) {
        const bool attached = highlighter->document() == old;
        highlighter->setParent(next);
        if (attached)
            highlighter->setDocument(next);
    }

    m_document = next;
    m_nextDocument = nullptr;
    m_nextFromBlock = -1;
    const QPointer<QTextDocument> oldDocument(old);
    m_plainView->setDocument(next);
    if (anchor >= 0 && position >= 0 && (selection.hasSelection() || selection.position() > 0)) {
        QTextCursor kept(next);
        kept.setPosition(std::min(anchor, next->characterCount() - 1));
        kept.setPosition(std::min(position, next->characterCount() - 1), QTextCursor::KeepAnchor);
        m_plainView->setTextCursor(kept);
    }
    if (!followEnd) {
        const QTextBlock kept = next->findBlockByNumber(std::max(0, topBlock));
        bar->setValue(topBlock < 0 ? bar->minimum()
                                   : kept.firstLineNumber() + std::min(topLine, std::max(0, kept.lineCount() - 1)));
    }
    // The view's own first document goes with the change; the feed's go on a later turn, as
    // giving their memory back takes a while.
    if (oldDocument)
        oldDocument->deleteLater();
    return true;
}

void BoundedTextFeed::dropNextDocument()
{
    if (!m_nextDocument)
        return;
    m_nextDocument->deleteLater();
    m_nextDocument = nullptr;
    m_nextFromBlock = -1;
}

QString BoundedTextFeed::timeStamp(qint64 msecsSinceEpoch, const QString &timeTemplate)
{
    // Lines of a burst share their millisecond: the local time is worked out once for them.
    if (msecsSinceEpoch != m_stampMs || timeTemplate != m_stampTemplate) {
        m_stampMs = msecsSinceEpoch;
        m_stampTemplate = timeTemplate;
        m_stampText = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(timeTemplate);
    }
    return m_stampText;
}

QString BoundedTextFeed::repeatSuffix(qint64 count)
{
    return tr("(repeated %1 times)").arg(QLocale().toString(count));
}

void BoundedTextFeed::preferUnshapedText()
{
    // The view hands its font to the document; lines of log and hex need no ligatures or
    // kerning, and laying out each line costs a good deal less without.
    QFont font = m_document->defaultFont();
    if (font.styleStrategy() & QFont::PreferNoShaping)
        return;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    m_document->setDefaultFont(font);
    if (m_nextDocument)
        m_nextDocument->setDefaultFont(font);
}

bool BoundedTextFeed::eventFilter(QObject *watched, QEvent *event)
{
    // The view gives the document its new font after the filters have seen the change.
    if (watched == m_view && event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &BoundedTextFeed::preferUnshapedText, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}
