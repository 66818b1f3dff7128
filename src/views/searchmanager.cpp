/*
 * Routes the find keys of registered editors to one shared dialog, one shared last search and a
 * highlighter per document. eventFilter() is the entry: Ctrl+F leads to showDialog(), F3 to
 * handleText() and search(). OK in the dialog arrives at onSearch(), which copies the text and
 * options into the members, has the editor's highlighter build the pattern, and then searches. The
 * dialog's parent widget is the editor onSearch() works on, so moving the dialog to another editor
 * moves its search too. Highlighters are looked up among the children of the document, not kept in
 * a list.
 */
#include "views/searchmanager.h"

#include "common/promptservice.h"
#include "views/searchdialog.h"
#include "views/searchhighlighter.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The registered editors are rich or plain text views; both search their document.
QTextDocument *documentOf(QObject *editor)
{
    if (auto *textEdit = qobject_cast<QTextEdit *>(editor))
        return textEdit->document();
    if (auto *plainEdit = qobject_cast<QPlainTextEdit *>(editor))
        return plainEdit->document();
    return nullptr;
}

// A null cursor stands for a widget of another kind; its selectedText() is empty, so nothing has
// to be checked before asking for it.
QTextCursor cursorOf(QObject *editor)
{
    if (auto *textEdit = qobject_cast<QTextEdit *>(editor))
        return textEdit->textCursor();
    if (auto *plainEdit = qobject_cast<QPlainTextEdit *>(editor))
        return plainEdit->textCursor();
    return QTextCursor();
}

void setCursorOf(QObject *editor, const QTextCursor &cursor)
{
    if (auto *textEdit = qobject_cast<QTextEdit *>(editor))
        textEdit->setTextCursor(cursor);
    else if (auto *plainEdit = qobject_cast<QPlainTextEdit *>(editor))
        plainEdit->setTextCursor(cursor);
}

} // namespace

SearchManager *SearchManager::m_instance = nullptr;

SearchManager *SearchManager::GetInstance()
{
    if (!m_instance)
        m_instance = new SearchManager;
    return m_instance;
}

// The pointer is reset so that a later GetInstance() starts afresh, with no last search and no
// editor registered.
void SearchManager::Shut()
{
    delete m_instance;
    m_instance = nullptr;
}

SearchManager::~SearchManager()
{
    // The QPointer is already null when the dialog went away with the editor that is its parent;
    // deleting null does nothing.
    delete m_dialog.data();
}

SearchDialog *SearchManager::dialog() const
{
    return m_dialog;
}

void SearchManager::appendEditor(QWidget *editor)
{
    if (!editor)
        return;
    addHighlighter(editor);
    // Installing twice would run the filter twice for every key.
    editor->removeEventFilter(this);
    editor->installEventFilter(this);
}

void SearchManager::removeEditor(QWidget *editor)
{
    if (!editor)
        return;
    removeHighlighter(editor);
    editor->removeEventFilter(this);
}

SearchHighlighter *SearchManager::addHighlighter(QObject *editor)
{
    QTextDocument *document = documentOf(editor);
    if (!document)
        return nullptr;
    // Keeps one highlighter per document: registering an editor again, or a second editor on the
    // same document, reuses it.
    if (SearchHighlighter *existing = findHighlighter(editor))
        return existing;
    return new SearchHighlighter(document);
}

void SearchManager::removeHighlighter(QObject *editor)
{
    SearchHighlighter *highlighter = findHighlighter(editor);
    if (!highlighter)
        return;
    // Detached at once so that it stops painting; deleted once the current event is done.
    highlighter->setDocument(nullptr);
    // Unparented at once, so that findHighlighter() no longer returns it and an addHighlighter()
    // in the same event makes a new one instead of reusing one about to be deleted.
    highlighter->setParent(nullptr);
    highlighter->deleteLater();
}

SearchHighlighter *SearchManager::findHighlighter(QObject *editor) const
{
    QTextDocument *document = documentOf(editor);
    if (!document)
        return nullptr;
    return document->findChild<SearchHighlighter *>(QString(), Qt::FindDirectChildrenOnly);
}

bool SearchManager::handlesKey(const QKeyEvent *event) const
{
    switch (event->key()) {
    case Qt::Key_F3:
        return true;
    case Qt::Key_F:
        return event->modifiers() & Qt::ControlModifier;
    case Qt::Key_Escape:
        // Escape is claimed only when there is a search or a dialog to clear; otherwise it stays
        // free for the window's shortcuts.
        return !m_text.isEmpty() || m_dialog;
    default:
        return false;
    }
}

bool SearchManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's keys come before any shortcut of the window holding it.
        if (handlesKey(static_cast<QKeyEvent *>(event))) {
            // Accepting the override makes Qt deliver the key to the editor as a normal KeyPress,
            // which comes back through this filter and is handled below.
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;

    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    switch (keyEvent->key()) {
    case Qt::Key_Escape:
        // Only the painting of this editor goes. m_text and m_expression stay, so a later F3
        // repeats the search and handleText() paints it again.
        if (!m_text.isEmpty()) {
            if (SearchHighlighter *highlighter = findHighlighter(watched))
                highlighter->searchText(QString(), false, false);
        }
        if (m_dialog) {
            hideDialog();
            return true;
        }
        return false;
    case Qt::Key_F:
        if (!(keyEvent->modifiers() & Qt::ControlModifier))
            return false;
        showDialog(watched);
        return true;
    case Qt::Key_F3:
        if (m_text.isEmpty()) {
            showDialog(watched);
        } else {
            handleText(watched);
            search(watched, keyEvent->modifiers() & Qt::ShiftModifier);
        }
        return true;
    default:
        return false;
    }
}

void SearchManager::showDialog(QObject *editor)
{
    auto *editorWidget = qobject_cast<QWidget *>(editor);
    if (!editorWidget)
        return;
    if (m_dialog) {
        if (m_dialog->parentWidget() != editorWidget) {
            // A new parent makes a hidden child widget of it unless the window flags go along.
            const bool visible = m_dialog->isVisible();
            // onSearch() takes the parent as the editor to search, so the dialog has to follow the
            // editor that asked for it.
            m_dialog->setParent(editorWidget, m_dialog->windowFlags());
            if (visible)
                m_dialog->show();
        }
        m_dialog->raise();
        m_dialog->activateWindow();
        m_dialog->setFocus();
        return;
    }
    QString selected;
    selected = cursorOf(editor).selectedText();
    m_dialog = new SearchDialog(editorWidget, selected);
    connect(m_dialog.data(), &QDialog::finished, this, &SearchManager::onCancel);
    connect(m_dialog.data(), &SearchDialog::Search, this, &SearchManager::onSearch);
    m_dialog->show();
}

void SearchManager::hideDialog()
{
    // This can run inside the dialog's own finished signal, where deleting the sender directly
    // would pull it away under its caller. The pointer is cleared at once, so the next
    // showDialog() builds a new dialog.
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = nullptr;
}

void SearchManager::onCancel()
{
    hideDialog();
}

void SearchManager::onSearch()
{
    if (!m_dialog)
        return;
    m_text = m_dialog->getText();
    m_wholeWords = m_dialog->getWholeWords();
    m_caseSensitive = m_dialog->getCaseSensitive();
    const bool backward = m_dialog->getBackward();

    QWidget *editor = m_dialog->parentWidget();
    if (SearchHighlighter *highlighter = findHighlighter(editor))
        m_expression = highlighter->searchText(m_text, m_caseSensitive, m_wholeWords);
    else
        m_expression = QRegularExpression();
    search(editor, backward);
}

void SearchManager::handleText(QObject *editor)
{
    SearchHighlighter *highlighter = findHighlighter(editor);
    // Patterns compare by text and options, so a change of case sensitivity alone also repaints.
    // After Escape the highlighter's pattern is empty and differs as well.
    if (highlighter && highlighter->getPattern() != m_expression)
        highlighter->searchText(m_text, m_caseSensitive, m_wholeWords);
}

void SearchManager::search(QObject *editor, bool backward)
{
    QTextDocument *document = documentOf(editor);
    auto *view = qobject_cast<QAbstractScrollArea *>(editor);
    if (!document || !view)
        return;

    // Remembers whether the viewport had a cursor of its own: restoring one it had only inherited
    // would pin it there for good.
    const bool hadCursor = view->viewport()->testAttribute(Qt::WA_SetCursor);
    const QCursor previousCursor = view->viewport()->cursor();
    view->viewport()->setCursor(Qt::WaitCursor);

    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (m_caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (m_wholeWords)
        flags |= QTextDocument::FindWholeWords;

    // A text that is no valid pattern is still found, literally (and painted nowhere).
    const bool byPattern = !m_expression.pattern().isEmpty() && m_expression.isValid();
    // Shared by both passes. The flags are needed for the literal find too, which has no pattern
    // to carry the options.
    auto find = [&](const QTextCursor &from) {
        if (byPattern)
            return document->find(m_expression, from, flags);
        if (!m_text.isEmpty())
            return document->find(m_text, from, flags);
        return QTextCursor();
    };

    // With a selection the find starts beyond it, so repeating moves on from the last match. In
    // "ab ab" with the first "ab" selected, a forward search for "ab" selects the second; the next
    // one finds nothing up to the end and comes round to the first.
    QTextCursor found = find(cursorOf(editor));
    if (found.isNull()) {
        // Round the document's end: a backward search goes on from the end, a forward one
        // from the start.
        QTextCursor restart(document);
        if (backward)
            restart.movePosition(QTextCursor::End);
        found = find(restart);
    }

    if (hadCursor)
        view->viewport()->setCursor(previousCursor);
    else
        view->viewport()->unsetCursor();

    // Reached after the wait cursor is gone, so it does not show behind the message. The editor's
    // cursor and selection stay as they were.
    if (found.isNull()) {
        PromptService::getInstance()->message(QMessageBox::Information, view, tr("Search"),
                                              tr("The following specified text was not found:")
                                                  + QStringLiteral("\n'") + m_text + QStringLiteral("'"),
                                              QMessageBox::Ok);
        return;
    }
    setCursorOf(editor, found);
}
