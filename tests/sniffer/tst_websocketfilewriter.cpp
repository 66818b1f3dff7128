#include "support/testenvironment.h"

#include "sniffer/websocketfilewriter.h"
#include "support/testdisk.h"

#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

IProperties row(int n, const QString &text)
{
    return IProperties{{"date_time", QStringLiteral("2026-01-01 00:00:%1.000").arg(n % 60, 2, 10, QLatin1Char('0'))},
                       {"text", text},
                       {"object", QJsonObject{{"n", n}, {"text", text}}}};
}

} // namespace

class TestWebSocketFileWriter : public QObject
{
    Q_OBJECT
private slots:
    // Rows that come faster than a slow disk takes them wait in bounded memory: the newest
    // beyond it are left out, and the file says how many where they are missing.
    void rowsWaitingForASlowDiskTakeBoundedMemory()
    {
        TestDisk disk;
        const QString path = TestEnvironment::makeTempDir("boundedstream") + "/stream.txt";
        std::unique_ptr<QFile> file = LineFileWriter::makeFile(path);
        QVERIFY(file->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered));
        const auto writer = std::make_shared<WebSocketFileWriter>(std::move(file), nullptr);
        writer->start(QStringLiteral("Stream file writer"));

        disk.close();
        QList<IProperties> rows{row(0, QStringLiteral("first"))};
        writer->append(rows);
        QTRY_COMPARE(disk.writesWaiting(), 1);
        // Rows of 64 K characters each: some 400 of them hold far more than the queue takes.
        const QString wide(64 * 1024, QLatin1Char('x'));
        constexpr int kRows = 400;
        for (int n = 1; n < kRows; ++n) {
            rows << row(n, wide);
            writer->append({rows.last()});
            QVERIFY(writer->queuedBytes() <= LineFileWriter::MaximumQueuedBytes);
        }
        disk.open();
        writer->flush();
        QCOMPARE(writer->finish(), 0);

        const QList<QByteArray> lines = [&] {
            QFile written(path);
            return written.open(QIODevice::ReadOnly) ? written.readAll().split('\n') : QList<QByteArray>();
        }();
        // The rows that had room, in order, then the line counting the others, then the end.
        QVERIFY2(lines.size() > 3, qPrintable(QString::number(lines.size())));
        const int kept = lines.size() - 2;
        QVERIFY2(kept < kRows, "every row was kept");
        for (int n = 0; n < kept; ++n)
            QCOMPARE(lines.at(n), WebSocketFileWriter::line(rows.at(n)).chopped(1));
        QCOMPARE(QString::fromUtf8(lines.at(kept)),
                 QStringLiteral("(%1 lines missing here: they came faster than the disk took them)").arg(kRows - kept));
        QCOMPARE(lines.last(), QByteArray());
    }
};

MORVANDE_TEST_MAIN(TestWebSocketFileWriter)
#include "tst_websocketfilewriter.moc"
