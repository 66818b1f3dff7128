/*
 * Drives the API console through its own widgets against a simulated server: sending, showing the
 * answer, masking secrets, keeping the history and picking from the catalogue. A request runs
 * inside the click or key press that starts it, so the tests check the pane and the server's
 * request log right afterwards. Most tests follow one order: prepare settings or server faults,
 * build a console, make a document current, send, compare. The history goes to the settings when a
 * console is destroyed, which is why several tests close one in an inner scope first. A second
 * test class takes pictures in a child process.
 */
#include "common/boundedtextfeed.h"
#include "common/log.h"
#include "common/logfilewidget.h"
#include "common/maskedhistory.h"
#include "console/apiendpointsdialog.h"
#include "console/apiwidget.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/apibase.h"
#include "simserver/simdemo.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/logfiles.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextEdit>
#include <QTime>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Lets a SimFault be a column of test data. The declaration has to stand at global scope and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(SimFault)

namespace {

// The console as a person sees it, with its parts found by name.
struct Console
{
    // The console is built without a parent and is not shown; a test that needs focus shows it
    // itself. Construction also reads the stored history, so settings must be prepared before a
    // Console exists.
    Console()
        : widget(std::make_unique<ApiWidget>())
    {
        request = child<QComboBox>(widget.get(), "field_request");
        send = child<QPushButton>(widget.get(), "button_send");
        points = child<QToolButton>(widget.get(), "button_points");
        result = child<QTextEdit>(widget.get(), "field_result");
        time = child<QLabel>(widget.get(), "field_time");
        size = child<QLabel>(widget.get(), "field_size");
    }

    void type(const QString &path)
    {
        // Changes the edited text only; the list of entries stays as it is.
        request->setEditText(path);
    }
    // The field has the focus (its line edit forwards to it) and hands keys to the line edit.
    void pressReturn()
    {
        QTest::keyClick(request, Qt::Key_Return);
    }
    // Comes back only when the request is over, because the click waits for the answer in an event
    // loop of its own. Timers still fire meanwhile, which sendWhilePendingDoesNothing() relies on.
    void sendPath(const QString &path)
    {
        type(path);
        QTest::mouseClick(send, Qt::LeftButton);
    }
    // Gives one string for each text block. Even an empty document has one block, so first() has
    // something to return, and a text ending in a newline gives an empty last string.
    QStringList paragraphs() const
    {
        QStringList lines;
        for (QTextBlock block = result->document()->begin(); block.isValid(); block = block.next())
            lines << block.text();
        return lines;
    }
    // What follows the URL line and any error line: the JSON paragraph.
    QString jsonParagraph(int firstLine) const
    {
        // Pass 1 when only the URL line comes before the JSON, 2 when an error line does too. A
        // start past the end gives an empty string.
        return paragraphs().mid(firstLine).join(QLatin1Char('\n'));
    }
    // Lists the entries from the top of the drop-down, the most recent first.
    QStringList history() const
    {
        QStringList items;
        for (int i = 0; i < request->count(); ++i)
            items << request->itemText(i);
        return items;
    }

    // Owns the widgets that the plain pointers below refer to. Resetting it destroys them and
    // makes the console write its history.
    std::unique_ptr<ApiWidget> widget;
    QComboBox *request = nullptr;
    QPushButton *send = nullptr;
    QToolButton *points = nullptr;
    QTextEdit *result = nullptr;
    QLabel *time = nullptr;
    QLabel *size = nullptr;
};

// The expected text comes from Qt's own writer, which sorts the keys of an object and ends the
// text with a newline; a caller comparing trimmed text has to trim this too.
QString indented(const QByteArray &json)
{
    return QString::fromUtf8(QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented));
}

// Must run before a console is built, since a console reads its history when constructed.
void clearHistory()
{
    QSettings settings;
    settings.remove(QStringLiteral("ApiWidget"));
}

} // namespace

// Runs in a child process on a virtual screen (TestApiWidget::screenshots starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the pictures.
    void consoleAndCatalogue()
    {
        const QDir folder(screenCheckArguments().value(0));
        // Starts from an empty history, so that the entry at row 0 further down is one this
        // function has sent.
        clearHistory();
        SimFixture sim;
        QVERIFY(sim.start());
        const QString demo = sim.server().seedDemo();
        Document document;
        bindToDemo(sim, demo, &document);
        // Declared after the document and so destroyed before it, in the order
        // TestApiWidget::cleanup() keeps as well. The window comes later still, so the console is
        // gone before either.
        CurrentDocumentReset reset;

        QMainWindow window;
        window.resize(1100, 700);
        auto *dock = new QDockWidget(QStringLiteral("API"), &window);
        dock->setObjectName(QStringLiteral("dock_api"));
        auto *api = new ApiWidget(dock);
        api->setObjectName(QStringLiteral("api_view"));
        dock->setWidget(api);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.setCentralWidget(new QWidget(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DocumentsManager::Instance()->setCurrentDocument(&document);

        auto *request = child<QComboBox>(api, "field_request");
        request->setEditText(QStringLiteral("api/sublocations/"));
        QTest::mouseClick(child<QPushButton>(api, "button_send"), Qt::LeftButton);
        const auto *result = child<QTextEdit>(api, "field_result");
        // No waiting is needed: the click returns after the answer is in the pane.
        QVERIFY(result->toPlainText().contains(QStringLiteral("\"name\"")));
        // A dash is what the label shows for a size of zero.
        QVERIFY(child<QLabel>(api, "field_size")->text() != QStringLiteral("-"));
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(folder.filePath(QStringLiteral("api_console.png"))));

        // A request typed with secrets: the pane and the history's list show it masked.
        request->setEditText(QStringLiteral("api/tdoa/settings/?password=hunter2&token=SECRETTOK44"));
        QTest::mouseClick(child<QPushButton>(api, "button_send"), Qt::LeftButton);
        QVERIFY(!result->toPlainText().contains(QStringLiteral("hunter2")));
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(folder.filePath(QStringLiteral("api_console_masked.png"))));
        request->showPopup();
        // The list may take a moment to open, so its visibility is polled.
        QTRY_VERIFY(request->view()->isVisible());
        // The open list is a window of its own and would be missing from a picture of the main
        // window.
        QVERIFY(request->view()->window()->grab().save(folder.filePath(QStringLiteral("api_history.png"))));
        // Picked from the list, the entry's mask is selected, to be typed over.
        request->view()->setCurrentIndex(request->model()->index(0, 0));
        // Return on the list's view picks the current row. The entry holds two masks, and the
        // selected text is a single one, not the stretch between them.
        QTest::keyClick(request->view(), Qt::Key_Return);
        QCOMPARE(request->lineEdit()->selectedText(), QStringLiteral("***"));
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(folder.filePath(QStringLiteral("api_history_picked.png"))));

        // An answer that is no JSON: the pane says so and shows it, masked.
        SimFault page = SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/zones/"), 200);
        // The status is 200, so nothing but the body tells the console that this is no API answer.
        page.body = "<html>\n<body>\n<h1>Proxy log-in</h1>\n<p>session=Qx81 token=T0K3N42</p>\n</body>\n</html>\n";
        sim.server().addFault(page);
        request->setEditText(QStringLiteral("api/zones/"));
        QTest::mouseClick(child<QPushButton>(api, "button_send"), Qt::LeftButton);
        QVERIFY(result->toPlainText().contains(QStringLiteral("The answer is not JSON")));
        QVERIFY(!result->toPlainText().contains(QStringLiteral("T0K3N42")));
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(folder.filePath(QStringLiteral("api_console_not_json.png"))));
        sim.server().clearFaults();

        ApiEndPointsDialog catalogue(api);
        QImage shot;
        // Has to be set up before exec(), which blocks until the dialog closes. The picture is
        // taken inside, while the dialog is still visible, and reject() then lets exec() return.
        whenShown(&catalogue, [&] {
            QCoreApplication::processEvents();
            shot = catalogue.grab().toImage();
            catalogue.reject();
        });
        catalogue.exec();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("api_catalogue.png"))));
        // The top row is selected: the selection colour covers the first cell.
        const auto *table = child<QTableWidget>(&catalogue, "table");
        // The cell's rectangle is relative to the table's viewport, while the picture covers the
        // whole dialog, so it is moved by the viewport's position.
        const QRect cell = table->visualItemRect(table->item(0, 0)).translated(table->viewport()->mapTo(&catalogue, QPoint()));
        const QColor highlight = catalogue.palette().color(QPalette::Active, QPalette::Highlight);
        // The cell is shrunk by 2 pixels on each side to leave out its borders. A pixel counts
        // when its hue is less than 20 degrees from the highlight's and it is clearly coloured, so
        // black or white text does not count; 30 % is enough, as the text covers part of the cell.
        QVERIFY(pixelShare(shot, cell.adjusted(2, 2, -2, -2),
                           [&](const QColor &c) { return qAbs(c.hue() - highlight.hue()) < 20 && c.saturation() > 60; })
                > 0.3);
    }

private:
    // Binds the document to a seeded project with a token issued by the same server. The login,
    // token and project go in twice, as properties and as request headers, and the two sets have
    // to agree.
    static void bindToDemo(SimFixture &sim, const QString &projectUid, Document *document)
    {
        const QString email = QString::fromLatin1(SimDemo::AdminEmail);
        const QString token = sim.server().issueToken(email);
        // A local copy is changed here; the document has the new values only after
        // setProperties().
        IProperties properties = document->getProperties();
        properties.insert(QStringLiteral("url"), sim.url());
        properties.insert(QStringLiteral("access_login"), email);
        properties.insert(QStringLiteral("access_token"), token);
        properties.insert(QStringLiteral("project_token"), projectUid);
        document->setProperties(properties);
        document->appendHeader(QStringLiteral("X-User-Email"), email);
        document->appendHeader(QStringLiteral("X-User-Token"), token);
        document->appendHeader(QStringLiteral("X-User-Project"), projectUid);
    }
};

// Qt Test runs the private slots in the order declared and calls a slot named like a test plus
// "_data" first, to fill its table. A new test has to be declared among these slots or it will not
// run.
class TestApiWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendFollowsTheCurrentDocument();
    void sendsThePathAndShowsTheAnswer();
    void queryReachesTheServer();
    void secretsAreShownMasked();
    void urlLine_data();
    void urlLine();
    void blankPathsAndInnerBlanks();
    void failedRequests_data();
    void failedRequests();
    void timeAndSize_data();
    void timeAndSize();
    void historyKeepsTheThirtyMostRecent();
    void resendingMovesToTheFront();
    void historyKeepsSecretsMasked();
    void aPickedPathGoesOnlyWithItsSecretTypedAgain();
    void anOlderHistoryIsMaskedWhenRead();
    void anEndedSessionKeepsTypedSecretsOutOfEveryRecord_data();
    void anEndedSessionKeepsTypedSecretsOutOfEveryRecord();
    void anAnswerThatIsNoJsonIsShown_data();
    void anAnswerThatIsNoJsonIsShown();
    void historiesOfTwoConsolesAreBothKept();
    void answersAreNeverMarkup();
    void sendWhilePendingDoesNothing();
    void catalogueFillsTheFieldOnly_data();
    void catalogueFillsTheFieldOnly();
    void catalogueEntriesTheSimulatorServes_data();
    void catalogueEntriesTheSimulatorServes();
    void screenshots();

private:
    // One server serves all tests of the class, so what a test leaves in it has to be cleared in
    // init().
    SimFixture m_sim;
    std::unique_ptr<Document> m_document;
    // Declared after the document so that it is also destroyed before it if the class goes away
    // with both still set.
    std::unique_ptr<CurrentDocumentReset> m_reset;
};

void TestApiWidget::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions.
    QVERIFY(m_sim.start());
}

// Runs before each data row too. Settings, faults and the request log outlive a test and are
// emptied here, while the document is made anew. It is not made current: each test does that
// itself, so that a console can also be seen without one.
void TestApiWidget::init()
{
    clearHistory();
    QSettings().remove(QStringLiteral("ApiEndPointsDialog"));
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    m_document = std::make_unique<Document>();
    m_sim.bindDocument(m_document.get());
    m_reset = std::make_unique<CurrentDocumentReset>();
}

// Runs after a failed test as well, so a shortened time limit from failedRequests() or the proxy
// from urlLine() does not reach the next test. Both settings hold for the whole process.
void TestApiWidget::cleanup()
{
    m_reset.reset();
    m_document.reset();
    ApiBase::setTimeOutDivisorForTests(1);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestApiWidget::sendFollowsTheCurrentDocument()
{
    Console console;
    QVERIFY(!console.send->isEnabled());
    console.type(QStringLiteral("api/zones/"));
    // Return does not go through the button, so a disabled button alone would not stop it; the
    // empty request log shows that the key is refused too.
    console.pressReturn();
    QVERIFY(m_sim.server().requestLog().isEmpty());
    QVERIFY(console.result->toPlainText().isEmpty());

    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QVERIFY(console.send->isEnabled());
    // Taking the document away has to disable sending again, not only its absence at the start.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QVERIFY(!console.send->isEnabled());
    console.pressReturn();
    QVERIFY(m_sim.server().requestLog().isEmpty());
}

void TestApiWidget::sendsThePathAndShowsTheAnswer()
{
    m_sim.server().addItem(m_sim.projectUid(), QStringLiteral("zones"),
                           QJsonObject{{"name", "Loading bay"}, {"zone_type_name", "information"}});
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());

    console.type(QStringLiteral("api/zones/"));
    console.pressReturn();

    const QList<SimRequest> log = m_sim.server().requestLog();
    // Exactly one request, so a Return handled by both the field and the button would fail here.
    // The message lists what the server received instead.
    QVERIFY2(log.size() == 1, qPrintable(m_sim.server().requestLines().join(", ")));
    const SimRequest &request = log.first();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.apiPath(), QStringLiteral("api/zones/"));
    QCOMPARE(request.header("X-User-Email"), m_sim.email().toUtf8());
    QCOMPARE(request.header("X-User-Token"), m_sim.token().toUtf8());
    QCOMPARE(request.header("X-User-Project"), m_sim.projectUid().toUtf8());
    // The whole value is compared, so another version in this header fails the test.
    QCOMPARE(request.header("X-User-Agent"), QByteArray("Morvande_2.8.6"));

    const QStringList paragraphs = console.paragraphs();
    QCOMPARE(paragraphs.first(), QStringLiteral("http://127.0.0.1:%1/api/zones/").arg(m_sim.server().port()));
    const QString json = console.jsonParagraph(1);
    QVERIFY(json.contains(QStringLiteral("\"name\": \"Loading bay\"")));
    // Shown as the indented form of itself, i.e. already indented.
    QCOMPARE(json, indented(json.toUtf8()));
    // Below 1024 the size is shown in plain bytes. The text is ASCII, so its number of characters
    // equals its number of bytes, and the final newline is counted in both.
    QVERIFY(json.size() < 1024);
    QCOMPARE(console.size->text(), QStringLiteral("%1 B").arg(json.size()));
    QCOMPARE(console.history().value(0), QStringLiteral("api/zones/"));
    QCOMPARE(console.request->currentText(), QStringLiteral("api/zones/"));
    QVERIFY(console.result->isEnabled());
    QVERIFY(console.send->isEnabled());
}

void TestApiWidget::queryReachesTheServer()
{
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(QStringLiteral("api/nodes?node_type=WIN"));
    const QList<SimRequest> log = m_sim.server().requestLog();
    QCOMPARE(log.size(), 1);
    // The simulator splits the target at the question mark, so path and query are compared apart,
    // while the URL line shows them together.
    QCOMPARE(log.first().apiPath(), QStringLiteral("api/nodes"));
    QCOMPARE(log.first().query, QStringLiteral("node_type=WIN"));
    QVERIFY(console.paragraphs().first().endsWith(QStringLiteral("/api/nodes?node_type=WIN")));
}

// The request goes as typed; the pane shows it and the answer as the log does, without secrets.
void TestApiWidget::secretsAreShownMasked()
{
    // The secret is in the answer here, under a key that has to be masked; the name beside it must
    // stay readable.
    m_sim.server().addItem(m_sim.projectUid(), QStringLiteral("zones"),
                           QJsonObject{{"name", "Gate"}, {"access_token", "zone-secret"}});
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());

    console.sendPath(QStringLiteral("api/zones/"));
    QString shown = console.result->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("\"access_token\": \"***\"")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("\"name\": \"Gate\"")));
    QVERIFY(!shown.contains(QStringLiteral("zone-secret")));

    console.sendPath(QStringLiteral("api/nodes?node_type=WIN&api_key=typed-secret"));
    // The server must receive the real value: masking is for what is shown and may not change the
    // request.
    QCOMPARE(m_sim.server().requestLog().last().query, QStringLiteral("node_type=WIN&api_key=typed-secret"));
    shown = console.result->toPlainText();
    QVERIFY2(console.paragraphs().first().endsWith(QStringLiteral("/api/nodes?node_type=WIN&api_key=***")),
             qPrintable(shown));
    QVERIFY(!shown.contains(QStringLiteral("typed-secret")));
}

void TestApiWidget::urlLine_data()
{
    QTest::addColumn<QString>("documentUrl");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("line");
    // A slash at the end of the document's URL and one at the start of the path become a single
    // slash.
    QTest::newRow("both slashes") << "http://h:1/" << "/api/zones/" << "http://h:1/api/zones/";
    // Without a scheme https is put in front, and the missing slash is added.
    QTest::newRow("no scheme, no slash") << "h:1" << "api/zones/" << "https://h:1/api/zones/";
    // The stream scheme ws becomes http, and the base path stays in front of the request's path.
    QTest::newRow("stream scheme, base path") << "ws://h:1/base" << "api/x" << "http://h:1/base/api/x";
    // With an empty document URL only the scheme is put before the path, so "api" lands in the
    // place of the host.
    QTest::newRow("no url") << "" << "api/zones/" << "https://api/zones/";
}

void TestApiWidget::urlLine()
{
    QFETCH(QString, documentUrl);
    QFETCH(QString, path);
    QFETCH(QString, line);
    // Every request goes to a proxy that refuses on loopback: the URL line is what is
    // checked, and no host name is ever looked up.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // The port is one the system has just handed out and is read before close(), as a closed
    // server reports port 0. With nothing listening there any more, connections are refused at
    // once.
    const quint16 refusingPort = closed.serverPort();
    closed.close();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), refusingPort));

    // Only the URL of the bound document is replaced; the change is made before the document
    // becomes current.
    IProperties properties = m_document->getProperties();
    properties.insert(QStringLiteral("url"), documentUrl);
    m_document->setProperties(properties);
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(path);

    const QStringList paragraphs = console.paragraphs();
    QCOMPARE(paragraphs.value(0), line);
    QVERIFY2(paragraphs.value(1).startsWith(QStringLiteral("Error: ")), qPrintable(paragraphs.join('\n')));
    // The three paragraphs are the URL line, the error line and an empty one where the JSON would
    // be.
    QCOMPARE(paragraphs.size(), 3);
    QCOMPARE(paragraphs.value(2), QString());
    // A failed request is kept in the history too, and as typed: a leading slash is not removed
    // from the entry.
    QCOMPARE(console.history(), QStringList{path});
}

void TestApiWidget::blankPathsAndInnerBlanks()
{
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(QStringLiteral("api/zones/"));
    const QString shown = console.result->toPlainText();
    const QString time = console.time->text();
    const QString size = console.size->text();
    // Empties the log after the first request, so the check below sees only what the blank path
    // sends.
    m_sim.server().clearRequestLog();

    // A path of blanks must leave everything alone: no request, and the pane, the time, the size
    // and the history as they were.
    console.sendPath(QStringLiteral("   \t "));
    console.pressReturn();
    QVERIFY(m_sim.server().requestLog().isEmpty());
    QCOMPARE(console.result->toPlainText(), shown);
    QCOMPARE(console.time->text(), time);
    QCOMPARE(console.size->text(), size);
    QCOMPARE(console.history(), QStringList{"api/zones/"});

    // Outer blanks are dropped and an inner run of them becomes one: "  api/  zones/ " is sent as
    // "api/ zones/". That differs from "api/zones/", so the history gets a second entry.
    console.sendPath(QStringLiteral("  api/  zones/ "));
    const QList<SimRequest> log = m_sim.server().requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().apiPath(), QStringLiteral("api/ zones/"));
    QCOMPARE(console.history(), QStringList({"api/ zones/", "api/zones/"}));
}

void TestApiWidget::failedRequests_data()
{
    // The error text is matched at its end only, since its beginning may vary. An empty one means
    // that no error line is expected at all.
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QString>("errorEnd");
    QTest::addColumn<QString>("json");

    SimFault notFound = SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/zones/"), 404);
    notFound.body = R"({"error":"No such zone","code":7})";
    QTest::newRow("404 with a JSON body") << notFound << " (status 404)"
                                          << indented(notFound.body).trimmed();
    // The text shown has 20 characters, and the fault is reported at character 21, where the
    // closing bracket was still missing.
    QTest::newRow("not JSON") << SimFault::malformed(QStringLiteral("GET"), QStringLiteral("api/zones/"))
                              << QString()
                              << "The answer is not JSON (unterminated array at character 21):\n{\"truncated\": [1, 2,";
    // This row gives the whole error line, so it meets both the check of the beginning and that of
    // the end.
    QTest::newRow("time-out") << SimFault::silence(QStringLiteral("GET"), QStringLiteral("api/zones/"))
                              << "Error: no answer came within the time limit" << QString();
}

void TestApiWidget::failedRequests()
{
    QFETCH(SimFault, fault);
    QFETCH(QString, errorEnd);
    QFETCH(QString, json);
    m_sim.server().addFault(fault);
    // Shortens the time limit, so the row with a silent server ends soon. cleanup() sets the
    // divisor back to 1.
    ApiBase::setTimeOutDivisorForTests(100);
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(QStringLiteral("api/zones/"));

    const QStringList paragraphs = console.paragraphs();
    QCOMPARE(paragraphs.first(), QStringLiteral("http://127.0.0.1:%1/api/zones/").arg(m_sim.server().port()));
    // The answer begins in paragraph 1, or in paragraph 2 after an error line.
    int jsonLine = 1;
    if (!errorEnd.isEmpty()) {
        QVERIFY(paragraphs.value(1).startsWith(QStringLiteral("Error: ")));
        QVERIFY2(paragraphs.value(1).endsWith(errorEnd), qPrintable(paragraphs.value(1)));
        jsonLine = 2;
    }
    QCOMPARE(console.jsonParagraph(jsonLine).trimmed(), json);
    // Nothing was received, so a single empty paragraph follows the error line, three in all, and
    // the size is a dash.
    if (json.isEmpty()) {
        QCOMPARE(paragraphs.size(), jsonLine + 1);
        QCOMPARE(console.size->text(), QStringLiteral("-"));
    } else {
        QVERIFY(console.size->text().endsWith(QStringLiteral(" B")));
    }
    // Only the presence of a text is checked, because the real duration differs from run to run.
    QVERIFY(console.time->text() != QString());
    QCOMPARE(console.history(), QStringList{"api/zones/"});
    QVERIFY(console.send->isEnabled());
}

void TestApiWidget::timeAndSize_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("time");

    // The form depends on the duration: a dash for zero, milliseconds below 1000, then minutes and
    // seconds, and hours in front from 3,600,000 ms on. For example 3,723,004 ms is 3,600,000 +
    // 120,000 + 3,000 + 4, shown as 1:02:03.004.
    const QTime noon(12, 0);
    QTest::newRow("same millisecond") << noon << 0 << "-";
    QTest::newRow("4 ms") << noon << 4 << "4 ms";
    QTest::newRow("999 ms") << noon << 999 << "999 ms";
    QTest::newRow("one second") << noon << 1000 << "00:01.000";
    QTest::newRow("61,005 ms") << QTime(0, 0) << 61005 << "01:01.005";
    QTest::newRow("one hour") << QTime(0, 0) << 3600000 << "1:00:00.000";
    QTest::newRow("1:02:03.004") << QTime(0, 0) << 3723004 << "1:02:03.004";
    // QTime wraps at midnight: 23:59:59.500 plus 1200 ms is 00:00:00.700, earlier than the start.
    // The plain difference would be -86,398,800 ms; with one day of 86,400,000 ms added it is 1200
    // again.
    QTest::newRow("over midnight") << QTime(23, 59, 59, 500) << 1200 << "00:01.200";
}

void TestApiWidget::timeAndSize()
{
    QFETCH(QTime, start);
    QFETCH(int, elapsedMs);
    QFETCH(QString, time);
    Console console;
    const QTime end = start.addMSecs(elapsedMs);
    // Called directly with fixed times, so that the label can be compared exactly and without a
    // request.
    console.widget->showTime(start, end);
    QCOMPARE(console.time->text(), time);

    // The size column of the same table of widths.
    const QList<QPair<unsigned int, QString>> sizes = {
        {0, "-"}, {512, "512 B"}, {1023, "1023 B"}, {1024, "1.0 K"}, {1536, "1.5 K"},
        {1048575, "1024.0 K"}, {2097152, "2.0 M"}, {3221225472u, "3.0 G"}};
    // The unit is chosen before rounding: 1048575 bytes are one short of a megabyte and show as
    // 1024.0 K, not 1.0 M. The last size, 3 x 1024 x 1024 x 1024, does not fit a signed 32-bit
    // number, hence the unsigned type.
    for (const auto &size : sizes) {
        console.widget->showSize(size.first);
        QCOMPARE(console.size->text(), size.second);
    }
}

void TestApiWidget::historyKeepsTheThirtyMostRecent()
{
    {
        Console console;
        DocumentsManager::Instance()->setCurrentDocument(m_document.get());
        for (int i = 1; i <= 40; ++i)
            console.sendPath(QStringLiteral("api/zones/%1").arg(i));
        // An open console keeps all 40 entries; the limit of thirty applies to what is stored.
        QCOMPARE(console.history().size(), 40);
    }
    QStringList expected;
    // Counts from 40 down to 11, thirty paths with the newest first. Requests 1 to 10 are the ones
    // dropped.
    for (int i = 40; i > 10; --i)
        expected << QStringLiteral("api/zones/%1").arg(i);
    QCOMPARE(QSettings().value(QStringLiteral("ApiWidget/Requests")).toStringList(), expected);

    Console next;
    QCOMPARE(next.history(), expected);
    // A new console starts with its newest entry in the field.
    QCOMPARE(next.request->currentText(), QStringLiteral("api/zones/40"));
}

void TestApiWidget::resendingMovesToTheFront()
{
    // Written before the console exists, since the history is read in its constructor.
    QSettings().setValue(QStringLiteral("ApiWidget/Requests"),
                         QStringList({"api/zones/", "api/nodes/", "api/anchors/"}));
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QCOMPARE(console.request->currentText(), QStringLiteral("api/zones/"));

    // Sending the entry already in front changes nothing; sending the last one moves it up, and
    // the other two keep their order.
    console.sendPath(QStringLiteral("api/zones/"));
    QCOMPARE(console.history(), QStringList({"api/zones/", "api/nodes/", "api/anchors/"}));
    console.sendPath(QStringLiteral("api/anchors/"));
    QCOMPARE(console.history(), QStringList({"api/anchors/", "api/zones/", "api/nodes/"}));
    QCOMPARE(console.request->currentText(), QStringLiteral("api/anchors/"));
    // Only exact matches move: another case is another path.
    console.sendPath(QStringLiteral("api/Nodes/"));
    QCOMPARE(console.history(), QStringList({"api/Nodes/", "api/anchors/", "api/zones/", "api/nodes/"}));
}

// A path typed with secrets goes to the server as typed; the pane, the list and the settings
// file show it masked by the pane's rule, and the field keeps it as typed to send it again.
void TestApiWidget::historyKeepsSecretsMasked()
{
    const QString typed = QStringLiteral("api/tdoa/settings/?password=hunter2&token=SECRETTOK44");
    const QString masked = QStringLiteral("api/tdoa/settings/?password=***&token=***");
    {
        Console console;
        DocumentsManager::Instance()->setCurrentDocument(m_document.get());
        console.sendPath(typed);
        QCOMPARE(m_sim.server().requestLog().last().query, QStringLiteral("password=hunter2&token=SECRETTOK44"));
        QVERIFY2(console.paragraphs().first().endsWith(masked), qPrintable(console.paragraphs().first()));
        QCOMPARE(console.history(), QStringList{masked});
        // The field keeps the real values although the list holds the masked form, so the entry's
        // text and the field's text differ from here on.
        QCOMPARE(console.request->currentText(), typed);

        // Sent again as typed, it stays one entry.
        console.sendPath(typed);
        // The second request masks to the same text as the first, so it is recognised as the same
        // entry.
        QCOMPARE(console.history(), QStringList{masked});
    }
    QCOMPARE(QSettings().value(QStringLiteral("ApiWidget/Requests")).toStringList(), QStringList{masked});
    // QSettings may hold changes back in memory; sync() writes them out before the file is read.
    QSettings().sync();
    QFile file(QSettings().fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so a secret stored under some other key would be found as well.
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.contains("hunter2"));
    QVERIFY(!stored.contains("SECRETTOK44"));

    Console next;
    QCOMPARE(next.history(), QStringList{masked});
}

// A path picked from the history holds the mask where its secret was: the mask is selected
// for typing over, and a path still holding one is not sent but said why; typed in again, the
// secret goes to the server and the list keeps one masked entry.
void TestApiWidget::aPickedPathGoesOnlyWithItsSecretTypedAgain()
{
    const QString typed = QStringLiteral("api/tdoa/settings/?password=hunter2&token=SECRETTOK44");
    Console console;
    // The console has to be on screen for the field to take the focus; most other tests leave it
    // hidden.
    console.widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(console.widget.get()));
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(typed);
    // Puts a second entry in front, so that one press of the Down key goes from it to the masked
    // path.
    console.sendPath(QStringLiteral("api/zones/"));
    m_sim.server().clearRequestLog();

    console.request->setFocus();
    QTest::keyClick(console.request, Qt::Key_Down);
    QCOMPARE(console.request->currentText(), QStringLiteral("api/tdoa/settings/?password=***&token=***"));
    QCOMPARE(console.request->lineEdit()->selectedText(), QStringLiteral("***"));
    // The first mask begins after "api/tdoa/settings/" with 18 characters and "?password=" with
    // 10, so at position 28.
    QCOMPARE(console.request->lineEdit()->selectionStart(), 28);

    ScriptedPrompts prompts;
    // The keys replace the selected mask and leave the one of the token in place.
    QTest::keyClicks(console.request->lineEdit(), QStringLiteral("hunter2"));
    // The answer is queued before Return is pressed, because the message box would otherwise block
    // the test.
    prompts.answerMessage(QMessageBox::Ok);
    console.pressReturn();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("API request"));
    QCOMPARE(prompts.calls().at(0).text, MaskedHistory::refusalText());
    QVERIFY(m_sim.server().requestLog().isEmpty());
    QCOMPARE(console.request->currentText(), QStringLiteral("api/tdoa/settings/?password=hunter2&token=***"));
    // The refusal keeps the part already typed in and selects the next mask, so the user can go on
    // typing.
    QCOMPARE(console.request->lineEdit()->selectedText(), QStringLiteral("***"));

    QTest::keyClicks(console.request->lineEdit(), QStringLiteral("SECRETTOK44"));
    console.pressReturn();
    QCOMPARE(m_sim.server().requestLog().size(), 1);
    QCOMPARE(m_sim.server().requestLog().last().query, QStringLiteral("password=hunter2&token=SECRETTOK44"));
    // The entry sent is masked again and moves from second place to the front, without becoming a
    // second one.
    QCOMPARE(console.history(),
             QStringList({"api/tdoa/settings/?password=***&token=***", "api/zones/"}));
    // Still the one message from before: the complete path went out without another.
    QCOMPARE(prompts.calls().size(), 1);
}

// A history an earlier version stored with secrets in the clear is shown masked and written
// masked at the end; entries that mask alike become one.
void TestApiWidget::anOlderHistoryIsMaskedWhenRead()
{
    QSettings().setValue(QStringLiteral("ApiWidget/Requests"),
                         QStringList({"api/zones/?token=old1", "api/zones/?token=old2", "api/nodes/"}));
    {
        // No document is current and nothing is sent here. Opening and closing the console is
        // enough to replace the stored secrets by the masked form.
        Console console;
        QCOMPARE(console.history(), QStringList({"api/zones/?token=***", "api/nodes/"}));
    }
    QCOMPARE(QSettings().value(QStringLiteral("ApiWidget/Requests")).toStringList(),
             QStringList({"api/zones/?token=***", "api/nodes/"}));
}

// A path typed with secrets into the console of a project whose session the server has
// ended: the request is refused, the session ends, and the warning, its reason, the log file,
// the pane, the history's list and the settings file all show the path masked.
void TestApiWidget::anEndedSessionKeepsTypedSecretsOutOfEveryRecord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QStringList>("secrets");
    QTest::newRow("a password and a token")
        << "api/tdoa/settings/?password=hunter2&token=SECRETTOK44" << "api/tdoa/settings/?password=***&token=***"
        << QStringList{"hunter2", "SECRETTOK44"};
    // The e-mail address stays readable in the masked text; only the value of "pass" is hidden.
    QTest::newRow("an e-mail and a pass") << "api/projects/?email=ann@kelstane.example&pass=hunter3A"
                                          << "api/projects/?email=ann@kelstane.example&pass=***"
                                          << QStringList{"hunter3A"};
}

void TestApiWidget::anEndedSessionKeepsTypedSecretsOutOfEveryRecord()
{
    QFETCH(QString, typed);
    QFETCH(QString, masked);
    QFETCH(QStringList, secrets);
    // A server of its own: ending its sessions leaves the other tests' server as it is.
    SimFixture sim;
    QVERIFY(sim.start());
    Document document;
    sim.bindDocument(&document);
    QVERIFY(document.openWebSocket());
    // The stream must be up before the sessions are ended, so that the document has a running
    // session to lose.
    QVERIFY(sim.waitForOwnStream(&document));
    const QString logFolder = TestEnvironment::makeTempDir(QStringLiteral("apilog"));
    auto *logFile = new LogFileWidget(logFolder);
    // The log only gets a pointer; this function keeps the ownership and deletes the widget
    // further down.
    Log::appendLogWidget(logFile);
    CapturedLog log;
    QSignalSpy ended(&document, &Document::SessionEnded);
    {
        Console console;
        DocumentsManager::Instance()->setCurrentDocument(&document);
        // Ended only now, with the document current and Send enabled, so the typed request is the
        // one that meets the refusal.
        sim.server().endSessions();
        console.sendPath(typed);
        // section() cuts the typed text at the question mark to find the request by its path. The
        // whole target is then compared, which shows that the server got the secrets unmasked.
        QCOMPARE(sim.server().requests(QStringLiteral("GET"), typed.section(QLatin1Char('?'), 0, 0)).value(0).target,
                 QLatin1Char('/') + typed);
        QTRY_COMPARE(ended.count(), 1);

        const QString pane = console.result->toPlainText();
        QVERIFY2(console.paragraphs().first().endsWith(masked), qPrintable(pane));
        QCOMPARE(console.history(), QStringList{masked});
        for (const QString &secret : secrets)
            QVERIFY2(!pane.contains(secret), qPrintable(pane));
        // The document is local and is gone before cleanup() runs, so it must stop being the
        // current one here.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
    // The widget is taken out of the log before it is deleted, or the next log line would go to a
    // deleted object.
    Log::removeLogWidget(logFile);
    delete logFile;

    // The first argument of the first signal is the reason.
    const QString reason = ended.first().first().toString();
    QVERIFY2(reason.startsWith(masked + QStringLiteral(" refused: ")), qPrintable(reason));
    const QStringList warnings = log.warnings.filter(QStringLiteral("The server ended the session of project"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(masked), qPrintable(warnings.first()));
    const QStringList fileLines = LogFiles::lines(logFolder);
    QVERIFY(LogFiles::anyLineEndsWith(fileLines, warnings.first()));
    QSettings().sync();
    QFile settings(QSettings().fileName());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    // Shows that the entry did reach the file; without it, the searches for secrets would also
    // pass on an empty file.
    QVERIFY(stored.contains(masked.toUtf8()));
    for (const QString &secret : secrets) {
        QVERIFY(!reason.contains(secret));
        QVERIFY2(fileLines.filter(secret).isEmpty(), qPrintable(fileLines.filter(secret).join('\n')));
        QVERIFY(!stored.contains(secret.toUtf8()));
        // Goes through all captured levels, because a secret may leak in another line than the
        // warning checked above.
        for (const QString &entry : log.warnings + log.messages + log.errors)
            QVERIFY2(!entry.contains(secret), qPrintable(entry));
    }
}

// An answer of 200 that is no JSON (a proxy's page, an answer cut short): the pane says so and
// shows it as it came, masked and cut as a long answer is; the size is its size.
void TestApiWidget::anAnswerThatIsNoJsonIsShown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("size");
    const QByteArray page("<html><body>Proxy login: token=T0K3N42</body></html>");
    // The size is that of the 52 bytes received, not of the 48 characters left after masking.
    QTest::newRow("a page") << page << "<html><body>Proxy login: token=***</body></html>"
                            << QStringLiteral("%1 B").arg(page.size());
    // The 17 bytes include the blank at the end, which has to be shown as well.
    QTest::newRow("cut short") << QByteArray("{\"zones\": [1, 2, ") << "{\"zones\": [1, 2, " << "17 B";
    // 300000 / 1024 is 292.97, shown as 293.0 K. The size is that of the whole answer even where
    // the pane cuts the text.
    QTest::newRow("long") << QByteArray(300000, 'x') << QString(300000, QLatin1Char('x')) << "293.0 K";
}

void TestApiWidget::anAnswerThatIsNoJsonIsShown()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QFETCH(QString, size);
    SimFault answer = SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/zones/"), 200);
    answer.body = body;
    m_sim.server().addFault(answer);
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(QStringLiteral("api/zones/"));

    const QStringList paragraphs = console.paragraphs();
    QVERIFY2(paragraphs.value(1).startsWith(QStringLiteral("The answer is not JSON (")), qPrintable(paragraphs.value(1)));
    // The cut is made on the whole pane text, with the URL line and the message counted in, so the
    // expected text is put together first and cut afterwards.
    QCOMPARE(console.result->toPlainText(),
             BoundedTextFeed::cutForPane(paragraphs.value(0) + QLatin1Char('\n') + paragraphs.value(1) + QLatin1Char('\n')
                                         + shown));
    QCOMPARE(console.size->text(), size);
    QCOMPARE(console.history(), QStringList{"api/zones/"});
}

// Two consoles (as in two copies of the program) read the history at their start; each adds
// its own requests to what the other wrote meanwhile.
void TestApiWidget::historiesOfTwoConsolesAreBothKept()
{
    QSettings().setValue(QStringLiteral("ApiWidget/Requests"), QStringList({"api/zones/"}));
    auto first = std::make_unique<Console>();
    auto second = std::make_unique<Console>();
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    // The second console closes first and stores its request. The first one read the history
    // before that and does not know the entry; writing only its own list would lose "api/nodes/",
    // so it has to merge with what is stored when it closes.
    second->sendPath(QStringLiteral("api/nodes/?api_key=K2"));
    second.reset();
    first->sendPath(QStringLiteral("api/anchors/"));
    first.reset();
    QCOMPARE(QSettings().value(QStringLiteral("ApiWidget/Requests")).toStringList(),
             QStringList({"api/anchors/", "api/nodes/?api_key=***", "api/zones/"}));
}

void TestApiWidget::answersAreNeverMarkup()
{
    SimFault answer = SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/zones/"), 200);
    answer.body = R"({"name":"<b>x</b>"})";
    m_sim.server().addFault(answer);
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(QStringLiteral("api/zones/"));

    // Read as markup, the tags would vanish from the plain text, so finding them shows that the
    // answer went in as text.
    QVERIFY(console.result->toPlainText().contains(QStringLiteral("\"name\": \"<b>x</b>\"")));
    // Formats belong to fragments within a block, so each fragment is visited; a bold "x" would
    // have a weight above normal.
    for (QTextBlock block = console.result->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(it.fragment().charFormat().fontWeight() <= QFont::Normal);
    }

    // A path with markup shows as typed too (the server answers it with an error).
    console.sendPath(QStringLiteral("api/<i>y</i>"));
    QVERIFY(console.paragraphs().first().endsWith(QStringLiteral("/api/<i>y</i>")));
}

void TestApiWidget::sendWhilePendingDoesNothing()
{
    m_sim.server().addFault(SimFault::delay(QStringLiteral("GET"), QStringLiteral("api/zones/"), 2000));
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    bool sendDisabledMeanwhile = false;
    bool resultDisabledMeanwhile = false;
    // Fires 300 ms into the 2000 ms wait, from the event loop inside sendPath(). The widget is the
    // timer's context, so the call is dropped if the console goes first, and the captured locals
    // are not used after their time.
    QTimer::singleShot(300, console.widget.get(), [&] {
        sendDisabledMeanwhile = !console.send->isEnabled();
        resultDisabledMeanwhile = !console.result->isEnabled();
        // Three ways to send are tried: the mouse, the Return key and the button's click slot
        // called directly.
        QTest::mouseClick(console.send, Qt::LeftButton);
        console.pressReturn();
        QMetaObject::invokeMethod(console.send, "click");
    });
    console.sendPath(QStringLiteral("api/zones/"));

    QVERIFY(sendDisabledMeanwhile);
    QVERIFY(resultDisabledMeanwhile);
    // The server's log shows that nothing more was sent, and the counts below that the URL line
    // and the answer were each shown once.
    QCOMPARE(m_sim.server().requests(QStringLiteral("GET"), QStringLiteral("api/zones/")).size(), 1);
    QCOMPARE(console.result->toPlainText().count(QStringLiteral("/api/zones/")), 1);
    QCOMPARE(console.result->toPlainText().count(QStringLiteral("\"zones\"")), 1);
    QVERIFY(console.send->isEnabled());
    QVERIFY(console.result->isEnabled());

    // A document closed during the wait leaves Send disabled afterwards.
    QTimer::singleShot(300, console.widget.get(), [] { DocumentsManager::Instance()->setCurrentDocument(nullptr); });
    console.sendPath(QStringLiteral("api/zones/"));
    // The end of a request must not simply switch Send on again; it has to depend on a document
    // being current at that moment.
    QVERIFY(!console.send->isEnabled());
}

void TestApiWidget::catalogueFillsTheFieldOnly_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("field");
    QTest::newRow("double-click") << "double-click" << "api/nodes?";
    // A found note cell gives an empty result, and an empty result must not overwrite the field.
    QTest::newRow("note cell found") << "search note" << "api/anchors/";
    QTest::newRow("cancel") << "cancel" << "api/anchors/";
    QTest::newRow("escape") << "escape" << "api/anchors/";
}

void TestApiWidget::catalogueFillsTheFieldOnly()
{
    QFETCH(QString, action);
    QFETCH(QString, field);
    // Gives the field a known text, so an action that should change nothing can be told from one
    // that clears it.
    QSettings().setValue(QStringLiteral("ApiWidget/Requests"), QStringList({"api/anchors/"}));
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());

    ModalScript script;
    // Registered before the button is clicked, because the click returns only after the dialog has
    // closed.
    script.on<ApiEndPointsDialog>([&](ApiEndPointsDialog *dialog) {
        auto *table = child<QTableWidget>(dialog, "table");
        if (action == QLatin1String("double-click")) {
            const QTableWidgetItem *item = table->findItems(QStringLiteral("api/nodes?"), Qt::MatchExactly).value(0);
            QVERIFY(item);
            const QPoint at = table->visualItemRect(item).center();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else if (action == QLatin1String("search note")) {
            QTest::keyClicks(child<QLineEdit>(dialog, "input_string"), QStringLiteral("accessible to the user"));
            QCOMPARE(table->selectedItems().size(), 1);
            // Column 1 holds the notes, so Select is pressed with no path cell selected.
            QCOMPARE(table->selectedItems().first()->column(), 1);
            QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        } else if (action == QLatin1String("cancel")) {
            QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        } else {
            QTest::keyClick(table, Qt::Key_Escape);
        }
        // Closes a dialog that the action left open; otherwise the click that opened it would
        // never return and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    QTest::mouseClick(console.points, Qt::LeftButton);

    // Nothing pending means that the dialog did open; without this, the cancel and escape rows
    // would pass even if the button did nothing.
    QCOMPARE(script.pending(), 0);
    QCOMPARE(console.request->currentText(), field);
    // Picking a path only fills the field: it is neither sent nor entered in the history.
    QCOMPARE(console.history(), QStringList{"api/anchors/"});
    QVERIFY(m_sim.server().requestLog().isEmpty());
}

void TestApiWidget::catalogueEntriesTheSimulatorServes_data()
{
    QTest::addColumn<QString>("path");
    for (const auto &entry : ApiEndPointsDialog::m_body) {
        // Paths ending in a question mark, such as "api/nodes?", still need a parameter and cannot
        // be sent as they stand.
        if (!entry.first.endsWith(QLatin1Char('?')))
            QTest::newRow(qPrintable(entry.first)) << entry.first;
    }
}

void TestApiWidget::catalogueEntriesTheSimulatorServes()
{
    QFETCH(QString, path);
    m_sim.project().hasTdoaSettings = true;
    Console console;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    console.sendPath(path);
    const QList<SimRequest> log = m_sim.server().requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().status, 200);
    // The second paragraph is either an error line or the beginning of the answer, so its start
    // tells the two apart.
    QVERIFY(!console.paragraphs().value(1).startsWith(QStringLiteral("Error: ")));
    QVERIFY(!console.jsonParagraph(1).isEmpty());
}

void TestApiWidget::screenshots()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // Starts the named slot of ScreenChecks in a child process. An empty text means success; when
    // the check was skipped, the same text gives the reason for it.
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("consoleAndCatalogue"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Loading the pictures again finds a missing file as well as an unreadable one, since QImage
    // is null in both cases.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("api_console.png"))).isNull());
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("api_catalogue.png"))).isNull());
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("api_history.png"))).isNull());
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("api_history_picked.png"))).isNull());
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("api_console_not_json.png"))).isNull());
}

namespace {
// The child's side of screenshots(): builds the checks there and gives their outcome back as the
// return value.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// The second argument is what a child process runs instead of the tests. The moc file is included
// after it because classes with Q_OBJECT are declared in this source file and not in a header.
MORVANDE_TEST_MAIN_WITH_CHILD(TestApiWidget, runChecks)
#include "tst_apiwidget.moc"
