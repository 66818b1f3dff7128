/*
 * Checks the way of a log entry from its writer to the sinks: recording sinks are registered,
 * entries come in through the logger's own calls or through Qt's message handler, and what each
 * sink received is compared with what was expected. The sinks, the debug switch and the entries
 * held while there is no sink are shared by the whole process. Every test therefore starts with
 * debug off and Qt's messages routed to the logger, and ends with the registered sinks destroyed.
 * Tests that look at held entries first empty what earlier ones left behind.
 */
#include "common/ilog.h"
#include "common/log.h"
#include "support/stderrcapture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

#include <atomic>

namespace {
// Records what reaches it as "kind:text".
class RecordingSink : public ILog
{
public:
    explicit RecordingSink(std::atomic<int> *destroyed = nullptr)
        : m_destroyed(destroyed)
    {
    }
    // The logger destroys the sinks registered with it, so the count is kept outside the sink,
    // where a test can still read it afterwards.
    ~RecordingSink() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void error(const QString &text) override { entries << QStringLiteral("error:") + text; }
    void warning(const QString &text) override { entries << QStringLiteral("warning:") + text; }
    void message(const QString &text) override { entries << QStringLiteral("message:") + text; }
    void debug(const QString &text) override { entries << QStringLiteral("debug:") + text; }

    QStringList entries;

private:
    std::atomic<int> *m_destroyed;
};

// A sink that logs while handling an entry, as a sink does when Qt warns inside it.
class ReentrantSink : public RecordingSink
{
public:
    void message(const QString &text) override
    {
        // The nested entries are a warning and an error, so even if they were delivered to this
        // sink they could not call message() again and recurse without end.
        RecordingSink::message(text);
        // The source file is given by hand because qWarning() leaves it out in builds without the
        // message log context, and a warning without a file counts as Qt's own and becomes a debug
        // entry.
        QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).warning("nested warning from a sink");
        Log::error(QStringLiteral("nested error from a sink"));
    }
};

}


class TestLog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Log::setDebug(false);
        m_previousHandler = qInstallMessageHandler(Log::msgHandler);
    }

    void cleanup()
    {
        // The handler goes back first, so a Qt message raised while the sinks are being destroyed
        // no longer enters the logger.
        qInstallMessageHandler(m_previousHandler);
        Log::clearLogWidgets();
        Log::setDebug(false);
    }

    void entriesReachEverySinkByType_data()
    {
        // The type is an int so that values outside the four kinds can be tried: 0 to 3 are debug,
        // message, warning and error, while 4 and -1 must reach no sink even with debug on.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("debugOn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("received");
        QTest::newRow("debug off") << 0 << false << "d" << QStringList{};
        QTest::newRow("debug on") << 0 << true << "d" << QStringList{"debug:d"};
        QTest::newRow("message") << 1 << false << "m" << QStringList{"message:m"};
        QTest::newRow("warning") << 2 << false << "w" << QStringList{"warning:w"};
        QTest::newRow("error") << 3 << false << "e" << QStringList{"error:e"};
        QTest::newRow("type 4") << 4 << true << "x" << QStringList{};
        QTest::newRow("type -1") << -1 << true << "x" << QStringList{};
        // This text is dropped when it comes as a warning or an error but passes as a message. In
        // lower case it passes as an error too, so the match minds the case.
        const QString font = QStringLiteral("DirectWrite: CreateFontFaceFromHDC() failed");
        QTest::newRow("font noise as warning") << 2 << false << font << QStringList{};
        QTest::newRow("font noise as error") << 3 << false << font << QStringList{};
        QTest::newRow("font noise as message") << 1 << false << font << QStringList{"message:" + font};
        QTest::newRow("font noise other case") << 3 << false << font.toLower() << QStringList{"error:" + font.toLower()};
    }

    void entriesReachEverySinkByType()
    {
        QFETCH(int, type);
        QFETCH(bool, debugOn);
        QFETCH(QString, text);
        QFETCH(QStringList, received);
        auto *first = new RecordingSink;
        auto *second = new RecordingSink;
        // Registering hands the sink over to the logger: cleanup() destroys it through
        // clearLogWidgets(), so the test must not delete it.
        Log::appendLogWidget(first);
        Log::appendLogWidget(second);
        Log::setDebug(debugOn);
        Log::log(LogType(type), text, QStringLiteral("entriesReachEverySinkByType"), __LINE__, false);
        QCOMPARE(first->entries, received);
        QCOMPARE(second->entries, received);
    }

    void qtMessagesAreTakenOver_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("fromQtLibrary"); // raised where no source file is recorded
        // Either sign is enough to make a warning Qt's own: the category "qt.qpa.xcb" even with a
        // source file, or no source file even under "default".
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("debugOn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("received");
        const QByteArray plain("default");
        // These types are Qt's numbers, not the logger's: QtWarningMsg is 1 and QtInfoMsg is 4, so
        // they cannot be exchanged with the type column of the table above.
        QTest::newRow("application debug") << int(QtDebugMsg) << false << plain << true << "d" << QStringList{"debug:d"};
        QTest::newRow("application debug, debug off") << int(QtDebugMsg) << false << plain << false << "d" << QStringList{};
        QTest::newRow("application info") << int(QtInfoMsg) << false << plain << false << "i" << QStringList{"message:i"};
        QTest::newRow("application warning")
            << int(QtWarningMsg) << false << plain << false << "Master M1 has no association"
            << QStringList{"warning:Master M1 has no association"};
        QTest::newRow("application critical") << int(QtCriticalMsg) << false << plain << false << "c" << QStringList{"error:c"};

        // Qt's own diagnostics are debug entries that a sink may leave out (the dock does).
        const QString xcb = QStringLiteral("QXcbConnection: XCB error: 3 (BadWindow), sequence: 1913, resource id: "
                                           "10485781, major code: 40 (TranslateCoords), minor code: 0");
        QTest::newRow("Qt category warning") << int(QtWarningMsg) << false << QByteArray("qt.qpa.xcb") << true << xcb
                                             << QStringList{"debug:" + xcb};
        QTest::newRow("Qt category warning, debug off")
            << int(QtWarningMsg) << false << QByteArray("qt.qpa.xcb") << false << xcb << QStringList{};
        // The leading spaces are part of the expected entry as well, so the handler has to pass
        // the text on untrimmed.
        const QString font = QStringLiteral("  OpenType support missing for \"Nimbus Sans\", script 11");
        QTest::newRow("Qt library warning") << int(QtWarningMsg) << true << plain << true << font
                                            << QStringList{"debug:" + font};
        QTest::newRow("Qt library info") << int(QtInfoMsg) << true << plain << true << "i" << QStringList{"debug:i"};
        QTest::newRow("Qt library debug") << int(QtDebugMsg) << true << plain << true << "d" << QStringList{"debug:d"};
        // A critical message means trouble, whoever raises it.
        QTest::newRow("Qt library critical") << int(QtCriticalMsg) << true << plain << false << "c" << QStringList{"error:c"};
    }

    void qtMessagesAreTakenOver()
    {
        QFETCH(int, type);
        QFETCH(bool, fromQtLibrary);
        QFETCH(QByteArray, category);
        QFETCH(bool, debugOn);
        QFETCH(QString, text);
        QFETCH(QStringList, received);
        auto *sink = new RecordingSink;
        Log::appendLogWidget(sink);
        Log::setDebug(debugOn);
        QMessageLogger logger(fromQtLibrary ? nullptr : __FILE__, fromQtLibrary ? 0 : __LINE__,
                              fromQtLibrary ? nullptr : Q_FUNC_INFO, category.constData());
        switch (QtMsgType(type)) {
        case QtDebugMsg:
            // The text goes through "%s" so that a percent sign in it is not read as a format
            // directive.
            logger.debug("%s", qPrintable(text));
            break;
        case QtInfoMsg:
            logger.info("%s", qPrintable(text));
            break;
        case QtWarningMsg:
            logger.warning("%s", qPrintable(text));
            break;
        // Critical is the one type left in the table. A fatal message cannot be a row here,
        // because it would end the test program.
        default:
            logger.critical("%s", qPrintable(text));
            break;
        }
        QCOMPARE(sink->entries, received);
    }

    void sinkRegisteredTwice()
    {
        std::atomic<int> destroyed{0};
        auto *sink = new RecordingSink(&destroyed);
        Log::appendLogWidget(sink);
        Log::appendLogWidget(sink);
        Log::message(QStringLiteral("twice"));
        QCOMPARE(sink->entries, (QStringList{"message:twice", "message:twice"}));

        // One call takes both registrations away: the count below stays at 2, where one left over
        // would make it 3.
        Log::removeLogWidget(sink);
        Log::message(QStringLiteral("gone"));
        QCOMPARE(sink->entries.size(), 2);

        Log::clearLogWidgets(); // a removed sink is not destroyed
        QCOMPARE(destroyed.load(), 0);
        // Removal gives the sink back to the caller, so neither the logger nor cleanup() will free
        // it.
        delete sink;
    }

    void clearDestroysEachSinkOnce()
    {
        std::atomic<int> destroyed{0};
        auto *once = new RecordingSink(&destroyed);
        auto *twice = new RecordingSink(&destroyed);
        Log::appendLogWidget(once);
        Log::appendLogWidget(twice);
        Log::appendLogWidget(twice);
        Log::clearLogWidgets();
        // Three registrations of two sinks: the one registered twice must be deleted a single
        // time.
        QCOMPARE(destroyed.load(), 2);

        auto *later = new RecordingSink;
        Log::appendLogWidget(later);
        Log::message(QStringLiteral("after clear"));
        QCOMPARE(later->entries, (QStringList{"message:after clear"}));
    }

    void loggingInsideASinkGoesToStderr()
    {
        auto *reentrant = new ReentrantSink;
        // The witness shows that nested entries are kept from the other sinks too, not just from
        // the one that wrote them.
        auto *witness = new RecordingSink;
        Log::appendLogWidget(reentrant);
        Log::appendLogWidget(witness);
        StderrCapture capture;
        Log::message(QStringLiteral("outer"));
        const QString stderrText = capture.text();

        QCOMPARE(reentrant->entries, (QStringList{"message:outer"}));
        QCOMPARE(witness->entries, (QStringList{"message:outer"}));
        // The warning came through the Qt handler set in init() and the error from a direct call;
        // both end up on stderr with their kind in front.
        QVERIFY2(stderrText.contains(QStringLiteral("Warning: nested warning from a sink")), qPrintable(stderrText));
        QVERIFY2(stderrText.contains(QStringLiteral("Error: nested error from a sink")), qPrintable(stderrText));

        // The lock was released: the next entry goes through normally.
        Log::error(QStringLiteral("after"));
        QCOMPARE(witness->entries.last(), QStringLiteral("error:after"));
    }

    void entriesFromOtherThreadsWaitForTheLock()
    {
        auto *sink = new RecordingSink; // not thread-safe itself: the logger's lock serialises it
        Log::appendLogWidget(sink);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value, since the loop variable has changed or is
            // gone by the time the thread runs.
            threads << QThread::create([t] {
                for (int i = 0; i < 1000; ++i)
                    Log::log(LogMessage, QStringLiteral("%1-%2").arg(t).arg(i));
            });
        }
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            // The wait is bounded so that a deadlock in the logger fails the test instead of
            // hanging it. A thread must also have finished before it is deleted.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        QCOMPARE(sink->entries.size(), 4000);
        // The 4 x 1000 texts all differ, so the set also catches one entry lost while another
        // arrived twice, which the plain count would miss.
        QCOMPARE(QSet<QString>(sink->entries.begin(), sink->entries.end()).size(), 4000);
    }

    // What is logged before the log has a sink (the start-up's first lines) waits for the
    // sinks and reaches every sink registered when it is handed over, once, in its order.
    void entriesBeforeAnySinkAreHeldForTheSinks()
    {
        dropHeldEntries();
        Log::message(QStringLiteral("before the window"));
        Log::warning(QStringLiteral("folder cannot be written"));
        // The debug switch is asked when the entry is logged, so this one is never held and is
        // missing from the list below.
        Log::debug(QStringLiteral("dropped: debug logging is off"));
        auto *view = new RecordingSink;
        auto *file = new RecordingSink;
        Log::appendLogWidget(view);
        Log::appendLogWidget(file);
        // Registering a sink does not hand over what is held. This entry goes straight to the
        // sinks and so stands ahead of the two older ones, which follow with deliverHeldEntries().
        Log::error(QStringLiteral("after the sinks"));
        Log::deliverHeldEntries();
        const QStringList held{"message:before the window", "warning:folder cannot be written"};
        QCOMPARE(view->entries, QStringList{"error:after the sinks"} + held);
        QCOMPARE(file->entries, view->entries);

        // Handed over once: a later sink and a later hand-over get none of them again.
        auto *later = new RecordingSink;
        Log::appendLogWidget(later);
        Log::deliverHeldEntries();
        QVERIFY(later->entries.isEmpty());
        QCOMPARE(view->entries.size(), 3);
    }

    void heldEntriesAreTheLatest()
    {
        dropHeldEntries();
        // Fifty more than can be held: with n for kHeldEntries the numbers run from 0 to n + 49,
        // and dropping the oldest 50 leaves 50 to n + 49, which is n entries in their order.
        for (int i = 0; i < Log::kHeldEntries + 50; ++i)
            Log::message(QString::number(i));
        auto *sink = new RecordingSink;
        Log::appendLogWidget(sink);
        Log::deliverHeldEntries();
        QCOMPARE(sink->entries.size(), Log::kHeldEntries);
        QCOMPARE(sink->entries.first(), QStringLiteral("message:50"));
        QCOMPARE(sink->entries.last(), QStringLiteral("message:%1").arg(Log::kHeldEntries + 49));
    }

    // Whoever writes an entry, and however (the logger's calls, Qt's messages, an entry held
    // before any sink, one written from inside a sink to stderr), the sinks and stderr get it
    // without the secrets it quotes.
    void entriesReachTheSinksMasked_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a warning") << "warning";
        QTest::newRow("a debug entry") << "debug";
        QTest::newRow("a Qt debug message") << "qDebug";
        QTest::newRow("an entry held before any sink") << "held";
        QTest::newRow("an entry from inside a sink") << "stderr";
    }

    void entriesReachTheSinksMasked()
    {
        QFETCH(QString, way);
        const QString text = QStringLiteral("GET api/tdoa/settings/?password=hunter2&token=SECRETTOK44 refused");
        const QString masked = QStringLiteral("GET api/tdoa/settings/?password=***&token=*** refused");
        // Two of the ways write debug entries, which would be dropped with the switch off.
        Log::setDebug(true);
        // The check further down looks at the sink's first entry, so nothing held from an earlier
        // test may come before the one under test.
        dropHeldEntries();
        // Each branch registers the sink itself, because the held way has to log before there is
        // any sink.
        auto *sink = new RecordingSink;
        QString stderrText;
        if (way == QLatin1String("warning")) {
            Log::appendLogWidget(sink);
            Log::log(LogWarning, text);
        } else if (way == QLatin1String("debug")) {
            Log::appendLogWidget(sink);
            Log::debug(text);
        } else if (way == QLatin1String("qDebug")) {
            Log::appendLogWidget(sink);
            QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).debug("%s", qPrintable(text));
        } else if (way == QLatin1String("held")) {
            Log::message(text);
            Log::appendLogWidget(sink);
            Log::deliverHeldEntries();
        } else {
            class Quoting : public RecordingSink
            {
            public:
                explicit Quoting(QString quoted) : m_quoted(std::move(quoted)) {}
                void message(const QString &entry) override
                {
                    RecordingSink::message(entry);
                    // Logged as an error rather than a message, so that it could not lead back
                    // into this method.
                    Log::error(m_quoted);
                }
            private:
                QString m_quoted;
            };
            // The plain sink was not registered in this branch, so nobody else would free it.
            delete sink;
            sink = new Quoting(text);
            Log::appendLogWidget(sink);
            StderrCapture capture;
            Log::message(QStringLiteral("outer"));
            stderrText = capture.text();
            QVERIFY2(stderrText.contains(masked), qPrintable(stderrText));
        }
        const QString all = sink->entries.join(QLatin1Char('\n')) + stderrText;
        // The entry starts with its kind, so just its end is compared; value(0) gives an empty
        // string if nothing arrived, which fails the check instead of reading past the list. In
        // the stderr way the sink holds just "outer", and the masked text was looked for in stderr
        // above.
        if (way != QLatin1String("stderr"))
            QVERIFY2(sink->entries.value(0).endsWith(masked), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("hunter2")) && !all.contains(QStringLiteral("SECRETTOK44")), qPrintable(all));
    }

private:
    // Whatever was logged without a sink before (between tests) goes to a sink of its own.
    static void dropHeldEntries()
    {
        // The sink has to be there before the hand-over, since held entries go to the sinks
        // registered at that moment. Clearing then destroys it along with any other registered
        // sink, so call this before a test registers its own.
        Log::appendLogWidget(new RecordingSink);
        Log::deliverHeldEntries();
        Log::clearLogWidgets();
    }

    // Set by init() and put back by cleanup() around each test. A null handler is valid here:
    // qInstallMessageHandler() takes it as Qt's default one.
    QtMessageHandler m_previousHandler = nullptr;
};

MORVANDE_TEST_MAIN(TestLog)
#include "tst_log.moc"
