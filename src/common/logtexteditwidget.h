#pragma once

#include "common/ilog.h"

#include <QColor>
#include <QMutex>
#include <QString>
#include <QTextEdit>

#include <deque>
#include <vector>

class QTimer;

// The on-screen log: coloured, time-stamped lines, at most MaximumLines of them. Entries
// from any thread are queued and shown by the GUI thread in slices that never hold it much
// longer than a frame, so a flood of entries leaves the window answering input. The same
// entry arriving again at once is shown once, with the number of times it came.
class LogTextEditWidget : public QTextEdit, public ILog
{
    Q_OBJECT
public:
    static constexpr int MaximumLines = 10000;
    // When full, the log drops this many of its oldest lines at once.
    static constexpr int TrimLines = MaximumLines / 10;
    // Entries of the same kind and text that follow each other closer than this are one
    // line of the log with a count.
    static constexpr qint64 RepeatWindowMs = 1000;

    explicit LogTextEditWidget(QWidget *parent = nullptr);
    ~LogTextEditWidget() override;

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void message(const QString &text) override;
    void debug(const QString &text) override;

    // QDateTime format of the time shown before each line ("hh:mm:ss" by default).
    void setTimeTemplate(const QString &timeTemplate);

    // Entries waiting to be shown (never more than MaximumLines).
    int pendingLines() const;

protected:
    void changeEvent(QEvent *event) override;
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
    int linesWithin(qint64 budgetNs) const;
    std::vector<Entry> takePending(int maximum);
    void dropOldestLines(int incoming);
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
    bool m_showScheduled = false;

    // GUI thread only: the newest line shown (to count its repeats in place), what showing a
    // line has cost lately and the last time stamp formatted.
    Entry m_lastShown;
    QString m_lastShownStamp;
    QString m_lastShownText; // as the document holds it
    qint64 m_lineCostNs = 20 * 1000;
    qint64 m_stampMs = -1;
    QString m_stampTemplate;
    QString m_stampText;
};
