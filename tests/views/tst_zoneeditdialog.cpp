/*
 * Checks the dialog that edits one zone: what it shows on opening, how the chosen type governs the
 * level and the trackable choice, and what OK or Cancel leaves in the zone. A test prepares a
 * zone, builds the dialog on it, acts on widgets found by object name, and then reads the zone
 * back. The zone must be filled before the dialog is built, since the form is checked against the
 * values it had at that point. Table-driven tests take their rows from the function of the same
 * name ending in _data.
 */
#include "document/document.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "views/zoneeditdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// A project whose zone model holds the zones named; the zone edited is made by the test.
struct ZoneProject
{
    std::unique_ptr<Document> document = DocumentBuilder::build();

    // The name is written after insertion, so an empty or already used name reaches the dialog
    // just as the test gave it. The zone is handed to the model as a raw pointer and is not
    // deleted here.
    Zone *add(const QString &name, bool deleted = false)
    {
        auto *zone = new Zone();
        zone->setAreaUID(QStringLiteral("area-hall"));
        document->getZoneModel()->insertZone(zone);
        zone->setName(name);
        if (deleted)
            zone->setDeleteFlag(true);
        return zone;
    }
};

// Both the widget type and the object name must match. A miss ends the whole run through qFatal,
// so callers can use the result without a null check.
template <class T>
T *field(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Takes the visible label, such as "Keep In", not the stored "keep_in". An unknown label gives
// index -1, which would clear the choice instead of failing here.
void chooseType(QDialog &dialog, const QString &text)
{
    auto *types = field<QComboBox>(dialog, "field_type");
    types->setCurrentIndex(types->findText(text));
}

// The dialogs are not run with exec(), so the click is handled at once and the zone can be read on
// the next line.
void ok(QDialog &dialog)
{
    QTest::mouseClick(field<QPushButton>(dialog, "okButton"), Qt::LeftButton);
}

} // namespace

class TestZoneEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void formShowsTheZone();
    void openingName_data();
    void openingName();
    void clearedNameIsStoredEmpty();
    void infoHasNoLevelAndNoTrackableChoice();
    void trackableChoiceStoresDefaultAllowed_data();
    void trackableChoiceStoresDefaultAllowed();
    void storedLevelIsLimitedByType_data();
    void storedLevelIsLimitedByType();
    void zoneWithoutTypeOpensAsKeepIn();
    void cancelChangesNothing();
};

void TestZoneEditDialog::formShowsTheZone()
{
    ZoneProject project;
    Zone *zone = project.add(QStringLiteral("Dock"));
    zone->setZoneTypeName(QStringLiteral("keep_out"));
    zone->insert("zone_alarm_level", 3);
    zone->insert("active", true);
    ZoneEditDialog dialog(nullptr, project.document.get(), zone);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zone properties"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    // "Hall" is the name shown for the area-hall UID that ZoneProject::add gives the zone.
    QCOMPARE(field<QLineEdit>(dialog, "field_sublocation")->text(), QStringLiteral("Hall"));
    QVERIFY(field<QLineEdit>(dialog, "field_sublocation")->isReadOnly());
    QCOMPARE(field<QLineEdit>(dialog, "field_name")->text(), QStringLiteral("Dock"));
    auto *types = field<QComboBox>(dialog, "field_type");
    QStringList texts;
    for (int i = 0; i < types->count(); ++i)
        texts.append(types->itemText(i));
    QCOMPARE(texts, (QStringList{"Info", "Keep In", "Keep Out"}));
    QCOMPARE(types->currentText(), QStringLiteral("Keep Out"));
    QCOMPARE(field<QSpinBox>(dialog, "field_level")->value(), 3);
    QVERIFY(field<QCheckBox>(dialog, "field_active")->isChecked());
    // The button labels follow the type: "Allowed in" here for a keep-out zone, plain "Allowed"
    // for Info.
    QCOMPARE(field<QRadioButton>(dialog, "rb_allowed")->text(), QStringLiteral("Allowed in"));
    QCOMPARE(field<QRadioButton>(dialog, "rb_keep")->text(), QStringLiteral("Keep out"));
    // Not allowed in a keep-out zone: trackables are kept out.
    QVERIFY(field<QRadioButton>(dialog, "rb_allowed")->isChecked());
}

void TestZoneEditDialog::openingName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("others"); // "~" marks a deleted zone
    QTest::addColumn<QString>("shown");
    QTest::newRow("unnamed") << "" << QStringList{} << "New zone";
    QTest::newRow("unnamed, name taken") << "" << QStringList{"New zone"} << "New zone (2)";
    // A deleted zone does not hold on to its name, so no number is added.
    QTest::newRow("taken only by a deleted zone") << "" << QStringList{"~New zone"} << "New zone";
    QTest::newRow("shared name") << "Dock" << QStringList{"Dock"} << "Dock (2)";
    // The edited zone is in the model too, so its own name must not count as taken; otherwise this
    // row would show "Dock (2)".
    QTest::newRow("own name") << "Dock" << QStringList{"Yard"} << "Dock";
}

void TestZoneEditDialog::openingName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, others);
    QFETCH(QString, shown);
    ZoneProject project;
    // "~New zone" becomes a zone named "New zone" with its delete flag set.
    for (const QString &other : others)
        project.add(other.startsWith('~') ? other.mid(1) : other, other.startsWith('~'));
    Zone *zone = project.add(name);
    ZoneEditDialog dialog(nullptr, project.document.get(), zone);
    QCOMPARE(field<QLineEdit>(dialog, "field_name")->text(), shown);
    // Nothing is edited before OK, so the name proposed on opening is what gets stored.
    ok(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(zone->getName(), shown);
}

// A free name is proposed only on opening. On OK the field is stored as it stands: two spaces are
// not trimmed, and an empty field is not replaced by "New zone".
void TestZoneEditDialog::clearedNameIsStoredEmpty()
{
    ZoneProject project;
    Zone *zone = project.add(QStringLiteral("Dock"));
    ZoneEditDialog dialog(nullptr, project.document.get(), zone);
    field<QLineEdit>(dialog, "field_name")->clear();
    QTest::keyClicks(field<QLineEdit>(dialog, "field_name"), QStringLiteral("  "));
    ok(dialog);
    QCOMPARE(zone->getName(), QStringLiteral("  "));

    ZoneEditDialog again(nullptr, project.document.get(), zone);
    field<QLineEdit>(again, "field_name")->clear();
    ok(again);
    QCOMPARE(zone->getName(), QString());
}

void TestZoneEditDialog::infoHasNoLevelAndNoTrackableChoice()
{
    ZoneProject project;
    Zone *zone = project.add(QStringLiteral("Dock"));
    zone->setZoneTypeName(QStringLiteral("keep_in"));
    zone->insert("zone_alarm_level", 3);
    zone->insert("default_allowed", true);
    ZoneEditDialog dialog(nullptr, project.document.get(), zone);
    auto *level = field<QSpinBox>(dialog, "field_level");
    auto *box = field<QGroupBox>(dialog, "box_allowed");

    chooseType(dialog, QStringLiteral("Info"));
    // Info has no alarm level, so the 3 read from the zone drops to 0.
    QCOMPARE(level->value(), 0);
    QVERIFY(!level->isEnabled());
    QVERIFY(!box->isEnabled());
    QVERIFY(!field<QRadioButton>(dialog, "rb_allowed")->isChecked());
    QVERIFY(!field<QRadioButton>(dialog, "rb_keep")->isChecked());
    QCOMPARE(field<QRadioButton>(dialog, "rb_allowed")->text(), QStringLiteral("Allowed"));

    chooseType(dialog, QStringLiteral("Keep In"));
    // The level rises from 0 to the lowest value for this type; the stored 3 does not come back,
    // unlike the trackable choice below.
    QCOMPARE(level->value(), 1);
    QVERIFY(level->isEnabled());
    QVERIFY(box->isEnabled());
    // The stored choice comes back.
    QVERIFY(field<QRadioButton>(dialog, "rb_allowed")->isChecked());

    chooseType(dialog, QStringLiteral("Info"));
    ok(dialog);
    QCOMPARE(zone->getZoneTypeName(), QStringLiteral("information"));
    QCOMPARE(zone->value("zone_alarm_level").toInt(), 0);
    // With neither button checked there is no choice to write, so OK keeps the earlier value.
    QCOMPARE(zone->value("default_allowed").toBool(), true);
}

// The same button stores opposite values depending on the type: rb_allowed gives false for Keep
// Out and true for Keep In, and rb_keep the reverse.
void TestZoneEditDialog::trackableChoiceStoresDefaultAllowed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("keep out, allowed in") << "Keep Out" << "rb_allowed" << false;
    QTest::newRow("keep out, kept out") << "Keep Out" << "rb_keep" << true;
    QTest::newRow("keep in, kept in") << "Keep In" << "rb_keep" << false;
    QTest::newRow("keep in, allowed out") << "Keep In" << "rb_allowed" << true;
}

void TestZoneEditDialog::trackableChoiceStoresDefaultAllowed()
{
    QFETCH(QString, type);
    QFETCH(QString, choice);
    QFETCH(bool, allowed);
    ZoneProject project;
    Zone *zone = project.add(QStringLiteral("Dock"));
    // Starts from the opposite value, so the test passes only if OK really writes the choice.
    zone->insert("default_allowed", !allowed);
    ZoneEditDialog dialog(nullptr, project.document.get(), zone);
    // The type comes first because it decides what the clicked button means.
    chooseType(dialog, type);
    QTest::mouseClick(field<QRadioButton>(dialog, qPrintable(choice)), Qt::LeftButton);
    ok(dialog);
    QCOMPARE(zone->value("default_allowed").toBool(), allowed);
}

void TestZoneEditDialog::storedLevelIsLimitedByType_data()
{
    QTest::addColumn<QString>("type");
    // A QVariant column, because a stored level may also be text.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    // 7 is cut to the upper limit of 4. In the next row "abc" is no number and ends up at the
    // lower limit of 1, as does the 0 for keep out.
    QTest::newRow("keep in, 7") << "keep_in" << QVariant(7) << 4;
    QTest::newRow("keep in, abc") << "keep_in" << QVariant("abc") << 1;
    QTest::newRow("keep out, 0") << "keep_out" << QVariant(0) << 1;
    QTest::newRow("keep out, 2") << "keep_out" << QVariant(2) << 2;
    QTest::newRow("information, 3") << "information" << QVariant(3) << 0;
}

void TestZoneEditDialog::storedLevelIsLimitedByType()
{
    QFETCH(QString, type);
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    ZoneProject project;
    Zone *zone = project.add(QStringLiteral("Dock"));
    zone->setZoneTypeName(type);
    zone->insert("zone_alarm_level", stored);
    ZoneEditDialog dialog(nullptr, project.document.get(), zone);
    QCOMPARE(field<QSpinBox>(dialog, "field_level")->value(), shown);
    // OK writes the limited level back even though the user touched nothing, so a stored 7 becomes
    // 4.
    ok(dialog);
    QCOMPARE(zone->value("zone_alarm_level").toInt(), shown);
}

void TestZoneEditDialog::zoneWithoutTypeOpensAsKeepIn()
{
    ZoneProject project;
    // This zone is never put into the model, so the test owns it. It is declared before the dialog
    // and therefore outlives it.
    auto zone = std::make_unique<Zone>();
    ZoneEditDialog dialog(nullptr, project.document.get(), zone.get());
    QCOMPARE(field<QComboBox>(dialog, "field_type")->currentText(), QStringLiteral("Keep In"));
    QCOMPARE(field<QSpinBox>(dialog, "field_level")->value(), 1);
    ok(dialog);
    QCOMPARE(zone->getZoneTypeName(), QStringLiteral("keep_in"));
    QCOMPARE(zone->getName(), QStringLiteral("New zone"));
}

void TestZoneEditDialog::cancelChangesNothing()
{
    ZoneProject project;
    Zone *zone = project.add(QStringLiteral("Dock"));
    zone->setZoneTypeName(QStringLiteral("keep_out"));
    // Copies the zone's properties before the dialog exists, so a change made merely by opening it
    // would be noticed as well.
    const IProperties before = *zone;
    ZoneEditDialog dialog(nullptr, project.document.get(), zone);
    field<QLineEdit>(dialog, "field_name")->setText(QStringLiteral("Other"));
    chooseType(dialog, QStringLiteral("Info"));
    QTest::mouseClick(field<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    using Bag = QHash<QString, QVariant>;
    // Comparing as hashes covers keys and values together: a property added, removed or changed
    // makes the test fail, not just the name and type edited above.
    QVERIFY(static_cast<const Bag &>(*zone) == static_cast<const Bag &>(before));
}

MORVANDE_TEST_MAIN(TestZoneEditDialog)
#include "tst_zoneeditdialog.moc"
