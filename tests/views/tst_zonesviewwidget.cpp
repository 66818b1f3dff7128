/*
 * Drives the zones panel the way a user does, through table cells, header, Delete key, context
 * menu and cell editors, on a project with three listable zones and one dynamic one. Apart from
 * the header test, the tests work on a Panel, which shows the widget, makes its document current
 * and then picks a place; rows depend on both. The result is mostly read back through
 * Panel::names(). Prompts and dialogs are modal, so their answers are scripted before the key or
 * menu entry that opens them.
 */
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "support/contextmenu.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/zoneeditdialog.h"
#include "views/zonesviewwidget.h"
#include "views/zonetypedelegate.h"
#include "views/zoneviewmodel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// Z1 on the hall, Z2 on the annex, Z3 on no area, D a dynamic zone on the hall.
std::unique_ptr<Document> projectWithZones()
{
    return DocumentBuilder::build(R"({"zones": [{"name": "Z1", "area": "Hall"}, {"name": "Z2", "area": "Annex"},
                                                {"name": "Z3"}, {"name": "D", "area": "Hall", "dynamic": true}]})");
}

// The panel shown on the current project, its place made current first.
struct Panel
{
    // The widget exists before the document is made current, so it has to pick up the project from
    // the registry's change, and then the rows from the change of place. A null place falls back
    // to the site, which lists Z1, Z2 and Z3 but not the dynamic D.
    explicit Panel(IProperties *place = nullptr)
        : document(projectWithZones())
    {
        widget.reset(new ZonesViewWidget);
        table = widget->findChild<QTableView *>("tableView");
        widget->resize(600, 300);
        widget->show();
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        document->getPlaceModel()->setCurrentObject(place ? place : DocumentBuilder::site(document.get()));
    }

    // Reads column 0 from the model, top to bottom, so the result carries the sort order as well
    // as the content. Moved header sections don't affect it, because model columns are logical
    // ones.
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            result.append(table->model()->index(row, 0).data().toString());
        return result;
    }

    // QVERIFY returns from this helper alone: for an unknown name the failure is recorded, but the
    // calling test carries on with the current index it had.
    void makeCurrent(const QString &name)
    {
        const int row = names().indexOf(name);
        QVERIFY(row >= 0);
        table->setCurrentIndex(table->model()->index(row, 0));
    }

    // Members are destroyed in reverse order: reset first, then the widget, then the document.
    // Keep the document above the widget, so that the widget never outlives the project it shows
    // when a Panel ends.
    std::unique_ptr<Document> document;
    std::unique_ptr<ZonesViewWidget> widget;
    QTableView *table = nullptr;
    CurrentDocumentReset reset;
};

} // namespace

// Qt Test runs the private slots through the meta-object: init() before each test, and a slot
// ending in _data to supply the rows for its namesake.
class TestZonesViewWidget : public QObject
{
    Q_OBJECT

private slots:
    // Removing the group key also drops the keys below it, so a header layout saved by one test
    // can't be restored in the next.
    void init() { QSettings().remove("ZonesViewWidget"); }

    void headerIsKeptBetweenStarts()
    {
        {
            // The inner scope ends the first widget's life before the settings are checked. Since
            // init() emptied the group, the two keys found afterwards must come from this widget.
            ZonesViewWidget widget;
            auto *table = widget.findChild<QTableView *>("tableView");
            QCOMPARE(widget.objectName(), QStringLiteral("ZonesViewWidget"));
            // The first widths, each widened to show its whole title ("Severity").
            const QHeaderView *titles = table->horizontalHeader();
            // The size hint depends on the font, so the expected width is computed. For a start
            // width of 50, a hint of 64 gives 64, while a hint of 40 leaves 50.
            const int firstWidths[] = {150, 70, 50, 50};
            for (int column = 0; column < 4; ++column) {
                QCOMPARE(table->columnWidth(column), qMax(firstWidths[column], titles->sectionSizeHint(column)));
                const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
                QVERIFY2(titles->fontMetrics().horizontalAdvance(title) < table->columnWidth(column), qPrintable(title));
            }
            QVERIFY(table->horizontalHeader()->sectionsMovable());
            table->setColumnWidth(0, 210);
            // This moves the display position, not the column: logical column 3 becomes the first
            // one shown, hence logicalIndex(0) is 3 after the restore. Width 210 stays with
            // logical column 0, which sectionSize(0) still addresses.
            table->horizontalHeader()->moveSection(3, 0);
            table->sortByColumn(2, Qt::DescendingOrder);
        }
        QVERIFY(QSettings().contains("ZonesViewWidget/header_state"));
        QVERIFY(QSettings().contains("ZonesViewWidget/header_geometry"));
        ZonesViewWidget widget;
        QVERIFY(widget.readSettings());
        QHeaderView *header = widget.findChild<QTableView *>("tableView")->horizontalHeader();
        QCOMPARE(header->sectionSize(0), 210);
        QCOMPARE(header->logicalIndex(0), 3);
        QCOMPARE(header->sortIndicatorSection(), 2);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void followsThePlace()
    {
        Panel panel;
        // The document itself is still alive here; losing its place as the current one is enough
        // to empty the table.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        QCOMPARE(panel.names(), QStringList{});
        auto other = projectWithZones();
        other->getPlaceModel()->setCurrentObject(DocumentBuilder::area(other.get(), "Annex"));
        // The slot is called directly, bypassing the registry. The place was chosen beforehand, so
        // the rows must come from the place the document already has, without a further change
        // signal.
        panel.widget->onCurrentDocumentChanged(other.get());
        QCOMPARE(panel.names(), (QStringList{"Z2", "Z3"}));
        panel.widget->onCurrentDocumentChanged(nullptr);
        QCOMPARE(panel.names(), QStringList{});
        // The old project is destroyed by this assignment. By now the registry holds null and the
        // widget has been given null, so neither is still set to it.
        panel.document = projectWithZones();
        DocumentsManager::Instance()->setCurrentDocument(panel.document.get());
        panel.document->getPlaceModel()->setCurrentObject(DocumentBuilder::site(panel.document.get()));
        QCOMPARE(panel.names(), (QStringList{"Z1", "Z2", "Z3"}));
        PlaceModel *places = panel.document->getPlaceModel();
        places->setCurrentObject(DocumentBuilder::area(panel.document.get(), "Annex"));
        // Z3 has no area and is therefore listed under the annex, the hall and the site alike.
        QCOMPARE(panel.names(), (QStringList{"Z2", "Z3"}));
        places->setCurrentObject(DocumentBuilder::area(panel.document.get(), "Hall"));
        QCOMPARE(panel.names(), (QStringList{"Z1", "Z3"}));

        // The removal of the shown place empties the table.
        places->deleteSubLocation(DocumentBuilder::area(panel.document.get(), "Hall"));
        QCOMPARE(panel.names(), QStringList{});
        places->setCurrentObject(DocumentBuilder::site(panel.document.get()));
        // Z1 lay on the removed hall and is no longer listed, even for the whole site; Z3, tied to
        // no area, stays.
        QCOMPARE(panel.names(), (QStringList{"Z2", "Z3"}));
        places->clear();
        QCOMPARE(panel.names(), QStringList{});
    }

    void followsTheZones()
    {
        Panel panel;
        ZoneModel *zones = panel.document->getZoneModel();
        auto *fresh = new Zone;
        fresh->insert("name", "A new");
        // The zone refers to its area by uid, not by the name "Hall".
        fresh->insert("sublocation_uid", "area-hall");
        zones->insertZone(fresh);
        // No refresh is requested: the table follows the zone model by itself. The zone inserted
        // last comes first, in name order.
        QCOMPARE(panel.names(), (QStringList{"A new", "Z1", "Z2", "Z3"}));
        zones->removeZone(fresh);
        QCOMPARE(panel.names(), (QStringList{"Z1", "Z2", "Z3"}));
        zones->clearZones();
        QCOMPARE(panel.names(), QStringList{});
    }

    void deleteKeyAsksFirst()
    {
        ScriptedPrompts prompts;
        Panel panel;
        panel.makeCurrent("Z1");
        // The answer is queued before the key press, because keyClick() doesn't return until the
        // modal box has been closed.
        prompts.answerMessage(QMessageBox::No);
        QTest::keyClick(panel.table, Qt::Key_Delete);
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call call = prompts.calls().at(0);
        QCOMPARE(call.title, QStringLiteral("Deleting..."));
        QCOMPARE(call.text, QStringLiteral("Do you want to delete selected item (Z1)?"));
        QCOMPARE(call.icon, QMessageBox::Warning);
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::No);
        QVERIFY(!DocumentBuilder::zone(panel.document.get(), "Z1")->isDeleted());
        QCOMPARE(panel.names(), (QStringList{"Z1", "Z2", "Z3"}));

        prompts.answerMessage(QMessageBox::Yes);
        QTest::keyClick(panel.table, Qt::Key_Delete);
        // Deleting marks the zone and takes its row away, but the document still finds it by name.
        QVERIFY(DocumentBuilder::zone(panel.document.get(), "Z1")->isDeleted());
        QCOMPARE(panel.names(), (QStringList{"Z2", "Z3"}));
    }

    void deleteKeyWithNothingToDelete()
    {
        ScriptedPrompts prompts;
        Panel panel;
        // No row has been made current yet, so this key press has no target and must not ask
        // anything.
        QTest::keyClick(panel.table, Qt::Key_Delete);

        // A zone that became dynamic since the table was filled.
        panel.makeCurrent("Z3");
        // The property is set on the zone directly, without telling the zone model, so the row
        // stays. The delete action therefore has to look at the zone's present state, not at the
        // fact that it is listed.
        DocumentBuilder::zone(panel.document.get(), "Z3")->insert("dynamic", true);
        QTest::keyClick(panel.table, Qt::Key_Delete);
        QCOMPARE(prompts.calls().size(), 0);
        const QList<MenuEntry> entries = runContextMenu(panel.table->viewport(), QPoint(5, 5));
        // Without this check, a menu that had no entries would pass the negated test that follows.
        QVERIFY(!entries.isEmpty());
        QVERIFY(!enabledEntries(entries).contains("&Delete (Del)"));
    }

    void contextMenu()
    {
        ScriptedPrompts prompts;
        Panel panel;
        panel.makeCurrent("Z2");
        const QRect cell = panel.table->visualRect(panel.table->currentIndex());
        // The menu entry asks the same way as the key does, so the answer must be waiting before
        // the menu runs.
        prompts.answerMessage(QMessageBox::Yes);
        const QList<MenuEntry> entries = runContextMenu(panel.table->viewport(), cell.center(), "&Delete (Del)");
        // Two of the expected texts are taken from the menu itself, so this pins the number of
        // texts, their order and the wording of the other three.
        QCOMPARE(entryTexts(entries), (QStringList{"&Delete (Del)", entries.at(2).text, entries.at(3).text,
                                                   "&Properties", "&Refresh"}));
        QCOMPARE(enabledEntries(entries).first(), QStringLiteral("&Delete (Del)"));
        QCOMPARE(panel.names(), (QStringList{"Z1", "Z3"}));
    }

    void propertiesLeaveTheRowUntilRefresh()
    {
        Panel panel;
        panel.makeCurrent("Z1");
        QSignalSpy announced(panel.document->getZoneModel(), &ZoneModel::NotifyEvent);
        ModalScript script;
        // The handler is registered first and runs while the dialog is open; it renames the
        // dialog's zone and accepts, which lets the menu call return.
        script.on<ZoneEditDialog>([](ZoneEditDialog *dialog) {
            dialog->getZone()->insert("name", "Z9");
            dialog->accept();
        });
        runContextMenu(panel.table->viewport(), panel.table->visualRect(panel.table->currentIndex()).center(),
                       "&Properties");
        QCOMPARE(script.pending(), 0);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).value<eNotify>(), Update);
        // The new name shows at once, but the row keeps its position although Z9 sorts after Z3.
        // Sorting waits for the refresh below.
        QCOMPARE(panel.names(), (QStringList{"Z9", "Z2", "Z3"}));
        QVERIFY(DocumentBuilder::zone(panel.document.get(), "Z9")->isChanged());

        runContextMenu(panel.table->viewport(), QPoint(5, 5), "&Refresh");
        QCOMPARE(panel.names(), (QStringList{"Z2", "Z3", "Z9"}));
    }

    void cancelledPropertiesAnnounceNothing()
    {
        Panel panel;
        panel.makeCurrent("Z2");
        QSignalSpy announced(panel.document->getZoneModel(), &ZoneModel::NotifyEvent);
        ModalScript script;
        script.on<ZoneEditDialog>([](ZoneEditDialog *dialog) { dialog->reject(); });
        runContextMenu(panel.table->viewport(), panel.table->visualRect(panel.table->currentIndex()).center(),
                       "&Properties");
        // This proves that the dialog did open; otherwise the absence of announcements would say
        // nothing.
        QCOMPARE(script.pending(), 0);
        QCOMPARE(announced.size(), 0);
    }

    void typeCellsShowTheTypeName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("keep in") << "keep_in" << "Keep In";
        QTest::newRow("information") << "information" << "Info";
        // A key the delegate doesn't know gives an empty text, not the raw key.
        QTest::newRow("unknown") << "corridor" << "";
    }

    void typeCellsShowTheTypeName()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        Panel panel;
        // The model hands out raw type keys and this delegate turns them into names. The cast
        // yields null if column 1 has another kind of delegate.
        auto *delegate = qobject_cast<ZoneTypeDelegate *>(panel.table->itemDelegateForColumn(1));
        QVERIFY(delegate);
        QCOMPARE(delegate->displayText(key, QLocale()), shown);
    }

    void typeEditorWritesTheKey()
    {
        Panel panel;
        panel.makeCurrent("Z1");
        const QModelIndex type = panel.table->model()->index(0, ZoneViewModel::ColumnType);
        panel.table->edit(type);
        // The open editor is a child of the viewport. Its items show names and carry the keys as
        // data, so the test selects by key.
        auto *combo = panel.table->viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("Info"));
        QCOMPARE(combo->currentData().toString(), QStringLiteral("keep_in"));
        combo->setCurrentIndex(combo->findData("keep_out"));
        QTest::keyClick(combo, Qt::Key_Return);
        Zone *zone = DocumentBuilder::zone(panel.document.get(), "Z1");
        // Committing with Return may need the event loop, so this polls until the key arrives. The
        // level is read afterwards, as it belongs to the same edit.
        QTRY_COMPARE(zone->getString("zone_type_name"), QStringLiteral("keep_out"));
        QCOMPARE(zone->getInt("zone_alarm_level"), 1);
    }

    void destroyedProjectLeavesAnEmptyTable()
    {
        Panel panel;
        QCOMPARE(panel.names().size(), 3);
        // Gone without the registry being told first.
        panel.document.reset();
        QCOMPARE(panel.names(), QStringList{});
        // Repainting at once makes the view read its model, which would expose rows still pointing
        // at zones of the destroyed document.
        panel.table->viewport()->repaint();
        runContextMenu(panel.table->viewport(), QPoint(5, 5), "&Refresh");
        QCOMPARE(panel.names(), QStringList{});
    }
};

MORVANDE_TEST_MAIN(TestZonesViewWidget)
#include "tst_zonesviewwidget.moc"
