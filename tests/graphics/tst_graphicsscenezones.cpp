/*
 * Checks how a floor-plan scene keeps its zone items in step with the zone model, the show-zones
 * action and the zone menu entries. The fixture puts zones into a document, shows the Hall's plan
 * and records the model's events. Tests then change the model, trigger the shared action, or fire
 * a menu entry that carries a zone item, and compare the items found in the scene by zone name and
 * by number. The shared actions and meta types are set up once for the whole class, before any
 * fixture exists, because the fixture looks the action up by name.
 */
#include "app/actionmanager.h"
#include "app/startup.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicszoneitem.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "views/zoneeditdialog.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The result is used unchecked by the callers, so the name must be one that initTestCase() has
// registered.
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Zones Z1 and Z2 in the Hall, Z3 in the Annex; the Hall's plan on the scene.
struct Fixture
{
    // The scene is declared after the document and so destroyed before it, which keeps its
    // pointers into the document valid for as long as it lives.
    std::unique_ptr<Document> document = DocumentBuilder::build();
    CurrentDocumentReset reset;
    GraphicsScene scene;
    // Zone model events, by code.
    QList<eNotify> events;

    explicit Fixture(bool shown = true)
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        add("Z1", "area-hall", QPointF(0, 0));
        add("Z2", "area-hall", QPointF(20000, 10000));
        add("Z3", "area-annex", QPointF(0, 0));
        // setChecked() emits toggled but not triggered, and the scene has no document yet. The
        // first set of items is therefore built with the wanted state when the plan is set.
        action("action_show_zones")->setChecked(shown);
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        // Connected last, so the three insertions above are not recorded. The scene is the context
        // object, so the connection ends with it, before the document goes.
        QObject::connect(zones(), &ZoneModel::NotifyEvent, &scene,
                         [this](eNotify code, Zone *) { events.append(code); });
    }

    ZoneModel *zones() const { return document->getZoneModel(); }
    // Makes a right-angled triangle of 4000 by 3000 mm. Name, area and points are set before the
    // insertion, because the scene reacts to the insert event and decides by the area whether the
    // zone gets an item.
    Zone *add(const QString &name, const QString &area, const QPointF &corner)
    {
        auto *zone = new Zone();
        zone->setName(name);
        zone->setAreaUID(area);
        zone->setPoints({corner, corner + QPointF(4000, 0), corner + QPointF(4000, 3000)});
        zones()->insertZone(zone);
        return zone;
    }
    Zone *zone(const QString &name) const
    {
        // Returns the first match. Zones marked as deleted by removeZone() are still found, which
        // lets tests ask them for isDeleted().
        for (Zone *zone : zones()->getZones()) {
            if (zone->getName() == name)
                return zone;
        }
        return nullptr;
    }
    // Zone items with a zone, by its name.
    QMap<QString, GraphicsZoneItem *> items() const
    {
        // The map sorts its keys, so they compare with a fixed list: "(drawn)" comes before "Z1",
        // as a bracket sorts before letters. Items with equal names fall onto one key, which is
        // why the number of items is checked through count().
        QMap<QString, GraphicsZoneItem *> found;
        for (QGraphicsItem *item : scene.items()) {
            if (item->type() != ZoneItemType)
                continue;
            auto *zoneItem = static_cast<GraphicsZoneItem *>(item);
            found.insert(zoneItem->getData() ? zoneItem->getData()->getName() : QStringLiteral("(drawn)"), zoneItem);
        }
        return found;
    }
    int count(int kind) const
    {
        int n = 0;
        for (const QGraphicsItem *item : scene.items())
            n += item->type() == kind;
        return n;
    }
};

// A zone menu entry carrying the item, connected to a scene slot.
template <typename Slot>
std::unique_ptr<QAction> entryFor(GraphicsScene *scene, QGraphicsItem *item, Slot slot)
{
    auto entry = std::make_unique<QAction>();
    // The parameter type makes the variant hold a QGraphicsItem pointer even when a zone item is
    // passed in. The pointer does not keep the item alive.
    entry->setData(QVariant::fromValue(item));
    QObject::connect(entry.get(), &QAction::triggered, scene, slot);
    return entry;
}

} // namespace

class TestGraphicsSceneZones : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void showingZonesRebuildsAndRefits();
    void zonesFollowTheModel();
    void selectingAZoneTwice();
    void appendingAZoneDiscardsTheOneDrawn();
    void removingAZoneAsks();
    void zoneProperties();
    void noZoneItemOutlivesItsZone();
    void weakRefreshKeepsTheZonesStillHeld();

private:
    QList<QAction *> m_actions;
};

void TestGraphicsSceneZones::initTestCase()
{
    StartUp::registerMetaTypes();
    m_actions = registerSharedActions(this, {"action_show_zones"});
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsSceneZones::init()
{
    // The actions are shared by all tests of the class, so a checked state left by one must not
    // reach the next.
    resetSharedActions(m_actions);
}

void TestGraphicsSceneZones::showingZonesRebuildsAndRefits()
{
    Fixture fixture;
    QCOMPARE(fixture.items().keys(), (QStringList{"Z1", "Z2"}));

    // trigger() flips the checkable action and emits triggered, as a click in the menu would.
    action("action_show_zones")->trigger();
    QVERIFY(!action("action_show_zones")->isChecked());
    QCOMPARE(fixture.count(ZoneItemType), 0);

    action("action_show_zones")->trigger();
    QCOMPARE(fixture.items().keys(), (QStringList{"Z1", "Z2"}));
    const QRectF extent = fixture.scene.calcItemsBoundRect();
    // The scene rect is the items' extent widened by a tenth on each side. An extent of 200 by 100
    // would give margins of 20 and 10, so a rect of 240 by 120.
    QCOMPARE(fixture.scene.sceneRect(), extent.adjusted(-extent.width() / 10, -extent.height() / 10,
                                                        extent.width() / 10, extent.height() / 10));
    // The zones lie inside, with a tenth of the extent to spare.
    for (GraphicsZoneItem *item : fixture.items())
        QVERIFY(fixture.scene.sceneRect().contains(item->sceneBoundingRect().adjusted(5, 5, -5, -5)));
}

void TestGraphicsSceneZones::zonesFollowTheModel()
{
    Fixture fixture(false);
    QCOMPARE(fixture.count(ZoneItemType), 0);
    // Drawn on this plan while zones are hidden: it shows at once.
    fixture.add("Z4", "area-hall", QPointF(5000, 5000));
    QCOMPARE(fixture.items().keys(), QStringList{"Z4"});
    fixture.add("Z5", "area-annex", QPointF(5000, 5000));
    QCOMPARE(fixture.items().keys(), QStringList{"Z4"});
    // Updates leave the item alone.
    GraphicsZoneItem *item = fixture.items().value("Z4");
    // The same item object must remain, so an update may not rebuild it.
    fixture.zones()->updateZone(fixture.zone("Z4"));
    QCOMPARE(fixture.items().value("Z4"), item);
    fixture.zones()->removeZone(fixture.zone("Z4"));
    QCOMPARE(fixture.count(ZoneItemType), 0);

    fixture.add("Z6", "area-hall", QPointF(5000, 5000));
    // A full refresh obeys the unchecked action again, so Z6, which the insert event had shown,
    // disappears.
    fixture.scene.refreshZones(true);
    QCOMPARE(fixture.count(ZoneItemType), 0);
}

void TestGraphicsSceneZones::selectingAZoneTwice()
{
    Fixture fixture;
    GraphicsZoneItem *item = fixture.items().value("Z1");
    // Qt ignores setSelected() on an item that is not selectable, so the flag comes first.
    // Selecting Z1 must then drop Z2 from the selection.
    fixture.items().value("Z2")->setSelectable(true);
    fixture.items().value("Z2")->setSelected(true);
    auto select = entryFor(&fixture.scene, item, &GraphicsScene::onSelectZone);

    select->trigger();
    QVERIFY(item->isSelected());
    QCOMPARE(fixture.scene.selectedItems(), QList<QGraphicsItem *>{item});
    QCOMPARE(item->getEdges().size(), 3);
    QVERIFY(!item->getVertices().first()->shape().isEmpty());

    select->trigger();
    QVERIFY(!item->isSelected());
    QVERIFY(item->getEdges().isEmpty());
    // The vertices still exist after deselecting, but their empty shape means the pointer can no
    // longer hit them.
    QVERIFY(item->getVertices().first()->shape().isEmpty());
    QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));

    // Data that is no zone item of the scene does nothing.
    QGraphicsRectItem stranger;
    // The rectangle lives on the stack and is never added to the scene, so the scene neither knows
    // nor deletes it.
    auto foreign = entryFor(&fixture.scene, &stranger, &GraphicsScene::onSelectZone);
    foreign->trigger();
    QVERIFY(fixture.scene.selectedItems().isEmpty());
}

void TestGraphicsSceneZones::appendingAZoneDiscardsTheOneDrawn()
{
    Fixture fixture;
    fixture.scene.onAppendZone();
    QGraphicsItem *first = fixture.scene.getNewObject();
    QVERIFY(first);
    QCOMPARE(first->type(), int(ZoneItemType));
    fixture.scene.onAppendZone();
    QCOMPARE(fixture.items().keys(), (QStringList{"(drawn)", "Z1", "Z2"}));
    // Two drawn items would share one key in items(), so only this number shows that the first was
    // discarded: Z1, Z2 and one new zone.
    QCOMPARE(fixture.count(ZoneItemType), 3);
}

void TestGraphicsSceneZones::removingAZoneAsks()
{
    Fixture fixture;
    Zone *zone = fixture.zone("Z1");
    auto remove = entryFor(&fixture.scene, fixture.items().value("Z1"), &GraphicsScene::onRemoveZone);

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::No);
    remove->trigger();
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Deleting..."));
    QCOMPARE(call.text, QStringLiteral("Do you want to delete selected item (Z1)?"));
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(call.defaultButton, QMessageBox::No);
    QVERIFY(!zone->isDeleted());
    QVERIFY(fixture.items().contains("Z1"));

    prompts.answerMessage(QMessageBox::Yes);
    remove->trigger();
    QVERIFY(zone->isDeleted());
    QVERIFY(!fixture.items().contains("Z1"));

    // Without data, the selected zone.
    GraphicsZoneItem *second = fixture.items().value("Z2");
    second->setSelectable(true);
    second->setSelected(true);
    prompts.answerMessage(QMessageBox::Yes);
    // Called directly, the slot has no sending action to take an item from and falls back to the
    // selected Z2.
    fixture.scene.onRemoveZone();
    QVERIFY(fixture.zone("Z2")->isDeleted());
    QCOMPARE(fixture.count(ZoneItemType), 0);
}

void TestGraphicsSceneZones::zoneProperties()
{
    Fixture fixture;
    auto properties = entryFor(&fixture.scene, fixture.items().value("Z1"), &GraphicsScene::onZoneProperties);
    fixture.events.clear();
    {
        // The script is set up before the trigger, because the dialog is filled in and closed
        // while trigger() runs. Its scope ends before the second script starts.
        ModalScript script;
        script.on<ZoneEditDialog>([](ZoneEditDialog *dialog) {
            dialog->findChild<QLineEdit *>("field_name")->setText(QStringLiteral("Renamed"));
            dialog->findChild<QPushButton *>("okButton")->click();
        });
        properties->trigger();
    }
    QCOMPARE(fixture.events, QList<eNotify>{Update});
    QVERIFY(fixture.zone("Renamed"));
    {
        ModalScript script;
        script.on<ZoneEditDialog>([](ZoneEditDialog *dialog) { dialog->reject(); });
        properties->trigger();
    }
    // Still the one Update from the accepted dialog, so a rejected one raises no event.
    QCOMPARE(fixture.events.size(), 1);
}

void TestGraphicsSceneZones::noZoneItemOutlivesItsZone()
{
    Fixture fixture;
    QCOMPARE(fixture.count(ZoneItemType), 2);
    fixture.zones()->clearZones();
    QCOMPARE(fixture.count(ZoneItemType), 0);
    // The repaint reads every item.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    fixture.scene.render(&painter);
    painter.end();
    // And so does the once-a-second repaint, and its paint.
    QSignalSpy tick(fixture.scene.findChild<QTimer *>(QStringLiteral("repaintTimer")), &QTimer::timeout);
    QVERIFY(tick.wait(2000));
    // Delivers the paint work that the timer has only scheduled, so a stale item would be touched
    // here.
    QCoreApplication::processEvents();
}

void TestGraphicsSceneZones::weakRefreshKeepsTheZonesStillHeld()
{
    Fixture fixture;
    GraphicsZoneItem *kept = fixture.items().value("Z2");
    fixture.zones()->deleteZone(fixture.zone("Z1"));
    fixture.scene.onRefreshWeak();
    QCOMPARE(fixture.items().keys(), QStringList{"Z2"});
    // Comparing the pointer proves that Z2's item was kept and not rebuilt under the same name.
    QCOMPARE(fixture.items().value("Z2"), kept);
}

MORVANDE_TEST_MAIN(TestGraphicsSceneZones)
#include "tst_graphicsscenezones.moc"
