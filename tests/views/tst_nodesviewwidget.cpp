/*
 * Tests the panel that lists a project's nodes by driving its actions, keys, clicks and context
 * menu and comparing the table, the nodes model, the settings and the message boxes with what is
 * expected. A test function builds its own Panel, which loads the small project below and makes it
 * the current document of the DocumentsManager singleton. Signal spies, scripted prompts and
 * scripted dialogs have to be in place before the action that sets them off. Besides the current
 * document, the tests share the saved panel settings, which are cleared before each run.
 */
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "importexport/importerrorsdialog.h"
#include "support/contextmenu.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/fakeimport.h"
#include "support/notifycount.h"
#include "support/scriptedprompts.h"
#include "support/tableselection.h"
#include "support/testenvironment.h"
#include "support/windowshortcuts.h"
#include "support/widgetlookup.h"
#include "views/nodesviewmodel.h"
#include "views/nodesviewwidget.h"
#include "views/verifynodesdialog.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// One anchor holding "AABBCC00A001" (CP); free nodes "AABBCC00B001" (WIN), "...B002" (TO),
// "...B003" (CP), all heard 5 s ago, and "...B004" (CP), silent for a day.
const char *const kProject = R"({
    "anchors": [{"name": "A1", "area": "Hall", "mac": "AABBCC00A001"}],
    "nodes": [{"mac": "AABBCC00A001", "heard": 5}, {"mac": "AABBCC00B001", "heard": 5},
              {"mac": "AABBCC00B002", "heard": 5}, {"mac": "AABBCC00B003", "heard": 5},
              {"mac": "AABBCC00B004", "heard": 86400}]})";

// These repeat the addresses in kProject and have to change with it. As text they ascend in the
// order given here, so a sorted list shows them in this order too.
const QString kAssociated = QStringLiteral("AABBCC00A001");
const QString kWin = QStringLiteral("AABBCC00B001");
const QString kTo = QStringLiteral("AABBCC00B002");
const QString kCp = QStringLiteral("AABBCC00B003");
const QString kSilent = QStringLiteral("AABBCC00B004");

// The panel over the current project, built as the main window builds it: the panel
// first, then the project made current.
struct Panel
{
    // The initialiser list builds the document, then the panel is default-constructed, and only
    // then does this body run, so the panel exists before there is a current document for it.
    Panel()
        : document(DocumentBuilder::build(QLatin1String(kProject)))
    {
        // The project text carries no types, so they are set here. The associated node is a CP as
        // well, so a test that lists CP nodes can still tell free from associated.
        const QHash<QString, QString> types = {
                {kAssociated, "CP"}, {kWin, "WIN"}, {kTo, "TO"}, {kCp, "CP"}, {kSilent, "CP"}};
        for (auto it = types.constBegin(); it != types.constEnd(); ++it)
            node(it.key())->setType(it.value());
        // Comes last so that the nodes already have their types when the document becomes current.
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    // Gives null for a node that is no longer in the document; deleteNodes() relies on that to
    // prove a removal.
    DataNode *node(const QString &mac) const { return DocumentBuilder::node(document.get(), mac); }
    QTableView *table() const { return child<QTableView>(&panel, "table"); }
    NodesViewModel *model() const { return panel.getModel(); }
    // Actions and widgets are looked up by a name string, so a renamed one shows up when the test
    // runs and not when it is compiled.
    QAction *action(const char *name) const { return child<QAction>(&panel, name); }
    QToolButton *filterButton() const { return child<QToolButton>(&panel, "button_filter"); }

    // MAC addresses of the listed nodes, sorted.
    QStringList listed() const
    {
        // Rows whose address belongs to no node of the document, such as the entry row at the end,
        // are left out. For the five nodes with the associated one filtered out, the result has
        // four addresses.
        QStringList macs;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QString mac = model()->index(row, NodesViewModel::ColumnMac).data().toString();
            if (DocumentBuilder::node(document.get(), mac))
                macs.append(mac);
        }
        // Sorting makes the result independent of the table's row order, so an expected list must
        // be sorted before it is compared.
        macs.sort();
        return macs;
    }

    // Selects the nodes' rows, the last one current, as ctrl-clicks would.
    void select(const QStringList &macs)
    {
        // The nodes must be listed at this point, so a test that selects the associated node first
        // ticks actionAssociated. An empty list of addresses gives no cells and so no clicks.
        QList<QModelIndex> cells;
        for (const QString &mac : macs)
            cells.append(model()->findData(node(mac)));
        selectRowsInTurn(table(), cells);
    }

    // The texts come in row order, not in the order of selection: choosing kSilent and then kTo
    // gives kTo, kSilent.
    QStringList selectedMacs() const { return selectedRowTexts(table(), NodesViewModel::ColumnMac); }

    // Members are destroyed in reverse order: first reset, then the panel, then the document. The
    // document must stay the first member so that its nodes outlive the panel that shows them.
    std::unique_ptr<Document> document;
    NodesViewWidget panel;
    CurrentDocumentReset reset;
};

QStringList macsOf(const QList<DataNode *> &nodes)
{
    QStringList macs;
    for (const DataNode *node : nodes)
        macs.append(node->getMac());
    return macs;
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once per row.
class TestNodesViewWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void filterButtonText();
    void filterListsNodes_data();
    void filterListsNodes();
    void inactivityRestored_data();
    void inactivityRestored();
    void selectionToModel();
    void selectionFromModel();
    void deleteNodes_data();
    void deleteNodes();
    void contextMenuStates_data();
    void contextMenuStates();
    void checkMacWithoutErrors();
    void checkMacOpensOneDialog();
    void timerRepaintsLastHeard();
    void parameterReportsRepaintVersions_data();
    void parameterReportsRepaintVersions();
    void refreshKey();
    void importRuns_data();
    void importRuns();
};

// Qt Test calls this before each test function and before each data row. It drops the whole
// settings group, since a panel saves its state there and the next one would otherwise start with
// it.
void TestNodesViewWidget::init()
{
    QSettings().remove(QStringLiteral("NodesViewWidget"));
}

void TestNodesViewWidget::filterButtonText()
{
    Panel panel;
    QVERIFY(panel.filterButton()->isChecked());
    QCOMPARE(panel.filterButton()->text(), QStringLiteral("Free nodes: WIN, TO, PC"));
    // setChecked() emits toggled() but not triggered(), so the panel has to follow the check state
    // and not just clicks in the menu.
    panel.action("actionAssociated")->setChecked(true);
    QCOMPARE(panel.filterButton()->text(), QStringLiteral("All nodes: WIN, TO, PC"));
    panel.action("actionTO")->setChecked(false);
    QCOMPARE(panel.filterButton()->text(), QStringLiteral("All nodes: WIN, PC"));
    QCOMPARE(panel.filterButton()->menu()->actions().size(), 5);
}

void TestNodesViewWidget::filterListsNodes_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("unticked");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("expected");

    const QStringList everyNode = {kAssociated, kWin, kTo, kCp, kSilent};
    // At the start the filter is on and hides associated nodes, so four of the five nodes are
    // listed.
    QTest::newRow("at start") << true << QStringList() << QStringList() << QStringList{kWin, kTo, kCp, kSilent};
    QTest::newRow("associated too") << true << QStringList() << QStringList{"actionAssociated"} << everyNode;
    QTest::newRow("free WIN only") << true << QStringList{"actionTO", "actionCP"} << QStringList()
                                   << QStringList{kWin};
    // With the button off the ticks no longer count: the TO node is listed although its type is
    // unticked, and so is the associated node.
    QTest::newRow("filter off") << false << QStringList{"actionTO"} << QStringList() << everyNode;
    // Associated is unticked from the start, so these three make four. With nothing ticked the
    // list is not empty but complete, as if there were no filter.
    QTest::newRow("all four unticked")
            << true << QStringList{"actionWIN", "actionTO", "actionCP"} << QStringList() << everyNode;
}

void TestNodesViewWidget::filterListsNodes()
{
    QFETCH(bool, on);
    QFETCH(QStringList, unticked);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, expected);
    Panel panel;
    for (const QString &name : ticked)
        panel.action(qPrintable(name))->setChecked(true);
    for (const QString &name : unticked)
        panel.action(qPrintable(name))->setChecked(false);
    // The button also has a menu, so the click is aimed near its top left corner and not at the
    // centre, where mouseClick() would put it. The next check proves that it switched the button.
    if (!on)
        QTest::mouseClick(panel.filterButton(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(panel.filterButton()->isChecked(), on);
    expected.sort();
    QCOMPARE(panel.listed(), expected);
}

void TestNodesViewWidget::inactivityRestored_data()
{
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("seconds");
    QTest::newRow("nothing saved") << QVariant() << "Unlimited" << 0;
    QTest::newRow("ten minutes") << QVariant(600) << "10 Minutes" << 600;
    QTest::newRow("one hour") << QVariant(3600) << " 1 Hour" << 3600;
    // A number that matches no choice falls back to ten minutes: 1234 is shown as "10 Minutes" and
    // used and saved as 600.
    QTest::newRow("unknown value") << QVariant(1234) << "10 Minutes" << 600;
    // Text that is not a number counts as 0, which means no limit, and does not take the
    // ten-minute fallback.
    QTest::newRow("not a number") << QVariant("soon") << "Unlimited" << 0;
}

void TestNodesViewWidget::inactivityRestored()
{
    QFETCH(QVariant, saved);
    QFETCH(QString, shown);
    QFETCH(int, seconds);
    // An invalid QVariant stands for a key that is absent, so nothing is written for that row.
    if (saved.isValid())
        QSettings().setValue(QStringLiteral("NodesViewWidget/inactivity"), saved);
    {
        // The inner block destroys the panel before the setting is read back, so a value saved as
        // late as its destructor is still seen.
        Panel panel;
        QCOMPARE(child<QComboBox>(&panel.panel, "combobox_inactivity")->currentText(), shown);
        QCOMPARE(panel.model()->getInterval(), seconds);
        // The silent node was last heard 86400 s ago, which is beyond both 600 and 3600, so it is
        // listed only when the interval is 0.
        QCOMPARE(panel.listed().contains(kSilent), seconds == 0);
    }
    QCOMPARE(QSettings().value(QStringLiteral("NodesViewWidget/inactivity")).toInt(), seconds);
}

void TestNodesViewWidget::selectionToModel()
{
    Panel panel;
    QSignalSpy notices(panel.nodes(), &NodesModel::NotifyNodeEvent);
    panel.select({kWin, kCp});
    // The nodes model puts the node clicked last first, while the table reports the same two in
    // row order.
    QCOMPARE(macsOf(panel.nodes()->getSelectedNodes()), (QStringList{kCp, kWin}));
    QCOMPARE(countNotifications(notices, Select), 2); // one per click, none echoed
    QCOMPARE(panel.selectedMacs(), (QStringList{kWin, kCp}));
}

void TestNodesViewWidget::selectionFromModel()
{
    Panel panel;
    // A table 60 pixels high has little room for rows, so the selection must not depend on the
    // nodes being in view.
    panel.table()->resize(400, 60);
    QSignalSpy notices(panel.nodes(), &NodesModel::NotifyNodeEvent);
    QSignalSpy tableSelection(panel.table()->selectionModel(), &QItemSelectionModel::selectionChanged);
    panel.nodes()->setSelectedNodes(nullptr, {panel.node(kSilent), panel.node(kTo)});
    QCOMPARE(panel.selectedMacs(), (QStringList{kTo, kSilent}));
    // Both rows have to be selected in one step; selecting them one by one would give two signals
    // here.
    QCOMPARE(tableSelection.count(), 1);
    // The single notice is the one from setSelectedNodes(). A second would mean that the table had
    // sent its new selection back to the model.
    QCOMPARE(countNotifications(notices, Select), 1);
    // The model keeps the order it was given, which also shows that the table did not overwrite it
    // with row order.
    QCOMPARE(macsOf(panel.nodes()->getSelectedNodes()), (QStringList{kSilent, kTo}));
}

void TestNodesViewWidget::deleteNodes_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("text");
    // The button is held as an int, a type Qt Test can store without registration, and is cast
    // back where it is used.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("only associated") << QStringList{kAssociated} << "Associated items cannot be deleted!"
                                     << int(QMessageBox::Ok) << QStringList();
    QTest::newRow("nothing selected") << QStringList() << "No items selected!" << int(QMessageBox::Ok)
                                      << QStringList();
    // Three nodes are selected and one is associated, so the question counts 3 - 1 = 2. Yes
    // removes just those two.
    QTest::newRow("two free, one associated")
            << QStringList{kWin, kAssociated, kTo}
            << "Do you want to delete 2 not associated items?\n(1 item is associated and cannot be deleted)"
            << int(QMessageBox::Yes) << QStringList{kWin, kTo};
    QTest::newRow("three free, yes") << QStringList{kWin, kTo, kCp} << "Do you want to delete 3 selected items?"
                                     << int(QMessageBox::Yes) << QStringList{kWin, kTo, kCp};
    QTest::newRow("three free, no") << QStringList{kWin, kTo, kCp} << "Do you want to delete 3 selected items?"
                                    << int(QMessageBox::No) << QStringList();
}

void TestNodesViewWidget::deleteNodes()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(QStringList, removed);
    Panel panel;
    // The associated node is hidden at the start and has no row to select until this is ticked.
    panel.action("actionAssociated")->setChecked(true);
    panel.select(selected);
    // Taken after the filter change and before the key press, so the only difference left to find
    // is the deletion.
    const QStringList before = panel.listed();

    ScriptedPrompts prompts;
    // The answer must be queued before the key press, because the message box appears while the
    // key is being handled.
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    QTest::keyClick(panel.table(), Qt::Key_Delete);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Deleting..."));
    QCOMPARE(prompts.calls().at(0).text, text);
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);

    QStringList expected = before;
    for (const QString &mac : removed) {
        expected.removeOne(mac);
        // The node has to be gone from the document itself, not just from the table.
        QVERIFY(panel.node(mac) == nullptr);
    }
    QCOMPARE(panel.listed(), expected);
    QVERIFY(panel.node(kAssociated));
}

void TestNodesViewWidget::contextMenuStates_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("enabled");

    const QString close = QStringLiteral("&Close association");
    const QString remove = QStringLiteral("&Delete (Del)");
    // These entries do not depend on the selection, so they are expected in each row. The lists
    // are compared in menu order, which is why they follow the close and delete entries.
    const QStringList always = {"Copy to Clipboard", "Export All as CSV", "&Import CSV", "&Refresh (F5)"};
    QTest::newRow("free node") << QStringList{kWin} << QStringList{remove} + always;
    // One associated node in the selection is enough to enable closing, and one free node is
    // enough to enable deletion.
    QTest::newRow("associated node") << QStringList{kAssociated, kWin} << QStringList{close, remove} + always;
    QTest::newRow("entry row only") << QStringList() << always;
}

void TestNodesViewWidget::contextMenuStates()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, enabled);
    Panel panel;
    panel.action("actionAssociated")->setChecked(true);
    panel.panel.resize(600, 300);
    panel.select(selected);
    // The entry row is the last one and stands for no node, so select() cannot reach it and it is
    // selected by index. It leaves both closing and deletion disabled.
    if (selected.isEmpty()) {
        const QModelIndex entry = panel.model()->index(panel.model()->rowCount() - 1, 0);
        panel.table()->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::Select
                                                                         | QItemSelectionModel::Rows);
    }
    const QList<MenuEntry> entries = runContextMenu(panel.table()->viewport(), QPoint(5, 5));
    QCOMPARE(entryTexts(entries), (QStringList{"&Close association", "&Delete (Del)", "Copy to Clipboard",
                                               "Export All as CSV", "&Import CSV", "&Refresh (F5)"}));
    QCOMPARE(enabledEntries(entries), enabled);
}

void TestNodesViewWidget::checkMacWithoutErrors()
{
    Panel panel;
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    panel.action("actionCheck")->trigger();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Check MAC addresses..."));
    QCOMPARE(prompts.calls().at(0).text, QStringLiteral("No errors found!"));
    // When there is nothing to report, the dialog must not even be created.
    QVERIFY(!panel.panel.findChild<VerifyNodesDialog *>());
}

void TestNodesViewWidget::checkMacOpensOneDialog()
{
    Panel panel;
    // Only the mac_address value changes. The node is still looked up by kWin at the end of the
    // test, so the lookup must not depend on this value.
    panel.node(kWin)->insert(QStringLiteral("mac_address"), QStringLiteral("AABBCC00FFFF"));
    ScriptedPrompts prompts;
    panel.action("actionCheck")->trigger();
    const QList<VerifyNodesDialog *> dialogs = panel.panel.findChildren<VerifyNodesDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    // Hiding keeps the dialog alive as a child of the panel. The second check must show that same
    // object again, which the comparison of the pointer lists proves.
    dialogs.first()->hide();
    panel.action("actionCheck")->trigger();
    QCOMPARE(panel.panel.findChildren<VerifyNodesDialog *>(), dialogs);
    QVERIFY(dialogs.first()->isVisible());
    QVERIFY(prompts.calls().isEmpty());
    // The error colours of the table follow the check.
    QVERIFY(panel.node(kWin)->hasErrors());
}

void TestNodesViewWidget::timerRepaintsLastHeard()
{
    Panel panel;
    QTimer *timer = panel.panel.getTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10000);
    QSignalSpy changes(panel.model(), &QAbstractItemModel::dataChanged);
    // The real interval of 10000 ms has been checked, so it is shortened to keep the test quick.
    // On a running timer setInterval() takes effect at once.
    timer->setInterval(20);
    // Waits with the event loop running, which the timer needs. Two changes show that it repeats
    // and is not a single shot.
    QTRY_VERIFY(changes.count() >= 2);
    for (const QList<QVariant> &change : qAsConst(changes)) {
        const auto first = change.at(0).toModelIndex();
        const auto last = change.at(1).toModelIndex();
        // Each repaint spans all the rows, including the entry row, but only the one column that
        // goes out of date as time passes.
        QCOMPARE(first.row(), 0);
        QCOMPARE(last.row(), panel.model()->rowCount() - 1);
        QCOMPARE(first.column(), int(NodesViewModel::ColumnLastHeard));
        QCOMPARE(last.column(), int(NodesViewModel::ColumnLastHeard));
    }
}

void TestNodesViewWidget::parameterReportsRepaintVersions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("repainted");
    QTest::newRow("fw_str unchanged") << "fw_str" << false << false;
    QTest::newRow("hw_info unchanged") << "hw_info" << false << false;
    QTest::newRow("fw_str changed") << "fw_str" << true << true;
    QTest::newRow("hw_info changed") << "hw_info" << true << true;
    // Both conditions must hold: the key is one of the two version keys and its value has changed.
    // Here the value changed but the key is a different one.
    QTest::newRow("other key changed") << "bat" << true << false;
}

void TestNodesViewWidget::parameterReportsRepaintVersions()
{
    QFETCH(QString, key);
    QFETCH(bool, changed);
    QFETCH(bool, repainted);
    Panel panel;
    QSignalSpy changes(panel.model(), &QAbstractItemModel::dataChanged);
    DataNode *node = panel.node(kTo);
    // Emitting the model's own signal runs the panel's handling without a real report. The value
    // is the same in each row, so only the key and the changed flag decide.
    emit panel.nodes()->ParameterReceived(node, key, QJsonValue(QStringLiteral("1.2")), changed);
    QCOMPARE(changes.count(), repainted ? 1 : 0);
    if (repainted) {
        const int row = panel.model()->findData(node).row();
        // Either key repaints both version cells of that node's row in one signal, so a changed
        // fw_str covers the hardware column too.
        QCOMPARE(changes.at(0).at(0).toModelIndex(), panel.model()->index(row, NodesViewModel::ColumnSwVersion));
        QCOMPARE(changes.at(0).at(1).toModelIndex(), panel.model()->index(row, NodesViewModel::ColumnHwVersion));
    }
}

void TestNodesViewWidget::refreshKey()
{
    Panel panel;
    auto *node = new DataNode();
    node->insert(QStringLiteral("uid"), QStringLiteral("AABBCC00C001"));
    node->insert(QStringLiteral("mac_address"), QStringLiteral("AABBCC00C001"));
    // A free WIN node passes the filter as it stands at the start, so only the missing refresh can
    // keep it out of the list.
    node->setType(QStringLiteral("WIN"));
    // With the model's signals blocked the panel hears nothing of the new node, so the table is
    // out of date until F5 is pressed.
    panel.nodes()->blockSignals(true);
    panel.nodes()->insertNode(node, false);
    panel.nodes()->blockSignals(false);
    QVERIFY(!panel.listed().contains("AABBCC00C001"));
    // Another F5 shortcut in the same window competes with the panel's. The key must refresh this
    // table and leave the other one alone, so its count has to stay 0. The check below makes sure
    // that the rival really is active.
    const WindowShortcuts otherDock(&panel.panel, {QKeySequence(Qt::Key_F5)});
    QVERIFY(otherDock.isActive());
    panel.table()->setFocus();
    QTest::keyClick(panel.table(), Qt::Key_F5);
    QVERIFY(panel.listed().contains("AABBCC00C001"));
    QCOMPARE(otherDock.fired(), 0);
}

void TestNodesViewWidget::importRuns_data()
{
    QTest::addColumn<int>("wizardResult");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("imported");
    // The results follow QDialog: 0 is rejected and 1 is accepted.
    QTest::newRow("wizard cancelled") << 0 << 0 << false;
    QTest::newRow("finished") << 1 << 0 << true;
    QTest::newRow("rows in error") << 1 << 3 << true;
}

void TestNodesViewWidget::importRuns()
{
    QFETCH(int, wizardResult);
    QFETCH(int, errors);
    QFETCH(bool, imported);
    Panel panel;
    JobScript script;
    script.errors = errors;
    // Must exist before the menu entry is chosen, because it stands in for the wizard and the job.
    // It is given a pointer to script, which is declared earlier and so outlives it.
    ImportSeams seams(wizardResult, &script, panel.nodes());
    QSignalSpy nodeNotices(panel.nodes(), &NodesModel::NotifyNodeEvent);
    QSignalSpy anchorNotices(panel.nodes(), &NodesModel::NotifyAnchorEvent);
    QSignalSpy trackNotices(panel.nodes(), &NodesModel::NotifyTrackEvent);
    // A MAC address made bad behind the panel's back is found by the check after the import.
    panel.node(kTo)->insert(QStringLiteral("mac_address"), QStringLiteral("AABBCC00FFFF"));
    ScriptedPrompts prompts;
    ModalScript modals;
    QString errorsTitle;
    // The handler is set only when the errors dialog is expected, and the check that none is
    // pending later proves that the dialog really opened.
    if (imported && errors)
        modals.on<ImportErrorsDialog>([&errorsTitle](ImportErrorsDialog *dialog) {
            errorsTitle = dialog->windowTitle();
            // Closes the dialog from inside; otherwise its modal loop would keep the test waiting.
            dialog->reject();
        });

    const QList<MenuEntry> entries = runContextMenu(panel.table()->viewport(), QPoint(5, 5), "&Import CSV");
    QVERIFY(entryTexts(entries).contains("&Import CSV"));
    QCOMPARE(seams.wizardRuns, 1);
    QStringList names;
    // Each field becomes one text, name=display/required, so a single comparison covers them all.
    // The MAC address is the only required field.
    for (const auto &field : seams.fields)
        names.append(field.value("name").toString() + "=" + field.value("display").toString() + "/"
                     + field.value("required").toString());
    QCOMPARE(names, (QStringList{"name=Name/false", "mac_address=MAC/true", "node_type=Type/false"}));

    // For the row with 3 errors a job is created but not started, so started and
    // blockedWhileRunning both stay false there. The refresh notices and the address check are
    // still expected.
    QCOMPARE(seams.jobs, imported ? 1 : 0);
    QCOMPARE(script.blockedWhileRunning.load(), imported && errors == 0);
    // The nodes model's signals are blocked while a job runs and must be free again afterwards, or
    // the panel would miss later changes.
    QVERIFY(!panel.nodes()->signalsBlocked());
    // Signals blocked during the job are lost, not queued, so one Refresh each for nodes and
    // anchors has to make up for them. A cancelled wizard sends none.
    QCOMPARE(countNotifications(nodeNotices, Refresh), imported ? 1 : 0);
    QCOMPARE(countNotifications(anchorNotices, Refresh), imported ? 1 : 0);
    QCOMPARE(trackNotices.count(), imported ? 1 : 0);
    // The altered address is marked as an error only if the check ran, so a cancelled wizard
    // leaves the node unmarked.
    QCOMPARE(panel.node(kTo)->hasErrors(), imported);
    QVERIFY(prompts.calls().isEmpty());
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(errorsTitle, imported && errors ? QStringLiteral("Importing Fakes") : QString());
    QCOMPARE(script.started.load(), imported && errors == 0);
}

// The Q_OBJECT class is defined in a .cpp file, so the output of moc is included at the end, where
// the class is already complete.
MORVANDE_TEST_MAIN(TestNodesViewWidget)
#include "tst_nodesviewwidget.moc"
