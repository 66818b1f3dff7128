#include "common/logtexteditwidget.h"

#include "common/clock.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFont>
#include <QLocale>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include <algorithm>

namespace {
// The time one slice of queued lines may take on the GUI thread, laying out included: half a
// frame, or less while the rest of the application has work (it spent more than the busy
// time on the GUI thread since the last slice, painting the log aside), so that the log takes
// a modest share of the thread in a flood.
constexpr qint64 kSliceBudgetNs = 8 * 1000 * 1000;
constexpr qint64 kBusySliceBudgetNs = 3 * 1000 * 1000;
constexpr qint64 kBusyNs = 4 * 1000 * 1000;
// A slice goes in chunks, the clock read after each: a chunk of short lines costs about
// what one of long lines does.
constexpr int kChunkLines = 256;
constexpr int kChunkChars = 4 * 1024;

QTextCharFormat lineFormat(int weight, QRgb color)
{
    QTextCharFormat format;
    format.setFontWeight(weight);
    format.setForeground(QColor::fromRgba(color));
    return format;
}
}

bool LogTextEditWidget::Entry::absorb(const Entry &next)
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

LogTextEditWidget::LogTextEditWidget(QWidget *parent)
    : QTextEdit(parent),
      m_errorColor(QStringLiteral("#9B0000")),
      m_showTimer(new QTimer(this)),
      m_timeTemplate(QStringLiteral("hh:mm:ss"))
{
    // A log has nothing to undo. The document's own limit only guards against text added by
    // other means: the log drops its oldest lines itself, a tenth of them at a time.
    document()->setUndoRedoEnabled(false);
    document()->setMaximumBlockCount(MaximumLines);
    // Lines read left to right, time stamp first, whatever script a logged text is in; the
    // layout need not look for each line's direction in its text.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    preferUnshapedText();
    m_clock.start();
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(0);
    connect(m_showTimer, &QTimer::timeout, this, &LogTextEditWidget::showPending);
}

LogTextEditWidget::~LogTextEditWidget() = default;

void LogTextEditWidget::error(const QString &text)
{
    onOutput(text, QFont::Bold, m_errorColor);
}

void LogTextEditWidget::warning(const QString &text)
{
    onOutput(text, QFont::Normal, m_errorColor);
}

void LogTextEditWidget::message(const QString &text)
{
    onOutput(text, QFont::Normal, QColor(Qt::blue));
}

void LogTextEditWidget::debug(const QString &text)
{
    onOutput(text, QFont::Normal, QColor(Qt::black));
}

void LogTextEditWidget::diagnostic(const QString &text)
{
    Q_UNUSED(text)
}

void LogTextEditWidget::setTimeTemplate(const QString &timeTemplate)
{
    QMutexLocker locker(&m_mutex);
    m_timeTemplate = timeTemplate;
}

int LogTextEditWidget::pendingLines() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_pending.size());
}

void LogTextEditWidget::onOutput(const QString &msg, int weight, const QColor &text)
{
    Entry entry;
    entry.text = msg;
    entry.color = text.rgba();
    entry.weight = weight;
    entry.firstMs = entry.lastMs = Clock::currentMSecsSinceEpoch();

    QMutexLocker locker(&m_mutex);
    if (!m_pending.empty() && m_pending.back().absorb(entry))
        return;
    m_pendingChars += entry.text.size();
    m_pending.push_back(std::move(entry));
    // Lines that the newer ones would push out of the log at once are never shown.
    if (m_pending.size() > size_t(MaximumLines)) {
        m_pendingChars -= m_pending.front().text.size();
        m_pending.pop_front();
    }
    if (m_pendingChars > MaximumPendingChars)
        dropOldestPending();
    if (!m_showScheduled) {
        m_showScheduled = true;
        QMetaObject::invokeMethod(this, &LogTextEditWidget::showPending, Qt::QueuedConnection);
    }
}

void LogTextEditWidget::dropOldestPending()
{
    if (m_leftOut == 0 && !m_pending.empty())
        m_leftOutSinceMs = m_pending.front().firstMs;
    while (!m_pending.empty() && m_pendingChars > MaximumPendingChars / 2) {
        m_pendingChars -= m_pending.front().text.size();
        m_leftOut += m_pending.front().count;
        m_pending.pop_front();
    }
}

std::vector<LogTextEditWidget::Entry> LogTextEditWidget::takeChunk(int maximumLines)
{
    std::vector<Entry> taken;
    QMutexLocker locker(&m_mutex);
    if (m_leftOut > 0 && !m_pending.empty()) {
        Entry notice;
        notice.text = tr("(%1 lines not shown here: they came faster than the log could show them)")
                          .arg(QLocale().toString(m_leftOut));
        notice.color = QColor(Qt::blue).rgba();
        notice.weight = QFont::Normal;
        notice.firstMs = notice.lastMs = m_leftOutSinceMs;
        taken.push_back(std::move(notice));
        m_leftOut = 0;
    }
    int chars = 0;
    while (!m_pending.empty() && int(taken.size()) < std::min(maximumLines, kChunkLines)
           && (taken.empty() || chars < kChunkChars)) {
        chars += m_pending.front().text.size();
        m_pendingChars -= m_pending.front().text.size();
        taken.push_back(std::move(m_pending.front()));
        m_pending.pop_front();
    }
    return taken;
}

void LogTextEditWidget::showPending()
{
    const qint64 startNs = m_clock.nsecsElapsed();
    const bool busy = m_lastSliceEndNs > 0 && startNs - m_lastSliceEndNs - m_paintedNs > kBusyNs;
    const qint64 budgetNs = busy ? kBusySliceBudgetNs : kSliceBudgetNs;
    const auto spent = [this, startNs] { return m_clock.nsecsElapsed() - startNs; };
    QString timeTemplate;
    {
        QMutexLocker locker(&m_mutex);
        timeTemplate = m_timeTemplate;
    }
    // Chunk by chunk until the slice's time is up, whatever the lines' length. Trimming a
    // full log moves every line kept, so it starts a slice and may end it.
    for (;;) {
        if (document()->blockCount() + 1 > MaximumLines || document()->characterCount() > MaximumChars) {
            {
                QMutexLocker locker(&m_mutex);
                if (m_pending.empty())
                    break;
            }
            dropOldestLines();
            if (spent() >= budgetNs)
                break;
        }
        const std::vector<Entry> chunk = takeChunk(MaximumLines - document()->blockCount());
        if (chunk.empty())
            break;
        appendLines(chunk, timeTemplate);
        if (spent() >= budgetNs)
            break;
    }

    // The rest waits for the next turn of the event loop, after the input that came meanwhile.
    m_paintedNs = 0;
    QMutexLocker locker(&m_mutex);
    if (m_pending.empty()) {
        m_showScheduled = false;
        m_lastSliceEndNs = 0;
    } else {
        m_lastSliceEndNs = m_clock.nsecsElapsed();
        m_showTimer->start();
    }
}

void LogTextEditWidget::appendLines(const std::vector<Entry> &entries, const QString &timeTemplate)
{
    QTextDocument *doc = document();
    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();

    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    auto next = entries.begin();

    // Repeats of the newest line count up in that line; unless the line is no longer at the
    // end of the log (text appended or the log cleared by other means).
    const int end = cursor.position();
    const int start = end - m_lastShownText.size();
    if (!m_lastShownText.isEmpty() && start >= 0 && (start == 0 || doc->characterAt(start - 1) == QChar::ParagraphSeparator)) {
        cursor.setPosition(start, QTextCursor::KeepAnchor);
        if (cursor.selectedText() == m_lastShownText) {
            const qint64 shownCount = m_lastShown.count;
            while (next != entries.end() && m_lastShown.absorb(*next))
                ++next;
            if (m_lastShown.count != shownCount) {
                const QString line = m_lastShownStamp + QStringLiteral(": ") + m_lastShown.text + QLatin1Char(' ')
                    + repeatSuffix(m_lastShown.count);
                cursor.insertText(line, lineFormat(m_lastShown.weight, m_lastShown.color));
                m_lastShownText = asDocumentText(line);
            }
        }
        cursor.movePosition(QTextCursor::End);
    }

    // The lines of a run of one kind go in as one text, a line break before each: the
    // document then finds their format once, not once per line.
    QString run;
    QTextCharFormat format;
    int formatWeight = -1;
    QRgb formatColor = 0;
    bool first = doc->isEmpty();
    for (; next != entries.end(); ++next) {
        const Entry &entry = *next;
        if (entry.weight != formatWeight || entry.color != formatColor) {
            if (!run.isEmpty())
                cursor.insertText(run, format);
            run.clear();
            format = lineFormat(entry.weight, entry.color);
            formatWeight = entry.weight;
            formatColor = entry.color;
        }
        const QString stamp = timeStamp(entry.firstMs, timeTemplate);
        // Inserted as plain text: a logged text that happens to look like markup (a reply
        // body, a file name with "<") must show as it is.
        QString line = stamp + QStringLiteral(": ") + entry.text;
        if (entry.count > 1)
            line += QLatin1Char(' ') + repeatSuffix(entry.count);
        if (!first)
            run += QLatin1Char('\n');
        first = false;
        run += line;
        if (next + 1 == entries.end()) {
            m_lastShown = entry;
            m_lastShownStamp = stamp;
            m_lastShownText = asDocumentText(line);
        }
    }
    if (!run.isEmpty())
        cursor.insertText(run, format);
    cursor.endEditBlock();

    if (followEnd)
        bar->setValue(bar->maximum());
}

QString LogTextEditWidget::asDocumentText(QString line)
{
    // A text of several lines is several blocks of the document, as the cursor inserts it.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar::ParagraphSeparator;
    }
    return line;
}

void LogTextEditWidget::dropOldestLines()
{
    QTextDocument *doc = document();
    // Every line left moves up, whatever number of lines goes: once per quarter of the log
    // (in lines or in text, whichever is full) rather than once per slice.
    int dropped = 0;
    if (doc->blockCount() + 1 > MaximumLines)
        dropped = TrimLines;
    if (doc->characterCount() > MaximumChars)
        dropped = std::max(dropped, doc->findBlock(doc->characterCount() / 4).blockNumber() + 1);
    dropped = std::min(dropped, doc->blockCount());
    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    QTextCursor cut(doc);
    cut.beginEditBlock();
    int droppedHeight = bar->value();
    if (dropped >= doc->blockCount()) {
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        const QTextBlock firstKept = doc->findBlockByNumber(dropped);
        droppedHeight = qRound(doc->documentLayout()->blockBoundingRect(firstKept).top()
                               - doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top());
        cut.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    }
    cut.removeSelectedText();
    cut.endEditBlock();
    // Someone reading older lines keeps them in view until they are dropped themselves.
    if (!followEnd)
        bar->setValue(std::max(bar->minimum(), bar->value() - droppedHeight));
}

QString LogTextEditWidget::timeStamp(qint64 msecsSinceEpoch, const QString &timeTemplate)
{
    // Lines of a burst share their millisecond: the local time is worked out once for them.
    if (msecsSinceEpoch != m_stampMs || timeTemplate != m_stampTemplate) {
        m_stampMs = msecsSinceEpoch;
        m_stampTemplate = timeTemplate;
        m_stampText = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(timeTemplate);
    }
    return m_stampText;
}

QString LogTextEditWidget::repeatSuffix(qint64 count) const
{
    return tr("(repeated %1 times)").arg(QLocale().toString(count));
}

void LogTextEditWidget::paintEvent(QPaintEvent *event)
{
    const qint64 startNs = m_clock.nsecsElapsed();
    QTextEdit::paintEvent(event);
    m_paintedNs += m_clock.nsecsElapsed() - startNs;
}

void LogTextEditWidget::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        preferUnshapedText();
}

void LogTextEditWidget::preferUnshapedText()
{
    // The text edit hands its font to the document; the log's Latin lines need no
    // ligatures or kerning, and laying out each line costs a good deal less without.
    QFont font = document()->defaultFont();
    if (font.styleStrategy() & QFont::PreferNoShaping)
        return;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    document()->setDefaultFont(font);
}

void LogTextEditWidget::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    // A text edit scrolls to its own cursor when first shown, and the first logged line
    // leaves that cursor at the line's end: with long lines the log would open scrolled to
    // the right, every time stamp cut off. It opens at the start of its lines.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}
