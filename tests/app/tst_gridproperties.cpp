/*
 * Drives the grid dialog with real mouse and keyboard events, then compares three places where a
 * value can end up: the shared preference object, the settings store and the SettingChanged
 * signal. A Dialog is built and shown in one step, so a test that needs stored values writes them
 * first through storePreferences. The preference object is shared by the tests, so init resets it
 * along with the store. Editing, restoring defaults and choosing a colour must stay inside the
 * form until Apply or Ok.
 */
#include "app/gridproperties.h"
#include "app/vornsetting.h"
#include "project/binaryjson.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

const QString kStep = QStringLiteral("grid_line_step");
const QString kWidth = QStringLiteral("grid_line_width");
const QString kColor = QStringLiteral("grid_line_color");

VornSetting *preferences()
{
    return VornSetting::getInstance();
}

// What the settings store holds of the preferences, as the next run would read it.
QJsonObject storedPreferences()
{
    // Decoded straight from QSettings and not asked of the preference object, so a value that was
    // inserted but not saved cannot pass for a stored one.
    return BinaryJson::FromBinaryData(QSettings().value(QStringLiteral("MorvandeSetting/setting")).toByteArray())
        .object();
}

// Call this before attaching a QSignalSpy, so that the seeding is not counted among the dialog's
// own announcements.
void storePreferences(double step, double width, const QString &color)
{
    preferences()->insert(kStep, step);
    preferences()->insert(kWidth, width);
    preferences()->insert(kColor, color);
    preferences()->saveSetting();
}

// The dialog as a person sees it, with its parts found by name.
struct Dialog
{
    Dialog()
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Key events and focus changes need an active window. A QVERIFY would only leave this
        // constructor, and the test would go on with null widget pointers; qFatal ends the run
        // instead.
        if (!QTest::qWaitForWindowActive(&dialog))
            qFatal("the grid dialog did not become active");
        step = child<QDoubleSpinBox>(&dialog, "control_step");
        width = child<QDoubleSpinBox>(&dialog, "control_width");
        color = child<QLineEdit>(&dialog, "control_color");
        swatch = child<QLabel>(&dialog, "label_color");
        chooser = child<QToolButton>(&dialog, "button_color");
        buttons = child<QDialogButtonBox>(&dialog, "button_box");
    }

    // Clicks the button itself, so the dialog's own handling runs. The button must be in the box:
    // button() gives null for one that is not.
    void press(QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(buttons->button(which), Qt::LeftButton);
    }

    // Replaces a field's text from the keyboard and leaves the field, as a person does.
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        // Selects the old text so that the keys that follow replace it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        // Losing the focus ends the editing: a spin box then settles its value, and a line edit
        // emits editingFinished.
        QTest::keyClick(field, Qt::Key_Tab);
    }

    // Owns the widgets that the pointers below refer to; they are valid only as long as this
    // dialog is.
    GridProperties dialog;
    QDoubleSpinBox *step = nullptr;
    QDoubleSpinBox *width = nullptr;
    QLineEdit *color = nullptr;
    QLabel *swatch = nullptr;
    QToolButton *chooser = nullptr;
    QDialogButtonBox *buttons = nullptr;
};

} // namespace

// Qt Test runs a slot once for each row that its partner with the _data suffix adds, and calls
// init before each row.
class TestGridProperties : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void showsThePreferences_data();
    void showsThePreferences();
    void restoreDefaultsThenCancelChangesNothing();
    void applyThenCancelKeepsTheAppliedValues();
    void typedColourIsStoredAsTyped();
    void colourChooser_data();
    void colourChooser();
    void valuesBelowTheMinimumCannotBeEntered_data();
    void valuesBelowTheMinimumCannotBeEntered();
    void colourThatNamesNothingShowsNoBackground();
    void form();
};

void TestGridProperties::init()
{
    // The preference object outlives a test, so emptying the store alone would leave the last
    // test's values in memory.
    for (const QString &key : {kStep, kWidth, kColor})
        preferences()->remove(key);
    QSettings().clear();
}

void TestGridProperties::showsThePreferences_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("stepText");
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<QString>("color");
    // Step and width are compared as text, so the decimals shown are checked too: 1 must appear as
    // "1.0".
    QTest::newRow("none stored: defaults") << false << "1.0" << "1.0" << "#AA0000FF";
    // These texts repeat the values passed to storePreferences in the test; change both together.
    QTest::newRow("stored") << true << "2.5" << "0.3" << "#00ff00";
}

void TestGridProperties::showsThePreferences()
{
    QFETCH(bool, stored);
    QFETCH(QString, stepText);
    QFETCH(QString, widthText);
    QFETCH(QString, color);
    if (stored)
        storePreferences(2.5, 0.3, QStringLiteral("#00ff00"));

    Dialog shown;
    QCOMPARE(shown.dialog.windowTitle(), QStringLiteral("Grid properties"));
    QCOMPARE(shown.step->text(), stepText);
    QCOMPARE(shown.width->text(), widthText);
    QCOMPARE(shown.color->text(), color);
    QCOMPARE(shown.swatch->styleSheet(), "border: 1px solid #000000;background:" + color);
}

void TestGridProperties::restoreDefaultsThenCancelChangesNothing()
{
    storePreferences(3.0, 2.0, QStringLiteral("#123456"));
    // Taken after the seeding and before the dialog opens, as the state that Cancel must leave
    // untouched.
    const QJsonObject before = storedPreferences();
    QSignalSpy announced(preferences(), &VornSetting::SettingChanged);

    Dialog shown;
    shown.press(QDialogButtonBox::RestoreDefaults);
    QCOMPARE(shown.step->value(), 1.0);
    QCOMPARE(shown.width->value(), 1.0);
    QCOMPARE(shown.color->text(), QStringLiteral("#AA0000FF"));
    QCOMPARE(shown.swatch->styleSheet(), QStringLiteral("border: 1px solid #000000;background:#AA0000FF"));
    // Restoring the defaults fills in the fields only; the dialog stays open and still waits for
    // Ok, Apply or Cancel.
    QVERIFY(shown.dialog.isVisible());

    shown.press(QDialogButtonBox::Cancel);
    QCOMPARE(shown.dialog.result(), int(QDialog::Rejected));
    QVERIFY(!shown.dialog.isVisible());
    QCOMPARE(preferences()->getDouble(kStep), 3.0);
    QCOMPARE(preferences()->getDouble(kWidth), 2.0);
    QCOMPARE(preferences()->getString(kColor), QStringLiteral("#123456"));
    QCOMPARE(storedPreferences(), before);
    QCOMPARE(announced.count(), 0);
}

void TestGridProperties::applyThenCancelKeepsTheAppliedValues()
{
    QSignalSpy announced(preferences(), &VornSetting::SettingChanged);
    Dialog shown;
    Dialog::type(shown.step, QStringLiteral("4.5"));
    Dialog::type(shown.width, QStringLiteral("2.5"));
    Dialog::type(shown.color, QStringLiteral("#00FF00"));
    shown.press(QDialogButtonBox::Apply);
    QVERIFY(shown.dialog.isVisible());

    QCOMPARE(announced.count(), 3);
    // The order matters: step, width, colour is the order in which Apply has to announce them,
    // each signal carrying the key and then the value.
    const QList<QPair<QString, QVariant>> expected{{kStep, 4.5}, {kWidth, 2.5}, {kColor, QStringLiteral("#00FF00")}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(announced.at(i).at(0).toString(), expected.at(i).first);
        QCOMPARE(announced.at(i).at(1), expected.at(i).second);
    }
    const QJsonObject stored = storedPreferences();
    QCOMPARE(stored.value(kStep).toDouble(), 4.5);
    QCOMPARE(stored.value(kWidth).toDouble(), 2.5);
    QCOMPARE(stored.value(kColor).toString(), QStringLiteral("#00FF00"));

    // An edit made after Apply is dropped by Cancel: 9 is lost, 4.5 stays, and the count stays at
    // 3 because nothing is announced or rolled back.
    Dialog::type(shown.step, QStringLiteral("9"));
    shown.press(QDialogButtonBox::Cancel);
    QCOMPARE(shown.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(preferences()->getDouble(kStep), 4.5);
    QCOMPARE(storedPreferences(), stored);
    QCOMPARE(announced.count(), 3);
}

void TestGridProperties::typedColourIsStoredAsTyped()
{
    Dialog shown;
    // Upper case on purpose: typed text keeps its case, while a colour from the chooser is written
    // in lower case.
    Dialog::type(shown.color, QStringLiteral("#FF0000"));
    // The swatch follows once editing ends.
    QCOMPARE(shown.swatch->styleSheet(), QStringLiteral("border: 1px solid #000000;background:#FF0000"));
    shown.press(QDialogButtonBox::Ok);
    QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(preferences()->getString(kColor), QStringLiteral("#FF0000"));
    QCOMPARE(storedPreferences().value(kColor).toString(), QStringLiteral("#FF0000"));
    // Ok stores the untouched fields as well, so the defaults are now in the store, which init had
    // emptied.
    QCOMPARE(storedPreferences().value(kStep).toDouble(), 1.0);
    QCOMPARE(storedPreferences().value(kWidth).toDouble(), 1.0);
}

void TestGridProperties::colourChooser_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<QString>("text");
    QTest::newRow("opaque as #RRGGBB") << QColor(255, 0, 0) << "#ff0000";
    // Alpha comes first in the text but last in the constructor: 100 is 64 in hexadecimal, 0 is
    // 00, 128 is 80 and 255 is ff, giving #640080ff.
    QTest::newRow("translucent as #AARRGGBB") << QColor(0, 128, 255, 100) << "#640080ff";
    // An invalid QColor is what Qt's colour dialog returns when cancelled; the default text must
    // then remain.
    QTest::newRow("cancelled: unchanged") << QColor() << "#AA0000FF";
}

void TestGridProperties::colourChooser()
{
    QFETCH(QColor, chosen);
    QFETCH(QString, text);
    ScriptedPrompts prompts;
    // Set before the click, because the click itself opens the chooser and needs the answer at
    // once.
    prompts.answerColour(chosen);
    QSignalSpy announced(preferences(), &VornSetting::SettingChanged);

    Dialog shown;
    QTest::mouseClick(shown.chooser, Qt::LeftButton);
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.kind, ScriptedPrompts::Kind::Colour);
    QCOMPARE(call.parent, &shown.dialog);
    // The default #AA0000FF read alpha first: alpha AA, red 0, green 0, blue 255.
    QCOMPARE(call.initialColour, QColor(0, 0, 255, 0xAA));
    QVERIFY(call.alphaAllowed);

    QCOMPARE(shown.color->text(), text);
    QCOMPARE(shown.swatch->styleSheet(), "border: 1px solid #000000;background:" + text);
    // A chosen colour reaches only the field and the swatch; init removed the key, and it must
    // still be absent.
    QVERIFY(!preferences()->contains(kColor));
    QCOMPARE(announced.count(), 0);
}

void TestGridProperties::valuesBelowTheMinimumCannotBeEntered_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("lowest");
    QTest::newRow("step 0.4") << "control_step" << "0.4" << 0.5;
    QTest::newRow("step 0") << "control_step" << "0" << 0.5;
    QTest::newRow("width 0.05") << "control_width" << "0.05" << 0.1;
    QTest::newRow("width 0") << "control_width" << "0" << 0.1;
}

void TestGridProperties::valuesBelowTheMinimumCannotBeEntered()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(double, lowest);
    Dialog shown;
    // The temporary byte array lives until the end of this statement, which covers the lookup.
    auto *box = child<QDoubleSpinBox>(&shown.dialog, field.toLatin1().constData());
    QCOMPARE(box->minimum(), lowest);
    Dialog::type(box, typed);
    // Only the lower bound is required, since a spin box may correct a low entry in either of two
    // ways: for a typed 0.4, both the earlier 1.0 and the minimum 0.5 pass.
    QVERIFY2(box->value() >= lowest, qPrintable(box->text()));
    shown.press(QDialogButtonBox::Ok);
    QVERIFY(preferences()->getDouble(field == "control_step" ? kStep : kWidth) >= lowest);
}

void TestGridProperties::colourThatNamesNothingShowsNoBackground()
{
    Dialog shown;
    Dialog::type(shown.color, QStringLiteral("#GGG"));
    QCOMPARE(shown.swatch->styleSheet(), QStringLiteral("border: 1px solid #000000;background:#GGG"));
    // Inside the border the swatch shows what is behind it, not a colour of its own.
    const QImage swatch = shown.swatch->grab().toImage();
    // The centre of the 24 x 24 swatch is pixel 12,12, well clear of the 1 pixel border.
    const QColor middle = swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
    QCOMPARE(middle, shown.dialog.palette().color(QPalette::Window));

    shown.press(QDialogButtonBox::Ok);
    QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
    // Ok takes the text as it stands, even when it names no colour.
    QCOMPARE(preferences()->getString(kColor), QStringLiteral("#GGG"));
}

void TestGridProperties::form()
{
    Dialog shown;
    QVERIFY(!(shown.dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(shown.step->decimals(), 1);
    QCOMPARE(shown.step->maximum(), 100.0);
    QCOMPARE(shown.step->singleStep(), 1.0);
    QCOMPARE(shown.width->maximum(), 5.0);
    QCOMPARE(shown.width->singleStep(), 0.1);
    QCOMPARE(shown.swatch->size(), QSize(24, 24));
    // Compares the whole set, so an additional button fails the test just as a lacking one does.
    QCOMPARE(shown.buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                   | QDialogButtonBox::Apply | QDialogButtonBox::RestoreDefaults);
    QCOMPARE(child<QLabel>(&shown.dialog, "label_step")->text(), QStringLiteral("Grid step (m):"));
    // The name with the trailing underscore is the caption; label_color without it is the swatch.
    QCOMPARE(child<QLabel>(&shown.dialog, "label_color_")->text(), QStringLiteral("Line color:"));
    QCOMPARE(child<QLabel>(&shown.dialog, "label_width")->text(), QStringLiteral("Line width (px):"));
}

// The Q_OBJECT class is defined in this source file, so its generated meta-object code has to be
// included after it, at the end.
MORVANDE_TEST_MAIN(TestGridProperties)
#include "tst_gridproperties.moc"
