#pragma once

#include "common/boundedtextfeed.h"
#include "common/ilog.h"

#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QTextEdit>

// The on-screen log: coloured, time-stamped lines, at most MaximumLines of them and
// MaximumChars characters. Entries from any thread are queued and shown by the GUI thread in
// slices that never hold it much longer than a frame, however long the lines or the entries
// (BoundedTextFeed), so a flood of entries leaves the window answering input. The same entry
// arriving again at once is shown once, with the number of times it came. Qt's own
// diagnostics are left out: they are noise to someone watching.
class LogTextEditWidget : public QTextEdit, public ILog
{
    Q_OBJECT
public:
    static constexpr int MaximumLines = BoundedTextFeed::DefaultMaximumLines;
    // When full, the log drops this many of its oldest lines at once.
    static constexpr int TrimLines = MaximumLines / 4;
    // The text shown is kept under this many characters too; past it, the log drops its
    // oldest quarter of text at once.
    static constexpr int MaximumChars = BoundedTextFeed::DefaultMaximumChars;
    static constexpr qint64 RepeatWindowMs = BoundedTextFeed::RepeatWindowMs;
    // The text waiting to be shown is kept under this many characters (half of what the log
    // shows, so that what waits never pushes out the line saying what was left out), and
    // under MaximumLines entries. Past the characters, the oldest waiting entries are left
    // out (down to half of it, so that a flood leaves few gaps) and the log says how many in
    // their place; past the entries, the oldest go without a word, since as many newer
    // lines would push them out of the log at once. One entry is shown cut to half of that,
    // each of its lines to BoundedTextFeed::MaximumLineChars, and says what it left out.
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
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    // Queues one entry; safe from any thread.
    void onOutput(const QString &msg, int weight, const QColor &text);

private:
    QColor m_errorColor;
    BoundedTextFeed *m_feed;
    QElapsedTimer m_clock;
};
