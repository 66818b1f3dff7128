/*
 * Drives the anchors panel through keys, clicks, context menu entries and model notices, then
 * checks the table rows, the show-all box, the anchors' flags and the prompts raised. Panel ties a
 * document built from the JSON above it to a live widget, and place changes go through the
 * document's place model, as selection notices go through its nodes model. Prompts and modal
 * dialogs run inside the call that opens them, so their answers have to be scripted before the key
 * or click. The import tests swap the wizard and the job for fakes set up by ImportSeams and
 * JobScript, while the report tests work on a bare FakeImport with no panel.
 */
#include "document/anchor.h"
#include "document/floorplan.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/tdoamodel.h"
#include "document/sublocation.h"
#include "importexport/importassociationdialog.h"
#include "importexport/importerrorsdialog.h"
#include "importexport/importthread.h"
#include "importexport/progressdialog.h"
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
#include "views/anchorsviewmodel.h"
#include "views/anchorsviewwidget.h"
#include "views/csvimportrun.h"
#include "views/importreport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Hall: "H1" (with a node), "H2", "H3"; Annex: "N1", "N2" (with a node).
const char *const kProject = R"({"anchors": [
    {"name": "H1", "area": "Hall", "mac": "AABBCC00A001", "x": 1000},
    {"name": "H2", "area": "Hall", "x": 2000},
    {"name": "H3", "area": "Hall", "x": 3000},
    {"name": "N1", "area": "Annex"},
    {"name": "N2", "area": "Annex", "mac": "AABBCC00A002"}]})";

// The panel over the current project, built as the main window builds it (the panel first,
// then the project made current), showing an area or, for an empty name, the site.
struct Panel
{
    // The initialiser builds the document, then the members that follow it in declaration order,
    // so the widget already exists when the body makes the document current. Choosing the place
    // comes after that, because the panel learns of it through the current document's place model.
    explicit Panel(const QString &place = QStringLiteral("Hall"))
        : document(DocumentBuilder::build(QLatin1String(kProject)))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        show(place);
        widget.resize(700, 400);
    }

    // Goes through the place model, not the widget, so the panel has to react to the change as it
    // would to a choice made elsewhere in the application.
    void show(const QString &place)
    {
        // The cast gives both branches of the conditional one pointer type; the area pointer then
        // converts to it implicitly.
        IProperties *item = place.isEmpty() ? static_cast<IProperties *>(DocumentBuilder::site(document.get()))
                                            : DocumentBuilder::area(document.get(), place);
        document->getPlaceModel()->setCurrentObject(item);
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    AnchorsViewModel *model() const { return widget.getModel(); }
    QTableView *table() const { return child<QTableView>(&widget, "table"); }
    QCheckBox *showAll() const { return child<QCheckBox>(&widget, "checkbox_show_all"); }
    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    // Finds the row afresh on each call, so the index stays right after a sort, a refresh or a
    // deletion has moved the anchor. Tests call it again instead of keeping an index.
    QModelIndex cell(const QString &name, int column = 0) const
    {
        return model()->index(model()->findData(anchor(name)).row(), column);
    }

    // The names of the rows in row order; the entry row reads "*".
    QStringList rows() const
    {
        QStringList names;
        for (int row = 0; row < model()->rowCount(); ++row) {
            // The entry row has no anchor behind it, and that null pointer is what becomes "*".
            // With Hall shown the list is H1, H2, H3, *.
            const Anchor *anchor = model()->anchorAt(row);
            names.append(anchor ? anchor->getName() : QStringLiteral("*"));
        }
        return names;
    }

    // Selects the anchors' rows, the last one current, as ctrl-clicks would.
    void select(const QStringList &names)
    {
        // The cells are all looked up before the first row is selected, and their order is the
        // click order: {"H2", "H1"} leaves H1 current.
        QList<QModelIndex> cells;
        for (const QString &name : names)
            cells.append(cell(name));
        selectRowsInTurn(table(), cells);
    }

    QStringList selectedNames() const { return selectedRowTexts(table(), 0); }

    // Members are destroyed in reverse order: the reset goes first, then the widget, then the
    // document. Keep this order, as the widget works on models that the document owns and must not
    // outlive them.
    std::unique_ptr<Document> document;
    AnchorsViewWidget widget;
    CurrentDocumentReset reset;
};

// Keeps the order of the list, so a comparison also checks which selected anchor comes first.
QStringList namesOf(const QList<Anchor *> &anchors)
{
    QStringList names;
    for (const Anchor *anchor : anchors)
        names.append(anchor->getName());
    return names;
}

// Returns the entry's text if the menu held it and an empty string if not, so comparing the result
// with the text fails when the entry is missing. Whatever the entry opens has run to its end by
// the time this returns, which is why callers script their prompts first.
QString clickMenu(Panel &panel, const QString &entry)
{
    const QList<MenuEntry> entries = runContextMenu(panel.table()->viewport(), QPoint(5, 5), entry);
    return entryTexts(entries).contains(entry) ? entry : QString();
}

} // namespace

// Qt Test calls the private slots as test functions in the order declared here. A slot ending in
// _data fills the table for its namesake, which then runs once per row, and init() runs before
// each of those runs.
class TestAnchorsViewWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void followsCurrentPlace();
    void placeNotifications_data();
    void placeNotifications();
    void removalWithAnotherPlaceCurrent_data();
    void removalWithAnotherPlaceCurrent();
    void showBoxState_data();
    void showBoxState();
    void showBoxShowsAndHidesAll();
    void untickingHidesSelectedOrOne();
    void selectionToModel();
    void selectionFromModel();
    void sortKeepsSelection();
    void contextMenuWithoutSelection();
    void showAndHideSelected();
    void keysWinOverOtherDocks();
    void deleteKey_data();
    void deleteKey();
    void closeAssociation();
    void importRefusedWithoutALiveArea_data();
    void importRefusedWithoutALiveArea();
    void importCancelledWizard();
    void importOutcomes_data();
    void importOutcomes();
    void associationQuestion_data();
    void associationQuestion();
    void reportText_data();
    void reportText();
    void importReportBox();
    void macColumnShowsAWholeMac();
    void headerStateKept();
};

// Header widths and sorting outlive a panel through QSettings. Removing the group before each run
// keeps the width of 222 set in headerStateKept from reaching another test, or a later start of
// this program.
void TestAnchorsViewWidget::init()
{
    QSettings().remove(QStringLiteral("AnchorsViewWidget"));
}

// The site lists the anchors of both areas and has no entry row; an area lists its own anchors and
// ends with one. Going from Hall to the site and on to Annex checks that rows are replaced, not
// added to.
void TestAnchorsViewWidget::followsCurrentPlace()
{
    Panel panel;
    QCOMPARE(panel.rows(), (QStringList{"H1", "H2", "H3", "*"}));
    panel.show(QString());
    QCOMPARE(panel.rows(), (QStringList{"H1", "H2", "H3", "N1", "N2"}));
    panel.show("Annex");
    QCOMPARE(panel.rows(), (QStringList{"N1", "N2", "*"}));
}

// The notice codes travel as int, a type the data table holds without registering the enum. The
// notice names Annex's plan, yet the Remove row expects an empty table: the place model's current
// place is still Hall, the one shown, and that is enough to empty the panel.
void TestAnchorsViewWidget::placeNotifications_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("inserted") << int(Insert) << false;
    QTest::newRow("removed, current is shown") << int(Remove) << true;
    QTest::newRow("updated") << int(Update) << false;
    QTest::newRow("cleared") << int(Clear) << false;
    QTest::newRow("reloaded") << int(Refresh) << true;
}

void TestAnchorsViewWidget::placeNotifications()
{
    QFETCH(int, code);
    QFETCH(bool, emptied);
    Panel panel;
    emit panel.document->getPlaceModel()->NotifyEvent(eNotify(code), DocumentBuilder::plan(panel.document.get(), "Annex"));
    QCOMPARE(panel.rows().isEmpty(), emptied);
    if (!emptied)
        QCOMPARE(panel.rows(), (QStringList{"H1", "H2", "H3", "*"}));
    // An emptied table has nothing to show or hide, so the box must be disabled along with it.
    QCOMPARE(panel.showAll()->isEnabled(), !emptied);
}

// Counterpart of the Remove row in placeNotifications. Here the model's current place is no longer
// the shown one, so the removed object decides: Annex leaves Hall's rows alone, Hall itself
// empties the table.
void TestAnchorsViewWidget::removalWithAnotherPlaceCurrent_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("another place removed") << "Annex" << false;
    QTest::newRow("the shown place removed") << "Hall" << true;
}

void TestAnchorsViewWidget::removalWithAnotherPlaceCurrent()
{
    QFETCH(QString, removed);
    QFETCH(bool, emptied);
    Panel panel;
    PlaceModel *places = panel.document->getPlaceModel();
    // The place model has moved on without the panel hearing of it.
    places->blockSignals(true);
    // With signals blocked the panel gets no notice of the move to the site, so it goes on showing
    // Hall while the model's current place differs.
    places->setCurrentObject(DocumentBuilder::site(panel.document.get()));
    places->blockSignals(false);
    emit places->NotifyEvent(Remove, DocumentBuilder::area(panel.document.get(), removed));
    QCOMPARE(panel.rows(), emptied ? QStringList() : (QStringList{"H1", "H2", "H3", "*"}));
}

// The box sums up the shown flags of the listed anchors: none hidden gives Checked, one of three
// hidden gives PartiallyChecked, three of three gives Unchecked. An empty table also reads
// Unchecked, but disabled.
void TestAnchorsViewWidget::showBoxState_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all shown") << "Hall" << QStringList() << int(Qt::Checked) << true;
    QTest::newRow("some hidden") << "Hall" << QStringList{"H2"} << int(Qt::PartiallyChecked) << true;
    QTest::newRow("all hidden") << "Hall" << QStringList{"H1", "H2", "H3"} << int(Qt::Unchecked) << true;
    QTest::newRow("empty table") << "" << QStringList() << int(Qt::Unchecked) << false;
}

void TestAnchorsViewWidget::showBoxState()
{
    QFETCH(QString, place);
    QFETCH(QStringList, hidden);
    QFETCH(int, state);
    QFETCH(bool, enabled);
    // An empty place means an empty table here, not the site as it does for Panel. So the panel is
    // built on Hall and then emptied by a Refresh notice.
    Panel panel(place.isEmpty() ? QStringLiteral("Hall") : place);
    if (place.isEmpty())
        emit panel.document->getPlaceModel()->NotifyEvent(Refresh, nullptr);
    for (const QString &name : hidden)
        panel.anchor(name)->setShowInGraph(false);
    // The flags were set straight on the anchors, so F5 is pressed to make the panel read them
    // again before the box is checked.
    QTest::keyClick(panel.table(), Qt::Key_F5);
    QCOMPARE(int(panel.showAll()->checkState()), state);
    QCOMPARE(panel.showAll()->isEnabled(), enabled);
}

void TestAnchorsViewWidget::showBoxShowsAndHidesAll()
{
    Panel panel;
    panel.anchor("H2")->setShowInGraph(false);
    QTest::keyClick(panel.table(), Qt::Key_F5);
    QCOMPARE(panel.showAll()->checkState(), Qt::PartiallyChecked);
    // From the partial state a click shows everything and does not hide what is still visible: H2
    // comes back and H1 and H3 stay.
    panel.showAll()->click();
    QCOMPARE(panel.showAll()->checkState(), Qt::Checked);
    QVERIFY(panel.anchor("H2")->isShowInGraph());
    panel.showAll()->click();
    QCOMPARE(panel.showAll()->checkState(), Qt::Unchecked);
    for (const char *name : {"H1", "H2", "H3"})
        QVERIFY(!panel.anchor(name)->isShowInGraph());
    // N1 belongs to Annex, which is not listed, so "all" must mean the listed anchors and leave it
    // as it was.
    QVERIFY(panel.anchor("N1")->isShowInGraph());
    // A tristate QCheckBox left to itself steps from Unchecked to PartiallyChecked. Here the click
    // has to land on Checked at once, since the partial state reports a mixture and is not
    // something the user picks.
    panel.showAll()->click();
    QCOMPARE(panel.showAll()->checkState(), Qt::Checked);
    // Showing and hiding is not an edit: three clicks over three anchors must not mark the
    // document as changed.
    QVERIFY(!panel.document->hasChanges());
}

// Unticking a row that is part of the selection hides the whole selection; unticking a row outside
// it hides that row alone. The change is made through setData with the check state role, the way
// an item view passes on a tick.
void TestAnchorsViewWidget::untickingHidesSelectedOrOne()
{
    Panel panel;
    panel.select({"H1", "H2"});
    panel.model()->setData(panel.cell("H1"), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!panel.anchor("H1")->isShowInGraph());
    QVERIFY(!panel.anchor("H2")->isShowInGraph());
    QVERIFY(panel.anchor("H3")->isShowInGraph());
    QCOMPARE(panel.cell("H2").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Two of the three listed anchors are hidden now, H3 is still shown, hence the partial state.
    QCOMPARE(panel.showAll()->checkState(), Qt::PartiallyChecked);

    panel.select({"H1"});
    // H3 is outside the selection, which holds just H1. H1 and H2 are still hidden from the first
    // half, so hiding H3 makes it three of three and the box drops to Unchecked.
    panel.model()->setData(panel.cell("H3"), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!panel.anchor("H3")->isShowInGraph());
    QVERIFY(!panel.anchor("H2")->isShowInGraph());
    QCOMPARE(panel.cell("H3").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(panel.showAll()->checkState(), Qt::Unchecked);
    QVERIFY(!panel.document->hasChanges());
    QVERIFY(!panel.nodes()->hasFileChanges());
}

void TestAnchorsViewWidget::selectionToModel()
{
    Panel panel;
    QSignalSpy notices(panel.nodes(), &NodesModel::NotifyAnchorEvent);
    panel.select({"H1", "H3"});
    // The model's list starts with the anchor picked last, H3, while the table's own reading below
    // gives H1, H3. The widget's getSelectedAnchors must agree with the model's order.
    QCOMPARE(namesOf(panel.nodes()->getSelectedAnchors()), (QStringList{"H3", "H1"}));
    QCOMPARE(countNotifications(notices, Select), 2); // one per click, none echoed
    QCOMPARE(panel.selectedNames(), (QStringList{"H1", "H3"}));
    QCOMPARE(panel.widget.getSelectedAnchors(), (QList<Anchor *>{panel.anchor("H3"), panel.anchor("H1")}));
}

// The other direction: the model is told what is selected and the table follows. One
// selectionChanged and one Select notice are allowed; a second notice would mean that the table
// had sent the selection back to the model.
void TestAnchorsViewWidget::selectionFromModel()
{
    Panel panel("");
    panel.table()->resize(300, 70);
    panel.widget.show();
    QSignalSpy notices(panel.nodes(), &NodesModel::NotifyAnchorEvent);
    QSignalSpy tableSelection(panel.table()->selectionModel(), &QItemSelectionModel::selectionChanged);
    panel.nodes()->setSelectedAnchors(nullptr, {panel.anchor("N2")});
    QCOMPARE(panel.selectedNames(), QStringList{"N2"});
    QCOMPARE(tableSelection.count(), 1);
    QCOMPARE(countNotifications(notices, Select), 1);
    // visualRect is in viewport coordinates, so the intersection tells whether N2, the last of the
    // site's five rows, can be seen after being selected from outside.
    const QRect row = panel.table()->visualRect(panel.cell("N2"));
    QVERIFY(panel.table()->viewport()->rect().intersects(row));
}

void TestAnchorsViewWidget::sortKeepsSelection()
{
    Panel panel;
    panel.widget.show();
    panel.select({"H1", "H3"});
    QHeaderView *header = panel.table()->horizontalHeader();
    // Aims at the middle of the section, since a press near its edge would start a column resize
    // instead of a sort. The position is relative to the header's viewport, which is also the
    // widget clicked.
    const int x = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 0);
    // The names start in ascending order, so one click turns them round. mid(0, 3) leaves the
    // entry row out of the comparison.
    QCOMPARE(panel.rows().mid(0, 3), (QStringList{"H3", "H2", "H1"}));
    // The selection has to stay with the anchors and not with the row numbers: H1 moved from the
    // first row to the third and H3 the other way. The model's list keeps its order as well, with
    // H3 still first.
    QCOMPARE(panel.selectedNames(), (QStringList{"H1", "H3"}));
    QCOMPARE(namesOf(panel.nodes()->getSelectedAnchors()), (QStringList{"H3", "H1"}));
}

void TestAnchorsViewWidget::contextMenuWithoutSelection()
{
    Panel panel;
    const QList<MenuEntry> entries = runContextMenu(panel.table()->viewport(), QPoint(5, 5));
    // Entry texts are compared whole, with their & mnemonics and key hints. The second list holds
    // the entries that make sense with nothing selected: those that work on the table or the file.
    QCOMPARE(entryTexts(entries),
             (QStringList{"Rename selected anchors", "&Close association", "&Delete (Del)", "Copy to Clipboard",
                          "Export All as CSV", "&Import CSV", "&Show selected items",
                          "&Hide selected items", "&Refresh (F5)"}));
    QCOMPARE(enabledEntries(entries),
             (QStringList{"Copy to Clipboard", "Export All as CSV", "&Import CSV", "&Refresh (F5)"}));
}

void TestAnchorsViewWidget::showAndHideSelected()
{
    Panel panel;
    panel.select({"H1", "H2"});
    // Both selected anchors are visible, so Hide is enabled and Show is not. Asking for the entry
    // also triggers it, which the flags below confirm.
    QCOMPARE(enabledEntries(runContextMenu(panel.table()->viewport(), QPoint(5, 5), "&Hide selected items")),
             (QStringList{"Rename selected anchors", "&Close association", "&Delete (Del)", "Copy to Clipboard",
                          "Export All as CSV", "&Import CSV", "&Hide selected items", "&Refresh (F5)"}));
    QVERIFY(!panel.anchor("H1")->isShowInGraph());
    QVERIFY(!panel.anchor("H2")->isShowInGraph());
    QVERIFY(panel.anchor("H3")->isShowInGraph());
    // The rows are selected again, so the second menu does not depend on the selection surviving
    // the hide. With both anchors hidden, Show replaces Hide and renaming is not enabled.
    panel.select({"H1", "H2"});
    QCOMPARE(enabledEntries(runContextMenu(panel.table()->viewport(), QPoint(5, 5), "&Show selected items")),
             (QStringList{"&Close association", "&Delete (Del)", "Copy to Clipboard", "Export All as CSV",
                          "&Import CSV", "&Show selected items", "&Refresh (F5)"}));
    QVERIFY(panel.anchor("H1")->isShowInGraph());
    QVERIFY(panel.anchor("H2")->isShowInGraph());
    QVERIFY(!panel.document->hasChanges());
}

void TestAnchorsViewWidget::keysWinOverOtherDocks()
{
    Panel panel;
    auto *anchor = new Anchor();
    anchor->insert(QStringLiteral("uid"), QStringLiteral("H4"));
    anchor->insert(QStringLiteral("name"), QStringLiteral("H4"));
    // The area's uid places the new anchor in Hall; this is what lets it turn up among the panel's
    // rows after a refresh.
    anchor->insert(QStringLiteral("sublocation_uid"), DocumentBuilder::area(panel.document.get(), "Hall")->getUID());
    // Blocking the model's signals keeps the insertion from the panel, so the row for H4 can only
    // come from the F5 pressed later.
    panel.nodes()->blockSignals(true);
    panel.nodes()->insertAnchor(anchor, false);
    panel.nodes()->blockSignals(false);
    QCOMPARE(panel.rows(), (QStringList{"H1", "H2", "H3", "*"}));
    const WindowShortcuts otherDock(&panel.widget, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_Delete)});
    // Without this check the zero count at the end would prove nothing, because shortcuts that are
    // not active do not fire whoever handles the key.
    QVERIFY(otherDock.isActive());
    panel.table()->setFocus();
    QTest::keyClick(panel.table(), Qt::Key_F5);
    QCOMPARE(panel.rows(), (QStringList{"H1", "H2", "H3", "H4", "*"}));
    panel.select({"H4"});
    ScriptedPrompts prompts;
    // Delete asks for confirmation in a modal prompt, and keyClick returns only after it is
    // answered, so the Yes has to be in place first.
    prompts.answerMessage(QMessageBox::Yes);
    QTest::keyClick(panel.table(), Qt::Key_Delete);
    QCOMPARE(panel.rows(), (QStringList{"H1", "H2", "H3", "*"}));
    QCOMPARE(otherDock.fired(), 0);
}

// A single anchor in use blocks the whole deletion: H2 stays too, although just H1 holds the sync
// configuration. The other two rows get the same question and differ in the answer alone.
void TestAnchorsViewWidget::deleteKey_data()
{
    QTest::addColumn<bool>("master");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("holding a master")
            << true << int(QMessageBox::Ok)
            << "You cannot delete all selected items because some of them are used in the current (saved) sync "
               "configuration."
            << QStringList{"H1", "H2", "H3", "*"};
    QTest::newRow("confirmed") << false << int(QMessageBox::Yes) << "Would you like to delete 2 selected items?"
                               << QStringList{"H3", "*"};
    QTest::newRow("declined") << false << int(QMessageBox::No) << "Would you like to delete 2 selected items?"
                              << QStringList{"H1", "H2", "H3", "*"};
}

void TestAnchorsViewWidget::deleteKey()
{
    QFETCH(bool, master);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    Panel panel;
    if (master) {
        TDOAModel *tdoa = panel.document->getTDOAModel();
        tdoa->setLSBVersion(2);
        // The sync configuration goes onto H1 before the anchors are handed to the TDOA settings,
        // so that the settings are filled from an anchor that already has it.
        panel.anchor("H1")->setSyncConfig({{"role", 2}, {"slot", 3}});
        tdoa->getSettings().anchorsToDevices(panel.nodes()->getAnchors());
    }
    panel.select({"H2", "H1"});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    QTest::keyClick(panel.table(), Qt::Key_Delete);
    // Exactly one prompt in every row: a refusal is not followed by the question, and a confirmed
    // deletion adds no further message.
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).text, text);
    QCOMPARE(prompts.calls().at(0).parent, &panel.widget);
    QCOMPARE(panel.rows(), rows);
}

void TestAnchorsViewWidget::closeAssociation()
{
    Panel panel;
    // Of the two, H1 alone has a MAC in the project and so a node to part from. The question
    // therefore counts 1 item, not the 2 selected.
    panel.select({"H1", "H2"});
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    QCOMPARE(clickMenu(panel, "&Close association"), QStringLiteral("&Close association"));
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).text,
             QStringLiteral("Would you like to close association for 1 selected item?"));
    QVERIFY(!panel.anchor("H1")->getChildNode());
    QVERIFY(panel.cell("H1", AnchorsViewModel::ColumnMac).data().toString().isEmpty());
}

// Anchors are imported into a live area only: with the site shown, or an area struck
// through in the site tree (or under a site struck through), nothing is asked but why.
void TestAnchorsViewWidget::importRefusedWithoutALiveArea_data()
{
    // In the third row the area's own flag is untouched and its site is the one deleted, yet the
    // message still names the area.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("text");
    QTest::newRow("site shown") << "" << "" << "Currnet area is not selected.";
    QTest::newRow("area deleted") << "Hall" << "Hall"
                                  << "The current area 'Hall' is deleted: restore it to import anchors into it.";
    QTest::newRow("site of the area deleted")
        << "Hall" << "site" << "The current area 'Hall' is deleted: restore it to import anchors into it.";
}

void TestAnchorsViewWidget::importRefusedWithoutALiveArea()
{
    QFETCH(QString, place);
    QFETCH(QString, deleted);
    QFETCH(QString, text);
    Panel panel(place);
    // "site" is a marker for the site itself; other non-empty values name an area.
    if (deleted == "site")
        DocumentBuilder::site(panel.document.get())->setDeleteFlag(true);
    else if (!deleted.isEmpty())
        DocumentBuilder::area(panel.document.get(), deleted)->setDeleteFlag(true);
    JobScript script;
    // The wizard is set to be accepted here, so zero wizard runs and zero jobs show that the
    // refusal came before it and not from a cancelled wizard.
    ImportSeams seams(1, &script, panel.nodes());
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    QCOMPARE(clickMenu(panel, "&Import CSV"), QStringLiteral("&Import CSV"));
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Importing Anchors"));
    QCOMPARE(prompts.calls().at(0).text, text);
    QCOMPARE(seams.wizardRuns, 0);
    QCOMPARE(seams.jobs, 0);
}

void TestAnchorsViewWidget::importCancelledWizard()
{
    Panel panel;
    JobScript script;
    // 0 is the result of a cancelled wizard, 1 that of an accepted one. No answer is scripted
    // below, as cancelling must end the import without a message, a job or a notice.
    ImportSeams seams(0, &script, panel.nodes());
    QSignalSpy notices(panel.nodes(), &NodesModel::NotifyAnchorEvent);
    ScriptedPrompts prompts;
    panel.widget.onImportCSV();
    QCOMPARE(seams.wizardRuns, 1);
    QCOMPARE(seams.jobs, 0);
    QCOMPARE(notices.count(), 0);
    QVERIFY(prompts.calls().isEmpty());

    QStringList names;
    QStringList displays;
    QList<bool> required;
    // Even a cancelled wizard has been given the list of importable fields, and the fake keeps it.
    // Each entry has four keys: name, display, required and column, the last one read below for
    // loc_x, where it is "X" while the display text is "X (mm)".
    for (const auto &field : seams.fields) {
        names.append(field.value("name").toString());
        displays.append(field.value("display").toString());
        required.append(field.value("required").toBool());
        QCOMPARE(field.keys().size(), 4);
    }
    QCOMPARE(names, (QStringList{"name", "mac_address", "type", "loc_x", "loc_y", "loc_z"}));
    QCOMPARE(displays, (QStringList{"Name", "HW MAC", "Type", "X (mm)", "Y (mm)", "Z (mm)"}));
    QCOMPARE(seams.fields.at(3).value("column").toString(), QStringLiteral("X"));
    // The name is the one field a file has to supply; the other five may be left out.
    QCOMPARE(required, (QList<bool>{true, false, false, false, false, false}));
}

// "reported" tells whether the closing report box appears. Rows in error bring up the errors
// dialog in its place, while a stopped import is still reported.
void TestAnchorsViewWidget::importOutcomes_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("reported");
    QTest::newRow("finished") << 0 << false << true;
    QTest::newRow("rows in error") << 2 << false << false;
    QTest::newRow("stopped") << 0 << true << true;
}

void TestAnchorsViewWidget::importOutcomes()
{
    QFETCH(int, errors);
    QFETCH(bool, stopped);
    QFETCH(bool, reported);
    Panel panel;
    JobScript script;
    script.errors = errors;
    // Makes the job wait until it is told to break off, so the progress dialog is sure to be open
    // when the script below works on it.
    script.waitForBreak = stopped;
    ImportSeams seams(1, &script, panel.nodes());
    QSignalSpy anchorNotices(panel.nodes(), &NodesModel::NotifyAnchorEvent);
    QSignalSpy nodeNotices(panel.nodes(), &NodesModel::NotifyNodeEvent);
    ScriptedPrompts prompts;
    if (reported)
        prompts.answerMessage(QMessageBox::Ok);
    ModalScript modals;
    if (stopped) {
        // Escape only offers to stop; Confirm stops.
        modals.on<ProgressDialog>([](ProgressDialog *dialog) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            auto *confirm = child<QPushButton>(dialog, "button_confirm");
            QVERIFY(confirm->isVisible());
            QTest::mouseClick(confirm, Qt::LeftButton);
        });
    }
    QString errorsTitle;
    if (errors)
        modals.on<ImportErrorsDialog>([&errorsTitle](ImportErrorsDialog *dialog) {
            errorsTitle = dialog->windowTitle();
            dialog->reject();
        });
    // Rows changed behind the panel's back show once the import is over.
    panel.anchor("H2")->insert(QStringLiteral("name"), QStringLiteral("H2b"));

    // The menu click returns once the whole import is over, dialogs included, so everything below
    // looks at the final state.
    QCOMPARE(clickMenu(panel, "&Import CSV"), QStringLiteral("&Import CSV"));
    QCOMPARE(seams.jobs, 1);
    QCOMPARE(script.areaUid, QStringLiteral("area-hall"));
    QCOMPARE(script.path, QStringLiteral("/data/anchors.csv"));
    // The model's signals are blocked while the job runs. With rows in error the job never starts,
    // so the flag stays false, and the same condition is checked for started at the end.
    QCOMPARE(script.blockedWhileRunning.load(), errors == 0);
    QVERIFY(!panel.nodes()->signalsBlocked());
    // One Refresh for anchors and one for nodes follow in all three outcomes, errors included.
    // They bring the panel up to date with what happened while signals were blocked.
    QCOMPARE(countNotifications(anchorNotices, Refresh), 1);
    QCOMPARE(countNotifications(nodeNotices, Refresh), 1);
    QVERIFY(panel.rows().contains("H2b"));
    QCOMPARE(prompts.calls().size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Importing Fakes"));
    // Nothing pending means that each scripted dialog really opened; a dialog that never came up
    // would otherwise go unnoticed.
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(errorsTitle, errors ? QStringLiteral("Importing Fakes") : QString());
    QCOMPARE(script.started.load(), errors == 0);
}

// The answer starts at -1, meaning not given yet. Closing the dialog turns it into 0, accepting it
// with the choice left as it was into 1.
void TestAnchorsViewWidget::associationQuestion_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("answer");
    QTest::newRow("closed") << false << 0;
    QTest::newRow("accepted, keep") << true << 1;
}

void TestAnchorsViewWidget::associationQuestion()
{
    QFETCH(bool, accepted);
    QFETCH(int, answer);
    Panel panel;
    JobScript script;
    script.ask = true;
    ImportSeams seams(1, &script, panel.nodes());
    ScriptedPrompts prompts;
    // This Ok is for the report box at the end of the import; the association question is a dialog
    // of its own, handled by the modal script.
    prompts.answerMessage(QMessageBox::Ok);
    ModalScript modals;
    QWidget *widget = &panel.widget;
    modals.on<ImportAssociationDialog>([&script, accepted, widget](ImportAssociationDialog *dialog) {
        // The job waits for the answer while the question is open.
        QCOMPARE(script.answer.load(), -1);
        QCOMPARE(dialog->parentWidget(), widget);
        if (accepted)
            dialog->accept();
        else
            dialog->close();
    });
    panel.widget.onImportCSV();
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(script.answer.load(), answer);
}

// Six different counters make any two swapped values show up in the text. The zero row checks that
// lines with nothing to count are still printed, and the last row that a file name is escaped
// before it goes into the HTML.
void TestAnchorsViewWidget::reportText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("counters");
    QTest::addColumn<QString>("shownFile");
    QTest::newRow("counters 1 to 6") << "a.csv" << QList<int>{1, 2, 3, 4, 5, 6} << "a.csv";
    QTest::newRow("nothing changed") << "a.csv" << QList<int>{0, 0, 0, 0, 0, 0} << "a.csv";
    QTest::newRow("markup in the name") << "a<b.csv" << QList<int>{1, 2, 3, 4, 5, 6} << "a&lt;b.csv";
}

void TestAnchorsViewWidget::reportText()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, counters);
    QFETCH(QString, shownFile);
    // The text is made from what the job object holds, so the job is never run and gets null for
    // its other arguments.
    FakeImport job(nullptr, file, nullptr);
    job.setCounters(counters[0], counters[1], counters[2], counters[3], counters[4], counters[5]);
    // Each arg() call fills the lowest numbered marker left, so the label goes into %1 and the
    // counter into %2. The first three counters belong to the imported items, the last three to
    // nodes: 4 added, 5 opened and 6 closed in the first row.
    const QString row = QStringLiteral("      <tr><td>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;- %1: </td><td>%2</td></tr>");
    const QString expected =
            QStringLiteral("<html>") + QStringLiteral("  <body>")
            + QStringLiteral("    <p>Imported data from:&ensp;<i>%1</i>:</p>").arg(shownFile)
            + QStringLiteral("    <table>") + QStringLiteral("      <tr><td>Fakes:</td></tr>")
            + row.arg("Added").arg(counters[0]) + row.arg("Updated").arg(counters[1])
            + row.arg("Deleted").arg(counters[2]) + QStringLiteral("      <tr><td>Nodes:</td></tr>")
            + row.arg("Added").arg(counters[3]) + row.arg("Opened associations").arg(counters[4])
            + row.arg("Closed associations").arg(counters[5]) + QStringLiteral("    </table>")
            + QStringLiteral("    <p>More detailed information in the log.</p>")
            + QStringLiteral("    <p><b><i>Reminder: To finalize your import, please save the project to the server. "
                             "Use \"File -> Save to Server\" from the main menu.</i></b></p>")
            + QStringLiteral("  </body>") + QStringLiteral("</html>");
    QCOMPARE(::importReportText(&job), expected);
}

void TestAnchorsViewWidget::importReportBox()
{
    FakeImport job(nullptr, QStringLiteral("a.csv"), nullptr);
    QWidget parent;
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    // Checks the box around the text: icon, title, parent and a single Ok button. The wording
    // itself is covered by reportText, so comparing with the same function is enough here.
    showImportReport(&job, &parent);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Information);
    QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Importing Fakes"));
    QCOMPARE(prompts.calls().at(0).parent, &parent);
    QCOMPARE(prompts.calls().at(0).text, ::importReportText(&job));
    QCOMPARE(prompts.calls().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestAnchorsViewWidget::macColumnShowsAWholeMac()
{
    Panel panel;
    QTableView *table = panel.table();
    const int column = AnchorsViewModel::ColumnMac;
    const int width = table->columnWidth(column);
    QVERIFY2(width >= table->horizontalHeader()->sectionSizeHint(column), qPrintable(QString::number(width)));
    // QTableView makes sizeHintForColumn protected while QAbstractItemView declares it public,
    // hence the cast; the call is virtual and still reaches the table's version. H1's row holds a
    // full MAC, so the hint covers one. On failure the actual width is printed.
    QVERIFY2(width >= static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column), qPrintable(QString::number(width)));
}

void TestAnchorsViewWidget::headerStateKept()
{
    {
        // The inner block ends the first panel before the second is built, so a width of 222 can
        // only arrive through the stored settings. The 150 and 70 are the widths used when nothing
        // is stored, which init() has made sure of.
        Panel panel;
        QCOMPARE(panel.table()->columnWidth(AnchorsViewModel::ColumnName), 150);
        QCOMPARE(panel.table()->columnWidth(AnchorsViewModel::ColumnType), 70);
        panel.table()->setColumnWidth(AnchorsViewModel::ColumnName, 222);
    }
    Panel panel;
    QCOMPARE(panel.table()->columnWidth(AnchorsViewModel::ColumnName), 222);
    QCOMPARE(panel.table()->horizontalHeader()->sortIndicatorSection(), 0);
}

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included here, after
// the class definition, or its meta-object code would be missing at link time.
MORVANDE_TEST_MAIN(TestAnchorsViewWidget)
#include "tst_anchorsviewwidget.moc"
