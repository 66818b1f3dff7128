#include "common/clock.h"
#include "common/log.h"
#include "common/logtexteditwidget.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {
QTextCharFormat formatOfBlock(const QTextDocument *document, int index)
{
    const QTextBlock block = document->findBlockByNumber(index);
    return block.begin().fragment().charFormat();
}
}

class TestLogTextEditWidget : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Log::clearLogWidgets();
        Log::setDebug(false);
        Clock::reset();
    }

    void linesAreStyledByKind()
    {
        Clock::setOffsetMs(-QTime::currentTime().msecsSinceStartOfDay() + 9 * 3600 * 1000 + 7 * 60 * 1000);
        auto *widget = new LogTextEditWidget;
        Log::appendLogWidget(widget);
        Log::setDebug(true);
        Log::error(QStringLiteral("e"));
        Log::warning(QStringLiteral("w"));
        Log::message(QStringLiteral("m"));
        Log::debug(QStringLiteral("d"));
        QCOMPARE(widget->document()->blockCount(), 1); // lines arrive through the event loop
        QTRY_COMPARE(widget->document()->blockCount(), 4);

        const QStringList lines = widget->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("09:07:")) && lines.at(0).endsWith(QStringLiteral(": e")),
                 qPrintable(lines.at(0)));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: m$")).match(lines.at(2)).hasMatch());

        const QTextDocument *doc = widget->document();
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
        QTRY_VERIFY(widget.toPlainText().endsWith(QStringLiteral(": <b>reply</b> &amp; <html>")));
    }

    void timeTemplateAppliesToLaterLines()
    {
        LogTextEditWidget widget;
        widget.setTimeTemplate(QStringLiteral("hh:mm:ss.zzz"));
        widget.message(QStringLiteral("x"));
        QTRY_VERIFY(!widget.toPlainText().isEmpty());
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
        QVERIFY(worker->wait(10000));
        delete worker;
        QTRY_COMPARE(widget->document()->blockCount(), 100);
        QVERIFY(widget->toPlainText().endsWith(QStringLiteral("worker 99")));
    }

    void opensAtTheStartOfItsLines()
    {
        // Lines far wider than the view, logged before the log is first shown (as at start-up).
        LogTextEditWidget widget;
        widget.setLineWrapMode(QTextEdit::NoWrap);
        widget.resize(300, 120);
        const QString wide = QStringLiteral("request answered ").repeated(20);
        for (int i = 0; i < 30; ++i)
            widget.message(wide + QString::number(i));
        QTRY_VERIFY(widget.toPlainText().endsWith(QStringLiteral(" 29")));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(widget.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(widget.horizontalScrollBar()->value(), 0);
    }

    void keepsTheLastTenThousandLines()
    {
        LogTextEditWidget widget;
        for (int i = 0; i < 10050; ++i)
            widget.debug(QString::number(i));
        QTRY_VERIFY(widget.toPlainText().endsWith(QStringLiteral(": 10049")));
        QCOMPARE(widget.document()->blockCount(), 10000);
        QVERIFY(widget.document()->firstBlock().text().endsWith(QStringLiteral(": 50")));
    }
};

MORVANDE_TEST_MAIN(TestLogTextEditWidget)
#include "tst_logtexteditwidget.moc"
