#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;
class QAction;

namespace Ui {
class SearchBox;
}

// The find bar placed under a table or tree view: finds the first cell whose shown text
// contains the typed text, ignoring case, and makes it the view's current and only
// selected cell; when nothing matches it clears the selection (the current cell stays) and
// turns its input red. Typing searches from the current cell itself, Return / F3 / the
// Next button search forward after it, Shift+F3 / the Previous button backward before it;
// both wrap around. F3 and Shift+F3 work while the input or the view has the focus;
// Escape in the find bar empties the input.
//
// Cells are taken row by row, left to right; in a tree view depth first (a row's cells,
// then its children's rows to any depth, then the next row of the same parent). A backward
// search takes exactly the reverse order. Hidden rows (with what hangs below them) and
// hidden columns are never found.
class SearchBox : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr);
    ~SearchBox() override;

    // Attaches the view (not owned) whose cells are searched and gives it and the input the
    // F3 / Shift+F3 actions; a second call moves the actions to the new view.
    void setView(QAbstractItemView *view);
    // Buttons enabled exactly while there is text to find; clears the red "not found" colour.
    void updateControls();

    // direction 1 searches forward, anything below 1 backward; testCurrent makes the
    // current cell itself the first candidate.
    void find(int direction, bool testCurrent);
    void findNext(bool testCurrent);
    void findPrev();

    // True when the cell's row or column is hidden in the attached tree or table view.
    bool isIndexHidden(const QModelIndex &index) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_input_string_textChanged(const QString &text);
    void on_input_string_returnPressed();
    void on_button_next_clicked();
    void on_button_prev_clicked();
    void onActionNext();
    void onActionPrev();

private:
    bool matches(const QModelIndex &index, const QString &text) const;
    void showFound(const QModelIndex &index);
    void showNotFound();

    Ui::SearchBox *ui;
    QPointer<QAbstractItemView> m_view;
    QPointer<QAction> m_actionNext;
    QPointer<QAction> m_actionPrev;
};
