/*
 * Drives the connector table as a user and the project model would, and checks what reaches the
 * table, the schedule, the prompts and the log. A Desk builds a project with a selected schedule
 * and shows the view; a test then adds connectors, opens editors, selects rows or runs onExport()
 * and onImport(). Outcomes are mostly compared as text lists from connectors() and promptTexts().
 * Dialog answers are queued before the call that asks for them, and a WizardScript takes the place
 * of the CSV wizard. Some settings and the wizard factory belong to the whole process, so init()
 * and ~WizardScript() reset them.
 */
#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "autoschedule/autoschedulehandler.h"
#include "common/log.h"
#include "common/runningjobs.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "importexport/modelreport.h"
#include "schedule/scheduleitemtablemodel.h"
#include "schedule/scheduleitemtableview.h"
#include "schedule/slotdelegate.h"
#include "support/autoschedulefixture.h"
#include "support/capturedlog.h"
#include "support/contextmenu.h"
#include "support/scriptedprompts.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using Model = ScheduleItemTableModel;
using Row = ScheduleItemTableView::Row;

namespace {

const QString kRemoveEdge = QStringLiteral("action_remove_schedule_edge");
const QString kLockEdges = QStringLiteral("action_lock_schedule_edges");
const QString kDocumentsDir = QStringLiteral("documents_dir");
const QString kTitle = QStringLiteral("Import from CSV");

// The two schedule commands of the main window, registered as it registers them.
struct EdgeActions
{
    // Both actions are children of `owner`, so they are deleted with this struct. A Desk built
    // without it has neither command, which selectionWithoutRegisteredActions() and contextMenu()
    // rely on.
    EdgeActions()
    {
        remove = new QAction(QStringLiteral("Remove connector"), &owner);
        remove->setObjectName(kRemoveEdge);
        lock = new QAction(QStringLiteral("Lock connectors"), &owner);
        lock->setObjectName(kLockEdges);
        // Checkable because removeActionFollowsTheSelection() puts the lock on with setChecked().
        lock->setCheckable(true);
        ActionManager::getInstance()->bindButton(nullptr, remove);
        ActionManager::getInstance()->bindButton(nullptr, lock);
    }
    QObject owner;
    QAction *remove = nullptr;
    QAction *lock = nullptr;
};

// The wizard as the user would have finished it: the test says what it gives.
struct WizardScript
{
    // The factory is static and the lambda captures `this`, so one script serves all tables at a
    // time and the object must stay where it was built. The lambda reads the members only when it
    // is called, which lets a test set `rows`, `path` or `result` after construction.
    WizardScript()
    {
        ScheduleItemTableView::setTransferCSVFactory(
                [this](QWidget *, const QList<Row> &givenFields, const QString &givenPath) {
                    // What the table passed in is kept for the test to check afterwards: the
                    // offered fields, the starting folder and how often the wizard was run.
                    ++runs;
                    fields = givenFields;
                    initialPath = givenPath;
                    ScheduleItemTableView::CsvChoice choice;
                    choice.result = result;
                    choice.path = path;
                    choice.rows = rows;
                    return choice;
                });
    }
    // Clears the factory, which would otherwise keep a lambda pointing at a destroyed script. With
    // no factory set the real wizard runs, as the second row of cancelledWizard() needs.
    ~WizardScript() { ScheduleItemTableView::setTransferCSVFactory({}); }

    // Rows from CSV text whose first line names the fields; an empty cell stays an empty
    // text, as the wizard gives it.
    void setCsv(const QString &csv)
    {
        // A plain split without CSV quoting: a cell cannot hold a comma or a line feed here, and a
        // line feed at the end of the text would add a row with one empty cell.
        QStringList lines = csv.split(QLatin1Char('\n'));
        const QStringList header = lines.takeFirst().split(QLatin1Char(','));
        rows.clear();
        for (const QString &line : lines) {
            const QStringList cells = line.split(QLatin1Char(','));
            Row row;
            // Stops at the shorter of the two lists. A line "A,B" under four header names gives a
            // row with just the first two fields, so the other two are absent rather than empty;
            // cells beyond the header are dropped.
            for (int i = 0; i < header.size() && i < cells.size(); ++i)
                row.insert(header.at(i), cells.at(i));
            rows.append(row);
        }
    }

    // 1 is a finished wizard, 0 a cancelled one, as cancelledWizard() uses it.
    int result = 1;
    // The file need not exist, since the rows come from `rows`. The import takes only the folder
    // from it, which ends up in the documents_dir setting.
    QString path = QStringLiteral("/tmp/import/connectors.csv");
    QList<Row> rows;
    int runs = 0;
    QList<Row> fields;
    QString initialPath;
};

// The connector table as the schedule dock holds it, bound to the current project (TDOA
// version 2) whose schedule "Plan" is selected.
struct Desk
{
    // Builds in the order the table needs: the commands are registered before the view exists, and
    // the schedule is there before setDocument() binds the view to its project. With
    // `registerActions` false, `actions` stays null and a test must not touch it.
    explicit Desk(bool registerActions = true)
    {
        if (registerActions)
            actions = std::make_unique<EdgeActions>();
        schedule = project.addSchedule(QStringLiteral("Plan"));
        // The window is the parent and deletes the view, so `view` is a plain pointer that is
        // valid as long as the Desk is.
        view = new ScheduleItemTableView(&window);
        (new QVBoxLayout(&window))->addWidget(view);
        // The dock's form.
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Extended selection is what lets the Ctrl+click in selectingRowsSelectsConnectors() add a
        // second row instead of replacing the first.
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setDocument(project.document());
        window.resize(700, 300);
        window.show();
        window.activateWindow();
        // The editor tests send keys to widgets inside this window and depend on focus, so nothing
        // goes on until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    TDOAModel *tdoa() const { return project.tdoa(); }
    Model *model() const { return view->getModel(); }

    // Coordinates are millimetres and `area` is the uid of an area, not its name. An empty `area`
    // leaves the anchor outside any area.
    Anchor *anchor(const QString &uid, double xMm = 0, double yMm = 0, const QString &area = QString())
    {
        return project.addAnchor(uid, xMm, yMm, area);
    }
    // Anchors named after their uids, without area.
    void anchors(const QStringList &uids)
    {
        for (const QString &uid : uids)
            anchor(uid);
    }
    // Appends src -> dst and shows the schedule again; an empty uid leaves that end out.
    TDOAScheduleItem *connector(const QString &src, const QString &dst, const QString &slot, int dimension,
                                int marginMm = 0, int edgeType = 0)
    {
        // The item is appended to the schedule directly, so the refresh at the end is what makes
        // the table list it. Loops over many connectors therefore rebuild the rows once per call;
        // the import tests with thousands of rows feed them through a WizardScript instead.
        auto *item = new TDOAScheduleItem(nullptr);
        if (!src.isEmpty())
            item->insert(QStringLiteral("src_uid"), src);
        if (!dst.isEmpty())
            item->insert(QStringLiteral("dst_uid"), dst);
        item->insert(QStringLiteral("dimension"), dimension);
        item->insert(QStringLiteral("margin"), marginMm);
        item->insert(QStringLiteral("edge_type"), edgeType);
        item->setSlot(slot);
        schedule->appendItem(item);
        tdoa()->refreshView();
        return item;
    }

    // Looks the row up on each call, because a connector's row in the table is not taken to be its
    // place in the schedule and a refresh may rebuild the rows.
    QModelIndex cell(TDOAScheduleItem *item, int column) const
    {
        return model()->index(model()->findDataRow(item), column);
    }
    // The entry row for a new connector comes right after the last record: with two connectors it
    // is row 2, which removeActionFollowsTheSelection() uses as a literal.
    QModelIndex entryCell(int column) const { return model()->index(model()->recordCount(), column); }

    // Makes the cell current and opens its editor, as a double click does.
    template <class Editor>
    Editor *openEditor(const QModelIndex &index)
    {
        // The cell has to be current before its editor opens, because the margin editor takes its
        // minimum from the current row. The result is null when no editor opened or when it is of
        // another class than Editor, so callers check it first.
        view->setCurrentIndex(index);
        view->edit(index);
        return qobject_cast<Editor *>(view->indexWidget(index));
    }

    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex &index : view->selectionModel()->selectedRows())
            rows.append(index.row());
        // The selection model lists rows in the order of its ranges, not from top to bottom;
        // sorting makes the list comparable with a literal.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Selects whole rows in a single select() call, so the table sees one change of selection. An
    // empty list gives an empty selection, which with ClearAndSelect clears what was selected.
    void selectRows(const QList<int> &rows)
    {
        QItemSelection selection;
        for (const int row : rows)
            selection.select(model()->index(row, 0), model()->index(row, Model::ColumnCount - 1));
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    // "src>dst slot dimension edge margin" for every connector of the schedule, in order.
    QStringList connectors() const
    {
        // A>B in slot 12A with dimension 1, edge type 1 and margin 3000 gives "A>B 12A 1 1 3000".
        // The edge type comes before the margin here, while connector() takes the margin first;
        // code that parses these texts has to swap them.
        QStringList texts;
        for (const TDOAScheduleItem *item : schedule->getItems()) {
            texts.append(QStringLiteral("%1>%2 %3 %4 %5 %6")
                                 .arg(item->getString("src_uid"), item->getString("dst_uid"), item->getSlot())
                                 .arg(item->getDimension())
                                 .arg(item->getInt("edge_type"))
                                 .arg(item->getInt("margin")));
        }
        return texts;
    }

    // The texts of the prompts shown since the last clearCalls(), in order. Tests read a single
    // one with value(i), which gives an empty text instead of failing when fewer prompts came up.
    QStringList promptTexts() const
    {
        QStringList texts;
        for (const ScriptedPrompts::Call &call : prompts.calls())
            texts.append(call.text);
        return texts;
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // window takes the view with it while the project, the prompts and the registered actions
    // still exist.
    std::unique_ptr<EdgeActions> actions;
    AutoScheduleFixture project;
    ScriptedPrompts prompts;
    QWidget window;
    ScheduleItemTableView *view = nullptr;
    TDOASchedule *schedule = nullptr;
};

// Sends the Delete key to the widget; true when something took it.
bool pressDelete(QWidget *widget)
{
    // sendEvent() returns after the event was handled, so the accepted flag is final here.
    // QApplication hands an ignored key on to the parent widgets, so true means that the widget or
    // one of its ancestors took it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    return press.isAccepted();
}

// A run of ones of the given length. importRows_data() asks for 40 of them, a number that no
// integer type in use can hold.
QString digits(int count)
{
    return QString(count, QLatin1Char('1'));
}

// The number is written in the default locale, with group separators where that has them, and
// anything but 1 takes the plural: "1 item", "0 items", "2,000 items" in an English locale.
QString counted(int count, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(QLocale().toString(count), count == 1 ? singular : plural);
}

// The final box of an import.
QString importResult(int inserted, int updated, int repeated = 0, int skipped = 0)
{
    // Builds the expected text in the order the box has it: the counts, then a line for repeated
    // rows, then one for skipped rows, the last two only when not zero. importResult(1, 0, 1, 1)
    // gives "1 item inserted and 0 items updated." followed by "1 row repeated ..." and "1 item
    // skipped ...".
    QString text = QStringLiteral("As a result of importing the selected file:\n%1 inserted and %2 updated.")
                           .arg(counted(inserted, "item", "items"), counted(updated, "item", "items"));
    if (repeated) {
        text += QStringLiteral("\n%1 the source and destination of an earlier row: each pair has one connector, "
                               "with the values of its last row.")
                        .arg(counted(repeated, "row repeated", "rows repeated"));
    }
    if (skipped)
        text += QStringLiteral("\n%1 because of wrong values (see log).").arg(counted(skipped, "item skipped", "items skipped"));
    return text;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its values with QFETCH; most build
// a fresh Desk each time.
class TestScheduleItemTableView : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. These three values outlive a Desk, and some tests
    // leave them changed: exportIntoAFileThatCannotBeOpened(), for one, ends with "/earlier" as
    // the export folder.
    void init()
    {
        TDOAScheduleItem::setDefaultDimension(2);
        VornSetting::getInstance()->remove(kDocumentsDir);
        ModelReport::SetDir(QString());
    }

    void construction()
    {
        Desk desk;
        ScheduleItemTableView *view = desk.view;
        QCOMPARE(view->getDocument(), desk.project.document());
        QVERIFY(qobject_cast<SlotDelegate *>(view->itemDelegateForColumn(Model::ColumnSlot)));
        // Source and Destination share one anchor delegate.
        QCOMPARE(view->itemDelegateForColumn(Model::ColumnSource), view->itemDelegateForColumn(Model::ColumnDestination));
        // These columns have no delegate of their own and fall back on the view's common one.
        for (const int column : {int(Model::ColumnBias), int(Model::ColumnDistance), int(Model::ColumnBoundary)})
            QVERIFY(!view->itemDelegateForColumn(column));
        QStringList actions;
        for (const QAction *action : view->actions())
            actions.append(action->objectName() + QLatin1Char('=') + action->text());
        QCOMPARE(actions, (QStringList{"action_copy_to_clipboard=Copy to Clipboard",
                                       "action_export_into_csv=Export All as CSV"}));

        AutoScheduleHandler handler(nullptr);
        view->setAutoScheduleHandler(&handler);
        QCOMPARE(view->getAutoScheduleHandler(), &handler);

        // 177 is wider than the column needs, so setDefaultHeaders() has to leave it alone.
        view->setColumnWidth(Model::ColumnDistance, 177);
        view->setDefaultHeaders();
        // The Bias column is shown only with live connectors.
        view->setColumnHidden(Model::ColumnBias, false);
        // At least the default widths, each wide enough for its header; Distance, set wider
        // than it needs, is left as set.
        const QList<int> defaults{100, 100, 50, 50, 50, 177, 50, 60};
        // A hidden column reports a width of 0, so this loop depends on Bias having been shown
        // above. `defaults` is in column order and gives lower bounds, since a long header text
        // may need more; only Distance is compared exactly.
        for (int column = 0; column < Model::ColumnCount; ++column) {
            const int width = view->columnWidth(column);
            if (column == Model::ColumnDistance) {
                QCOMPARE(width, 177);
                continue;
            }
            // The message carries the column number, as a failure inside the loop would not tell
            // which column was too narrow.
            QVERIFY2(width >= defaults.at(column), qPrintable(QString::number(column)));
            QVERIFY2(width >= view->horizontalHeader()->sectionSizeHint(column), qPrintable(QString::number(column)));
        }
    }

    // A new document moves the item notifications with it.
    void followsTheDocument()
    {
        Desk desk;
        desk.anchors({"A", "B"});
        TDOAScheduleItem *ab = desk.connector("A", "B", "1A", 1);
        QCOMPARE(desk.model()->recordCount(), 1);

        // A second project with its own model. After setDocument() the table has to listen to this
        // one alone.
        AutoScheduleFixture other;
        TDOASchedule *otherPlan = other.addSchedule(QStringLiteral("Other"));
        desk.view->setDocument(other.document());
        QCOMPARE(desk.model()->recordCount(), 0);
        // The first project's notifications no longer reach the table.
        desk.tdoa()->selectScheduleItems({ab});
        desk.tdoa()->refreshView();
        QCOMPARE(desk.model()->recordCount(), 0);
        other.addAnchor("C", 0, 0);
        // A connector without ends is still a record, so it counts as one row.
        other.tdoa()->insertScheduleItem(new TDOAScheduleItem(nullptr), otherPlan);
        QCOMPARE(desk.model()->recordCount(), 1);
    }

    // ---- slot editor

    void slotEditor_data()
    {
        // `slot` and `dimension` describe the connector, `key` is pressed once in the open editor,
        // `shownSuffix` is the section letter the editor then shows and `stored` is the slot after
        // Return.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shownSuffix");
        QTest::addColumn<QString>("stored");
        QTest::newRow("B switches the section") << "12A" << 1 << int(Qt::Key_B) << "B" << "12B";
        QTest::newRow("A switches it back") << "12B" << 1 << int(Qt::Key_A) << "A" << "12A";
        // The arrow keys step the number and leave the section: 12A goes to 13A, and 7 without a
        // section goes down to 6.
        QTest::newRow("up keeps the section") << "12A" << 1 << int(Qt::Key_Up) << "A" << "13A";
        QTest::newRow("other letters do nothing") << "12A" << 1 << int(Qt::Key_C) << "A" << "12A";
        QTest::newRow("no section gets none") << "7" << 2 << int(Qt::Key_A) << "" << "7";
        QTest::newRow("down without section") << "7" << 2 << int(Qt::Key_Down) << "" << "6";
    }

    void slotEditor()
    {
        QFETCH(QString, slot);
        QFETCH(int, dimension);
        QFETCH(int, key);
        QFETCH(QString, shownSuffix);
        QFETCH(QString, stored);
        Desk desk;
        desk.anchors({"A", "B"});
        TDOAScheduleItem *item = desk.connector("A", "B", slot, dimension);
        auto *spin = desk.openEditor<QSpinBox>(desk.cell(item, Model::ColumnSlot));
        QVERIFY(spin);
        // The spin box holds just the number and shows the section as its suffix. For "12A" the
        // last character is a letter, so two characters remain and the value is 12; "7" is used
        // whole.
        QCOMPARE(spin->value(), slot.left(slot.size() - (slot.back().isLetter() ? 1 : 0)).toInt());

        QTest::keyClick(spin, Qt::Key(key));
        QCOMPARE(spin->suffix(), shownSuffix);
        auto *delegate = qobject_cast<SlotDelegate *>(desk.view->itemDelegateForColumn(Model::ColumnSlot));
        // The delegate follows the editor while it is open: after B on 12A both it and the spin
        // box's text, suffix included, read "12B", before anything is stored.
        QCOMPARE(delegate->getSlot(), spin->text());
        QTest::keyClick(spin, Qt::Key_Return);
        // Return is worked off through the event loop, so the test waits until the editor is gone
        // and only then reads the stored slot.
        QTRY_VERIFY(!desk.view->indexWidget(desk.cell(item, Model::ColumnSlot)));
        QCOMPARE(item->getSlot(), stored);
    }

    void slotEditorRange_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("maximum");
        // The largest slot is 127 in version 1 and 254 in version 2. The third row keeps the
        // table's project at version 1 and still expects 254, so the limit comes from the current
        // document and not from the one the table shows.
        QTest::newRow("version 1") << 1 << true << 127;
        QTest::newRow("version 2") << 2 << true << 254;
        QTest::newRow("no current project") << 1 << false << 254;
    }

    void slotEditorRange()
    {
        QFETCH(int, version);
        QFETCH(bool, current);
        QFETCH(int, maximum);
        Desk desk;
        desk.tdoa()->setTDOAVersion(version);
        desk.anchors({"A", "B"});
        TDOAScheduleItem *item = desk.connector("A", "B", "5", 2);
        // Only the current document is cleared; the table stays bound to the project, so its cells
        // can still be edited.
        if (!current)
            DocumentsManager::Instance()->setCurrentDocument(nullptr);
        auto *spin = desk.openEditor<QSpinBox>(desk.cell(item, Model::ColumnSlot));
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->prefix(), QString());
        // A value far above the range must be held at the maximum, not merely be hard to type.
        spin->setValue(1000);
        QCOMPARE(spin->value(), maximum);
    }

    // An editor closed without a change writes the slot it opened on, whatever an earlier
    // editor of another row showed.
    void slotEditorUnchangedAfterAnotherRow()
    {
        Desk desk;
        desk.anchors({"A", "B", "C"});
        TDOAScheduleItem *first = desk.connector("A", "B", "12A", 1);
        // Slot 0 without a section differs from 12B in both number and suffix, so anything left
        // over from the first editor would show in the second.
        TDOAScheduleItem *second = desk.connector("B", "C", "0", 2);
        auto *spin = desk.openEditor<QSpinBox>(desk.cell(first, Model::ColumnSlot));
        QTest::keyClick(spin, Qt::Key_B);
        QTest::keyClick(spin, Qt::Key_Return);
        QTRY_COMPARE(first->getSlot(), QStringLiteral("12B"));

        spin = desk.openEditor<QSpinBox>(desk.cell(second, Model::ColumnSlot));
        // Created after the editor opened, so that it counts just what closing the editor causes.
        QSignalSpy notifications(desk.tdoa(), &TDOAModel::NotifyScheduleItemEvent);
        QVERIFY(spin);
        QCOMPARE(spin->text(), QStringLiteral("0"));
        QTest::keyClick(spin, Qt::Key_Return);
        QTRY_VERIFY(!desk.view->indexWidget(desk.cell(second, Model::ColumnSlot)));
        QCOMPARE(second->getSlot(), QStringLiteral("0"));
        QCOMPARE(first->getSlot(), QStringLiteral("12B"));
        // It was written back (an update of the connector), not dropped.
        QCOMPARE(notifications.count(), 1);
        QCOMPARE(notifications.first().at(0).value<eNotify>(), Update);
    }

    // ---- other editors

    void dimensionEditor_data()
    {
        // The expected range depends on the two ends: without a source everything from 0 to 2 is
        // open, one and the same anchor at both ends allows only 0, and otherwise 1 to 2 remain,
        // also when the destination is still absent.
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dst");
        QTest::addColumn<QString>("renameDestination");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::newRow("no source") << "" << "B" << "" << 0 << 2;
        QTest::newRow("entry row") << "*" << "" << "" << 0 << 2;
        QTest::newRow("one anchor") << "A" << "A" << "" << 0 << 0;
        QTest::newRow("two anchors") << "A" << "B" << "" << 1 << 2;
        // The ends are told apart by uid. B renamed to "A" looks the same in the table but is
        // another anchor, so dimension 0 stays out of reach.
        QTest::newRow("two named alike") << "A" << "B" << "A" << 1 << 2;
        QTest::newRow("source without destination") << "A" << "" << "" << 1 << 2;
    }

    void dimensionEditor()
    {
        QFETCH(QString, src);
        QFETCH(QString, dst);
        QFETCH(QString, renameDestination);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        Desk desk;
        desk.anchor("A");
        Anchor *b = desk.anchor("B");
        if (!renameDestination.isEmpty())
            b->insert("name", renameDestination);
        QModelIndex index;
        // "*" is this test's mark for the entry row, which has no connector behind it.
        if (src == QLatin1String("*")) {
            index = desk.entryCell(Model::ColumnDimension);
        } else {
            TDOAScheduleItem *item = desk.connector(src, dst, "1", src == dst ? 0 : 2);
            index = desk.cell(item, Model::ColumnDimension);
            // Checks the set-up itself: the two cells show the same text exactly when both ends
            // are one anchor or B was renamed. Without this, the row "two named alike" could pass
            // without testing anything.
            QCOMPARE(desk.cell(item, Model::ColumnSource).data().toString() ==
                             desk.cell(item, Model::ColumnDestination).data().toString(),
                     src == dst || !renameDestination.isEmpty());
        }
        auto *spin = desk.openEditor<QSpinBox>(index);
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
    }

    void dimensionEditorWritesTheValue()
    {
        Desk desk;
        desk.anchors({"A", "B"});
        TDOAScheduleItem *item = desk.connector("A", "B", "1", 2);
        auto *spin = desk.openEditor<QSpinBox>(desk.cell(item, Model::ColumnDimension));
        QCOMPARE(spin->value(), 2);
        // One step down from 2 gives 1, which is still within the 1 to 2 allowed for two different
        // anchors.
        QTest::keyClick(spin, Qt::Key_Down);
        QTest::keyClick(spin, Qt::Key_Return);
        QTRY_COMPARE(item->getDimension(), 1);
    }

    void marginEditor_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("marginMm");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("shown");
        // A one-dimensional connector has a minimum of 1 m, so a stored 500 mm shows as 1.0.
        // Values outside the range are shown at its nearer end; 60000 mm likewise shows as 50.0.
        QTest::newRow("one-dimensional, below 1 m") << 2 << 1 << 500 << 1.0 << 50.0 << 1.0;
        QTest::newRow("one-dimensional") << 2 << 1 << 3250 << 1.0 << 50.0 << 3.25;
        QTest::newRow("two-dimensional") << 2 << 2 << 500 << 0.0 << 50.0 << 0.5;
        QTest::newRow("above 50 m") << 2 << 2 << 60000 << 0.0 << 50.0 << 50.0;
        // Version 1 carries no more than 31.75 m.
        QTest::newRow("version 1") << 1 << 2 << 3250 << 0.0 << 31.75 << 3.25;
        QTest::newRow("version 1, at its largest") << 1 << 2 << 31750 << 0.0 << 31.75 << 31.75;
    }

    void marginEditor()
    {
        QFETCH(int, version);
        QFETCH(int, dimension);
        QFETCH(int, marginMm);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, shown);
        Desk desk;
        // Here the version is set on the schedule, while slotEditorRange() sets it on the model.
        desk.schedule->setTDOAVersion(version);
        desk.anchors({"A", "B", "C"});
        // A one-dimensional neighbour whose minimum is 1.0. It is made current first, so a minimum
        // kept from it would show in the rows that expect 0.0.
        TDOAScheduleItem *linear = desk.connector("A", "C", "3A", 1, 3000);
        TDOAScheduleItem *item = desk.connector("A", "B", "1A", dimension, marginMm);
        // The minimum follows the row made current, not the one before.
        desk.view->setCurrentIndex(desk.cell(linear, Model::ColumnMargin));
        auto *spin = desk.openEditor<QDoubleSpinBox>(desk.cell(item, Model::ColumnMargin));
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->singleStep(), 0.25);
        QCOMPARE(spin->decimals(), 2);
        QCOMPARE(spin->value(), shown);
        QTest::keyClick(spin, Qt::Key_Up);
        QTest::keyClick(spin, Qt::Key_Return);
        QTRY_VERIFY(!desk.view->indexWidget(desk.cell(item, Model::ColumnMargin)));
        // One step up adds 0.25 m and the result is stored in millimetres, held at the maximum:
        // 3.25 becomes 3500, while 50.0 would give 50250 and stays 50000. In version 1, 31.75
        // stays at 31750.
        QCOMPARE(item->getInt("margin"), qMin(qRound((shown + 0.25) * 1000), qRound(maximum * 1000)));
    }

    void anchorEditor_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("cellAnchor");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("shown");
        // With an area current the list has that area's anchors and those without an area (Z),
        // sorted by name. The next row shows that an anchor from elsewhere, already in the cell,
        // is added at the end rather than lost.
        QTest::newRow("area") << "Hall" << "A1" << QStringList{"A1", "A2", "Z"} << "A1";
        QTest::newRow("area, anchor elsewhere") << "Hall" << "Far" << QStringList{"A1", "A2", "Z", "Far"} << "Far";
        QTest::newRow("site") << "Depot" << "A2" << QStringList{"A1", "A2", "Far", "Z"} << "A2";
        // With no current place just the anchor already in the cell is offered, so there is no Z
        // to choose and the test ends early.
        QTest::newRow("no current place") << "" << "Far" << QStringList{"Far"} << "Far";
    }

    void anchorEditor()
    {
        QFETCH(QString, current);
        QFETCH(QString, cellAnchor);
        QFETCH(QStringList, entries);
        QFETCH(QString, shown);
        Desk desk;
        Location *site = desk.project.addSite("Depot");
        SubLocation *hall = desk.project.addArea(site, "Hall");
        SubLocation *annex = desk.project.addArea(site, "Annex");
        // The anchors are added out of name order, so the expected lists prove the sorting. "Gone"
        // lies in the hall but is marked deleted and must not appear in any of them.
        desk.anchor("A2", 0, 0, hall->getUID());
        desk.anchor("Z");
        desk.anchor("A1", 0, 0, hall->getUID());
        desk.anchor("Far", 0, 0, annex->getUID());
        desk.anchor("Gone", 0, 0, hall->getUID())->setDeleteFlag(true);
        if (current == QLatin1String("Hall"))
            desk.project.places()->setCurrentObject(hall);
        else if (current == QLatin1String("Depot"))
            desk.project.places()->setCurrentObject(site);
        TDOAScheduleItem *item = desk.connector(cellAnchor, "Z", "1", 2);

        auto *combo = desk.openEditor<QComboBox>(desk.cell(item, Model::ColumnSource));
        QVERIFY(combo);
        QStringList texts;
        for (int entry = 0; entry < combo->count(); ++entry)
            texts.append(combo->itemText(entry));
        QCOMPARE(texts, entries);
        QCOMPARE(combo->currentText(), shown);

        // Choosing another anchor makes it the connector's source.
        combo->setCurrentIndex(combo->findText("Z"));
        // findText() gives -1 when Z is not listed, which leaves the combo box without a current
        // entry: the case of no current place.
        if (combo->currentIndex() < 0)
            return;
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(item->getString("src_uid"), QStringLiteral("Z"));
    }

    void anchorEditorNeedsADocument()
    {
        ScheduleItemTableView view;
        QStyleOptionViewItem option;
        QWidget parent;
        // Without a document the delegate returns no editor, and the parent must not be left with
        // a half-made child widget either.
        QVERIFY(!view.itemDelegateForColumn(Model::ColumnSource)->createEditor(&parent, option, QModelIndex()));
        QVERIFY(parent.children().isEmpty());
    }

    // ---- selection

    void selectingRowsSelectsConnectors()
    {
        Desk desk;
        desk.anchors({"A", "B", "C"});
        TDOAScheduleItem *ab = desk.connector("A", "B", "1", 2);
        TDOAScheduleItem *bc = desk.connector("B", "C", "2", 2);
        desk.connector("C", "A", "3", 2);
        // The connectors are added before the spy exists, so their notifications are not counted.
        QSignalSpy notifications(desk.tdoa(), &TDOAModel::NotifyScheduleItemEvent);

        QTest::mouseClick(desk.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          desk.view->visualRect(desk.cell(ab, 0)).center());
        // This click lands in another column than the first: any cell selects its whole row.
        QTest::mouseClick(desk.view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          desk.view->visualRect(desk.cell(bc, 2)).center());
        QCOMPARE(desk.tdoa()->getSelectedScheduleItems(), (QList<TDOAScheduleItem *>{ab, bc}));
        // One selection announcement per click, and the table still listens afterwards.
        QCOMPARE(notifications.count(), 2);

        // The other direction: a selection made in the model replaces the two rows in the table.
        // It also shows that the table did not stay deaf after sending out its own selection.
        desk.tdoa()->selectScheduleItems({bc});
        QCOMPARE(desk.selectedRows(), QList<int>{desk.model()->findDataRow(bc)});
    }

    void selectedElsewhere()
    {
        Desk desk;
        // 41 anchors make a chain of 40 connectors, A00 to A01 up to A39 to A40. The two-digit
        // names keep name order and number order the same, so connector i can be expected in row
        // i.
        for (int i = 0; i < 41; ++i)
            desk.anchor(QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')));
        QList<TDOAScheduleItem *> items;
        for (int i = 0; i < 40; ++i) {
            items.append(desk.connector(QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')),
                                        QStringLiteral("A%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                        QString::number(i), 2));
        }
        // Not listed in this table.
        TDOAScheduleItem stranger(nullptr);
        // The unlisted connector stands between two listed ones: it must neither select a row nor
        // keep the one after it from being selected.
        const QList<TDOAScheduleItem *> chosen{items.at(35), &stranger, items.at(38)};
        desk.tdoa()->selectScheduleItems(chosen);

        QCOMPARE(desk.selectedRows(), (QList<int>{35, 38}));
        // Two whole rows, hidden columns included, and nothing from the unlisted connector.
        QCOMPARE(desk.view->selectionModel()->selectedIndexes().size(), 2 * Model::ColumnCount);
        // In a window 300 pixels high row 35 lies below the visible part, so it is in view only if
        // the table scrolled to the first selected connector.
        const QRect shown = desk.view->visualRect(desk.model()->index(35, 0));
        QVERIFY(desk.view->viewport()->rect().contains(shown));
        // The table's view of the selection is not handed back.
        QCOMPARE(desk.tdoa()->getSelectedScheduleItems(), chosen);

        // A rebuild of the rows shows the selection again.
        desk.tdoa()->refreshView();
        QCOMPARE(desk.selectedRows(), (QList<int>{35, 38}));
    }

    void removeActionFollowsTheSelection_data()
    {
        QTest::addColumn<bool>("rowsSelected");
        QTest::addColumn<bool>("entryRowOnly");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("rows selected") << true << false << false << true;
        QTest::newRow("rows selected, locked") << true << false << true << false;
        QTest::newRow("nothing selected") << false << false << false << false;
        QTest::newRow("only the entry row") << false << true << false << false;
    }

    void removeActionFollowsTheSelection()
    {
        QFETCH(bool, rowsSelected);
        QFETCH(bool, entryRowOnly);
        QFETCH(bool, locked);
        QFETCH(bool, enabled);
        Desk desk;
        desk.anchors({"A", "B"});
        desk.connector("A", "B", "1", 2);
        desk.connector("B", "A", "2", 2);
        desk.actions->lock->setChecked(locked);
        // Starts from the opposite of the expected state, so the test passes only if the change of
        // selection sets the action.
        desk.actions->remove->setEnabled(!enabled);
        desk.selectRows({0, 1});
        // Both rows were selected just before, so that clearing them is a real change of
        // selection. Row 2 is the entry row after two connectors; alone it gives the command
        // nothing to remove.
        if (!rowsSelected)
            desk.selectRows(entryRowOnly ? QList<int>{2} : QList<int>{});
        QCOMPARE(desk.actions->remove->isEnabled(), enabled);
    }

    void selectionWithoutRegisteredActions()
    {
        Desk desk(false);
        desk.anchors({"A", "B"});
        TDOAScheduleItem *item = desk.connector("A", "B", "1", 2);
        desk.selectRows({0});
        QCOMPARE(desk.tdoa()->getSelectedScheduleItems(), QList<TDOAScheduleItem *>{item});
        // Even with no remove command the view takes the key, and the connector stays.
        QVERIFY(pressDelete(desk.view));
        QCOMPARE(desk.model()->recordCount(), 1);
    }

    void deleteKey_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    void deleteKey()
    {
        QFETCH(bool, enabled);
        Desk desk;
        desk.anchors({"A", "B"});
        desk.connector("A", "B", "1", 2);
        desk.selectRows({0});
        // Set after the selection, because selecting a row sets the action's state itself.
        desk.actions->remove->setEnabled(enabled);
        QSignalSpy triggered(desk.actions->remove, &QAction::triggered);
        // The base view would have let the key go on to the window.
        QVERIFY(pressDelete(desk.view));
        // The key counts as taken in both cases, but the action fires only when it is enabled.
        QCOMPARE(triggered.count(), enabled ? 1 : 0);
    }

    // ---- context menu

    void contextMenu_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QStringList>("entries");
        // The "-" entry stays last in the menu when no remove command follows it.
        const QStringList csv{"&Export into CSV", "&Import from CSV", "Copy to Clipboard", "-"};
        QTest::newRow("with the remove command") << true << csv + QStringList{"Remove connector"};
        QTest::newRow("without it") << false << csv;
    }

    void contextMenu()
    {
        QFETCH(bool, registered);
        QFETCH(QStringList, entries);
        Desk desk(registered);
        QStringList texts;
        for (const MenuEntry &entry : runContextMenu(desk.view->viewport(), QPoint(20, 20)))
            texts.append(entry.text);
        QCOMPARE(texts, entries);
    }

    void contextMenuExports()
    {
        Desk desk;
        desk.anchors({"A", "B"});
        desk.connector("A", "B", "1", 2);
        const QString path = TestEnvironment::makeTempDir("menu-export") + "/out.csv";
        desk.prompts.answerSaveFile(path);
        // Giving an entry's text chooses it in the menu; the text includes the "&" of its shortcut
        // letter.
        runContextMenu(desk.view->viewport(), QPoint(20, 20), "&Export into CSV");
        QVERIFY(QFile::exists(path));
    }

    // ---- export

    void exportWritesTheConnectors()
    {
        Desk desk;
        desk.anchor("A", 0, 0);
        // A at (0, 0) and B at (3000, 4000) are 5000 mm apart, the Distance expected in the file.
        desk.anchor("B", 3000, 4000);
        desk.anchor("C", 0, 0);
        // The distance of 1000.4 is written as 1000, and the name holds both a comma and quotes,
        // so it has to be wrapped with its quotes doubled.
        desk.anchor("D", 0, 1000.4)->insert("name", "D, \"east\"");
        desk.connector("A", "B", "12A", 1, 3000, 1);
        // No anchor has the uid "gone", so this connector is not written. The next one still keeps
        // its number 3 in the "#" column.
        desk.connector("B", "gone", "3", 2);
        desk.connector("C", "D", "5", 2, 250);
        const QString folder = TestEnvironment::makeTempDir("export");
        ModelReport::SetDir(folder);
        const QString path = folder + "/plan.csv";
        desk.prompts.answerSaveFile(path);
        desk.view->onExport();

        QCOMPARE(desk.prompts.calls().size(), 1);
        const ScriptedPrompts::Call call = desk.prompts.calls().first();
        QCOMPARE(call.kind, ScriptedPrompts::Kind::SaveFile);
        QCOMPARE(call.title, QStringLiteral("Export"));
        QCOMPARE(call.filter, QStringLiteral("CSV (*.csv);;All files (*.*)"));
        QCOMPARE(call.path, folder + QDir::separator() + "Plan (schedule)");
        QCOMPARE(call.parent, desk.view);

        QFile file(path);
        // Opened without text translation so that the bytes are compared as written: the byte
        // order mark first, single line feeds, and none after the last row.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                            "#,Source,Destination,Slot,Dimension,Distance,Boundary,Margin\n"
                                            "1,A,B,12A,1,5000,1,3000\n"
                                            "3,C,\"D, \"\"east\"\"\",5,2,1000,0,250"));
        QCOMPARE(ModelReport::GetDir(), folder);
    }

    // Margins a file may hold beyond what the table lets a user enter are written in full.
    void exportWritesMarginsInFull_data()
    {
        QTest::addColumn<double>("marginMm");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << 0.0 << "0";
        QTest::newRow("version 2's largest") << 63750.0 << "63750";
        // Half a millimetre rounds up: 1234.5 is written as 1235.
        QTest::newRow("quarter millimetres") << 1234.5 << "1235";
        QTest::newRow("negative") << -1000.0 << "-1000";
        // Larger than a 32-bit int can hold; the next row is beyond 64-bit integers as well, so
        // the margin has to be written from the double itself, without an exponent.
        QTest::newRow("beyond int") << 3e9 << "3000000000";
        QTest::newRow("far beyond") << 1e20 << "100000000000000000000";
    }

    void exportWritesMarginsInFull()
    {
        QFETCH(double, marginMm);
        QFETCH(QString, written);
        Desk desk;
        desk.anchors({"A", "B"});
        // connector() takes whole millimetres, so the double replaces the 0 it stored.
        desk.connector("A", "B", "1", 2)->insert(QStringLiteral("margin"), marginMm);
        const QString folder = TestEnvironment::makeTempDir("export-margins");
        ModelReport::SetDir(folder);
        const QString path = folder + "/plan.csv";
        desk.prompts.answerSaveFile(path);
        desk.view->onExport();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 2);
        // Both anchors lie at (0, 0), hence the distance 0 before the boundary and the margin.
        QCOMPARE(QString::fromUtf8(lines.at(1)), "1,A,B,1,2,0,0," + written);
    }

    void exportWithoutSchedule()
    {
        Desk desk;
        // With no schedule selected the export ends before it asks for a file. A view that was
        // never given a document does the same for both commands.
        desk.tdoa()->selectSchedule(nullptr);
        desk.view->onExport();
        QVERIFY(desk.prompts.calls().isEmpty());

        ScheduleItemTableView bare;
        bare.onExport();
        bare.onImport();
        QVERIFY(desk.prompts.calls().isEmpty());
    }

    void exportIntoAFileThatCannotBeOpened()
    {
        ScriptedPrompts prompts;
        QWidget parent;
        const QString folder = TestEnvironment::makeTempDir("export-unwritable");
        // The folder "missing" is not created, so opening the file fails after the user has chosen
        // it.
        const QString path = folder + "/missing/out.csv";
        ModelReport::SetDir(QStringLiteral("/earlier"));
        prompts.answerSaveFile(path);
        prompts.answerMessage(QMessageBox::Cancel);
        QVERIFY(!ModelReport::exportIntoCSV(&parent, "out.csv", {"a", "b"}));
        // A bare file name is put into the last used folder. That folder changes only after a
        // successful export, so it still reads "/earlier" after the warning.
        QCOMPARE(prompts.calls().at(0).path, QStringLiteral("/earlier") + QDir::separator() + "out.csv");
        const ScriptedPrompts::Call warning = prompts.calls().at(1);
        QCOMPARE(warning.title, QStringLiteral("Export"));
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.text, "Error, unable to open file for exporting\n'" + path + "'");
        QCOMPARE(ModelReport::GetDir(), QStringLiteral("/earlier"));

        // A name with a folder of its own is proposed as it stands; no answer writes nothing.
        prompts.answerSaveFile(QString());
        // An empty answer is a cancelled dialog, and the function returns false for it as it does
        // for a failed write.
        QVERIFY(!ModelReport::exportIntoCSV(&parent, "/elsewhere/out.csv", {"a"}));
        QCOMPARE(prompts.calls().at(2).path, QStringLiteral("/elsewhere/out.csv"));
    }

    void wrapValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        // Commas and line ends cause a field to be wrapped in quotes; a semicolon or a tab does
        // not.
        QTest::newRow("plain") << "A1" << "A1";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "A,1" << "\"A,1\"";
        QTest::newRow("line feed") << "A\n1" << "\"A\n1\"";
        QTest::newRow("comma and quotes") << "say \"hi\", then" << "\"say \"\"hi\"\", then\"";
        QTest::newRow("quotes only") << "12\" pipe" << "12\"\" pipe";
        QTest::newRow("semicolon and tab") << "a;b\tc" << "a;b\tc";
        // A carriage return ends a line of a CSV file as a line feed does.
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    }

    void wrapValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(ModelReport::wrapValue(value), field);
    }

    // ---- import

    void reimportOfAnExport()
    {
        Desk desk;
        desk.anchor("A", 0, 0);
        desk.anchor("B", 3000, 4000);
        desk.anchor("C", 0, 0);
        desk.connector("A", "B", "12A", 1, 3000, 1);
        desk.connector("B", "C", "12B", 1, 4250);
        desk.connector("C", "A", "7", 2, 0);
        // Taken before the export, so that the comparison at the end covers the whole way out to
        // the file and back.
        const QStringList before = desk.connectors();
        const QString folder = TestEnvironment::makeTempDir("reimport");
        const QString path = folder + "/plan.csv";
        desk.prompts.answerSaveFile(path);
        desk.view->onExport();

        // The file's own columns, "#" and "Distance" left unassigned.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QString csv = QString::fromUtf8(file.readAll());
        // The mark at the start of the file would otherwise become part of the first column name,
        // and removing "#" below would miss it.
        csv.remove(QChar(0xFEFF));
        WizardScript wizard;
        wizard.setCsv(csv);
        for (Row &row : wizard.rows) {
            row.remove("#");
            row.remove("Distance");
        }
        wizard.path = path;
        VornSetting::getInstance()->insert(kDocumentsDir, "/start/here");
        // Created after the test's own insert(), so the single change counted at the end is the
        // import storing the file's folder.
        QSignalSpy settingChanges(VornSetting::getInstance(), &VornSetting::SettingChanged);
        // Forgets the export's file dialog, so that the import's result box is the first call.
        desk.prompts.clearCalls();
        desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();

        QCOMPARE(wizard.initialPath, QStringLiteral("/start/here"));
        QStringList fields;
        for (const Row &field : wizard.fields) {
            fields.append(QStringLiteral("%1/%2/%3")
                                  .arg(field.value("name").toString(), field.value("display").toString(),
                                       field.value("required").toBool() ? "required" : "optional"));
        }
        // Boundary and Margin are optional. "#" and "Distance" are not offered at all, although
        // the export writes them.
        QCOMPARE(fields, (QStringList{"Source/Source/required", "Destination/Destination/required",
                                      "Slot/Slot/required", "Dimension/Dimension/required",
                                      "Boundary/Boundary/optional", "Margin/Margin/optional"}));
        // Rows that match their connector count as neither inserted nor updated.
        QCOMPARE(desk.promptTexts(),
                 QStringList{"As a result of importing the selected file:\n0 items inserted and 0 items updated."});
        QCOMPARE(desk.prompts.calls().first().title, kTitle);
        QCOMPARE(desk.prompts.calls().first().icon, QMessageBox::Information);
        QCOMPARE(desk.connectors(), before);
        QCOMPARE(VornSetting::getInstance()->getString(kDocumentsDir), folder);
        QCOMPARE(settingChanges.count(), 1);
    }

    void cancelledWizard_data()
    {
        QTest::addColumn<bool>("scripted");
        QTest::newRow("cancelled") << true;
        // The real wizard: its file chooser starts in the documents folder and is cancelled.
        QTest::newRow("chooser cancelled") << false;
    }

    void cancelledWizard()
    {
        QFETCH(bool, scripted);
        Desk desk;
        desk.anchors({"A", "B"});
        // Made only in the scripted case: while it exists the real wizard cannot run.
        std::unique_ptr<WizardScript> wizard;
        if (scripted) {
            wizard = std::make_unique<WizardScript>();
            // The script still offers a valid row, so the test fails if the rows are used despite
            // the cancelled result.
            wizard->result = 0;
            wizard->setCsv("Source,Destination,Slot,Dimension\nA,B,1,2");
        }
        VornSetting::getInstance()->insert(kDocumentsDir, "/start/here");
        if (!scripted)
            desk.prompts.answerOpenFile(QString());
        desk.view->onImport();
        if (scripted) {
            QVERIFY(desk.prompts.calls().isEmpty());
        } else {
            QCOMPARE(desk.prompts.calls().size(), 1);
            QCOMPARE(desk.prompts.calls().first().title, QStringLiteral("Import CSV"));
            QCOMPARE(desk.prompts.calls().first().path, QStringLiteral("/start/here"));
        }
        QVERIFY(desk.connectors().isEmpty());
        // A cancelled import leaves the remembered folder as it was.
        QCOMPARE(VornSetting::getInstance()->getString(kDocumentsDir), QStringLiteral("/start/here"));
    }

    void importNeedsASchedule()
    {
        Desk desk;
        desk.tdoa()->selectSchedule(nullptr);
        WizardScript wizard;
        CapturedLog log;
        desk.view->onImport();
        // The check for a schedule comes before the wizard, so the user is not led through it for
        // nothing.
        QCOMPARE(wizard.runs, 0);
        QVERIFY(desk.prompts.calls().isEmpty());
    }

    void wizardWithoutRows()
    {
        Desk desk;
        WizardScript wizard;
        wizard.path = "/somewhere/else/empty.csv";
        desk.view->onImport();
        QCOMPARE(wizard.runs, 1);
        QVERIFY(desk.prompts.calls().isEmpty());
        // The folder is remembered once the wizard is finished, even when it gave no rows and no
        // result box is shown.
        QCOMPARE(VornSetting::getInstance()->getString(kDocumentsDir), QStringLiteral("/somewhere/else"));
    }

    void importRows_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QStringList>("connectors");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("errors");

        const QString header = QStringLiteral("Source,Destination,Slot,Dimension,Boundary,Margin\n");
        // No row of this table repeats a pair, so the repeated count is fixed at 0.
        const auto result = [](int inserted, int updated, int skipped = 0) {
            return importResult(inserted, updated, 0, skipped);
        };
        // The log entry a single refused row leaves. The value is quoted as it stood in the cell,
        // and the ends are A and B because all refused rows use that pair.
        const auto skippedEntry = [](const QString &field, const QString &value) {
            return QStringLiteral("    >> Item skipped, wrong %1: '%2' (source: 'A', destination: 'B')").arg(field, value);
        };

        // A to B changes its slot from 1A to 4A and counts as updated, B to C matches and counts
        // as nothing, and B to A is another pair and is inserted. Existing connectors keep their
        // places; new ones go to the end.
        QTest::newRow("new and changed") << 2 << QStringList{"A>B 1A 1 0 3000", "B>C 2A 1 0 3000"}
                                         << header + "A,B,4A,1,0,3000\nB,A,3B,1,1,4000\nB,C,2A,1,0,3000"
                                         << QStringList{"A>B 4A 1 0 3000", "B>C 2A 1 0 3000", "B>A 3B 1 1 4000"}
                                         << result(1, 1) << QStringList{};
        // The ends overrule the file: one anchor at both ends turns dimension 2 into 0, and two
        // anchors turn 0 into 1. In version 2 both results bring a section with them, so the slots
        // 1 and 2 become 1A and 2A.
        QTest::newRow("dimension fixed by the anchors") << 2 << QStringList{} << header + "A,A,1,2,0,0\nA,B,2,0,0,0"
                                                        << QStringList{"A>A 1A 0 0 0", "A>B 2A 1 0 0"} << result(2, 0)
                                                        << QStringList{};
        // A fraction of a millimetre does not follow plain rounding: 3000.8 and 2999.5 lose
        // theirs, while 3000.875 and 3000.9 go up to 3001.
        for (const auto &margin : QList<QPair<QString, int>>{
                     {"3000", 3000}, {"3000.8", 3000}, {"3000.875", 3001}, {"3000.9", 3001}, {"2999.5", 2999}}) {
            QTest::addRow("margin %s", qPrintable(margin.first))
                    << 2 << QStringList{} << header + "A,B,1A,1,0," + margin.first
                    << QStringList{QStringLiteral("A>B 1A 1 0 %1").arg(margin.second)} << result(1, 0) << QStringList{};
        }
        // Values the file does not give are not kept from the connector: boundary 1 and margin
        // 3000 both become 0, which counts as an update.
        QTest::newRow("no Margin or Boundary column")
                << 2 << QStringList{"A>B 1A 1 1 3000"} << "Source,Destination,Slot,Dimension\nA,B,1A,1\nC,D,2,2"
                << QStringList{"A>B 1A 1 0 0", "C>D 2 2 0 0"} << result(1, 1) << QStringList{};
        QTest::newRow("section dropped in version 1") << 1 << QStringList{} << header + "A,B,12A,1,0,0"
                                                      << QStringList{"A>B 12 1 0 0"} << result(1, 0) << QStringList{};
        QTest::newRow("lower-case section") << 2 << QStringList{} << header + "A,B,12b,1,0,0"
                                            << QStringList{"A>B 12B 1 0 0"} << result(1, 0) << QStringList{};
        QTest::newRow("white space around the slot") << 2 << QStringList{} << header + "A,B, 12B ,1,0,0"
                                                     << QStringList{"A>B 12B 1 0 0"} << result(1, 0) << QStringList{};
        QTest::newRow("largest values") << 2 << QStringList{} << header + "A,B,254,2,1,63750"
                                        << QStringList{"A>B 254 2 1 63750"} << result(1, 0) << QStringList{};

        // Values a connector cannot hold faithfully skip their row; the other rows go in.
        const QList<QStringList> refused{
                {"2", "slot", "300", "1", "0"},    {"1", "slot", "128", "1", "0"},    {"2", "slot", "12C", "1", "0"},
                {"2", "slot", "abc", "1", "0"},    {"2", "slot", "", "1", "0"},       {"2", "slot", digits(40), "1", "0"},
                {"2", "slot", "1a2", "1", "0"},    {"2", "dimension", "1", "7", "0"}, {"2", "dimension", "1", "-1", "0"},
                {"2", "margin", "1", "1", "NaN"},  {"2", "margin", "1", "1", "inf"},  {"2", "margin", "1", "1", "1e308"},
                {"2", "margin", "1", "1", "-3000"}, {"2", "margin", "1", "1", "64000"}, {"1", "margin", "1", "1", "32000"}};
        // Each entry holds the version, the name of the refused field, the slot, the dimension and
        // the margin. Several lie just past a limit: slot 128 in version 1, margin 64000 in
        // version 2 and 32000 in version 1. The second row, C to D, must go in every time, hence
        // one inserted and one skipped.
        for (const QStringList &value : refused) {
            const QString shown = value.at(1) == QLatin1String("slot")        ? value.at(2)
                                  : value.at(1) == QLatin1String("dimension") ? value.at(3)
                                                                               : value.at(4);
            // The row's name takes only eight characters of the value, as one slot is 40 digits
            // long.
            QTest::addRow("refused %s %s (version %s)", qPrintable(value.at(1)), qPrintable(shown.left(8)),
                          qPrintable(value.at(0)))
                    << value.at(0).toInt() << QStringList{}
                    << header + QStringLiteral("A,B,%1,%2,0,%3\nC,D,9,2,0,0").arg(value.at(2), value.at(3), value.at(4))
                    << QStringList{"C>D 9 2 0 0"} << result(1, 0, 1) << QStringList{skippedEntry(value.at(1), shown)};
        }
    }

    void importRows()
    {
        QFETCH(int, version);
        QFETCH(QStringList, existing);
        QFETCH(QString, csv);
        QFETCH(QStringList, connectors);
        QFETCH(QString, result);
        QFETCH(QStringList, errors);
        Desk desk;
        desk.tdoa()->setTDOAVersion(version);
        desk.anchors({"A", "B", "C", "D"});
        for (const QString &row : existing) {
            const QStringList parts = row.split(QLatin1Char(' '));
            const QStringList ends = parts.at(0).split(QLatin1Char('>'));
            // The texts have the edge type at 3 and the margin at 4, while connector() takes the
            // margin first.
            desk.connector(ends.at(0), ends.at(1), parts.at(1), parts.at(2).toInt(), parts.at(4).toInt(),
                           parts.at(3).toInt());
        }
        // Makes sure the set-up was read back as written, so that a later difference comes from
        // the import.
        QCOMPARE(desk.connectors(), existing);
        WizardScript wizard;
        wizard.setCsv(csv);
        CapturedLog log;
        desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();

        QCOMPARE(desk.promptTexts(), QStringList{result});
        QCOMPARE(desk.connectors(), connectors);
        QCOMPARE(log.errors, errors);
        // The table lists what the schedule holds.
        QCOMPARE(desk.model()->recordCount(), connectors.size());
    }

    // One connector per pair whatever the file repeats: a pair's first row finds or makes
    // its connector, each later row of it writes its values into that one (the last row's
    // stay), and the final box says how many rows repeated a pair.
    void repeatedPairs_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QStringList>("connectors");
        QTest::addColumn<QString>("result");
        const QString header = QStringLiteral("Source,Destination,Slot,Dimension\n");
        // Five rows name two pairs, so three of them are repeats. The existing connector is
        // written three times but counts as one update.
        QTest::newRow("a pair the schedule has, and a new one")
                << QStringList{"B01>A02 5 2 0 0"}
                << header + "B01,A02,7,2\nA03,A04,30,2\nB01,A02,8,2\nA03,A04,31,2\nB01,A02,9,2"
                << QStringList{"B01>A02 9 2 0 0", "A03>A04 31 2 0 0"} << importResult(1, 1, 3);
        QTest::newRow("rows as the schedule holds them")
                << QStringList{"A02>A03 4 2 0 0"} << header + "A02,A03,4,2\nA02,A03,4,2\nA02,A03,4,2"
                << QStringList{"A02>A03 4 2 0 0"} << importResult(0, 0, 2);
        QTest::newRow("a later row changes what the first left")
                << QStringList{"A02>A03 4 2 0 0"} << header + "A02,A03,4,2\nA02,A03,6,2"
                << QStringList{"A02>A03 6 2 0 0"} << importResult(0, 1, 1);
        // What counts is the end state compared with the state before the import: slot 4 goes to 6
        // and back to 4, so nothing was updated.
        QTest::newRow("a later row sets back what the first changed")
                << QStringList{"A02>A03 4 2 0 0"} << header + "A02,A03,6,2\nA02,A03,4,2"
                << QStringList{"A02>A03 4 2 0 0"} << importResult(0, 0, 1);
        QTest::newRow("the reverse of a pair is another pair")
                << QStringList{} << header + "A02,A03,1,2\nA03,A02,2,2"
                << QStringList{"A02>A03 1 2 0 0", "A03>A02 2 2 0 0"} << importResult(2, 0);
        // The refused row is counted as skipped and not as a repeat, and the third row still finds
        // the connector the first one made.
        QTest::newRow("a refused row between two of a pair")
                << QStringList{} << header + "A02,A03,1,2\nA02,A03,300,2\nA02,A03,3,2"
                << QStringList{"A02>A03 3 2 0 0"} << importResult(1, 0, 1, 1);
        // When the schedule already has a pair twice, the first connector takes the values and the
        // second is left alone.
        QTest::newRow("a pair the schedule has twice")
                << QStringList{"A02>A03 4 2 0 0", "A02>A03 5 2 0 0"} << header + "A02,A03,9,2\nA02,A03,9,2"
                << QStringList{"A02>A03 9 2 0 0", "A02>A03 5 2 0 0"} << importResult(0, 1, 1);
    }

    void repeatedPairs()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, csv);
        QFETCH(QStringList, connectors);
        QFETCH(QString, result);
        Desk desk;
        desk.anchors({"B01", "A02", "A03", "A04"});
        for (const QString &row : existing) {
            const QStringList parts = row.split(QLatin1Char(' '));
            const QStringList ends = parts.at(0).split(QLatin1Char('>'));
            desk.connector(ends.at(0), ends.at(1), parts.at(1), parts.at(2).toInt());
        }
        WizardScript wizard;
        wizard.setCsv(csv);
        desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();
        QCOMPARE(desk.promptTexts(), QStringList{result});
        QCOMPARE(desk.connectors(), connectors);
        // The table shows each connector once, with its values.
        QStringList shown;
        for (int row = 0; row < desk.model()->recordCount(); ++row)
            shown.append(desk.model()->index(row, Model::ColumnSlot).data().toString());
        QStringList held;
        for (const TDOAScheduleItem *item : desk.schedule->getItems())
            held.append(item->getSlot());
        // Both lists are sorted because the table's row order is not held to be that of the
        // schedule.
        std::sort(shown.begin(), shown.end());
        std::sort(held.begin(), held.end());
        QCOMPARE(shown, held);

        // The same file again finds every pair in the schedule: nothing changes.
        desk.prompts.clearCalls();
        desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();
        QCOMPARE(desk.connectors(), connectors);
        // Only the start is compared: a file with repeated or refused rows still gets its extra
        // lines after the two zero counts.
        QVERIFY(desk.promptTexts().value(0).startsWith(importResult(0, 0)));
    }

    void unknownAnchors_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("connectors");
        QTest::addColumn<QStringList>("errors");
        const QString header = QStringLiteral("Source,Destination,Slot,Dimension\n");
        const QString oneInThree = QStringLiteral(
                "The selected file has 1 unknown anchor (see log) in 1 item (these items will be skipped). "
                "Do you want to continue import (2 of 3 items)?");
        const QString missingX = QStringLiteral("    >> Anchor is not found (name: 'X')");
        // Answering No leaves the schedule untouched, including the two rows that were valid. The
        // log names the anchor either way.
        QTest::newRow("one unknown, stop") << header + "A,B,1,2\nX,B,2,2\nC,D,3,2" << int(QMessageBox::No) << oneInThree
                                           << QStringList{} << QStringList{missingX};
        QTest::newRow("one unknown, go on") << header + "A,B,1,2\nX,B,2,2\nC,D,3,2" << int(QMessageBox::Yes) << oneInThree
                                            << QStringList{"A>B 1 2 0 0", "C>D 3 2 0 0"} << QStringList{missingX};
        // Anchors and rows are counted apart: X is one unknown anchor, but it spoils two of the
        // three rows.
        QTest::newRow("one unknown twice")
                << header + "A,X,1,2\nX,B,2,2\nC,D,3,2" << int(QMessageBox::No)
                << "The selected file has 1 unknown anchor (see log) in 2 items (these items will be skipped). "
                   "Do you want to continue import (1 of 3 items)?"
                << QStringList{} << QStringList{missingX};
        // With no usable row left there is nothing to decide, so the box has just an Ok button. X
        // appears in two rows and is named once.
        QTest::newRow("all unknown") << header + "X,A,1,2\nB,Y,2,2\nX,Y,3,2" << int(QMessageBox::Ok)
                                     << "The selected file has 2 unknown anchors (see log) in 3 items. All items "
                                        "are wrong."
                                     << QStringList{}
                                     << QStringList{QStringLiteral("    >> 2 anchors are not found (names: 'X', 'Y')")};
    }

    void unknownAnchors()
    {
        QFETCH(QString, csv);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, connectors);
        QFETCH(QStringList, errors);
        Desk desk;
        desk.anchors({"A", "B", "C", "D"});
        WizardScript wizard;
        wizard.setCsv(csv);
        CapturedLog log;
        desk.prompts.answerMessage(QMessageBox::StandardButton(answer));
        // Only Yes leads on to the result box, which needs an answer of its own.
        if (answer == QMessageBox::Yes)
            desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();

        QCOMPARE(desk.promptTexts().value(0), question);
        QCOMPARE(desk.prompts.calls().first().icon, QMessageBox::Warning);
        QCOMPARE(desk.prompts.calls().first().buttons,
                 answer == QMessageBox::Ok ? QMessageBox::StandardButtons(QMessageBox::Ok)
                                           : QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(desk.connectors(), connectors);
        QCOMPARE(log.errors, errors);
    }

    void duplicateNames_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("connectors");
        QTest::newRow("go on") << int(QMessageBox::Yes) << QStringList{"A>B 1 2 0 0"};
        QTest::newRow("stop") << int(QMessageBox::No) << QStringList{};
    }

    void duplicateNames()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, connectors);
        Desk desk;
        desk.anchors({"A", "B"});
        QString csv = QStringLiteral("Source,Destination,Slot,Dimension\nA,B,1,2");
        // Each of the eleven names is given to two anchors. Eleven is one more than the box lists,
        // so it ends in "..."; the log stops after five names and adds "6 more". Only the row from
        // A to B has names that are unique.
        for (int i = 1; i <= 11; ++i) {
            const QString name = QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0'));
            desk.anchor(name + "a")->insert("name", name);
            desk.anchor(name + "b")->insert("name", name);
            csv += QStringLiteral("\n%1,A,%2,2").arg(name).arg(i + 1);
        }
        // One entry for the eleven names.
        const QStringList warnings{QStringLiteral("    >> 11 names are each borne by several anchors (names: 'N01', "
                                                  "'N02', 'N03', 'N04', 'N05' and 6 more)")};
        WizardScript wizard;
        wizard.setCsv(csv);
        CapturedLog log;
        desk.prompts.answerMessage(QMessageBox::StandardButton(answer));
        if (answer == QMessageBox::Yes)
            desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();

        QCOMPARE(desk.promptTexts().value(0),
                 QStringLiteral("The project has 11 anchors with names that are not unique. The schedule items with "
                                "the anchor names: \"N01\", \"N02\", \"N03\", \"N04\", \"N05\", \"N06\", \"N07\", "
                                "\"N08\", \"N09\", \"N10\", ... will not be used in the import process.\nWould you "
                                "like to continue import?"));
        QCOMPARE(desk.prompts.calls().first().buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        if (answer == QMessageBox::Yes) {
            // There is no line about skipped items: the rows with ambiguous names are left out
            // without being counted.
            QCOMPARE(desk.promptTexts().value(1), QStringLiteral("As a result of importing the selected file:\n1 "
                                                                 "item inserted and 0 items updated."));
        }
        QCOMPARE(desk.connectors(), connectors);
        QCOMPARE(log.warnings, warnings);
        QVERIFY(log.errors.isEmpty());
    }

    // A log entry that many rows or names would repeat is written once, with how many and
    // the first of them.
    void repeatedEntriesSummed_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QStringList>("errors");
        // The log writes counts in the default locale, so the expected text is built the same way.
        const QLocale locale;
        // 2000 rows with two unknown anchors each give 4000 names. The entry lists the first five,
        // in the order of the file, and 3995 remain.
        QString unknown = QStringLiteral("Source,Destination,Slot,Dimension");
        for (int row = 0; row < 2000; ++row)
            unknown += QStringLiteral("\nX%1,Y%1,1,2").arg(row);
        QTest::newRow("unknown anchors")
                << unknown
                << QStringList{QStringLiteral("    >> %1 anchors are not found (names: 'X0', 'Y0', 'X1', 'Y1', 'X2' and "
                                              "%2 more)")
                                       .arg(locale.toString(4000), locale.toString(3995))};
        // Slots 300 to 799 are all above the limit of 254, so 500 rows are refused: five are
        // written out and 495 summed up.
        QString wrongSlots = QStringLiteral("Source,Destination,Slot,Dimension");
        for (int row = 0; row < 500; ++row)
            wrongSlots += QStringLiteral("\nA,B,%1,2").arg(300 + row);
        QTest::newRow("wrong slots")
                << wrongSlots
                << QStringList{QStringLiteral("    >> 500 items skipped, wrong slot: '300' (source: 'A', destination: 'B'), "
                                              "'301' (source: 'A', destination: 'B'), '302' (source: 'A', destination: "
                                              "'B'), '303' (source: 'A', destination: 'B'), '304' (source: 'A', "
                                              "destination: 'B') and 495 more")};
    }

    void repeatedEntriesSummed()
    {
        QFETCH(QString, csv);
        QFETCH(QStringList, errors);
        Desk desk;
        desk.anchors({"A", "B"});
        WizardScript wizard;
        wizard.setCsv(csv);
        CapturedLog log;
        desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();
        QCOMPARE(log.errors, errors);
    }

    // Both passes of a long file leave the window answering (a timer armed before runs in
    // each), and the import stops when asked to, as the window's Cancel or the project's end
    // asks it: stopped while the rows are checked nothing changes; stopped while they are
    // imported, the rows before stay and the result says how many were not. Run to its end,
    // a file that names each of its pairs many times gives each one connector with the
    // values of its last row.
    void longFileAnswersAndStops_data()
    {
        // `stop` names the pass in which the import is asked to stop, empty for a full run.
        // `pairs` is the number of distinct pairs: equal to the number of rows it means no
        // repeats, with 1000 each pair comes 200 times.
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("pairs");
        QTest::newRow("while the rows are checked") << "checking" << 200000;
        QTest::newRow("while the rows are imported") << "importing" << 200000;
        QTest::newRow("while repeated pairs are imported") << "importing" << 1000;
        QTest::newRow("repeated pairs, to the end") << "" << 1000;
    }

    void longFileAnswersAndStops()
    {
        QFETCH(QString, stop);
        QFETCH(int, pairs);
        const int rows = 200000;
        // Pair p: anchor p mod 460 to one a step further on, the step growing every 460
        // pairs; no pair repeats below 460 x 459 pairs.
        const int anchors = 460;
        const auto nameOf = [](int anchor) { return QStringLiteral("N%1").arg(anchor, 3, 10, QLatin1Char('0')); };
        Desk desk;
        QStringList names;
        for (int anchor = 0; anchor < anchors; ++anchor)
            names.append(nameOf(anchor));
        desk.anchors(names);
        WizardScript wizard;
        wizard.rows.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const int pair = row % pairs;
            const int source = pair % anchors;
            // Pair 461, for example, has source 1 and step 2, so its destination is 3. The step
            // stays below the number of anchors, so a pair never has the same anchor at both ends.
            const int destination = (source + 1 + pair / anchors) % anchors;
            // The slot counts the rounds through the pairs. With 1000 pairs there are 200 rounds,
            // 0 to 199, so after a full run each connector must hold slot 199.
            wizard.rows.append(Row{{"Source", nameOf(source)}, {"Destination", nameOf(destination)},
                                   {"Slot", QString::number(row / pairs % 200)}, {"Dimension", "2"}});
        }
        CapturedLog log;
        // -1 would show that the timer never ran, which means the import did not let the event
        // loop work.
        int askedMeanwhile = -1;
        int importedMeanwhile = -1;
        const auto stopNow = [&] {
            askedMeanwhile = desk.prompts.calls().size();
            importedMeanwhile = desk.schedule->getItems().size();
            RunningJobs::requestStop();
        };
        bool armed = false;
        QMetaObject::Connection arming;
        // The timer cannot be set before the import here, as it would already fire during the
        // checking pass. `armed` keeps later notifications from starting more timers.
        if (stop == "importing") {
            // Armed at the first connector the import adds.
            arming = QObject::connect(desk.tdoa(), &TDOAModel::NotifyScheduleItemEvent, &desk.window, [&] {
                if (!armed)
                    QTimer::singleShot(0, &desk.window, stopNow);
                armed = true;
            });
        } else if (stop == "checking") {
            // Set before onImport(), so it fires the first time the import lets events through,
            // which has to happen while the rows are still being checked.
            QTimer::singleShot(0, &desk.window, stopNow);
        }
        // An import stopped during the check shows no box, so an answer is queued only for the
        // other cases.
        if (stop != "checking")
            desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();
        // The lambda refers to locals that are destroyed before the Desk, so the connection must
        // not last until the project is torn down.
        QObject::disconnect(arming);

        if (stop == "checking") {
            QCOMPARE(askedMeanwhile, 0);
            QCOMPARE(importedMeanwhile, 0);
            QVERIFY(desk.prompts.calls().isEmpty());
            QVERIFY(desk.schedule->getItems().isEmpty());
            QVERIFY(log.messages.contains(QStringLiteral("The import was cancelled: nothing was changed.")));
            return;
        }
        const int connectors = desk.schedule->getItems().size();
        QCOMPARE(desk.model()->recordCount(), connectors);
        if (stop.isEmpty()) {
            // 1000 pairs in 200000 rows give 1000 inserted connectors and 199000 repeated rows.
            QCOMPARE(desk.promptTexts(), QStringList{importResult(pairs, 0, rows - pairs)});
            QCOMPARE(connectors, pairs);
            for (const TDOAScheduleItem *item : desk.schedule->getItems())
                QCOMPARE(item->getSlot(), QStringLiteral("199"));
            return;
        }
        QCOMPARE(askedMeanwhile, 0);
        QVERIFY(importedMeanwhile > 0);
        // Stopped after the row at hand: the box says how many rows went in.
        QCOMPARE(desk.prompts.calls().size(), 1);
        // Takes the closing line of the box, with one group for the number of rows left over. The
        // number may hold group separators, so it is read back through the locale.
        const QRegularExpressionMatch stopped =
                QRegularExpression(QStringLiteral("\nThe import was stopped: the last ([0-9,]+) rows? of the file "
                                                  "(?:were|was) not imported\\.$"))
                        .match(desk.promptTexts().first());
        QVERIFY2(stopped.hasMatch(), qPrintable(desk.promptTexts().first()));
        const int applied = rows - QLocale().toInt(stopped.captured(1));
        QVERIFY(applied > 0);
        QVERIFY(applied < rows);
        // Up to the point of stopping, each row either made a connector or repeated a pair. With
        // 1000 pairs and 1500 rows done there are 1000 connectors and 500 repeats.
        QCOMPARE(connectors, std::min(applied, pairs));
        QCOMPARE(desk.promptTexts().first(),
                 importResult(connectors, 0, applied - connectors) + stopped.captured(0));
    }

    // What else changes the schedule view while a long import runs reaches the table too:
    // another connector added meanwhile is listed with the import's, each connector of the
    // schedule once; another schedule selected meanwhile stops the import, and the table
    // shows that schedule.
    void otherChangesDuringALongImport_data()
    {
        QTest::addColumn<bool>("selectOther");
        QTest::newRow("another connector") << false;
        QTest::newRow("another schedule selected") << true;
    }

    void otherChangesDuringALongImport()
    {
        QFETCH(bool, selectOther);
        // Rows enough for several visits however fast the machine: of distinct pairs, each
        // adding a connector.
        const int rows = 50000;
        // 240 anchors give 240 x 239 = 57360 ordered pairs, enough for 50000 rows without a
        // repeat.
        const int anchors = 240;
        Desk desk;
        QStringList names;
        for (int anchor = 0; anchor < anchors; ++anchor)
            names.append(QStringLiteral("N%1").arg(anchor, 3, 10, QLatin1Char('0')));
        desk.anchors(names);
        TDOASchedule *otherSchedule = desk.project.addSchedule(QStringLiteral("Other"), false);
        // The other schedule gets a connector of its own, so that the table has something to show
        // after the switch.
        TDOAFixture::addConnector(*otherSchedule, "N001", "N002", "3", 2);
        desk.tdoa()->selectSchedule(desk.schedule);
        WizardScript wizard;
        for (int row = 0; row < rows; ++row) {
            const int source = row % anchors;
            const int destination = (source + 1 + row / anchors) % anchors;
            wizard.rows.append(Row{{"Source", names.at(source)}, {"Destination", names.at(destination)},
                                   {"Slot", QString::number(row % 200)}, {"Dimension", "2"}});
        }
        bool armed = false;
        bool changed = false;
        const QMetaObject::Connection arming =
                QObject::connect(desk.tdoa(), &TDOAModel::NotifyScheduleItemEvent, &desk.window, [&] {
                    if (armed)
                        return;
                    armed = true;
                    // The change is not made inside the notification but the next time the import
                    // lets events run, as a user's action would arrive.
                    QTimer::singleShot(0, &desk.window, [&] {
                        changed = true;
                        if (selectOther) {
                            desk.tdoa()->selectSchedule(otherSchedule);
                            return;
                        }
                        auto *other = new TDOAScheduleItem(nullptr);
                        // The import never makes a pair with one anchor at both ends, so this
                        // connector cannot meet one of the file's and the total has to be rows +
                        // 1.
                        other->insert("src_uid", "N000");
                        other->insert("dst_uid", "N000");
                        other->insert("dimension", 0);
                        other->setSlot("1");
                        desk.tdoa()->insertScheduleItem(other);
                    });
                });
        // The switch to another schedule ends the import without a result box, so no answer is
        // queued for it.
        if (!selectOther)
            desk.prompts.answerMessage(QMessageBox::Ok);
        desk.view->onImport();
        QObject::disconnect(arming);

        QVERIFY(changed);
        TDOASchedule *shown = selectOther ? otherSchedule : desk.schedule;
        if (!selectOther) {
            QCOMPARE(desk.promptTexts(), QStringList{importResult(rows, 0)});
            QCOMPARE(shown->getItems().size(), rows + 1);
        } else {
            QVERIFY(desk.prompts.calls().isEmpty());
            // The first schedule keeps the connectors added before the switch; fewer than all rows
            // shows that the import really stopped.
            QVERIFY(desk.schedule->getItems().size() < rows);
        }
        const QList<TDOAScheduleItem *> items = shown->getItems();
        // Equal counts, together with each connector being found below, mean that each is listed
        // exactly once.
        QCOMPARE(desk.model()->recordCount(), items.size());
        for (TDOAScheduleItem *item : items)
            QVERIFY(desk.model()->findDataRow(item) >= 0);
    }

    // Questions run an event loop: a schedule selected meanwhile takes nothing, and neither
    // does the one the import started on.
    void scheduleChangedWhileAsking()
    {
        Desk desk;
        desk.anchors({"A", "B"});
        TDOASchedule *other = desk.project.addSchedule(QStringLiteral("Other"), false);
        TDOASchedule *plan = desk.schedule;
        WizardScript wizard;
        // The unknown anchor X forces a question. The schedule is switched from inside its answer,
        // while the import is waiting for it.
        wizard.setCsv("Source,Destination,Slot,Dimension\nA,B,1,2\nX,B,2,2");
        desk.prompts.answerMessage(QMessageBox::Yes,
                                   [&](const ScriptedPrompts::Call &) { desk.tdoa()->selectSchedule(other); });
        desk.view->onImport();
        QVERIFY(plan->getItems().isEmpty());
        QVERIFY(other->getItems().isEmpty());
        // Only the question was shown. The answer was Yes, but with its schedule no longer
        // selected the import ends without a result box.
        QCOMPARE(desk.prompts.calls().size(), 1);
    }

    void findItemByParents()
    {
        TDOASchedule schedule;
        TDOAScheduleItem *ab = TDOAFixture::addConnector(schedule, "A", "B", "1", 1);
        TDOAScheduleItem *ba = TDOAFixture::addConnector(schedule, "B", "A", "2", 1);
        TDOAFixture::addConnector(schedule, "A", "B", "3", 2);
        // The index is built once and then asked for each pair. The direction counts, and of the
        // two connectors from A to B the first in the schedule is found.
        const auto index = ScheduleItemTableView::indexByParents(schedule.getItems());
        QCOMPARE(ScheduleItemTableView::findItemByParents(index, "A", "B"), ab);
        QCOMPARE(ScheduleItemTableView::findItemByParents(index, "B", "A"), ba);
        QCOMPARE(ScheduleItemTableView::findItemByParents(index, "A", "C"), nullptr);
        // Two empty uids match nothing, like any pair the schedule does not hold.
        QCOMPARE(ScheduleItemTableView::findItemByParents(index, "", ""), nullptr);
    }
};

// The class is declared in a .cpp file, so the moc output included below has to come after it.
MORVANDE_TEST_MAIN(TestScheduleItemTableView)
#include "tst_scheduleitemtableview.moc"
