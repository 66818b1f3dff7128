/*
 * Drives TrackableEditDialog through its widgets and compares the form with what ends up in the
 * document. Each test builds a Fixture first, which makes a small project the current document and
 * records the track events of its nodes model; then it opens a dialog on a trackable, or on null
 * to create one. Edits stay in the form until OK is clicked, so the tests check both that OK
 * writes and announces them and that a cancelled or refused dialog leaves the trackable alone.
 * Message boxes are answered by ScriptedPrompts, whose answer has to be queued before the click
 * that raises the box.
 */
#include "app/startup.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/trackableeditdialog.h"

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

// "T1" carries ...01 (firmware "2.1.7", hardware 4.3) and lies in the Annex ("offset_x"
// 1000); "T2" carries ...05; anchor "A1" carries ...04; ...02 and ...06 are free, ...03 is a
// free "WIN" node. "Plain" has no node.
const char *const kProject = R"({
    "nodes": [{"mac": "00AA000000000001", "params": {"fw_str": "2.1.7", "hw_info": {"ver": 4, "rev": 3}}},
              {"mac": "00AA000000000006"}, {"mac": "00AA000000000002"}, {"mac": "00AA000000000003"}],
    "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000004"}],
    "trackables": [{"name": "T1", "area": "Annex", "mac": "00AA000000000001", "x": 3456, "y": -250},
                   {"name": "T2", "area": "Hall", "mac": "00AA000000000005"},
                   {"name": "Plain"}]})";

// Create it before the dialog, which is given no document of its own, and let it outlive the
// dialog.
struct Fixture
{
    Fixture()
        : document(DocumentBuilder::build(kProject))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        // The type is set before the signal is connected, so this setup step can't show up in
        // events.
        DocumentBuilder::node(document.get(), "00AA000000000003")->setType(QStringLiteral("WIN"));
        QObject::connect(document->getNodesModel(), &NodesModel::NotifyTrackEvent,
                         [this](eNotify code, TrackableObject *trackable) { events.append({code, trackable}); });
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    TrackableObject *trackable(const QString &name) const { return DocumentBuilder::trackable(document.get(), name); }

    // Members are destroyed in reverse order, so reset goes while the document still exists. Keep
    // it declared after the document.
    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    // Kept in the order of arrival; tests look at the first entry to see what was announced first,
    // or at emptiness to see that nothing was.
    QList<QPair<eNotify, TrackableObject *>> events;
};

// click() returns only after the dialog has handled it, including any message box on the way, so
// results can be checked on the next line.
void clickOk(QDialog &dialog)
{
    child<QDialogButtonBox>(&dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
}

void clickCancel(QDialog &dialog)
{
    child<QDialogButtonBox>(&dialog, "button_box")->button(QDialogButtonBox::Cancel)->click();
}

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

void chooseText(QComboBox *combo, const QString &text)
{
    // findText matches the whole text by default and is case-sensitive, so the text must be
    // exactly what the list shows.
    const int index = combo->findText(text);
    // A failed check leaves only this helper; the calling test is marked as failed but carries on
    // with its next line.
    QVERIFY2(index >= 0, qPrintable(text));
    // This emits currentIndexChanged if the index differs, but not activated, which Qt keeps for
    // choices made by the user.
    combo->setCurrentIndex(index);
}

// What the form shows of type, category, stationary flag and interval.
struct Shown
{
    // Takes copies at construction, so build it after the switches whose outcome is to be checked.
    explicit Shown(const QDialog &dialog)
        : type(child<QComboBox>(&dialog, "input_type")->currentText())
        , category(child<QComboBox>(&dialog, "input_category")->currentText())
        , stationary(child<QCheckBox>(&dialog, "input_stationary")->isChecked())
        , stationaryText(child<QCheckBox>(&dialog, "input_stationary")->text())
        , interval(child<QComboBox>(&dialog, "input_interval")->currentText())
        , intervalEnabled(child<QComboBox>(&dialog, "input_interval")->isEnabled())
    {
    }
    QString type, category;
    bool stationary;
    QString stationaryText, interval;
    bool intervalEnabled;
};

} // namespace

class TestTrackableEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the types are registered before
    // any document is built.
    void initTestCase() { StartUp::registerMetaTypes(); }

    void newTrackable_data();
    void newTrackable();
    void cancelOnNewLeavesNothing();
    void typeSwitches_data();
    void typeSwitches();
    void storedValuesOnOpenAndOk_data();
    void storedValuesOnOpenAndOk();
    void heightInMillimetres();
    void macListAndNodeFields();
    void unnamedTrackable_data();
    void unnamedTrackable();
    void blankNameWarns();
    void duplicateName_data();
    void duplicateName();
    void associationChanges_data();
    void associationChanges();
};

void TestTrackableEditDialog::newTrackable_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    // The suffix starts at 2 and goes on to the next free number: with "New trackable" and "New
    // trackable (2)" taken, the proposal is "New trackable (3)".
    QTest::newRow("free") << QStringList{} << "New trackable";
    QTest::newRow("taken") << QStringList{"New trackable"} << "New trackable (2)";
    QTest::newRow("two taken") << QStringList{"New trackable", "New trackable (2)"} << "New trackable (3)";
}

void TestTrackableEditDialog::newTrackable()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    Fixture fixture;
    for (const QString &name : taken) {
        auto *other = new TrackableObject();
        other->insert("name", name);
        fixture.nodes()->insertTrack(other, false);
    }
    // Drops whatever the inserts above announced, so that the first event checked at the end comes
    // from the dialog.
    fixture.events.clear();

    // A null trackable asks for a new one; nothing is in the document under the proposed name
    // until OK.
    TrackableEditDialog dialog(nullptr, nullptr);
    QCOMPARE(dialog.windowTitle(), QString("New Trackable"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(child<QLineEdit>(&dialog, "input_name")->text(), expected);
    const Shown shown(dialog);
    QCOMPARE(shown.type, QString("Navigation"));
    QCOMPARE(shown.category, QString("Unspecified"));
    QVERIFY(!shown.stationary);
    QCOMPARE(shown.stationaryText, QString("No"));
    QCOMPARE(shown.interval, QString("1s"));
    QVERIFY(shown.intervalEnabled);
    // Category is locked although nothing was chosen yet, because it follows the type and the form
    // starts on Navigation.
    QVERIFY(!child<QComboBox>(&dialog, "input_category")->isEnabled());
    QCOMPARE(comboTexts(child<QComboBox>(&dialog, "input_type")), QStringList({"Mobile", "Navigation", "Asset tag"}));
    QCOMPARE(comboTexts(child<QComboBox>(&dialog, "input_interval")),
             QStringList({"None", "0.25s", "0.5s", "1s", "2s", "5s", "10s"}));
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "input_height")->text(), QString("1.000"));
    QVERIFY(!child<QGroupBox>(&dialog, "assoc_box")->isChecked());
    // With the association box unticked no node is preselected, even though free ones exist.
    QCOMPARE(child<QComboBox>(&dialog, "input_mac")->currentIndex(), -1);

    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    TrackableObject *created = fixture.trackable(expected);
    QVERIFY(created);
    QVERIFY(created->isInserted());
    QVERIFY(!created->getUID().isEmpty());
    // The form shows display texts while the object holds codes and numbers: "Navigation" is
    // stored as NAV, "1s" as 1.0 and a height of 1.000 as 1000.
    QCOMPARE(created->getType(), QString("NAV"));
    QCOMPARE(created->getCategory(), QString("UNSPECIFIED"));
    QCOMPARE(created->value("position_update_interval"), QVariant(1.0));
    QCOMPARE(created->value("default_height"), QVariant(1000));
    QVERIFY(!created->getChildNode());
    QCOMPARE(fixture.nodes()->getSelectedTrackables(), QList<TrackableObject *>{created});
    // The insertion has to be announced ahead of any other event, such as one that might come from
    // selecting the new trackable.
    QCOMPARE(fixture.events.first(), qMakePair(Insert, created));
}

void TestTrackableEditDialog::cancelOnNewLeavesNothing()
{
    Fixture fixture;
    const int before = fixture.nodes()->getAllTracks().size();
    {
        // The inner scope destroys the dialog before the checks below, so they also cover what its
        // destructor does.
        TrackableEditDialog dialog(nullptr, nullptr);
        // Ticking the box and picking a free node gives the dialog something to undo: a node
        // attached before OK would still have a parent after the cancel.
        child<QGroupBox>(&dialog, "assoc_box")->setChecked(true);
        chooseText(child<QComboBox>(&dialog, "input_mac"), "00AA000000000002");
        clickCancel(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // Destroyed without a button too.
    { TrackableEditDialog dialog(nullptr, nullptr); }
    QCOMPARE(fixture.nodes()->getAllTracks().size(), before);
    QVERIFY(fixture.events.isEmpty());
    QVERIFY(!DocumentBuilder::node(fixture.document.get(), "00AA000000000002")->parent());
}

void TestTrackableEditDialog::typeSwitches_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("intervalEnabled");
    // Each row lists the types picked one after another, starting from a trackable with category
    // VEHICLE and an interval of 5 seconds. An asset tag forces its own category and has no
    // interval.
    QTest::newRow("asset") << QStringList{"Asset tag"} << "Asset" << "None" << false;
    // Leaving the asset type gives the defaults, Unspecified and 1s, and not the Vehicle and 5s
    // the trackable had on opening.
    QTest::newRow("asset and back") << QStringList{"Asset tag", "Mobile"} << "Unspecified" << "1s" << true;
    // Switching between Mobile and Navigation leaves category and interval as they are.
    QTest::newRow("mobile") << QStringList{"Mobile"} << "Vehicle" << "5s" << true;
    QTest::newRow("mobile and back") << QStringList{"Mobile", "Navigation"} << "Vehicle" << "5s" << true;
}

void TestTrackableEditDialog::typeSwitches()
{
    QFETCH(QStringList, types);
    QFETCH(QString, category);
    QFETCH(QString, interval);
    QFETCH(bool, intervalEnabled);
    Fixture fixture;
    TrackableObject *trackable = fixture.trackable("T1");
    // The values go in before the dialog is built, since the form is filled from the trackable
    // when it opens.
    trackable->insert("category", "VEHICLE");
    trackable->insert("position_update_interval", 5.0);
    TrackableEditDialog dialog(nullptr, trackable);
    for (const QString &type : types)
        chooseText(child<QComboBox>(&dialog, "input_type"), type);
    const Shown shown(dialog);
    QCOMPARE(shown.category, category);
    QVERIFY(!shown.stationary);
    QCOMPARE(shown.interval, interval);
    QCOMPARE(shown.intervalEnabled, intervalEnabled);
}

// Each row gives the stored values, what the form makes of them on opening, and the interval saved
// by an OK without edits. A row without an interval counts on the trackable already holding 1.0.
void TestTrackableEditDialog::storedValuesOnOpenAndOk_data()
{
    QTest::addColumn<QVariantHash>("stored");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("stationary");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("intervalEnabled");
    QTest::addColumn<double>("savedInterval");

    // The flag sits inside the nested tag_config hash, not beside the other values.
    const QVariantHash stationary{{"stationary", true}};
    // 3 seconds is not among the standard steps, yet it is shown and saved unchanged rather than
    // moved to 2s or 5s.
    QTest::newRow("3 s kept") << QVariantHash{{"position_update_interval", 3.0}} << "Unspecified" << false << "3s"
                              << true << 3.0;
    // Above a minute the text is split into minutes and seconds: 90 is 60 plus 30, so "1m 30s".
    QTest::newRow("90 s kept") << QVariantHash{{"position_update_interval", 90.0}} << "Unspecified" << false
                               << "1m 30s" << true << 90.0;
    QTest::newRow("a step") << QVariantHash{{"position_update_interval", 0.25}} << "Unspecified" << false << "0.25s"
                            << true << 0.25;
    // Stationary wins over the stored interval: the 2.0 is shown as None, locked, and saved as
    // 0.0.
    QTest::newRow("stationary") << QVariantHash{{"position_update_interval", 2.0}, {"tag_config", stationary}}
                                << "Unspecified" << true << "None" << false << 0.0;
    // For a person the stationary flag is ignored, so the interval of 2 seconds stays in force,
    // and OK clears the flag.
    QTest::newRow("person never stationary")
        << QVariantHash{{"category", "PERSON"}, {"tag_config", stationary}, {"position_update_interval", 2.0}}
        << "Person" << false << "2s" << true << 2.0;
    // The type decides here: the stored PERSON gives way to the asset category.
    QTest::newRow("asset") << QVariantHash{{"type", "ASSET"}, {"category", "PERSON"}} << "Asset" << false << "None"
                           << false << 0.0;
    // The asset category is only valid together with the asset type; on another type it falls back
    // to Unspecified, and the stationary flag is dropped with it.
    QTest::newRow("asset category on a tag") << QVariantHash{{"category", "ASSET"}, {"tag_config", stationary}}
                                             << "Unspecified" << false << "1s" << true << 1.0;
    QTest::newRow("unknown category") << QVariantHash{{"category", "BOAT"}} << "Unspecified" << false << "1s" << true
                                      << 1.0;
}

void TestTrackableEditDialog::storedValuesOnOpenAndOk()
{
    QFETCH(QVariantHash, stored);
    QFETCH(QString, category);
    QFETCH(bool, stationary);
    QFETCH(QString, interval);
    QFETCH(bool, intervalEnabled);
    QFETCH(double, savedInterval);

    Fixture fixture;
    TrackableObject *trackable = fixture.trackable("T1");
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        trackable->insert(it.key(), it.value());
    TrackableEditDialog dialog(nullptr, trackable);
    const Shown shown(dialog);
    QCOMPARE(shown.category, category);
    QCOMPARE(shown.stationary, stationary);
    QCOMPARE(shown.interval, interval);
    QCOMPARE(shown.intervalEnabled, intervalEnabled);
    // Opening alone writes nothing.
    QCOMPARE(trackable->value("position_update_interval"), stored.value("position_update_interval", 1.0));

    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(trackable->value("position_update_interval").toDouble(), savedInterval);
    QCOMPARE(trackable->isStationary(), stationary);
    // getCategories maps the stored code to its display text, which lets one column check both the
    // form and the saved value.
    QCOMPARE(TrackableObject::getCategories().value(trackable->getCategory()), category);
    // OK marks the trackable as changed even where the saved values equal the old ones, as in the
    // "a step" row. The inserts above don't set the mark, as the cancel case of unnamedTrackable
    // shows.
    QVERIFY(trackable->isChanged());
    QCOMPARE(fixture.events.first(), qMakePair(Update, trackable));
}

// The object keeps the height in millimetres and the form shows metres with three decimals: 2500
// opens as "2.500", and 1.235 has to come back as exactly 1235, not cut down to 1234.
void TestTrackableEditDialog::heightInMillimetres()
{
    Fixture fixture;
    TrackableObject *trackable = fixture.trackable("T1");
    trackable->insert("default_height", 2500);
    TrackableEditDialog dialog(nullptr, trackable);
    auto *height = child<QDoubleSpinBox>(&dialog, "input_height");
    QCOMPARE(height->text(), QString("2.500"));
    height->setValue(1.235);
    clickOk(dialog);
    QCOMPARE(trackable->value("default_height"), QVariant(1235));
}

void TestTrackableEditDialog::macListAndNodeFields()
{
    Fixture fixture;
    TrackableEditDialog dialog(nullptr, fixture.trackable("T1"));
    auto *mac = child<QComboBox>(&dialog, "input_mac");
    // Free nodes and the own one, by MAC; never the WIN node, nor those of A1 and T2.
    QCOMPARE(comboTexts(mac), QStringList({"00AA000000000001", "00AA000000000002", "00AA000000000006"}));
    QVERIFY(child<QGroupBox>(&dialog, "assoc_box")->isChecked());
    QCOMPARE(mac->currentText(), QString("00AA000000000001"));
    QCOMPARE(child<QLineEdit>(&dialog, "input_sw")->text(), QString("2.1.7"));
    QCOMPARE(child<QLineEdit>(&dialog, "input_hw")->text(), QString("4.3"));
    QCOMPARE(child<QLineEdit>(&dialog, "input_area")->text(), QString("Annex"));
    // The position is shown relative to the area: 3456 less the Annex offset of 1000 is 2456
    // millimetres, so "2.456". For y there is no offset, and a missing z leaves its field empty
    // instead of showing zero.
    QCOMPARE(child<QLineEdit>(&dialog, "input_x")->text(), QString("2.456"));
    QCOMPARE(child<QLineEdit>(&dialog, "input_y")->text(), QString("-0.250"));
    QCOMPARE(child<QLineEdit>(&dialog, "input_z")->text(), QString());

    // This node belongs to no trackable and has no params in the project, so neither the position
    // of T1 nor its firmware may stay on screen.
    chooseText(mac, "00AA000000000002");
    QCOMPARE(child<QLineEdit>(&dialog, "input_area")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dialog, "input_x")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dialog, "input_y")->text(), QString());
    // A null and an empty QString compare equal, so this checks for an empty field just like the
    // lines above.
    QCOMPARE(child<QLineEdit>(&dialog, "input_sw")->text(), QString(""));
}

void TestTrackableEditDialog::unnamedTrackable_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("cancel") << false;
    QTest::newRow("ok") << true;
}

void TestTrackableEditDialog::unnamedTrackable()
{
    QFETCH(bool, ok);
    Fixture fixture;
    TrackableObject *taken = fixture.trackable("Plain");
    // Occupies the default name, which pushes the proposal for the other trackable to number 2.
    taken->insert("name", "New trackable");
    TrackableObject *trackable = fixture.trackable("T2");
    // A name of nothing but spaces counts as no name.
    trackable->insert("name", "  ");
    TrackableEditDialog dialog(nullptr, trackable);
    QCOMPARE(child<QLineEdit>(&dialog, "input_name")->text(), QString("New trackable (2)"));
    // The proposal lives in the form only; the trackable keeps its blank name until OK.
    QCOMPARE(trackable->getName(), QString("  "));
    if (ok) {
        clickOk(dialog);
        QCOMPARE(trackable->getName(), QString("New trackable (2)"));
        QVERIFY(trackable->isChanged());
    } else {
        clickCancel(dialog);
        QCOMPARE(trackable->getName(), QString("  "));
        QVERIFY(!trackable->isChanged());
        QVERIFY(fixture.events.isEmpty());
    }
}

void TestTrackableEditDialog::blankNameWarns()
{
    Fixture fixture;
    TrackableObject *trackable = fixture.trackable("T1");
    TrackableEditDialog dialog(nullptr, trackable);
    // The dialog must be shown first, because staying visible after the click is how the refusal
    // is recognised.
    dialog.show();
    child<QLineEdit>(&dialog, "input_name")->setText("   ");
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    clickOk(dialog);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QString("Trackable Name"));
    QCOMPARE(prompts.calls().first().text, QString("The name of trackable is empty!"));
    QCOMPARE(prompts.calls().first().icon, QMessageBox::Warning);
    QVERIFY(dialog.isVisible());
    QCOMPARE(trackable->getName(), QString("T1"));
    QVERIFY(fixture.events.isEmpty());
}

void TestTrackableEditDialog::duplicateName_data()
{
    // The button travels as an int, a type the test table knows without registration, and is cast
    // back before use.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stored");
    QTest::newRow("continue") << int(QMessageBox::Yes) << true;
    QTest::newRow("rename") << int(QMessageBox::No) << false;
}

void TestTrackableEditDialog::duplicateName()
{
    QFETCH(int, answer);
    QFETCH(bool, stored);
    Fixture fixture;
    // The name looks like markup on purpose: the question must print the tags literally, hence the
    // check for plain text further down.
    fixture.trackable("Plain")->insert("name", "<i>T</i>");
    TrackableObject *trackable = fixture.trackable("T1");
    TrackableEditDialog dialog(nullptr, trackable);
    dialog.show();
    // The surrounding spaces are trimmed before the comparison, so the name still collides; the
    // trimmed form is also what the question quotes and what gets stored.
    child<QLineEdit>(&dialog, "input_name")->setText(" <i>T</i> ");
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    clickOk(dialog);

    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, QString("Trackable Name"));
    QCOMPARE(call.text, QString("A trackable with the name '<i>T</i>' already exists. Would you like to continue?"));
    QCOMPARE(call.textFormat, Qt::PlainText);
    QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(call.defaultButton, QMessageBox::Yes);
    QCOMPARE(call.buttonTexts.value(QMessageBox::Yes), QString("Continue"));
    QCOMPARE(call.buttonTexts.value(QMessageBox::No), QString("Rename"));
    // Continue closes the dialog and stores the duplicate; Rename keeps it open with the trackable
    // untouched.
    QCOMPARE(dialog.isVisible(), !stored);
    QCOMPARE(trackable->getName(), stored ? QString("<i>T</i>") : QString("T1"));
}

void TestTrackableEditDialog::associationChanges_data()
{
    QTest::addColumn<QString>("trackableName");
    QTest::addColumn<QString>("chosen"); // empty: the group unticked
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected"); // the trackable's node afterwards

    // The node held now is named first, the newly chosen one second.
    const QString change = "Selected trackable already has association (MAC: 00AA000000000001)! Do you want to "
                           "change association (MAC: 00AA000000000002)?";
    QTest::newRow("change, yes") << "T1" << "00AA000000000002" << change << int(QMessageBox::Yes)
                                 << "00AA000000000002";
    QTest::newRow("change, cancel") << "T1" << "00AA000000000002" << change << int(QMessageBox::Cancel)
                                    << "00AA000000000001";
    QTest::newRow("remove, yes") << "T1" << QString() << "Do you want to remove association (MAC: 00AA000000000001)?"
                                 << int(QMessageBox::Yes) << QString();
    QTest::newRow("remove, cancel") << "T1" << QString()
                                    << "Do you want to remove association (MAC: 00AA000000000001)?"
                                    << int(QMessageBox::Cancel) << "00AA000000000001";
    // A trackable without a node has nothing to lose, so no question comes up and the answer
    // column is not used.
    QTest::newRow("first node, no question") << "Plain" << "00AA000000000006" << QString() << 0
                                             << "00AA000000000006";
    // Choosing the node it already has is no change either, so this passes without a question.
    QTest::newRow("own node kept") << "T1" << "00AA000000000001" << QString() << 0 << "00AA000000000001";
}

void TestTrackableEditDialog::associationChanges()
{
    QFETCH(QString, trackableName);
    QFETCH(QString, chosen);
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(QString, expected);

    Fixture fixture;
    TrackableObject *trackable = fixture.trackable(trackableName);
    // Taken before the dialog opens, to compare with after a cancel.
    const QString before = trackable->value("mac_address").toString();
    TrackableEditDialog dialog(nullptr, trackable);
    dialog.show();
    // Unticking the group is how the form asks for the association to be removed.
    child<QGroupBox>(&dialog, "assoc_box")->setChecked(!chosen.isEmpty());
    if (!chosen.isEmpty())
        chooseText(child<QComboBox>(&dialog, "input_mac"), chosen);
    ScriptedPrompts prompts;
    if (!question.isEmpty())
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    clickOk(dialog);

    if (!question.isEmpty()) {
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QString("Association"));
        QCOMPARE(prompts.calls().first().text, question);
        QCOMPARE(prompts.calls().first().buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(prompts.calls().first().textFormat, Qt::PlainText);
    }
    // The dialog closes if there was nothing to ask or the answer was Yes; Cancel in the question
    // returns to the open form.
    const bool accepted = question.isEmpty() || answer == QMessageBox::Yes;
    QCOMPARE(dialog.isVisible(), !accepted);
    const DataNode *node = trackable->getChildNode();
    QCOMPARE(node ? node->getMac() : QString(), expected);
    if (!accepted) {
        // Nothing written: no announcement, no flag.
        QVERIFY(fixture.events.isEmpty());
        QVERIFY(!trackable->isChanged());
        QCOMPARE(trackable->value("mac_address").toString(), before);
        return;
    }
    // The address stored in the trackable has to agree with the attached node, and is empty once
    // the association is removed.
    QCOMPARE(trackable->value("mac_address").toString(), expected);
    // An associated node must have type TO; after a removal there is no node to look at.
    if (node)
        QCOMPARE(node->getType(), QString("TO"));
    // A node given up must be free again. The other rows are left out because T1 still holds its
    // node there.
    if (trackableName == "T1" && expected != "00AA000000000001")
        QVERIFY(!DocumentBuilder::node(fixture.document.get(), "00AA000000000001")->parent());
}

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it.
MORVANDE_TEST_MAIN(TestTrackableEditDialog)
#include "tst_trackableeditdialog.moc"
