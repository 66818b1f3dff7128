/*
 * Runs the neighbour download dialog against a simulated server and checks its progress texts, the
 * requests sent and the data stored. The load helper gives the simulator and the current document
 * the same numbered anchors. Then exec blocks in the dialog's own event loop until the download
 * ends or is cancelled, so a Poller watches or clicks from a timer inside that loop. The simulator
 * is shared by the tests, and init empties it before each one.
 */
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/neighbourparts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "sync/neighborsdatadialog.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// QTest keeps table cells as QVariant, so the fault column of failedPartIsCountedWrong needs
// SimFault as a metatype.
Q_DECLARE_METATYPE(SimFault)

namespace {
using NeighbourParts::uidOf;
using NeighbourParts::uids;
const QString &NeighborsRoute = NeighbourParts::Route;


// The uids the neighbour store holds, sorted.
QStringList storedUids(const Document *document)
{
    QStringList stored;
    for (const QJsonValue &anchor : document->getNeighbors().object().value("anchors").toArray())
        stored.append(anchor.toObject().value("uid").toString());
    // Sorting makes the comparisons independent of the order in the store. The uids are padded
    // with zeros, so text order is also number order.
    stored.sort();
    return stored;
}


// Calls the check every 10 ms while the dialog runs its own loop.
class Poller : public QObject
{
public:
    // The check may hold references to locals of the test. Declare the Poller after them, so that
    // it is destroyed first and its timer cannot call into dead objects.
    explicit Poller(std::function<void()> check)
        : m_check(std::move(check))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { m_check(); });
        m_timer.start();
    }

private:
    std::function<void()> m_check;
    QTimer m_timer;
};
}

// The download against the simulated server: a current document of numbered anchors in one
// area, each known to the server with one neighbour.
class TestNeighborsDataDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadsInPartsOfHundred();
    void failedPartIsCountedWrong_data();
    void failedPartIsCountedWrong();
    void cancelEndsTheWaitAtOnce_data();
    void cancelEndsTheWaitAtOnce();
    void nothingToDownload_data();
    void nothingToDownload();
    void form();

private:
    // count anchors A001..; those listed as deleted are marked so; the server knows them all.
    Document *load(int count, const QList<int> &deleted = {});

    SimFixture m_sim;
    std::unique_ptr<Document> m_document;
};

void TestNeighborsDataDialog::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
}

void TestNeighborsDataDialog::init()
{
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    // The load helper appends to this collection, so anchors of an earlier test would otherwise
    // pile up.
    m_sim.project().collections["win_anchors"].clear();
    m_sim.project().neighbors.clear();
}

void TestNeighborsDataDialog::cleanup()
{
    // The manager was given a plain pointer while m_document owns the object, so the pointer is
    // withdrawn before the document is freed.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

// The returned pointer belongs to m_document and is valid until cleanup or the next load.
Document *TestNeighborsDataDialog::load(int count, const QList<int> &deleted)
{
    QJsonArray anchors;
    for (int i = 1; i <= count; ++i) {
        const QString uid = uidOf(i);
        QJsonObject anchor{{"name", uid}, {"area", "Hall"}};
        if (deleted.contains(i))
            anchor.insert("deleted", true);
        anchors.append(anchor);
        // Deleted anchors are put on the server too, so nothingToDownload shows that the flag in
        // the document alone is enough to stop the requests.
        m_sim.project().collections["win_anchors"].append(
            QJsonObject{{"uid", uid}, {"name", uid}, {"position", QJsonObject{{"sl_uid", "area-hall"}}}});
        m_sim.project().neighbors.insert(uid, QJsonArray{QJsonObject{{"mac", "00AA00000000FFFF"}, {"lqi", 50}}});
    }
    m_document = DocumentBuilder::build(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson(QJsonDocument::Compact)));
    m_sim.bindDocument(m_document.get());
    m_document->setLoadFromServer();
    // The dialog is constructed without a document argument, so the current document has to be set
    // before a test opens it.
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    return m_document.get();
}

void TestNeighborsDataDialog::downloadsInPartsOfHundred()
{
    Document *document = load(230);
    // Each answer is late enough for every progress step to be seen.
    m_sim.server().addFault(SimFault::delay("GET", NeighborsRoute, 150));

    NeighborsDataDialog dialog;
    auto *label = dialog.findChild<QLabel *>("label");
    auto *progress = dialog.findChild<QProgressBar *>("progress");
    QStringList texts;
    // Keeps each change of text once, although a text is seen on many ticks. On an empty list
    // value(-1) returns an empty string instead of failing, so the first text is added as well.
    Poller poller([&] {
        if (!label->text().isEmpty() && texts.value(texts.size() - 1) != label->text())
            texts.append(label->text());
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The last step and the end arrive together.
    if (texts.value(texts.size() - 1) != label->text())
        texts.append(label->text());

    // 230 anchors in parts of 100 make requests of 100, 100 and 30, hence the counts 0, 100, 200
    // and 230.
    QCOMPARE(texts, (QStringList{"Neighbors data: 0 of 230 loaded", "Neighbors data: 100 of 230 loaded",
                                 "Neighbors data: 200 of 230 loaded", "Neighbors data: 230 of 230 loaded"}));
    QCOMPARE(progress->maximum(), 230);
    QCOMPARE(progress->value(), 230);

    QStringList targets;
    for (const SimRequest &request : m_sim.server().requests("GET", NeighborsRoute))
        targets.append(request.target);
    QCOMPARE(targets.size(), 3);
    // The separator stands only between uids, so the first parameter name is part of the literal:
    // A001 and A002 give ?anchor_uid[]=A001&anchor_uid[]=A002.
    const auto query = [](const QStringList &uids) {
        return QStringLiteral("/api/anchors/neighbors?anchor_uid[]=") + uids.join(QStringLiteral("&anchor_uid[]="));
    };
    QCOMPARE(targets.at(0), query(uids(1, 100)));
    QCOMPARE(targets.at(1), query(uids(101, 200)));
    QCOMPARE(targets.at(2), query(uids(201, 230)));

    QCOMPARE(storedUids(document), uids(1, 230));
    const QJsonObject first = document->getNeighbors().object().value("anchors").toArray().at(0).toObject();
    QCOMPARE(first.value("neighbors").toArray().at(0).toObject().value("lqi").toInt(), 50);
}

void TestNeighborsDataDialog::failedPartIsCountedWrong_data()
{
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QString>("message");

    QTest::newRow("server error") << SimFault::withStatus("GET", NeighborsRoute, 500) << "(status 500)";
    QTest::newRow("no JSON") << SimFault::malformed("GET", NeighborsRoute) << "Parse error";
    // This row and the next answer with status 200 and valid JSON of the wrong shape, so the part
    // must be rejected by its content and not by its status.
    SimFault notArray = SimFault::withStatus("GET", NeighborsRoute, 200);
    notArray.body = R"({"anchors": {"uid": "A101"}})";
    QTest::newRow("anchors not an array") << notArray << "Parse error";
    SimFault array = SimFault::withStatus("GET", NeighborsRoute, 200);
    array.body = R"([{"uid": "A101"}])";
    QTest::newRow("array body") << array << "Parse error";
}

void TestNeighborsDataDialog::failedPartIsCountedWrong()
{
    QFETCH(SimFault, fault);
    QFETCH(QString, message);

    Document *document = load(230);
    NeighbourParts::failSecondRequest(m_sim.server(), fault);

    CapturedLog log;
    NeighborsDataDialog dialog;
    // A failed part does not fail the dialog: it goes on to the third part and still ends as
    // accepted.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    // The second part, A101 to A200, is lost: 230 - 100 = 130 loaded. The bar counts wrong anchors
    // as done and so still reaches 230.
    QCOMPARE(dialog.findChild<QLabel *>("label")->text(), QStringLiteral("Neighbors data: 130 of 230 loaded (100 wrong)"));
    QCOMPARE(dialog.findChild<QProgressBar *>("progress")->value(), 230);
    QCOMPARE(storedUids(document), uids(1, 100) + uids(201, 230));
    QCOMPARE(log.warnings.filter("Request neighbors:").size(), 1);
    QVERIFY2(log.warnings.filter("Request neighbors:").at(0).contains(message), qPrintable(log.warnings.join('\n')));
}

void TestNeighborsDataDialog::cancelEndsTheWaitAtOnce_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestNeighborsDataDialog::cancelEndsTheWaitAtOnce()
{
    QFETCH(bool, escape);

    Document *document = load(150);
    // The answer takes 5 seconds while the test allows 1 second after the cancel, so a dialog that
    // waited for the reply would fail.
    m_sim.server().addFault(SimFault::delay("GET", NeighborsRoute, 5000));

    NeighborsDataDialog dialog;
    QElapsedTimer sinceCancel;
    // Acts once, when a request has reached the server and the dialog is visible, so that the
    // cancel falls into the wait for the answer.
    Poller poller([&] {
        if (sinceCancel.isValid() || m_sim.server().requests("GET", NeighborsRoute).isEmpty() || !dialog.isVisible())
            return;
        // Started before the input is sent: the measured time then includes handling it, and later
        // ticks return at the guard above.
        sinceCancel.start();
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<QDialogButtonBox *>("buttons")->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Shows that the rejection followed the simulated input; without a start the elapsed time
    // below would mean nothing.
    QVERIFY(sinceCancel.isValid());
    QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(QString::number(sinceCancel.elapsed())));

    // The thread has ended: its late end changes nothing.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(storedUids(document).isEmpty());
    // 150 anchors need two requests, so a count of one shows that the second part was not asked
    // for after the cancel.
    QCOMPARE(m_sim.server().requests("GET", NeighborsRoute).size(), 1);
}

void TestNeighborsDataDialog::nothingToDownload_data()
{
    QTest::addColumn<bool>("withDocument");
    QTest::newRow("no document") << false;
    QTest::newRow("every anchor deleted") << true;
}

void TestNeighborsDataDialog::nothingToDownload()
{
    QFETCH(bool, withDocument);
    if (withDocument)
        load(3, {1, 2, 3});

    NeighborsDataDialog dialog;
    bool shown = false;
    // The flag latches, so a dialog that appears for a moment and closes again is still noticed if
    // a tick falls in between.
    Poller poller([&] { shown = shown || dialog.isVisible(); });
    // Keeps the test from hanging: a dialog still open after 2 seconds is rejected, and the
    // comparison with Accepted then fails.
    QTimer::singleShot(2000, &dialog, &QDialog::reject);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(!shown);
    QVERIFY(!dialog.isVisible());
    QVERIFY(m_sim.server().requestLog().isEmpty());
}

// The other tests find label, progress and buttons by these object names, so renaming a widget
// breaks them too. The dialog is not run here; the widgets must exist once it is constructed.
void TestNeighborsDataDialog::form()
{
    NeighborsDataDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("NeighborsDataDialogClass"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Download Neighbors Data"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto *buttons = dialog.findChild<QDialogButtonBox *>("buttons");
    QVERIFY(buttons);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Cancel);
    QVERIFY(dialog.findChild<QFrame *>("line"));
    QVERIFY(dialog.findChild<QLabel *>("label"));
    QVERIFY(dialog.findChild<QProgressBar *>("progress"));
}

MORVANDE_TEST_MAIN(TestNeighborsDataDialog)
#include "tst_neighborsdatadialog.moc"
