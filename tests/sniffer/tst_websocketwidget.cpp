/*
 * Drives the dock that lists a project's web socket messages against a simulated server and a
 * simulated disk. The helpers find the dock's controls by object name, build rows with the file
 * lines expected for them, and read back what the server received. Tests of rows alone hand them
 * to onReceiveItems() without a project; tests of monitoring call openProject() first and
 * monitor() next, since a start needs a connected stream with announced channels. The server, the
 * settings, the clock and the current document outlive a test, so init() and cleanup() put them
 * back. The picture check is a class of its own, run in a child process.
 */
#include "support/testenvironment.h"

#include "app/startup.h"
#include "common/clock.h"
#include "common/linefilewriter.h"
#include "common/log.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/websocket.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"
#include "sniffer/websocketmodel.h"
#include "sniffer/websocketwidget.h"
#include "support/capturedlog.h"
#include "support/contextmenu.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testdisk.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <limits>
#include <memory>

namespace {

// The longest wait for something that crosses the simulated connection or a writer. The waits poll
// and end as soon as their condition holds, so the full time is spent only when a check fails.
const int kWaitMs = 5000;

// Searches the whole object tree under the parent, not just direct children. A name that is not
// found ends the process through qFatal, so callers use the result without a null check; renaming
// a widget in the dock therefore aborts the run instead of failing one test.
template <class Widget>
Widget *child(const QObject *parent, const char *name)
{
    auto *widget = parent->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// This button carries most of what the tests read: checked means monitoring, its menu holds the
// channel boxes, and its text is the number of checked channels, or "2 / 3" while one of three is
// not confirmed yet.
QToolButton *channelsButton(const WebSocketWidget &dock)
{
    return child<QToolButton>(&dock, "button_channels");
}

QToolButton *fileButton(const WebSocketWidget &dock)
{
    return child<QToolButton>(&dock, "button_file");
}

// Empty until the channels were announced, whether the menu is missing or has no boxes;
// openProject() uses that as its sign to go on. The boxes are looked up at each call, so a list
// changed by a later announcement is seen.
QList<QCheckBox *> channelBoxes(const WebSocketWidget &dock)
{
    QMenu *menu = channelsButton(dock)->menu();
    return menu ? menu->findChildren<QCheckBox *>() : QList<QCheckBox *>();
}

// Keeps the order in which the menu holds its boxes. The tests compare the whole list, so a change
// of that order fails them as much as a missing name does.
QStringList menuNames(const WebSocketWidget &dock)
{
    QStringList names;
    for (QCheckBox *box : channelBoxes(dock))
        names << box->text();
    return names;
}

QCheckBox *channelBox(const WebSocketWidget &dock, const QString &name)
{
    for (QCheckBox *box : channelBoxes(dock)) {
        if (box->text() == name)
            return box;
    }
    qFatal("no channel box %s", qPrintable(name));
    // Not reached, as qFatal ends the process; it gives the function a return value on this path.
    return nullptr;
}

// Makes a row with the keys the dock works with. The seconds are n % 60, so rows 1 and 61 carry
// the same time: tell rows apart by their text, not by their time.
IProperties row(const QString &channel, const QString &text, int n)
{
    return IProperties{{"date_time", QStringLiteral("2026-01-01 00:00:%1.000").arg(n % 60, 2, 10, QLatin1Char('0'))},
                       {"channel", channel},
                       {"mac", QStringLiteral("A%1").arg(n)},
                       {"text", text},
                       {"object", QJsonObject{{"n", n}, {"text", text}}}};
}

// The line the stream file must hold for row(channel, text, n). For n = 1 and "AB one" it is
// 2026-01-01 00:00:01.000: {"n":1,"text":"AB one"}. The text goes in as it is, so it must hold
// nothing that JSON would escape, and "n" stands before "text" because QJsonObject writes its keys
// sorted.
QByteArray fileLine(int n, const QString &text)
{
    return QStringLiteral("2026-01-01 00:00:%1.000: {\"n\":%2,\"text\":\"%3\"}\n")
        .arg(n % 60, 2, 10, QLatin1Char('0'))
        .arg(n)
        .arg(text)
        .toUtf8();
}

// Covers from up to but not including to, as rows() does, with the same "row N" texts. The two
// must change together: a test hands rows(0, 10) to the dock and expects fileLines(0, 10) in the
// file.
QByteArray fileLines(int from, int to)
{
    QByteArray lines;
    for (int n = from; n < to; ++n)
        lines += fileLine(n, QStringLiteral("row %1").arg(n));
    return lines;
}

WebSocketData::PropetiesList rows(int from, int to)
{
    WebSocketData::PropetiesList made;
    for (int n = from; n < to; ++n)
        made << row("alarm", QStringLiteral("row %1").arg(n), n);
    return made;
}

// A file that cannot be opened gives a marker instead of an empty array, so a missing file is not
// taken for an empty one in a comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The subscription requests of one kind ("add" or "delete"), each as its list of names.
QList<QStringList> subscriptionRequests(const SimStream *stream, const QString &method)
{
    QList<QStringList> found;
    // Goes through the messages received since the last clearReceivedMessages(), in their order.
    // Messages without these keys give empty values and are passed over by the test below, so
    // other traffic on the stream does not disturb the result.
    for (const QJsonObject &message : stream->receivedMessages()) {
        const QJsonObject params = message.value("params").toObject();
        if (message.value("method").toString() != method || params.value("entity").toString() != "subscriptions")
            continue;
        QStringList names;
        for (const QJsonValue &name : params.value("data").toArray())
            names << name.toString();
        found << names;
    }
    return found;
}

// Returns the texts of the hidden rows or of the shown ones, in row order. The row number of the
// model is used directly as that of the table, which holds as long as no sorting or filtering
// model stands between them.
QStringList texts(const WebSocketWidget &dock, bool hidden)
{
    QStringList found;
    const auto *table = child<QTableView>(&dock, "table");
    for (int r = 0; r < dock.model()->rowCount(); ++r) {
        if (table->isRowHidden(r) == hidden)
            found << dock.model()->getItem(r).value("text").toString();
    }
    return found;
}

QStringList allTexts(const WebSocketWidget &dock)
{
    QStringList found;
    for (const IProperties &item : dock.model()->getItems())
        found << item.value("text").toString();
    return found;
}

// Adds to the selection that is there instead of replacing it. Going through the selection model
// also reaches hidden rows, which a mouse click could not.
void selectRows(const WebSocketWidget &dock, const QList<int> &rows)
{
    auto *table = child<QTableView>(&dock, "table");
    for (int r : rows)
        table->selectionModel()->select(dock.model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// QLineEdit::setText() does not emit editingFinished(), so the signal is sent by hand; without it
// the dock would go on filtering with the previous text. The filter button is left as it is, so
// rows are hidden only if it is checked.
void setFilter(const WebSocketWidget &dock, const QString &text)
{
    auto *edit = child<QLineEdit>(&dock, "edit_filter");
    edit->setText(text);
    emit edit->editingFinished();
}

} // namespace

// Runs in a child process on a virtual screen (TestWebSocketWidget::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void monitoringWithFilter()
    {
        const QDir folder(screenCheckArguments().value(0));
        // Removed before the widget is built, because it reads its settings then; saved channels
        // or column widths would change the picture.
        QSettings().remove(QStringLiteral("WebSocketWidget"));
        SimFixture sim;
        QVERIFY(sim.start());
        // Declared before the window, so the window and the monitor in it are destroyed first and
        // the project outlives the widget that watches it.
        std::unique_ptr<Document> document = DocumentBuilder::build();
        sim.bindDocument(document.get());

        QMainWindow window;
        window.resize(1100, 600);
        auto *dock = new QDockWidget(QStringLiteral("Web Socket"), &window);
        dock->setObjectName(QStringLiteral("dock_websocket"));
        auto *monitor = new WebSocketWidget(dock);
        monitor->setObjectName(QStringLiteral("websocket_view"));
        dock->setWidget(monitor);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.setCentralWidget(new QWidget(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        QVERIFY(sim.goLive(document.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!channelBoxes(*monitor).isEmpty(), kWaitMs);

        channelBox(*monitor, "pos")->setChecked(true);
        channelBox(*monitor, "alarm")->setChecked(true);
        // The click lands near the top left corner of a button that also has a menu. The next line
        // confirms that it toggled the button and started the monitor.
        QTest::mouseClick(channelsButton(*monitor), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        QVERIFY(monitor->isMonitoring());
        // A plain "2" means that both channels are confirmed. Messages sent earlier could pass
        // before the server has the subscription, and the count of 12 rows below would not be
        // reached.
        QTRY_COMPARE_WITH_TIMEOUT(channelsButton(*monitor)->text(), QStringLiteral("2"), kWaitMs);
        const QStringList macs{"a1b2", "0c3f", "a1b2", "77e0", "a1b2", "0c3f"};
        // Every third message is an alarm, at i = 2, 5, 8 and 11, and the other eight are
        // positions. The six addresses repeat once, so "a1b2" comes at i = 0, 2, 4, 6, 8 and 10:
        // six rows, the number the filter must leave.
        for (int i = 0; i < 12; ++i) {
            const QString mac = macs.at(i % macs.size());
            if (i % 3 == 2)
                sim.server().notify(sim.projectUid(), "alarm", QJsonObject{{"mac", mac}, {"alarm", "SOS"}, {"battery", 81 - i}});
            else
                sim.server().notify(sim.projectUid(), "#pos",
                                    QJsonObject{{"mac", mac}, {"x", 1200 + 37 * i}, {"y", 3400 - 21 * i}, {"z", 1100}});
        }
        QTRY_COMPARE_WITH_TIMEOUT(monitor->model()->rowCount(), 12, kWaitMs);
        // The server sends the address in lower case and the row keeps it that way in its JSON
        // text, while the row's "mac" value is in upper case. The filter minds the case, so typing
        // A1B2 finds these rows by that value alone.
        auto *edit = child<QLineEdit>(monitor, "edit_filter");
        QTest::keyClicks(edit, QStringLiteral("A1B2"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(child<QToolButton>(monitor, "button_filter")->isChecked());
        QCOMPARE(texts(*monitor, false).size(), 6);
        // Lets the table handle what the filter change left pending, so the picture shows the rows
        // in their final places.
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("stream_monitor.png"))));

        // A running monitor shows its stop icon, a red square, on the channel button.
        QVERIFY(pixelShare(shot, rectIn(channelsButton(*monitor), &window),
                           [](const QColor &c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; })
                > 0.02);
        // Ends the monitoring while the stream is still open and the project is still current,
        // before the locals are destroyed.
        channelsButton(*monitor)->setChecked(false);
    }
};

// One simulated server serves the whole run, while each test builds its own dock and, where it
// needs one, its own project. Whatever a test changes on the server's stream stays for the next
// one unless init() puts it back.
class TestWebSocketWidget : public QObject
{
    Q_OBJECT
private:
    SimFixture m_sim;

    SimStream *stream() { return m_sim.server().stream(); }

    // A project of the simulated server with the given "client_role", made current, with its
    // stream open and its channels announced to the dock.
    std::unique_ptr<Document> openProject(const WebSocketWidget &dock, int role)
    {
        // The role has to be in the properties before the stream opens, because the channels
        // listed in the menu depend on it. Null comes back when the stream does not open or no
        // channel is announced in time, so callers check the result before going on.
        std::unique_ptr<Document> document = DocumentBuilder::build();
        m_sim.bindDocument(document.get());
        IProperties properties = document->getProperties();
        properties.insert(QStringLiteral("client_role"), role);
        document->setProperties(properties);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        if (!m_sim.goLive(document.get()))
            return nullptr;
        if (!QTest::qWaitFor([&dock] { return !channelBoxes(dock).isEmpty(); }, kWaitMs))
            return nullptr;
        // On opening, a project asks for channels of its own. Forgetting those messages here lets
        // the tests compare the recorded requests with just what the dock sent.
        stream()->clearReceivedMessages();
        return document;
    }

    // Starts monitoring the named channels and waits until the server confirmed them.
    bool monitor(const WebSocketWidget &dock, const QStringList &names)
    {
        // The boxes are checked before the button, so the start finds the whole selection. A box
        // that is checked already stays so, which lets a test call this again for another run.
        for (const QString &name : names)
            channelBox(dock, name)->setChecked(true);
        channelsButton(dock)->setChecked(true);
        // The text counts the dock's checked channels, not just the names given here, so names
        // must be the whole selection. While an answer is missing the text has the form "1 / 2",
        // which equals no plain number, and the wait goes on.
        return dock.isMonitoring()
               && QTest::qWaitFor([&] { return channelsButton(dock)->text() == QString::number(names.size()); },
                                  kWaitMs);
    }

private slots:
    void initTestCase()
    {
        // If a check in this function fails, Qt Test runs none of the tests, so they may rely on a
        // started server.
        StartUp::registerMetaTypes();
        QVERIFY(m_sim.start());
    }

    // Runs before each test and each data row. The settings must go before the test builds its
    // dock, which reads them when constructed; the offered channels and the held answers are
    // undone here because tests change them on the shared stream.
    void init()
    {
        QSettings().remove(QStringLiteral("WebSocketWidget"));
        stream()->setOfferedChannels(SimStream::supportedChannels());
        stream()->holdSubscriptionAnswers(false);
        Clock::reset();
    }

    // Runs after a failed test too, where a QVERIFY left the function early. The next test thus
    // begins without a current project and with an unshifted clock.
    void cleanup()
    {
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        Clock::reset();
    }

    void listsChannelsByRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("listed");
        const QStringList simulator = SimStream::supportedChannels();
        QTest::newRow("user") << 0 << simulator << QStringList{"alarm", "notify", "pos"};
        // Names are listed sorted and without the leading "#": of the five offered, "#pos" becomes
        // "pos", "alarm" and "zone_event" stay, and "ota" and "#debug" are left out. "ota" is
        // listed for role 2 in the next row, whereas roles 0 and 1 do not get it.
        QTest::newRow("company administrator, zone events")
            << 1 << QStringList{"zone_event", "#debug", "ota", "alarm", "#pos"}
            << QStringList{"alarm", "pos", "zone_event"};
        QTest::newRow("super administrator") << 2 << simulator << QStringList{"alarm", "notify", "ota", "param_p", "pos"};
    }

    void listsChannelsByRole()
    {
        QFETCH(int, role);
        QFETCH(QStringList, offered);
        // Set before openProject(), since the announcement that fills the menu comes while the
        // project's stream opens.
        stream()->setOfferedChannels(offered);
        WebSocketWidget dock;
        // Without a project the toolbar is disabled; it must be enabled again once the channels
        // are listed.
        QVERIFY(!child<QWidget>(&dock, "widget_toolbar")->isEnabled());
        CurrentDocumentReset reset;
        const auto document = openProject(dock, role);
        QVERIFY(document);
        QTEST(menuNames(dock), "listed");
        QVERIFY(child<QWidget>(&dock, "widget_toolbar")->isEnabled());
        QCOMPARE(channelsButton(dock)->text(), QStringLiteral("0"));
    }

    // Saved names apply once, at the first announcement: those not offered or not shown to the
    // user are dropped; a channel the server stops offering leaves at the next announcement.
    void appliesSavedChannelsOnce()
    {
        // Stored before the dock is built. "ghost" is not offered by the server and "param_p" is
        // offered but not listed for role 0, so two of the four names remain, sorted.
        QSettings().setValue(QStringLiteral("WebSocketWidget/channels"), QStringList{"pos", "ghost", "param_p", "alarm"});
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        QCOMPARE(dock.getSelectedChannels(), (QStringList{"alarm", "pos"}));
        QVERIFY(channelBox(dock, "pos")->isChecked());
        QVERIFY(!channelBox(dock, "notify")->isChecked());
        QCOMPARE(channelsButton(dock)->text(), QStringLiteral("2"));
        QCOMPARE(channelsButton(dock)->toolTip(), QStringLiteral("Selected channels: alarm, pos"));

        // From here "pos" is unchecked but still offered, and "alarm" is checked but no longer
        // offered. The second announcement must not bring "pos" back from the saved names, and
        // must take "alarm" out of the selection, which leaves it empty.
        channelBox(dock, "pos")->setChecked(false);
        stream()->setOfferedChannels({"#pos", "#notify"});
        document->getWebSocket()->requestChannels();
        QTRY_COMPARE_WITH_TIMEOUT(menuNames(dock), (QStringList{"notify", "pos"}), kWaitMs);
        QVERIFY(!channelBox(dock, "pos")->isChecked());
        QCOMPARE(dock.getSelectedChannels(), QStringList());
        channelBox(dock, "notify")->setChecked(true);
        QCOMPARE(channelsButton(dock)->text(), QStringLiteral("1"));
    }

    // The inner block ends the first dock's life, and its destruction writes the settings the
    // checks after the block read. A second dock then has to come up with the same values.
    void writesItsSettingsBack()
    {
        const QString path = TestEnvironment::makeTempDir("settings") + "/stream.txt";
        {
            QSettings().setValue(QStringLiteral("WebSocketWidget/channels"), QStringList{"pos", "ghost"});
            QSettings().setValue(QStringLiteral("WebSocketWidget/path"), path);
            WebSocketWidget dock;
            child<QTableView>(&dock, "table")->horizontalHeader()->resizeSection(1, 90);
            auto *box = child<QSpinBox>(&dock, "limit_spinbox");
            // A value out of range is refused as it is typed: the tip says the range.
            QVERIFY(box->toolTip().contains(QStringLiteral("from %1 000 to %2 000").arg(box->minimum()).arg(box->maximum())));
            // The box counts thousands, so 25 is stored as 25000. Setting the value from code does
            // not emit editingFinished(), which is the signal the dock takes the new limit from.
            box->setValue(25);
            emit box->editingFinished();
            QCOMPARE(dock.getFileName(), path);
        }
        // Never applied (no channel announcement): written back as read.
        QCOMPARE(QSettings().value("WebSocketWidget/channels").toStringList(), (QStringList{"pos", "ghost"}));
        QCOMPARE(QSettings().value("WebSocketWidget/limit").toInt(), 25000);
        QCOMPARE(QSettings().value("WebSocketWidget/path").toString(), path);

        WebSocketWidget dock;
        // The settings are already read while the dock is built, as the file name in the block
        // above shows. The explicit call reads them once more and must succeed and end in the same
        // state.
        QVERIFY(dock.loadSettings());
        QCOMPARE(child<QTableView>(&dock, "table")->horizontalHeader()->sectionSize(1), 90);
        QCOMPARE(child<QSpinBox>(&dock, "limit_spinbox")->value(), 25);
        QCOMPARE(dock.getFileName(), path);
    }

    // The model takes the stored number of rows while the box shows whole thousands within its
    // range. So 150000 is kept although the box stops at 99, and 20500 is kept while the box shows
    // 20. A number that is too small, or text that is no number, gives the default of 10000.
    void readsTheLimit_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("nothing stored") << QVariant() << 10 << 10000;
        QTest::newRow("above the box") << QVariant(150000) << 99 << 150000;
        QTest::newRow("too small") << QVariant(500) << 10 << 10000;
        QTest::newRow("text") << QVariant("many") << 10 << 10000;
        QTest::newRow("not whole thousands") << QVariant(20500) << 20 << 20500;
    }

    void readsTheLimit()
    {
        QFETCH(QVariant, stored);
        // An invalid QVariant stands for a missing key: nothing is stored, and init() has removed
        // what was there.
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("WebSocketWidget/limit"), stored);
        WebSocketWidget dock;
        QTEST(child<QSpinBox>(&dock, "limit_spinbox")->value(), "box");
        QTEST(dock.model()->getLimit(), "limit");
        // Without stored header values the first columns get their own widths: the time and the
        // MAC as wide as their text needs (showsRowsAndToolbarSteadily), the channel 65.
        const QHeaderView *header = child<QTableView>(&dock, "table")->horizontalHeader();
        QVERIFY(header->sectionSize(0) > header->defaultSectionSize());
        QCOMPARE(header->sectionSize(1), 65);
        QVERIFY(header->sectionSize(2) > header->defaultSectionSize());
    }

    // The rows fit under the first limit of 30000. Lowering it to 20 thousand must drop the oldest
    // 5000 at once, without waiting for new rows, so the first row left is the one with the text
    // "5000".
    void editedLimitTrimsAtOnce()
    {
        QSettings().setValue(QStringLiteral("WebSocketWidget/limit"), 30000);
        WebSocketWidget dock;
        WebSocketData::PropetiesList rows;
        for (int i = 0; i < 25000; ++i)
            rows << row("pos", QString::number(i), i);
        dock.onReceiveItems(rows);
        QCOMPARE(dock.model()->rowCount(), 25000);
        auto *box = child<QSpinBox>(&dock, "limit_spinbox");
        box->setValue(20);
        emit box->editingFinished();
        QCOMPARE(dock.model()->rowCount(), 20000);
        QCOMPARE(dock.model()->getItem(0).value("text").toString(), QStringLiteral("5000"));
    }

    // The document subscribes "pos" itself: the monitor neither asks for it nor gives it up.
    void monitorsCheckedChannels()
    {
        // Moves the program's clock three days back. The time of a received row must follow this
        // clock: one taken from the system clock would miss the 10 second tolerance below by days.
        Clock::setOffsetMs(-3LL * 24 * 3600 * 1000);
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        QVERIFY(monitor(dock, {"pos", "alarm"}));
        QCOMPARE(subscriptionRequests(stream(), "add"), QList<QStringList>{{"alarm"}});
        QVERIFY(dock.channels().value("pos").preSubscribed);
        QVERIFY(!dock.channels().value("alarm").preSubscribed);

        QVERIFY(m_sim.server().notify(m_sim.projectUid(), "#pos", QJsonObject{{"mac", "a1b2"}, {"x", 1}}) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(dock.model()->rowCount(), 1, kWaitMs);
        const IProperties first = dock.model()->getItem(0);
        QCOMPARE(first.value("channel").toString(), QStringLiteral("pos"));
        QCOMPARE(first.value("mac").toString(), QStringLiteral("A1B2"));
        QCOMPARE(first.value("text").toString(),
                 QStringLiteral("{\"data\":{\"mac\":\"a1b2\",\"x\":1},\"subscription\":\"#pos\"}"));
        // The text names no time zone, so it is parsed as local time. setTimeSpec() then declares
        // the same figures to be UTC without converting them, which makes the comparison hold in
        // whatever zone the test runs.
        QDateTime time = QDateTime::fromString(first.value("date_time").toString(), "yyyy-MM-dd HH:mm:ss.zzz");
        time.setTimeSpec(Qt::UTC);
        QVERIFY2(qAbs(time.msecsTo(Clock::currentDateTimeUtc())) < 10000, qPrintable(time.toString(Qt::ISODate)));

        // Unchecking the document's channel sends nothing and takes no more of its rows.
        stream()->clearReceivedMessages();
        channelBox(dock, "pos")->setChecked(false);
        QVERIFY(m_sim.server().notify(m_sim.projectUid(), "#pos", QJsonObject{{"mac", "a1b3"}}) > 0);
        // Sent after the "pos" message on the same stream. Once this row has arrived, the earlier
        // message has been handled too, so two rows with the alarm second show that "pos" was
        // passed over and is not merely late.
        QVERIFY(m_sim.server().notify(m_sim.projectUid(), "alarm", QJsonObject{{"mac", "c0de"}}) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(dock.model()->rowCount(), 2, kWaitMs);
        QCOMPARE(dock.model()->getItem(1).value("channel").toString(), QStringLiteral("alarm"));
        QVERIFY(subscriptionRequests(stream(), "delete").isEmpty());

        channelsButton(dock)->setChecked(false);
        QVERIFY(!dock.isMonitoring());
        // Only the channel the monitor asked for is given back. "pos" belongs to the project's own
        // subscriptions, and cancelling it would cut the project off from its positions.
        QTRY_COMPARE_WITH_TIMEOUT(subscriptionRequests(stream(), "delete"), QList<QStringList>{{"alarm"}}, kWaitMs);
        QVERIFY(stream()->subscriptions(m_sim.projectUid()).contains("pos"));
        QVERIFY(!stream()->subscriptions(m_sim.projectUid()).contains("alarm"));
        // Stopping keeps the rows received so far; a change of project is what clears them, as
        // projectChangeClearsAndStops() shows.
        QCOMPARE(dock.model()->rowCount(), 2);
    }

    // While the server's answer is held back, the button shows confirmed and checked channels
    // apart and the box of the waiting channel has an icon. Role 2 is used because "ota" is not
    // listed for the lower ones.
    void showsUnconfirmedChannels()
    {
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 2);
        QVERIFY(document);
        QVERIFY(monitor(dock, {"pos", "alarm"}));

        stream()->holdSubscriptionAnswers(true);
        channelBox(dock, "ota")->setChecked(true);
        QCOMPARE(channelsButton(dock)->text(), QStringLiteral("2 / 3"));
        QVERIFY(!channelBox(dock, "ota")->icon().isNull());
        QVERIFY(channelBox(dock, "pos")->icon().isNull());
        QVERIFY(channelBox(dock, "alarm")->icon().isNull());
        QCOMPARE(channelsButton(dock)->toolTip(), QStringLiteral("Selected channels: alarm, ota, pos"));
        // Nothing is expected to happen, so there is no condition to wait for. The fixed pause
        // gives a wrong confirmation the time to show up before the text is compared again.
        QTest::qWait(200);
        QCOMPARE(channelsButton(dock)->text(), QStringLiteral("2 / 3"));

        stream()->holdSubscriptionAnswers(false);
        QTRY_COMPARE_WITH_TIMEOUT(channelsButton(dock)->text(), QStringLiteral("3"), kWaitMs);
        QVERIFY(channelBox(dock, "ota")->icon().isNull());
    }

    // Without a connected stream the button springs back and nothing is sent.
    void startNeedsAConnectedStream_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<bool>("streamOpening");
        QTest::newRow("no project") << false << false;
        QTest::newRow("stream not opened") << true << false;
        QTest::newRow("stream still connecting") << true << true;
    }

    // The button's handler runs inside setChecked(), so both checks right after it already see the
    // button back up. The stream must still be connecting at that moment, which is why nothing
    // here lets the event loop run before.
    void startNeedsAConnectedStream()
    {
        QFETCH(bool, document);
        QFETCH(bool, streamOpening);
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        std::unique_ptr<Document> project;
        if (document) {
            project = DocumentBuilder::build();
            m_sim.bindDocument(project.get());
            DocumentsManager::Instance()->setCurrentDocument(project.get());
        }
        if (streamOpening) {
            QVERIFY(project->openWebSocket());
            QVERIFY(project->getWebSocket()->getStatus() != 2);
        }
        stream()->clearReceivedMessages();
        channelsButton(dock)->setChecked(true);
        QVERIFY(!channelsButton(dock)->isChecked());
        QVERIFY(!dock.isMonitoring());
        // Waits until the stream is open, so a start the dock had merely put off would be sent by
        // now. The size limit and the comparison below together demand exactly one request, the
        // project's own.
        if (streamOpening)
            QVERIFY(m_sim.waitForOwnStream(project.get()));
        QVERIFY(subscriptionRequests(stream(), "add").size() <= (streamOpening ? 1 : 0));
        if (streamOpening)
            QCOMPARE(subscriptionRequests(stream(), "add").value(0), (QStringList{"param_p", "pos", "notify"}));
    }

    // The stream closes under a running monitor: it stops at once, sends nothing to the closed
    // socket, and the socket's deletion later harms nothing.
    void stopsWhenTheStreamCloses()
    {
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        QVERIFY(monitor(dock, {"alarm"}));
        ScriptedPrompts prompts;
        const QString path = TestEnvironment::makeTempDir("closing") + "/stream.txt";
        prompts.answerSaveFile(path);
        fileButton(dock)->setChecked(true);
        // Cleared just before closing, so the "delete" requests counted below are those the
        // closing caused.
        stream()->clearReceivedMessages();

        // The checks right after closeWebSocket() run before the event loop does, so the dock must
        // have stopped within that call. The QPointer turns null when the socket object is deleted
        // later, and the wait below covers that deletion as well.
        QPointer<WebSocket> socket = document->getWebSocket();
        document->closeWebSocket();
        QVERIFY(!dock.isMonitoring());
        QVERIFY(!channelsButton(dock)->isChecked());
        // Closing the stream unchecks the file button too. A stop with the channel button leaves
        // it checked, and the next run goes on with the same file, as savesTheStream() shows.
        QVERIFY(!fileButton(dock)->isChecked());
        QVERIFY(!child<QWidget>(&dock, "widget_toolbar")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(socket.isNull(), kWaitMs);

        // The client's own farewell is all the server hears.
        QTest::qWait(200);
        QCOMPARE(subscriptionRequests(stream(), "delete").size(), 1);
        // A new stream starts afresh.
        QVERIFY(document->openWebSocket());
        QVERIFY(m_sim.waitForOwnStream(document.get()));
        QVERIFY(child<QWidget>(&dock, "widget_toolbar")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!channelBoxes(dock).isEmpty(), kWaitMs);
        QVERIFY(monitor(dock, {"alarm"}));
        QVERIFY(m_sim.server().notify(m_sim.projectUid(), "alarm", QJsonObject{{"mac", "c0de"}}) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(dock.model()->rowCount(), 1, kWaitMs);
    }

    void projectChangeClearsAndStops()
    {
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        QVERIFY(monitor(dock, {"alarm"}));
        dock.onReceiveItems({row("alarm", "one", 1)});
        QCOMPARE(dock.model()->rowCount(), 1);

        std::unique_ptr<Document> other = DocumentBuilder::build();
        // The rows and the monitor go within this call. The first project keeps its own stream
        // open, so the request that gives up "alarm" still reaches the server a moment later.
        DocumentsManager::Instance()->setCurrentDocument(other.get());
        QCOMPARE(dock.model()->rowCount(), 0);
        QVERIFY(!dock.isMonitoring());
        QVERIFY(!channelsButton(dock)->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(subscriptionRequests(stream(), "delete"), QList<QStringList>{{"alarm"}}, kWaitMs);
    }

    void filtersRows()
    {
        WebSocketWidget dock;
        auto *filterButton = child<QToolButton>(&dock, "button_filter");
        // These rows fix how the filter matches: with the case, as "only ab" is hidden for "AB",
        // and in the channel as well as in the text, as the third row has "AB" in its channel
        // alone and stays visible.
        dock.onReceiveItems({row("pos", "AB here", 1), row("pos", "only ab", 2), row("AB", "x", 3)});
        setFilter(dock, "AB");
        QCOMPARE(texts(dock, true), QStringList());

        // Return with the filter off turns it on.
        emit child<QLineEdit>(&dock, "edit_filter")->returnPressed();
        QVERIFY(filterButton->isChecked());
        QCOMPARE(texts(dock, true), QStringList{"only ab"});

        // New rows are filtered with the text of the last pass, not the one being typed.
        child<QLineEdit>(&dock, "edit_filter")->setText("here");
        // "here" stands in the box but was not confirmed, so "AB" still decides: "ab again" is
        // hidden and "AB too" stays, although neither contains "here".
        dock.onReceiveItems({row("pos", "ab again", 4), row("pos", "AB too", 5)});
        QCOMPARE(texts(dock, true), (QStringList{"only ab", "ab again"}));

        // Refresh shows every row, then filters with the box's text.
        child<QAction>(&dock, "action_refresh")->trigger();
        QCOMPARE(texts(dock, false), QStringList{"AB here"});

        filterButton->setChecked(false);
        QCOMPARE(texts(dock, true), QStringList());
    }

    // With the filter on and no stream file, a batch tries no write: Qt would warn about a
    // device that is not open once per batch.
    void filtersWithoutAFileQuietly()
    {
        // Static because qInstallMessageHandler() takes a plain function pointer, so the lambda
        // cannot capture a local list. It is cleared first, as a static would keep its content
        // over a repeated call.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
        {
            // The block destroys the dock while the handler is still in place, so a warning given
            // during its destruction counts too.
            WebSocketWidget dock;
            setFilter(dock, "AB");
            child<QToolButton>(&dock, "button_filter")->setChecked(true);
            dock.onReceiveItems({row("pos", "AB here", 1), row("pos", "no", 2)});
            QCOMPARE(texts(dock, false), QStringList{"AB here"});
        }
        // Put back before the comparison, which leaves the function when it fails.
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, QStringList());
    }

    // The whole life of a stream file: rows written when it is chosen, then appended by every
    // monitoring run, the hidden ones left out.
    void savesTheStream()
    {
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        ScriptedPrompts prompts;
        const QString path = TestEnvironment::makeTempDir("stream") + "/stream.txt";
        dock.onReceiveItems({row("pos", "AB one", 1), row("pos", "ab two", 2)});
        setFilter(dock, "AB");
        child<QToolButton>(&dock, "button_filter")->setChecked(true);

        // Choosing a file starts it anew: the older content must be gone afterwards. The
        // monitoring runs that follow append instead.
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("from an earlier session\n");
        stale.close();
        prompts.answerSaveFile(path);
        fileButton(dock)->setChecked(true);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Save stream"));
        QCOMPARE(prompts.calls().at(0).filter, QStringLiteral("Text files (*.txt);;All files (*.*)"));
        // No stream file yet and no "Documents" in the test's home: the chooser starts in the
        // home folder, proposing a name of the time.
        const QString start = prompts.calls().at(0).start;
        QCOMPARE(QFileInfo(start).absolutePath(), QDir::homePath());
        QVERIFY2(QRegularExpression(QStringLiteral("^Stream \\d{4}-\\d\\d-\\d\\d \\d\\d_\\d\\d\\.txt$"))
                     .match(QFileInfo(start).fileName())
                     .hasMatch(),
                 qPrintable(start));
        QCOMPARE(dock.getFileName(), path);
        QCOMPARE(fileButton(dock)->toolTip(), QStringLiteral("Save data into file: ") + path);
        // The visible row received before the file was chosen is written at once; "ab two" is
        // hidden by the filter and left out.
        QCOMPARE(readAll(path), fileLine(1, "AB one"));
        // Closed again: nothing is monitoring.
        QVERIFY(dock.closeFile());
        QVERIFY(fileButton(dock)->isChecked());

        QVERIFY(monitor(dock, {"alarm"}));
        dock.onReceiveItems({row("alarm", "AB three", 3), row("alarm", "ab four", 4)});
        // The stop finishes the writing before it returns, so the file is compared right away
        // without a wait.
        channelsButton(dock)->setChecked(false);
        QCOMPARE(readAll(path), fileLine(1, "AB one") + fileLine(3, "AB three"));

        // Started again at once, before the server answered the stop: the channel is asked
        // for again and confirmed.
        stream()->clearReceivedMessages();
        channelsButton(dock)->setChecked(true);
        QVERIFY(dock.isMonitoring());
        QTRY_COMPARE_WITH_TIMEOUT(subscriptionRequests(stream(), "add"), QList<QStringList>{{"alarm"}}, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(stream()->subscriptions(m_sim.projectUid()).contains("alarm"), kWaitMs);
        // The server's answer reaches the dock a moment after the server has the channel.
        QTRY_COMPARE_WITH_TIMEOUT(channelsButton(dock)->text(), QStringLiteral("1"), kWaitMs);
        dock.onReceiveItems({row("alarm", "AB five", 5)});
        // From here rows are written whatever their text. "ab four" becomes visible again in the
        // table but is not written afterwards: a row is judged when it arrives.
        child<QToolButton>(&dock, "button_filter")->setChecked(false);
        dock.onReceiveItems({row("alarm", "ab six", 6)});
        channelsButton(dock)->setChecked(false);
        QCOMPARE(readAll(path), fileLine(1, "AB one") + fileLine(3, "AB three") + fileLine(5, "AB five")
                                    + fileLine(6, "ab six"));

        // Unchecked: nothing more is written; a cancelled chooser leaves the button unchecked.
        fileButton(dock)->setChecked(false);
        QCOMPARE(fileButton(dock)->toolTip(), QStringLiteral("Save data into file"));
        QVERIFY(monitor(dock, {"alarm"}));
        dock.onReceiveItems({row("alarm", "AB seven", 7)});
        // An empty name is how a cancelled chooser answers. The path of the former file must not
        // be taken up again.
        prompts.answerSaveFile(QString());
        fileButton(dock)->setChecked(true);
        QVERIFY(!fileButton(dock)->isChecked());
        dock.onReceiveItems({row("alarm", "AB eight", 8)});
        channelsButton(dock)->setChecked(false);
        // The four lines are one, three, five and six. "AB seven" came with the file button
        // unchecked and "AB eight" after the cancelled chooser.
        QCOMPARE(readAll(path).count('\n'), 4);
    }

    void reportsAFileItCannotOpen()
    {
        WebSocketWidget dock;
        ScriptedPrompts prompts;
        CapturedLog log;
        // QFile creates no missing folders, so opening this path fails. The button stays checked
        // in that case, unlike after a cancelled chooser, and the log gets a single warning.
        const QString path = TestEnvironment::makeTempDir("unopenable") + "/missing/folder/stream.txt";
        prompts.answerSaveFile(path);
        fileButton(dock)->setChecked(true);
        QVERIFY(fileButton(dock)->isChecked());
        QCOMPARE(log.warnings.size(), 1);
        QVERIFY2(log.warnings.at(0).startsWith("WebSocketWidget: file is not opened (" + path + "): "),
                 qPrintable(log.warnings.at(0)));
        QVERIFY(!QFile::exists(path));
    }

    void copiesVisibleRows()
    {
        WebSocketWidget dock;
        dock.onReceiveItems({row("pos", "AB 0", 0), row("pos", "x 1", 1), row("pos", "AB 2", 2), row("pos", "AB 3", 3)});
        setFilter(dock, "AB");
        child<QToolButton>(&dock, "button_filter")->setChecked(true);
        auto indented = [&dock](const QList<int> &rows) {
            QString text;
            for (int r : rows)
                text += QString::fromUtf8(
                    QJsonDocument(dock.model()->getItem(r).value("object").toJsonObject()).toJson(QJsonDocument::Indented));
            return text;
        };
        auto *copy = child<QAction>(&dock, "action_copy");
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), indented({0, 2, 3}));

        // With a selection, only its visible rows are copied: row 1 is hidden and drops out. The
        // others come in table order, 0 before 3, not in the order they were selected.
        selectRows(dock, {3, 1, 0});
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), indented({0, 3}));
    }

    // Hidden selected rows go too; each run of adjacent rows leaves in one removal.
    void deletesSelectedRows_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("removals");
        QTest::newRow("none") << QList<int>{} << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"} << 0;
        // Selected in mixed order, the rows form three runs: 1 to 3, 5 alone, and 7 to 9. That
        // makes three removals and leaves 0, 4 and 6.
        QTest::newRow("runs and singles")
            << QList<int>{9, 1, 2, 3, 5, 7, 8} << QStringList{"0", "4", "6"} << 3;
        QTest::newRow("hidden ones") << QList<int>{0, 4} << QStringList{"1", "2", "3", "5", "6", "7", "8", "9"} << 2;
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << QStringList{} << 1;
    }

    void deletesSelectedRows()
    {
        QFETCH(QList<int>, selected);
        WebSocketWidget dock;
        WebSocketData::PropetiesList rows;
        // Rows 0 and 4 are on another channel. Their texts are bare digits, so the filter "pos"
        // matches by channel and hides these two.
        for (int i = 0; i < 10; ++i)
            rows << row(i == 0 || i == 4 ? "alarm" : "pos", QString::number(i), i);
        dock.onReceiveItems(rows);
        setFilter(dock, "pos");
        child<QToolButton>(&dock, "button_filter")->setChecked(true);
        QCOMPARE(texts(dock, true), (QStringList{"0", "4"}));
        selectRows(dock, selected);
        int removals = 0;
        // The model emits rowsRemoved() once per removed range, so the counter tells removal by
        // runs from removal row by row.
        connect(dock.model(), &QAbstractItemModel::rowsRemoved, this, [&removals] { ++removals; });
        child<QAction>(&dock, "action_delete")->trigger();
        QTEST(allTexts(dock), "left");
        QTEST(removals, "removals");
    }

    // Batches that push the oldest rows out, a Delete of hidden rows, a clear and a new filter
    // text between batches: every row is hidden exactly when the filter leaves it out, the
    // visible rows stand one under the other, and every other one of them is drawn on the
    // alternate base.
    void keepsRowStatesThroughBatches_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("filter");
        QTest::newRow("oldest rows pushed out") << QString() << "keep";
        QTest::newRow("hidden rows deleted") << "delete" << "keep";
        QTest::newRow("cleared") << "clear" << "keep";
        QTest::newRow("filter text changed") << "filter" << "drop";
        QTest::newRow("filter turned off") << "off" << "";
    }

    void keepsRowStatesThroughBatches()
    {
        QFETCH(QString, between);
        QFETCH(QString, filter);
        WebSocketWidget dock;
        dock.resize(700, 500);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        // Six batches of 16 rows meet a limit of 40, so the later ones push out older rows.
        // Whatever happens in between, the 64 rows that follow are more than the limit, and the
        // table ends with the rows numbered 56 to 95.
        dock.model()->setLimit(40);
        setFilter(dock, "keep");
        auto *filterButton = child<QToolButton>(&dock, "button_filter");
        filterButton->setChecked(true);
        auto batch = [](int first) {
            WebSocketData::PropetiesList rows;
            for (int n = first; n < first + 16; ++n)
                rows << row("pos", QStringLiteral("%1 %2").arg(n % 3 == 0 || n % 7 == 0 ? "drop" : "keep").arg(n), n);
            return rows;
        };
        dock.onReceiveItems(batch(0));
        dock.onReceiveItems(batch(16));
        if (between == "delete") {
            // A row reads "drop" when its number divides by 3 or 7. Rows 0, 3, 6 and 7 are hidden
            // ones and row 8 is visible, so the removal mixes both kinds, and 6 to 8 form one run.
            selectRows(dock, {0, 3, 6, 7, 8});
            child<QAction>(&dock, "action_delete")->trigger();
        } else if (between == "clear") {
            child<QToolButton>(&dock, "button_clear")->click();
        } else if (between == "filter") {
            setFilter(dock, "drop");
        } else if (between == "off") {
            filterButton->setChecked(false);
        }
        for (int first = 32; first < 96; first += 16)
            dock.onReceiveItems(batch(first));
        QCoreApplication::processEvents();

        auto *table = child<QTableView>(&dock, "table");
        const QHeaderView *rows = table->verticalHeader();
        QCOMPARE(dock.model()->rowCount(), 40);
        QCOMPARE(rows->count(), 40);
        // A selected row is painted in the highlight colour, which would hide the base colour
        // compared below.
        table->selectionModel()->clear();
        table->repaint();
        const QImage image = table->viewport()->grab().toImage();
        const QColor base = table->palette().color(QPalette::Base);
        const QColor alternate = table->palette().color(QPalette::AlternateBase);
        QVERIFY(base != alternate);
        int visible = 0;
        int painted = 0;
        for (int r = 0; r < dock.model()->rowCount(); ++r) {
            const QString text = dock.model()->getItem(r).value("text").toString();
            QCOMPARE(table->isRowHidden(r), !text.contains(filter));
            if (table->isRowHidden(r))
                continue;
            // Hidden rows take no height, so the position of a visible row depends just on how
            // many visible ones stand above it. A row hidden or shown by mistake shifts those
            // below it.
            QCOMPARE(rows->sectionPosition(r), visible * rows->defaultSectionSize());
            // The sample is taken half way down the row at its left edge, clear of the grid line
            // and the text. Rows scrolled out of the picture are skipped; the last check of the
            // test makes sure that enough were compared.
            const int y = table->rowViewportPosition(r) + rows->sectionSize(r) / 2;
            if (y >= 0 && y < image.height()) {
                // The colour goes by the count of visible rows, not by the row number. With rows 0
                // and 2 visible and row 1 hidden, row 2 must be on the alternate base.
                QCOMPARE(image.pixelColor(1, y), visible % 2 ? alternate : base);
                ++painted;
            }
            ++visible;
        }
        QCOMPARE(rows->hiddenSectionCount(), dock.model()->rowCount() - visible);
        QVERIFY(painted > 4);
    }

    void clearsFromTheToolbar()
    {
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        // The toolbar is disabled without a project, and click() does nothing on a disabled
        // button, so the test opens one first.
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        dock.onReceiveItems({row("pos", "one", 1), row("pos", "two", 2)});
        child<QToolButton>(&dock, "button_clear")->click();
        QCOMPARE(dock.model()->rowCount(), 0);
    }

    void offersRowActionsForASelection()
    {
        WebSocketWidget dock;
        dock.resize(600, 400);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        dock.onReceiveItems({row("pos", "one", 1), row("pos", "two", 2)});
        auto *table = child<QTableView>(&dock, "table");
        // A point in the middle of a cell of the first row. The dock has to be on screen before
        // this, so that the table is laid out and the cell has a real place.
        const QPoint inside = table->visualRect(dock.model()->index(0, 1)).center();

        QList<MenuEntry> entries = runContextMenu(table->viewport(), inside);
        QCOMPARE(entryTexts(entries), (QStringList{"&Copy", "&Delete", "C&lear", "&Refresh"}));
        // With nothing selected, the two entries that work on rows are greyed out while the others
        // remain usable.
        QCOMPARE(enabledEntries(entries), (QStringList{"C&lear", "&Refresh"}));

        selectRows(dock, {1});
        // The menu opens over the first row while the second is selected. Delete must go by the
        // selection and not by the row under the pointer, so "one" is what remains.
        entries = runContextMenu(table->viewport(), inside, "&Delete");
        QCOMPARE(enabledEntries(entries), (QStringList{"&Copy", "&Delete", "C&lear", "&Refresh"}));
        QCOMPARE(allTexts(dock), QStringList{"one"});
    }

    // Rows are on disk while the monitor runs, not only once it stops; a run appended to a
    // file that does not end in a line break starts on a line of its own.
    void streamFileLosesNothing()
    {
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        ScriptedPrompts prompts;
        const QString path = TestEnvironment::makeTempDir("flushedstream") + "/stream.txt";
        prompts.answerSaveFile(path);
        fileButton(dock)->setChecked(true);
        // The dock does not hold the file open between runs, so the test can replace its content
        // here. The next run finds a last line without a break and must end it before its own
        // first row.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Stat");
        file.close();

        QVERIFY(monitor(dock, {"alarm"}));
        dock.onReceiveItems({row("alarm", "one", 1)});
        // Read while the monitor is still running: the row has to reach the disk without a stop to
        // push it out. The writing happens beside the window's thread, so the check waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(path), "Stat\n" + fileLine(1, "one"), kWaitMs);
        QVERIFY(dock.isMonitoring());
        channelsButton(dock)->setChecked(false);
        QCOMPARE(readAll(path), "Stat\n" + fileLine(1, "one"));
    }

    // A disk that takes its time with the stream file never holds the window: the rows go on
    // to the table while the disk waits, and reach the file whole and in order once it writes
    // again. A disk that takes nothing more by the time the monitor stops costs the stop a
    // moment only, and the window says how many rows the file misses.
    void aSlowDiskNeverHoldsTheWindow()
    {
        // Declared before the dock and so destroyed after it, which keeps the simulated disk in
        // place until the dock and its writer are done.
        TestDisk disk;
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        ScriptedPrompts prompts;
        const QString path = TestEnvironment::makeTempDir("slowstream") + "/stream.txt";
        QVERIFY(monitor(dock, {"alarm"}));
        prompts.answerSaveFile(path);
        fileButton(dock)->setChecked(true);
        auto *state = child<QLabel>(&dock, "label_file_state");

        disk.close();
        // One row goes first, and the test waits until its write hangs on the closed disk. The 99
        // rows that follow then certainly have to queue behind it.
        dock.onReceiveItems(rows(0, 1));
        QTRY_COMPARE_WITH_TIMEOUT(disk.writesWaiting(), 1, kWaitMs); // the writer waits for the disk
        dock.onReceiveItems(rows(1, 100));
        QCOMPARE(dock.model()->rowCount(), 100);
        // Still a single waiting write: the new rows wait in memory and did not start writes of
        // their own.
        QCOMPARE(disk.writesWaiting(), 1);
        disk.open();
        // The disk takes data again, so the stop writes out the queue before it returns and no row
        // is reported missing.
        channelsButton(dock)->setChecked(false);
        QCOMPARE(readAll(path), fileLines(0, 100));
        QVERIFY(state->isHidden());

        // Stopped while the disk takes nothing at all.
        QVERIFY(monitor(dock, {"alarm"}));
        disk.close();
        dock.onReceiveItems(rows(100, 101));
        QTRY_COMPARE_WITH_TIMEOUT(disk.writesWaiting(), 1, kWaitMs);
        // Row 100 is in the write that hangs, and rows 101 to 199 wait behind it. The stop gives
        // up on those 99 and reports them. Row 100 is not counted, as its write may still end
        // well, which is why the file finally holds rows 0 to 100.
        dock.onReceiveItems(rows(101, 200));
        channelsButton(dock)->setChecked(false); // would wait for the disk for ever
        QVERIFY(!state->isHidden());
        QCOMPARE(state->text(), QStringLiteral("The stream file %1 misses 99 rows: the disk did not take them.")
                                    .arg(QDir::toNativeSeparators(path)));
        disk.open();
        // The write under way ends on its own, and nothing is written after it.
        QTRY_COMPARE(disk.writesWaiting(), 0);
        QTRY_COMPARE(readAll(path), fileLines(0, 101));
    }

    // A full disk that gets room again: the window says once that the stream file is not
    // written, then that it is written again and how many rows it lost; the file says where
    // they are missing and goes on in order, without a piece of a row.
    void aFullDiskThatFreesAgain()
    {
        TestDisk disk;
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        ScriptedPrompts prompts;
        CapturedLog log;
        const QString path = TestEnvironment::makeTempDir("fullstream") + "/stream.txt";
        QVERIFY(monitor(dock, {"alarm"}));
        prompts.answerSaveFile(path);
        fileButton(dock)->setChecked(true);
        auto *state = child<QLabel>(&dock, "label_file_state");
        dock.onReceiveItems(rows(0, 10));
        QTRY_COMPARE_WITH_TIMEOUT(readAll(path), fileLines(0, 10), kWaitMs);

        // Ten bytes are far less than one line, so the disk takes the start of a row and then
        // refuses. The comparison with the first ten lines below shows that this piece was taken
        // out of the file again.
        disk.setRoom(10); // a piece of a row, then nothing
        dock.onReceiveItems(rows(10, 30));
        const QString failed = QStringLiteral("The stream file %1 could not be written (No space left on device)")
                                   .arg(QDir::toNativeSeparators(path));
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(failed), kWaitMs);
        QVERIFY(!state->isHidden());
        QCOMPARE(readAll(path), fileLines(0, 10));

        disk.setRoom(std::numeric_limits<qint64>::max());
        // A while later: a disk that takes lines again for good.
        Clock::advanceMs(LineFileWriter::SteadyAfterFailureMs);
        dock.onReceiveItems(rows(30, 40));
        QTRY_VERIFY_WITH_TIMEOUT(state->text().contains(QStringLiteral(" is written again; ")), kWaitMs);
        const QRegularExpression again(QStringLiteral("^The stream file .* is written again; ([0-9,]+) rows could not be written to it\\.$"));
        const QRegularExpressionMatch match = again.match(state->text());
        QVERIFY2(match.hasMatch(), qPrintable(state->text()));
        // The exact number depends on how the writer split the 20 rows that met the full disk, so
        // a range is checked. The number is read with the locale because the message may group its
        // digits.
        const int lost = QLocale().toInt(match.captured(1));
        QVERIFY2(lost >= 1 && lost <= 20, qPrintable(QString::number(lost)));
        channelsButton(dock)->setChecked(false);
        QCOMPARE(log.warnings.filter("could not be written (").size(), 1);
        // The lost rows are the first ones after the failure, without gaps: with 20 lost the file
        // goes on at row 30, with 5 lost at row 15. The line that counts them stands exactly where
        // they would have been.
        QCOMPARE(readAll(path), fileLines(0, 10)
                                    + QStringLiteral("(%1 lines missing here: the disk did not take them)\n").arg(lost).toUtf8()
                                    + fileLines(10 + lost, 40));
    }

    // A row's time and MAC show whole at the dock's first size, and typing into the filter,
    // which brings up its clear button, moves none of the toolbar's controls, however wide
    // the dock is.
    void showsRowsAndToolbarSteadily_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("first size") << 0;
        QTest::newRow("docked narrow") << 700;
    }

    void showsRowsAndToolbarSteadily()
    {
        QFETCH(int, width);
        WebSocketWidget dock;
        CurrentDocumentReset reset;
        const auto document = openProject(dock, 0);
        QVERIFY(document);
        // Zero stands for the size the dock takes by itself, so it is left alone.
        if (width > 0)
            dock.resize(width, dock.height());
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        IProperties wide = row("pos", "one", 1);
        wide.insert("date_time", "2026-12-28 20:58:48.888");
        wide.insert("mac", "70B3D5FFFE0A0001");
        dock.onReceiveItems({wide});
        auto *table = child<QTableView>(&dock, "table");
        // What the cells of a column ask for to show their text whole.
        const QAbstractItemView *cells = table;
        // The widths are asked for through the base class pointer because QTableView declares
        // sizeHintForColumn() protected, while it is public in QAbstractItemView.
        for (int column : {int(WebSocketModel::ColumnTime), int(WebSocketModel::ColumnMac)}) {
            QVERIFY2(table->columnWidth(column) >= cells->sizeHintForColumn(column),
                     qPrintable(QStringLiteral("column %1: %2 < %3").arg(column).arg(table->columnWidth(column))
                                    .arg(cells->sizeHintForColumn(column))));
        }

        QList<QWidget *> controls;
        for (const char *name : {"button_filter", "button_clear", "button_scrolling", "button_file", "limit_spinbox"})
            controls << child<QWidget>(&dock, name);
        // The places are taken while the filter box is empty and compared after typing, when the
        // box has its clear button. No Return is sent, so the typing alone must not move the
        // controls.
        QList<QPoint> before;
        for (QWidget *control : controls)
            before << control->pos();
        QTest::keyClicks(child<QLineEdit>(&dock, "edit_filter"), QStringLiteral("a1b2"));
        QCoreApplication::processEvents();
        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls.at(i)->pos(), before.at(i));
    }

    // Starts ScreenChecks::monitoringWithFilter in the child process, on a virtual screen large
    // enough for its 1100 by 600 window. When the check was skipped, the returned text holds the
    // reason for that, so the flag has to be looked at before the text is taken for a failure.
    void screenshot()
    {
        const QString folder = shotsFolder();
        bool skipped = false;
        const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("monitoringWithFilter"), folder, &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Loads the picture again to show that the child really wrote a readable one. The file
        // name must stay the same as the one ScreenChecks saves under.
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("stream_monitor.png"))).isNull());
    }
};

namespace {
// Handed to the main macro below, so the same program can run the picture check when it is started
// as the child.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// The .moc file included after this holds the meta-object code of both Q_OBJECT classes. They are
// declared in a source file and not in a header, so without that include the program would not
// link.
MORVANDE_TEST_MAIN_WITH_CHILD(TestWebSocketWidget, runChecks)
#include "tst_websocketwidget.moc"
