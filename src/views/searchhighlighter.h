#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Paints every match of the last search in one editor's document with a yellow
// background. Matches never span blocks (paragraphs). Without a search it stays detached from
// the document (which still owns it), so that setting a large text costs no highlighting pass.
class SearchHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit SearchHighlighter(QTextDocument *document);

    // Makes text (taken as a regular expression, not escaped) the pattern and repaints the
    // whole document; an empty text removes the painting. Returns the new pattern.
    QRegularExpression searchText(const QString &text, bool caseSensitive, bool wholeWords);
    QRegularExpression getPattern() const;

protected:
    void highlightBlock(const QString &text) override;

private:
    QRegularExpression m_pattern;
    QTextCharFormat m_format;
};
