#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QRgb>
#include <QString>

#include <deque>
#include <functional>

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class QTimer;

// Puts lines that arrive faster than a text view could take them one by one into the view, in
// slices that never hold the GUI thread much longer than a frame, whatever the lines' length.
// The view and the lines waiting for it are bounded in lines and in characters:
// - a line longer than MaximumLineChars is shown cut, with the number of characters left out;
//   an entry of many lines is shown up to half of what the view holds, and says how many of its
//   lines are left out;
// - when the lines waiting would pass their bound, the oldest are left out and one line says
//   how many, where they were;
// - when the view is full, its oldest part goes at once, so trimming costs about what an edit
//   does however long the lines: a plain text view changes to a second document that has taken
//   the newest lines since the first was half full (the older half goes), any other view drops
//   its oldest quarter.
// The log dock and the sniffer console show their lines through it.
class BoundedTextFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultMaximumLines = 10000;
    // The document keeps its text in one buffer that it copies whole now and then (when it
    // grows, and after lines were dropped at its start): a view of long lines would make that
    // a copy of many megabytes. A plain text view's documents are spared both copies, but lay
    // out every line that shows.
    static constexpr int DefaultMaximumChars = 2 * 1024 * 1024;
    // Laying out and painting a line costs the whole line whatever part of it shows.
    static constexpr int MaximumLineChars = 4096;
    // Entries of the same kind and text that follow each other closer than this are one line
    // of the view with a count (when repeats are collapsed).
    static constexpr qint64 RepeatWindowMs = 1000;

    // The view is what shows the document (a QTextEdit or a QPlainTextEdit); both must
    // outlive the feed (make it a child of the view). A plain text view is given the feed's
    // documents in turn: ask the view, not the feed's caller, for the document it shows.
    BoundedTextFeed(QAbstractScrollArea *view, QTextDocument *document, QObject *parent = nullptr);
    ~BoundedTextFeed() override;

    // Lines the view keeps: once full, its oldest lines go (see above). Lowering the bound
    // drops the surplus lines at once. The waiting lines are kept under the same number.
    void setMaximumLines(int lines);
    int maximumLines() const;
    // Characters the view keeps; the lines waiting are kept under half of them, so that what
    // waits never pushes out the line saying what was left out.
    void setMaximumChars(int chars);
    int maximumChars() const;
    int maximumPendingChars() const;

    // QDateTime format of the time of logging shown before each entry; none when empty.
    void setTimeTemplate(const QString &timeTemplate);
    // The same entry arriving again at once is shown once, with the number of times it came.
    void setCollapseRepeats(bool collapse);
    // What the line standing for entries left out says, given their number, and its look.
    void setLeftOutNotice(std::function<QString(qint64 count)> text, int weight = -1, QRgb color = 0);

    // Queues one entry (a line or several); safe from any thread. A weight of -1 and a colour
    // of 0 leave the view's own.
    void append(const QString &text, int weight = -1, QRgb color = 0);
    // Entries waiting to be shown, the one being shown in parts among them.
    int pendingLines() const;
    // Shows everything waiting at once (before the view's text is saved, say). GUI thread.
    void showAll();
    // Empties the view and forgets what waits. GUI thread.
    void clear();
    // Time the view spent painting: not counted as work of the rest of the application.
    void addPaintTime(qint64 ns);

    // The text an entry is shown with: each line cut to lineChars, at most maximumLines lines
    // and maximumChars characters, and what is left out said.
    static QString cutForView(const QString &text, int maximumLines, int maximumChars,
                              int lineChars = MaximumLineChars);
    // A text that a pane shows whole at once (a server's answer, a request) is cut to what the
    // pane lays out within a frame or two.
    static constexpr int PaneLines = 2000;
    static constexpr int PaneChars = 128 * 1024;
    static QString cutForPane(const QString &text);
    // A table cell shows the start of one line, elided at its edge: laying out a long text
    // costs every repaint of the cell, whatever part of it shows.
    static constexpr int CellChars = 1024;
    static QString cutForCell(const QString &text);
    // A tool tip shows a few dozen lines at most, each cut about where a screen ends.
    static constexpr int TipLines = 40;
    static constexpr int TipChars = 4096;
    static constexpr int TipLineChars = 500;
    static QString cutForTip(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QString text;
        QRgb color = 0;
        int weight = -1;
        qint64 firstMs = 0; // when the entry was logged
        qint64 lastMs = 0;  // when its latest repeat was logged
        qint64 count = 1;   // how many times it came
        bool absorb(const Entry &next);
    };
    // The entry being put into the view, line by line where it is long.
    struct Current {
        Entry entry;
        QString shown; // as the view shows it: time stamp, text, repeat count
        int offset = 0;
        bool active = false;
    };

    void preferUnshapedText();
    void scheduleShow();
    bool hasPending() const;
    void showPending(bool whole);
    // Puts up to a chunk of lines into the view; false when nothing waits.
    bool appendChunk(int room, const QString &timeTemplate);
    bool takeNext(const QString &timeTemplate);
    bool countRepeatsInPlace(QTextCursor &cursor, const QString &timeTemplate);
    void dropOldestPending();
    void dropOldestLines(int keep);
    // A plain text view's next document, which takes every line the view's takes once that is
    // half full, and the change to it when the view's is full.
    void startNextDocument(int maximumChars);
    void insertIntoNext(const QString &run, const QTextCharFormat &format);
    void replaceLastLineOfNext(int length, const QString &line, const QTextCharFormat &format);
    bool changeToNextDocument();
    void dropNextDocument();
    QString shownText(const Entry &entry, const QString &timeTemplate);
    QString timeStamp(qint64 msecsSinceEpoch, const QString &timeTemplate);
    static QString repeatSuffix(qint64 count);
    static QString asDocumentText(QString line);

    QAbstractScrollArea *m_view;
    QPlainTextEdit *m_plainView = nullptr;
    QTextDocument *m_document;
    // The plain text view's next document (none yet), where in the view's document its first
    // line is (-1 while it holds none) and how far the view's document then went.
    QTextDocument *m_nextDocument = nullptr;
    int m_nextFromBlock = -1;
    int m_nextFromPosition = 0;
    QTimer *m_showTimer;
    std::function<QString(qint64)> m_leftOutText;
    int m_noticeWeight = -1;
    QRgb m_noticeColor = 0;

    // Guards what the logging threads use: the bounds, the template, the queue.
    mutable QMutex m_mutex;
    int m_maximumLines = DefaultMaximumLines;
    int m_maximumChars = DefaultMaximumChars;
    QString m_timeTemplate;
    bool m_collapseRepeats = false;
    std::deque<Entry> m_pending;
    qint64 m_pendingChars = 0;
    // Entries left out for the size of the queue since the last line shown, and when the
    // first of them was logged.
    qint64 m_leftOut = 0;
    qint64 m_leftOutSinceMs = 0;
    bool m_showScheduled = false;
    bool m_currentActive = false; // mirrors m_current.active for pendingLines()

    // GUI thread only.
    Current m_current;
    // When the last slice that left lines waiting ended and the time spent painting the view
    // since (both 0 when nothing waits), on m_clock; the newest entry shown whole (to count
    // its repeats in place) and its text as the document holds it.
    QElapsedTimer m_clock;
    qint64 m_lastSliceEndNs = 0;
    qint64 m_paintedNs = 0;
    // Whether each edit scrolls a view that follows the end: a plain text view scrolls once a
    // slice.
    bool m_scrollAfterEdits = true;
    Entry m_lastShown;
    QString m_lastShownStamp;
    QString m_lastShownText;
    qint64 m_stampMs = -1;
    QString m_stampTemplate;
    QString m_stampText;
};
