/*
 * Checks the trackables panel as a user works with it: a project is made current and the panel is
 * driven through its table, check box, context menu, shortcuts and CSV import. Results are read
 * from the table rows, from the project and from the ribbon button that shows the count. The
 * button and its command are created once and bound before any panel opens, and every panel in the
 * run shares them. The current document, the application settings and the stored QSettings are
 * shared too, so they are put back around each test. Dialogs and message boxes are modal, so their
 * answers are scripted before the action that opens them.
 */
#include "app/actionmanager.h"
#include "app/startup.h"
#include "app/vornsetting.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/importassociationdialog.h"
#include "importexport/importerrorsdialog.h"
#include "support/contextmenu.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/fakeimport.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/trackableeditdialog.h"
#include "views/tracksviewmodel.h"
#include "views/tracksviewwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Five trackables with tags ("T1" .. "T5") and "Free" without one.
const char *const kProject = R"({"trackables": [
    {"name": "T1", "mac": "00AA000000000001", "area": "Hall", "x": 1000},
    {"name": "T2", "mac": "00AA000000000002"}, {"name": "T3", "mac": "00AA000000000003"},
    {"name": "T4", "mac": "00AA000000000004"}, {"name": "T5", "mac": "00AA000000000005"},
    {"name": "Free"}]})";

// The panel as the main window builds it: the panel first, opened once the commands are
// registered, then a project made current.
struct Panel
{
    explicit Panel(const char *json = kProject)
        : document(DocumentBuilder::build(QLatin1String(json)))
    {
        // The panel opens with no project and gets it on the next line through the documents
        // manager, so each test also passes through the panel's handling of a document change.
        widget.open();
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        widget.resize(900, 400);
        // Most tests compare whole row lists, so the order is fixed here. listedByNameAtFirst
        // leaves this class out in order to see the order the panel picks itself.
        table()->sortByColumn(TracksViewModel::ColumnName, Qt::AscendingOrder);
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    TracksViewModel *model() const { return widget.getModel(); }
    QTableView *table() const { return child<QTableView>(&widget, "table"); }
    QCheckBox *showAll() const { return child<QCheckBox>(&widget, "checkbox_show_all"); }
    QAction *action(const char *name) const { return child<QAction>(&widget, name); }
    TrackableObject *trackable(const QString &name) const { return DocumentBuilder::trackable(document.get(), name); }
    // Looks the row up on each call, because a refresh or a sort makes an older index useless. The
    // default column 0 is the one with the check boxes.
    QModelIndex cell(const QString &name, int column = 0) const
    {
        return model()->index(model()->findData(trackable(name)).row(), column);
    }
    QStringList rows() const
    {
        QStringList names;
        for (int row = 0; row < model()->rowCount(); ++row)
            names.append(model()->trackableAt(row)->getName());
        return names;
    }
    // Selects the named rows in a single step. One cell per name is enough, since the Rows flag
    // widens it to the full row. Selecting them one by one would send several selection changes,
    // where selectionBothWays expects one.
    void select(const QStringList &names)
    {
        QItemSelection selection;
        for (const QString &name : names)
            selection.select(cell(name), cell(name));
        table()->selectionModel()->select(selection,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The selection holds one index for every cell of a row, so the set reduces them to one name
    // per row. A set has no order, hence the sort before comparing.
    QStringList selectedRows() const
    {
        QSet<QString> names;
        for (const QModelIndex &index : table()->selectionModel()->selectedIndexes())
            names.insert(index.sibling(index.row(), TracksViewModel::ColumnName).data().toString());
        QStringList sorted = names.values();
        sorted.sort();
        return sorted;
    }
    // Opens the context menu and returns its entries; with a text it also chooses that entry. The
    // entries are those from before the choice took effect, as showAndHideSelected relies on.
    QList<MenuEntry> menu(const QString &click = QString())
    {
        return runContextMenu(&widget, QPoint(50, 50), click);
    }

    // Members are destroyed from the last to the first: the reset, then the widget, then the
    // document. The panel is thus gone before the project whose rows it shows.
    std::unique_ptr<Document> document;
    TracksViewWidget widget;
    CurrentDocumentReset reset;
};

QStringList namesOf(const QList<TrackableObject *> &trackables)
{
    QStringList names;
    for (const TrackableObject *trackable : trackables)
        names.append(trackable->getName());
    return names;
}

// Returns false both for a disabled entry and for a missing one; the warning in the log tells the
// two apart.
bool entryEnabled(const QList<MenuEntry> &entries, const QString &text)
{
    for (const MenuEntry &entry : entries) {
        if (entry.text == text)
            return entry.enabled;
    }
    qWarning("no entry %s", qPrintable(text));
    return false;
}

} // namespace

// Each test creates its own Panel, while the ribbon command and its button are made once for the
// run. The button's text is how a test sees what the panel reports to the main window.
class TestTracksViewWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formAndDefaults();
    void defaultColumnsShowTheirContents_data();
    void defaultColumnsShowTheirContents();
    void listedByNameAtFirst();
    void followsDocumentAndEvents();
    void inactivityChangeRefreshes();
    void buttonText_data();
    void buttonText();
    void showAllBoxAndCommand();
    void showAndHideSelected();
    void selectionBothWays();
    void deleteAsksOnce_data();
    void deleteAsksOnce();
    void closeAssociation();
    void badgeEntries_data();
    void badgeEntries();
    void menuWithoutSelection();
    void doubleClickAndReturnEdit();
    void importFieldsAndCancelledWizard();
    void importOutcomes_data();
    void importOutcomes();
    void importAssociationQuestion();

private:
    QAction *m_show = nullptr;
    QToolButton *m_button = nullptr;
};

// Runs once, before the first test. The command must be registered with its button before a panel
// opens, because an opened panel works with both.
void TestTracksViewWidget::initTestCase()
{
    StartUp::registerMetaTypes();
    m_show = new QAction(this);
    // The object name identifies the command, so it has to match the name the panel uses.
    m_show->setObjectName("action_show_trackables");
    m_show->setCheckable(true);
    m_button = new QToolButton;
    ActionManager::getInstance()->bindButton(m_button, m_show);
}

// Runs before each test and data row. Some tests leave the shared command unchecked, so it is set
// back here.
void TestTracksViewWidget::init()
{
    // The signals are blocked so that this reset is not taken for a user's click on the command.
    const QSignalBlocker quiet(m_show);
    m_show->setChecked(true);
    // Drops what earlier panels stored under this group, so no test starts from settings another
    // one left behind.
    QSettings().remove("TrackViewWidget");
}

void TestTracksViewWidget::cleanup()
{
    // The settings object outlives the panels; an inactivity timeout left in it would hide rows in
    // later tests.
    VornSetting::getInstance()->clear();
}

void TestTracksViewWidget::formAndDefaults()
{
    Panel panel;
    QCOMPARE(panel.widget.windowTitle(), QString("TOKs"));
    QCOMPARE(panel.showAll()->text(), QString("Show all associated trackables"));
    // The box needs three states because it also reports a mixed choice, although a click never
    // leads to that one.
    QVERIFY(panel.showAll()->isTristate());
    QCOMPARE(panel.table()->columnWidth(TracksViewModel::ColumnName), 150);
    // At least its default, wider where an area's name needs it.
    QVERIFY(panel.table()->columnWidth(TracksViewModel::ColumnArea) >= 80);
    QVERIFY(panel.table()->horizontalHeader()->sectionsMovable());
    QVERIFY(panel.table()->acceptDrops());
    QCOMPARE(panel.action("action_delete_trackable")->shortcut(), QKeySequence("Del"));
    // An action added to the table itself reacts to its shortcut while the table has the focus.
    QVERIFY(panel.table()->actions().contains(panel.action("action_refresh")));
    QVERIFY(panel.table()->findChild<QAction *>("action_export_into_csv"));
    // Column 2 shows the type's name.
    const auto *types = qobject_cast<QStyledItemDelegate *>(panel.table()->itemDelegateForColumn(2));
    // The model hands out the type as stored, such as ASSET. The readable name comes from this
    // column's delegate, so it is checked on the delegate and not on the cell.
    QVERIFY(types);
    QCOMPARE(types->displayText(QString("ASSET"), QLocale()), QString("Asset tag"));

    // A moved column is kept for the next panel.
    panel.table()->horizontalHeader()->moveSection(3, 0);
    {
        Panel second;
        QCOMPARE(second.table()->horizontalHeader()->visualIndex(3), 3);
    }
}

void TestTracksViewWidget::defaultColumnsShowTheirContents_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("Show") << int(TracksViewModel::ColumnShow);
    QTest::newRow("X") << int(TracksViewModel::ColumnX);
    QTest::newRow("Y") << int(TracksViewModel::ColumnY);
}

// The default widths have to fit both the header and the content, so that nothing is cut off
// before the user resizes a column. In the Hall, -123456 mm reads as -123.456 and -98765 mm as
// -98.765.
void TestTracksViewWidget::defaultColumnsShowTheirContents()
{
    QFETCH(int, column);
    // Far out on the plan: the longest coordinates a tag reports.
    Panel panel(R"({"trackables": [{"name": "Far", "mac": "00AA000000000001", "area": "Hall",
                                     "x": -123456, "y": -98765}]})");
    QTableView *table = panel.table();
    // Makes sure there is text to measure; an empty cell would pass the width check without
    // proving anything. Show is exempt, as its cell has a check box and no text.
    QVERIFY(!panel.model()->index(0, column).data().toString().isEmpty() || column == TracksViewModel::ColumnShow);
    const int width = table->columnWidth(column);
    QVERIFY2(width >= table->horizontalHeader()->sectionSizeHint(column), qPrintable(QString::number(width)));
    // QTableView makes sizeHintForColumn() protected, while it is public in QAbstractItemView, so
    // the call goes through the base class.
    const int needed = static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2 for %3").arg(width).arg(needed)
                                             .arg(panel.model()->index(0, column).data().toString())));
}

// Builds the widget by hand because Panel sorts the table itself, which would hide the panel's own
// first order.
void TestTracksViewWidget::listedByNameAtFirst()
{
    auto document = DocumentBuilder::build(QLatin1String(kProject));
    TracksViewWidget widget;
    widget.open();
    // Declared after the widget and the document, so it is destroyed before both of them.
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    auto *table = child<QTableView>(&widget, "table");
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), int(TracksViewModel::ColumnName));
    QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QStringList names;
    for (int row = 0; row < widget.getModel()->rowCount(); ++row)
        names.append(widget.getModel()->index(row, TracksViewModel::ColumnName).data().toString());
    QCOMPARE(names, QStringList({"Free", "T1", "T2", "T3", "T4", "T5"}));
}

void TestTracksViewWidget::followsDocumentAndEvents()
{
    Panel panel;
    QCOMPARE(panel.rows(), QStringList({"Free", "T1", "T2", "T3", "T4", "T5"}));
    QVERIFY(panel.action("action_insert_trackable")->isEnabled());

    auto *created = new TrackableObject();
    created->insert("name", "T0");
    panel.nodes()->insertTrack(created, true);
    // Six trackables at the start and one more give seven rows, with no refresh requested by the
    // test.
    QCOMPARE(panel.rows().size(), 7);
    QVERIFY(panel.model()->findData(created).isValid());
    panel.nodes()->removeTrack(panel.trackable("T2"), true);
    QVERIFY(!panel.rows().contains("T2"));

    // Closing the project empties the table and disables the insert command, since there is
    // nothing left to insert into.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QCOMPARE(panel.model()->rowCount(), 0);
    QVERIFY(!panel.action("action_insert_trackable")->isEnabled());
    // The old project no longer reaches the panel.
    panel.nodes()->insertTrack(new TrackableObject(), true);
    // The old nodes model is still alive and still sends its notifications; had the panel stayed
    // connected, the insertion above would have brought a row back.
    QCOMPARE(panel.model()->rowCount(), 0);
}

void TestTracksViewWidget::inactivityChangeRefreshes()
{
    Panel panel(R"({"nodes": [{"mac": "00AA000000000001", "heard": 30}, {"mac": "00AA000000000002", "heard": 900}],
                    "trackables": [{"name": "Fresh", "mac": "00AA000000000001"},
                                   {"name": "Stale", "mac": "00AA000000000002"}]})");
    QCOMPARE(panel.rows(), QStringList({"Fresh", "Stale"}));
    VornSetting::getInstance()->insert("inactivity_timeout", 600);
    // Storing the value and announcing it are two steps, and the panel reacts to the announcement.
    // With a limit of 600, the node last heard 900 ago falls out and the one at 30 stays.
    VornSetting::getInstance()->notifyChanged("inactivity_timeout", 600);
    QCOMPARE(panel.rows(), QStringList({"Fresh"}));
    // The button counts listed rows only, so the stale trackable is gone from the number as well.
    QCOMPARE(m_button->text(), QString("Trackables\n1"));
}

void TestTracksViewWidget::buttonText_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("commandChecked");
    // The text has two numbers only for a mixed choice: with three of five hidden it reads "2 /
    // 5". When all or none are shown, the total stands alone. "Free" has no node and is not part
    // of the five.
    QTest::newRow("two of five") << QString(kProject) << QStringList{"T1", "T2", "T3"} << "Trackables\n2 / 5"
                                 << int(Qt::PartiallyChecked) << true;
    // The text alone does not tell none shown from all shown, as both read 5. The box and the
    // command make the difference: unchecked here, checked there.
    QTest::newRow("none shown") << QString(kProject) << QStringList{"T1", "T2", "T3", "T4", "T5"}
                                << "Trackables\n5" << int(Qt::Unchecked) << false;
    QTest::newRow("all shown") << QString(kProject) << QStringList{} << "Trackables\n5" << int(Qt::Checked) << true;
    // Nothing to show: the choice stays as it was.
    QTest::newRow("none associated") << QString(R"({"trackables": [{"name": "Free"}]})") << QStringList{}
                                     << "Trackables\n-" << int(Qt::Checked) << true;
}

// Hides trackables through their boxes in the table and then checks that the button, the panel's
// box and the command agree. The command stays checked as long as at least one trackable is shown.
void TestTracksViewWidget::buttonText()
{
    QFETCH(QString, project);
    QFETCH(QStringList, hidden);
    QFETCH(QString, text);
    QFETCH(int, state);
    QFETCH(bool, commandChecked);
    const QByteArray json = project.toUtf8();
    Panel panel(json.constData());
    for (const QString &name : hidden)
        panel.model()->setData(panel.cell(name), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(m_button->text(), text);
    QCOMPARE(int(panel.showAll()->checkState()), state);
    QCOMPARE(m_show->isChecked(), commandChecked);
}

void TestTracksViewWidget::showAllBoxAndCommand()
{
    Panel panel;
    // Unticking one row is enough to bring the panel's box into the partial state, from which the
    // first click starts.
    panel.model()->setData(panel.cell("T1"), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(panel.showAll()->checkState(), Qt::PartiallyChecked);

    // A click on the partly ticked box shows every associated trackable.
    QTest::mouseClick(panel.showAll(), Qt::LeftButton, Qt::NoModifier, QPoint(5, panel.showAll()->height() / 2));
    QCOMPARE(panel.showAll()->checkState(), Qt::Checked);
    QCOMPARE(panel.model()->getShowAllState(), Qt::Checked);
    QVERIFY(panel.trackable("T1")->isShowInGraph());
    // Showing everything means everything with a node; "Free" does not even receive the key.
    QVERIFY(!panel.trackable("Free")->contains("show"));

    // Clicks go between all and none, never to the partial state.
    QTest::mouseClick(panel.showAll(), Qt::LeftButton, Qt::NoModifier, QPoint(5, panel.showAll()->height() / 2));
    QCOMPARE(panel.showAll()->checkState(), Qt::Unchecked);
    QVERIFY(!panel.trackable("T3")->isShowInGraph());
    QVERIFY(!m_show->isChecked());
    // This click is the telling one: Qt's own three-state box goes from unchecked to partial,
    // whereas the panel has to go straight to checked.
    QTest::mouseClick(panel.showAll(), Qt::LeftButton, Qt::NoModifier, QPoint(5, panel.showAll()->height() / 2));
    QCOMPARE(panel.showAll()->checkState(), Qt::Checked);
    QVERIFY(m_show->isChecked());

    // The ribbon's command drives the same state.
    m_show->trigger();
    QCOMPARE(panel.showAll()->checkState(), Qt::Unchecked);
    QVERIFY(!panel.trackable("T5")->isShowInGraph());
    QCOMPARE(m_button->text(), QString("Trackables\n5"));
    m_show->trigger();
    QVERIFY(panel.trackable("T5")->isShowInGraph());
    QCOMPARE(panel.model()->getShowAllState(), Qt::Checked);
}

void TestTracksViewWidget::showAndHideSelected()
{
    Panel panel;
    // "Free" is selected along with the others to show that hiding skips it and writes no flag;
    // the count goes from five to three.
    panel.select({"T2", "T4", "Free"});
    panel.menu("&Hide selected items");
    QVERIFY(!panel.trackable("T2")->isShowInGraph());
    QVERIFY(!panel.trackable("T4")->isShowInGraph());
    QVERIFY(panel.trackable("T3")->isShowInGraph());
    QVERIFY(!panel.trackable("Free")->contains("show"));
    QCOMPARE(m_button->text(), QString("Trackables\n3 / 5"));

    // The entries returned describe the menu as it opened, with both tagged rows hidden: Show is
    // enabled and Hide is not. The checks after them see the state once Show was chosen.
    const QList<MenuEntry> entries = panel.menu("&Show selected items");
    QVERIFY(entryEnabled(entries, "&Show selected items"));
    QVERIFY(!entryEnabled(entries, "&Hide selected items"));
    QVERIFY(panel.trackable("T2")->isShowInGraph());
    QCOMPARE(panel.showAll()->checkState(), Qt::Checked);
}

// The selection is shared between the table and the project and has to travel both ways without
// echoing back. The list has 24 rows so that "A22" starts out below the visible part of the table.
void TestTracksViewWidget::selectionBothWays()
{
    Panel panel(R"({"trackables": [
        {"name": "A01"}, {"name": "A02"}, {"name": "A03"}, {"name": "A04"}, {"name": "A05"}, {"name": "A06"},
        {"name": "A07"}, {"name": "A08"}, {"name": "A09"}, {"name": "A10"}, {"name": "A11"}, {"name": "A12"},
        {"name": "A13"}, {"name": "A14"}, {"name": "A15"}, {"name": "A16"}, {"name": "A17"}, {"name": "A18"},
        {"name": "A19"}, {"name": "A20"}, {"name": "A21"}, {"name": "A22"}, {"name": "A23"}, {"name": "A24"}]})");
    // The widget has to be on screen, because scrolling and header clicks depend on a laid-out
    // viewport.
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    int selects = 0;
    // Counts only the selection notices. One change of selection must send exactly one, whichever
    // side it began on.
    QObject::connect(panel.nodes(), &NodesModel::NotifyTrackEvent, [&selects](eNotify code) {
        if (code == Select)
            ++selects;
    });

    // From the table to the project.
    panel.select({"A02", "A03"});
    QCOMPARE(namesOf(panel.nodes()->getSelectedTrackables()), QStringList({"A02", "A03"}));
    QCOMPARE(selects, 1);
    QVERIFY(panel.action("action_delete_trackable")->isEnabled());

    // From the project (the plan) to the table, scrolled to the row, once.
    selects = 0;
    panel.nodes()->setSelectedTrackables(nullptr, {panel.trackable("A22")});
    // One notice comes from the call itself. A second would mean that the table, on adopting the
    // selection, had sent it back to the project.
    QCOMPARE(selects, 1);
    QCOMPARE(panel.selectedRows(), QStringList({"A22"}));
    QCOMPARE(namesOf(panel.nodes()->getSelectedTrackables()), QStringList({"A22"}));
    const QRect row = panel.table()->visualRect(panel.cell("A22"));
    QVERIFY(panel.table()->viewport()->rect().intersects(row));

    // A sort by the header keeps the selection.
    QHeaderView *header = panel.table()->horizontalHeader();
    // Clicks 20 pixels inside the section, away from its edge, where a press would start resizing.
    // The table is already sorted upwards by name, so the click turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(TracksViewModel::ColumnName) + 20, 5));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(panel.rows().first(), QString("A24"));
    // The same trackable is still selected although its row number has changed: the selection
    // follows the trackable, not the position.
    QCOMPARE(panel.selectedRows(), QStringList({"A22"}));
}

void TestTracksViewWidget::deleteAsksOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestTracksViewWidget::deleteAsksOnce()
{
    QFETCH(int, answer);
    Panel panel;
    // A mixed selection: "Free" can be deleted like the tagged ones, so the question speaks of 3
    // items.
    panel.select({"T1", "T3", "Free"});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    panel.action("action_delete_trackable")->trigger();

    // One question covers the whole selection, however many rows it has.
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QString("Deleting..."));
    QCOMPARE(call.text, QString("Do you want to delete 3 selected items?"));
    QCOMPARE(call.icon, QMessageBox::Warning);
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(call.defaultButton, QMessageBox::No);
    // The panel is the parent of the question, so the box belongs to its window.
    QCOMPARE(call.parent, &panel.widget);
    if (answer == QMessageBox::Yes) {
        QCOMPARE(panel.rows(), QStringList({"T2", "T4", "T5"}));
        // Deleting marks the trackable and takes it off the list, but it can still be looked up in
        // the project. Its node is released, so the tag is free for another trackable.
        QVERIFY(panel.trackable("T1")->isDeleted());
        QVERIFY(!panel.trackable("T1")->getChildNode());
    } else {
        // Answering No leaves all six rows in place.
        QCOMPARE(panel.rows().size(), 6);
    }
}

void TestTracksViewWidget::closeAssociation()
{
    Panel panel;
    // "Free" has no association to close, so the question counts 2 items although three rows are
    // selected.
    panel.select({"T1", "T2", "Free"});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    const QList<MenuEntry> entries = panel.menu("&Close associations");
    QVERIFY(entryEnabled(entries, "&Close associations"));
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QString("Closing associations..."));
    QCOMPARE(prompts.calls().first().text, QString("Do you want to close association for 2 selected items?"));
    QVERIFY(!panel.trackable("T1")->getChildNode());
    // Closing removes the stored MAC key as well as the node; a key left behind would still name
    // the old tag.
    QVERIFY(!panel.trackable("T2")->contains("mac_address"));
    QVERIFY(panel.trackable("T3")->getChildNode());
    // Only trackables with a node can be shown: the box counts three now.
    QCOMPARE(m_button->text(), QString("Trackables\n3"));

    // With nothing but a trackable without a node selected, there is nothing to close and the
    // entry is disabled.
    panel.select({"Free"});
    QVERIFY(!entryEnabled(panel.menu(), "&Close associations"));
}

// There is one badge at a time. It can be set when exactly one trackable is selected and that one
// is not the badge already; it can be unset when the badge is somewhere in the selection.
void TestTracksViewWidget::badgeEntries_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("canSet");
    QTest::addColumn<bool>("canUnset");
    QTest::newRow("one") << QStringList{"T2"} << true << false;
    QTest::newRow("several") << QStringList{"T2", "T3"} << false << false;
    QTest::newRow("the badge") << QStringList{"T1"} << false << true;
    QTest::newRow("the badge among others") << QStringList{"T1", "T3"} << false << true;
}

void TestTracksViewWidget::badgeEntries()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, canSet);
    QFETCH(bool, canUnset);
    Panel panel;
    // "T1" holds the badge in every data row; what varies is whether the selection includes it.
    panel.nodes()->setUserBadge(panel.trackable("T1"));
    QVERIFY(!panel.cell("T1").data(Qt::DecorationRole).isNull());
    panel.select(selected);
    const QList<MenuEntry> entries = panel.menu();
    QCOMPARE(entryEnabled(entries, "Set &as installer badge"), canSet);
    QCOMPARE(entryEnabled(entries, "Unset installer &badge"), canUnset);

    if (canSet) {
        panel.menu("Set &as installer badge");
        // Setting the badge moves it: the project now has the UID of the selected trackable, and
        // "T1" loses its picture without a separate unset.
        QCOMPARE(panel.nodes()->getUserBadgeUID(), panel.trackable(selected.first())->getUID());
        QVERIFY(panel.cell("T1").data(Qt::DecorationRole).isNull());
    }
    if (canUnset) {
        panel.menu("Unset installer &badge");
        // An empty UID means that no trackable is the badge.
        QVERIFY(panel.nodes()->getUserBadgeUID().isEmpty());
    }
}

// Pins the order of the entries and which ones work with nothing selected. Those that act on
// selected rows are disabled, while adding, editing, copying, export, import and refresh stay
// available.
void TestTracksViewWidget::menuWithoutSelection()
{
    Panel panel;
    const QList<MenuEntry> entries = panel.menu();
    QCOMPARE(entryTexts(entries),
             QStringList({"&Add new trackable", "&Edit current trackable", "&Delete selected trackables",
                          "&Close associations", "Copy to Clipboard", "Export All as CSV", "&Import CSV",
                          "&Show selected items", "&Hide selected items", "Set &as installer badge",
                          "Unset installer &badge", "&Refresh"}));
    QCOMPARE(enabledEntries(entries),
             QStringList({"&Add new trackable", "&Edit current trackable", "Copy to Clipboard", "Export All as CSV",
                          "&Import CSV", "&Refresh"}));
}

void TestTracksViewWidget::importFieldsAndCancelledWizard()
{
    Panel panel;
    JobScript script;
    // The 0 makes the wizard end as cancelled. It has run once, but no job may start and the
    // project must send no notice.
    ImportSeams seams(0, &script, panel.nodes());
    int notices = 0;
    QObject::connect(panel.nodes(), &NodesModel::NotifyTrackEvent, [&notices] { ++notices; });
    ScriptedPrompts prompts;
    panel.menu("&Import CSV");
    QCOMPARE(seams.wizardRuns, 1);
    QCOMPARE(seams.jobs, 0);
    QCOMPARE(notices, 0);

    // The wizard's field descriptions are split into parallel lists, one per attribute, so a
    // failure names the attribute that differs. A dash stands for a field that has no default.
    QStringList names, columns, displays, defaults;
    QList<bool> required;
    for (const auto &field : seams.fields) {
        names.append(field.value("name").toString());
        columns.append(field.value("column").toString());
        displays.append(field.value("display").toString());
        required.append(field.value("required").toBool());
        defaults.append(field.contains("default") ? field.value("default").toString() : QString("-"));
    }
    QCOMPARE(names, QStringList({"name", "type", "mac_address", "position_update_interval", "default_height"}));
    // These are the table's own column titles, so a file exported from the table can be matched on
    // import.
    QCOMPARE(columns, QStringList({"Name", "Type", "HW MAC", "Interval", "Def.Height"}));
    // Only the height has a display name of its own: the import takes millimetres, whereas the
    // table shows metres.
    QCOMPARE(displays, QStringList({"Name", "Type", "HW MAC", "Interval", "Def.height (mm)"}));
    // The name is the one thing a row must have; the other fields may be missing from the file.
    QCOMPARE(required, QList<bool>({true, false, false, false, false}));
    QCOMPARE(defaults, QStringList({"-", "NAV", "-", "1", "1000"}));
    QCOMPARE(seams.fields.at(4).value("default"), QVariant(1000));

    // Without a project nothing starts.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    // Called directly, not through the menu, so the guard inside the slot itself is tested: the
    // number of wizard runs stays at 1.
    panel.widget.onImportCSV();
    QCOMPARE(seams.wizardRuns, 1);
}

void TestTracksViewWidget::importOutcomes_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("reported");
    QTest::newRow("finished") << 0 << true;
    QTest::newRow("rows in error, not accepted") << 2 << false;
}

// Runs an import with a scripted job in place of a real one. The panel has to learn of the new
// rows from one refresh at the end, not from an insertion per row.
void TestTracksViewWidget::importOutcomes()
{
    QFETCH(int, errors);
    QFETCH(bool, reported);
    Panel panel;
    JobScript script;
    script.errors = errors;
    NodesModel *nodes = panel.nodes();
    // Three rows, each written as the job writes: with the model's signals blocked.
    script.write = [nodes] {
        for (const char *name : {"I1", "I2", "I3"}) {
            auto *imported = new TrackableObject();
            imported->insert("name", QString::fromLatin1(name));
            nodes->insertTrack(imported, true);
        }
    };
    // The 1 makes the wizard end as accepted, so the job runs.
    ImportSeams seams(1, &script, nodes);
    QList<eNotify> codes;
    QObject::connect(nodes, &NodesModel::NotifyTrackEvent, [&codes](eNotify code) { codes.append(code); });
    int rebuilds = 0;
    // Counts the model's resets. Together with the count of row insertions it shows that the table
    // was rebuilt and not patched row by row.
    QObject::connect(panel.model(), &QAbstractItemModel::modelAboutToBeReset, [&rebuilds] { ++rebuilds; });
    int rowInserts = 0;
    QObject::connect(panel.model(), &QAbstractItemModel::rowsInserted, [&rowInserts] { ++rowInserts; });
    ScriptedPrompts prompts;
    // A closing message is expected only for the import that finished. When the errors are not
    // accepted, no answer is prepared, since no message should appear.
    if (reported)
        prompts.answerMessage(QMessageBox::Ok);
    ModalScript modals;
    QString errorsTitle;
    // The errors dialog is expected only when the job reports errors. The handler rejects it,
    // which stands for the user not accepting the import.
    if (errors)
        modals.on<ImportErrorsDialog>([&errorsTitle](ImportErrorsDialog *dialog) {
            errorsTitle = dialog->windowTitle();
            dialog->reject();
        });

    panel.widget.onImportCSV();
    QCOMPARE(seams.jobs, 1);
    QCOMPARE(script.path, QString("/data/anchors.csv"));
    QVERIFY(script.areaUid.isEmpty());
    // Signals that stayed blocked would cut the panel off from later changes, so they must be back
    // on when the import returns.
    QVERIFY(!nodes->signalsBlocked());
    // One Refresh and no Insert: the job's insertions went unheard, and a single notice covers
    // them together.
    QCOMPARE(codes.count(Refresh), 1);
    QCOMPARE(codes.count(Insert), 0);
    QCOMPARE(rowInserts, 0);
    // One refresh: the reload and its sort.
    QCOMPARE(rebuilds, 2);
    // Six rows plus the three imported give nine; after the rejected errors the six old ones
    // remain alone.
    QCOMPARE(panel.rows().size(), errors == 0 ? 9 : 6);
    QCOMPARE(prompts.calls().size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(prompts.calls().at(0).title, QString("Importing Fakes"));
    // No pending handler means that each expected dialog did open; a dialog that never appeared
    // would otherwise go unnoticed.
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(errorsTitle, errors ? QString("Importing Fakes") : QString());
}

void TestTracksViewWidget::importAssociationQuestion()
{
    Panel panel;
    JobScript script;
    // Makes the job put its association question to the user while it is running.
    script.ask = true;
    ImportSeams seams(1, &script, panel.nodes());
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    ModalScript modals;
    QWidget *widget = &panel.widget;
    modals.on<ImportAssociationDialog>([&script, widget](ImportAssociationDialog *dialog) {
        // Still -1 means that the job has no answer yet while the dialog is open.
        QCOMPARE(script.answer.load(), -1);
        QCOMPARE(dialog->parentWidget(), widget);
        // Closes the dialog without choosing anything. The job must get an answer even so, and the
        // check at the end expects 0.
        dialog->close();
    });
    panel.widget.onImportCSV();
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(script.answer.load(), 0);
}

// Checks both ways of opening the edit dialog from the table, a double click and the Return key,
// and that each opens it for the right row.
void TestTracksViewWidget::doubleClickAndReturnEdit()
{
    Panel panel;
    panel.widget.show();
    // Mouse positions come from the visible layout, so the window has to be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QStringList opened;
    ModalScript modals;
    // Two handlers for two expected dialogs. If the single click that begins a double click also
    // opened the editor, it would use one up and the list of opened names would differ.
    for (int i = 0; i < 2; ++i) {
        modals.on<TrackableEditDialog>([&opened](TrackableEditDialog *dialog) {
            opened.append(child<QLineEdit>(dialog, "input_name")->text());
            // Rejecting closes the dialog without saving; otherwise the modal call would not
            // return to the test.
            dialog->reject();
        });
    }
    const QRect row = panel.table()->visualRect(panel.cell("T3", TracksViewModel::ColumnName));
    // A double click arrives as a click followed by the double-click event.
    QTest::mouseClick(panel.table()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(panel.table()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // Return acts on the current row, so the test moves it from "T3" to "T4" to tell the second
    // dialog from the first.
    panel.table()->setCurrentIndex(panel.cell("T4", TracksViewModel::ColumnName));
    // The table needs the focus, as the key press is meant for it and not for another control of
    // the panel.
    panel.table()->setFocus();
    QTest::keyClick(panel.table(), Qt::Key_Return);
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(opened, QStringList({"T3", "T4"}));
}

MORVANDE_TEST_MAIN(TestTracksViewWidget)
#include "tst_tracksviewwidget.moc"
