/*
 * Drives the properties panel through its widgets, with clicks, keys and changes of the current
 * cell, and checks what ends up in the item and its document. Most tests use Panel, which shows
 * the widget over a built document and makes that document current; the place model's current
 * object then decides what is shown. Moving to an editable value cell opens its editor, and a
 * committed edit goes through the property model, whose DataChanged signal leads the document to
 * flag the place. The current document lives in a shared manager, so it has to be cleared before
 * the next test.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "support/documentbuilder.h"
#include "support/propertyrows.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/imageeditor.h"
#include "views/metereditor.h"
#include "views/propertiesview.h"
#include "views/propertiesviewmodel.h"
#include "views/propertieswidget.h"
#include "views/scaleeditor.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {
// An item whose class names the image editor for its file name.
struct ImageItem : IProperties
{
    // The single row "File" edits the key "filename". The item belongs to no document, so a test
    // has to hand it to the widget directly.
    QJsonDocument getPropertiesDocument() const override
    {
        return QJsonDocument::fromJson(
            R"({"children": [{"display": "File", "name": "filename", "type": "text", "editor": "ImageEditor"}]})");
    }
};

// Values equal as a person would read them: a NaN equals a NaN.
bool sameBag(const IProperties &a, const IProperties &b)
{
    // The loop below walks the keys of one side only, so a key present just in the other would go
    // unnoticed without this comparison.
    if (QSet<QString>(a.keyBegin(), a.keyEnd()) != QSet<QString>(b.keyBegin(), b.keyEnd()))
        return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        const QVariant other = b.value(it.key());
        // A NaN is unequal to itself, so a plain comparison would report a change in an item
        // nobody touched.
        const bool nan = it.value().userType() == QMetaType::Double && std::isnan(it.value().toDouble());
        // Outside the NaN case the types must match too: an integer 35 replaced by 35.0 counts as
        // a difference.
        if (nan ? !(other.userType() == QMetaType::Double && std::isnan(other.toDouble()))
                : (it.value().userType() != other.userType() || it.value() != other))
            return false;
    }
    return true;
}

// A shown panel over a built document that is the current one.
struct Panel
{
    // The JSON adds to what the document is built with; by default none is given.
    explicit Panel(const QString &json = QString())
        : document(DocumentBuilder::build(json))
    {
        widget.resize(420, 520);
        widget.show();
        // Tests click at positions inside the tree and look for visible editors, so the window has
        // to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Done last, when the widget already exists, so the panel learns of the document through
        // the manager's change.
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }
    // Runs before the members are destroyed, so the manager lets go of the document while it and
    // the widget are still alive.
    ~Panel() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }

    PlaceModel *places() const { return document->getPlaceModel(); }
    SubLocation *area(const QString &name) const { return DocumentBuilder::area(document.get(), name); }
    FloorPlan *plan(const QString &areaName) const { return DocumentBuilder::plan(document.get(), areaName); }
    Location *site() const { return DocumentBuilder::site(document.get()); }
    PropertiesView *view() const { return child<PropertiesView>(&widget, "tvPropeties"); }
    PropertiesViewModel *model() const { return view()->getModel(); }
    QString title() const { return child<QLabel>(&widget, "lbTitle")->text(); }

    // Goes through the place model and not the widget, so the panel's own connection to the
    // current object is part of what is tested.
    void show(IProperties *item) const { places()->setCurrentObject(item); }

    // The cell of the row reached by display texts from the top ("Offset/X").
    QModelIndex cell(const QString &path, int column = 1) const { return propertyCell(*model(), path, column); }

    // Every value cell, depth first.
    QList<QModelIndex> valueCells(const QModelIndex &parent = QModelIndex()) const
    {
        // Values are taken from column 1, while the descent goes through column 0, which holds the
        // children. An area gives seven cells: Name, Description, Offset, then X, Y, Z and Move
        // content.
        QList<QModelIndex> cells;
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            cells << model()->index(row, 1, parent);
            cells << valueCells(model()->index(row, 0, parent));
        }
        return cells;
    }

    // The editor open in the tree, if any.
    QWidget *editor() const
    {
        // The view places its editors directly on the viewport. Looking at direct children only
        // leaves out widgets nested in an editor, such as the line edit inside the image editor.
        const QList<QWidget *> children =
            view()->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *widget : children) {
            // A closed editor is hidden first and deleted later, so one from the previous cell can
            // still be in the list.
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Makes the cell current, as a click or a cursor key would; the view opens its editor.
    QWidget *moveTo(const QString &path) const
    {
        // Gives null where the cell opens no editor, which some tests rely on.
        view()->setCurrentIndex(cell(path));
        return editor();
    }

    // Declared before the widget and so destroyed after it: the panel never outlives the items it
    // shows.
    std::unique_ptr<Document> document;
    PropertiesWidget widget;
};
}

class TestPropertiesWidget : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void titleNamesTheShownItem();
    void panelMadeLaterShowsTheCurrentObject();
    void headerLayoutIsKept();
    void meterEditorStoresMillimetresAndMovesContent_data();
    void meterEditorStoresMillimetresAndMovesContent();
    void meterEditorIsBoundedToTenKilometres();
    void scaleEditorRefusesTinyScalesAndStoresADouble();
    void nameColumnOpensNoEditor();
    void checkBoxToggleStaysInTheItem();
    void imageEditorKeepsThePickedSuffix_data();
    void imageEditorKeepsThePickedSuffix();
    void visitingEveryRowWritesNothing_data();
    void visitingEveryRowWritesNothing();
    void committingByLeavingTheCellKeepsThePanelUsable_data();
    void committingByLeavingTheCellKeepsThePanelUsable();
};

void TestPropertiesWidget::cleanup()
{
    // The manager outlives the single test, and the next one expects to start with no current
    // document.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestPropertiesWidget::titleNamesTheShownItem()
{
    auto document = DocumentBuilder::build();
    PropertiesWidget widget;
    auto *title = child<QLabel>(&widget, "lbTitle");
    // The label's text while there has been no document yet; setting one without a current object
    // leaves just the prefix.
    QCOMPARE(title->text(), QStringLiteral("Properties: Site"));

    DocumentsManager::Instance()->setCurrentDocument(document.get());
    QCOMPARE(title->text(), QStringLiteral("Properties:"));

    PlaceModel *places = document->getPlaceModel();
    places->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
    // The title joins the item's name with its kind in parentheses.
    QCOMPARE(title->text(), QStringLiteral("Properties: Hall (Area)"));
    auto *view = child<PropertiesView>(&widget, "tvPropeties");
    // Only the top rows are counted here: Name, Description and Offset. The row at position 2,
    // checked next, is the Offset group.
    QCOMPARE(view->model()->rowCount(), 3);
    // The whole tree is unfolded.
    QVERIFY(view->isExpanded(view->model()->index(2, 0)));

    places->setCurrentObject(DocumentBuilder::site(document.get()));
    QCOMPARE(title->text(), QStringLiteral("Properties: Depot (Site)"));

    places->setCurrentObject(nullptr);
    QCOMPARE(title->text(), QStringLiteral("Properties:"));
    QCOMPARE(view->model()->rowCount(), 0);

    // An area is selected again so that dropping the document has something to clear; title and
    // rows must go just as they do for a null object.
    places->setCurrentObject(DocumentBuilder::area(document.get(), "Annex"));
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QCOMPARE(title->text(), QStringLiteral("Properties:"));
    QCOMPARE(view->model()->rowCount(), 0);
}

void TestPropertiesWidget::panelMadeLaterShowsTheCurrentObject()
{
    auto document = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));

    // Created after document and object were set, so it gets no change signal for them and has to
    // read the current state itself. The switch to the site below shows that it also follows later
    // changes.
    PropertiesWidget widget;
    QCOMPARE(child<QLabel>(&widget, "lbTitle")->text(), QStringLiteral("Properties: Hall (Area)"));
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::site(document.get()));
    QCOMPARE(child<QLabel>(&widget, "lbTitle")->text(), QStringLiteral("Properties: Depot (Site)"));
}

void TestPropertiesWidget::headerLayoutIsKept()
{
    {
        // The inner block destroys the first panel before the second is made. The width must
        // therefore be kept outside the widget and restored on construction.
        PropertiesWidget widget;
        widget.resize(400, 300);
        widget.show();
        child<PropertiesView>(&widget, "tvPropeties")->header()->resizeSection(0, 173);
    }
    PropertiesWidget widget;
    QCOMPARE(child<PropertiesView>(&widget, "tvPropeties")->header()->sectionSize(0), 173);
}

void TestPropertiesWidget::meterEditorStoresMillimetresAndMovesContent_data()
{
    QTest::addColumn<bool>("moveContent");
    QTest::addColumn<double>("anchorX");
    QTest::newRow("content stays") << false << 1500.0;
    // Annex's offset was 1000 mm: its anchors move by 2500 - 1000.
    QTest::newRow("content moves along") << true << 3000.0;
}

void TestPropertiesWidget::meterEditorStoresMillimetresAndMovesContent()
{
    QFETCH(bool, moveContent);
    QFETCH(double, anchorX);
    // One anchor lies in the area being moved. The other lies in Hall and has to stay at 1500 in
    // both cases.
    Panel panel(R"({"anchors": [{"name": "A1", "area": "Annex", "x": 1500},
                                {"name": "A2", "area": "Hall", "x": 1500}]})");
    SubLocation *annex = panel.area("Annex");
    // Written straight into the item before it is shown; the flag decides whether a later offset
    // change takes the anchors along.
    annex->insert("move_content", moveContent);
    panel.show(annex);
    QSignalSpy announced(panel.model(), &PropertiesViewModel::DataChanged);

    auto *editor = qobject_cast<MeterEditor *>(panel.moveTo("Offset/X"));
    QVERIFY(editor);
    // Annex starts with an offset of 1000 mm, which the editor shows as 1 metre.
    QCOMPARE(editor->value(), 1.0);
    // Without the selection the typed digits would be added to the old number instead of replacing
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, "2.5");
    QTest::keyClick(editor, Qt::Key_Return);

    // The delegate commits only after the editor has processed the Return key, so the value has to
    // be waited for. 2.5 m is stored as 2500 mm.
    QTRY_COMPARE(annex->value("offset_x").toDouble(), 2500.0);
    QCOMPARE(annex->value("offset_x").userType(), int(QMetaType::Double));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("offset_x"));
    // The signal carries stored units: 1000 and 2500 millimetres, not the metres seen in the
    // editor.
    QCOMPARE(announced.at(0).at(1).toDouble(), 1000.0);
    QCOMPARE(announced.at(0).at(2).toDouble(), 2500.0);
    // The property model sets no flag itself, so this shows that the announced edit reached the
    // document.
    QVERIFY(annex->isChanged());
    QCOMPARE(DocumentBuilder::anchor(panel.document.get(), "A1")->value("loc_x").toDouble(), anchorX);
    QCOMPARE(DocumentBuilder::anchor(panel.document.get(), "A2")->value("loc_x").toDouble(), 1500.0);
    // The tree shows the stored value.
    QCOMPARE(panel.cell("Offset/X").data().toDouble(), 2.5);
}

void TestPropertiesWidget::meterEditorIsBoundedToTenKilometres()
{
    Panel panel;
    panel.show(panel.area("Hall"));
    auto *editor = qobject_cast<MeterEditor *>(panel.moveTo("Offset/Y"));
    QVERIFY(editor);
    // The limits are in metres, the unit of the editor. Three decimals give steps down to one
    // millimetre.
    QCOMPARE(editor->minimum(), -10000.0);
    QCOMPARE(editor->maximum(), 10000.0);
    QCOMPARE(editor->decimals(), 3);
    QCOMPARE(editor->singleStep(), 1.0);

    editor->selectAll();
    QTest::keyClicks(editor, "12345.6789");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(panel.area("Hall")->isChanged());
    // The limit in stored units is 10000 m times 1000. Only this bound is checked, not which of
    // the typed digits the editor let in.
    QVERIFY(panel.area("Hall")->value("offset_y").toDouble() <= 10000000.0);
}

void TestPropertiesWidget::scaleEditorRefusesTinyScalesAndStoresADouble()
{
    Panel panel;
    FloorPlan *plan = panel.plan("Hall");
    panel.show(plan);
    auto *editor = qobject_cast<ScaleEditor *>(panel.moveTo("Scale"));
    QVERIFY(editor);
    const QValidator *validator = editor->validator();
    QVERIFY(validator);
    // Anything but Acceptable will do, since a validator may call an unfinished text Intermediate.
    // The text is a copy because validate() takes it by non-const reference.
    for (QString text : {QStringLiteral("0.00000001"), QStringLiteral("0"), QStringLiteral("-1")}) {
        int position = 0;
        QVERIFY2(validator->validate(text, position) != QValidator::Acceptable, qPrintable(text));
    }
    // The smallest scale accepted here is ten times the one refused above, so the bound lies
    // between 0.00000001 and 0.0000001.
    for (QString text : {QStringLiteral("0.0000001"), QStringLiteral("0.05"), QStringLiteral("250")}) {
        int position = 0;
        QVERIFY2(validator->validate(text, position) == QValidator::Acceptable, qPrintable(text));
    }

    editor->selectAll();
    QTest::keyClicks(editor, "0.05");
    QTest::keyClick(editor, Qt::Key_Return);

    QTRY_COMPARE(plan->value("image_scale").toDouble(), 0.05);
    // The scale is typed as text but has to be stored as a number.
    QCOMPARE(plan->value("image_scale").userType(), int(QMetaType::Double));
    QVERIFY(plan->isChanged());
}

void TestPropertiesWidget::nameColumnOpensNoEditor()
{
    Panel panel;
    panel.show(panel.area("Hall"));
    PropertiesView *view = panel.view();
    const QRect name = view->visualRect(panel.cell("Name", 0));

    // Tries the usual ways to start editing in turn: a click, a double click and F2.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
    QTest::keyClick(view, Qt::Key_F2);

    // Proves that the clicks did hit the name cell, so the missing editor is not due to a missed
    // target.
    QCOMPARE(view->currentIndex(), panel.cell("Name", 0));
    QVERIFY(!panel.editor());
    // The value cell beside it does open one.
    QVERIFY(qobject_cast<QLineEdit *>(panel.moveTo("Name")));
}

void TestPropertiesWidget::checkBoxToggleStaysInTheItem()
{
    Panel panel;
    SubLocation *hall = panel.area("Hall");
    panel.show(hall);
    QSignalSpy announced(panel.model(), &PropertiesViewModel::DataChanged);

    // A boolean cell opens no editor when it becomes current, which leaves the space key to the
    // view to toggle the check box.
    QVERIFY(!panel.moveTo("Offset/Move content"));
    QTest::keyClick(panel.view(), Qt::Key_Space);

    QCOMPARE(hall->value("move_content"), QVariant(true));
    QCOMPARE(panel.cell("Offset/Move content").data().toString(), QStringLiteral("true"));
    // The toggle is kept in the item but not announced, so neither the area nor the place model
    // reports a change to save.
    QCOMPARE(announced.count(), 0);
    QCOMPARE(hall->getChangedFlags(), 0);
    QVERIFY(!panel.places()->hasFileChanges());
}

void TestPropertiesWidget::imageEditorKeepsThePickedSuffix_data()
{
    QTest::addColumn<QString>("picked"); // empty: the button is not used
    QTest::addColumn<QString>("typed");  // null: nothing typed after picking
    QTest::addColumn<QString>("expected");
    QTest::newRow("picked file") << "/plans/plan.png" << QString() << "plan.png";
    QTest::newRow("typed with suffix") << QString() << "plan.png" << "plan.png";
    // A typed name without a suffix takes the one of the file picked before: "plan" plus ".png".
    QTest::newRow("typed without suffix after picking") << "/plans/old.png" << "plan" << "plan.png";
    // A suffix that was typed wins over the picked one.
    QTest::newRow("typed with another suffix after picking") << "/plans/old.png" << "plan.jpg" << "plan.jpg";
    // The suffix starts at the first dot of the picked name, so "old.tar.gz" passes on ".tar.gz"
    // and not just ".gz".
    QTest::newRow("long suffix kept") << "/plans/old.tar.gz" << "plan" << "plan.tar.gz";
    // The item starts out with "first.bmp", yet ".bmp" is not added: only a file picked in this
    // editor supplies a suffix.
    QTest::newRow("nothing picked, nothing to append") << QString() << "plan" << "plan";
}

void TestPropertiesWidget::imageEditorKeepsThePickedSuffix()
{
    QFETCH(QString, picked);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Panel panel;
    ImageItem item;
    item.insert("filename", QStringLiteral("first.bmp"));
    // The item is not part of the document, so the widget's slot is called in place of the place
    // model.
    panel.widget.onNotifyCurrentObject(&item);
    ScriptedPrompts prompts;
    QSignalSpy announced(panel.model(), &PropertiesViewModel::DataChanged);

    auto *editor = qobject_cast<ImageEditor *>(panel.moveTo("File"));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("first.bmp"));
    if (!picked.isEmpty()) {
        // The answer has to be ready before the click, because the click is what asks for the
        // file.
        prompts.answerOpenFile(picked);
        QTest::mouseClick(editor->findChild<QToolButton *>(), Qt::LeftButton);
        QCOMPARE(prompts.calls().size(), 1);
        // Picking commits at once, without Return, and keeps the file name only: "/plans/plan.png"
        // is stored as "plan.png".
        QCOMPARE(item.value("filename").toString(), QFileInfo(picked).fileName());
    }
    // Tests for null and not for empty, because null is the table's mark for typing nothing.
    if (!typed.isNull()) {
        auto *line = editor->findChild<QLineEdit *>();
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
    }

    QTRY_COMPARE(item.value("filename").toString(), expected);
    // Picking and then typing can announce more than once; the last announcement must carry the
    // final name.
    QCOMPARE(announced.last().at(2).toString(), expected);
    // The item is declared after the panel and is destroyed before it, so the panel has to drop it
    // first.
    panel.widget.onNotifyCurrentObject(nullptr);
}

void TestPropertiesWidget::visitingEveryRowWritesNothing_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // In metres this is 1.5004, but the editor holds three decimals. Writing back its 1.500 would
    // turn 1500.4 into 1500.
    QTest::newRow("area offset finer than the editor") << "area" << "offset_x" << QVariant(1500.4);
    // The editor opens on 0 for such text; leaving the cell must not replace the text with that 0.
    QTest::newRow("area offset stored as text") << "area" << "offset_x" << QVariant(QStringLiteral("abc"));
    // This is 25000 m, beyond the editor's limit of 10000 m, so a careless write-back would store
    // the limit.
    QTest::newRow("area offset beyond the editor's range") << "area" << "offset_z" << QVariant(2.5e7);
    QTest::newRow("site latitude with six decimals") << "site" << "latitude" << QVariant(48.858844);
    // The elevation row takes integers, so writing back what its editor holds would lose the half.
    QTest::newRow("site elevation with decimals") << "site" << "elevation" << QVariant(35.5);
    QTest::newRow("plan rotation NaN") << "plan" << "image_rotation" << QVariant(nan);
    // The scale editor does not accept 0, but a 0 already stored has to survive a visit.
    QTest::newRow("plan scale 0") << "plan" << "image_scale" << QVariant(0.0);
    QTest::newRow("plan offset as text") << "plan" << "image_offset_x" << QVariant(QStringLiteral("12px"));
}

void TestPropertiesWidget::visitingEveryRowWritesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    Panel panel;
    IProperties *item = kind == "site"   ? static_cast<IProperties *>(panel.site())
                        : kind == "area" ? static_cast<IProperties *>(panel.area("Hall"))
                                         : panel.plan("Hall");
    item->insert(key, value);
    panel.show(item);
    // Copies only the IProperties part, the keys and values, which is what sameBag() compares.
    const IProperties before = *item;
    QSignalSpy announced(panel.model(), &PropertiesViewModel::DataChanged);

    // These are plain indexes gathered in advance. They stay usable because a visit changes
    // nothing and so causes no reset.
    const QList<QModelIndex> cells = panel.valueCells();
    QVERIFY(cells.size() > 3);
    for (const QModelIndex &cell : cells) {
        panel.view()->setCurrentIndex(cell);
        // Commits can be queued, so each visit gets a chance to deliver one before the next cell
        // becomes current.
        QCoreApplication::processEvents();
    }
    // Moving to a name cell closes the last editor and opens no other, so the last value cell is
    // also left as a user would leave it.
    panel.view()->setCurrentIndex(panel.model()->index(0, 0));
    QCoreApplication::processEvents();

    QCOMPARE(announced.count(), 0);
    QVERIFY(sameBag(*item, before));
    QCOMPARE(item->getChangedFlags(), 0);
    QVERIFY(!panel.places()->hasFileChanges());
}

void TestPropertiesWidget::committingByLeavingTheCellKeepsThePanelUsable_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
}

void TestPropertiesWidget::committingByLeavingTheCellKeepsThePanelUsable()
{
    QFETCH(int, key);
    Panel panel;
    SubLocation *hall = panel.area("Hall");
    // A known text in the next row lets the test recognise whose editor is open at the end.
    hall->insert("description", QStringLiteral("Ground floor"));
    panel.show(hall);

    auto *editor = qobject_cast<QLineEdit *>(panel.moveTo("Name"));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Hall 2");
    // Both keys commit the edit and ask the view to open the neighbouring cell, so storing and
    // moving on overlap.
    QTest::keyClick(editor, Qt::Key(key));

    // The edit reached the document, which re-announced the area while the tree was still
    // moving to the next cell; that cell is current and being edited.
    QTRY_COMPARE(hall->getName(), QStringLiteral("Hall 2"));
    QVERIFY(hall->isChanged());
    // The title shows the new name without a new selection, so the panel took in the renamed area.
    QCOMPARE(panel.title(), QStringLiteral("Properties: Hall 2 (Area)"));
    // The refresh must not throw the tree back: the current cell has to be the one after Name,
    // with its editor open.
    QTRY_COMPARE(panel.view()->currentIndex(), panel.cell("Description"));
    QTRY_VERIFY(panel.editor());
    auto *next = qobject_cast<QLineEdit *>(panel.editor());
    QVERIFY(next);
    QCOMPARE(next->text(), QStringLiteral("Ground floor"));
}

MORVANDE_TEST_MAIN(TestPropertiesWidget)
#include "tst_propertieswidget.moc"
