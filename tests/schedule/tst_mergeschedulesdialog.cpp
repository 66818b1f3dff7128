/*
 * Drives the merge dialog through its widgets and checks the schedule it leaves in the project.
 * The fixture builds schedules from short strings, opens the dialog on them and wraps the clicks,
 * while addConnectors and connectorsOf translate between that notation and schedule items, so
 * results compare as plain text. A test constructs the fixture, opens the dialog, picks rows and
 * then inspects dialog, prompts and model. The widget helpers need the dialog that open() creates,
 * and an answer to a message box is queued before the click that raises it.
 */
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "schedule/mergeschedulesdialog.h"
#include "support/autoschedulefixture.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Connectors written "a>b 4A", separated by ";".
void addConnectors(AutoScheduleFixture &project, TDOASchedule *schedule, const QString &connectors)
{
    // An empty string gives no entries, so a schedule written as "" stays without connectors.
    const QStringList entries = connectors.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        const QStringList ends = parts.at(0).split(QLatin1Char('>'));
        // "a>b 4A" passes a, b and 4A. The blank is required, because parts.at(1) has nothing to
        // return for an entry without a slot.
        project.connect(schedule, ends.at(0), ends.at(1), 1, parts.at(1));
    }
}

// Writes connectors in the notation addConnectors reads, in item order, so a comparison also
// checks the order. An empty schedule gives an empty string.
QString connectorsOf(const TDOASchedule *schedule)
{
    QStringList texts;
    for (const TDOAScheduleItem *item : schedule->getItems())
        texts.append(item->getString("src_uid") + QLatin1Char('>') + item->getString("dst_uid") + QLatin1Char(' ') +
                     item->getSlot());
    return texts.join(QLatin1Char(';'));
}

struct MergeFixture
{
    // Schedules named A, B, ... in this order, each with its connectors; the one named
    // selected is selected.
    MergeFixture(const QStringList &connectors, const QString &selected)
    {
        project.tdoa()->setTDOAVersion(2);
        for (int i = 0; i < connectors.size(); ++i) {
            const QString name(QChar('A' + i));
            TDOASchedule *schedule = project.addSchedule(name, name == selected);
            addConnectors(project, schedule, connectors.at(i));
            // Drops whatever flags building the schedule left, so a nonzero value seen later must
            // come from what the test did.
            schedule->setChangedFlags(0);
        }
    }

    TDOAModel *model() const { return project.tdoa(); }

    MergeSchedulesDialog &open()
    {
        dialog = std::make_unique<MergeSchedulesDialog>(nullptr);
        // Shown rather than run with exec(), so control returns to the test while the dialog is
        // open.
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("dialog not exposed");
        return *dialog;
    }

    QComboBox *base() const { return child<QComboBox>(dialog.get(), "baseComboBox"); }
    QTableWidget *table() const { return child<QTableWidget>(dialog.get(), "otherScheduleTable"); }

    QStringList comboEntries() const
    {
        QStringList texts;
        for (int i = 0; i < base()->count(); ++i)
            texts.append(base()->itemText(i));
        return texts;
    }

    QStringList tableRows() const
    {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row)
            texts.append(table()->item(row, 0)->text());
        return texts;
    }

    // Clicks the rows of the schedules named, in this order (a click toggles a row).
    void pick(const QStringList &names)
    {
        for (const QString &name : names) {
            // An unknown name gives null here. QVERIFY then leaves only pick(); the calling test
            // goes on but is already marked as failed.
            QTableWidgetItem *item = table()->findItems(name, Qt::MatchExactly).value(0);
            QVERIFY(item);
            // visualItemRect() is in viewport coordinates, so the click goes to the viewport and
            // not to the table itself.
            QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              table()->visualItemRect(item).center());
        }
    }

    void chooseBase(const QString &name)
    {
        base()->setFocus();
        // Moves down with the keyboard, so only entries below the current one can be reached. A
        // name that is not found stops at the last entry instead of looping forever.
        while (base()->currentText() != name && base()->currentIndex() < base()->count() - 1)
            QTest::keyClick(base(), Qt::Key_Down);
    }

    void clickOk()
    {
        QTest::mouseClick(child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }

    ScriptedPrompts prompts;
    AutoScheduleFixture project;
    // Declared last and therefore destroyed first, while the project and the prompts still exist.
    std::unique_ptr<MergeSchedulesDialog> dialog;
};

} // namespace

class TestMergeSchedulesDialog : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheSelectedBase()
    {
        MergeFixture f({"", "", ""}, "B");
        MergeSchedulesDialog &dialog = f.open();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Merge Schedules"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(f.comboEntries(), (QStringList{"A", "B", "C"}));
        QCOMPARE(f.base()->currentText(), QStringLiteral("B"));
        QCOMPARE(f.base()->currentData().toString(), f.model()->findSchedule("B")->getUID());
        // The base itself is not offered as an additional schedule.
        QCOMPARE(f.tableRows(), (QStringList{"A", "C"}));
        QCOMPARE(f.table()->item(0, 0)->data(Qt::UserRole).toString(), f.model()->findSchedule("A")->getUID());
        QCOMPARE(f.table()->item(0, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    void anotherBaseRebuildsTheTable()
    {
        MergeFixture f({"", "", "", ""}, "B");
        // D is removed before the dialog opens and must appear neither among the bases nor in the
        // table.
        f.model()->removeSchedule(f.model()->findSchedule("D"));
        f.open();
        f.pick({"A", "C"});
        QCOMPARE(f.table()->selectedItems().size(), 2);

        f.chooseBase("C");
        QCOMPARE(f.base()->currentText(), QStringLiteral("C"));
        QCOMPARE(f.comboEntries(), (QStringList{"A", "B", "C"}));
        QCOMPARE(f.tableRows(), (QStringList{"A", "B"}));
        // Rows picked for the old base do not carry over: A was selected before and is listed
        // again, but unselected.
        QVERIFY(f.table()->selectedItems().isEmpty());
    }

    void withoutBaseOrAdditionalScheduleRefuses_data()
    {
        QTest::addColumn<int>("schedules");
        QTest::addColumn<QString>("text");
        // One schedule becomes the base and leaves the table empty; with two, B is listed but not
        // picked. Without any schedule the missing base is what gets reported.
        QTest::newRow("one schedule") << 1 << "Please select at least one additional schedule!";
        QTest::newRow("none picked") << 2 << "Please select at least one additional schedule!";
        QTest::newRow("no schedule") << 0 << "Base schedule for merge not selected!";
    }

    void withoutBaseOrAdditionalScheduleRefuses()
    {
        QFETCH(int, schedules);
        QFETCH(QString, text);
        QStringList connectors;
        for (int i = 0; i < schedules; ++i)
            connectors.append("a>b 1A");
        MergeFixture f(connectors, "A");
        f.open();
        // The base takes one schedule out of the table: 2 schedules give 1 row, and 0 give 0
        // rather than -1.
        QCOMPARE(f.tableRows().size(), qMax(0, schedules - 1));
        f.prompts.answerMessage(QMessageBox::Ok);
        f.clickOk();

        QCOMPARE(f.prompts.calls().size(), 1);
        const ScriptedPrompts::Call &call = f.prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Merge"));
        QCOMPARE(call.text, text);
        QCOMPARE(call.icon, QMessageBox::Critical);
        QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // A refusal leaves the dialog open, so the user can correct the choice.
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.model()->getAllSchedules().size(), schedules);
    }

    void mergesIntoANewSchedule_data()
    {
        QTest::addColumn<QStringList>("schedules");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("expected");
        // a>b in the base blocks b>a, since direction does not matter. c>d keeps slot 4A although
        // the base already uses that slot.
        QTest::newRow("reversed pair skipped, slots kept")
            << QStringList{"a>b 4A", "b>a 4A;c>d 4A"} << QStringList{"B"} << "a>b 4A;c>d 4A";
        // c>d comes in from B first, so the d>c of C counts as present and only e>f is added.
        QTest::newRow("a pair an earlier schedule added")
            << QStringList{"a>b 4A", "c>d 1A", "d>c 2B;e>f 3A"} << QStringList{"B", "C"} << "a>b 4A;c>d 1A;e>f 3A";
        // With C picked first its d>c wins, and the c>d of B is then skipped.
        QTest::newRow("in the order picked")
            << QStringList{"a>b 4A", "c>d 1A", "d>c 2B;e>f 3A"} << QStringList{"C", "B"} << "a>b 4A;d>c 2B;e>f 3A";
        // The check also covers connectors of the same schedule: a>b is taken and then blocks b>a.
        QTest::newRow("empty base") << QStringList{"", "a>b 4A;b>a 5A"} << QStringList{"B"} << "a>b 4A";
    }

    void mergesIntoANewSchedule()
    {
        QFETCH(QStringList, schedules);
        QFETCH(QStringList, picked);
        QFETCH(QString, expected);
        MergeFixture f(schedules, "A");
        TDOASchedule *base = f.model()->findSchedule("A");
        // Marked as default so the checks below can tell that the merged schedule does not inherit
        // the mark and the base keeps it.
        f.model()->setScheduleAsDefault(base, false);
        QList<QString> before;
        for (const TDOASchedule *schedule : f.model()->getAllSchedules())
            before.append(connectorsOf(schedule));

        f.open();
        f.pick(picked);
        f.clickOk();

        QVERIFY(f.prompts.calls().isEmpty());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.model()->getAllSchedules().size(), schedules.size() + 1);
        TDOASchedule *merged = f.model()->getAllSchedules().last();
        QCOMPARE(f.model()->getSelectedSchedule(), merged);
        QCOMPARE(merged->getName(), QStringLiteral("A (2)"));
        QCOMPARE(connectorsOf(merged), expected);
        QVERIFY(merged->isInserted());
        QVERIFY(!merged->getBool("default"));
        QVERIFY(merged->getUID() != base->getUID());
        QCOMPARE(merged->getTDOAVersion(), 2);
        for (const TDOAScheduleItem *item : merged->getItems())
            QCOMPARE(item->parent(), merged);
        // The base and the additional schedules stay as they were.
        for (int i = 0; i < schedules.size(); ++i) {
            // The merged schedule was appended, so the first indexes still belong to the original
            // schedules.
            const TDOASchedule *schedule = f.model()->getAllSchedules().at(i);
            QCOMPARE(connectorsOf(schedule), before.at(i));
            QCOMPARE(schedule->getChangedFlags(), 0);
        }
        QVERIFY(base->getBool("default"));
    }

    void cancelChangesNothing()
    {
        MergeFixture f({"a>b 4A", "c>d 4A"}, "A");
        f.open();
        // With a valid pick in place, Cancel is the one thing that keeps the merge from happening.
        f.pick({"B"});
        QTest::mouseClick(child<QDialogButtonBox>(f.dialog.get(), "buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(f.model()->getAllSchedules().size(), 2);
        QCOMPARE(f.model()->getSelectedSchedule()->getName(), QStringLiteral("A"));
    }

    void withoutAProjectListsNothing()
    {
        MergeFixture f({"a>b 4A", "c>d 4A"}, "A");
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        f.open();
        QVERIFY(f.comboEntries().isEmpty());
        QVERIFY(f.tableRows().isEmpty());
        f.prompts.answerMessage(QMessageBox::Ok);
        f.clickOk();
        // value(0) gives a default call when nothing was prompted, so the comparison fails instead
        // of reading past the list.
        QCOMPARE(f.prompts.calls().value(0).text, QStringLiteral("Base schedule for merge not selected!"));
    }
};

MORVANDE_TEST_MAIN(TestMergeSchedulesDialog)
#include "tst_mergeschedulesdialog.moc"
