/*
 * Drives AnchorEditDialog against a small document and checks what it shows on opening and what
 * pressing OK leaves behind. Each test builds a Fixture, constructs the dialog on the Hall and one
 * anchor, changes widgets looked up by object name and presses OK through clickOk(). The outcome
 * is then read from the anchor, the nodes model and the anchor events the Fixture recorded. Where
 * a message box is expected, a ScriptedPrompts holds the answer before OK is pressed. The default
 * height is static state of Anchor that outlives a Fixture, so init() sets it again before every
 * test and data row.
 */
#include "app/startup.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/anchoreditdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The Hall holds "A1" (on node ...01, firmware "2.1.7", hardware 4.3), "A2" (on ...02),
// "Free" without a node and a deleted anchor "Old"; trackable "T1" carries ...03; ...04 and ...05 are free, ...06 is
// a "TO" node.
const char *const kProject = R"({
    "nodes": [{"mac": "00AA000000000001", "params": {"fw_str": "2.1.7", "hw_info": {"ver": 4, "rev": 3}}},
              {"mac": "00AA000000000005"}, {"mac": "00AA000000000004"}, {"mac": "00AA000000000006"}],
    "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1500, "y": -250, "z": 2600},
                {"name": "A2", "area": "Hall", "mac": "00AA000000000002"},
                {"name": "Old", "area": "Hall"}, {"name": "Free", "area": "Hall"}],
    "trackables": [{"name": "T1", "area": "Hall", "mac": "00AA000000000003"}]})";

// Makes the project above the current document and records its anchor events. The handler captures
// this, so a Fixture has to stay at the address where it was built.
struct Fixture
{
    Fixture()
        : document(DocumentBuilder::build(kProject))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        DocumentBuilder::anchor(document.get(), "Old")->setDeleteFlag(true);
        DocumentBuilder::node(document.get(), "00AA000000000006")->setType(QStringLiteral("TO"));
        // Connected last, after the delete flag and the node type are set, so events starts empty
        // and a test sees only what its own steps cause.
        QObject::connect(document->getNodesModel(), &NodesModel::NotifyAnchorEvent,
                         [this](eNotify code, Anchor *anchor) { events.append({code, anchor}); });
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    SubLocation *hall() const { return DocumentBuilder::area(document.get(), "Hall"); }
    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    // Matches by pointer and counts Update only, so an Insert of the same anchor adds nothing. The
    // whole && expression is the condition of the ?:, which makes each event add 1 or 0.
    int updatesOf(const Anchor *anchor) const
    {
        int count = 0;
        for (const auto &event : events)
            count += event.first == Update && event.second == anchor ? 1 : 0;
        return count;
    }

    // Members are destroyed in reverse order: events, reset, then document. Keep document first,
    // so that the document still exists while reset is being destroyed.
    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    QList<QPair<eNotify, Anchor *>> events;
};

// Clicks the real button instead of calling accept(), so the dialog's own checks and questions
// run. The click returns only after they have finished.
void clickOk(AnchorEditDialog &dialog)
{
    child<QDialogButtonBox>(&dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
}

// Returns the entries in list order, so comparing the result checks the sorting as well as the
// content.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

} // namespace

class TestAnchorEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test builds a document.
    void initTestCase() { StartUp::registerMetaTypes(); }
    // Runs before every data row too. Without it the 3500 mm left by
    // defaultHeightCarriesToTheNextAnchor() would still be in force for whatever runs after it.
    void init() { Anchor::setDefaultZ(2000); }

    void opensWithTheAnchorsValues();
    void newAnchorIsInsertedUnderAUniqueName_data();
    void newAnchorIsInsertedUnderAUniqueName();
    void positionIsStoredInMillimetresFromTheArea_data();
    void positionIsStoredInMillimetresFromTheArea();
    void unchangedOkAnnouncesNoUpdate();
    void deletedAnchorOfTheModelIsNeverInsertedAgain();
    void blankNameWarnsAndStaysOpen();
    void lockDisablesThePosition();
    void macListOffersFreeRadioNodesAndTheOwnOne();
    void associationChanges_data();
    void associationChanges();
    void defaultHeightCarriesToTheNextAnchor();
};

void TestAnchorEditDialog::opensWithTheAnchorsValues()
{
    Fixture fixture;
    // The offset has to be in place before the dialog is built: A1 is stored at x 1500 mm, and
    // 1500 - 500 = 1000 mm is shown as 1.0 m. The other two axes get no offset here, so -250 and
    // 2600 mm read -0.25 and 2.6.
    fixture.hall()->insert("offset_x", 500);
    AnchorEditDialog dialog(nullptr, fixture.hall(), fixture.anchor("A1"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Anchor"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(child<QLineEdit>(&dialog, "input_name")->text(), QStringLiteral("A1"));
    const auto *type = child<QComboBox>(&dialog, "input_type");
    QCOMPARE(comboTexts(type), (QStringList{"Anchor", "Bridge"}));
    // The project gives A1 no type, so this also covers how the dialog presents an anchor without
    // one.
    QCOMPARE(type->currentData().toString(), QStringLiteral("ANCHOR"));
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "input_x")->value(), 1.0);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "input_y")->value(), -0.25);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "input_z")->value(), 2.6);
    QVERIFY(child<QGroupBox>(&dialog, "groupBox")->isChecked());
    QCOMPARE(child<QComboBox>(&dialog, "input_assoc")->currentText(), QStringLiteral("00AA000000000001"));
    QCOMPARE(child<QLineEdit>(&dialog, "input_sw")->text(), QStringLiteral("2.1.7"));
    // Put together from two numbers of the node's hw_info, ver 4 and rev 3.
    QCOMPARE(child<QLineEdit>(&dialog, "input_hw")->text(), QStringLiteral("4.3"));

    fixture.anchor("A2")->insert("type", QStringLiteral("BRIDGE"));
    AnchorEditDialog bridge(nullptr, fixture.hall(), fixture.anchor("A2"));
    QCOMPARE(child<QComboBox>(&bridge, "input_type")->currentData().toString(), QStringLiteral("BRIDGE"));

    // A node-less anchor: group unticked, nothing picked, no versions.
    auto *loose = new Anchor();
    loose->setName(QStringLiteral("Loose"));
    // Declared before the dialog that uses the anchor, so the dialog is destroyed first. This
    // anchor is never accepted, so the test keeps ownership and has to delete it.
    std::unique_ptr<Anchor> owned(loose);
    AnchorEditDialog fresh(nullptr, fixture.hall(), loose);
    QCOMPARE(fresh.windowTitle(), QStringLiteral("New Anchor"));
    QVERIFY(!child<QGroupBox>(&fresh, "groupBox")->isChecked());
    QCOMPARE(child<QComboBox>(&fresh, "input_assoc")->currentIndex(), -1);
    QVERIFY(child<QLineEdit>(&fresh, "input_sw")->text().isEmpty());
}

void TestAnchorEditDialog::newAnchorIsInsertedUnderAUniqueName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The blanks are trimmed first; the remaining "A1" is held by a live anchor, so a number is
    // appended.
    QTest::newRow("taken, with blanks") << " A1 " << "A1 (2)";
    // A deleted anchor does not reserve its name, although it is still in the model.
    QTest::newRow("only a deleted anchor has it") << "Old" << "Old";
    QTest::newRow("free") << "A9" << "A9";
}

void TestAnchorEditDialog::newAnchorIsInsertedUnderAUniqueName()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fixture fixture;
    // Held by a plain pointer because OK hands the anchor to the model, which the contains() check
    // below confirms.
    auto *anchor = new Anchor();
    anchor->setSubLocationUID(QStringLiteral("area-hall"));
    AnchorEditDialog dialog(nullptr, fixture.hall(), anchor);
    child<QLineEdit>(&dialog, "input_name")->setText(typed);
    clickOk(dialog);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(fixture.nodes()->getAnchors().contains(anchor));
    QCOMPARE(anchor->getName(), stored);
    QVERIFY(anchor->isInserted());
    QVERIFY(!anchor->getUID().isEmpty());
    QCOMPARE(anchor->getType(), QStringLiteral("ANCHOR"));
    // One Insert and nothing else: setting the name, type and position of a new anchor must not be
    // announced as separate updates.
    QCOMPARE(fixture.events.size(), 1);
    QCOMPARE(fixture.events.first().first, Insert);
}

void TestAnchorEditDialog::positionIsStoredInMillimetresFromTheArea_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<double>("metres");
    QTest::addColumn<int>("millimetres");
    // The stored value is metres times 1000 plus the area's offset: 1235 + 500 = 1735. In the last
    // row both parts are negative: -3500 - 250 = -3750.
    QTest::newRow("1.235 m, offset 500") << 500 << 1.235 << 1735;
    // The smallest step below zero: it must neither vanish to 0 nor lose its sign on the way to an
    // integer.
    QTest::newRow("-0.001 m, offset 0") << 0 << -0.001 << -1;
    QTest::newRow("-3.5 m, offset -250") << -250 << -3.5 << -3750;
}

void TestAnchorEditDialog::positionIsStoredInMillimetresFromTheArea()
{
    QFETCH(int, offset);
    QFETCH(double, metres);
    QFETCH(int, millimetres);
    Fixture fixture;
    // The same offset goes on all axes, so one expected number serves for x, y and z.
    for (const char *key : {"offset_x", "offset_y", "offset_z"})
        fixture.hall()->insert(key, offset);
    Anchor *anchor = fixture.anchor("A2");
    AnchorEditDialog dialog(nullptr, fixture.hall(), anchor);
    for (const char *name : {"input_x", "input_y", "input_z"})
        child<QDoubleSpinBox>(&dialog, name)->setValue(metres);
    clickOk(dialog);

    for (const char *key : {"loc_x", "loc_y", "loc_z"}) {
        const QVariant stored = anchor->value(key);
        // toInt() would convert a stored double without complaint, so the type is checked
        // separately.
        QCOMPARE(stored.userType(), int(QMetaType::Int));
        QCOMPARE(stored.toInt(), millimetres);
    }
    QVERIFY(anchor->isChanged());
    // Three coordinates were written, yet listeners get a single Update.
    QCOMPARE(fixture.updatesOf(anchor), 1);
}

void TestAnchorEditDialog::unchangedOkAnnouncesNoUpdate()
{
    Fixture fixture;
    Anchor *anchor = fixture.anchor("A1");
    // The project gives A1 neither key. They are stored beforehand with the values the dialog will
    // hand back, so OK finds nothing that differs. insert() itself must leave the changed flag
    // clear, or the last check would fail.
    anchor->insert("type", QStringLiteral("ANCHOR"));
    anchor->insert("locked", false);
    AnchorEditDialog dialog(nullptr, fixture.hall(), anchor);
    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(fixture.events.isEmpty());
    QVERIFY(!anchor->isChanged());
}

void TestAnchorEditDialog::deletedAnchorOfTheModelIsNeverInsertedAgain()
{
    Fixture fixture;
    // The dialog has to tell a new anchor from a known one by whether the model holds it. The
    // delete flag is no guide: this anchor carries it and still gets the title for editing.
    Anchor *old = fixture.anchor("Old");
    AnchorEditDialog dialog(nullptr, fixture.hall(), old);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Anchor"));
    child<QLineEdit>(&dialog, "input_name")->setText(QStringLiteral("Older"));
    clickOk(dialog);
    QCOMPARE(fixture.nodes()->getAnchors().count(old), 1);
    // A1, A2, Old and Free: getAnchors() includes deleted anchors, so a second insertion would
    // make it 5.
    QCOMPARE(fixture.nodes()->getAnchors().size(), 4);
    QVERIFY(!old->isInserted());
}

void TestAnchorEditDialog::blankNameWarnsAndStaysOpen()
{
    Fixture fixture;
    Anchor *anchor = fixture.anchor("A1");
    AnchorEditDialog dialog(nullptr, fixture.hall(), anchor);
    // Shown so that isVisible() below can tell a dialog that stayed open from one that closed.
    dialog.show();
    child<QLineEdit>(&dialog, "input_name")->setText(QStringLiteral("   "));
    // Must exist before the click, because the warning comes up inside clickOk() and needs its
    // answer ready.
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    clickOk(dialog);

    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QStringLiteral("Anchor Name"));
    QCOMPARE(prompts.calls().first().text, QStringLiteral("The name of anchor is empty!"));
    QCOMPARE(prompts.calls().first().icon, QMessageBox::Warning);
    QVERIFY(dialog.isVisible());
    // The name is checked before anything is written, so a refused OK leaves the anchor as it was.
    QCOMPARE(anchor->getName(), QStringLiteral("A1"));
    QVERIFY(fixture.events.isEmpty());
}

void TestAnchorEditDialog::lockDisablesThePosition()
{
    Fixture fixture;
    Anchor *anchor = fixture.anchor("A1");
    anchor->insert("locked", true);
    AnchorEditDialog dialog(nullptr, fixture.hall(), anchor);
    const QList<QWidget *> position{child<QDoubleSpinBox>(&dialog, "input_x"), child<QDoubleSpinBox>(&dialog, "input_y"),
                                    child<QDoubleSpinBox>(&dialog, "input_z"),
                                    child<QCheckBox>(&dialog, "checkbox_default")};
    for (const QWidget *widget : position)
        QVERIFY(!widget->isEnabled());
    // click() toggles the box as a user would, and the position fields must follow at once,
    // without OK. The anchor itself changes only with the OK below.
    child<QCheckBox>(&dialog, "checkbox_locked")->click();
    for (const QWidget *widget : position)
        QVERIFY(widget->isEnabled());
    clickOk(dialog);
    QCOMPARE(anchor->value("locked"), QVariant(false));
}

void TestAnchorEditDialog::macListOffersFreeRadioNodesAndTheOwnOne()
{
    Fixture fixture;
    auto *gone = new DataNode();
    gone->insert("uid", QStringLiteral("gone"));
    // This address sorts before the others, so a deleted node that slipped through would appear at
    // the head of the list.
    gone->insert("mac_address", QStringLiteral("00AA000000000000"));
    gone->setDeleteFlag(true);
    fixture.nodes()->insertNode(gone, false);

    // The project lists ...05 before ...04 while the expected list is ascending, so the order is
    // checked too. ...01 is taken, but by the anchor being edited, and so it has to remain on
    // offer.
    AnchorEditDialog dialog(nullptr, fixture.hall(), fixture.anchor("A1"));
    // Not ...02 (another anchor's), ...03 (the trackable's), ...06 ("TO") or the deleted one.
    QCOMPARE(comboTexts(child<QComboBox>(&dialog, "input_assoc")),
             (QStringList{"00AA000000000001", "00AA000000000004", "00AA000000000005"}));
}

void TestAnchorEditDialog::associationChanges_data()
{
    QTest::addColumn<QString>("anchorName");
    QTest::addColumn<QString>("pick"); // empty: untick the group
    // An empty question means the change is expected to go through without asking, and the answer
    // is then unused.
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("node"); // the anchor's node afterwards; "open": the dialog stayed open

    QTest::newRow("untick, Yes") << "A1" << "" << "Do you want to remove association (MAC: 00AA000000000001)?"
                                 << int(QMessageBox::Yes) << "";
    QTest::newRow("untick, Cancel") << "A1" << "" << "Do you want to remove association (MAC: 00AA000000000001)?"
                                    << int(QMessageBox::Cancel) << "open";
    // Replacing a node names both addresses in the question, the present one first.
    QTest::newRow("another node, Yes")
        << "A1" << "00AA000000000004"
        << "The anchor already has association with node ('00AA000000000001').\n"
           "Do you want to change it to node ('00AA000000000004')?"
        << int(QMessageBox::Yes) << "00AA000000000004";
    QTest::newRow("a free anchor takes a node") << "Free" << "00AA000000000005" << "" << 0 << "00AA000000000005";
}

void TestAnchorEditDialog::associationChanges()
{
    QFETCH(QString, anchorName);
    QFETCH(QString, pick);
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(QString, node);
    Fixture fixture;
    Anchor *anchor = fixture.anchor(anchorName);
    // Remembered before the dialog runs, to tell afterwards whether the node was kept or let go.
    DataNode *before = anchor->getChildNode();
    AnchorEditDialog dialog(nullptr, fixture.hall(), anchor);
    dialog.show();
    auto *group = child<QGroupBox>(&dialog, "groupBox");
    auto *macs = child<QComboBox>(&dialog, "input_assoc");
    if (pick.isEmpty()) {
        group->setChecked(false);
    } else {
        // Free has no node, so its group opens unticked and must be ticked for the pick to count.
        // For A1 it is ticked already.
        group->setChecked(true);
        macs->setCurrentIndex(macs->findText(pick));
    }
    ScriptedPrompts prompts;
    if (!question.isEmpty())
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    clickOk(dialog);

    if (!question.isEmpty()) {
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Association"));
        QCOMPARE(prompts.calls().first().text, question);
        QCOMPARE(prompts.calls().first().buttons, QMessageBox::Yes | QMessageBox::Cancel);
    }
    // After Cancel the dialog is still open and the anchor keeps the very same node object, so the
    // checks for a closed dialog are skipped.
    if (node == QLatin1String("open")) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(anchor->getChildNode(), before);
        return;
    }
    QVERIFY(!dialog.isVisible());
    const DataNode *now = anchor->getChildNode();
    // A null QString equals an empty one, so the "" of the untick row matches an anchor without a
    // node.
    QCOMPARE(now ? now->getMac() : QString(), node);
    QCOMPARE(anchor->getString("mac_address"), node);
    // A replaced or removed node must be detached from its old parent, otherwise it would still
    // hang under the anchor that gave it up.
    if (before && now != before)
        QVERIFY(!before->parent());
}

void TestAnchorEditDialog::defaultHeightCarriesToTheNextAnchor()
{
    Fixture fixture;
    // Gives each round a new anchor owned by the caller's pointer. That ownership ends when OK
    // puts the anchor in the model.
    auto openNew = [&fixture](std::unique_ptr<Anchor> &anchor) {
        anchor.reset(new Anchor());
        return std::make_unique<AnchorEditDialog>(nullptr, fixture.hall(), anchor.get());
    };
    std::unique_ptr<Anchor> first;
    auto dialog = openNew(first);
    // The 2000 mm set by init(), shown in metres.
    QCOMPARE(child<QDoubleSpinBox>(dialog.get(), "input_z")->value(), 2.0);
    QVERIFY(!child<QCheckBox>(dialog.get(), "checkbox_default")->isChecked());
    child<QDoubleSpinBox>(dialog.get(), "input_z")->setValue(3.5);
    child<QCheckBox>(dialog.get(), "checkbox_default")->setChecked(true);
    // A name is required, since a blank one would keep the dialog open and nothing would be
    // stored.
    child<QLineEdit>(dialog.get(), "input_name")->setText(QStringLiteral("First"));
    clickOk(*dialog);
    // Comes directly after OK, ahead of the next check: a failing QCOMPARE returns from the test,
    // and first would then delete an anchor the model also holds.
    first.release(); // the model holds it now
    QCOMPARE(Anchor::getDefaultZ(), 3500.0);

    // In an area raised by 500 mm the same height reads 0.5 m less.
    fixture.hall()->insert("offset_z", 500);
    std::unique_ptr<Anchor> second;
    dialog = openNew(second);
    QCOMPARE(child<QDoubleSpinBox>(dialog.get(), "input_z")->value(), 3.0);
    // The tick is remembered from one dialog to the next, along with the height.
    QVERIFY(child<QCheckBox>(dialog.get(), "checkbox_default")->isChecked());

    // Unticked on OK: the height stays, the box opens unticked again.
    child<QCheckBox>(dialog.get(), "checkbox_default")->setChecked(false);
    // This height belongs to "Second" alone. Had it become the default, 1.0 m in the raised area
    // would give 1500 instead of 3500.
    child<QDoubleSpinBox>(dialog.get(), "input_z")->setValue(1.0);
    child<QLineEdit>(dialog.get(), "input_name")->setText(QStringLiteral("Second"));
    clickOk(*dialog);
    second.release();
    QCOMPARE(Anchor::getDefaultZ(), 3500.0);
    std::unique_ptr<Anchor> third;
    dialog = openNew(third);
    QVERIFY(!child<QCheckBox>(dialog.get(), "checkbox_default")->isChecked());
}

// The test class with its Q_OBJECT macro lives in a .cpp, so the moc output has to be included
// below the class declaration.
MORVANDE_TEST_MAIN(TestAnchorEditDialog)
#include "tst_anchoreditdialog.moc"
