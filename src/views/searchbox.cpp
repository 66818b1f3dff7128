/*
 * Finds text in the cells of an attached view. Typing, Return, the buttons and the shortcuts all
 * end in find(), which lets CellOrder supply one cell after another, tests each with matches() and
 * reports through showFound() or showNotFound(). The search position is not stored here: it is the
 * view's current index, so a cell the user clicks becomes the next starting point. Until setView()
 * has supplied a view that has a model, find() does nothing.
 */
#include "views/searchbox.h"

#include "ui_searchbox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QTableView>
#include <QTreeView>

namespace {

const char *const kNotFoundStyle = "QLineEdit { background-color: rgb(255, 127, 127);}";

// The search order over the cells of a model below a root: row by row, each row's cells
// left to right; in a tree, a row's children (to any depth) come right after the row's
// cells and before its next sibling. prev() is exactly the reverse of next(). Rows hidden
// in the tree are not entered, so nothing below them is visited.
class CellOrder
{
public:
    CellOrder(const QAbstractItemModel *model, const QModelIndex &root, const QTreeView *tree)
        : m_model(model)
        , m_root(root)
        , m_tree(tree)
    {
    }

    // An invalid index means there is nothing to visit, and it ends the caller's loop at once;
    // last() does the same.
    QModelIndex first() const
    {
        if (m_model->rowCount(m_root) == 0 || m_model->columnCount(m_root) == 0)
            return QModelIndex();
        return m_model->index(0, 0, m_root);
    }

    QModelIndex last() const
    {
        const int rows = m_model->rowCount(m_root);
        if (rows == 0 || m_model->columnCount(m_root) == 0)
            return QModelIndex();
        return lastCellOf(deepestLast(m_model->index(rows - 1, 0, m_root)));
    }

    QModelIndex next(const QModelIndex &cell) const
    {
        const QModelIndex parent = cell.parent();
        if (cell.column() < m_model->columnCount(parent) - 1)
            return m_model->index(cell.row(), cell.column() + 1, parent);
        // Children are looked up under the cell in column 0, so that cell stands for the whole row
        // here.
        QModelIndex row = cell.sibling(cell.row(), 0);
        if (descends(row))
            return m_model->index(0, 0, row);
        // Climbs until some ancestor has a following row. After the last child of row 2, for
        // example, it goes up to row 2 and returns the first cell of row 3. Reaching the root, or
        // a top-level row, ends the order, so the search does not leave the view's root.
        for (;;) {
            const QModelIndex above = row.parent();
            if (row.row() + 1 < m_model->rowCount(above))
                return m_model->index(row.row() + 1, 0, above);
            if (above == m_root || !above.isValid())
                return QModelIndex();
            row = above.sibling(above.row(), 0);
        }
    }

    QModelIndex prev(const QModelIndex &cell) const
    {
        const QModelIndex parent = cell.parent();
        if (cell.column() > 0)
            return m_model->index(cell.row(), cell.column() - 1, parent);
        // The cell before a row's first is the last cell of the deepest last row below the
        // preceding sibling, since next() visits that whole branch before this row.
        if (cell.row() > 0)
            return lastCellOf(deepestLast(m_model->index(cell.row() - 1, 0, parent)));
        if (parent == m_root || !parent.isValid())
            return QModelIndex();
        // On the first child row the way back leads to the parent's last cell, the one from which
        // next() descended.
        return lastCellOf(parent.sibling(parent.row(), 0));
    }

private:
    // Without a tree nothing descends and the order is flat. Hidden rows are tested here, not
    // collapsed ones, so cells in collapsed branches are searched as well.
    bool descends(const QModelIndex &row) const
    {
        return m_tree && !m_tree->isRowHidden(row.row(), row.parent()) && m_model->rowCount(row) > 0
            && m_model->columnCount(row) > 0;
    }

    QModelIndex deepestLast(QModelIndex row) const
    {
        while (descends(row))
            row = m_model->index(m_model->rowCount(row) - 1, 0, row);
        return row;
    }

    QModelIndex lastCellOf(const QModelIndex &row) const
    {
        const QModelIndex parent = row.parent();
        return m_model->index(row.row(), m_model->columnCount(parent) - 1, parent);
    }

    // Not owned; find() creates the order for a single search, during which the model must stay
    // unchanged.
    const QAbstractItemModel *m_model;
    QModelIndex m_root;
    const QTreeView *m_tree;
};

} // namespace

SearchBox::SearchBox(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SearchBox)
{
    ui->setupUi(this);
    updateControls();
}

SearchBox::~SearchBox()
{
    delete ui;
}

void SearchBox::setView(QAbstractItemView *view)
{
    // Two actions with one shortcut on a widget are ambiguous and neither would fire, so a
    // new view takes the actions over instead of adding a second pair.
    delete m_actionNext;
    // Both pointers are QPointers: null on the first call, where delete does nothing. Deleting an
    // action also takes it off the input and the old view.
    delete m_actionPrev;
    m_view = view;
    updateControls();

    m_actionNext = new QAction(tr("Next"), this);
    m_actionNext->setShortcut(QKeySequence(Qt::Key_F3));
    // The shortcut fires when a widget holding the action has the focus, hence the action is added
    // to both the input and the view.
    m_actionNext->setShortcutContext(Qt::WidgetShortcut);
    connect(m_actionNext, &QAction::triggered, this, &SearchBox::onActionNext);

    m_actionPrev = new QAction(tr("Prev"), this);
    m_actionPrev->setShortcut(QKeySequence(QStringLiteral("shift+F3")));
    m_actionPrev->setShortcutContext(Qt::WidgetShortcut);
    connect(m_actionPrev, &QAction::triggered, this, &SearchBox::onActionPrev);

    ui->input_string->addAction(m_actionNext);
    ui->input_string->addAction(m_actionPrev);
    if (m_view) {
        m_view->addAction(m_actionNext);
        m_view->addAction(m_actionPrev);
    }
}

void SearchBox::updateControls()
{
    const bool hasText = !ui->input_string->text().isEmpty();
    ui->button_next->setEnabled(hasText);
    ui->button_prev->setEnabled(hasText);
    // Clears the red at each text change, before the new search decides whether to set it again.
    ui->input_string->setStyleSheet(QString());
}

void SearchBox::find(int direction, bool testCurrent)
{
    const QString text = ui->input_string->text();
    if (text.isEmpty() || !m_view || !m_view->model())
        return;
    const QAbstractItemModel *model = m_view->model();
    const CellOrder order(model, m_view->rootIndex(), qobject_cast<QTreeView *>(m_view.data()));
    const bool forward = direction >= 1;
    const auto step = [&order, forward](const QModelIndex &cell) {
        return forward ? order.next(cell) : order.prev(cell);
    };

    const QModelIndex current = m_view->currentIndex();
    // The first pass runs from the current cell to the end of the order. With testCurrent the cell
    // itself comes first, so typing "an" and then "anc" stays on a cell that still matches.
    if (current.isValid() && current.model() == model) {
        for (QModelIndex cell = testCurrent ? current : step(current); cell.isValid(); cell = step(cell)) {
            if (matches(cell, text)) {
                showFound(cell);
                return;
            }
        }
    }
    // The wrap-around pass covers the whole order, not just the part before the current cell. With
    // cells A to E and D current, a forward search tests E, then A, B, C, D, E, so a sole match in
    // D is found again.
    for (QModelIndex cell = forward ? order.first() : order.last(); cell.isValid(); cell = step(cell)) {
        if (matches(cell, text)) {
            showFound(cell);
            return;
        }
    }
    showNotFound();
}

void SearchBox::findNext(bool testCurrent)
{
    find(1, testCurrent);
}

void SearchBox::findPrev()
{
    find(-1, false);
}

bool SearchBox::isIndexHidden(const QModelIndex &index) const
{
    if (!m_view || !index.isValid())
        return false;
    if (const auto *tree = qobject_cast<const QTreeView *>(m_view.data()))
        return tree->isRowHidden(index.row(), index.parent()) || tree->isColumnHidden(index.column());
    if (const auto *table = qobject_cast<const QTableView *>(m_view.data()))
        return table->isRowHidden(index.row()) || table->isColumnHidden(index.column());
    return false;
}

void SearchBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        ui->input_string->clear();
    // The event is passed on after the input is emptied, so a parent widget can still react to
    // Escape.
    QWidget::keyPressEvent(event);
}

void SearchBox::on_input_string_textChanged(const QString &)
{
    updateControls();
    // Done before searching, so emptying the input leaves no selection: find() returns early on
    // empty text.
    if (m_view && m_view->selectionModel())
        m_view->selectionModel()->clearSelection();
    findNext(true);
}

void SearchBox::on_input_string_returnPressed()
{
    findNext(false);
}

void SearchBox::on_button_next_clicked()
{
    findNext(false);
}

void SearchBox::on_button_prev_clicked()
{
    findPrev();
}

void SearchBox::onActionNext()
{
    findNext(false);
}

void SearchBox::onActionPrev()
{
    findPrev();
}

bool SearchBox::matches(const QModelIndex &index, const QString &text) const
{
    // CellOrder still yields the cells of hidden columns and a hidden row's own cells; they are
    // dropped here.
    return index.isValid() && !isIndexHidden(index)
        && index.data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive);
}

void SearchBox::showFound(const QModelIndex &index)
{
    // Making the cell current is what lets the next search go on from it.
    if (QItemSelectionModel *selection = m_view->selectionModel())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
    ui->input_string->setStyleSheet(QString());
}

void SearchBox::showNotFound()
{
    if (QItemSelectionModel *selection = m_view->selectionModel())
        selection->clearSelection();
    ui->input_string->setStyleSheet(QString::fromLatin1(kNotFoundStyle));
}
