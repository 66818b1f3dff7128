/*
 * Checks the cell editors of the anchors table, first as bare delegates and then inside a real
 * view. The bare tests walk a delegate through createEditor(), setEditorData() and setModelData()
 * by hand, with a one-cell model that counts writes. The table tests open an editor with a key
 * press, type into it and confirm, so the edit travels from view to delegate to AnchorsViewModel
 * to the anchor. In both, an edit that changes nothing or has nothing to offer must leave the
 * stored value alone.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "views/anchorsviewmodel.h"
#include "views/anchortypedelegate.h"
#include "views/coorddelegate.h"
#include "views/sublocationdelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// A one-cell model holding value in the edit role, counting the writes it gets.
struct Cell
{
    explicit Cell(const QVariant &value)
    {
        model.appendRow(new QStandardItem());
        model.setData(model.index(0, 0), value, Qt::EditRole);
        // Connected after the initial value is set, so writes starts at 0 and counts only what a
        // delegate does. Setting the value already held is not counted, because QStandardItem
        // signals only a real change.
        QObject::connect(&model, &QStandardItemModel::dataChanged, [this] { ++writes; });
    }

    QModelIndex index() const { return model.index(0, 0); }
    QVariant value() const { return model.data(index(), Qt::EditRole); }

    QStandardItemModel model;
    int writes = 0;
};

QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// The anchors table of the Annex as the panel sets it up, with the anchor "A" at x 3456.
struct AnchorsTable
{
    AnchorsTable()
        : document(DocumentBuilder::build(R"({"anchors": [{"name": "A", "area": "Annex", "x": 3456}]})"))
    {
        // Passes updates of an anchor on to the table model, so a cell shows the new value after
        // an edit. With the model as context object, the connection ends when the model is
        // destroyed.
        QObject::connect(document->getNodesModel(), &NodesModel::NotifyAnchorEvent, &model,
                         [this](eNotify code, Anchor *anchor) {
                             if (code == Update)
                                 model.update(anchor);
                         });
        model.setDocument(document.get());
        model.setPlace(DocumentBuilder::area(document.get(), "Annex"));
        view.setModel(&model);
        // The view does not take ownership of delegates set per column; having the view as parent
        // is what gets them deleted.
        view.setItemDelegateForColumn(AnchorsViewModel::ColumnType, new AnchorTypeDelegate(&view));
        view.setItemDelegateForColumn(AnchorsViewModel::ColumnX, new CoordDelegate(&view));
        view.resize(900, 200);
        view.show();
        // Key presses and editor focus need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    Anchor *anchor() const { return DocumentBuilder::anchor(document.get(), "A"); }

    // Opens the cell's editor with F2, as a person would.
    template <class Editor>
    Editor *edit(int column)
    {
        view.setCurrentIndex(model.index(0, column));
        // The viewport does not handle the key itself, so it passes up to the view, which starts
        // editing the current cell.
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        // Open editors are children of the viewport. The result is null if no editor of that type
        // opened, so callers check it first.
        return view.viewport()->findChild<Editor *>();
    }

    // Destruction runs in reverse: the view goes before the model it shows, and the model before
    // its document.
    std::unique_ptr<Document> document;
    AnchorsViewModel model;
    QTableView view;
};

} // namespace

class TestAnchorsEditors : public QObject
{
    Q_OBJECT
private slots:
    void typeEditorListsTypesByName();
    void typeCellShowsTranslatedName_data();
    void typeCellShowsTranslatedName();
    void areaEditorOffersTheSitesAreas();
    void areaEditorWithoutSiteOrAreas();
    void coordinateEditorRange();
    void coordinateEditLeftAloneWritesNothing();
    void editingInTheTable();
};

void TestAnchorsEditors::typeEditorListsTypesByName()
{
    AnchorTypeDelegate delegate;
    Cell cell(QStringLiteral("BRIDGE"));
    // Declared before the editor, so the editor is deleted first and leaves its parent. The other
    // way round both would delete it.
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index()));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    QCOMPARE(itemTexts(combo), QStringList({"Anchor", "Bridge"}));
    // The list shows names, while the key travels as item data. Reading and writing the cell go by
    // that key.
    QCOMPARE(combo->itemData(0).toString(), QString("ANCHOR"));

    delegate.setEditorData(combo, cell.index());
    QCOMPARE(combo->currentText(), QString("Bridge"));
    combo->setCurrentIndex(0);
    delegate.setModelData(combo, &cell.model, cell.index());
    QCOMPARE(cell.value().toString(), QString("ANCHOR"));

    // An unknown key keeps what the filled list selected; an emptied list writes nothing.
    Cell unknown(QStringLiteral("ROUTER"));
    // Index 1 is picked on purpose: had the unknown key reset the list to its first entry, index 0
    // would show it.
    combo->setCurrentIndex(1);
    delegate.setEditorData(combo, unknown.index());
    QCOMPARE(combo->currentIndex(), 1);
    combo->clear();
    delegate.setModelData(combo, &unknown.model, unknown.index());
    QCOMPARE(unknown.writes, 0);
}

void TestAnchorsEditors::typeCellShowsTranslatedName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("anchor") << "ANCHOR" << "Anchor";
    QTest::newRow("bridge") << "BRIDGE" << "Bridge";
    // Keys are matched case-sensitively; one that does not match shows an empty cell, not the raw
    // key.
    QTest::newRow("lower case") << "bridge" << QString();
    QTest::newRow("other") << "ROUTER" << QString();
    QTest::newRow("none") << QString() << QString();
}

void TestAnchorsEditors::typeCellShowsTranslatedName()
{
    QFETCH(QString, key);
    QFETCH(QString, shown);
    AnchorTypeDelegate delegate;
    QCOMPARE(delegate.displayText(key, QLocale()), shown);
}

void TestAnchorsEditors::areaEditorOffersTheSitesAreas()
{
    auto document = DocumentBuilder::build();
    SubLocationDelegate delegate;
    // Given an area, the delegate finds the site it belongs to, and the editor then lists that
    // site's areas.
    delegate.setPlace(DocumentBuilder::area(document.get(), "Annex"));
    QCOMPARE(delegate.getLocation(), DocumentBuilder::site(document.get()));

    // The cell holds an area's UID while the list shows names: "area-annex" selects "Annex", and
    // picking "Hall" writes "area-hall".
    Cell cell(QStringLiteral("area-annex"));
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index()));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    QCOMPARE(itemTexts(combo), QStringList({"Hall", "Annex"}));
    delegate.setEditorData(combo, cell.index());
    QCOMPARE(combo->currentText(), QString("Annex"));
    combo->setCurrentIndex(0);
    delegate.setModelData(combo, &cell.model, cell.index());
    QCOMPARE(cell.value().toString(), QString("area-hall"));

    // A site passed as the place is used directly.
    delegate.setPlace(DocumentBuilder::site(document.get()));
    QCOMPARE(delegate.getLocation(), DocumentBuilder::site(document.get()));
}

void TestAnchorsEditors::areaEditorWithoutSiteOrAreas()
{
    SubLocationDelegate delegate;
    Cell cell(QStringLiteral("area-annex"));
    QWidget parent;
    // With no site set there is no editor at all, unlike a site without areas, which gives an
    // empty list below.
    QVERIFY(!delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index()));

    // An area that belongs to no site gives no site either.
    SubLocation lonely;
    delegate.setPlace(&lonely);
    QVERIFY(!delegate.getLocation());

    Location empty;
    delegate.setLocation(&empty);
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index()));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 0);
    delegate.setEditorData(combo, cell.index());
    // An empty list has no current entry. Writing it back would wipe the anchor's area, so the
    // cell must stay untouched.
    delegate.setModelData(combo, &cell.model, cell.index());
    QCOMPARE(cell.writes, 0);
    QCOMPARE(cell.value().toString(), QString("area-annex"));
}

void TestAnchorsEditors::coordinateEditorRange()
{
    CoordDelegate delegate;
    Cell cell(2.46);
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index()));
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor.get());
    QVERIFY(spin);
    QCOMPARE(spin->decimals(), 3);
    QCOMPARE(spin->minimum(), -1000000.0);
    QCOMPARE(spin->maximum(), 1000000.0);
    QCOMPARE(spin->singleStep(), 1.0);

    delegate.setEditorData(spin, cell.index());
    QCOMPARE(spin->value(), 2.46);
    // Typed beyond the range, the value stops at the limit.
    spin->selectAll();
    // Six keys give 200000, which is within range. The seventh would make 2000000, above the
    // maximum, so the spin box refuses that key and 200000 is what gets written.
    QTest::keyClicks(spin, "2000000");
    delegate.setModelData(spin, &cell.model, cell.index());
    QCOMPARE(cell.value().toDouble(), 200000.0);
    // setValue() behaves differently from typing: it clamps to the nearest limit, here -1000000.
    spin->setValue(-5e9);
    delegate.setModelData(spin, &cell.model, cell.index());
    QCOMPARE(cell.value().toDouble(), -1000000.0);
}

void TestAnchorsEditors::coordinateEditLeftAloneWritesNothing()
{
    // The cell shows 2.46 for 3456 mm: confirming the editor unchanged must not move the
    // anchor to 3460 mm nor mark it changed.
    AnchorsTable table;
    auto *spin = table.edit<QDoubleSpinBox>(AnchorsViewModel::ColumnX);
    QVERIFY(spin);
    // The Annex starts at x 1000 mm, so 3456 - 1000 = 2456 mm, rounded to two decimals in metres.
    QCOMPARE(spin->value(), 2.46);
    QTest::keyClick(spin, Qt::Key_Return);
    // The view closes its editor through the event loop, so the test waits until it is gone before
    // looking at the anchor.
    QTRY_VERIFY(!table.view.viewport()->findChild<QDoubleSpinBox *>());
    QCOMPARE(table.anchor()->value("loc_x").toDouble(), 3456.0);
    QCOMPARE(table.anchor()->getChangedFlags(), 0);
}

void TestAnchorsEditors::editingInTheTable()
{
    AnchorsTable table;
    auto *spin = table.edit<QDoubleSpinBox>(AnchorsViewModel::ColumnX);
    QVERIFY(spin);
    spin->selectAll();
    // 2.5 m is 2500 mm, plus the Annex's 1000 mm gives the 3500 stored. The cell subtracts the
    // offset again and reads 2.5.
    QTest::keyClicks(spin, "2.5");
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_COMPARE(table.anchor()->value("loc_x").toDouble(), 3500.0);
    QCOMPARE(table.model.index(0, AnchorsViewModel::ColumnX).data().toDouble(), 2.5);

    // The anchor has no type yet: the editor opens on the first name.
    auto *combo = table.edit<QComboBox>(AnchorsViewModel::ColumnType);
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QString("Anchor"));
    combo->setCurrentIndex(combo->findText("Bridge"));
    QTest::keyClick(combo, Qt::Key_Return);
    // Return is committed through a queued call, so the new type arrives only once events have
    // been processed.
    QTRY_COMPARE(table.anchor()->getType(), QString("BRIDGE"));
    QVERIFY(table.anchor()->isChanged());
}

MORVANDE_TEST_MAIN(TestAnchorsEditors)
#include "tst_anchorseditors.moc"
