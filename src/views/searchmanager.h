#pragma once

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

class SearchDialog;
class SearchHighlighter;
class QKeyEvent;

// The find of the application's text views (QTextEdit and QPlainTextEdit). Registered
// editors get Ctrl+F (the find dialog), F3 and Shift+F3 (repeat the last search forward or
// backward) and Escape (clear the painting, close the dialog). The last search is shared by
// every editor: F3 in another registered editor repeats it there.
class SearchManager : public QObject
{
    Q_OBJECT
public:
    static SearchManager *GetInstance();
    static void Shut();

    void appendEditor(QWidget *editor);
    void removeEditor(QWidget *editor);

    SearchHighlighter *addHighlighter(QObject *editor);
    void removeHighlighter(QObject *editor);
    SearchHighlighter *findHighlighter(QObject *editor) const;

    void showDialog(QObject *editor);
    void hideDialog();
    // Paints the last search in editor when its painting is of another search.
    void handleText(QObject *editor);
    // Selects the next match of the last search in editor, going round the document's end;
    // tells the user when the text occurs nowhere.
    void search(QObject *editor, bool backward);

    SearchDialog *dialog() const;
    QString text() const { return m_text; }
    QRegularExpression expression() const { return m_expression; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void onSearch();
    void onCancel();

private:
    SearchManager() = default;
    ~SearchManager() override;
    // True for the keys the editors take from the application's shortcuts.
    bool handlesKey(const QKeyEvent *event) const;

    static SearchManager *m_instance;

    QPointer<SearchDialog> m_dialog;
    QString m_text;
    QRegularExpression m_expression;
    bool m_wholeWords = false;
    bool m_caseSensitive = false;
};
