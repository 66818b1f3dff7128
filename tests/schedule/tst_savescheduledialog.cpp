/*
 * Checks the dialog that stores the connectors currently shown either as a new schedule or over an
 * existing one. The fixture prepares three schedules, one of them removed, and remembers the item
 * pointers of the selected one; tests open the dialog, choose a target through the widgets,
 * confirm and then compare items with what was shown. Two things are compared throughout: the
 * stored values of each item and which object and schedule they belong to. Message boxes are
 * answered from a queue filled before the click, and verifyRefused gathers what every refusal has
 * in common.
 */
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "schedule/savescheduledialog.h"
#include "support/autoschedulefixture.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

// A project with schedules S (two connectors, shown), T (one connector) and D (flagged
// deleted); S is selected, so the schedule view shows S's connectors.
struct SaveFixture
{
    SaveFixture()
    {
        s = project.addSchedule("S", false);
        project.connect(s, "a", "b", 1, "4A");
        project.connect(s, "b", "c", 2, "7");
        t = project.addSchedule("T", false);
        project.connect(t, "x", "y", 1, "1B");
        d = project.addSchedule("D", false);
        model()->removeSchedule(d);
        model()->selectSchedule(s);
        // Copies the list of pointers, not the items, so a test can later tell whether S still
        // holds the very same objects.
        shown = s->getItems();
    }

    TDOAModel *model() const { return project.tdoa(); }

    // Opens the dialog as the dock does (shown, not run).
    SaveScheduleDialog &open()
    {
        dialog = std::make_unique<SaveScheduleDialog>(nullptr);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("dialog not exposed");
        return *dialog;
    }

    template <class T>
    T *widget(const char *name) const
    {
        return child<T>(dialog.get(), name);
    }

    void clickOk() { QTest::mouseClick(widget<QDialogButtonBox>("button_box")->button(QDialogButtonBox::Ok), Qt::LeftButton); }

    // Clicks the button's circle: the button is as wide as the dialog, its text is not.
    void clickRadio(const char *name)
    {
        auto *button = widget<QRadioButton>(name);
        // Eight pixels from the left edge and halfway down lands on the circle. The widget's
        // centre could lie beyond the text, where a click does not toggle the button.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
    }

    void chooseExisting(const QString &name)
    {
        // The list is disabled while a new name is chosen, and a disabled list ignores clicks, so
        // the radio button comes first.
        clickRadio("radio_button_existing");
        auto *list = widget<QListWidget>("list");
        // An empty name means no entry at all. The dialog opens with S as the current entry, so it
        // has to be cleared explicitly.
        if (name.isEmpty()) {
            list->setCurrentItem(nullptr);
            return;
        }
        QListWidgetItem *entry = list->findItems(name, Qt::MatchExactly).value(0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(entry).center());
    }

    void typeName(const QString &name)
    {
        auto *edit = widget<QLineEdit>("line_edit");
        // The field already holds a proposed name such as "S (2)"; without clearing it the typed
        // text would be added to that.
        edit->clear();
        QTest::keyClicks(edit, name);
    }

    QStringList entries() const
    {
        QStringList texts;
        auto *list = widget<QListWidget>("list");
        for (int row = 0; row < list->count(); ++row)
            texts.append(list->item(row)->text());
        return texts;
    }

    ScriptedPrompts prompts;
    AutoScheduleFixture project;
    TDOASchedule *s = nullptr;
    TDOASchedule *t = nullptr;
    TDOASchedule *d = nullptr;
    QList<TDOAScheduleItem *> shown;
    // The last member is destroyed first, so the dialog goes before the project it works on.
    std::unique_ptr<SaveScheduleDialog> dialog;
};

using Bag = QHash<QString, QVariant>;

// Reduces an item to its key-value hash, so a comparison covers all stored keys. The parent is not
// part of the hash and is checked separately.
Bag bagOf(const TDOAScheduleItem *item)
{
    return *item;
}

// Each item a distinct object with the same bag as its counterpart.
void verifyCopies(const QList<TDOAScheduleItem *> &copies, const QList<TDOAScheduleItem *> &originals,
                  const TDOASchedule *owner)
{
    // The sizes are compared first: a mismatch leaves the helper here, before the loop could index
    // past the shorter list.
    QCOMPARE(copies.size(), originals.size());
    for (int i = 0; i < copies.size(); ++i) {
        QVERIFY(copies.at(i) != originals.at(i));
        QVERIFY(bagOf(copies.at(i)) == bagOf(originals.at(i)));
        QCOMPARE(copies.at(i)->parent(), owner);
    }
}

void verifyRefused(SaveFixture &f, const QString &text)
{
    QCOMPARE(f.prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = f.prompts.calls().first();
    QCOMPARE(call.title, QStringLiteral("Saving..."));
    QCOMPARE(call.text, text);
    QCOMPARE(call.icon, QMessageBox::Critical);
    QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // QDialog::Rejected is 0 too, so the result alone cannot tell an open dialog from a cancelled
    // one. Being visible as well shows that it has not been closed.
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), 0);
}

} // namespace

// QFETCH carries the button through a QVariant, which needs the type declared. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestSaveScheduleDialog : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheSelectedScheduleProposed()
    {
        SaveFixture f;
        SaveScheduleDialog &dialog = f.open();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Save current schedule"));
        QCOMPARE(f.widget<QLabel>("label")->text(), QStringLiteral("The copy of current schdule will be saved as:"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        // D is missing because it was removed, although the model still counts it among all
        // schedules.
        QCOMPARE(f.entries(), (QStringList{"S", "T"}));
        QCOMPARE(f.widget<QListWidget>("list")->currentItem()->text(), QStringLiteral("S"));
        QCOMPARE(f.widget<QListWidget>("list")->currentItem()->data(Qt::UserRole).toString(), f.s->getUID());
        QCOMPARE(f.widget<QLineEdit>("line_edit")->text(), QStringLiteral("S (2)"));
        QVERIFY(f.widget<QRadioButton>("radio_button_new")->isChecked());
        QVERIFY(f.widget<QLineEdit>("line_edit")->isEnabled());
        QVERIFY(!f.widget<QListWidget>("list")->isEnabled());
    }

    void radioButtonsSwitchTheFields()
    {
        SaveFixture f;
        f.open();
        auto *edit = f.widget<QLineEdit>("line_edit");
        auto *list = f.widget<QListWidget>("list");
        f.clickRadio("radio_button_existing");
        QVERIFY(list->isEnabled());
        QVERIFY(!edit->isEnabled());
        f.clickRadio("radio_button_new");
        QVERIFY(!list->isEnabled());
        QVERIFY(edit->isEnabled());

        // Choosing an entry proposes a free name for a copy of it.
        f.chooseExisting("T");
        // The name field follows the list even while it is disabled, as it is after
        // chooseExisting().
        QCOMPARE(edit->text(), QStringLiteral("T (2)"));
    }

    void savesAsNewSchedule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // A taken name gets the next free number, and a removed schedule still occupies its name,
        // so D becomes "D (2)". Blanks are not trimmed and do not count as empty.
        QTest::newRow("free name") << "X" << "X";
        QTest::newRow("taken name") << "T" << "T (2)";
        QTest::newRow("name of a deleted schedule") << "D" << "D (2)";
        QTest::newRow("blanks are a name") << "   " << "   ";
    }

    void savesAsNewSchedule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        SaveFixture f;
        f.open();
        f.typeName(typed);
        f.clickOk();

        QVERIFY(f.prompts.calls().isEmpty());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        TDOASchedule *created = f.model()->getSelectedSchedule();
        // S, T and the removed D are counted together with the new schedule.
        QCOMPARE(f.model()->getAllSchedules().size(), 4);
        QCOMPARE(f.model()->getAllSchedules().last(), created);
        QCOMPARE(created->getName(), expected);
        QVERIFY(created->isInserted());
        verifyCopies(created->getItems(), f.shown, created);
        // The shown schedule keeps its own items.
        QCOMPARE(f.s->getItems(), f.shown);
        QCOMPARE(f.shown.first()->parent(), f.s);
    }

    void refusesWithoutAName()
    {
        SaveFixture f;
        f.open();
        f.widget<QLineEdit>("line_edit")->clear();
        f.prompts.answerMessage(QMessageBox::Ok);
        f.clickOk();
        verifyRefused(f, "The name of new schedule is empty!");
        QCOMPARE(f.model()->getAllSchedules().size(), 3);
    }

    void refusesWithoutAnExistingEntry()
    {
        SaveFixture f;
        f.open();
        f.chooseExisting(QString());
        f.prompts.answerMessage(QMessageBox::Ok);
        f.clickOk();
        verifyRefused(f, "Existing schedule is not selected!");
        // T still has its one connector, so nothing was written to it.
        QCOMPARE(f.t->getItems().size(), 1);
    }

    void refusesWithoutAProject()
    {
        SaveFixture f;
        // The document is taken away before the dialog opens, so the dialog starts without a
        // project.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        f.open();
        QVERIFY(f.entries().isEmpty());
        f.prompts.answerMessage(QMessageBox::Ok);
        f.clickOk();
        verifyRefused(f, "Project has not been loaded!");
    }

    void savesOverAnExistingSchedule_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << "T" << QMessageBox::Yes;
        QTest::newRow("no") << "T" << QMessageBox::No;
        // Here source and target are the same schedule, so its items must be read before they are
        // replaced.
        QTest::newRow("yes over the shown schedule itself") << "S" << QMessageBox::Yes;
    }

    void savesOverAnExistingSchedule()
    {
        QFETCH(QString, target);
        QFETCH(QMessageBox::StandardButton, answer);
        SaveFixture f;
        // The values of the shown items, kept apart since saving over S replaces them.
        QList<Bag> shownValues;
        for (const TDOAScheduleItem *item : qAsConst(f.shown))
            shownValues.append(*item);
        TDOASchedule *schedule = f.model()->findSchedule(target);
        const QList<TDOAScheduleItem *> before = schedule->getItems();
        // Cleared so that the change seen after Yes, or its absence after No, is due to the
        // dialog.
        schedule->setChangedFlags(0);
        f.open();
        f.chooseExisting(target);
        f.prompts.answerMessage(answer);
        f.clickOk();

        QCOMPARE(f.prompts.calls().size(), 1);
        const ScriptedPrompts::Call &call = f.prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Saving..."));
        QCOMPARE(call.text, QStringLiteral("Do you really want to change data of selected schedule?"));
        QCOMPARE(call.icon, QMessageBox::Warning);
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::No);
        // Saving over a schedule adds none, whichever answer is given.
        QCOMPARE(f.model()->getAllSchedules().size(), 3);

        // No leaves everything in place: the same item objects, no change flag, S still selected,
        // and the dialog open for another choice.
        if (answer == QMessageBox::No) {
            QVERIFY(f.dialog->isVisible());
            QCOMPARE(schedule->getItems(), before);
            QCOMPARE(schedule->getChangedFlags(), 0);
            QCOMPARE(f.model()->getSelectedSchedule(), f.s);
            return;
        }
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QVERIFY(schedule->isChanged());
        // Saving over T also moves the selection from S to T.
        QCOMPARE(f.model()->getSelectedSchedule(), schedule);
        const QList<TDOAScheduleItem *> after = schedule->getItems();
        QCOMPARE(after.size(), shownValues.size());
        for (int i = 0; i < after.size(); ++i) {
            QVERIFY(bagOf(after.at(i)) == shownValues.at(i));
            QCOMPARE(after.at(i)->parent(), schedule);
        }
        // When S was the target its items were replaced, so the remembered pointers are not
        // compared in that case.
        if (schedule != f.s)
            QCOMPARE(f.s->getItems(), f.shown);
        // The view shows the schedule's own items again.
        QCOMPARE(static_cast<const QList<TDOAScheduleItem *> &>(*f.model()->getScheduleView()), after);
    }

    void savesAnEmptyViewAsAnEmptySchedule()
    {
        SaveFixture f;
        // Without a selected schedule the view is empty, and saving it is still accepted.
        f.model()->selectSchedule(nullptr);
        f.open();
        f.typeName("Empty");
        f.clickOk();
        QCOMPARE(f.model()->getSelectedSchedule()->getName(), QStringLiteral("Empty"));
        QVERIFY(f.model()->getSelectedSchedule()->getItems().isEmpty());
    }

    void cancelChangesNothing()
    {
        SaveFixture f;
        f.open();
        f.typeName("X");
        QTest::mouseClick(f.widget<QDialogButtonBox>("button_box")->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.model()->getAllSchedules().size(), 3);
    }
};

MORVANDE_TEST_MAIN(TestSaveScheduleDialog)
#include "tst_savescheduledialog.moc"
