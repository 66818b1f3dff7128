#include "common/boundedtextfeed.h"
#include "support/testenvironment.h"
#include "views/searchhighlighter.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <random>

namespace {
constexpr int kManyLinesMs = 30 * 1000;

// Whether the search's painting shows on a line of the view that holds text.
bool paintedLine(QTextDocument *document, const QString &text)
{
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        if (block.text() == text)
            return !block.layout()->formats().isEmpty();
    }
    return false;
}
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
        QTest::newRow("first line always")
            << "aaaaaaaaaaaa\nb" << 10 << 5
            << "aaaaaaaaaaaa\n(1 more line not shown here: the text is longer than this view shows at once)";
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

    // Full, a view lets its oldest lines go at once, so that a slice takes about an edit's
    // time however long the view, and the lines kept have no gap: a rich text view drops its
    // oldest quarter; a plain text view changes to a document that took every line since the
    // first was half full, and no document it shows ever has text taken from it (which would
    // make Qt copy the whole text at a later edit).
    void letsItsOldestLinesGoAtOnceWhenFull_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("rich text view") << false;
        QTest::newRow("plain text view") << true;
    }

    void letsItsOldestLinesGoAtOnceWhenFull()
    {
        QFETCH(bool, plain);
        std::unique_ptr<QAbstractScrollArea> view;
        if (plain)
            view = std::make_unique<QPlainTextEdit>();
        else
            view = std::make_unique<QTextEdit>();
        const auto documentOf = [&view, plain] {
            return plain ? static_cast<QPlainTextEdit *>(view.get())->document()
                         : static_cast<QTextEdit *>(view.get())->document();
        };
        view->resize(400, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *feed = new BoundedTextFeed(view.get(), documentOf(), view.get());
        feed->setMaximumLines(4000);
        int largestRemoval = 0;
        QList<QTextDocument *> shown;
        const auto watch = [&] {
            QTextDocument *document = documentOf();
            if (shown.contains(document))
                return;
            shown << document;
            connect(document, &QTextDocument::contentsChange, view.get(),
                    [&largestRemoval](int, int removed, int) { largestRemoval = std::max(largestRemoval, removed); });
        };
        watch();
        for (int i = 0; i < 10000; ++i)
            feed->append(QStringLiteral("line %1").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(feed->pendingLines(), 0, kManyLinesMs);
        QCOMPARE(documentOf()->blockCount(), 4000); // the newest 4,000 waited, the view was empty
        for (int i = 10000; i < 11000; ++i) {
            feed->append(QStringLiteral("line %1").arg(i));
            if (i % 100 == 0) {
                QCoreApplication::processEvents();
                watch();
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(feed->pendingLines(), 0, kManyLinesMs);
        QTextDocument *document = documentOf();
        QCOMPARE(document->lastBlock().text(), QStringLiteral("line 10999"));
        const int kept = document->blockCount();
        QCOMPARE(document->firstBlock().text(), QStringLiteral("line %1").arg(11000 - kept));
        if (plain) {
            QVERIFY(shown.size() >= 2);
            QCOMPARE(largestRemoval, 0);
            QVERIFY(kept >= 4000 / 2);
            QVERIFY(kept <= 4000);
        } else {
            QCOMPARE(kept, 4000 - 1000 + 1000);
            QVERIFY(largestRemoval > 0);
            QVERIFY(largestRemoval < 1000 * 12);
        }
    }

    // The plain text view's documents in turn show what one document trimmed in place shows:
    // fed the same entries (long and short lines, entries of several lines, repeats counted in
    // their line, lines in colour), after each step the view's lines are the newest of the
    // other's, or the other's the newest of the view's, line for line and colour for colour;
    // what is selected and the search's highlighter go with the view to its next document.
    void aPlainViewChangingDocumentsShowsWhatTrimmingShows()
    {
        QPlainTextEdit plain;
        QTextEdit rich;
        for (QAbstractScrollArea *view : {static_cast<QAbstractScrollArea *>(&plain), static_cast<QAbstractScrollArea *>(&rich)}) {
            view->resize(400, 200);
            view->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        auto *plainFeed = new BoundedTextFeed(&plain, plain.document(), &plain);
        auto *richFeed = new BoundedTextFeed(&rich, rich.document(), &rich);
        auto *highlighter = new SearchHighlighter(plain.document());
        for (BoundedTextFeed *feed : {plainFeed, richFeed}) {
            feed->setMaximumLines(300);
            feed->setMaximumChars(60000);
            feed->setCollapseRepeats(true);
        }
        const auto lines = [](QTextDocument *document) {
            QStringList shown;
            for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
                const auto formats = block.textFormats();
                const QRgb color = formats.isEmpty() ? 0 : formats.first().format.foreground().color().rgba();
                shown << block.text() + QLatin1Char('|') + QString::number(color, 16);
            }
            return shown;
        };
        std::mt19937 random(149);
        const QPointer<QTextDocument> first = plain.document();
        QPointer<QTextDocument> previous = plain.document();
        int changes = 0;
        QString selected;
        for (int step = 0; step < 400; ++step) {
            const int count = 1 + int(random() % 12);
            for (int i = 0; i < count; ++i) {
                QString text = QStringLiteral("step %1 entry %2 ").arg(step).arg(i);
                const QRgb color = random() % 3 == 0 ? qRgb(200, 0, 0) : 0;
                switch (random() % 6) {
                case 0:
                    text += QString(1000 + int(random() % 5000), QLatin1Char('x'));
                    break;
                case 1:
                    text += QStringLiteral("first\nsecond\r\nthird");
                    break;
                case 2:
                    text = QStringLiteral("again");
                    break;
                default:
                    break;
                }
                plainFeed->append(text, -1, color);
                richFeed->append(text, -1, color);
            }
            // Shown at once or in slices; nothing waits when the next entries come, so that both
            // leave out the same.
            if (step % 3 == 0) {
                plainFeed->showAll();
                richFeed->showAll();
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(plainFeed->pendingLines() + richFeed->pendingLines(), 0, kManyLinesMs);
            }
            if (plain.document() != previous) {
                ++changes;
                previous = plain.document();
                QCOMPARE(highlighter->parent(), plain.document());
                if (highlighter->document())
                    QCOMPARE(highlighter->document(), plain.document());
                if (!selected.isEmpty() && plain.toPlainText().contains(selected))
                    QCOMPARE(plain.textCursor().selectedText(), selected);
            }
            const QStringList plainLines = lines(plain.document());
            const QStringList richLines = lines(rich.document());
            const int common = std::min(plainLines.size(), richLines.size());
            QVERIFY2(plainLines.mid(plainLines.size() - common) == richLines.mid(richLines.size() - common),
                     qPrintable(QStringLiteral("step %1").arg(step)));
            QVERIFY(plainLines.size() <= 300);
            QVERIFY(plain.document()->characterCount() <= 60000 + 6 * BoundedTextFeed::MaximumLineChars);
            if (step == 100)
                highlighter->searchText(QStringLiteral("again"), false, false);
            if (step == 300)
                highlighter->searchText(QString(), false, false);
            if (step == 200) {
                // A selection in the newest lines stays on the same text.
                QTextCursor selection(plain.document());
                selection.movePosition(QTextCursor::End);
                selection.movePosition(QTextCursor::PreviousBlock);
                selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                selection.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
                plain.setTextCursor(selection);
                selected = plain.textCursor().selectedText();
                QVERIFY(!selected.isEmpty());
            }
        }
        QVERIFY(changes >= 3);
        QVERIFY(first.isNull()); // the view's own first document went with the first change
        // A search after the view changed documents paints the document it shows.
        plainFeed->append(QStringLiteral("again"));
        plainFeed->showAll();
        highlighter->searchText(QStringLiteral("again"), false, false);
        QTRY_VERIFY(paintedLine(plain.document(), QStringLiteral("again")));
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
