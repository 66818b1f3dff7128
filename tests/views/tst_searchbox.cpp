/*
 * Checks a find bar that moves the current cell of a table or tree view to cells containing the
 * typed text. A fixture function fills a model with nine visible matches of "m" and some hidden
 * ones, and FindWindow puts the view and the bar into one active window. Tests then type, click or
 * press F3 and compare the current cell, the selection and the style of the input field. The model
 * is declared before the FindWindow in each test, so that it is destroyed after the view that
 * shows it.
 */
#include "support/testenvironment.h"
#include "views/searchbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Compared as a whole string, so it must match the style sheet set by the box to the letter.
const QString kNotFoundStyle = "QLineEdit { background-color: rgb(255, 127, 127);}";

// The new items have no owner until the row is appended to a model or a parent item, which then
// deletes them.
QList<QStandardItem *> cells(const QStringList &texts)
{
    QList<QStandardItem *> row;
    for (const QString &text : texts)
        row.append(new QStandardItem(text));
    return row;
}

// A window with a view and its find bar under it, shown and active so that the F3 and
// Shift+F3 shortcuts reach the focused widget.
struct FindWindow
{
    // Adding the view to the layout makes it a child of window, which deletes it along with the
    // box; the pointers kept here own nothing. The three findChild calls depend on the object
    // names given inside SearchBox.
    explicit FindWindow(QAbstractItemView *itemView)
        : view(itemView)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        box = new SearchBox(&window);
        layout->addWidget(box);
        box->setView(view);
        input = box->findChild<QLineEdit *>("input_string");
        next = box->findChild<QToolButton *>("button_next");
        prev = box->findChild<QToolButton *>("button_prev");
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // With no current cell this gives an empty string, since an invalid index has no data.
    QString currentText() const { return view->currentIndex().data().toString(); }
    QModelIndexList selected() const { return view->selectionModel()->selectedIndexes(); }

    QWidget window;
    QAbstractItemView *view;
    SearchBox *box = nullptr;
    QLineEdit *input = nullptr;
    QToolButton *next = nullptr;
    QToolButton *prev = nullptr;
};

// Both fixtures hold the matches of "m" in the order m1, M2, xm3x, m4 ... m9.
// Table: the matches are row by row, left to right; a hidden row and a
// hidden column hold matches that must never be found.
QTableView *tableFixture(QStandardItemModel &model)
{
    // Row 4, with nothing but dashes, makes the search pass over a whole row without a match.
    model.appendRow(cells({"m1", "-", "M2", "hidden mA"}));
    model.appendRow(cells({"hidden mB", "hidden mC", "-", "-"}));
    model.appendRow(cells({"-", "xm3x", "-", "-"}));
    model.appendRow(cells({"m4", "m5", "m6", "-"}));
    model.appendRow(cells({"-", "-", "-", "-"}));
    model.appendRow(cells({"m7", "-", "m8", "hidden mD"}));
    model.appendRow(cells({"-", "-", "m9", "-"}));
    auto *view = new QTableView;
    view->setModel(&model);
    // Hiding comes after setModel, because the view has no rows or columns to hide before it has a
    // model.
    view->setRowHidden(1, true);
    view->setColumnHidden(3, true);
    return view;
}

// Tree: depth first, a row's cells before its children, children to any depth before the
// next sibling. The hidden row hides its whole subtree.
QTreeView *treeFixture(QStandardItemModel &model)
{
    // Subtrees hang on the first cell of a row, since QTreeView shows children of column 0. Read
    // depth first, the first branch gives m1, M2, xm3x, m4 and m5, the second m6, m7 and m8, and
    // the last row m9.
    QList<QStandardItem *> a = cells({"m1", "-"});
    QList<QStandardItem *> a1 = cells({"-", "M2"});
    a1.first()->appendRow(cells({"xm3x", "m4"}));
    a.first()->appendRow(a1);
    QList<QStandardItem *> hidden = cells({"hidden mA", "-"});
    hidden.first()->appendRow(cells({"hidden child mB", "-"}));
    a.first()->appendRow(hidden);
    a.first()->appendRow(cells({"m5", "-"}));
    model.appendRow(a);
    QList<QStandardItem *> b = cells({"-", "m6"});
    QList<QStandardItem *> b1 = cells({"m7", "-"});
    QList<QStandardItem *> b1x = cells({"-", "-"});
    b1x.first()->appendRow(cells({"-", "m8"}));
    b1.first()->appendRow(b1x);
    b.first()->appendRow(b1);
    model.appendRow(b);
    model.appendRow(cells({"-", "m9"}));
    auto *view = new QTreeView;
    view->setModel(&model);
    // Under the first top-level row, row 0 holds M2, row 1 the hidden branch and row 2 m5.
    view->setRowHidden(1, model.index(0, 0), true);
    return view;
}

QAbstractItemView *fixture(const QString &kind, QStandardItemModel &model)
{
    if (kind == "tree")
        return treeFixture(model);
    return tableFixture(model);
}

// Looks for the exact text, case included, while the box accepts a part of the text in either
// case. It walks the model and not the view, so hidden cells are found too. An invalid index is
// returned when nothing matches.
QModelIndex findText(const QAbstractItemModel &model, const QString &text, const QModelIndex &parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            if (index.data().toString() == text)
                return index;
        }
        const QModelIndex below = findText(model, text, model.index(row, 0, parent));
        if (below.isValid())
            return below;
    }
    return {};
}

} // namespace

class TestSearchBox : public QObject
{
    Q_OBJECT
private slots:
    void emptyTextDisablesButtons();
    void typingKeepsMatchingCurrentCell();
    void visitsMatchesInOrderAndExactReverse_data();
    void visitsMatchesInOrderAndExactReverse();
    void noMatchClearsSelectionAndTurnsRed();
    void escapeClearsTheText();
    void shortcutsWorkInViewAndAfterSecondSetView();
};

void TestSearchBox::emptyTextDisablesButtons()
{
    QStandardItemModel model;
    FindWindow w(tableFixture(model));
    QVERIFY(!w.next->isEnabled());
    QVERIFY(!w.prev->isEnabled());
    QTest::keyClicks(w.input, "m");
    QVERIFY(w.next->isEnabled());
    QVERIFY(w.prev->isEnabled());
    QTest::keyClick(w.input, Qt::Key_Backspace);
    QVERIFY(!w.next->isEnabled());
    QVERIFY(!w.prev->isEnabled());

    // Nothing is searched without text.
    const QModelIndex current = model.index(2, 1);
    // A visible cell other than the first, so that a search that ran by mistake would have
    // somewhere to move.
    w.view->setCurrentIndex(current);
    // The methods are called directly because a disabled button would ignore the click.
    w.box->findNext(false);
    w.box->findPrev();
    QCOMPARE(w.view->currentIndex(), current);
    QCOMPARE(w.input->styleSheet(), QString());
}

void TestSearchBox::typingKeepsMatchingCurrentCell()
{
    QStandardItemModel model;
    model.appendRow(cells({"ABC", "x", "y"}));
    model.appendRow(cells({"zz", "abc d", "q"}));
    model.appendRow(cells({"1", "2", "xAbCx"}));
    auto *view = new QTableView;
    view->setModel(&model);
    FindWindow w(view);
    view->setCurrentIndex(model.index(0, 0));

    // Each of "a", "ab" and "abc" matches the current cell "ABC", so the search must stay there
    // while the text grows.
    QTest::keyClicks(w.input, "abc");
    QCOMPARE(view->currentIndex(), model.index(0, 0));
    QCOMPARE(w.selected(), QModelIndexList{model.index(0, 0)});

    QTest::mouseClick(w.next, Qt::LeftButton);
    QCOMPARE(view->currentIndex(), model.index(1, 1));
    // Return in the input field acts like the next button.
    QTest::keyClick(w.input, Qt::Key_Return);
    QCOMPARE(view->currentIndex(), model.index(2, 2));
    QCOMPARE(w.selected(), QModelIndexList{model.index(2, 2)});
    // The cell (2, 2) holds the last match, so next goes round to (0, 0), and prev from there goes
    // back round to (2, 2).
    QTest::mouseClick(w.next, Qt::LeftButton);
    QCOMPARE(view->currentIndex(), model.index(0, 0));
    QTest::mouseClick(w.prev, Qt::LeftButton);
    QCOMPARE(view->currentIndex(), model.index(2, 2));
}

void TestSearchBox::visitsMatchesInOrderAndExactReverse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("table") << "table";
    QTest::newRow("tree") << "tree";
}

void TestSearchBox::visitsMatchesInOrderAndExactReverse()
{
    QFETCH(QString, kind);
    QStandardItemModel model;
    FindWindow w(fixture(kind, model));
    // Expanding the tree puts no visible match under a collapsed parent.
    if (auto *tree = qobject_cast<QTreeView *>(w.view))
        tree->expandAll();
    QTest::keyClicks(w.input, "m");
    QCOMPARE(w.currentText(), QString("m1"));
    w.input->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));

    QStringList forward;
    // The search stands on m1, so nine steps pass the other eight matches and come round to m1
    // again.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(w.input, Qt::Key_F3);
        forward.append(w.currentText());
    }
    QCOMPARE(forward, QStringList({"M2", "xm3x", "m4", "m5", "m6", "m7", "m8", "m9", "m1"}));

    QStringList backward;
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(w.input, Qt::Key_F3, Qt::ShiftModifier);
        backward.append(w.currentText());
    }
    QStringList reversed;
    // The last entry of forward is m1, where the way back starts. It is skipped here, so the list
    // runs from m9 down to M2, and m1 is appended as the ninth step.
    for (int i = forward.size() - 2; i >= 0; --i)
        reversed.append(forward.at(i));
    reversed.append(forward.last());
    QCOMPARE(backward, reversed);
}

void TestSearchBox::noMatchClearsSelectionAndTurnsRed()
{
    QStandardItemModel model;
    FindWindow w(tableFixture(model));
    const QModelIndex current = findText(model, "m5");
    w.view->setCurrentIndex(current);
    // The first letter "m" already matches the current cell m5, so typing does not move away to
    // m1.
    QTest::keyClicks(w.input, "m5");
    QCOMPARE(w.selected(), QModelIndexList{current});

    // A match only in a hidden cell is no match.
    w.input->clear();
    // No visible cell contains an "h", so the search fails from the first letter on. The current
    // cell stays as the place to go on from, and just the selection is dropped.
    QTest::keyClicks(w.input, "hidden");
    QCOMPARE(w.view->currentIndex(), current);
    QVERIFY(w.selected().isEmpty());
    QCOMPARE(w.input->styleSheet(), kNotFoundStyle);
    QTest::mouseClick(w.next, Qt::LeftButton);
    QCOMPARE(w.input->styleSheet(), kNotFoundStyle);
    QCOMPARE(w.view->currentIndex(), current);

    // The next change of text starts afresh: found again, the colour goes.
    w.input->setText("m6");
    QCOMPARE(w.input->styleSheet(), QString());
    QCOMPARE(w.currentText(), QString("m6"));
}

void TestSearchBox::escapeClearsTheText()
{
    QStandardItemModel model;
    FindWindow w(tableFixture(model));
    QTest::keyClicks(w.input, "nothing like it");
    QCOMPARE(w.input->styleSheet(), kNotFoundStyle);
    // Clearing the text also has to undo the colour and disable the buttons, as any other change
    // to an empty text does.
    QTest::keyClick(w.input, Qt::Key_Escape);
    QCOMPARE(w.input->text(), QString());
    QCOMPARE(w.input->styleSheet(), QString());
    QVERIFY(!w.next->isEnabled());
}

void TestSearchBox::shortcutsWorkInViewAndAfterSecondSetView()
{
    QStandardItemModel model;
    FindWindow w(tableFixture(model));
    // Attaching the view again must not leave two actions with one shortcut (ambiguous,
    // neither would fire).
    w.box->setView(w.view);
    QTest::keyClicks(w.input, "m");
    QCOMPARE(w.currentText(), QString("m1"));
    w.view->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Focus may arrive with a delay, so QTRY_VERIFY keeps handling events until it does or the
    // time runs out.
    QTRY_VERIFY(w.view->hasFocus());
    QTest::keyClick(w.view, Qt::Key_F3);
    QCOMPARE(w.currentText(), QString("M2"));
    QTest::keyClick(w.view, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w.currentText(), QString("m1"));
    w.input->setFocus();
    QTRY_VERIFY(w.input->hasFocus());
    // The same shortcut must work from the input field too; going back from m1, the first match,
    // leads round to m9.
    QTest::keyClick(w.input, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w.currentText(), QString("m9"));
}

MORVANDE_TEST_MAIN(TestSearchBox)
#include "tst_searchbox.moc"
