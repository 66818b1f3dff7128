#include "common/jobwaitdialog.h"
#include "common/filereadthread.h"
#include "common/runningjobs.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <functional>

namespace {

QString writeFixture(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnvironment::makeTempDir("filereaddialog") + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A pipe: its reader waits in its open until the test opens the other end, so the read
// lasts as long as the test wants.
QString makePipe()
{
    const QString path = TestEnvironment::makeTempDir("filereaddialog-pipe") + QStringLiteral("/pipe.csv");
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Watches for the reading window and runs onShown once on it.
class WindowWatch : public QObject
{
public:
    explicit WindowWatch(const std::function<void(QDialog *)> &onShown)
        : m_onShown(onShown)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->inherits("JobWaitDialog") || m_shown)
                return;
            m_shown = true;
            m_onShown(dialog);
        });
        m_timer.start(10);
    }
    bool shown() const { return m_shown; }

private:
    std::function<void(QDialog *)> m_onShown;
    QTimer m_timer;
    bool m_shown = false;
};

} // namespace

class TestJobWaitDialog : public QObject
{
    Q_OBJECT
private slots:
    // How a read ends: read whole; refused by its size before a byte is read; not readable.
    void outcomes_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("outcome");
        QTest::newRow("read") << qint64(-1) << true << int(FileReadThread::Outcome::Read);
        QTest::newRow("at the cap") << qint64(6) << true << int(FileReadThread::Outcome::Read);
        QTest::newRow("over the cap") << qint64(5) << true << int(FileReadThread::Outcome::TooLarge);
        QTest::newRow("missing") << qint64(-1) << false << int(FileReadThread::Outcome::Failed);
    }

    void outcomes()
    {
        QFETCH(qint64, maxBytes);
        QFETCH(bool, exists);
        QFETCH(int, outcome);
        const QString path = exists ? writeFixture("six.bin", "abcdef")
                                    : TestEnvironment::makeTempDir("filereaddialog-gone") + "/gone.bin";
        FileReadThread reader(path, maxBytes);
        reader.setPieceBytes(4);
        WindowWatch watch([](QDialog *) {});
        JobWaitDialog::read(nullptr, &reader, QStringLiteral("Open File"));
        QCOMPARE(int(reader.outcome()), outcome);
        // A file read in a moment shows no window.
        QVERIFY(!watch.shown());
        if (reader.outcome() == FileReadThread::Outcome::Read)
            QCOMPARE(reader.takeBytes(), QByteArray("abcdef"));
        if (reader.outcome() == FileReadThread::Outcome::TooLarge)
            QCOMPARE(reader.bytesRead(), qint64(0));
        if (reader.outcome() == FileReadThread::Outcome::Failed)
            QVERIFY(!reader.errorText().isEmpty());
    }

    // A read that lasts shows its window, named after the file; Cancel stops it, and so does
    // the program told to end (the running jobs asked to stop).
    void longReadShowsAndStops_data()
    {
        QTest::addColumn<bool>("byCancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("program ends") << false;
    }

    void longReadShowsAndStops()
    {
        QFETCH(bool, byCancel);
        const QString path = makePipe();
        QVERIFY(!path.isEmpty());
        FileReadThread reader(path, -1);
        QString title;
        QString label;
        QFile writeEnd(path);
        WindowWatch watch([&](QDialog *dialog) {
            title = dialog->windowTitle();
            label = dialog->findChild<QLabel *>(QStringLiteral("label"))->text();
            if (byCancel)
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            else
                RunningJobs::requestStop();
            // The reader waits for the other end; once it is open and closed, the read ends.
            writeEnd.open(QIODevice::WriteOnly);
            writeEnd.close();
        });
        JobWaitDialog::read(nullptr, &reader, QStringLiteral("Open File"));
        QVERIFY(watch.shown());
        QCOMPARE(title, QStringLiteral("Open File"));
        QCOMPARE(label, QStringLiteral("Reading \"pipe.csv\"…"));
        QCOMPARE(reader.outcome(), FileReadThread::Outcome::Stopped);
        QVERIFY(reader.isFinished());
        QVERIFY(!RunningJobs::isAnyRunning());
    }
};

MORVANDE_TEST_MAIN(TestJobWaitDialog)
#include "tst_jobwaitdialog.moc"
