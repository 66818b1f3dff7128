#include "app/vornsetting.h"
#include "console/testdialog.h"
#include "document/document.h"
#include "network/apibase.h"
#include "support/currentdocumentreset.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Rows = QList<QTreeWidgetItem *>;

// The first half of the catalogue: group, label.
const QList<QPair<QString, QString>> kTests = {
    {"WS Stream", "Read WS stream"},
    {"Company", "Read companies"},
    {"Project", "Read projects"},
    {"Site", "Read all sites (locations)"},
    {"Site", "Insert new site"},
    {"Site", "Update site (change name)"},
    {"Area", "Read all areas (sublocations)"},
    {"Area", "Insert new area"},
    {"Area", "Update area"},
    {"Floorplan", "Read all floorplans"},
    {"Floorplan", "Insert new floorplan"},
    {"Floorplan", "Update florplan"},
    {"Image", "Async read image"},
    {"Anchor", "Read all WIN anchors"},
    {"Anchor", "Insert new bridge"},
    {"Anchor", "Update bridge"},
    {"Anchor", "Insert new anchor"},
    {"Anchor", "Update anchor"},
    {"Trackable", "Read all trackables"},
    {"Trackable", "Insert new trackable"},
    {"Trackable", "Update trackable"},
    {"Node", "Read all nodes"},
    {"Node", "Insert node WIN"},
    {"Node", "Update node WIN"},
    {"Node", "Insert node TO"},
};

// A small PNG in a throw-away file.
QString writePng(const QString &name)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir(TestEnvironment::makeTempDir(QStringLiteral("images"))).filePath(name);
    image.save(path, "PNG");
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The dialog as a person sees it, with its parts found by name.
struct Harness
{
    explicit Harness(Document *document)
        : dialog(std::make_unique<TestDialog>(nullptr, document))
    {
        tree = child<QTreeWidget>(dialog.get(), "tree");
        request = child<QTextEdit>(dialog.get(), "text_request");
        reply = child<QTextEdit>(dialog.get(), "text_response");
        image = child<QLineEdit>(dialog.get(), "field_image");
        start = child<QPushButton>(dialog.get(), "button_start");
        stop = child<QPushButton>(dialog.get(), "button_stop");
        resume = child<QPushButton>(dialog.get(), "button_continue");
        cancel = child<QPushButton>(dialog.get(), "button_cancel");
        close = child<QPushButton>(dialog.get(), "button_close");
        progress = child<QWidget>(dialog.get(), "progress_widget");
        bar = child<QProgressBar>(dialog.get(), "progress_bar");
    }

    // Test rows by order number.
    QTreeWidgetItem *test(int order) const
    {
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem *group = tree->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                if (group->child(i)->data(0, TestDialog::OrderRole).toInt() == order)
                    return group->child(i);
            }
        }
        return nullptr;
    }
    QTreeWidgetItem *group(const QString &text) const
    {
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly);
        return found.value(0);
    }
    int testCount() const
    {
        int count = 0;
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            count += tree->topLevelItem(g)->childCount();
        return count;
    }
    static int score(const QTreeWidgetItem *row) { return row->data(0, TestDialog::ScoreRole).toInt(); }
    // Order numbers of the tests with that score.
    QList<int> withScore(int wanted) const
    {
        QList<int> orders;
        for (int order = 0; order < testCount(); ++order) {
            if (score(test(order)) == wanted)
                orders << order;
        }
        return orders;
    }
    QList<ApiError> runHandler(int order) const
    {
        return test(order)->data(0, TestDialog::HandlerRole).value<TestDialog::Handler>()();
    }
    void select(QTreeWidgetItem *row) { tree->setCurrentItem(row); }
    // Idle: Start and an enabled Close shown, nothing else, no progress.
    bool idle() const
    {
        return start->isVisibleTo(dialog.get()) && close->isVisibleTo(dialog.get()) && close->isEnabled()
               && !stop->isVisibleTo(dialog.get()) && !resume->isVisibleTo(dialog.get())
               && !cancel->isVisibleTo(dialog.get()) && !progress->isVisibleTo(dialog.get());
    }
    void startRun() { start->click(); }

    std::unique_ptr<TestDialog> dialog;
    QTreeWidget *tree = nullptr;
    QTextEdit *request = nullptr;
    QTextEdit *reply = nullptr;
    QLineEdit *image = nullptr;
    QPushButton *start = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *resume = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *close = nullptr;
    QWidget *progress = nullptr;
    QProgressBar *bar = nullptr;
};

// Acts once a request matching the route has reached the server, from the event loop of the
// run in progress.
class OnRequest : public QObject
{
public:
    OnRequest(SimServer &server, const QString &method, const QString &route, std::function<void()> action)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, this, [=, &server] {
            if (server.requests(method, route).isEmpty())
                return;
            timer->stop();
            action();
        });
        timer->start();
    }
};

const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kGet = QStringLiteral("GET");

// The requests of a clean run of the first half, as "METHOD route" with item uids as "*".
QStringList cleanRunLines()
{
    return {"GET api/wshost",         "GET api/companies/",      "GET api/projects/",
            "GET api/locations/",     "POST api/locations/",     "PUT api/locations/*",
            "GET api/sublocations/",  "POST api/sublocations/",  "PUT api/sublocations/*",
            "GET api/floorplans/",    "POST api/floorplans/",    "PUT api/floorplans/*",
            "GET media/floorplans/*", "GET api/anchors/",        "POST api/anchors/",
            "PUT api/anchors/*",      "POST api/anchors/",       "PUT api/anchors/*",
            "GET api/track_obj/",     "POST api/track_obj/",     "PUT api/track_obj/*",
            "GET api/nodes/",         "POST api/nodes/",         "PUT api/nodes/*",
            "POST api/nodes/"};
}

QStringList loggedLines(const SimServer &server)
{
    static const QRegularExpression item(QStringLiteral("^(api/[a-z_]+/|media/floorplans/)[^/]+$"));
    QStringList lines;
    for (const SimRequest &request : server.requestLog()) {
        QString path = request.apiPath();
        const QRegularExpressionMatch match = item.match(path);
        if (match.hasMatch())
            path = match.captured(1) + QLatin1Char('*');
        lines << request.method + QLatin1Char(' ') + path;
    }
    return lines;
}

} // namespace

// Runs in a child process on a virtual screen (TestTestDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void afterFaultRun()
    {
        const QDir folder(screenCheckArguments().value(0));
        QSettings().remove(QStringLiteral("TestDialog"));
        SimFixture sim;
        QVERIFY(sim.start());
        sim.server().addFault(SimFault::withStatus(kPost, QStringLiteral("api/locations/"), 500));
        Document document;
        sim.bindDocument(&document);
        Harness harness(&document);
        harness.image->setText(writePng(QStringLiteral("plan.png")));
        harness.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(harness.dialog.get()));
        harness.startRun();
        harness.select(harness.test(4));
        QCoreApplication::processEvents();
        const QImage shot = harness.dialog->grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("test_dialog.png"))));
        QVERIFY(harness.request->toPlainText().startsWith(QStringLiteral("ID:")));
        // The red flags stand out in the tree.
        const QRect tree = rectIn(harness.tree->viewport(), harness.dialog.get());
        QVERIFY(pixelShare(shot, tree, [](const QColor &c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; })
                > 0.001);
        harness.dialog->reject();
    }
};

class TestTestDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheTestsBeforeARun();
    void startAsksForTheImage();
    void startWithoutImageBytesStartsNothing();
    void cleanRunPassesAndSendsInOrder();
    void panesShowTheCapturedRecords();
    void groupScore_data();
    void groupScore();
    void failedInsertFailsItsDependents();
    void readWithAnUnparsableElementFails();
    void imageWithoutUrlFailsAfterItsWait();
    void cancelEndsTheRun();
    void stopHoldsTheRun_data();
    void stopHoldsTheRun();
    void secondRunStartsFromTheFirst();
    void settingsComeBack();
    void screenshot();

private:
    SimFixture m_sim;
    ScriptedPrompts *m_prompts = nullptr;
    std::unique_ptr<Document> m_document;
    QString m_png;
};

void TestTestDialog::initTestCase()
{
    QVERIFY(m_sim.start());
    m_png = writePng(QStringLiteral("plan.png"));
}

void TestTestDialog::init()
{
    QSettings().remove(QStringLiteral("TestDialog"));
    VornSetting::getInstance()->remove(QStringLiteral("image_dir"));
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    // The simulator refuses a second node with a taken MAC: every test starts without them.
    m_sim.project().collections.remove(QStringLiteral("nodes"));
    m_prompts = new ScriptedPrompts;
    PromptService::setInstance(m_prompts);
    m_document = std::make_unique<Document>();
    m_sim.bindDocument(m_document.get());
}

void TestTestDialog::cleanup()
{
    PromptService::setInstance(nullptr);
    delete m_prompts;
    m_prompts = nullptr;
    m_document.reset();
}

void TestTestDialog::showsTheTestsBeforeARun()
{
    Harness harness(m_document.get());
    QCOMPARE(harness.dialog->windowTitle(), QStringLiteral("Testing"));
    const QStringList groups = {"WS Stream", "Company", "Project", "Site", "Area", "Floorplan",
                                "Image", "Anchor", "Trackable", "Node"};
    for (int g = 0; g < groups.size(); ++g) {
        QTreeWidgetItem *group = harness.tree->topLevelItem(g);
        QCOMPARE(group->text(0), groups.at(g));
        QCOMPARE(Harness::score(group), int(TestDialog::Empty));
    }
    for (int order = 0; order < kTests.size(); ++order) {
        QTreeWidgetItem *row = harness.test(order);
        QVERIFY2(row, qPrintable(QString::number(order)));
        QCOMPARE(row->text(0), kTests.at(order).second);
        QCOMPARE(row->parent()->text(0), kTests.at(order).first);
        QCOMPARE(Harness::score(row), int(TestDialog::Empty));
        QVERIFY(!row->icon(0).isNull());
    }
    // Within a group the rows stand in order.
    QTreeWidgetItem *anchors = harness.group(QStringLiteral("Anchor"));
    for (int i = 0; i < anchors->childCount(); ++i)
        QCOMPARE(anchors->child(i)->data(0, TestDialog::OrderRole).toInt(), 13 + i);
    QVERIFY(harness.request->toPlainText().isEmpty());
    QVERIFY(harness.reply->toPlainText().isEmpty());
    QVERIFY(harness.idle());
    QVERIFY(harness.request->isReadOnly());
}

void TestTestDialog::startAsksForTheImage()
{
    const QString folder = TestEnvironment::makeTempDir(QStringLiteral("pictures"));
    VornSetting::getInstance()->insert(QStringLiteral("image_dir"), folder);
    Harness harness(m_document.get());
    m_prompts->answerOpenFile(QString());
    harness.startRun();

    QCOMPARE(m_prompts->calls().size(), 1);
    const ScriptedPrompts::Call &call = m_prompts->calls().first();
    QCOMPARE(call.kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(call.title, QStringLiteral("Open Image File"));
    QCOMPARE(call.path, folder);
    QCOMPARE(call.filter, QStringLiteral("All images (*.png *.jpeg *.bmp *.gif *.jpg *.jpe *.bmp *.dib);;"
                                         "JPEG image (*.jpeg *.jpg *.jpe);;PNG image (*.png);; "
                                         "Windows BMP image (*.bmp *.dib);;GIF image (*.gif)"));
    QVERIFY(m_sim.server().requestLog().isEmpty());
    QVERIFY(harness.image->text().isEmpty());
    QVERIFY(harness.idle());

    // Without the preference the chooser starts in the documents folder.
    VornSetting::getInstance()->remove(QStringLiteral("image_dir"));
    m_prompts->clearCalls();
    m_prompts->answerOpenFile(QString());
    child<QToolButton>(harness.dialog.get(), "button_image")->click();
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    QCOMPARE(m_prompts->calls().value(0).path, documents.isEmpty() ? QDir::currentPath() : documents.first());
}

void TestTestDialog::startWithoutImageBytesStartsNothing()
{
    Harness harness(m_document.get());
    harness.image->setText(QDir(TestEnvironment::rootPath()).filePath(QStringLiteral("no such picture.png")));
    harness.startRun();
    QVERIFY(m_prompts->calls().isEmpty());
    QVERIFY(m_sim.server().requestLog().isEmpty());
    QVERIFY(harness.idle());
    QCOMPARE(Harness::score(harness.test(0)), int(TestDialog::Empty));
}

void TestTestDialog::cleanRunPassesAndSendsInOrder()
{
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    QCOMPARE(harness.withScore(TestDialog::Passed).size(), harness.testCount());
    for (int g = 0; g < harness.tree->topLevelItemCount(); ++g)
        QCOMPARE(Harness::score(harness.tree->topLevelItem(g)), int(TestDialog::Passed));
    QCOMPARE(harness.bar->maximum(), harness.testCount());
    QCOMPARE(harness.bar->value(), harness.bar->maximum());
    QVERIFY(harness.idle());
    QCOMPARE(loggedLines(m_sim.server()), cleanRunLines());

    SimServer &server = m_sim.server();
    const QJsonObject site = server.requests(kPost, QStringLiteral("api/locations/")).first().json().object();
    const QString siteUid = server.requests(kPut, QStringLiteral("api/locations/*")).first().apiPath().section('/', 2);
    QCOMPARE(server.requests(kPut, QStringLiteral("api/locations/*")).first().json().object().value("name").toString(),
             QStringLiteral("[Test]: Location ++"));
    QCOMPARE(site.value("name").toString(), QStringLiteral("[Test]: Location"));
    QVERIFY(!site.contains(QStringLiteral("uid")));

    const QJsonObject area = server.requests(kPost, QStringLiteral("api/sublocations/")).first().json().object();
    QCOMPARE(area.value("location_uid").toString(), siteUid);
    const QString areaUid = server.requests(kPut, QStringLiteral("api/sublocations/*")).first().apiPath().section('/', 2);

    const QJsonObject plan = server.requests(kPost, QStringLiteral("api/floorplans/")).first().json().object();
    QCOMPARE(plan.value("display_name").toString(), QStringLiteral("[Test]: Floor Plan 1"));
    QCOMPARE(plan.value("sublocation_uid").toString(), areaUid);
    QVERIFY(QJsonDocument(plan).toJson().contains("Unknown.PNG"));
    QCOMPARE(plan.value("image").toObject().value("file").toString().toLatin1(), fileBytes(m_png).toBase64());
    QCOMPARE(server.requests(kPut, QStringLiteral("api/floorplans/*")).first().json().object().value("display_name").toString(),
             QStringLiteral("[Test]: Floor Plan 1++"));
    const QString imagePath = server.requests(kGet, QStringLiteral("media/floorplans/*")).first().path;
    QCOMPARE(harness.dialog->imageForTests(), server.state().images.value(imagePath).bytes);
    QCOMPARE(harness.dialog->imageForTests(), fileBytes(m_png));

    const QList<SimRequest> anchors = server.requests(kPost, QStringLiteral("api/anchors/"));
    const QJsonObject bridge = anchors.first().json().object();
    QCOMPARE(bridge.value("name").toString(), QStringLiteral("[Test]: Bridge"));
    QVERIFY(QJsonDocument(bridge).toJson().contains("BRIDGE"));
    QVERIFY(QJsonDocument(bridge).toJson().contains(areaUid.toUtf8()));
    QCOMPARE(anchors.last().json().object().value("name").toString(), QStringLiteral("[Test]: Anchor"));

    const QList<SimRequest> nodes = server.requests(kPost, QStringLiteral("api/nodes/"));
    QCOMPARE(nodes.first().body, QByteArray(R"({"mac_address":"ABCD00000001","name":"[Test]: Node","node_type":"WIN"})"));
    QCOMPARE(nodes.last().body, QByteArray(R"({"mac_address":"ABCD00000002","name":"[Test]: Node","node_type":"TO"})"));
    QCOMPARE(server.requests(kPut, QStringLiteral("api/nodes/*")).first().json().object().value("name").toString(),
             QStringLiteral("[Test]: Node 1"));
    const QJsonObject trackable = server.requests(kPut, QStringLiteral("api/track_obj/*")).first().json().object();
    QCOMPARE(trackable.value("name").toString(), QStringLiteral("[Test]: Trackable ++"));
}

void TestTestDialog::panesShowTheCapturedRecords()
{
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    harness.select(harness.test(4));
    const QString request = harness.request->toPlainText();
    const QStringList lines = request.split(QLatin1Char('\n'));
    QVERIFY(QRegularExpression(QStringLiteral("^ID:   \\d+$")).match(lines.value(0)).hasMatch());
    QCOMPARE(lines.value(1), QStringLiteral("Type: 2"));
    QCOMPARE(lines.value(2), QStringLiteral("Url:  http://127.0.0.1:%1").arg(m_sim.server().port()));
    QCOMPARE(lines.value(3), QStringLiteral("Path: api/locations/"));
    QCOMPARE(lines.value(4), QStringLiteral("Headers:"));
    int line = 5;
    QStringList headers;
    while (lines.value(line).startsWith(QLatin1Char('\t')))
        headers << lines.value(line++);
    QCOMPARE(headers.size(), m_document->getHeaders().size());
    QVERIFY(headers.contains(QStringLiteral("\tX-User-Project: %1").arg(m_sim.projectUid())));
    QVERIFY(lines.value(line).startsWith(QStringLiteral("Data: {")));
    QVERIFY(request.contains(QStringLiteral("    \"name\": \"[Test]: Location\"")));

    const QString reply = harness.reply->toPlainText();
    QVERIFY(reply.contains(QStringLiteral("\nError: \n")));
    const QString uid = m_sim.project().collections.value(QStringLiteral("locations")).last().value("uid").toString();
    QVERIFY(reply.contains(QStringLiteral("\"uid\": \"%1\"").arg(uid)));

    // The image reply carries no JSON: its data is empty.
    harness.select(harness.test(12));
    QVERIFY(harness.reply->toPlainText().endsWith(QStringLiteral("Data:  \n")));

    // Escaped double quotes show as apostrophes.
    QHash<QString, QVariant> record = harness.test(4)->data(0, TestDialog::RequestRole).toHash();
    record.insert(QStringLiteral("data"), QByteArray(R"({"a":"x\"y"})"));
    harness.test(3)->setData(0, TestDialog::RequestRole, record);
    harness.select(harness.test(3));
    QVERIFY(harness.request->toPlainText().contains(QStringLiteral("\"a\": \"x'y\"")));

    // A group row, or a test that captured nothing, empties both panes.
    harness.select(harness.group(QStringLiteral("Site")));
    QVERIFY(harness.request->toPlainText().isEmpty());
    QVERIFY(harness.reply->toPlainText().isEmpty());
}

void TestTestDialog::groupScore_data()
{
    QTest::addColumn<QList<int>>("scores");
    QTest::addColumn<int>("group");
    QTest::newRow("passed and failed") << QList<int>{TestDialog::Passed, TestDialog::Failed} << int(TestDialog::Mixed);
    QTest::newRow("failed and passed") << QList<int>{TestDialog::Failed, TestDialog::Empty, TestDialog::Passed}
                                       << int(TestDialog::Mixed);
    QTest::newRow("all passed") << QList<int>{TestDialog::Passed, TestDialog::Passed, TestDialog::Empty}
                                << int(TestDialog::Passed);
    QTest::newRow("all failed") << QList<int>{TestDialog::Failed, TestDialog::Failed} << int(TestDialog::Failed);
    QTest::newRow("none with a result") << QList<int>{TestDialog::Empty, TestDialog::Empty} << int(TestDialog::Pending);
}

void TestTestDialog::groupScore()
{
    QFETCH(QList<int>, scores);
    QFETCH(int, group);
    Harness harness(m_document.get());
    QTreeWidgetItem *parent = harness.dialog->handleParent(QStringLiteral("Scores"));
    QCOMPARE(harness.dialog->handleParent(QStringLiteral("Scores")), parent);
    QTreeWidgetItem *last = nullptr;
    for (const int score : scores) {
        last = harness.dialog->appendItem(parent, QStringLiteral("test"), {});
        harness.dialog->setScore(last, TestDialog::eScore(score));
    }
    harness.dialog->updateParent(last);
    QCOMPARE(Harness::score(parent), group);
}

void TestTestDialog::failedInsertFailsItsDependents()
{
    m_sim.server().addFault(SimFault::withStatus(kPost, QStringLiteral("api/locations/"), 500));
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    QCOMPARE(harness.withScore(TestDialog::Failed), (QList<int>{4, 5, 7, 8, 10, 11, 12, 14, 15, 16, 17}));
    QCOMPARE(harness.withScore(TestDialog::Passed), (QList<int>{0, 1, 2, 3, 6, 9, 13, 18, 19, 20, 21, 22, 23, 24}));
    harness.select(harness.test(4));
    QVERIFY(QRegularExpression(QStringLiteral("\nError: \\S.*\n")).match(harness.reply->toPlainText()).hasMatch());
    for (const QString &name : {"Site", "Area", "Floorplan", "Anchor"})
        QCOMPARE(Harness::score(harness.group(name)), int(TestDialog::Mixed));
    QCOMPARE(Harness::score(harness.group(QStringLiteral("Image"))), int(TestDialog::Failed));
    QCOMPARE(loggedLines(m_sim.server()),
             (QStringList{"GET api/wshost", "GET api/companies/", "GET api/projects/", "GET api/locations/",
                          "POST api/locations/", "GET api/sublocations/", "GET api/floorplans/", "GET api/anchors/",
                          "GET api/track_obj/", "POST api/track_obj/", "PUT api/track_obj/*", "GET api/nodes/",
                          "POST api/nodes/", "PUT api/nodes/*", "POST api/nodes/"}));
    // The tests that found no site sent nothing and show nothing.
    harness.select(harness.test(5));
    QVERIFY(harness.request->toPlainText().isEmpty());
}

void TestTestDialog::readWithAnUnparsableElementFails()
{
    m_sim.server().addItem(m_sim.projectUid(), QStringLiteral("locations"), QJsonObject{{"name", "Depot"}});
    SimFault answer = SimFault::withStatus(kGet, QStringLiteral("api/locations/"), 200);
    answer.body = R"({"locations":[{"uid":"a1","name":"Depot"}, 7]})";
    m_sim.server().addFault(answer);
    Harness harness(m_document.get());
    const QList<ApiError> errors = harness.runHandler(3);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().getMessage(), QStringLiteral("Parse error"));
    QCOMPARE(int(errors.first().getLevel()), 1);
}

void TestTestDialog::imageWithoutUrlFailsAfterItsWait()
{
    SimFault answer = SimFault::withStatus(kPost, QStringLiteral("api/floorplans/"), 201);
    answer.body = R"({"uid":"plan-1","display_name":"[Test]: Floor Plan 1"})";
    m_sim.server().addFault(answer);
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    QVERIFY(harness.dialog->readImage());
    for (const int order : {4, 7, 10})
        QVERIFY(harness.runHandler(order).isEmpty());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(harness.runHandler(12).size(), 1);
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(harness.dialog->imageForTests().isEmpty());
}

void TestTestDialog::cancelEndsTheRun()
{
    m_sim.server().addFault(SimFault::delay(kPost, QStringLiteral("api/anchors/"), 10000));
    Harness harness(m_document.get());
    harness.dialog->show();
    harness.image->setText(m_png);
    bool stayedOpen = false;
    bool cancelOffered = false;
    QElapsedTimer clock;
    OnRequest onBridge(m_sim.server(), kPost, QStringLiteral("api/anchors/"), [&] {
        QTest::keyClick(harness.dialog.get(), Qt::Key_Escape);
        harness.dialog->close();
        harness.dialog->reject();
        stayedOpen = harness.dialog->isVisible() && !harness.close->isVisibleTo(harness.dialog.get());
        QTest::mouseClick(harness.stop, Qt::LeftButton);
        cancelOffered = harness.cancel->isVisibleTo(harness.dialog.get());
        clock.start();
        QTest::mouseClick(harness.cancel, Qt::LeftButton);
    });
    harness.startRun();

    QVERIFY(stayedOpen);
    QVERIFY(cancelOffered);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(Harness::score(harness.test(14)), int(TestDialog::Failed));
    for (int order = 15; order < harness.testCount(); ++order)
        QCOMPARE(Harness::score(harness.test(order)), int(TestDialog::Empty));
    QCOMPARE(m_sim.server().requests(QString(), QStringLiteral("api/track_obj/*")).size(), 0);
    QVERIFY(harness.idle());
    // After the run the dialog closes again.
    QTest::keyClick(harness.dialog.get(), Qt::Key_Escape);
    QVERIFY(!harness.dialog->isVisible());
}

void TestTestDialog::stopHoldsTheRun_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("continue") << true;
    QTest::newRow("cancel") << false;
}

void TestTestDialog::stopHoldsTheRun()
{
    QFETCH(bool, resume);
    m_sim.server().addFault(SimFault::delay(kGet, QStringLiteral("api/anchors/"), 300));
    Harness harness(m_document.get());
    harness.dialog->show();
    harness.image->setText(m_png);
    int heldRequests = -1;
    int laterRequests = -1;
    OnRequest onAnchors(m_sim.server(), kGet, QStringLiteral("api/anchors/"), [&] {
        QTest::mouseClick(harness.stop, Qt::LeftButton);
        heldRequests = m_sim.server().requestLog().size();
        QTimer::singleShot(1200, harness.dialog.get(), [&] {
            laterRequests = m_sim.server().requestLog().size();
            QTest::mouseClick(resume ? harness.resume : harness.cancel, Qt::LeftButton);
        });
    });
    harness.startRun();

    QCOMPARE(laterRequests, heldRequests);
    QCOMPARE(Harness::score(harness.test(13)), int(TestDialog::Passed));
    if (resume) {
        QCOMPARE(harness.withScore(TestDialog::Passed).size(), harness.testCount());
    } else {
        for (int order = 14; order < harness.testCount(); ++order)
            QCOMPARE(Harness::score(harness.test(order)), int(TestDialog::Empty));
        QCOMPARE(m_sim.server().requestLog().size(), heldRequests);
    }
    QVERIFY(harness.idle());
}

void TestTestDialog::secondRunStartsFromTheFirst()
{
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();
    const int firstNodeRequest = harness.test(24)->data(0, TestDialog::RequestRole).toHash().value("id").toInt();
    const int sites = m_sim.project().collections.value(QStringLiteral("locations")).size();

    m_sim.project().collections.remove(QStringLiteral("nodes"));
    int shownDuringRun = 0;
    OnRequest onAnchors(m_sim.server(), kPost, QStringLiteral("api/anchors/"), [&] {
        harness.select(harness.test(24));
        shownDuringRun = QRegularExpression(QStringLiteral("^ID:   (\\d+)"))
                             .match(harness.request->toPlainText())
                             .captured(1)
                             .toInt();
    });
    m_sim.server().clearRequestLog();
    harness.startRun();

    QCOMPARE(shownDuringRun, firstNodeRequest);
    QCOMPARE(harness.withScore(TestDialog::Passed).size(), harness.testCount());
    QVERIFY(harness.test(24)->data(0, TestDialog::RequestRole).toHash().value("id").toInt() > firstNodeRequest);
    QCOMPARE(m_sim.project().collections.value(QStringLiteral("locations")).size(), sites + 1);
    // The second run read the first run's site among the sites.
    QCOMPARE(loggedLines(m_sim.server()), cleanRunLines());
}

void TestTestDialog::settingsComeBack()
{
    QRect geometry;
    {
        Harness harness(m_document.get());
        harness.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(harness.dialog.get()));
        harness.dialog->resize(900, 600);
        harness.image->setText(m_png);
        geometry = harness.dialog->geometry();
    }
    Harness again(m_document.get());
    QCOMPARE(again.image->text(), m_png);
    QCOMPARE(again.dialog->size(), geometry.size());
    QVERIFY(!VornSetting::getInstance()->contains(QStringLiteral("image_dir")));
}

void TestTestDialog::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    const QString failure = runScreenCheck(QSize(1400, 900), QStringLiteral("afterFaultRun"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("test_dialog.png"))).isNull());
}

namespace {
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestTestDialog, runChecks)
#include "tst_testdialog.moc"
