/*
 * Tests the text view of the application's log: how entries are styled, stamped, folded when
 * repeated, cut when huge and trimmed when old, and whether the interface still answers under
 * load. A test logs through a LogTextEditWidget or through the shared Log. The entries wait in the
 * widget, counted by pendingLines(), until the event loop turns, so a test first waits with a QTRY
 * macro and then reads the widget's document. Log, its debug flag and the Clock offset are shared
 * by the whole process, and cleanup() resets them after each test. A slot ending in _data supplies
 * the rows for the slot of the same name.
 */
#include "common/clock.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "common/logtexteditwidget.h"
#include "support/logfiles.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTranslator>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
// Thousands of lines take a while to show on a loaded machine or under the sanitizers.
constexpr int kManyLinesMs = 30 * 1000;

// Reads the format of the block's first fragment, which stands for the whole line in these tests.
// The block must exist and hold text, since an empty one has no fragment to read.
QTextCharFormat formatOfBlock(const QTextDocument *document, int index)
{
    const QTextBlock block = document->findBlockByNumber(index);
    return block.begin().fragment().charFormat();
}

// The log's lines without their time stamps ("hh:mm:ss: ").
QStringList linesWithoutTime(const QTextEdit &log)
{
    // Blocks come out separated by line feeds. An empty log gives a list with one empty string, so
    // first() and last() have something to return even then.
    QStringList lines = log.toPlainText().split(QLatin1Char('\n'));
    // The pattern is anchored to the line's start and takes off one stamp. A line without a stamp
    // stays as it is, as does a time further on in the text.
    for (QString &line : lines)
        line.remove(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: ")));
    return lines;
}

// Entries logged one after the other: `times` entries of one kind and text, after a pause
// (and once the log has shown the entries before, when asked).
struct Burst {
    LogType type;
    QString text;
    int times;
    // The pause is made by moving Clock forward before the burst, so the test doesn't really wait
    // that long.
    qint64 pauseMs;
    // When set, the test waits for pendingLines() to reach 0 before this burst, so that its
    // entries meet a line already in the document rather than one still waiting.
    bool afterShown = false;
};
using Bursts = QVector<Burst>;

// Gives the word the log file writes for a kind, to build the line ending a test looks for there,
// such as "Error", tab, colon, tab and the text. Kinds without a case of their own count as
// "Debug".
QString kindInFile(LogType type)
{
    switch (type) {
    case LogError:
        return QStringLiteral("Error");
    case LogWarning:
        return QStringLiteral("Warning");
    case LogMessage:
        return QStringLiteral("Message");
    default:
        return QStringLiteral("Debug");
    }
}

// A thread logging distinct warnings as fast as it can, until stopped.
class Flood
{
public:
    // The thread is created with the members but started in the body, when the flag and the
    // counter its loop uses are initialised.
    Flood()
        : m_thread(QThread::create([this] {
              for (int i = 0; !m_stop.load(); ++i) {
                  Log::warning(line(i));
                  // Stored after the warning has been logged, so line(logged() - 1) is a line the
                  // log has been given, and after stop() it is the last one.
                  m_logged.store(i + 1);
              }
          }))
    {
        m_thread->start();
    }
    // A check that fails returns from the test early. Stopping here ends the loop before the
    // atomics it uses are destroyed.
    ~Flood() { stop(); }

    // Can be called more than once: the destructor calls it again after a test did, and wait()
    // returns at once for a finished thread. From then on logged() no longer changes.
    void stop()
    {
        m_stop.store(true);
        m_thread->wait();
    }
    int logged() const { return m_logged.load(); }
    static QString line(int index)
    {
        // Eight hexadecimal digits, padded with zeros: index 255 gives "000000ff", so the address
        // reads 00AA0000000000ff. No two indexes share a text, which keeps the log from folding
        // the flood into one repeated line.
        return QStringLiteral("TODO: add src node (mac = 00AA0000%1)...").arg(index, 8, 16, QLatin1Char('0'));
    }

private:
    // Both atomics are declared before m_thread, so they are initialised first and destroyed last,
    // and so outlive the thread object whose loop uses them.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_logged{0};
    std::unique_ptr<QThread> m_thread;
};
}

// Lets a vector of Burst be a column of test data: Qt derives the container's meta type from that
// of its element. The macro has to stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(Burst)

class TestLogTextEditWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Repeat counts are written in the locale's digit grouping.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Qt Test calls this after each test, failed ones too, so a widget, debug flag or clock offset
    // left by one test doesn't reach the next.
    void cleanup()
    {
        Log::clearLogWidgets();
        Log::setDebug(false);
        Clock::reset();
    }

    void linesAreStyledByKind()
    {
        // Taking off the time of day and adding 9 h 7 min makes Clock read 09:07:00 now. At 14:00,
        // for example, that is -50,400,000 + 32,820,000 = -17,580,000 ms.
        Clock::setOffsetMs(-QTime::currentTime().msecsSinceStartOfDay() + 9 * 3600 * 1000 + 7 * 60 * 1000);
        auto *widget = new LogTextEditWidget;
        Log::appendLogWidget(widget);
        Log::setDebug(true);
        Log::error(QStringLiteral("e"));
        Log::warning(QStringLiteral("w"));
        Log::message(QStringLiteral("m"));
        Log::debug(QStringLiteral("d"));
        // An empty QTextDocument already counts one block, so 1 here means that nothing has been
        // shown yet.
        QCOMPARE(widget->document()->blockCount(), 1); // lines arrive through the event loop
        QTRY_COMPARE(widget->document()->blockCount(), 4);

        const QStringList lines = widget->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        // The seconds are left open because the clock runs on from 09:07:00 while the test works.
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("09:07:")) && lines.at(0).endsWith(QStringLiteral(": e")),
                 qPrintable(lines.at(0)));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: m$")).match(lines.at(2)).hasMatch());

        const QTextDocument *doc = widget->document();
        // Errors and warnings share one colour, so the weight is what tells them apart: bold for
        // the error, normal for the warning.
        QCOMPARE(formatOfBlock(doc, 0).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatOfBlock(doc, 0).foreground().color(), QColor(QStringLiteral("#9B0000")));
        QCOMPARE(formatOfBlock(doc, 1).fontWeight(), int(QFont::Normal));
        QCOMPARE(formatOfBlock(doc, 1).foreground().color(), QColor(QStringLiteral("#9B0000")));
        QCOMPARE(formatOfBlock(doc, 2).foreground().color(), QColor(Qt::blue));
        QCOMPARE(formatOfBlock(doc, 3).foreground().color(), QColor(Qt::black));
    }

    void markupIsShownAsText()
    {
        LogTextEditWidget widget;
        widget.message(QStringLiteral("<b>reply</b> &amp; <html>"));
        // Read as rich text, the tags would vanish and &amp; would turn into a plain ampersand.
        // Finding the message character for character shows that it was inserted as plain text.
        QTRY_VERIFY(widget.toPlainText().endsWith(QStringLiteral(": <b>reply</b> &amp; <html>")));
    }

    void timeTemplateAppliesToLaterLines()
    {
        LogTextEditWidget widget;
        widget.setTimeTemplate(QStringLiteral("hh:mm:ss.zzz"));
        widget.message(QStringLiteral("x"));
        QTRY_VERIFY(!widget.toPlainText().isEmpty());
        // With milliseconds in the template a stamp looks like 09:07:05.123, followed by the same
        // colon and space as the default one.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: x$"))
                    .match(widget.toPlainText())
                    .hasMatch());
    }

    void entriesFromAWorkerThreadArrive()
    {
        auto *widget = new LogTextEditWidget;
        Log::appendLogWidget(widget);
        QThread *worker = QThread::create([] {
            for (int i = 0; i < 100; ++i)
                Log::message(QStringLiteral("worker %1").arg(i));
        });
        worker->start();
        // This blocks the main thread until the worker is done, so its event loop can't turn
        // meanwhile. Logging that waited for the main thread would time out here, and the entries
        // must therefore be queued and shown afterwards.
        QVERIFY(worker->wait(10000));
        delete worker;
        // The hundred texts all differ, so none are folded and each has a block of its own.
        QTRY_COMPARE(widget->document()->blockCount(), 100);
        QVERIFY(widget->toPlainText().endsWith(QStringLiteral("worker 99")));
    }

    void opensAtTheStartOfItsLines()
    {
        // Lines far wider than the view, logged before the log is first shown (as at start-up).
        LogTextEditWidget widget;
        // Without wrapping, a line of 20 × 17 = 340 characters runs past a view 300 pixels wide,
        // which gives the horizontal bar something to scroll.
        widget.setLineWrapMode(QTextEdit::NoWrap);
        widget.resize(300, 120);
        const QString wide = QStringLiteral("request answered ").repeated(20);
        for (int i = 0; i < 30; ++i)
            widget.message(wide + QString::number(i));
        QTRY_VERIFY(widget.toPlainText().endsWith(QStringLiteral(" 29")));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The bar needs a range first: with nothing to scroll, a value of 0 would prove nothing.
        QVERIFY(widget.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(widget.horizontalScrollBar()->value(), 0);
    }

    void keepsLongLinesUnderTheCharacterLimit()
    {
        // Replies of 4,000 characters: far fewer than the line limit fill the log's text, so
        // the oldest quarter of it goes, and the newest reply is whole at the end.
        LogTextEditWidget widget;
        const QString body(4000, QLatin1Char('z'));
        constexpr int kReplies = 1000;
        for (int i = 0; i < kReplies; ++i) {
            widget.debug(QStringLiteral("reply %1 ").arg(i) + body);
            // Waits after replies 99, 199 and so on up to 999. About 400,000 characters wait at a
            // time, so what goes missing goes by trimming the document and not by the bound on
            // waiting text, and the last batch is shown before the checks.
            if (i % 100 == 99)
                QTRY_COMPARE_WITH_TIMEOUT(widget.pendingLines(), 0, kManyLinesMs);
        }
        QTextDocument *doc = widget.document();
        // The text may exceed the limit by one reply: its body, and 100 characters for the stamp
        // and the words before it.
        QVERIFY2(doc->characterCount() <= LogTextEditWidget::MaximumChars + body.size() + 100,
                 qPrintable(QString::number(doc->characterCount())));
        // The lower bound shows that trimming takes off a part and doesn't empty the log.
        QVERIFY2(doc->characterCount() >= LogTextEditWidget::MaximumChars / 2, qPrintable(QString::number(doc->characterCount())));
        QVERIFY(doc->lastBlock().text().endsWith(QStringLiteral(": reply %1 ").arg(kReplies - 1) + body));
        // No gap among the lines kept.
        const int first = kReplies - doc->blockCount();
        // The kept lines must be the newest, in order. With 220 blocks left, first is 780: block 0
        // must hold reply 780 and block 219 reply 999.
        for (int i = 0; i < doc->blockCount(); ++i)
            QVERIFY(doc->findBlockByNumber(i).text().contains(QStringLiteral(": reply %1 ").arg(first + i)));
    }

    // One entry longer than the log shows at once (a reply of a megabyte and a half, of
    // 900,000 characters, of 50,000 lines, 100,000 short lines): shown cut, saying what is left
    // out, and put in in edits no larger than a few lines take, the event loop turning between
    // slices of them.
    void oneHugeEntryIsShownCutInSlices_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineChars");
        QTest::addColumn<QString>("lastShown"); // the log's last line, without its time
        const int maxLine = BoundedTextFeed::MaximumLineChars;
        // A single long line keeps its first maxLine characters and then says how many were cut,
        // the total less maxLine, with digits grouped by the default locale that initTestCase()
        // sets.
        const QString cutLine = QStringLiteral("%1 \u2026 [%2 more characters]");
        QTest::newRow("over the waiting bound")
            << 1 << 1500000 << cutLine.arg(QString(maxLine, QLatin1Char('x')), QLocale().toString(1500000 - maxLine));
        QTest::newRow("900,000 characters")
            << 1 << 900000 << cutLine.arg(QString(maxLine, QLatin1Char('x')), QLocale().toString(900000 - maxLine));
        // An entry of many lines may fill half the log. With MaximumLines at 10,000 that is 5,000
        // lines, so the notice for 50,000 lines counts 45,000 and the one for 100,000 counts
        // 95,000.
        const int shownLines = LogTextEditWidget::MaximumLines / 2;
        const QString cutEntry =
            QStringLiteral("(%1 more lines not shown here: the text is longer than this view shows at once)");
        QTest::newRow("50,000 lines") << 50000 << 20 << cutEntry.arg(QLocale().toString(50000 - shownLines));
        QTest::newRow("100,000 short lines") << 100000 << 5 << cutEntry.arg(QLocale().toString(100000 - shownLines));
    }

    void oneHugeEntryIsShownCutInSlices()
    {
        QFETCH(int, lines);
        QFETCH(int, lineChars);
        QFETCH(QString, lastShown);
        int largestEdit = 0;
        int edits = 0;
        LogTextEditWidget widget;
        widget.setLineWrapMode(QTextEdit::NoWrap);
        widget.resize(800, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The document reports each change with the number of characters it added, which gives
        // both the size of the largest insertion and the number of changes.
        connect(widget.document(), &QTextDocument::contentsChange, this, [&](int, int, int added) {
            largestEdit = std::max(largestEdit, added);
            ++edits;
        });
        // Gives the log a line to stand before the huge entry, to show later that the entry didn't
        // push it out.
        widget.debug(QStringLiteral("before"));
        QTRY_COMPARE(widget.pendingLines(), 0);

        QStringList entryLines;
        for (int i = 0; i < lines; ++i)
            entryLines << QString(lineChars, QLatin1Char('x')).replace(0, qMin(lineChars, 8), QString::number(i).left(8));
        const QString entry = lines == 1 ? QString(lineChars, QLatin1Char('x')) : entryLines.join(QLatin1Char('\n'));
        // Counts afresh for the huge entry. largestEdit runs on, as its limit holds for the first
        // line too.
        edits = 0;
        widget.debug(entry);
        QTRY_COMPARE_WITH_TIMEOUT(widget.pendingLines(), 0, kManyLinesMs);

        const QStringList shown = linesWithoutTime(widget);
        QCOMPARE(shown.first(), QStringLiteral("before"));
        QCOMPARE(shown.last(), lastShown);
        if (lines > 1) {
            // The line "before", half the log's limit of entry lines, and the notice that ends the
            // cut entry.
            QCOMPARE(shown.size(), 1 + LogTextEditWidget::MaximumLines / 2 + 1);
            // Index 0 is "before" and index 1 the entry's first line, so index 2 must be its
            // second.
            QCOMPARE(shown.at(2), entryLines.at(1));
            QVERIFY(edits > 1);
        }
        // No edit larger than a chunk (a few of the longest lines), however the entry came.
        QVERIFY2(largestEdit <= 5 * BoundedTextFeed::MaximumLineChars + 256, qPrintable(QString::number(largestEdit)));
        QVERIFY(widget.document()->characterCount() <= LogTextEditWidget::MaximumChars);
    }

    // The notices read right in English, one line or many.
    void noticesReadRightInEnglish_data()
    {
        QTest::addColumn<QString>("context");
        // The source text is the lookup key, so it must match the string in the program character
        // for character. %Ln is replaced by the count, written in the locale's way.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("many");
        QTest::newRow("left out") << "LogTextEditWidget"
                                  << "(%Ln lines not shown here: they came faster than the log could show them)"
                                  << "(1 line not shown here: it came faster than the log could show it)"
                                  << "(2 lines not shown here: they came faster than the log could show them)";
        QTest::newRow("line cut") << "BoundedTextFeed" << " \u2026 [%Ln more characters]" << " \u2026 [1 more character]"
                                  << " \u2026 [2 more characters]";
        QTest::newRow("entry cut")
            << "BoundedTextFeed" << "(%Ln more lines not shown here: the text is longer than this view shows at once)"
            << "(1 more line not shown here: the text is longer than this view shows at once)"
            << "(2 more lines not shown here: the text is longer than this view shows at once)";
        QTest::newRow("sniffer left out")
            << "SerialPortWidget" << "(%Ln lines not shown here: they came faster than the console could show them)"
            << "(1 line not shown here: it came faster than the console could show it)"
            << "(2 lines not shown here: they came faster than the console could show them)";
        // Both the log file and the capture log say it through their writer.
        QTest::newRow("file missing lines")
            << "LineFileWriter" << "(%Ln lines missing here: the disk did not take them)"
            << "(1 line missing here: the disk did not take it)" << "(2 lines missing here: the disk did not take them)";
        QTest::newRow("file without room for lines")
            << "LineFileWriter" << "(%Ln lines missing here: they came faster than the disk took them)"
            << "(1 line missing here: it came faster than the disk took it)"
            << "(2 lines missing here: they came faster than the disk took them)";
    }

    void noticesReadRightInEnglish()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, one);
        QFETCH(QString, many);
        QTranslator english;
        QVERIFY(english.load(QStringLiteral("Morvande_en"), QStringLiteral(":/translations")));
        QCoreApplication::installTranslator(&english);
        // A failing comparison returns from the test at once. The guard still removes the
        // translator then, so later tests see untranslated texts.
        const auto uninstall = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });
        const QByteArray key = source.toUtf8();
        const QByteArray where = context.toLatin1();
        // The count selects the plural form. If the translation were missing, translate() would
        // put the number into the source text, giving "(1 lines not shown here: they ..." for the
        // first row, and the comparison would fail.
        QCOMPARE(QCoreApplication::translate(where.constData(), key.constData(), nullptr, 1), one);
        QCOMPARE(QCoreApplication::translate(where.constData(), key.constData(), nullptr, 2), many);
    }

    void keepsAtMostTenThousandLines()
    {
        // Full, the log drops its oldest quarter at once: it keeps the newest 7,500 to
        // 10,000, never a gap among them.
        LogTextEditWidget widget;
        for (int i = 0; i < 5000; ++i)
            widget.debug(QString::number(i));
        // Shows the first half before logging the rest. 10,050 lines at once would be more than
        // may wait, and lines would be left out before they reached the document.
        QTRY_COMPARE_WITH_TIMEOUT(widget.pendingLines(), 0, kManyLinesMs);
        for (int i = 5000; i < 10050; ++i)
            widget.debug(QString::number(i));
        QTRY_VERIFY_WITH_TIMEOUT(widget.toPlainText().endsWith(QStringLiteral(": 10049")), kManyLinesMs);
        const int kept = widget.document()->blockCount();
        QVERIFY2(kept <= LogTextEditWidget::MaximumLines
                     && kept >= LogTextEditWidget::MaximumLines - LogTextEditWidget::TrimLines,
                 qPrintable(QString::number(kept)));
        // The entries are numbered 0 to 10,049, so the first one kept is 10,050 less the number
        // kept: with 7,550 kept it is 2500. The colon in the pattern makes the whole number match,
        // not just its last digits.
        QVERIFY(widget.document()->firstBlock().text().endsWith(QStringLiteral(": %1").arg(10050 - kept)));
        QCOMPARE(widget.document()->maximumBlockCount(), 10000);
    }

    void aScrolledBackViewKeepsItsLines()
    {
        // Someone reading older lines while new ones push the oldest out.
        LogTextEditWidget widget;
        widget.resize(400, 200);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        for (int i = 0; i < 9500; ++i)
            widget.debug(QString::number(i));
        QTRY_COMPARE_WITH_TIMEOUT(widget.document()->blockCount(), 9500, kManyLinesMs);
        QScrollBar *bar = widget.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        // The text at the view's top left corner is what the reader sees. It is compared later
        // instead of the bar's value, which has to change when lines above are removed.
        const QString shown = widget.cursorForPosition(QPoint(2, 2)).block().text();

        for (int i = 9500; i < 11000; ++i)
            widget.debug(QString::number(i));
        QTRY_VERIFY_WITH_TIMEOUT(widget.toPlainText().endsWith(QStringLiteral(": 10999")), kManyLinesMs);
        QVERIFY(!widget.document()->firstBlock().text().endsWith(QStringLiteral(": 0")));
        QCOMPARE(widget.cursorForPosition(QPoint(2, 2)).block().text(), shown);
        // The view hasn't jumped to the end to follow the new lines.
        QVERIFY(bar->value() < bar->maximum());
    }

    void stampIsTheTimeOfLogging()
    {
        // Shown later (the log is busy, say), a line still tells when it was logged.
        Clock::setOffsetMs(-QTime::currentTime().msecsSinceStartOfDay() + (9 * 3600 + 7 * 60 + 5) * 1000);
        LogTextEditWidget widget;
        widget.message(QStringLiteral("logged"));
        // Moves the clock on before the event loop can show the line. A stamp taken on showing
        // would read 09:07:25 or later, while one taken on logging starts with 09:07:0, with
        // nearly five seconds to spare.
        Clock::advanceMs(20 * 1000);
        QTRY_VERIFY(!widget.toPlainText().isEmpty());
        QVERIFY2(widget.toPlainText().startsWith(QStringLiteral("09:07:0")), qPrintable(widget.toPlainText()));
    }

    void repeatsShowOnceWithTheirCountAndAllReachTheFile_data()
    {
        QTest::addColumn<Bursts>("bursts");
        QTest::addColumn<QStringList>("shown");
        const QString node = QStringLiteral("TODO: add src node (mac = 00AA00000000B002)...");
        QTest::newRow("one line") << Bursts{{LogWarning, node, 1, 0}} << QStringList{node};
        QTest::newRow("a flood of one warning")
            << Bursts{{LogWarning, node, 1234, 0}} << QStringList{node + QStringLiteral(" (repeated 1,234 times)")};
        QTest::newRow("another line ends a run")
            << Bursts{{LogWarning, QStringLiteral("a"), 3, 0}, {LogWarning, QStringLiteral("b"), 1, 0},
                      {LogWarning, QStringLiteral("a"), 2, 0}}
            << QStringList{QStringLiteral("a (repeated 3 times)"), QStringLiteral("b"), QStringLiteral("a (repeated 2 times)")};
        QTest::newRow("same text, another kind")
            << Bursts{{LogWarning, QStringLiteral("x"), 2, 0}, {LogError, QStringLiteral("x"), 1, 0},
                      {LogMessage, QStringLiteral("x"), 1, 0}}
            << QStringList{QStringLiteral("x (repeated 2 times)"), QStringLiteral("x"), QStringLiteral("x")};
        // The 5,000 ms pass on Clock between the bursts. Text and kind are the same, so the pause
        // alone ends the run.
        QTest::newRow("a repeat after a pause is a line of its own")
            << Bursts{{LogMessage, QStringLiteral("tick"), 2, 0}, {LogMessage, QStringLiteral("tick"), 1, 5000}}
            << QStringList{QStringLiteral("tick (repeated 2 times)"), QStringLiteral("tick")};
        QTest::newRow("empty lines are not folded")
            << Bursts{{LogMessage, QString(), 2, 0}, {LogMessage, QStringLiteral("after"), 1, 0}}
            << QStringList{QString(), QString(), QStringLiteral("after")};
        // The second burst comes once the first is shown, so the count must grow from 3 to 5 in
        // the document. The lines of the entry appear once, and the count stands at the end of the
        // last one.
        QTest::newRow("an entry of two lines")
            << Bursts{{LogError, QStringLiteral("reply:\n{}"), 3, 0}, {LogError, QStringLiteral("reply:\n{}"), 2, 0, true}}
            << QStringList{QStringLiteral("reply:"), QStringLiteral("{} (repeated 5 times)")};
    }

    void repeatsShowOnceWithTheirCountAndAllReachTheFile()
    {
        QFETCH(Bursts, bursts);
        QFETCH(QStringList, shown);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-repeats"));
        // Keep clear of an hour boundary: the lines are counted in one hour's file.
        Clock::setOffsetMs(-QTime::currentTime().msecsSinceStartOfDay() + 9 * 3600 * 1000);
        auto *widget = new LogTextEditWidget;
        Log::appendLogWidget(widget);
        auto *file = new LogFileWidget(folder);
        Log::appendLogWidget(file);
        // Expected number of file lines for each ending. Bursts of the same kind and text add up:
        // "a" logged 3 times and later twice must be found 5 times, though the view shows two
        // lines for it.
        QHash<QString, int> logged;
        for (const Burst &burst : bursts) {
            if (burst.afterShown)
                QTRY_COMPARE(widget->pendingLines(), 0);
            Clock::advanceMs(burst.pauseMs);
            for (int i = 0; i < burst.times; ++i)
                Log::log(burst.type, burst.text);
            // An entry of several lines is counted by its first line, the one that follows the
            // kind in the file.
            logged[kindInFile(burst.type) + QStringLiteral("\t:\t") + burst.text.section(QLatin1Char('\n'), 0, 0)] += burst.times;
        }
        QTRY_COMPARE(widget->pendingLines(), 0);
        QCOMPARE(linesWithoutTime(*widget), shown);

        // The hourly file keeps every entry.
        file->flush();
        const QStringList fileLines = LogFiles::lines(folder);
        for (auto it = logged.cbegin(); it != logged.cend(); ++it)
            QCOMPARE(LogFiles::countLinesEndingWith(fileLines, it.key()), it.value());
    }

    void repeatCountGrowsInItsLine()
    {
        LogTextEditWidget widget;
        widget.show();
        widget.error(QStringLiteral("lost"));
        QTRY_COMPARE(linesWithoutTime(widget), QStringList{QStringLiteral("lost")});
        // The first eight characters are the stamp, hh:mm:ss.
        const QString stamp = widget.toPlainText().left(8);
        for (int i = 0; i < 4; ++i)
            widget.error(QStringLiteral("lost"));
        // The one entry already shown and these 4 make 5. The next 2,000 bring the count to 2,005,
        // still in the same line.
        QTRY_COMPARE(linesWithoutTime(widget), QStringList{QStringLiteral("lost (repeated 5 times)")});
        for (int i = 0; i < 2000; ++i)
            widget.error(QStringLiteral("lost"));
        QTRY_COMPARE(linesWithoutTime(widget), QStringList{QStringLiteral("lost (repeated 2,005 times)")});

        // Still one line, still an error's, stamped when the first came.
        QCOMPARE(widget.document()->blockCount(), 1);
        QVERIFY(widget.toPlainText().startsWith(stamp));
        QCOMPARE(formatOfBlock(widget.document(), 0).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatOfBlock(widget.document(), 0).foreground().color(), QColor(QStringLiteral("#9B0000")));

        // A line added by other means ends the run.
        widget.append(QStringLiteral("typed"));
        widget.error(QStringLiteral("lost"));
        // The folded line, "typed" and a new "lost" without a count: the run doesn't resume behind
        // text that the log didn't add itself.
        QTRY_COMPARE(linesWithoutTime(widget).size(), 3);
        QCOMPARE(linesWithoutTime(widget).last(), QStringLiteral("lost"));
    }

    void qtDiagnosticsStayOutButReachTheFile()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("log-diagnostics"));
        Clock::setOffsetMs(-QTime::currentTime().msecsSinceStartOfDay() + 9 * 3600 * 1000);
        auto *widget = new LogTextEditWidget;
        Log::appendLogWidget(widget);
        auto *file = new LogFileWidget(folder);
        Log::appendLogWidget(file);
        // With debug entries switched on, the diagnostics must stay out of the view because of
        // what they are, not because debug is off.
        Log::setDebug(true);
        const QtMessageHandler previous = qInstallMessageHandler(Log::msgHandler);
        // The handler is global to the process, so the previous one is put back even when a check
        // below returns early.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        // After a question closes, the window system complains about a window that is gone;
        // a font lacks a feature. Neither tells the user anything.
        const QString xcb = QStringLiteral("QXcbConnection: XCB error: 3 (BadWindow), sequence: 1913, resource id: "
                                           "10485781, major code: 40 (TranslateCoords), minor code: 0");
        QMessageLogger(nullptr, 0, nullptr, "qt.qpa.xcb").warning("%s", qPrintable(xcb));
        const QString font = QStringLiteral("OpenType support missing for \"Nimbus Sans\", script 11");
        QMessageLogger().warning("%s", qPrintable(font));
        // The application's own warning stays what it is.
        QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).warning("Master M1 has no association");

        QTRY_COMPARE(linesWithoutTime(*widget), QStringList{QStringLiteral("Master M1 has no association")});
        QCOMPARE(formatOfBlock(widget->document(), 0).foreground().color(), QColor(QStringLiteral("#9B0000")));
        file->flush();
        const QStringList fileLines = LogFiles::lines(folder);
        QCOMPARE(fileLines.size(), 3);
        // Qt issued this as a warning, but the file lists it as Debug, and the same goes for the
        // font message.
        QVERIFY2(fileLines.at(0).endsWith(QStringLiteral(" - Debug\t:\t") + xcb), qPrintable(fileLines.at(0)));
        QVERIFY2(fileLines.at(1).endsWith(QStringLiteral(" - Debug\t:\t") + font), qPrintable(fileLines.at(1)));
        QVERIFY(fileLines.at(2).endsWith(QStringLiteral(" - Warning\t:\tMaster M1 has no association")));
    }

    void slicesAreBoundByTimeWhateverTheLength()
    {
        // Short lines first, as a session starts, then debug replies of 5,000 characters: a
        // turn of the event loop shows a slice of them, not as many as it would short lines.
        LogTextEditWidget widget;
        widget.setLineWrapMode(QTextEdit::NoWrap);
        widget.resize(800, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Short lines are quick to show. If the size of a slice were a number of lines learnt from
        // them, the long replies below would all go in at one turn.
        for (int i = 0; i < 3000; ++i)
            widget.debug(QString::number(i));
        QTRY_COMPARE_WITH_TIMEOUT(widget.pendingLines(), 0, kManyLinesMs);

        const QString body(5000, QLatin1Char('x'));
        constexpr int kReplies = 190; // all of them wait: less text than the waiting limit
        for (int i = 0; i < kReplies; ++i)
            widget.debug(QStringLiteral("{\"reply\":%1,\"body\":\"%2\"}").arg(i).arg(body));
        // The event loop hasn't turned since the replies were logged, so all 190 still wait, about
        // 950,000 characters.
        QCOMPARE(widget.pendingLines(), kReplies);
        QCoreApplication::processEvents();
        // Some replies must still wait after this turn, and the next check asks that some were
        // shown, so the work was split but did start.
        QVERIFY2(widget.pendingLines() > 0, qPrintable(QString::number(widget.pendingLines())));
        QVERIFY(widget.pendingLines() < kReplies);
        QTRY_COMPARE_WITH_TIMEOUT(widget.pendingLines(), 0, kManyLinesMs);
        // 3,000 short lines and 190 replies make 3,190: nothing was left out, folded or trimmed.
        QCOMPARE(widget.document()->blockCount(), 3000 + kReplies);
    }

    void waitingTextIsBoundedAndWhatIsLeftOutIsSaid()
    {
        // 30,000 replies of 5,000 characters at once: the log keeps a megabyte or so of them
        // waiting, the newest, and says once, where they were, how many it left out.
        LogTextEditWidget widget;
        const QString body(5000, QLatin1Char('y'));
        constexpr int kReplies = 30000;
        for (int i = 0; i < kReplies; ++i)
            widget.debug(QStringLiteral("reply %1 ").arg(i) + body);
        // Read before the event loop turns, so this is the number of replies kept out of the
        // 30,000, with none shown yet.
        const int waiting = widget.pendingLines();
        // Each shown cut to the longest line the log shows.
        QVERIFY2(qint64(waiting) * BoundedTextFeed::MaximumLineChars <= LogTextEditWidget::MaximumPendingChars,
                 qPrintable(QString::number(waiting)));
        QVERIFY(waiting > 0);

        QTRY_COMPARE_WITH_TIMEOUT(widget.pendingLines(), 0, kManyLinesMs);
        const QStringList lines = linesWithoutTime(widget);
        // One line for each reply that waited, and the notice ahead of them.
        QCOMPARE(lines.size(), waiting + 1);
        const QRegularExpression notice(QStringLiteral("^\\(([0-9,]+) lines not shown here: they came faster than the "
                                                       "log could show them\\)$"));
        const QRegularExpressionMatch said = notice.match(lines.first());
        QVERIFY2(said.hasMatch(), qPrintable(lines.first()));
        // The number is written with grouping, such as 29,800, which QLocale reads but
        // QString::toInt() would not. If 200 replies waited, the notice must say 29,800 and the
        // next line must be reply 29800, as numbering starts at 0.
        QCOMPARE(QLocale().toInt(said.captured(1)), kReplies - waiting);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("reply %1 ").arg(kReplies - waiting)));
        QVERIFY(lines.last().startsWith(QStringLiteral("reply %1 ").arg(kReplies - 1)));
    }

    void answersInputDuringAFlood()
    {
        // The log in a window next to a field, a thread logging distinct warnings as fast
        // as it can (a neighbouring site's network heard by the sniffer).
        QWidget window;
        auto *log = new LogTextEditWidget(&window);
        log->setLineWrapMode(QTextEdit::NoWrap);
        auto *field = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(log);
        layout->addWidget(field);
        window.resize(1000, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Log::appendLogWidget(log);
        // Locals are destroyed in reverse order: the flood stops first, then the log is
        // unregistered, then the window deletes it. Log is thus not left with a widget that is
        // gone, even when a check fails.
        const auto unregister = qScopeGuard([log] { Log::removeLogWidget(log); });
        Flood flood;
        // Starts measuring once twice as many lines as the log may hold have been logged, so its
        // limits are already at work.
        QTRY_VERIFY(flood.logged() > 2 * LogTextEditWidget::MaximumLines);

        // Each key press and each timer is served within moments while the flood goes on (a
        // frame or two on an idle machine), and the log never holds more than its limit of
        // waiting lines.
        qint64 slowestKeyMs = 0;
        qint64 slowestTimerMs = 0;
        int timersServed = 0;
        int maximumPending = 0;
        const int loggedBefore = flood.logged();
        QElapsedTimer waited;
        for (int press = 0; press < 20; ++press) {
            waited.start();
            // The window is the timer's context: a shot still due when the window is destroyed is
            // dropped and doesn't run on locals that no longer exist.
            QTimer::singleShot(0, &window, [&] {
                ++timersServed;
                slowestTimerMs = std::max(slowestTimerMs, waited.elapsed());
            });
            // The event must be on the heap, since postEvent() takes ownership and deletes it
            // after delivery.
            QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
            // Press 0 needs one character and one timer served, press 19 needs twenty of each.
            // Five seconds bound the wait for each press.
            while ((field->text().size() <= press || timersServed <= press) && waited.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                maximumPending = std::max(maximumPending, log->pendingLines());
            }
            slowestKeyMs = std::max(slowestKeyMs, waited.elapsed());
            // A press this slow already breaks the limit of 2,000 ms checked below, so the rest
            // are not tried: twenty of them could take 100 seconds.
            if (slowestKeyMs >= 5000)
                break;
        }
        const int loggedDuringInput = flood.logged() - loggedBefore;
        // Ends the flood before the checks, after which logged() is final and names the last line
        // to wait for.
        flood.stop();

        QVERIFY2(slowestKeyMs < 2000, qPrintable(QString::number(slowestKeyMs)));
        QCOMPARE(field->text(), QStringLiteral("a").repeated(20));
        QVERIFY2(slowestTimerMs < 2000, qPrintable(QString::number(slowestTimerMs)));
        QVERIFY(maximumPending <= LogTextEditWidget::MaximumLines);
        QVERIFY(loggedDuringInput > 0); // the flood went on meanwhile

        // Once the flood is over the log catches up to its last line, within its limit.
        QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().endsWith(Flood::line(flood.logged() - 1)), kManyLinesMs);
        QVERIFY(log->document()->blockCount() <= LogTextEditWidget::MaximumLines);
        // The bar was left at the end, so the view must have followed the new lines down to the
        // last.
        QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    }
};

MORVANDE_TEST_MAIN(TestLogTextEditWidget)
#include "tst_logtexteditwidget.moc"
