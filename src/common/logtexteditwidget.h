#pragma once

#include "common/ilog.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QTextEdit>

#include <deque>
#include <vector>

class QTimer;

// The on-screen log: coloured, time-stamped lines, at most MaximumLines of them and
// MaximumChars characters. Entries
// from any thread are queued and shown by the GUI thread in slices that never hold it much
// longer than a frame, however long the lines, so a flood of entries leaves the window
// answering input. The same entry arriving again at once is shown once, with the number of
// times it came. Qt's own diagnostics are left out: they are noise to someone watching.
class LogTextEditWidget : public QTextEdit, public ILog
{
    Q_OBJECT
public:
    static constexpr int MaximumLines = 10000;
    // When full, the log drops this many of its oldest lines at once.
    static constexpr int TrimLines = MaximumLines / 4;
    // The text shown is kept under this many characters too: the document keeps its text in
    // one buffer that it copies whole when it grows, which a log of long lines would make a
    // copy of many megabytes. Past it, the log drops its oldest quarter of text at once.
    static constexpr int MaximumChars = 2 * 1024 * 1024;
    // Entries of the same kind and text that follow each other closer than this are one
    // line of the log with a count.
    static constexpr qint64 RepeatWindowMs = 1000;
    // The text waiting to be shown is kept under this many characters (half of what the log
    // shows, so that what waits never pushes out the line saying what was left out), and
    // under MaximumLines entries. Past the characters, the oldest waiting entries are left
    // out (down to half of it, so that a flood leaves few gaps) and the log says how many in
    // their place; past the entries, the oldest go without a word, since as many newer
    // lines would push them out of the log at once.
    static constexpr int MaximumPendingChars = MaximumChars / 2;

    explicit LogTextEditWidget(QWidget *parent = nullptr);
    ~LogTextEditWidget() override;

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void message(const QString &text) override;
    void debug(const QString &text) override;
    void diagnostic(const QString &text) override;

    // QDateTime format of the time shown before each line ("hh:mm:ss" by default).
    void setTimeTemplate(const QString &timeTemplate);

    // Entries waiting to be shown (never more than MaximumLines).
    int pendingLines() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    // Queues one entry; safe from any thread.
    void onOutput(const QString &msg, int weight, const QColor &text);

private:
    struct Entry {
        QString text;
        QRgb color = 0;
        int weight = 0;
        qint64 firstMs = 0; // when the entry was logged
        qint64 lastMs = 0;  // when its latest repeat was logged
        qint64 count = 1;   // how many times it came
        bool absorb(const Entry &next);
    };

    void preferUnshapedText();
    void showPending();
    std::vector<Entry> takeChunk(int maximumLines);
    void dropOldestPending();
    void dropOldestLines();
    void appendLines(const std::vector<Entry> &entries, const QString &timeTemplate);
    static QString asDocumentText(QString line);
    QString timeStamp(qint64 msecsSinceEpoch, const QString &timeTemplate);
    QString repeatSuffix(qint64 count) const;

    QColor m_errorColor;
    QTimer *m_showTimer = nullptr;

    // Guards the time template and the queue, which every logging thread feeds.
    mutable QMutex m_mutex;
    QString m_timeTemplate;
    std::deque<Entry> m_pending;
    qint64 m_pendingChars = 0;
    // Entries left out for the size of the queue since the last line shown, and when the
    // first of them was logged.
    qint64 m_leftOut = 0;
    qint64 m_leftOutSinceMs = 0;
    bool m_showScheduled = false;

    // GUI thread only: when the last slice that left lines waiting ended and the time spent
    // painting the log since (both 0 when nothing waits), on m_clock; the newest line shown
    // (to count its repeats in place) and the last time stamp formatted.
    QElapsedTimer m_clock;
    qint64 m_lastSliceEndNs = 0;
    qint64 m_paintedNs = 0;
    Entry m_lastShown;
    QString m_lastShownStamp;
    QString m_lastShownText; // as the document holds it
    qint64 m_stampMs = -1;
    QString m_stampTemplate;
    QString m_stampText;
};
