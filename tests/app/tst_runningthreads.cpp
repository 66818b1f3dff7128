/*
 * Runs one test body over a table of thread kinds. For a row, start() sets up what the kind needs,
 * launches it, leaves a probe in m_running and stacks the undoing steps in m_cleanups. The test
 * body then asks the probe before and after calls to RunningJobs, and the row's lifetime decides
 * which calls must end the work and which must leave it alone. cleanup() unwinds the row before
 * the next one. The simulated server, the current document and the RunningJobs census are shared
 * by the rows, so whatever a row leaves behind would show up in the next.
 */
#include "autoschedule/autoschedulerenumbermodule.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "common/runningjobs.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoaschedule.h"
#include "graphics/graphicsgroupmanager.h"
#include "graphics/imagemanager.h"
#include "itdiagram/itdiagramverifyprobes.h"
#include "itdiagram/itdiagramverifythread.h"
#include "network/paramsloader.h"
#include "ota/otaactionthread.h"
#include "sniffer/serialportthread.h"
#include "sniffer/websocketdata.h"
#include "sniffer/websocketfilewriter.h"
#include "storage/downloadtransfer.h"
#include "storage/filereadahead.h"
#include "sync/neighborsloader.h"
#include "support/autoschedulefixture.h"
#include "support/documentbuilder.h"
#include "support/largeproject.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "simserver/simfault.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QRandomGenerator>
#include <QSettings>
#include <QThreadPool>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <pty.h>
#include <unistd.h>
#include <vector>

// Every kind of thread the application starts, each in a state in which it would run on
// until stopped: the census knows it, and what the program told to end does (every
// registration asked to stop, then waited for) ends it within the generous bound of
// RunningJobs::kStopWaitMs, which only a hang misses. A job of the project also ends when the
// project is closed; a service of the program does not.

namespace {
// The values are row data only: each one selects a case in start(), so a new kind needs a case
// there and a row in the _data function.
enum Kind {
    PlanGrouping,
    SnifferReader,
    StreamBatches,
    StreamFileWriter,
    ImageDecoding,
    LogFileWriter,
    NetworkCheck,
    SlotRenumbering,
    ProjectFileReadAhead,
    ParameterLoader,
    NeighbourRequests,
    Download,
    FirmwareCommand,
};

// The PC as the network check sees it: one adapter, and a resolver that never answers, so
// that the check waits at its DNS step until it is stopped.
class SilentResolver : public ITDiagramVerifyProbes
{
public:
    QList<WinAdapters::Adapter> adapters() override
    {
        // The adapter carries the same name that runningInterfaces() returns, so the two answers
        // describe one consistent machine.
        WinAdapters::Adapter adapter;
        adapter.name = QStringLiteral("eth0");
        adapter.up = true;
        adapter.dhcpEnabled = true;
        adapter.dnsEnabled = true;
        adapter.dnsServers = QStringList{QStringLiteral("10.0.0.1")};
        return {adapter};
    }
    QStringList runningInterfaces() override { return {QStringLiteral("eth0")}; }
    // Polls the stop callback every 5 ms, so a stop is noticed within a few milliseconds instead
    // of after limitMs. An expired limit and a stop give the same error text.
    TextAnswer lookupText(const QString &, int limitMs, const std::function<bool()> &stopped) override
    {
        QDeadlineTimer limit(limitMs);
        while (!limit.hasExpired() && !stopped())
            QThread::msleep(5);
        TextAnswer answer;
        answer.error = QStringLiteral("Operation cancelled");
        return answer;
    }
    bool connectTcp(const QString &, quint16, int, const std::function<bool()> &) override { return false; }
};

// A PNG that takes a while to decode: noise does not compress.
QByteArray noisePng(int side)
{
    // Four bytes a pixel: a side of 2000 gives about 16 MB of pixels to decode.
    QImage image(side, side, QImage::Format_RGB32);
    // The fixed seed makes the same picture in each run, so the decoding work does not vary.
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        // The line is written as whole 32-bit pixels, which fits the four-byte RGB32 format.
        // Setting the top byte to 0xFF keeps each pixel opaque.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}
} // namespace

// Lets the enum travel in a QVariant, which addColumn and QFETCH rely on. The macro has to stand
// at global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(RunningJobs::Lifetime)

class TestRunningThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this after each data row, also after one that failed, so a failing row does
    // not hand its threads to the next.
    void cleanup();
    void everyThreadIsKnownAndStops_data();
    void everyThreadIsKnownAndStops();

private:
    // Starts the kind; running tells whether its thread (or its pool) still runs.
    void start(Kind kind);

    // Started once in initTestCase() and kept for all rows; only its faults are cleared between
    // them.
    SimFixture m_sim;
    // Owns the project of the rows that need one. Their jobs get a plain pointer to it, so it has
    // to outlive them.
    std::unique_ptr<Document> m_document;
    // What a row made, destroyed after it in reverse order.
    std::vector<std::function<void()>> m_cleanups;
    // Depending on the kind it asks the thread object itself, the census or the global thread
    // pool. It stays empty when start() gave up early.
    std::function<bool()> m_running;
};

void TestRunningThreads::initTestCase()
{
    QVERIFY(m_sim.start());
}

void TestRunningThreads::cleanup()
{
    // Newest first, because later objects use earlier ones: the serial reader goes before the
    // terminal it reads. Each step runs before it is popped, since the closure may itself hold a
    // reference, as the file writer's does.
    while (!m_cleanups.empty()) {
        m_cleanups.back()();
        m_cleanups.pop_back();
    }
    m_running = nullptr;
    // The manager has to let go of the document before the next line destroys it. The jobs that
    // used it were deleted in the loop above.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.server().clearFaults();
    // Retries for a while instead of comparing once, as a thread may still be winding down when
    // its owner has gone.
    QTRY_COMPARE(RunningJobs::unknownThreads(), QStringList{});
}

// A failed QVERIFY in here returns from this function only, not from the test. The caller
// therefore checks that m_running was set, and cleanup steps are registered as soon as there is
// something to undo.
void TestRunningThreads::start(Kind kind)
{
    switch (kind) {
    case PlanGrouping: {
        auto *manager = new GraphicsGroupManager(nullptr);
        manager->start();
        m_running = [manager] { return manager->isRunning(); };
        // Deletion waits for cleanup() because the probe holds a plain pointer and is asked again
        // after the thread has been stopped.
        m_cleanups.push_back([manager] { delete manager; });
        break;
    }
    case SnifferReader: {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        // A pseudo terminal stands in for a serial port: the reader opens the slave by its device
        // name, and as nothing is written to the master, no data arrives to end its wait.
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        m_cleanups.push_back([master, slave] {
            ::close(slave);
            ::close(master);
        });
        const QMap<QString, QVariant> settings{{QStringLiteral("serial_port"), QString::fromLocal8Bit(name)},
                                               {QStringLiteral("baud_rate"), 115200},
                                               {QStringLiteral("data_bits"), 8},
                                               {QStringLiteral("stop_bits"), 1},
                                               {QStringLiteral("parity"), 0},
                                               {QStringLiteral("flow_control"), 0}};
        auto *reader = new SerialPortThread(nullptr, settings);
        // Registered before open() so that a failed open still deletes the reader, and after the
        // terminal's step so that it is deleted first.
        m_cleanups.push_back([reader] { delete reader; });
        QVERIFY2(reader->open(), qPrintable(reader->openErrorText()));
        m_running = [reader] { return reader->isRunning(); };
        break;
    }
    case StreamBatches: {
        auto *monitor = new WebSocketData(nullptr, nullptr, {});
        monitor->start();
        m_running = [monitor] { return monitor->isRunning(); };
        m_cleanups.push_back([monitor] { delete monitor; });
        break;
    }
    case StreamFileWriter: {
        auto file = std::make_unique<QFile>(QDir(TestEnvironment::makeTempDir(QStringLiteral("stream"))).filePath("stream.log"));
        QVERIFY(file->open(QIODevice::WriteOnly));
        auto writer = std::make_shared<WebSocketFileWriter>(std::move(file), nullptr);
        writer->start(QStringLiteral("Stream file writer"));
        // The closure shares ownership, which keeps the writer alive after this function returns;
        // finish() is called before that reference is dropped.
        m_cleanups.push_back([writer] { writer->finish(); });
        IProperties row;
        row.insert(QStringLiteral("date_time"), QStringLiteral("2024-01-01 00:00:00.000"));
        writer->append({row});
        // Asks the census, not the writer, so it is meaningful only while no other job with this
        // lifetime runs. The log file row works the same way.
        m_running = [] { return RunningJobs::isAnyRunning(RunningJobs::UntilOwnerEnds); };
        break;
    }
    case ImageDecoding: {
        // Built once, on the first use of this row.
        static const QByteArray png = noisePng(2000);
        ImageManager *store = ImageManager::getInstance();
        m_cleanups.push_back([] { ImageManager::destroy(); });
        // Grows with the number of cores so that there is a backlog on large machines too: 8
        // threads give 6 * 8 + 8 = 56 decodes.
        const int decodes = 6 * QThread::idealThreadCount() + 8;
        for (int i = 0; i < decodes; ++i) {
            const QString uid = QStringLiteral("plan-%1").arg(i);
            store->onDataReceived(uid, png, QStringLiteral("PNG"), QSize(0, 0));
            store->onImageRequested(uid, ImageManager::FullImage);
        }
        m_running = [] { return RunningJobs::isAnyRunning(RunningJobs::UntilProgramEnds); };
        break;
    }
    case LogFileWriter: {
        auto *sink = new LogFileWidget(TestEnvironment::makeTempDir(QStringLiteral("log")));
        m_cleanups.push_back([sink] { delete sink; });
        m_running = [] { return RunningJobs::isAnyRunning(RunningJobs::UntilOwnerEnds); };
        break;
    }
    case NetworkCheck: {
        auto *probes = new SilentResolver;
        ITDiagramVerifyProbes::setInstance(probes);
        ITDiagramVerifyThread::Limits limits;
        // Ten minutes, 600000 ms, so that it is the stop and not the lookup's own limit that ends
        // the wait.
        limits.dnsMs = 10 * 60 * 1000;
        ITDiagramVerifyThread::setLimits(limits);
        QSettings settings;
        settings.setValue(QStringLiteral("ITDiagramVerifyThread/dns_test_name"), QStringLiteral("rtls-check.example.test"));
        auto *check = new ITDiagramVerifyThread(nullptr, QStringLiteral("127.0.0.1"), 5800);
        // Probes, limits and settings are global, so they are put back for later rows. The check
        // is deleted first because it may still use the probes, and the probes last, once they are
        // no longer the instance.
        m_cleanups.push_back([probes, check] {
            delete check;
            ITDiagramVerifyProbes::setInstance(nullptr);
            ITDiagramVerifyThread::setLimits(ITDiagramVerifyThread::Limits());
            QSettings().remove(QStringLiteral("ITDiagramVerifyThread"));
            delete probes;
        });
        check->start();
        m_running = [check] { return check->isRunning(); };
        break;
    }
    case SlotRenumbering: {
        // Twenty thousand anchors in pairs along a grid: the pairs of anchors alone are two
        // hundred million, far more than a stop lets pass.
        auto *fixture = new AutoScheduleFixture;
        m_cleanups.push_back([fixture] { delete fixture; });
        TDOASchedule *schedule = fixture->addSchedule(QStringLiteral("Large"));
        for (int i = 0; i < 10000; ++i) {
            const QString a = QStringLiteral("a%1").arg(i);
            const QString b = QStringLiteral("b%1").arg(i);
            // The pairs fill a grid of 100 columns by 100 rows. For i = 205 the column is 5 and
            // the row 2, so a205 lies at (500000, 200000) and b205 at (530000, 200000).
            fixture->addAnchor(a, (i % 100) * 100000.0, (i / 100) * 100000.0);
            fixture->addAnchor(b, (i % 100) * 100000.0 + 30000.0, (i / 100) * 100000.0);
            fixture->connect(schedule, a, b, 1);
        }
        auto *module = new AutoScheduleRenumberModule(nullptr, true);
        module->preparation();
        // Pushed after the fixture's step, so the module is deleted while the fixture still
        // exists.
        m_cleanups.push_back([module] { delete module; });
        module->startRun();
        m_running = [module] { return module->isRunning(); };
        break;
    }
    case ProjectFileReadAhead: {
        // The lambda is called on the spot and its result kept, so the large file is written once
        // per process.
        static const QString path = [] {
            const QString file = QDir(TestEnvironment::makeTempDir(QStringLiteral("large"))).filePath("large.ktv");
            LargeProject::Size size;
            size.anchors = 2000;
            size.nodes = 4000;
            size.trackables = 2000;
            size.areas = 4;
            size.imageBytes = 256 * 1024;
            LargeProject(size).writeFile(file);
            return file;
        }();
        auto *ahead = new FileReadAhead(path);
        m_cleanups.push_back([ahead] { delete ahead; });
        // Counts any work in the global pool, so another task left there would also read as
        // running.
        m_running = [] { return QThreadPool::globalInstance()->activeThreadCount() > 0; };
        break;
    }
    case ParameterLoader: {
        m_document = DocumentBuilder::build();
        m_sim.bindDocument(m_document.get());
        // The fault is set before the loader starts, so that already its first request meets it.
        m_sim.server().addFault(SimFault::silence(QStringLiteral("GET"), QStringLiteral("api/hw_params.json")));
        auto *loader = new ParamsLoader(nullptr, m_document.get(), true);
        loader->addField(QStringLiteral("fw_str"));
        loader->addNode(QStringLiteral("00BB000000000001"), 0);
        m_cleanups.push_back([loader] { delete loader; });
        loader->start();
        m_running = [loader] { return loader->isRunning(); };
        break;
    }
    case NeighbourRequests: {
        m_document = DocumentBuilder::build();
        m_sim.bindDocument(m_document.get());
        auto *loader = new NeighborsLoader(nullptr, m_document.get());
        loader->setMacs({QStringLiteral("00BB000000000001")});
        // It deletes itself once stopped; the guard tells when.
        const QPointer<NeighborsLoader> guard(loader);
        // If the loader has already deleted itself the guard is null, and deleting null does
        // nothing.
        m_cleanups.push_back([guard] { delete guard.data(); });
        loader->start();
        // A loader that is gone counts as stopped; the null test also keeps the probe from
        // touching a deleted object.
        m_running = [guard] { return guard && guard->isRunning(); };
        break;
    }
    case Download: {
        m_document = std::make_unique<Document>();
        m_sim.bindDocument(m_document.get());
        m_sim.server().addFault(SimFault::silence(QStringLiteral("GET"), QStringLiteral("api/locations/")));
        auto *job = new DownloadTransfer(m_document.get());
        m_cleanups.push_back([job] { delete job; });
        job->start();
        m_running = [job] { return job->isRunning(); };
        break;
    }
    case FirmwareCommand: {
        m_document = DocumentBuilder::build(QStringLiteral(R"({"nodes": [{"mac": "00BB000000000001"}]})"));
        m_sim.bindDocument(m_document.get());
        // This row also makes its project the current document, which cleanup() takes back before
        // the project is destroyed.
        DocumentsManager::Instance()->setCurrentDocument(m_document.get());
        m_sim.server().addFault(
            SimFault::silence(QStringLiteral("POST"), QStringLiteral("api/win_message_que/create.json/")));
        auto *thread = new OTAActionThread;
        m_cleanups.push_back([thread] { delete thread; });
        thread->start({DocumentBuilder::node(m_document.get(), QStringLiteral("00BB000000000001"))}, QVariant(),
                      OTAActionThread::command(OTAWindow::ActionFromGateway));
        m_running = [thread] { return thread->isRunning(); };
        break;
    }
    }
}

// The lifetime column is the expectation: it picks the branch of the test that the row goes
// through.
void TestRunningThreads::everyThreadIsKnownAndStops_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<RunningJobs::Lifetime>("lifetime");
    QTest::newRow("plan's grouping of tags") << PlanGrouping << RunningJobs::UntilProgramEnds;
    QTest::newRow("sniffer's reader") << SnifferReader << RunningJobs::UntilProgramEnds;
    QTest::newRow("stream monitor's batches") << StreamBatches << RunningJobs::UntilProgramEnds;
    QTest::newRow("stream monitor's file writer") << StreamFileWriter << RunningJobs::UntilOwnerEnds;
    QTest::newRow("image decoding") << ImageDecoding << RunningJobs::UntilProgramEnds;
    QTest::newRow("log file writer") << LogFileWriter << RunningJobs::UntilOwnerEnds;
    QTest::newRow("IT network check") << NetworkCheck << RunningJobs::UntilProjectCloses;
    QTest::newRow("slot renumbering") << SlotRenumbering << RunningJobs::UntilProjectCloses;
    QTest::newRow("project file read ahead") << ProjectFileReadAhead << RunningJobs::UntilProjectCloses;
    QTest::newRow("parameter loader") << ParameterLoader << RunningJobs::UntilProjectCloses;
    QTest::newRow("neighbour requests") << NeighbourRequests << RunningJobs::UntilProjectCloses;
    QTest::newRow("download") << Download << RunningJobs::UntilProjectCloses;
    QTest::newRow("firmware command") << FirmwareCommand << RunningJobs::UntilProjectCloses;
}

// Goes from the narrowest stop to the widest. Work left to its owner must survive the program's
// stop, project jobs must end with the project, and services must survive that and end with the
// program.
void TestRunningThreads::everyThreadIsKnownAndStops()
{
    QFETCH(Kind, kind);
    QFETCH(RunningJobs::Lifetime, lifetime);
    start(kind);
    // Catches a start() that returned early; calling an empty std::function would throw.
    QVERIFY(m_running);
    // The work must still be under way here, which is why the kinds are given silent peers or very
    // large input. Work that finished early would fail the row instead of passing as stopped.
    QVERIFY(m_running());
    // The census knows every thread the kind started.
    QCOMPARE(RunningJobs::unknownThreads(), QStringList{});

    if (lifetime == RunningJobs::UntilOwnerEnds) {
        // Known, but left to its owner: the program's end does not stop it.
        QVERIFY(RunningJobs::stopAll(RunningJobs::kStopWaitMs, RunningJobs::UntilProgramEnds));
        QVERIFY(m_running());
        return;
    }
    QVERIFY(RunningJobs::isAnyRunning(lifetime));
    // Closing the project stops its jobs and leaves the services.
    QVERIFY(RunningJobs::stopAll(RunningJobs::kStopWaitMs, RunningJobs::UntilProjectCloses));
    // A project job is done at this point. For a service the same call was only the proof that it
    // is left running.
    if (lifetime == RunningJobs::UntilProjectCloses) {
        QVERIFY(!m_running());
        return;
    }
    QVERIFY(m_running());
    // The program told to end: every registration asked to stop, then waited for.
    RunningJobs::requestStop(RunningJobs::UntilProgramEnds);
    QVERIFY(RunningJobs::stopAll(RunningJobs::kStopWaitMs, RunningJobs::UntilProgramEnds));
    QVERIFY(!m_running());
}

MORVANDE_TEST_MAIN(TestRunningThreads)
#include "tst_runningthreads.moc"
