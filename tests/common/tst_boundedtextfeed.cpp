#include "common/boundedtextfeed.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTranslator>
#include <QtTest>

namespace {
constexpr int kManyLinesMs = 30 * 1000;
}

class TestBoundedTextFeed : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // What one entry is shown as: its lines cut to the longest a view lays out, as many as
    // the bounds let through, and what is left out said.
    void cutForView_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("chars");
        QTest::addColumn<QString>("shown");
        const int longest = BoundedTextFeed::MaximumLineChars;
        const QString more = QStringLiteral("(%1 more lines not shown here: the text is longer than this view shows at once)");
        QTest::newRow("within the bounds") << "a\nb\r\nc\rd" << 10 << 100 << "a\nb\nc\nd";
        QTest::newRow("a long line") << QString(longest + 2, QLatin1Char('x')) << 10 << 100000
                                     << QString(longest, QLatin1Char('x')) + QStringLiteral(" \u2026 [2 more characters]");
        QTest::newRow("too many lines") << "1\n2\n3\n4\n5" << 3 << 100 << "1\n2\n3\n" + more.arg(2);
        QTest::newRow("too many characters") << "aaaa\nbbbb\ncccc\r\ndddd" << 10 << 10 << "aaaa\nbbbb\n" + more.arg(2);
        QTest::newRow("first line always") << "aaaaaaaaaaaa\nb" << 10 << 5 << "aaaaaaaaaaaa\n" + more.arg(1);
        QTest::newRow("empty lines count") << "\n\n\n" << 2 << 100 << "\n\n" + more.arg(2);
    }

    void cutForView()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(int, chars);
        QFETCH(QString, shown);
        QCOMPARE(BoundedTextFeed::cutForView(text, lines, chars), shown);
    }

    // A plain text view: waiting lines past their bound leave out the oldest and one line says
    // how many, in words that read right for one line; the view's lines beyond a lowered
    // limit go at once.
    void leavesOutTheOldestAndSaysSo()
    {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral("Morvande_en"), QStringLiteral(":/translations")));
        QCoreApplication::installTranslator(&english);
        const auto uninstall = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });

        QPlainTextEdit view;
        auto *feed = new BoundedTextFeed(&view, view.document(), &view);
        feed->setMaximumChars(8192); // 4,096 characters may wait
        QCOMPARE(feed->maximumPendingChars(), 4096);
        feed->append(QString(3000, QLatin1Char('a')));
        feed->append(QString(1000, QLatin1Char('b')));
        feed->append(QString(1000, QLatin1Char('c')));
        QCOMPARE(feed->pendingLines(), 2);
        QTRY_COMPARE(feed->pendingLines(), 0);
        QCOMPARE(view.toPlainText(), QStringLiteral("(1 line not shown here: it came faster than it could be shown)\n")
                                         + QString(1000, QLatin1Char('b')) + QLatin1Char('\n')
                                         + QString(1000, QLatin1Char('c')));

        feed->clear();
        QCOMPARE(view.toPlainText(), QString());
        feed->setMaximumChars(BoundedTextFeed::DefaultMaximumChars);
        for (int i = 0; i < 3000; ++i)
            feed->append(QString::number(i));
        feed->showAll();
        QCOMPARE(feed->pendingLines(), 0);
        QCOMPARE(view.document()->blockCount(), 3000);
        feed->setMaximumLines(1000);
        QCOMPARE(view.document()->blockCount(), 1000);
        QCOMPARE(view.document()->firstBlock().text(), QStringLiteral("2000"));
        QCOMPARE(view.document()->maximumBlockCount(), 1000);
    }

    // Full, a view drops its oldest quarter at once: a slice takes about an edit's time
    // however long the view, and the lines kept have no gap.
    void dropsTheOldestQuarterWhenFull()
    {
        QPlainTextEdit view;
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *feed = new BoundedTextFeed(&view, view.document(), &view);
        feed->setMaximumLines(4000);
        int largestRemoval = 0;
        connect(view.document(), &QTextDocument::contentsChange, this,
                [&largestRemoval](int, int removed, int) { largestRemoval = std::max(largestRemoval, removed); });
        for (int i = 0; i < 10000; ++i)
            feed->append(QStringLiteral("line %1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(feed->pendingLines(), 0, kManyLinesMs);
        QCOMPARE(view.document()->blockCount(), 4000); // the newest 4,000 waited, the view was empty
        for (int i = 10000; i < 11000; ++i)
            feed->append(QStringLiteral("line %1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(feed->pendingLines(), 0, kManyLinesMs);
        QCOMPARE(view.document()->blockCount(), 4000 - 1000 + 1000);
        QCOMPARE(view.document()->firstBlock().text(), QStringLiteral("line 7000"));
        QCOMPARE(view.document()->lastBlock().text(), QStringLiteral("line 10999"));
        QVERIFY(largestRemoval > 0);
        QVERIFY(largestRemoval < 1000 * 12);
        disconnect(view.document(), nullptr, this, nullptr);
    }

    // A plain text view hears of a slice's edits at its end: fed long wrapped lines in slices,
    // it still follows its end and shows its newest line at the bottom, and a reader scrolled
    // back stays on the line being read.
    void aPlainViewFedInSlicesFollowsItsEnd()
    {
        QPlainTextEdit view;
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *feed = new BoundedTextFeed(&view, view.document(), &view);
        for (int i = 0; i < 400; ++i)
            feed->append(QStringLiteral("line %1 ").arg(i) + QString(3000 + i, QLatin1Char('a' + i % 26)));
        QTRY_COMPARE_WITH_TIMEOUT(feed->pendingLines(), 0, kManyLinesMs);
        QCoreApplication::processEvents();

        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        const QPoint bottom(2, view.viewport()->height() - 2);
        QCOMPARE(view.cursorForPosition(bottom).block().blockNumber(), view.document()->blockCount() - 1);
        QVERIFY(view.document()->lastBlock().text().startsWith(QStringLiteral("line 399 ")));

        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        const QString reading = view.cursorForPosition(QPoint(2, 2)).block().text();
        for (int i = 400; i < 420; ++i)
            feed->append(QStringLiteral("line %1 ").arg(i) + QString(3000, QLatin1Char('z')));
        QTRY_COMPARE_WITH_TIMEOUT(feed->pendingLines(), 0, kManyLinesMs);
        QCoreApplication::processEvents();
        QCOMPARE(view.cursorForPosition(QPoint(2, 2)).block().text(), reading);
        QVERIFY(bar->value() < bar->maximum());
    }
};

MORVANDE_TEST_MAIN(TestBoundedTextFeed)
#include "tst_boundedtextfeed.moc"
