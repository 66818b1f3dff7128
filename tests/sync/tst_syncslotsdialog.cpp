/*
 * Drives SyncSlotsDialog with simulated clicks and key presses and checks what it leaves in the
 * document, in its static options and in the settings. load() builds a document and makes it the
 * current one, which the dialog works on, so it comes before the dialog is created. Where exec()
 * blocks, the clicks sit in a whenShown() callback and expected message boxes get their answers
 * through m_prompts beforehand. init() and cleanup() reset the shared state around each test and
 * data row.
 */
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/syncanchors.h"
#include "support/testenvironment.h"

#include "common/ilog.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "sync/syncslotsdialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>

using SyncAnchors::heard;
using SyncAnchors::slotOf;
using SyncAnchors::slotsOf;

// Lets QList<SyncAnchor> travel through a data column in a QVariant. It has to stand at global
// scope, ahead of its use in statistics_data().
Q_DECLARE_METATYPE(SyncAnchor)

namespace {

// Stops the calculation from its own thread as soon as it logs its first numbering, while
// the search goes on.
class StopOnFirstResult : public ILog
{
public:
    // Keeps a reference to the atomic and not the pointer in it, because the calculation does not
    // exist yet when the log is hooked up; the atomic has to outlive this object. Debug output is
    // switched on because the awaited line arrives through debug().
    explicit StopOnFirstResult(std::atomic<StaticSyncSlots *> &calculation)
        : m_calculation(calculation)
    {
        Log::setDebug(true);
        Log::appendLogWidget(this);
    }
    ~StopOnFirstResult() override
    {
        // Unhooked here so that the log keeps no pointer to a destroyed object.
        Log::removeLogWidget(this);
        Log::setDebug(false);
    }
    bool stopped() const { return m_stopped; }

    void error(const QString &) override {}
    void warning(const QString &) override {}
    void message(const QString &) override {}
    void debug(const QString &text) override
    {
        // Until the pointer is set, a "New Result" line is passed over and a later one does the
        // stopping. This runs on the calculation's thread while the test reads stopped() from its
        // own, hence the atomics.
        StaticSyncSlots *calculation = m_calculation.load();
        if (calculation && text.startsWith(QLatin1String("New Result"))) {
            calculation->stop();
            m_stopped = true;
        }
    }

private:
    std::atomic<StaticSyncSlots *> &m_calculation;
    std::atomic<bool> m_stopped{false};
};

}

class TestSyncSlotsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void statistics_data();
    void statistics();
    void enabling_data();
    void enabling();
    void calculateWritesAndRemembers();
    void cancelledOptionsAreForgotten();
    void cancelDuringRun_data();
    void cancelDuringRun();
    void stoppedWithoutResultClosesUnchanged_data();
    void stoppedWithoutResultClosesUnchanged();
    void tooManySlotsWritesNothing();

private:
    // A click on the button's circle, where a person clicks.
    void choose(const QObject *dialog, const QString &name)
    {
        // A radio button reacts only over its circle and text, so a click at the centre of a wide
        // one, the default of mouseClick(), could miss.
        QRadioButton *radio = child<QRadioButton>(dialog, name);
        QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
    }
    Document *load(const QList<SyncAnchor> &anchors, const QJsonDocument &store = {});
    template <class T>
    T *child(const QObject *dialog, const QString &name)
    {
        // A missing or differently typed widget ends the whole program here, so callers use the
        // result without a null check.
        T *found = dialog->findChild<T *>(name);
        if (!found)
            qFatal("no %s", qPrintable(name));
        return found;
    }

    std::unique_ptr<Document> m_document;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void TestSyncSlotsDialog::initTestCase()
{
    registerDocumentMetaTypes();
}

// Runs before each test and data row. The options are static and outlive a dialog, and the
// geometry is kept in the settings, so without this reset a test would start with what the one
// before it left.
void TestSyncSlotsDialog::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
    SyncSlotsDialog::Method = 2;
    // A thousand times the number in the form: field_distance shows 80 for 80000.
    SyncSlotsDialog::MinDistance = 80000;
    SyncSlotsDialog::MaxLQI = 5;
    QSettings().remove("SyncSlotsDialog");
}

void TestSyncSlotsDialog::cleanup()
{
    m_prompts.reset();
    // The manager has to let go of the document before the document is destroyed.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

// Keeps the document in m_document and returns a plain pointer to it, valid until cleanup() or
// another load(). Without a store, a null document is set as the neighbours.
Document *TestSyncSlotsDialog::load(const QList<SyncAnchor> &anchors, const QJsonDocument &store)
{
    m_document = SyncAnchors::build(anchors);
    m_document->setNeighbors(store);
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    return m_document.get();
}

void TestSyncSlotsDialog::form()
{
    SyncSlotsDialog dialog(nullptr, {});
    QCOMPARE(dialog.objectName(), QStringLiteral("SyncSlotsDialogClass"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sync Slots Calculation"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(child<QPushButton>(&dialog, "button_calculate")->isDefault());
    QVERIFY(child<QToolButton>(&dialog, "button_details")->isCheckable());
    // Without a document the form's texts stay.
    QCOMPARE(child<QLabel>(&dialog, "field_percentage_0")->text(), QStringLiteral("<b>80%</b>"));
    QCOMPARE(child<QLabel>(&dialog, "label_question")->text(),
             QStringLiteral("Would you like calculate slot numbers for all distributors using this information?"));
    // Shown without exec(), so the clicks can follow in line. A child of a hidden window is never
    // visible, so the isVisible() checks mean something only from here on.
    dialog.show();
    QVERIFY(!child<QWidget>(&dialog, "widget_details")->isVisible());
    QVERIFY(!child<QWidget>(&dialog, "box_options")->isVisible());
    QVERIFY(!child<QWidget>(&dialog, "progress_bar")->isVisible());
    QTest::mouseClick(child<QToolButton>(&dialog, "button_details"), Qt::LeftButton);
    QVERIFY(child<QWidget>(&dialog, "widget_details")->isVisible());
    QTest::mouseClick(child<QPushButton>(&dialog, "button_options"), Qt::LeftButton);
    QVERIFY(child<QWidget>(&dialog, "box_options")->isVisible());

    // Calculate without a document only shows the running look; Cancel closes.
    QTest::mouseClick(child<QPushButton>(&dialog, "button_calculate"), Qt::LeftButton);
    QVERIFY(child<QWidget>(&dialog, "progress_bar")->isVisible());
    QVERIFY(!child<QWidget>(&dialog, "box_options")->isVisible());
    QVERIFY(!child<QPushButton>(&dialog, "button_calculate")->isEnabled());
    QTest::mouseClick(child<QPushButton>(&dialog, "button_cancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestSyncSlotsDialog::statistics_data()
{
    QTest::addColumn<QList<SyncAnchor>>("anchors");
    QTest::addColumn<QList<int>>("withData");   // node ids in the store
    QTest::addColumn<int>("selected");          // the first n anchors are the selection
    QTest::addColumn<QStringList>("texts");     // total, counts and percentages of rows 1-3
    QTest::addColumn<QString>("question");

    // Name, node id and a number for the kind of anchor; the cases below show kind 1 counted on
    // row 2.
    const QList<SyncAnchor> three{{"M1", 1, 2}, {"M2", 2, 2}, {"M3", 3, 2}, {"D1", 11, 1}, {"D2", 12, 1},
                                  {"D3", 13, 1}, {"C1", 21, 0}, {"C2", 22, 0}, {"C3", 23, 0}};
    QTest::newRow("complete")
        << three << QList<int>{1, 2, 3, 11, 12, 13, 21, 22, 23} << 0
        << QStringList{"100%", "3 of 3", "(100%)", "3 of 3", "(100%)", "3 of 3", "(100%)"}
        << "Would you like to recalculate slot numbers for all distributors?";

    const QList<SyncAnchor> four{{"D1", 11, 1}, {"D2", 12, 1}, {"D3", 13, 1}, {"D4", 14, 1}};
    // 3 of 4 gives 75%, and bold marks the incomplete figures. A kind with no anchors shows a dash
    // and no percentage.
    QTest::newRow("one distributor without data")
        << four << QList<int>{11, 12, 13} << 0
        << QStringList{"<b>75%</b>", "-", "", "<b>3 of 4</b>", "<b>(75%)</b>", "-", ""}
        << "Would you like to recalculate slot numbers for all distributors using this information?";
    // The selection changes the question only; the counts still cover all four.
    QTest::newRow("two selected, complete")
        << four << QList<int>{11, 12, 13, 14} << 2 << QStringList{"100%", "-", "", "4 of 4", "(100%)", "-", ""}
        << "Would you like to calculate slot numbers for 2 selected distributors?";
    QTest::newRow("two selected, incomplete")
        << four << QList<int>{11} << 2
        << QStringList{"<b>25%</b>", "-", "", "<b>1 of 4</b>", "<b>(25%)</b>", "-", ""}
        << "Would you like to calculate slot numbers for 2 selected distributors using this information?";
    // An anchor with node id 0 is left out of its row, which says 2 of 2, but counts in the total:
    // 2 of 3 is 66%, rounded down.
    QTest::newRow("an anchor without node")
        << QList<SyncAnchor>{{"D1", 11, 1}, {"Bare", 0, 1}, {"D2", 12, 1}} << QList<int>{11, 12} << 0
        << QStringList{"<b>66%</b>", "-", "", "2 of 2", "(100%)", "-", ""}
        << "Would you like to recalculate slot numbers for all distributors using this information?";
}

void TestSyncSlotsDialog::statistics()
{
    QFETCH(QList<SyncAnchor>, anchors);
    QFETCH(QList<int>, withData);
    QFETCH(int, selected);
    QFETCH(QStringList, texts);
    QFETCH(QString, question);

    // An entry with an empty neighbour list is enough to count as data.
    QJsonArray store;
    for (int id : withData)
        store.append(heard(QString::number(id), id, {}));
    Document *document = load(anchors, SyncAnchors::store(store));
    // With selected at 0 the list is empty, which the dialog takes as all distributors. The dialog
    // is never shown: its texts are ready once it is constructed.
    SyncSlotsDialog dialog(nullptr, document->getNodesModel()->getAnchors().mid(0, selected));

    QStringList shown{child<QLabel>(&dialog, "field_percentage_0")->text()};
    for (int row = 1; row <= 3; ++row) {
        shown << child<QLabel>(&dialog, QStringLiteral("field_counts_%1").arg(row))->text()
              << child<QLabel>(&dialog, QStringLiteral("field_percentage_%1").arg(row))->text();
    }
    QCOMPARE(shown, texts);
    QCOMPARE(child<QLabel>(&dialog, "label_question")->text(), question);
}

void TestSyncSlotsDialog::enabling_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("distanceOn");
    QTest::addColumn<bool>("neighboursOn");
    QTest::addColumn<int>("method");

    QTest::newRow("none") << "radio_none" << false << false << 0;
    QTest::newRow("distance") << "radio_distance" << true << false << 1;
    QTest::newRow("neighbours") << "radio_neighbors" << true << true << 2;
}

void TestSyncSlotsDialog::enabling()
{
    QFETCH(QString, radio);
    QFETCH(bool, distanceOn);
    QFETCH(bool, neighboursOn);
    QFETCH(int, method);

    SyncSlotsDialog dialog(nullptr, {});
    dialog.show();
    QTest::mouseClick(child<QPushButton>(&dialog, "button_options"), Qt::LeftButton);
    // From another method, so the click changes something.
    choose(&dialog, radio == "radio_none" ? "radio_distance" : "radio_none");
    choose(&dialog, radio);
    QVERIFY(child<QRadioButton>(&dialog, radio)->isChecked());
    QCOMPARE(child<QWidget>(&dialog, "label_distance")->isEnabled(), distanceOn);
    QCOMPARE(child<QWidget>(&dialog, "field_distance")->isEnabled(), distanceOn);
    QCOMPARE(child<QWidget>(&dialog, "label_lqi")->isEnabled(), neighboursOn);
    QCOMPARE(child<QWidget>(&dialog, "field_lqi")->isEnabled(), neighboursOn);
    QCOMPARE(child<QWidget>(&dialog, "radio_distributors")->isEnabled(), neighboursOn);
    QCOMPARE(child<QWidget>(&dialog, "radio_anchors")->isEnabled(), neighboursOn);
    QCOMPARE(int(dialog.getCurrentMethod()), method);
    // The method comes from two choices: neighbours gives 2 while radio_distributors is set, as
    // init() arranges, and radio_anchors turns that into 3.
    if (neighboursOn) {
        choose(&dialog, "radio_anchors");
        QCOMPARE(int(dialog.getCurrentMethod()), 3);
    }
}

void TestSyncSlotsDialog::calculateWritesAndRemembers()
{
    // 80 m in the form: D1 and D3 are 80 m apart and share; D2 is closer to both.
    Document *document = load({{"M", 1, 2, 5, 0, 0},
                               {"D1", 11, 1, 9, 0, 0},
                               {"D2", 12, 1, 9, 40000, 0},
                               {"D3", 13, 1, 9, 80000, 0},
                               {"C", 20, 0, 9, 0, 0}});
    QSignalSpy refreshed(document->getNodesModel(), &NodesModel::NotifyAnchorEvent);
    {
        SyncSlotsDialog dialog(nullptr, {});
        whenShown(&dialog, [&] {
            QTest::mouseClick(child<QPushButton>(&dialog, "button_options"), Qt::LeftButton);
            choose(&dialog, "radio_distance");
            child<QSpinBox>(&dialog, "field_lqi")->setValue(9);
            QCOMPARE(child<QSpinBox>(&dialog, "field_distance")->value(), 80);
            QTest::mouseClick(child<QPushButton>(&dialog, "button_calculate"), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // Resized after exec() has returned and still found by the next dialog, so the geometry is
        // saved no earlier than the end of this block, when the dialog is destroyed.
        dialog.resize(500, 640);
    }
    // 40 m is under the limit of 80 m, so D2 cannot share with either neighbour and gets 2, while
    // exactly 80 m is far enough for D1 and D3 to share 1. M goes from 5 to 0, and C, which is no
    // distributor, keeps its 9.
    QCOMPARE(slotsOf(document), (QMap<QString, int>{{"M", 0}, {"D1", 1}, {"D2", 2}, {"D3", 1}, {"C", 9}}));
    int refreshes = 0;
    // Other events are ignored; however many slots change, one refresh is expected.
    for (const QList<QVariant> &event : refreshed)
        refreshes += event.at(0).value<eNotify>() == Refresh ? 1 : 0;
    QCOMPARE(refreshes, 1);
    QCOMPARE(SyncSlotsDialog::Method, 1);
    QCOMPARE(SyncSlotsDialog::MinDistance, 80000);
    QCOMPARE(SyncSlotsDialog::MaxLQI, 9);
    QVERIFY(!QSettings().value("SyncSlotsDialog/geometry").toByteArray().isEmpty());

    // The next dialog shows them, and where the last one was left.
    SyncSlotsDialog next(nullptr, {});
    QVERIFY(child<QRadioButton>(&next, "radio_distance")->isChecked());
    QVERIFY(child<QRadioButton>(&next, "radio_distributors")->isChecked());
    QCOMPARE(child<QSpinBox>(&next, "field_lqi")->value(), 9);
    QCOMPARE(next.size(), QSize(500, 640));
}

void TestSyncSlotsDialog::cancelledOptionsAreForgotten()
{
    load({{"M", 1, 2}});
    SyncSlotsDialog::Method = 3;
    {
        SyncSlotsDialog dialog(nullptr, {});
        // Method 3 checks both buttons: radio_anchors is a choice within radio_neighbors, not an
        // alternative to it.
        QVERIFY(child<QRadioButton>(&dialog, "radio_anchors")->isChecked());
        QVERIFY(child<QRadioButton>(&dialog, "radio_neighbors")->isChecked());
        whenShown(&dialog, [&] {
            QTest::mouseClick(child<QPushButton>(&dialog, "button_options"), Qt::LeftButton);
            choose(&dialog, "radio_none");
            child<QSpinBox>(&dialog, "field_distance")->setValue(12);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
    // The form held another method and a distance of 12 when Escape closed it; neither may reach
    // the static options.
    QCOMPARE(SyncSlotsDialog::Method, 3);
    QCOMPARE(SyncSlotsDialog::MinDistance, 80000);
    QVERIFY(m_prompts->calls().isEmpty());
}

void TestSyncSlotsDialog::cancelDuringRun_data()
{
    QTest::addColumn<bool>("use");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void TestSyncSlotsDialog::cancelDuringRun()
{
    QFETCH(bool, use);

    // 250 distributors in one spot need a line each; two far away fit any line. The run is
    // stopped as its first numbering is found, as a Cancel then would.
    QList<SyncAnchor> anchors{{"M", 1, 2, 0, 0, -1000000}};
    // All lie at distance 0, under the limit, so no two can share a slot. Their node ids run from
    // 100 to 349 and stay clear of 400 and 401.
    for (int i = 0; i < 250; ++i)
        anchors.append({QStringLiteral("D%1").arg(i), 100 + i, 1, 7, 0, 0});
    anchors.append({"F1", 400, 1, 7, 1000000, 0});
    anchors.append({"F2", 401, 1, 7, 2000000, 0});
    Document *document = load(anchors);
    const QMap<QString, int> before = slotsOf(document);

    // Declared before the stopper, which keeps a reference to it, and so destroyed after it.
    std::atomic<StaticSyncSlots *> running{nullptr};
    StopOnFirstResult stopper(running);
    QString question;
    // Set up before exec(), because the box appears while exec() is still running. The callback
    // fills question, which is read once the dialog has closed.
    m_prompts->answerMessage(use ? QMessageBox::Yes : QMessageBox::No, [&](const ScriptedPrompts::Call &call) {
        question = call.describe();
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::NoButton);
        QCOMPARE(call.icon, QMessageBox::Warning);
    });
    SyncSlotsDialog dialog(nullptr, {});
    whenShown(&dialog, [&] {
        QTest::mouseClick(child<QPushButton>(&dialog, "button_options"), Qt::LeftButton);
        choose(&dialog, "radio_distance");
        QTest::mouseClick(child<QPushButton>(&dialog, "button_calculate"), Qt::LeftButton);
        // The calculation can be found only after the click on Calculate has made it a child of
        // the dialog; from here on the stopper can act.
        running = dialog.findChild<StaticSyncSlots *>();
    });
    const int result = dialog.exec();
    QVERIFY(stopper.stopped());
    QCOMPARE(question, QStringLiteral("message box 'Sync Slots Calculation': At the moment, the numbering with the "
                                      "maximum value 250 was found, do you want to use it?"));
    if (!use) {
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(slotsOf(document), before);
        return;
    }
    QCOMPARE(result, int(QDialog::Accepted));
    const QMap<QString, int> after = slotsOf(document);
    QCOMPARE(after.value("M"), 0);
    // Numbers follow the order of the list, from 1 for D0 to 250 for D249. F1 and F2 are at least
    // 1000 m from the others, so both reuse slot 1 and the maximum stays at 250.
    QCOMPARE(after.value("D0"), 1);
    QCOMPARE(after.value("D249"), 250);
    QCOMPARE(after.value("F1"), 1);
    QCOMPARE(after.value("F2"), 1);
}

void TestSyncSlotsDialog::stoppedWithoutResultClosesUnchanged_data()
{
    QTest::addColumn<QString>("radio");
    QTest::newRow("no reuse, stopped half way") << "radio_none";
    QTest::newRow("search before its first result") << "radio_distance";
}

void TestSyncSlotsDialog::stoppedWithoutResultClosesUnchanged()
{
    QFETCH(QString, radio);

    // Enough distributors that the run cannot end between Calculate and Cancel.
    QList<SyncAnchor> anchors{{"M", 1, 2, 3}};
    // The distributors lie less than 2 m apart in all, so with a distance limit none can share.
    // The slots given run from 2000 down to 1, against the list, so a numbering in list order
    // would show in the comparison with before.
    for (int i = 0; i < 2000; ++i)
        anchors.append({QStringLiteral("D%1").arg(i), 100 + i, 1, 2000 - i, double(i), 0});
    Document *document = load(anchors);
    const QMap<QString, int> before = slotsOf(document);

    SyncSlotsDialog dialog(nullptr, {});
    whenShown(&dialog, [&] {
        QTest::mouseClick(child<QPushButton>(&dialog, "button_options"), Qt::LeftButton);
        choose(&dialog, radio);
        QTest::mouseClick(child<QPushButton>(&dialog, "button_calculate"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&dialog, "button_cancel"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Unlike in cancelDuringRun() there is no finished numbering to offer, so no question may
    // appear.
    QVERIFY(m_prompts->calls().isEmpty());
    QCOMPARE(slotsOf(document), before);
}

void TestSyncSlotsDialog::tooManySlotsWritesNothing()
{
    QList<SyncAnchor> anchors{{"M", 1, 2, 3}};
    // Without reuse each distributor takes a number of its own, so 255 of them need one more than
    // the 254 allowed.
    for (int i = 0; i < 255; ++i)
        anchors.append({QStringLiteral("D%1").arg(i), 100 + i, 1, 4, double(i), 0});
    Document *document = load(anchors);
    const QMap<QString, int> before = slotsOf(document);

    m_prompts->answerMessage(QMessageBox::Ok);
    SyncSlotsDialog dialog(nullptr, {});
    whenShown(&dialog, [&] {
        QTest::mouseClick(child<QPushButton>(&dialog, "button_options"), Qt::LeftButton);
        choose(&dialog, "radio_none");
        QTest::mouseClick(child<QPushButton>(&dialog, "button_calculate"), Qt::LeftButton);
    });
    // The dialog still closes as accepted, so only the message and the unchanged slots tell that
    // nothing was written.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(m_prompts->calls().size(), 1);
    QCOMPARE(m_prompts->calls().at(0).describe(),
             QStringLiteral("message box 'Sync Slots Calculation': The calculation needs more than 254 sync slots; "
                            "no slot was changed."));
    QCOMPARE(slotsOf(document), before);
}

MORVANDE_TEST_MAIN(TestSyncSlotsDialog)
#include "tst_syncslotsdialog.moc"
